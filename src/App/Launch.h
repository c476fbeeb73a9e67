#pragma once

#include <QString>
#include <optional>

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

// The Qt Quick scene graph backend to use on a machine: "software" where
// OpenGL is drawn by the processor (Mesa's llvmpipe and its kin, as in Xvfb
// and most virtual machines) or cannot be had at all (`glRenderer` empty),
// since Qt Quick's software renderer repaints only what changed and starts
// faster there; nothing (Qt's own choice) where a graphics processor draws.
// A backend the user set (`userBackend`, QT_QUICK_BACKEND) always wins, and
// nothing is chosen over it.
std::optional<QString> chooseSceneGraphBackend(const std::optional<QString>& userBackend, const QString& glRenderer);

// The GL_RENDERER string of a context made on this machine's default
// display; empty when no OpenGL context can be made. Needs the application
// object.
QString probeGlRenderer();

// Sets the backend chosen above from QT_QUICK_BACKEND and the probe, before
// the first window. Prints nothing; gives the backend set, if any.
std::optional<QString> chooseRenderer();

// Sets the media backend of every player in the process (QT_MEDIA_BACKEND,
// read once, by the first media object): the one that demuxes a file as our
// own reader identified it (MediaBackend::player), over any value the user
// set, since the other one identifies the bytes again its own way.
void chooseMediaBackend();

} // namespace kv
