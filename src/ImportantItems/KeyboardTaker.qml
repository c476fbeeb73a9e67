import QtQuick

// Hands the keyboard to `target` once it is placed in a window: at once,
// and again a tenth of a second later, so that whatever placed it and
// settled its own focus meanwhile does not keep it. Nothing while `active`
// is false, or once `target` has left its window.
Item {
    id: taker
    property Item target
    property bool active: true
    // Whether a step is still to come.
    readonly property bool pending: later.running
    objectName: "keyboardTaker"
    visible: false

    function take() {
        if (taker.active && taker.target && taker.target.Window.window)
            taker.target.forceActiveFocus()
    }
    // `active` is read when the steps run: whoever places the target may
    // set it only after the target is made.
    function request() {
        if (!taker.Window.window)
            return
        soon.restart()
        later.restart()
    }
    Component.onCompleted: request()
    Window.onWindowChanged: request()
    Timer { id: soon; interval: 0; onTriggered: taker.take() }
    Timer { id: later; interval: 100; onTriggered: taker.take() }
}
