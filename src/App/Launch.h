#pragma once

class QGuiApplication;

namespace kv {

// Everything the application does before its first window: every launch
// starts on real data (demo switch "off", marketing flag clear), and the
// application's fonts and icon theme are set.
void prepareLaunch();

} // namespace kv
