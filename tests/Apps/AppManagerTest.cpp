#include "Apps/AppManagerViewModel.h"
#include "Apps/AppScannerService.h"
#include "AppsFixture.h"
#include "Demo/DemoDataService.h"
#include "Platform/NotificationCenter.h"
#include "support/QmlTestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace appstest;
using kv::Apps::AppInfo;
using VM = kv::AppManagerViewModel;

namespace {

// Demo data on for the life of the object.
struct DemoOn {
    DemoOn() { kv::DemoDataService::shared().setDemoModeType("silicon"); }
    ~DemoOn() { kv::DemoDataService::shared().setDemoModeType("off"); }
};

QStringList names(const QList<AppInfo>& apps)
{
    QStringList out;
    for (const AppInfo& a : apps)
        out << a.name;
    return out;
}

AppInfo app(const QString& name, qint64 size, std::optional<QDateTime> used)
{
    AppInfo a;
    a.name = name;
    a.size = size;
    a.lastUsedDate = used;
    return a;
}

} // namespace

TEST(AppManager, DemoListAppearsAfterItsPauseInTableOrder)
{
    kvtest::TempHome home;
    DemoOn demo;
    kv::AppScannerService scanner;
    scanner.demoDelayMs = 100;
    scanner.scanApps();
    EXPECT_TRUE(scanner.isScanning());
    EXPECT_EQ(scanner.statusMessage(), "Scanning Applications...");
    EXPECT_TRUE(scanner.apps().isEmpty());
    ASSERT_TRUE(kvtest::waitUntil([&] { return !scanner.isScanning(); }, 20000));
    EXPECT_EQ(scanner.statusMessage(), "Found 11 applications");
    const QStringList order = names(scanner.apps());
    EXPECT_EQ(order.first(), "Final Cut Pro");
    EXPECT_EQ(order.indexOf("Slack"), order.indexOf("Subway Surfers") + 1) << "the demo list is not sorted";

    VM vm;
    vm.setScanner(&scanner);
    const QStringList shown = names(vm.rows());
    EXPECT_EQ(shown.first(), "Final Cut Pro");
    EXPECT_EQ(shown.last(), "Zoom");
    EXPECT_EQ(shown.indexOf("Slack"), shown.indexOf("Angry Birds 2") + 1);
    EXPECT_EQ(shown.indexOf("Snapchat"), shown.indexOf("Slack") + 1);

    QSignalSpy scroll(&vm, &VM::scrollToTopRequested);
    vm.setFilterMode(int(VM::Filter::unused));
    EXPECT_EQ(vm.shownCount(), 9);
    EXPECT_FALSE(names(vm.rows()).contains("Slack"));
    EXPECT_FALSE(names(vm.rows()).contains("Zoom"));
    // The same when the filter reads the clock in the list's own millisecond.
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(VM::filtered(kv::Apps::demoApps(now), {}, VM::Filter::unused, VM::Sort::size, false, now).size(), 9);
    vm.setFilterMode(int(VM::Filter::large));
    EXPECT_EQ(names(vm.rows()), (QStringList{"Final Cut Pro", "Adobe Photoshop", "GarageBand"}));
    EXPECT_EQ(scroll.count(), 2);

    vm.setFilterMode(int(VM::Filter::all));
    vm.setSearchText("PHOTO");
    EXPECT_EQ(names(vm.rows()), QStringList{"Adobe Photoshop"});
    vm.setSearchText("com.adobe");
    EXPECT_EQ(vm.shownCount(), 0) << "identifiers are not searched";
    EXPECT_EQ(scroll.count(), 3) << "typing does not scroll";

    // A demo switch empties the list and the status but leaves a scan's flag.
    kv::NotificationCenter::defaultCenter().post(kv::Notifications::demoModeChanged);
    EXPECT_TRUE(scanner.apps().isEmpty());
    EXPECT_EQ(scanner.statusMessage(), "");
    EXPECT_FALSE(scanner.isScanning());
}

// A screen that is shown when the demo switch changes (the end of a
// screenshot run, say) fills its list again instead of showing none.
TEST(AppManager, AShownScreenFillsItsListAgainAfterADemoSwitch)
{
    kvtest::TempHome home;
    DemoOn demo;
    kv::AppScannerService scanner;
    scanner.demoDelayMs = 50;
    VM vm;
    vm.setScanner(&scanner);
    vm.appear();
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm.shownCount() == 11; }, 20000));
    kv::DemoDataService::shared().setDemoModeType("intel");
    EXPECT_TRUE(kvtest::waitUntil([&] { return !scanner.isScanning() && vm.shownCount() == 11; }, 20000))
        << "shown: " << vm.shownCount();
    EXPECT_EQ(scanner.statusMessage(), "Found 11 applications");
}

TEST(AppManager, FiltersAndSortsByEachKey)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QList<AppInfo> apps{app("beta", 1'000'000'000, now.addMonths(-7)),
                              app("Alpha", 1'000'000'001, now.addDays(-1)),
                              app("gamma", 5, std::nullopt)};
    auto run = [&](VM::Filter f, VM::Sort s, bool asc) { return names(VM::filtered(apps, {}, f, s, asc, now)); };

    EXPECT_EQ(run(VM::Filter::all, VM::Sort::size, false), (QStringList{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(run(VM::Filter::all, VM::Sort::size, true), (QStringList{"gamma", "beta", "Alpha"}));
    EXPECT_EQ(run(VM::Filter::all, VM::Sort::name, true), (QStringList{"Alpha", "beta", "gamma"}));
    // No date is the distant past: oldest of all.
    EXPECT_EQ(run(VM::Filter::all, VM::Sort::lastUsed, false), (QStringList{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(run(VM::Filter::all, VM::Sort::lastUsed, true), (QStringList{"gamma", "beta", "Alpha"}));
    EXPECT_EQ(run(VM::Filter::unused, VM::Sort::size, false), (QStringList{"beta", "gamma"}));
    EXPECT_EQ(run(VM::Filter::large, VM::Sort::size, false), QStringList{"Alpha"}) << "1 GB exactly is not large";
}

TEST(AppManager, LastUseReadsAsTheRowsShowIt)
{
    const QDateTime now(QDate(2024, 5, 20), QTime(12, 0));
    EXPECT_EQ(VM::lastUsedText(app("x", 1, std::nullopt), now), "Last used: Unknown");
    EXPECT_EQ(VM::lastUsedText(app("x", 1, now.addDays(-3)), now), "Last used: 3 days ago");
}

TEST(AppManager, RowsShowCategoryVersionAndWhetherTheyCanGo)
{
    kvtest::TempHome home;
    AppInfo a = app("Chrome", 1'000'000'000, std::nullopt);
    a.bundleID = "com.google.Chrome";
    a.path = home.mkdir("opt/chrome");
    a.category = "public.app-category.web browsers";
    EXPECT_EQ(kv::Apps::displayCategory(a), "Web Browser") << "the override wins while the app is on disk";
    a.path = home.path() + "/gone";
    EXPECT_EQ(kv::Apps::displayCategory(a), "Web Browsers");
    a.category = std::nullopt;
    EXPECT_EQ(kv::Apps::displayCategory(a), "");

    // A real scan of a fixture machine, read through the model's roles.
    kv::AppLocations loc = fixtureLocations(home);
    writeAppImage(home, "Applications/Big.AppImage", 40'000);
    home.writeFile("usr/share/applications/bash.desktop", desktopEntry("Shell", "/bin/bash").toUtf8());
    home.writeFile("var/lib/dpkg/info/bash.list", (home.path() + "/usr/share/applications/bash.desktop\n").toUtf8());
    home.writeFile("var/lib/dpkg/status", "Package: bash\nStatus: install ok installed\nEssential: yes\n"
                                          "Installed-Size: 7000\nVersion: 5.2.15-2\n");
    kv::AppScannerService scanner;
    FakeRunner none;
    scanner.setLocations(loc);
    scanner.setCommandRunner(none.runner());
    VM vm;
    vm.setScanner(&scanner);
    vm.appear();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !scanner.isScanning(); }, 20000));
    EXPECT_EQ(scanner.statusMessage(), "Found 2 applications");
    ASSERT_EQ(vm.rowCount(), 2);
    auto role = [&](int row, int r) { return vm.data(vm.index(row), r); };
    EXPECT_EQ(role(0, VM::NameRole).toString(), "Shell");
    EXPECT_EQ(role(0, VM::SizeTextRole).toString(), "7.2 MB");
    EXPECT_EQ(role(0, VM::VersionRole).toString(), "v5.2.15-2");
    EXPECT_FALSE(role(0, VM::CanUninstallRole).toBool());
    EXPECT_EQ(role(0, VM::UninstallHelpRole).toString(), "System apps cannot be removed");
    EXPECT_EQ(role(1, VM::NameRole).toString(), "Big");
    EXPECT_TRUE(role(1, VM::CanUninstallRole).toBool());
    EXPECT_EQ(role(1, VM::UninstallHelpRole).toString(), "Uninstall");
    EXPECT_EQ(role(1, VM::VersionRole).toString(), "");
    EXPECT_EQ(role(1, VM::IconRole).toString(), "image://fileicon/icon:application-x-executable");
}

TEST(AppManager, ANewerScanWinsOverAnOlderOneStillRunning)
{
    kvtest::TempHome home;
    kv::AppScannerService scanner;
    FakeRunner none;
    scanner.setLocations(fixtureLocations(home));
    scanner.setCommandRunner(none.runner());
    writeAppImage(home, "Applications/Real.AppImage");
    scanner.demoDelayMs = 300;
    {
        DemoOn demo;
        scanner.scanApps();   // the demo list, due in 300 ms
    }
    scanner.scanApps();       // real data, done first
    ASSERT_TRUE(kvtest::waitUntil([&] { return !scanner.isScanning() && !scanner.apps().isEmpty(); }));
    QTest::qWait(600);        // proves that nothing happens: past the time the demo list was due, it must not land
    EXPECT_FALSE(scanner.isScanning());
    EXPECT_EQ(names(scanner.apps()), QStringList{"Real"});
    EXPECT_EQ(scanner.statusMessage(), "Found 1 applications");
}
