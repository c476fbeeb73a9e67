/*
 * Runs app removal against a temporary home, where files really move but outside commands are
 * scripted. Installed supplies an app and two leftovers, and each removal call is handed a trash
 * function plus, where a command would run, a FakeRunner or a PermissionService built on a lambda.
 * The tests then compare the returned Outcome with the disk and with the recorded command
 * arguments. The order they hold the code to is app first, leftovers second: when the app itself
 * cannot be removed, the leftovers stay where they are.
 */
#include "Services/PermissionService.h"
#include "Platform/AdminRemoval.h"
#include "Apps/AppUninstall.h"
#include "AppsFixture.h"
#include "Files/FileWalker.h"
#include "Platform/Paths.h"
#include "Files/Trash.h"
#include "Apps/Leftovers.h"
#include "support/ListedSwaps.h"

#include <QFileInfo>

#include <unistd.h>

using namespace appstest;
using kv::Apps::AppInfo;
using kv::Apps::AppKind;
using kv::Apps::AssociatedFile;
namespace U = kv::Uninstall;

namespace {

// An AppImage with two leftovers in a temporary home.
struct Installed {
    kvtest::TempHome home;
    AppInfo app;
    QList<AssociatedFile> leftovers;

    Installed()
    {
        app.kind = AppKind::bundle;
        app.name = "Notes";
        app.bundleID = "org.example.Notes";
        app.path = writeAppImage(home, "Applications/Notes.AppImage", 40'000);
        // Measured from the file on disk, not copied from the 40'000 passed above, because the
        // tests compare exact sums of freed space.
        app.size = allocated(app.path);
        for (const char* rel : {".cache/org.example.Notes/c.bin", ".config/org.example.Notes.conf"}) {
            const QString p = home.writeFile(rel, 9'000);
            AssociatedFile f;
            // The first leftover is the whole .cache/org.example.Notes folder, the second the
            // .conf file itself. Tests index the list by position, so the order of the two paths
            // above matters.
            f.path = QString(rel).startsWith(".cache") ? QFileInfo(p).absolutePath() : p;
            f.size = kv::FileWalker::allocatedSize(f.path);
            leftovers << f;
        }
    }
    // Items keep their last path component in the Trash, so a file inside a trashed folder is
    // named relative to that folder, as in "org.example.Notes/c.bin".
    QString trashed(const QString& name) const { return kv::Paths::homeTrashFiles() + "/" + name; }
};

// Refuses exactly one path, by plain string comparison, and really trashes every other item. The
// path is captured by value because the returned function outlives this call's argument.
U::TrashFunction failingFor(const QString& refused)
{
    return [refused](const kv::ListedItem& item) {
        if (item.path == refused)
            return kv::Result<QString, QString>::failure("Permission denied");
        return kv::Trash::moveToTrash(item);
    };
}

// pkexec stood in for, for an account whose home is the test's home.
kv::PermissionService pkexecThat(std::function<kv::ProcessResult(const QStringList&)> behave,
                                 QList<QStringList>* calls)
{
    // The call is recorded before behave runs, so a scripted failure still leaves its trace. In
    // the record the program comes first, while behave sees the arguments alone. The list is held
    // by pointer and must outlive the service.
    return kv::PermissionService(
        [behave, calls](const QString& program, const QStringList& args) {
            calls->append(QStringList{program} + args);
            return behave(args);
        },
        KV_RM_HELPER, kv::AdminRemoval::Account{::getuid(), kv::Paths::home()});
}

} // namespace

TEST(Uninstall, MovesTheAppAndItsLeftoversToTheTrash)
{
    Installed in;
    const U::Outcome out = U::moveToTrash(in.app, in.leftovers, false, U::systemTrash());
    EXPECT_TRUE(out.appRemoved);
    EXPECT_TRUE(out.error.isEmpty());
    // The total is the sum of the sizes given with the app and both leftovers, each counted once.
    EXPECT_EQ(out.freed, in.app.size + in.leftovers[0].size + in.leftovers[1].size);
    EXPECT_FALSE(QFileInfo::exists(in.app.path));
    EXPECT_TRUE(QFileInfo::exists(in.trashed("Notes.AppImage")));
    EXPECT_TRUE(QFileInfo::exists(in.trashed("org.example.Notes/c.bin")));
    EXPECT_TRUE(QFileInfo::exists(in.trashed("org.example.Notes.conf")));
}

TEST(Uninstall, WhenTheAppStaysNothingElseIsRemoved)
{
    Installed in;
    // Only the app is refused here. The leftovers could have been moved, so finding them in place
    // shows that the app is tried first and that its failure ends the run.
    const U::Outcome out = U::moveToTrash(in.app, in.leftovers, false, failingFor(in.app.path));
    EXPECT_FALSE(out.appRemoved);
    EXPECT_EQ(out.freed, 0);
    EXPECT_TRUE(out.error.contains("Permission denied")) << out.error.toStdString();
    for (const auto& f : in.leftovers)
        EXPECT_TRUE(QFileInfo::exists(f.path));

    // A running application is not touched at all.
    const U::Outcome running = U::moveToTrash(in.app, in.leftovers, true, U::systemTrash());
    EXPECT_FALSE(running.appRemoved);
    // The trash function passed this time works, so the refusal comes from the running flag and
    // not from a failed move.
    EXPECT_EQ(running.error, U::runningMessage());
    EXPECT_TRUE(QFileInfo::exists(in.app.path));
}

TEST(Uninstall, ALeftoverThatStaysIsSkippedAndNotCounted)
{
    Installed in;
    const U::Outcome out = U::moveToTrash(in.app, in.leftovers, false, failingFor(in.leftovers[0].path));
    EXPECT_TRUE(out.appRemoved);
    // The refused .cache folder adds nothing to the total, while the .conf file after it is still
    // moved and counted.
    EXPECT_EQ(out.freed, in.app.size + in.leftovers[1].size);
    // A failure names the leftover by its last path component, followed by the reason the trash
    // function returned.
    EXPECT_EQ(out.failures, QStringList{"org.example.Notes: Permission denied"});
    EXPECT_FALSE(QFileInfo::exists(in.leftovers[1].path));
}

// A leftover found for the uninstall sheet, then its folder swapped for a
// link to another folder holding an item of the same name: that leftover is
// refused and named, the other is never touched, the rest goes as asked.
TEST(Uninstall, ALeftoverWhoseFolderBecameALinkStaysAndIsNamed)
{
    Installed in;
    kvtest::SwapScene scene(in.home, ".config", "org.example.Notes.conf");
    // The search has to come before the swap: the list must describe the folder as it was, so that
    // the removal has a change to notice.
    const QList<AssociatedFile> found = kv::Leftovers::find(in.app);
    ASSERT_EQ(found.size(), 2);
    scene.apply(kvtest::Swap::folderToLink);

    const U::Outcome out = U::moveToTrash(in.app, found, false, U::systemTrash());
    EXPECT_TRUE(out.appRemoved);
    // Asserted, not just expected, because the next check indexes the first failure.
    ASSERT_EQ(out.failures.size(), 1);
    EXPECT_TRUE(out.failures[0].startsWith("org.example.Notes.conf: ") &&
                out.failures[0].contains("moved or replaced by a link"))
        << out.failures[0].toStdString();
    EXPECT_TRUE(scene.bothStay()) << scene.describe().toStdString();
    EXPECT_FALSE(QFileInfo::exists(in.trashed("org.example.Notes.conf")));
    EXPECT_TRUE(QFileInfo::exists(in.trashed("org.example.Notes/c.bin")));
    // Only the .cache folder counts as freed. Its size comes from the fixture's own list, so the
    // test does not depend on the order in which the search returned its results.
    EXPECT_EQ(out.freed, in.app.size + in.leftovers[0].size);
}

// Builds one tree with two roots, /opt and /Applications, and varies the path, the running flag or
// the kind from case to case. The permitted shape is an existing real file or folder whose
// immediate parent is a root. A final call checks that the same refusal also guards the removal
// itself.
TEST(Uninstall, AdministratorRemovalOnlyForAnItemDirectlyInARoot)
{
    kvtest::TempHome home;
    const QString h = home.path();
    const QStringList roots{h + "/opt", h + "/Applications"};
    home.writeFile("opt/suite/bin/tool", 100);
    home.writeFile("elsewhere/suite/bin/tool", 100);
    const QString image = writeAppImage(home, "Applications/Tool.AppImage");
    // QFile::link takes the target first and the link's name second, so /opt/linked points at
    // /elsewhere/suite, outside both roots.
    QFile::link(h + "/elsewhere/suite", h + "/opt/linked");

    auto app = [](const QString& path, AppKind kind = AppKind::bundle) {
        AppInfo a;
        a.kind = kind;
        a.name = "Tool";
        a.path = path;
        return a;
    };
    struct Case {
        const char* label;
        AppInfo app;
        bool running;
        bool allowed;
    };
    // The running and Debian cases reuse the path of the first, permitted case, so only the flag
    // or the kind can cause their refusal. The dotted path begins with the text of a root, but its
    // two ".." steps climb out of /opt and end in /elsewhere/suite, so comparing prefixes would
    // not be enough.
    const Case cases[] = {
        {"a folder in a root", app(h + "/opt/suite"), false, true},
        {"an AppImage in a root", app(image), false, true},
        {"while it runs", app(h + "/opt/suite"), true, false},
        {"a link in a root", app(h + "/opt/linked"), false, false},
        {"a folder deeper down", app(h + "/opt/suite/bin"), false, false},
        {"a folder outside the roots", app(h + "/elsewhere/suite"), false, false},
        {"the root itself", app(h + "/opt"), false, false},
        {"gone already", app(h + "/opt/missing"), false, false},
        {"through the parent's dots", app(h + "/opt/suite/../../elsewhere/suite"), false, false},
        {"a Debian package", app(h + "/opt/suite", AppKind::debian), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // An empty optional means that removal is allowed; otherwise it holds the reason, which is
        // printed if the expectation fails.
        const auto refusal = U::adminRefusal(c.app, roots, c.running);
        EXPECT_EQ(!refusal.has_value(), c.allowed) << (refusal ? refusal->toStdString() : "");
    }

    // A refused path never reaches pkexec.
    QList<QStringList> calls;
    // This pkexec would report success, so an empty call list can only mean that the link was
    // turned down beforehand.
    const auto perms = pkexecThat([](const QStringList&) { return FakeRunner::ok(); }, &calls);
    const U::Outcome out = U::deleteWithAdminPrivileges(app(h + "/opt/linked"), {}, roots, false, perms, U::systemTrash());
    EXPECT_FALSE(out.appRemoved);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(h + "/elsewhere/suite/bin/tool"));
}

TEST(Uninstall, AdministratorRemovalThenTheLeftovers)
{
    Installed in;
    const QString folder = in.home.path() + "/opt/suite";
    in.home.writeFile("opt/suite/bin/tool", 50'000);
    // Only the path changes. The size stays that of the AppImage, which matters for the freed
    // total at the end.
    in.app.path = folder;
    const QStringList roots{in.home.path() + "/opt"};

    // The password prompt is dismissed: everything stays.
    QList<QStringList> calls;
    // pkexec exits with 126 when the user dismisses the authentication dialog.
    const auto cancelled = pkexecThat([](const QStringList&) { return FakeRunner::failed(126); }, &calls);
    U::Outcome out = U::deleteWithAdminPrivileges(in.app, in.leftovers, roots, false, cancelled, U::systemTrash());
    EXPECT_FALSE(out.appRemoved);
    EXPECT_EQ(out.error, "The administrator password request was cancelled or refused.");
    EXPECT_TRUE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(in.leftovers[0].path));
    ASSERT_EQ(calls.size(), 1);
    // An argument vector with the folder as its own last argument; no shell.
    const QStringList expected = QStringList{kv::AdminRemoval::program()} + kv::AdminRemoval::arguments(folder, KV_RM_HELPER);
    EXPECT_EQ(calls[0].join(" "), expected.join(" "));
    // Joining with spaces hides where one argument ends and the next begins, so this checks
    // separately that the folder is an element by itself.
    EXPECT_EQ(calls[0].last(), folder);

    // The removal goes through: the leftovers follow to the Trash.
    calls.clear();
    const auto removes = pkexecThat(
        [](const QStringList& args) {
            // No real command runs, so the lambda has to delete the folder itself. It finds it as
            // the last argument, the position checked above.
            QDir(args.last()).removeRecursively();
            return FakeRunner::ok();
        },
        &calls);
    out = U::deleteWithAdminPrivileges(in.app, in.leftovers, roots, false, removes, U::systemTrash());
    EXPECT_TRUE(out.appRemoved);
    // The app's share is the size recorded in AppInfo, still the AppImage's, and not a fresh
    // measurement of the 50'000-byte tool in the folder.
    EXPECT_EQ(out.freed, in.app.size + in.leftovers[0].size + in.leftovers[1].size);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(QFileInfo::exists(in.leftovers[0].path));
}

TEST(Uninstall, FlatpakUninstallsItsOwnInstallation)
{
    Installed in;
    in.app.kind = AppKind::flatpak;
    in.app.bundleID = "org.example.Notes";
    // The installation name selects the option on the command line: "user" becomes --user in the
    // arguments checked below.
    in.app.installation = "user";
    FakeRunner fake;
    // Answers are looked up by program and first argument, so this one serves any "flatpak
    // uninstall" call.
    fake.answer("flatpak", "uninstall", FakeRunner::failed(1, "error: org.example.Notes/x86_64/stable not installed"));
    U::Outcome out = U::uninstallFlatpak(in.app, in.leftovers, false, fake.runner(), U::systemTrash());
    EXPECT_FALSE(out.appRemoved);
    EXPECT_TRUE(out.error.contains("not installed")) << out.error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(in.leftovers[0].path));
    ASSERT_EQ(fake.calls().size(), 1);
    EXPECT_EQ(fake.calls()[0].arguments,
              (QStringList{"uninstall", "--noninteractive", "-y", "--user", "org.example.Notes"}));

    FakeRunner works;
    works.answer("flatpak", "uninstall", FakeRunner::ok());
    // Only the first leftover is passed on. The second must survive, since removal covers what the
    // caller listed and nothing found besides.
    out = U::uninstallFlatpak(in.app, in.leftovers.mid(0, 1), false, works.runner(), U::systemTrash());
    EXPECT_TRUE(out.appRemoved);
    EXPECT_EQ(out.freed, in.app.size + in.leftovers[0].size);
    EXPECT_FALSE(QFileInfo::exists(in.leftovers[0].path));
    EXPECT_TRUE(QFileInfo::exists(in.leftovers[1].path));

    // Placed on the command line, this id would be read by flatpak as an option instead of an
    // application.
    in.app.bundleID = "--system";
    EXPECT_FALSE(U::uninstallFlatpak(in.app, {}, false, works.runner(), U::systemTrash()).appRemoved);
    // The one call is the successful uninstall above. This runner would have answered a second one
    // with success as well.
    EXPECT_EQ(works.calls().size(), 1) << "an id that is no Flatpak id is never passed on";
}

TEST(Uninstall, ReadsWhatAptWouldRemove)
{
    const QByteArray sample = "NOTE: This is only a simulation!\n"
                              "Reading package lists...\n"
                              "The following packages will be REMOVED:\n"
                              "  vim vim-gtk3\n"
                              "0 upgraded, 0 newly installed, 2 to remove and 140 not upgraded.\n"
                              "Remv vim-gtk3 [2:9.0.1378-2]\n"
                              "Remv vim:amd64 [2:9.0.1378-2+deb12u2]\n";
    // Only the "Remv" lines count, in their own order: the indented summary lists vim first, yet
    // vim-gtk3 leads the result. The bracketed version and the architecture suffix are dropped, so
    // "vim:amd64" becomes "vim".
    EXPECT_EQ(U::parseSimulatedRemovals(sample), (QStringList{"vim-gtk3", "vim"}));
    EXPECT_EQ(U::parseSimulatedRemovals("E: Unable to locate package nothing\n"), QStringList{});
}

TEST(Uninstall, DebianPackagesAfterTheirPlanIsConfirmed)
{
    Installed in;
    AppInfo app = in.app;
    app.kind = AppKind::debian;
    app.name = "Vim";
    app.packageName = "vim";
    app.size = 3650 * 1024;
    QHash<QString, kv::Dpkg::Package> installed;
    installed.insert("vim", {"vim", "2:9", 3650, false, "optional"});
    installed.insert("vim-gtk3", {"vim-gtk3", "2:9", 1000, false, "optional"});
    // Installed but absent from apt's answer, so it must not turn up in the plan.
    installed.insert("libc6", {"libc6", "2.36", 12000, false, "required"});

    FakeRunner fake;
    fake.answer("apt-get", "-s", FakeRunner::ok("Remv vim-gtk3 [2:9]\nRemv vim [2:9]\n"));
    const U::PackagePlan plan = U::planPackageRemoval(app, fake.runner(), installed);
    ASSERT_TRUE(plan.error.isEmpty()) << plan.error.toStdString();
    EXPECT_EQ(plan.packages, (QStringList{"vim-gtk3", "vim"}));
    // Installed sizes are in units of 1024 bytes: 3650 + 1000 gives 4650 * 1024 = 4,761,600 bytes,
    // shown below as 4.8 MB in decimal units.
    EXPECT_EQ(plan.bytes, (3650 + 1000) * 1024);
    // Only the app's own package is asked about; vim-gtk3 enters the plan through the simulated
    // answer.
    EXPECT_EQ(fake.calls()[0].arguments, (QStringList{"-s", "remove", "vim"}));
    const QString text = U::packageConfirmation(plan);
    EXPECT_TRUE(text.contains("vim-gtk3, vim"));
    EXPECT_TRUE(text.contains("2 packages (4.8 MB)")) << text.toStdString();
    EXPECT_TRUE(text.contains("cannot be restored from the Trash"));

    // Cancelled at the password prompt: nothing is removed.
    // The program pkexec runs is the caller's choice (the installed wrapper
    // or the system's apt-get, whichever this machine has).
    const QString aptGet = "/test/apt-get";
    fake.answer("pkexec", aptGet, FakeRunner::failed(126));
    U::Outcome out = U::removePackages(app, plan, in.leftovers, false, fake.runner(), U::systemTrash(), aptGet);
    EXPECT_FALSE(out.appRemoved);
    EXPECT_EQ(out.error, "The administrator password request was cancelled or refused.");
    EXPECT_TRUE(QFileInfo::exists(in.leftovers[0].path));
    // The command names every package of the plan, in plan order, so what is asked for is the list
    // the user confirmed.
    EXPECT_EQ(fake.calls().last().arguments, (QStringList{aptGet, "remove", "-y", "vim-gtk3", "vim"}));

    // Replaces the earlier answer for the same program and first argument.
    fake.answer("pkexec", aptGet, FakeRunner::ok());
    out = U::removePackages(app, plan, in.leftovers, false, fake.runner(), U::systemTrash(), aptGet);
    EXPECT_TRUE(out.appRemoved);
    // The plan's bytes are counted here, not app.size, which covers vim alone: 4,761,600 against
    // 3,737,600.
    EXPECT_EQ(out.freed, plan.bytes + in.leftovers[0].size + in.leftovers[1].size);
    EXPECT_FALSE(QFileInfo::exists(in.leftovers[0].path));
}

TEST(Uninstall, PackagesTheSystemNeedsAreNeverRemoved)
{
    AppInfo app;
    app.kind = AppKind::debian;
    app.name = "Tool";
    app.packageName = "tool";
    QHash<QString, kv::Dpkg::Package> installed;
    installed.insert("tool", {"tool", "1", 10, false, "optional"});
    installed.insert("base-files", {"base-files", "12", 400, true, "required"});

    FakeRunner fake;
    fake.answer("apt-get", "-s", FakeRunner::ok("Remv tool [1]\nRemv base-files [12]\n"));
    U::PackagePlan plan = U::planPackageRemoval(app, fake.runner(), installed);
    // One needed package empties the whole plan. The optional "tool" is not offered by itself,
    // because removing it would take base-files along.
    EXPECT_TRUE(plan.packages.isEmpty());
    EXPECT_TRUE(plan.error.contains("base-files")) << plan.error.toStdString();

    app.isProtected = true;
    const int before = fake.calls().size();
    plan = U::planPackageRemoval(app, fake.runner(), installed);
    EXPECT_FALSE(plan.error.isEmpty());
    EXPECT_EQ(fake.calls().size(), before) << "apt is not even asked";

    app.isProtected = false;
    // A name that is not a valid package name is rejected before any command is run.
    app.packageName = "tool; rm -rf /";
    EXPECT_FALSE(U::planPackageRemoval(app, fake.runner(), installed).error.isEmpty());
    // This plan is built by hand and skips the planning step, so removePackages has to check the
    // names again itself.
    U::PackagePlan forged;
    forged.packages = {"tool; rm -rf /"};
    EXPECT_FALSE(U::removePackages(app, forged, {}, false, fake.runner(), U::systemTrash(), "/test/apt-get").appRemoved);
    // Covers both calls above: neither planning nor removal reached the runner.
    EXPECT_EQ(fake.calls().size(), before);

    // dpkg's "Protected: yes" counts like "Essential" and "required".
    const QHash<QString, kv::Dpkg::Package> status = kv::Dpkg::parseStatus(
        "Package: tool\nStatus: install ok installed\nPriority: optional\nInstalled-Size: 10\n\n"
        "Package: init-keeper\nStatus: install ok installed\nPriority: optional\nProtected: yes\n\n");
    app.packageName = "tool";
    fake.answer("apt-get", "-s", FakeRunner::ok("Remv tool [1]\nRemv init-keeper [1]\n"));
    // init-keeper is of optional priority and has no Essential field, so its "Protected: yes" line
    // is the only ground for refusing.
    plan = U::planPackageRemoval(app, fake.runner(), status);
    EXPECT_TRUE(plan.packages.isEmpty());
    EXPECT_TRUE(plan.error.contains("init-keeper")) << plan.error.toStdString();
}
