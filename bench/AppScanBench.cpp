// Times the application scan of a generated machine (desktop entries, a dpkg
// database the size of a desktop system's, AppImages and application
// folders), the owner lookup against `dpkg -S` on the same database, and the
// leftover search in a generated home.
#include "Apps/DpkgDatabase.h"
#include "Apps/InstalledApps.h"
#include "Apps/Leftovers.h"
#include "Platform/Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Generates a whole machine in a temporary folder and times the scan, the owner lookup and dpkg's
// search on it. Those three share one Machine, made on the first call of machine() and kept until
// exit, and both lookups get the same set of entry paths so their times can be compared. The
// leftover benchmark builds a separate home of its own. Setup runs before the timed loops.
constexpr int kPackages = 2000;       // packages in the dpkg database
// Over all packages this makes 600,000 listed paths, which is what an owner lookup has to search.
constexpr int kFilesPerList = 300;    // files each package owns
// Keep this at or below kPackages: the first packages get one entry each, so a larger value would
// add none.
constexpr int kEntries = 150;         // desktop entries owned by packages
constexpr int kAppImages = 40;
constexpr int kFolders = 20;          // self-contained application folders
constexpr int kFilesPerFolder = 500;

void write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
}

// Makes a file of `size` bytes that starts with `head`, the rest a hole where the file system
// supports it, so large files cost little disk. `size` must not be smaller than `head`, or the
// header is cut.
void sparse(const QString& path, qint64 size, const QByteArray& head = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    if (fd < 0)
        return;
    // The leading :: is needed: plain `write` would find the helper above, which hides the system
    // call.
    if (!head.isEmpty() && ::write(fd, head.constData(), head.size()) != head.size()) {
        ::close(fd);
        return;
    }
    if (::ftruncate(fd, size) != 0) {
        ::close(fd);
        return;
    }
    ::close(fd);
}

// Owns the generated tree: `dir` removes it on destruction, and the paths in `loc` and
// `entryPaths` are valid only as long as it lives.
struct Machine {
    QTemporaryDir dir;
    kv::AppLocations loc;
    QSet<QString> entryPaths;

    Machine()
    {
        const QString r = dir.path();
        loc.dataDirs = {r + "/home/.local/share", r + "/usr/share"};
        loc.appRoots = {r + "/home/Applications", r + "/home/.local/bin", r + "/home/opt", r + "/opt"};
        loc.dpkgDir = r + "/var/lib/dpkg";
        loc.flatpakUserDir = r + "/home/.local/share/flatpak";
        loc.flatpakSystemDir = r + "/var/lib/flatpak";
        loc.locale = "en_US.UTF-8";

        QByteArray status;
        for (int p = 0; p < kPackages; ++p) {
            const QString pkg = QStringLiteral("package%1").arg(p);
            QByteArray list = "/.\n/usr\n/usr/share\n";
            for (int f = 0; f < kFilesPerList; ++f)
                list += QStringLiteral("/usr/lib/%1/file-%2.so\n").arg(pkg).arg(f).toUtf8();
            if (p < kEntries) {
                // The entry is listed under its full path in the temporary folder, so the lookup
                // can match the real file. The library paths above are only text in the list; no
                // such files are made.
                const QString entry = r + QStringLiteral("/usr/share/applications/%1.desktop").arg(pkg);
                list += entry.toUtf8() + "\n";
                entryPaths.insert(entry);
                // arg() fills only numbered places, so %U stays for the Exec line. Package 7 gets
                // "Name=App 7" and "Exec=/usr/bin/package7 %U".
                write(entry, QStringLiteral("[Desktop Entry]\nType=Application\nName=App %1\nName[de]=Programm %1\n"
                                            "Exec=/usr/bin/%2 %U\nIcon=%2\nCategories=Utility;\n")
                                 .arg(p)
                                 .arg(pkg)
                                 .toUtf8());
            }
            write(loc.dpkgDir + "/info/" + pkg + ".list", list);
            // The empty line at the end separates one package's record from the next. Package 7
            // has size 107 and version 1.7-1.
            status += QStringLiteral("Package: %1\nStatus: install ok installed\nPriority: optional\n"
                                     "Installed-Size: %2\nVersion: 1.%3-1\nDescription: a package\n long text\n\n")
                          .arg(pkg)
                          .arg(100 + p)
                          .arg(p)
                          .toUtf8();
        }
        write(loc.dpkgDir + "/status", status);

        // The header is an ELF start with the AppImage type 2 mark at byte 8. Its length is given
        // because it contains a zero byte, and the literal is split so that the E and A after hex
        // escapes are not read as hex digits.
        for (int i = 0; i < kAppImages; ++i)
            sparse(r + QStringLiteral("/home/Applications/Tool%1.AppImage").arg(i), 50'000'000,
                   QByteArray("\x7f" "ELF\x02\x01\x01\x00" "AI\x02", 11));
        // These folders belong to no package; the user's desktop entry leads to each one through
        // its Exec path. Together they hold 10,000 files.
        for (int i = 0; i < kFolders; ++i) {
            const QString folder = r + QStringLiteral("/opt/suite%1").arg(i);
            for (int f = 0; f < kFilesPerFolder; ++f)
                sparse(folder + QStringLiteral("/lib/part%1.so").arg(f), 40'000);
            write(r + QStringLiteral("/home/.local/share/applications/suite%1.desktop").arg(i),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=Suite %1\nExec=%2/lib/part0.so\n")
                      .arg(i)
                      .arg(folder)
                      .toUtf8());
        }
    }
};

Machine& machine()
{
    static Machine m;
    return m;
}

// Answers each command with an empty result and starts no process, so the real machine's Flatpak
// applications stay out of the scan.
kv::CommandRunner noFlatpak()
{
    return [](const QString&, const QStringList&, int) { return kv::ProcessResult{}; };
}

void BM_ScanMachine(benchmark::State& state)
{
    Machine& m = machine();
    qsizetype found = 0;
    for (auto _ : state) {
        const auto apps = kv::InstalledApps::scan(m.loc, noFlatpak(), {});
        found = apps.size();
        benchmark::DoNotOptimize(found);
    }
    // Compare with what was planted: 150 packaged entries, 40 AppImages and 20 folders, 210 in
    // all.
    state.counters["apps"] = static_cast<double>(found);
}
BENCHMARK(BM_ScanMachine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OwnersOfEntries(benchmark::State& state)
{
    Machine& m = machine();
    for (auto _ : state) {
        const auto owners = kv::Dpkg::owners(m.loc.dpkgDir + "/info", m.entryPaths);
        benchmark::DoNotOptimize(owners.size());
    }
}
BENCHMARK(BM_OwnersOfEntries)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: dpkg's own search over the same database.
void BM_DpkgSearchPeer(benchmark::State& state)
{
    Machine& m = machine();
    QStringList args{"--admindir=" + m.loc.dpkgDir, "-S"};
    // All paths go into one call, so dpkg reads its database once per iteration instead of once
    // per path.
    args << QStringList(m.entryPaths.begin(), m.entryPaths.end());
    for (auto _ : state) {
        const kv::ProcessResult r = kv::runProcess(kv::findExecutable("dpkg"), args, 120000);
        if (!r.succeeded()) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError(("dpkg -S failed: " + r.standardError.left(200)).constData());
            break;
        }
    }
}
// Wall time is needed here, as the work happens in a child process whose processor time is not
// counted.
BENCHMARK(BM_DpkgSearchPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

// Leftovers of one application in a home whose data, configuration, cache
// and state folders hold 2,000 entries each; its own cache holds 5,000 files.
void BM_FindLeftovers(benchmark::State& state)
{
    // The library may call this function several times while it settles on an iteration count; the
    // statics keep the 8,000 folders and 5,000 files from being made again.
    static QTemporaryDir home;
    static bool made = false;
    if (!made) {
        for (const char* sub : {".local/share", ".config", ".cache", ".local/state"})
            for (int i = 0; i < 2000; ++i)
                QDir().mkpath(home.path() + QStringLiteral("/%1/other.app%2").arg(sub).arg(i));
        for (int f = 0; f < 5000; ++f)
            sparse(home.path() + QStringLiteral("/.cache/org.example.Notes/c/%1.bin").arg(f), 20'000);
        write(home.path() + "/.config/org.example.Notes.conf", "x=1\n");
        made = true;
    }
    const QString h = home.path();
    // .config appears twice, once for folders and once for files, so that one item lands in one
    // group only. The planted org.example.Notes.conf is a file and falls under Preferences.
    const QList<kv::Leftovers::Folder> folders{
        {h + "/.local/share", "Application Support", kv::Leftovers::Folder::Pick::all},
        {h + "/.config", "Application Support", kv::Leftovers::Folder::Pick::foldersOnly},
        {h + "/.cache", "Caches", kv::Leftovers::Folder::Pick::all},
        {h + "/.config", "Preferences", kv::Leftovers::Folder::Pick::filesOnly},
        {h + "/.local/state", "Saved Application State", kv::Leftovers::Folder::Pick::all},
    };
    kv::Apps::AppInfo app;
    app.name = "Notes";
    app.bundleID = "org.example.Notes";
    for (auto _ : state) {
        const auto found = kv::Leftovers::find(app, folders);
        benchmark::DoNotOptimize(found.size());
    }
}
BENCHMARK(BM_FindLeftovers)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
