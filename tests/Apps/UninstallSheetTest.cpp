/*
 * Takes the model behind the uninstall sheet from opening to closing on a temporary home: scan,
 * open, list the leftovers, choose, remove, and then check files, counters and signals. Scanning,
 * analysis and removal finish after the call that starts them, so tests wait for a flag or a
 * signal before reading results. Commands go to a fake runner and the counters belong to the
 * fixture. Demo mode is shared by the whole process, so a test that turns it on has to turn it
 * off.
 */
#include "Services/PermissionService.h"
#include "Services/SessionStatsService.h"
#include "Apps/AppScannerService.h"
#include "Apps/Leftovers.h"
#include "Apps/UninstallSheetModel.h"
#include "AppsFixture.h"
#include "Demo/DemoDataService.h"
#include "Format/ByteFormat.h"
#include "support/PostSpy.h"
#include "support/QmlTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

using namespace appstest;
using kv::Apps::AppInfo;
using kv::UninstallSheetModel;

namespace {

// A fixture machine with an AppImage and its leftovers, scanned once, and
// the sheet opened on it.
struct Sheet {
    // Destroyed last, being declared first, so the folder outlives the scanner and the model that
    // work on it.
    kvtest::TempHome home;
    FakeRunner fake;
    kv::AppScannerService scanner;
    kv::PermissionService permissions;
    kv::SessionStatsService stats;   // what this sheet counted, and nothing else
    // Holds pointers to the services above, so it must stay declared after them and be destroyed
    // before them.
    UninstallSheetModel model{{&permissions, &stats}, nullptr};
    QString image;

    explicit Sheet(const QString& imageName = "Notes.AppImage")
    {
        image = writeAppImage(home, "Applications/" + imageName, 60'000);
        home.writeFile(".local/share/applications/org.example.Notes.desktop",
                       desktopEntry("Notes", image).toUtf8());
        home.writeFile(".cache/org.example.Notes/blob", 30'000);            // checked
        home.writeFile(".local/share/org.example.Notes/notes.db", 50'000);  // user data: unchecked
        home.writeFile(".cache/notes/x", 4'000);                            // by name: unchecked
        // Folders and runner have to be set before the scan starts, or it would look at the real
        // machine.
        scanner.setLocations(fixtureLocations(home));
        scanner.setCommandRunner(fake.runner());
        scanner.scanApps();
        // The result is not checked here; open() notices a failed scan by the number of
        // applications.
        kvtest::waitUntil([&] { return !scanner.isScanning(); });
        model.setScanner(&scanner);
    }
    // False when the scan didn't find exactly one application or the analysis didn't finish, so
    // callers assert on it before reading the model.
    bool open()
    {
        if (scanner.apps().size() != 1)
            return false;
        model.setAppId(scanner.apps()[0].id.toString(QUuid::WithoutBraces));
        return kvtest::waitUntil([&] { return !model.isAnalyzing(); });
    }
    // Reads through the model's roles, as a view does, so it reports what the user would see
    // checked.
    QStringList checked() const
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.data(model.index(r), UninstallSheetModel::CheckedRole).toBool())
                out << model.data(model.index(r), UninstallSheetModel::FileNameRole).toString();
        return out;
    }
};

} // namespace

TEST(UninstallSheet, PreselectsLeftoversAndTotalsTheChoice)
{
    Sheet s;
    ASSERT_TRUE(s.open());
    // A copy, so that the figures stay available whatever the model does with its own application.
    const AppInfo app = *s.model.app();
    // The cache matched by identifier, the user data, the cache matched by name and the desktop
    // entry.
    EXPECT_EQ(s.model.rowCount(), 4);
    // The cache and the launcher; not the user's data, nor a match by name.
    EXPECT_EQ(s.checked().join(", "), "org.example.Notes, org.example.Notes.desktop");
    EXPECT_EQ(s.model.advice(), "standard");
    EXPECT_FALSE(s.model.requiresAdmin());
    EXPECT_TRUE(s.model.showMoveToTrash());
    EXPECT_EQ(s.model.moveToTrashText(), "Move to Trash");

    const auto& left = s.model.leftovers();
    qint64 checkedBytes = 0;
    for (const auto& f : left)
        checkedBytes += kv::Leftovers::startsSelected(f) ? f.size : 0;
    // The application always counts towards the total; leftovers count only while checked.
    EXPECT_EQ(s.model.totalSize(), app.size + checkedBytes);
    // With every row unchecked the application's own size remains, as it is not a row that can be
    // unchecked.
    for (int r = 0; r < s.model.rowCount(); ++r)
        s.model.setChecked(r, false);
    EXPECT_EQ(s.model.totalSize(), app.size);
    s.model.setChecked(0, true);
    EXPECT_EQ(s.model.totalSize(), app.size + left[0].size);
    EXPECT_EQ(s.model.totalSizeText(), kv::ByteFormat::file(app.size + left[0].size));
}

TEST(UninstallSheet, UninstallsCountsOnceRescansAndCloses)
{
    Sheet s;
    ASSERT_TRUE(s.open());
    const AppInfo app = *s.model.app();
    // Added up before the removal, because the cache can't be measured once it is gone.
    qint64 cache = 0;
    for (const auto& f : s.model.selectedLeftovers())
        cache += f.size;
    // Both spies are set up before the removal starts, or an early signal would be missed.
    QSignalSpy closed(&s.model, &UninstallSheetModel::closeRequested);
    kvtest::PostSpy diskChanged(kv::Notifications::diskUsageChanged);

    s.model.performUninstall();
    // Already true when the call returns, while the removal itself finishes later.
    EXPECT_TRUE(s.model.isBusy());
    ASSERT_TRUE(kvtest::waitUntil([&] { return closed.count() == 1; }));
    EXPECT_EQ(diskChanged.count(), 1) << "the disk figures are measured again";
    // The application and its leftovers count as one deletion, though the bytes freed include
    // both.
    EXPECT_EQ(s.stats.filesDeleted(), 1);
    EXPECT_EQ(s.stats.bytesFreed(), app.size + cache);
    EXPECT_FALSE(QFileInfo::exists(s.image));
    EXPECT_FALSE(QFileInfo::exists(s.home.path() + "/.cache/org.example.Notes"));
    EXPECT_TRUE(QFileInfo::exists(s.home.path() + "/.local/share/org.example.Notes/notes.db"));
    // A successful removal starts another scan, and the list is only meaningful once that has
    // ended.
    ASSERT_TRUE(kvtest::waitUntil([&] { return !s.scanner.isScanning(); }));
    EXPECT_TRUE(s.scanner.apps().isEmpty()) << "the list was scanned again";
}

TEST(UninstallSheet, StaysOpenAndSaysWhyWhenTheAppStays)
{
    Sheet s;
    ASSERT_TRUE(s.open());
    // Makes every move to the Trash fail, so the application stays where it is.
    s.model.setTrashFunction([](const kv::ListedItem& item) {
        return kv::Result<QString, QString>::failure("“" + item.name() + "” couldn’t be moved");
    });
    QSignalSpy closed(&s.model, &UninstallSheetModel::closeRequested);
    kvtest::PostSpy diskChanged(kv::Notifications::diskUsageChanged);
    s.model.performUninstall();
    // Waits for the busy flag and not for the close signal, which must not come in this case.
    ASSERT_TRUE(kvtest::waitUntil([&] { return !s.model.isBusy(); }));
    EXPECT_TRUE(s.model.errorMessage().contains("Notes.AppImage")) << s.model.errorMessage().toStdString();
    EXPECT_EQ(closed.count(), 0);
    EXPECT_FALSE(s.stats.hasActivity());
    EXPECT_EQ(diskChanged.count(), 0);
    // The checked cache is still there: when the application can't be removed, its leftovers are
    // kept too.
    EXPECT_TRUE(QFileInfo::exists(s.home.path() + "/.cache/org.example.Notes/blob"));
}

TEST(UninstallSheet, DemoDataRefusesBothRemovals)
{
    Sheet s;
    ASSERT_TRUE(s.open());
    // Turned on after opening, so the sheet holds a real fixture application that a removal could
    // actually delete.
    kv::DemoDataService::shared().setDemoModeType("silicon");
    QSignalSpy closed(&s.model, &UninstallSheetModel::closeRequested);
    s.model.performUninstall();
    s.model.removeAsAdministrator();
    // Reset before the checks, since the service is shared and would carry demo mode into later
    // tests.
    kv::DemoDataService::shared().setDemoModeType("off");
    // Checked without waiting: the refusal happens within the calls, so no work is left running.
    EXPECT_FALSE(s.model.isBusy());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(QFileInfo::exists(s.image));
}

// An application in a folder the user may not change (one in /opt) goes
// only with the administrator's password: the sheet offers that alone, not
// a move to the Trash that could only fail.
TEST(UninstallSheet, AnAppOnlyTheAdministratorMayRemoveIsNotOfferedTheTrash)
{
    Sheet s;
    ASSERT_TRUE(s.open());
    EXPECT_TRUE(s.model.showMoveToTrash());
    AppInfo app = *s.model.app();
    app.requiresAdminToDelete = true;
    // Opens an edited copy directly, without the scanner, so only the administrator flag differs
    // from the first opening.
    s.model.open(app);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !s.model.isAnalyzing(); }));
    EXPECT_TRUE(s.model.requiresAdmin());
    EXPECT_FALSE(s.model.showMoveToTrash());
    EXPECT_EQ(s.model.advice(), "");
    // Hiding the button is not the only barrier: called directly, the removal refuses at once and
    // gives the reason.
    s.model.performUninstall();
    EXPECT_FALSE(s.model.isBusy());
    EXPECT_EQ(s.model.errorMessage(), "This app can only be removed with the administrator password.");
    EXPECT_TRUE(QFileInfo::exists(s.image));

    // Its own uninstaller is still offered.
    app.uninstallerPath = s.image;
    s.model.open(app);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !s.model.isAnalyzing(); }));
    EXPECT_EQ(s.model.advice(), "uninstaller");
    EXPECT_FALSE(s.model.showMoveToTrash());
}

TEST(UninstallSheet, ARunningAppShowsAsRunningAndIsNotRemoved)
{
    Sheet s("Sleeper.AppImage");
    // Started before the sheet opens, so the analysis already sees the program running.
    RunningCopy running(s.image);   // replaces the fixture file with a running program
    ASSERT_TRUE(s.open());
    EXPECT_TRUE(s.model.isRunning());
    s.model.performUninstall();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !s.model.isBusy(); }));
    // The removal stops with the message for running programs, and the file must still be there
    // afterwards.
    EXPECT_EQ(s.model.errorMessage(), kv::Uninstall::runningMessage());
    EXPECT_TRUE(QFileInfo::exists(s.image));
}

TEST(UninstallSheet, ADebianPackageGoesAfterItsPackagesAreConfirmed)
{
    Sheet s;
    AppInfo vim;
    vim.kind = kv::Apps::AppKind::debian;
    vim.name = "Vim";
    vim.bundleID = "vim";
    vim.packageName = "vim";
    // Deliberately different from the status file, where 3000 KiB are 3'072'000 bytes, so the
    // later total shows which source was used.
    vim.size = 3'000'000;
    vim.isSystemApp = true;
    vim.requiresAdminToDelete = true;
    s.home.writeFile("var/lib/dpkg/status",
                     "Package: vim\nStatus: install ok installed\nInstalled-Size: 3000\nVersion: 2:9\n\n"
                     "Package: vim-gtk3\nStatus: install ok installed\nInstalled-Size: 1000\nVersion: 2:9\n");
    // apt-get -s only simulates and prints a Remv line for each package it would take. Here
    // removing vim takes vim-gtk3 along.
    s.fake.answer("apt-get", "-s", FakeRunner::ok("Remv vim-gtk3 [2:9]\nRemv vim [2:9]\n"));
    s.model.setAptGetProgram("/test/apt-get");   // not whichever this machine has installed
    s.fake.answer("pkexec", "/test/apt-get", FakeRunner::ok());
    s.model.open(vim);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !s.model.isAnalyzing(); }));
    EXPECT_FALSE(s.model.showMoveToTrash());
    EXPECT_TRUE(s.model.requiresAdmin());
    EXPECT_EQ(s.model.advice(), "debian");
    EXPECT_EQ(s.model.locationText(), "Debian package: vim");

    QSignalSpy closed(&s.model, &UninstallSheetModel::closeRequested);
    // The first of two steps: it asks apt what would go and then waits for the user to confirm.
    s.model.removeAsAdministrator();
    ASSERT_TRUE(kvtest::waitUntil([&] { return s.model.showPackageConfirm(); }));
    EXPECT_TRUE(s.model.packageConfirmText().contains("vim-gtk3, vim"));
    // 4000 KiB, or 4'096'000 bytes, summed from the status file over both packages and replacing
    // the size the application came with.
    EXPECT_EQ(s.model.totalSize(), (3000 + 1000) * 1024) << "the total counts every package apt takes";
    for (const auto& call : s.fake.calls())
        EXPECT_NE(call.program, "pkexec") << "nothing runs before the confirmation";

    // The second step, and the first that runs anything with the administrator's rights.
    s.model.confirmPackageRemoval();
    ASSERT_TRUE(kvtest::waitUntil([&] { return closed.count() == 1; }));
    QStringList removal;
    // The first argument of pkexec is the program it runs, so it is cut off to leave apt-get's own
    // arguments.
    for (const auto& call : s.fake.calls())
        if (call.program == "pkexec")
            removal = call.arguments.mid(1);
    // The packages are named in full, exactly as the user confirmed them, rather than just vim.
    EXPECT_EQ(removal.join(" "), "remove -y vim-gtk3 vim");
}

// The checked cache was listed when the sheet opened; then its folder became
// a link to another folder holding a cache of the same name. The app goes,
// that leftover stays, the other is never touched, and the screen is told.
TEST(UninstallSheet, ALeftoverSwappedSinceTheSheetOpenedIsNamedToTheScreen)
{
    Sheet s;
    ASSERT_TRUE(s.open());
    const QString h = s.home.path();
    ASSERT_TRUE(QDir(h).rename(".cache", ".cache.old"));
    const QString decoy = s.home.writeFile("Decoy/.cache/org.example.Notes/blob", QByteArray("decoy"));
    // The path from the list still exists, but now leads to the decoy. A check for existence alone
    // would delete the wrong cache.
    ASSERT_TRUE(QFile::link(h + "/Decoy/.cache", h + "/.cache"));
    QSignalSpy told(&s.model, &UninstallSheetModel::leftoversStayed);
    QSignalSpy closed(&s.model, &UninstallSheetModel::closeRequested);

    s.model.performUninstall();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !s.model.isBusy(); }));
    EXPECT_FALSE(QFileInfo::exists(s.image));
    ASSERT_EQ(told.count(), 1);
    // The first argument of the only signal sent: the text shown to the user.
    const QString message = told[0][0].toString();
    EXPECT_TRUE(message.startsWith("Notes was removed, but one leftover stayed:\n\n• org.example.Notes: ") &&
                message.contains("moved or replaced by a link"))
        << message.toStdString();
    // The sheet closes even though a leftover stayed, because the application itself is gone.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(QFileInfo::exists(decoy));
    // The original cache, now under its new folder name, is not followed or removed either.
    EXPECT_TRUE(QFileInfo::exists(h + "/.cache.old/org.example.Notes/blob"));
}
