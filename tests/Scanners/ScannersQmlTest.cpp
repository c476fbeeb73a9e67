#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "App/SessionStatsService.h"
#include "Demo/DemoDataService.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "Scanners/BigFileScannerViewModel.h"
#include "Scanners/DuplicateScannerViewModel.h"
#include "Scanners/DuplicateService.h"
#include "ScannerFixture.h"
#include "support/QmlTestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// One of the two screens in its own window, as the root view builds it.
class ScannerScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        prepareLaunch();
        registerQmlTypes();
        configureEngine(engine);
        SessionStatsService::shared().resetSession();
        kvtest::qmlWarnings().clear();
        previous = qInstallMessageHandler(kvtest::captureQmlWarnings);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join("\n").toStdString();
        UserDefaults::standard().setValue(DemoKeys::demoModeTypeRaw, QStringLiteral("off"));
    }
    QQuickItem* show(const QString& view)
    {
        QQmlComponent comp(&engine);
        comp.setData(QStringLiteral("import QtQuick\nimport Kestrelvault\n%1 {}\n").arg(view).toUtf8(), QUrl());
        item.reset(qobject_cast<QQuickItem*>(comp.create()));
        EXPECT_TRUE(item) << comp.errorString().toStdString();
        if (!item)
            return nullptr;
        window.setColor(Qt::black);
        window.resize(1030, 720);
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(1030, 720));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return item.get();
    }
    QQuickItem* find(const QString& name) { return qobject_cast<QQuickItem*>(kvtest::findByName(&window, name)); }
    QString textOf(const QString& name)
    {
        QQuickItem* i = find(name);
        return i ? i->property("text").toString() : QStringLiteral("(missing %1)").arg(name);
    }
    void click(QQuickItem* target)
    {
        ASSERT_TRUE(target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }
    // Every text reads well, except the user's own names and paths; only
    // below `within` when a sheet hides the rest.
    void expectReadable(const QString& shot, QQuickItem* within = nullptr)
    {
        QTest::qWait(50);
        const QImage grab = window.grabWindow();
        kvtest::saveShot(grab, shot);
        const QStringList bad = kvtest::unreadableTexts(within ? within : window.contentItem(), grab, {"scanPathText"});
        EXPECT_TRUE(bad.isEmpty()) << bad.join("\n").toStdString();
    }

    kvtest::TempHome home;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> item;
    QtMessageHandler previous = nullptr;
};

TEST_F(ScannerScreen, BigFilesListsTheHomeFoldersBigFilesAndTrashesOne)
{
    kvtest::sparseFile(home, "Movies/holiday.mov", 3'000'000'000);
    kvtest::sparseFile(home, "Downloads/installer.iso", 700'000'000);
    kvtest::sparseFile(home, "Documents/small.pdf", 1'000'000);
    ASSERT_TRUE(show("BigFileScannerView"));
    EXPECT_EQ(textOf("scanPathText"), "~");
    EXPECT_EQ(textOf("minSizeText"), "100 MB");
    EXPECT_TRUE(find("emptyState")->isVisible());
    expectReadable("bigfiles-empty");

    auto* vm = item->findChild<BigFileScannerViewModel*>();
    ASSERT_TRUE(vm);
    vm->refreshDelaysMs = {};
    click(find("scanButton"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm->isScanning() && vm->hasFiles(); }));
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("bigFileRow") != nullptr; }));
    EXPECT_EQ(textOf("countText"), "2 files");
    EXPECT_EQ(textOf("totalText"), "Total: 3.7 GB");
    EXPECT_EQ(vm->sortedFiles().first().name, "holiday.mov");   // largest first
    expectReadable("bigfiles-list");

    // The row's own trash button trashes its file and leaves the selection alone.
    QQuickItem* firstRow = find("bigFileRow");
    const QString name = firstRow->property("name").toString();
    click(qobject_cast<QQuickItem*>(kvtest::findByName(firstRow, "trashButton")));
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->bigFiles().size() == 1; }));
    EXPECT_EQ(vm->selectedCount(), 0);
    EXPECT_TRUE(QFile::exists(Paths::homeTrashFiles() + "/" + name));
    EXPECT_EQ(SessionStatsService::shared().filesDeleted(), 1);

    // A click on a row selects it and brings the bulk actions.
    click(find("bigFileRow"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->selectedCount() == 1; }));
    EXPECT_TRUE(find("bulkActions")->isVisible());
    EXPECT_EQ(textOf("selectionText"), "1 selected of 1 shown");
}

TEST_F(ScannerScreen, DuplicateFinderGroupsCopiesAndKeepsTheNewest)
{
    const QByteArray photo = kvtest::patterned(1'500'000, 9);
    kvtest::setAge(home.writeFile("Pictures/beach.jpg", photo), 3);
    kvtest::setAge(home.writeFile("Downloads/beach.jpg", photo), 1);
    kvtest::setAge(home.writeFile("Desktop/beach copy.jpg", photo), 2);
    home.writeFile("Documents/other.jpg", kvtest::patterned(1'500'000, 10));
    ASSERT_TRUE(show("DuplicateScannerView"));
    auto* vm = item->findChild<DuplicateScannerViewModel*>();
    ASSERT_TRUE(vm);
    vm->refreshDelaysMs = {};
    DuplicateService& service = DuplicateService::shared();
    EXPECT_EQ(textOf("idleText"), "Select a folder and scan for duplicates");
    EXPECT_FALSE(find("filterBar")->isVisible());
    expectReadable("duplicates-idle");

    click(find("findDuplicatesButton"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return !service.isScanning() && find("duplicateGroupCard"); }, 10000));
    EXPECT_EQ(service.statusMessage(), "Found 1 duplicate groups");
    EXPECT_EQ(textOf("copiesText"), "3 copies");
    EXPECT_EQ(textOf("wastedText"), "3 MB");
    EXPECT_TRUE(find("filterBar")->isVisible());
    click(find("expandButton"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("duplicateFileRow") != nullptr; }));
    expectReadable("duplicates-results");

    click(find("keepNewestButton"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return service.duplicateGroups().isEmpty(); }));
    EXPECT_TRUE(QFile::exists(home.path() + "/Downloads/beach.jpg"));
    EXPECT_FALSE(QFile::exists(home.path() + "/Pictures/beach.jpg"));
    EXPECT_FALSE(QFile::exists(home.path() + "/Desktop/beach copy.jpg"));
    QCoreApplication::processEvents();
    EXPECT_EQ(SessionStatsService::shared().bytesFreed(), 3'000'000);
    EXPECT_EQ(textOf("idleText"), "Found 1 duplicate groups");
}

TEST_F(ScannerScreen, IgnoredDuplicatesSheet)
{
    const QByteArray song = kvtest::patterned(1'200'000, 11);
    home.writeFile("Music/song.mp3", song);
    home.writeFile("Downloads/song.mp3", song);
    ASSERT_TRUE(show("DuplicateScannerView"));
    DuplicateService& service = DuplicateService::shared();
    service.clearAllIgnored();
    EXPECT_FALSE(find("ignoredButton")->isVisible());
    click(find("findDuplicatesButton"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("ignoreButton") != nullptr; }, 10000));
    click(find("ignoreButton"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("ignoredButton")->isVisible(); }));

    click(find("ignoredButton"));
    QObject* sheet = kvtest::findByName(&window, "ignoredDuplicatesSheet");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(kvtest::waitUntil([&] { return sheet->property("opened").toBool(); }));
    EXPECT_FALSE(find("emptyIgnoredState")->isVisible());
    expectReadable("duplicates-ignored", sheet->property("contentItem").value<QQuickItem*>());
    click(find("clearAllButton"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("emptyIgnoredState")->isVisible(); }));
    EXPECT_FALSE(find("clearAllButton")->isVisible());
    EXPECT_EQ(service.ignoredCount(), 0);
}

} // namespace
