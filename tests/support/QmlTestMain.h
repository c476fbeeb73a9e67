#pragma once

// What the test main does more in a binary of window tests. Defined only in
// the binaries that link kv_test_qml_main (kv_add_qml_test), so the test
// main, built once for every binary, calls it only where it is there.
namespace kvtest {

// Once the application object exists: the application's controls style,
// on an X display the renderer the application itself would choose, and
// the QML interpreter for the views' functions.
[[gnu::weak]] void prepareQmlApplication();

} // namespace kvtest
