#pragma once

class QGuiApplication;

namespace kv {

// Everything the application does before its first window: every launch
// starts on real data (demo switch "off", marketing flag clear), and the
// application's fonts and icon theme are set.
void prepareLaunch();

// Answers --help and --version on standard output before anything needs a
// display or a window. Gives the exit code when the program should end there,
// -1 when it should go on (Qt's own options are left to Qt).
int answerCommandLine(int argc, char* argv[]);

} // namespace kv
