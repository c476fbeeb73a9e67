import QtQuick
import QtQuick.Controls

// A field whose typing is hidden, named to screen readers by its
// `Accessible.name` like any field. Qt 6.4 empties the accessible name while
// the attached passwordEdit flag is set, which it sets once a screen reader
// starts; the item still tells its password role from its echo mode, so the
// flag is taken back and the name reads.
TextField {
    echoMode: TextInput.Password
    Accessible.onPasswordEditChanged: if (Accessible.passwordEdit) Accessible.passwordEdit = false
}
