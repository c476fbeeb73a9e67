#pragma once

#include "Apps/AppInfo.h"
#include "Platform/Process.h"
#include "Platform/RunningProcesses.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kv {

// Runs an external tool with a fixed argument list; tests put a fake in its
// place. The program is a bare name ("flatpak") or an absolute path.
using CommandRunner =
    std::function<ProcessResult(const QString& program, const QStringList& arguments, int timeoutMs)>;

// The runner that starts the real tool found on PATH; a missing tool gives a
// result that did not start.
CommandRunner systemCommandRunner();

// Where installed applications are looked for. current() reads HOME, the
// XDG variables and the system's fixed places at call time.
struct AppLocations {
    QStringList dataDirs;       // $XDG_DATA_HOME first, then $XDG_DATA_DIRS and Flatpak's exports
    QStringList appRoots;       // ~/Applications, ~/.local/bin, ~/opt, /opt
    QString dpkgDir;            // /var/lib/dpkg
    QString flatpakUserDir;     // $XDG_DATA_HOME/flatpak
    QString flatpakSystemDir;   // /var/lib/flatpak
    QString locale;

    static AppLocations current();
};

namespace Utils {
// The allocated bytes of everything below `path`, hidden files included,
// hard links counted once; the item itself is not counted, so a plain file,
// an empty folder or a missing path gives 0.
qint64 directorySize(const QString& path);
} // namespace Utils

namespace InstalledApps {

// A name without the version and architecture an AppImage or a package
// file carries: "Name-1.2.3-x86_64" -> "Name", "SketchPad-x86_64" -> "SketchPad".
QString withoutVersion(QString name);

// Every installed application: desktop entries joined to Flatpak, the
// AppImages and application folders of the application roots, and Debian
// packages. Runs the tools through `runner`; reads the disk. Unsorted.
QList<Apps::AppInfo> scan(const AppLocations& locations, const CommandRunner& runner,
                    const QList<RunningProcesses::Process>& running);

struct FlatpakApp {
    QString id;
    QString name;
    QString version;
    QString installation;   // "user", "system" or a named installation
};
// The arguments for "flatpak list" and the parser of its tab-separated output.
QStringList flatpakListArguments();
QList<FlatpakApp> parseFlatpakList(const QByteArray& output);

// An AppImage: the ".AppImage" extension (any case) or the AppImage magic
// bytes after the ELF header.
bool isAppImage(const QString& path);

// The item an application program lives in when that is an AppImage or a
// folder directly inside one of the roots; empty otherwise.
QString bundleFor(const QString& programPath, const QStringList& roots);

// The uninstaller a self-contained folder carries: the folder itself, then
// its "bin", tried with the fixed names and then by a name containing
// "uninstall".
std::optional<QString> findUninstaller(const QString& folder);

// Whether moving the item to the Trash needs rights the user lacks.
bool needsAdminToRemove(const QString& path);

// Whether one of `running` (or a Flatpak sandbox, through `flatpakIdOf`)
// runs the application.
bool isRunning(const Apps::AppInfo& app, const QList<RunningProcesses::Process>& running,
               const std::function<QString(int pid)>& flatpakIdOf);

} // namespace InstalledApps

} // namespace kv
