/*
 * Builds throwaway home folders, scans them and checks how desktop entries, AppImage files, dpkg's
 * database and Flatpak's list are joined into one list of applications. The scan takes its
 * folders, its command runner and the running processes as arguments, which lets a test replace
 * them one at a time. Other tests call the helpers directly, for sizes, uninstallers, the bundle a
 * path belongs to and whether a program runs. Those that start real processes poll with a time
 * limit, since a process appears in and leaves the process list with some delay.
 */
#include "Apps/InstalledApps.h"
#include "AppsFixture.h"
#include "Platform/Volumes.h"
#include "support/QmlTestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <sys/time.h>

using namespace appstest;
using kv::Apps::AppInfo;
using kv::Apps::AppKind;

namespace {

// The name is the key, so two applications with the same name would collapse into one. Counting
// the keys therefore counts distinct names.
QHash<QString, AppInfo> byName(const QList<AppInfo>& apps)
{
    QHash<QString, AppInfo> out;
    for (const AppInfo& a : apps)
        out.insert(a.name, a);
    return out;
}

// A machine with one application of every kind, and entries that must not
// become applications.
struct Machine {
    // Declared first because loc is computed from it and members are initialised in order of
    // declaration.
    kvtest::TempHome home;
    kv::AppLocations loc = fixtureLocations(home);
    FakeRunner fake;

    Machine()
    {
        const QString h = home.path();
        const QString apps = h + "/.local/share/applications/";
        // Lies below the temporary home, not in the machine's own /usr. The dpkg file lists below
        // repeat this full path, because that is how an entry finds its package.
        const QString sys = h + "/usr/share/applications/";

        // An AppImage started by the user's own entry.
        writeAppImage(home, "Applications/Notes-2.1.AppImage", 300'000);
        // The entry's file name without .desktop becomes the application's bundleID,
        // org.example.Notes.
        home.writeFile(".local/share/applications/org.example.Notes.desktop",
                       desktopEntry("Notes", "\"" + h + "/Applications/Notes-2.1.AppImage\" %U",
                                    "Icon=org.example.Notes\nCategories=Office;TextEditor;\n")
                           .toUtf8());
        // A self-contained folder with its own uninstaller, started through
        // a link in ~/.local/bin.
        home.writeFile("opt/blender-4.0/blender", 120'000);
        // Together with the program this makes 120'000 + 80'000 = 200'000 bytes, the lower limit
        // the size is checked against.
        home.writeFile("opt/blender-4.0/lib/libcycles.so", 80'000);
        home.writeFile("opt/blender-4.0/uninstall.sh", QByteArray("#!/bin/sh\n"));
        QDir().mkpath(h + "/.local/bin");
        // The entry's Exec names this link, so the scan has to follow it to reach opt/blender-4.0;
        // ~/.local/bin must not be taken for the application's folder.
        QFile::link(h + "/opt/blender-4.0/blender", h + "/.local/bin/blender");
        home.writeFile(".local/share/applications/blender.desktop",
                       desktopEntry("Blender", h + "/.local/bin/blender %f", "Categories=Graphics;3DGraphics;\n")
                           .toUtf8());
        // AppImages no entry names: one by extension, one by magic bytes,
        // and a link to an AppImage listed already.
        writeAppImage(home, ".local/bin/Krita-5.2.AppImage", 50'000);
        writeAppImage(home, ".local/bin/nvim", 10'000);
        QFile::link(h + "/Applications/Notes-2.1.AppImage", h + "/.local/bin/notes.AppImage");
        // Lies beside the AppImages but is neither one itself nor named by an entry, so it must
        // add nothing.
        home.writeFile(".local/bin/script.sh", QByteArray("#!/bin/sh\necho hi\n"));

        // Debian packages, joined through dpkg's database.
        home.writeFile("usr/share/applications/vim.desktop",
                       desktopEntry("Vim", "vim %F", "Icon=gvim\nCategories=Utility;TextEditor;\n").toUtf8());
        home.writeFile("usr/share/applications/htop.desktop", desktopEntry("Htop", "htop").toUtf8());
        // A second entry owned by the vim package. It must not become a second application, since
        // removing either would remove the same package.
        home.writeFile("usr/share/applications/vim-extra.desktop", desktopEntry("Vim Extra", "vim").toUtf8());
        home.writeFile("var/lib/dpkg/info/vim.list",
                       ("/.\n/usr\n" + sys + "vim.desktop\n" + sys + "vim-extra.desktop\n").toUtf8());
        // The file name may carry an architecture, which has to be cut off before htop is looked
        // up in the status file.
        home.writeFile("var/lib/dpkg/info/htop:amd64.list", (sys + "htop.desktop\n").toUtf8());
        // Paragraphs end at a blank line and Installed-Size counts KiB. The third package has only
        // its configuration files left, so it does not count as installed.
        home.writeFile("var/lib/dpkg/status",
                       "Package: vim\nStatus: install ok installed\nPriority: optional\nInstalled-Size: 3650\n"
                       "Version: 2:9.0.1378-2\nDescription: editor\n long text\n\n"
                       "Package: htop\nStatus: install ok installed\nPriority: required\nInstalled-Size: 400\n"
                       "Version: 3.2.2-2\n\n"
                       "Package: removed\nStatus: deinstall ok config-files\nVersion: 1\n");

        // Flatpak: one application with an exported entry, sized from its
        // installation folder.
        home.writeFile(".local/share/flatpak/exports/share/applications/org.gimp.GIMP.desktop",
                       desktopEntry("GNU Image Manipulation Program", "/usr/bin/flatpak run org.gimp.GIMP",
                                    "Icon=org.gimp.GIMP\nX-Flatpak=org.gimp.GIMP\nCategories=Graphics;\n")
                           .toUtf8());
        // The exported entry is found only through a data folder, so Flatpak's exports have to be
        // added to the list.
        loc.dataDirs << h + "/.local/share/flatpak/exports/share";
        home.writeFile(".local/share/flatpak/app/org.gimp.GIMP/x86_64/stable/abc/files/bin/gimp", 70'000);
        home.writeFile(".local/share/flatpak/app/org.gimp.GIMP/x86_64/stable/abc/metadata",
                       QByteArray("[Application]\nname=org.gimp.GIMP\ncommand=gimp\n"));
        // Tab-separated ID, name, version and installation. The name here is GIMP while the entry
        // has the long one; the joined application takes the entry's name.
        fake.answer("flatpak", "list",
                    FakeRunner::ok("org.gimp.GIMP\tGIMP\t2.10.36\tuser\n"));

        // Entries that belong to no installer, are hidden, or are ours.
        home.writeFile(".local/share/applications/orphan.desktop", desktopEntry("Orphan", "/usr/bin/orphan").toUtf8());
        // Starts the same AppImage as Notes. If hidden entries counted, two entries would claim
        // one file.
        home.writeFile(".local/share/applications/helper.desktop",
                       desktopEntry("Helper", h + "/Applications/Notes-2.1.AppImage --helper", "NoDisplay=true\n")
                           .toUtf8());
        // Its Exec exists, but TryExec names a program that doesn't, and that alone rules the
        // entry out. Blender is still found through its own entry.
        home.writeFile(".local/share/applications/missing.desktop",
                       desktopEntry("Missing", h + "/opt/blender-4.0/blender", "TryExec=/no/such/program\n").toUtf8());
        // No entry names it, so it would be listed just as Krita is, were it not the program's own
        // image.
        writeAppImage(home, "Applications/Kestrelvault-1.0.AppImage", 5'000);
    }
};

} // namespace

TEST(InstalledApps, JoinsEachEntryToWhatInstalledIt)
{
    Machine m;
    // The last argument is the list of running processes; empty here, so no application counts as
    // in use.
    const auto apps = byName(kv::InstalledApps::scan(m.loc, m.fake.runner(), {}));
    // Notes, Blender, Krita-5.2, nvim, Vim, Htop and the Flatpak make seven. Vim Extra, Orphan,
    // Helper, Missing, the script and the program's own image must not be among them.
    EXPECT_EQ(apps.keys().size(), 7) << apps.keys().join(", ").toStdString();
    const QString h = m.home.path();

    const AppInfo notes = apps.value("Notes");
    EXPECT_EQ(notes.kind, AppKind::bundle);
    EXPECT_EQ(notes.path, h + "/Applications/Notes-2.1.AppImage");
    EXPECT_EQ(notes.bundleID, "org.example.Notes");
    EXPECT_EQ(notes.iconName, "org.example.Notes");
    EXPECT_EQ(notes.category, "Office");
    EXPECT_EQ(notes.size, allocated(notes.path));
    EXPECT_FALSE(notes.uninstallerPath);

    const AppInfo blender = apps.value("Blender");
    EXPECT_EQ(blender.kind, AppKind::bundle);
    // The link in ~/.local/bin leads to opt/blender-4.0/blender, and the application is the folder
    // directly below opt, not the program inside it.
    EXPECT_EQ(blender.path, h + "/opt/blender-4.0");
    EXPECT_EQ(blender.size, kv::Utils::directorySize(h + "/opt/blender-4.0"));
    // The check above compares two results of the same kind of measurement; this one would notice
    // if both were wrong in the same way, such as zero.
    EXPECT_GE(blender.size, 200'000);
    EXPECT_EQ(blender.uninstallerPath, h + "/opt/blender-4.0/uninstall.sh");
    // The fixture gives Blender no Icon line, so a generic icon name is used.
    EXPECT_EQ(blender.iconName, "application-x-executable");

    // AppImages without an entry keep their file name, less the extension.
    EXPECT_EQ(apps.value("Krita-5.2").path, h + "/.local/bin/Krita-5.2.AppImage");
    EXPECT_EQ(apps.value("nvim").bundleID, "nvim");

    const AppInfo vim = apps.value("Vim");
    EXPECT_EQ(vim.kind, AppKind::debian);
    EXPECT_EQ(vim.packageName, "vim");
    EXPECT_EQ(vim.version, "2:9.0.1378-2");
    // 3650 KiB from the status file, that is 3'737'600 bytes; the files themselves are not
    // measured.
    EXPECT_EQ(vim.size, 3650 * 1024);
    EXPECT_TRUE(vim.isSystemApp);
    EXPECT_TRUE(vim.requiresAdminToDelete);
    // Needing the administrator and being protected are separate: vim may be removed with the
    // password, while a package of priority required, such as htop here, is protected.
    EXPECT_FALSE(vim.isProtected);
    EXPECT_EQ(vim.category, "Utilities");
    EXPECT_TRUE(apps.value("Htop").isProtected) << "Priority: required";
    EXPECT_EQ(apps.value("Htop").packageName, "htop");

    const AppInfo gimp = apps.value("GNU Image Manipulation Program");
    EXPECT_EQ(gimp.kind, AppKind::flatpak);
    EXPECT_EQ(gimp.bundleID, "org.gimp.GIMP");
    EXPECT_EQ(gimp.version, "2.10.36");
    EXPECT_EQ(gimp.installation, "user");
    // Stops at the folder named after the ID, above architecture, branch and commit, so the size
    // covers everything stored for the application.
    EXPECT_EQ(gimp.path, h + "/.local/share/flatpak/app/org.gimp.GIMP");
    EXPECT_GE(gimp.size, 70'000);
    EXPECT_FALSE(gimp.isSystemApp);
}

// dpkg's database is read as any file another program writes: a pipe at
// its name is never waited on, and the other applications are listed.
TEST(InstalledApps, APipeForDpkgsStatusIsNeverWaitedOn)
{
    Machine m;
    const QString status = m.home.path() + "/var/lib/dpkg/status";
    // mkfifo fails if something already has the name, so the regular file has to go first.
    ASSERT_TRUE(QFile::remove(status));
    // Opening a pipe for reading normally blocks until a writer comes, and none ever does here. A
    // scan that opened it plainly would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(QFile::encodeName(status).constData(), 0600), 0);
    const auto apps = byName(kv::InstalledApps::scan(m.loc, m.fake.runner(), {}));
    EXPECT_TRUE(apps.contains("Notes"));
    EXPECT_TRUE(apps.contains("GNU Image Manipulation Program"));
}

TEST(InstalledApps, WithoutFlatpakTheOtherSourcesStillCount)
{
    Machine m;
    // Has no answers set, so flatpak list yields nothing, although the exported entry and the
    // installation folder are still on disk.
    FakeRunner none;
    const auto apps = byName(kv::InstalledApps::scan(m.loc, none.runner(), {}));
    EXPECT_FALSE(apps.contains("GNU Image Manipulation Program"));
    // Both names are checked because either source could have supplied it: the entry has the long
    // name, the list the short one.
    EXPECT_FALSE(apps.contains("GIMP"));
    EXPECT_TRUE(apps.contains("Notes"));
    EXPECT_TRUE(apps.contains("Vim"));
}

TEST(InstalledApps, ParsesFlatpakLists)
{
    // The heading and the blank line are skipped. Steam has two tabs in a row, and its missing
    // version must stay an empty column, or user would be read as the version.
    const auto apps = kv::InstalledApps::parseFlatpakList("Application ID\tName\tVersion\tInstallation\n"
                                                          "org.gimp.GIMP\tGIMP\t2.10.36\tsystem\n"
                                                          "\n"
                                                          "com.valvesoftware.Steam\tSteam\t\tuser\n"
                                                          "io.example.Tool\tTool\t1.0\textra-disk\n");
    ASSERT_EQ(apps.size(), 3);
    EXPECT_EQ(apps[0].id, "org.gimp.GIMP");
    EXPECT_EQ(apps[0].installation, "system");
    EXPECT_EQ(apps[1].version, "");
    EXPECT_EQ(apps[2].installation, "extra-disk");
    // The columns asked for must keep the order in which parseFlatpakList reads them.
    EXPECT_EQ(kv::InstalledApps::flatpakListArguments().last(), "--columns=application,name,version,installation");
}

TEST(InstalledApps, DirectorySizeCountsWhatLiesBelow)
{
    kvtest::TempHome home;
    const QString a = home.writeFile("tree/a.bin", 10'000);
    const QString b = home.writeFile("tree/.hidden/b.bin", 30'000);
    home.mkdir("empty");
    // The hidden folder counts with the space it takes itself, but the folder being measured does
    // not, which is why an empty one gives zero.
    EXPECT_EQ(kv::Utils::directorySize(home.path() + "/tree"),
              allocated(a) + allocated(b) + allocated(home.path() + "/tree/.hidden"));
    // A plain file, an empty folder and a missing path all give zero, so zero doesn't tell them
    // apart and a single file must be measured another way.
    EXPECT_EQ(kv::Utils::directorySize(a), 0);
    EXPECT_EQ(kv::Utils::directorySize(home.path() + "/empty"), 0);
    EXPECT_EQ(kv::Utils::directorySize(home.path() + "/missing"), 0);
}

TEST(InstalledApps, FindsAFolderUninstaller)
{
    kvtest::TempHome home;
    struct Case {
        const char* label;
        QStringList files;
        const char* expected;
    };
    // Order on disk doesn't matter: Uninstall.app wins over Uninstaller.app, though it is written
    // second. A loose match in the folder itself also wins over a well-known name in bin.
    const Case cases[] = {
        {"fixed names in their order", {"Uninstaller.app/x", "Uninstall.app/x"}, "Uninstall.app"},
        {"a script found by its name", {"bin/run-uninstall.sh"}, "bin/run-uninstall.sh"},
        {"the folder before its bin", {"bin/Uninstaller", "uninstall-me.tool"}, "uninstall-me.tool"},
        {"an installer package is not one", {"Uninstall Tool.pkg"}, nullptr},
        {"nothing at all", {"readme.txt"}, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own folder, app1, app2 and so on, so files of one case can't be found
        // by the next. The counter goes up here and is reused for the files below.
        const QString folder = home.mkdir(QString("app%1").arg(++n));
        for (const QString& f : c.files)
            home.writeFile(QString("app%1/").arg(n) + f, 10);
        const auto found = kv::InstalledApps::findUninstaller(folder);
        if (c.expected)
            EXPECT_EQ(found, folder + "/" + c.expected);
        else
            EXPECT_FALSE(found);
    }
}

TEST(InstalledApps, ItemsInsideTheRoots)
{
    kvtest::TempHome home;
    const QString h = home.path();
    // An application is an item directly below one of these folders; the checks pass paths inside,
    // outside and equal to them.
    const QStringList roots{h + "/Applications", h + "/opt"};
    const QString image = writeAppImage(home, "Applications/Tool.AppImage");
    home.writeFile("Applications/plain-binary", 100);
    home.writeFile("opt/suite/bin/editor", 100);
    home.writeFile("elsewhere/bin/prog", 100);
    QFile::link(image, h + "/opt/tool-link.AppImage");

    using kv::InstalledApps::bundleFor;
    EXPECT_EQ(bundleFor(image, roots), image);
    // Climbs from the program to the child of the root: opt/suite/bin/editor belongs to opt/suite.
    EXPECT_EQ(bundleFor(h + "/opt/suite/bin/editor", roots), h + "/opt/suite");
    EXPECT_EQ(bundleFor(h + "/Applications/plain-binary", roots), QString()) << "a plain file is no bundle";
    // Outside the roots there is no bundle, so an unrelated folder is never offered for removal.
    EXPECT_EQ(bundleFor(h + "/elsewhere/bin/prog", roots), QString());
    EXPECT_EQ(bundleFor(h + "/opt/tool-link.AppImage", roots), image) << "a link leads to its AppImage";
    // A root is not an application itself; treating it as one would put everything below it up for
    // removal.
    EXPECT_EQ(bundleFor(h + "/opt", roots), QString());
}

TEST(InstalledApps, ARunningProgramIsSeenInProc)
{
    kvtest::TempHome home;
    AppInfo image;
    image.path = home.path() + "/Applications/Sleepy.AppImage";
    // An entry without a trailing slash stands for that very file.
    image.executables = {image.path};
    AppInfo folder;
    folder.path = home.path() + "/opt/sleepy";
    // The trailing slash covers every program below the folder, here bin/sleepy, and keeps a
    // neighbour such as opt/sleepy2 from matching.
    folder.executables = {folder.path + "/"};
    // Takes a fresh process list at each call; polling with an old list would never see a change.
    auto running = [](const AppInfo& a) {
        return kv::InstalledApps::isRunning(a, kv::RunningProcesses::list(), {});
    };
    EXPECT_FALSE(running(image));
    {
        // Both programs last until the end of this block, and the check after it waits for them to
        // disappear from the process list.
        RunningCopy a(image.path);
        RunningCopy b(folder.path + "/bin/sleepy");
        ASSERT_TRUE(kvtest::waitUntil([&] { return running(image) && running(folder); }, 20000));
        // The scan dates a running application now.
        const QList<kv::RunningProcesses::Process> procs = kv::RunningProcesses::list();
        kv::AppLocations loc = fixtureLocations(home);
        FakeRunner none;
        const QList<AppInfo> apps = kv::InstalledApps::scan(loc, none.runner(), procs);
        // Only the AppImage is listed. The folder runs too, but no desktop entry names it.
        ASSERT_EQ(apps.size(), 1);
        ASSERT_TRUE(apps[0].lastUsedDate);
        // Compared with some slack, because the clock moves on between the scan and this check.
        EXPECT_LE(qAbs(apps[0].lastUsedDate->secsTo(QDateTime::currentDateTime())), 5);
    }
    EXPECT_TRUE(kvtest::waitUntil([&] { return !running(image) && !running(folder); }, 20000));

    AppInfo flatpak;
    flatpak.kind = AppKind::flatpak;
    flatpak.bundleID = "org.gimp.GIMP";
    // A path such as /app/bin/gimp is the sandbox's own view and names no application. The third
    // argument therefore maps a process number to a Flatpak ID, and 42 gives the one asked for.
    EXPECT_TRUE(kv::InstalledApps::isRunning(flatpak, {{42, "/app/bin/gimp"}},
                                             [](int pid) { return pid == 42 ? QString("org.gimp.GIMP") : QString(); }));
    EXPECT_FALSE(kv::InstalledApps::isRunning(flatpak, {{7, "/usr/bin/bash"}}, [](int) { return QString(); }));
}

// A script runs as its interpreter: /proc/<pid>/exe is the shell, so the
// script named on its command line counts as the running program.
TEST(InstalledApps, ARunningScriptIsSeenByItsCommandLine)
{
    kvtest::TempHome home;
    const QString dir = home.path() + "/opt/tool";
    // A command follows the sleep, so the shell can't hand its process over to it and stays alive
    // with the script on its command line.
    const QString script = home.writeFile("opt/tool/run.sh", QByteArray("#!/bin/sh\nsleep 30\nexit 0\n"));
    // The first case starts the file directly, which needs the executable bit; the second only
    // needs it readable.
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    AppInfo app;
    app.path = script;
    app.executables = {script};
    auto running = [](const AppInfo& a) {
        return kv::InstalledApps::isRunning(a, kv::RunningProcesses::list(), {});
    };
    EXPECT_FALSE(running(app));
    struct Start {
        const char* name;
        QString program;
        QStringList arguments;
    };
    for (const Start& start : {Start{"by its own name", script, {}},
                               Start{"handed to the shell with an option, relative", "/bin/sh", {"-e", "./run.sh"}}}) {
        SCOPED_TRACE(start.name);
        QProcess p;
        // The second case passes ./run.sh, which is found only when resolved against the working
        // directory of the process.
        p.setWorkingDirectory(dir);
        p.start(start.program, start.arguments);
        ASSERT_TRUE(p.waitForStarted(5000));
        EXPECT_TRUE(kvtest::waitUntil([&] { return running(app); }, 20000));
        // Ends the shell alone. The sleep it started may live on, but its command line doesn't
        // name the script, so the script counts as stopped.
        p.kill();
        p.waitForFinished(5000);
        EXPECT_TRUE(kvtest::waitUntil([&] { return !running(app); }, 20000));
    }

    // The rule on command lines: only an interpreter's, and never code or a
    // module given on it.
    using kv::RunningProcesses::scriptOf;
    struct Case {
        const char* exe;
        QStringList argv;
        QString script;
    };
    // Options before the script are skipped, and a relative name is joined to the working
    // directory: bin/tool.py in /w gives /w/bin/tool.py. After -m or -c there is no script, and
    // vim only edits the file it is given.
    for (const Case& c : {Case{"/usr/bin/bash", {"/bin/bash", "-e", "/opt/a/run", "arg"}, "/opt/a/run"},
                          Case{"/usr/bin/python3.11", {"python3", "-u", "bin/tool.py"}, "/w/bin/tool.py"},
                          Case{"/usr/bin/python3.11", {"python3", "-m", "http.server"}, ""},
                          Case{"/usr/bin/dash", {"sh", "-c", "/opt/a/run"}, ""},
                          Case{"/usr/bin/vim", {"vim", "/opt/a/run"}, ""},
                          Case{"/usr/bin/bash", {"bash"}, ""}}) {
        // /proc/<pid>/cmdline: each argument ends with a NUL.
        const QByteArray cmdline = c.argv.join(QChar(0)).toUtf8() + '\0';
        EXPECT_EQ(scriptOf(c.exe, cmdline, "/w"), c.script) << c.exe << " " << c.argv.join(' ').toStdString();
    }
}

TEST(InstalledApps, LastUseIsTheAccessTimeWhereTheFileSystemKeepsIt)
{
    kvtest::TempHome home;
    // Mounted without flags, so access times are kept; the second mount drops them. Having both
    // makes the result independent of how the machine's own disk is mounted.
    TmpfsMount keeps(home.path() + "/keeps", 0);
    TmpfsMount drops(home.path() + "/drops", MS_NOATIME);
    if (!keeps.ok() || !drops.ok())
        GTEST_SKIP() << "needs root to mount tmpfs";
    for (const char* root : {"keeps", "drops"}) {
        SCOPED_TRACE(root);
        kv::AppLocations loc = fixtureLocations(home);
        // Limits the scan to one mount per pass, so exactly one application is expected.
        loc.appRoots = {home.path() + "/" + root};
        // Known by its magic bytes only, so the scan reads its head.
        const QString image = writeAppImage(home, QString(root) + "/tool");
        // The first value is the access time, the second the modification time. An access time
        // this old would be renewed by an ordinary read on the first mount, so any trace left by
        // the scan would show.
        struct timeval tv[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(image).constData(), tv), 0);
        FakeRunner none;
        const QList<AppInfo> apps = kv::InstalledApps::scan(loc, none.runner(), {});
        ASSERT_EQ(apps.size(), 1);
        // Read after the scan; stat itself does not change the access time.
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(image).constData(), &st), 0);
        EXPECT_EQ(st.st_atim.tv_sec, 1'700'000'000) << "looking must not count as opening";
        // On the second mount the file still has an access time, but it doesn't follow use, so the
        // scan must give no date rather than a misleading one.
        if (QString(root) == "keeps")
            EXPECT_EQ(apps[0].lastUsedDate, QDateTime::fromSecsSinceEpoch(1'700'000'000));
        else
            EXPECT_FALSE(apps[0].lastUsedDate) << "noatime: nothing is known";
    }
}
