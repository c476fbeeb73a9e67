#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "Linking/LinkRegistryViewModel.h"
#include "Linking/LinkService.h"
#include "Linking/MoveAndLinkSheetModel.h"
#include "LinkTestSupport.h"
#include "Platform/UserDefaults.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Saves what the window shows when KV_RENDER_DIR names a folder, so a person
// can look at the screens in their states.
void grab(QQuickWindow& window, const QString& name)
{
    const QString dir = qEnvironmentVariable("KV_RENDER_DIR");
    if (!dir.isEmpty())
        window.grabWindow().save(dir + "/" + name + ".png");
}

// The registry screen with its rows, and the move-and-link sheet opened from
// "Link Folder...", load and work without a QML warning.
TEST(LinkScreensQml, RegistryScreenAndSheetShowTheirStates)
{
    kvtest::TempHome home;
    const QString copy = home.writeFile("Drive/clip.mov", 1'500'000);
    QFile::link(copy, home.path() + "/Movies-clip.mov");
    auto ok = linktest::row("clip.mov", home.path() + "/Movies-clip.mov", copy, 1'500'000, 760000000.0);
    auto off = linktest::row("Shoot_2023", home.path() + "/Pictures/Shoot_2023", "/media/me/Backup/Shoot_2023",
                             8'500'000'000LL, 750000000.0);
    home.writeFile(".local/share/Kestrelvault/link_registry.json", kv::encodeRegistry({ok, off}));
    home.mkdir("Projects/Album");
    home.writeFile("Projects/Album/a.wav", 70'000);

    kv::prepareLaunch();
    kv::registerQmlTypes();
    kv::LinkService::shared().loadRegistry();
    QQmlEngine engine;
    kv::configureEngine(engine);
    kvtest::qmlWarnings().clear();
    auto previous = qInstallMessageHandler(kvtest::captureQmlWarnings);

    QQmlComponent comp(&engine);
    comp.setData("import QtQuick\nimport Kestrelvault\nLinkRegistryView {}\n", QUrl());
    std::unique_ptr<QObject> obj(comp.create());
    ASSERT_TRUE(obj) << comp.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(obj.get());
    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(1030, 720);
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(1030, 720));
    window.show();
    QTest::qWait(100);

    auto* vm = item->findChild<kv::LinkRegistryViewModel*>();
    ASSERT_TRUE(vm);
    EXPECT_EQ(vm->visibleCount(), 2);
    EXPECT_EQ(vm->sortedFiles().first().fileName, "Shoot_2023");
    auto* empty = item->findChild<QQuickItem*>("emptyState");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->isVisible());
    grab(window, "registry");

    vm->setSearchText("clip");
    vm->toggleKeyword("clip");
    vm->toggleSelection(ok.id.toString(QUuid::WithoutBraces));
    QTest::qWait(50);
    grab(window, "registry-search");
    vm->setSearchText("");

    QObject* sheet = item->findChild<QObject*>("moveAndLinkSheet");
    ASSERT_TRUE(sheet);
    item->setProperty("folderToLink", home.path() + "/Projects/Album");
    QMetaObject::invokeMethod(sheet, "open");
    auto* model = sheet->findChild<kv::MoveAndLinkSheetModel*>();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->files(), QStringList{home.path() + "/Projects/Album"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isLoadingDrives() && model->totalSize() >= 0; }, 10000));
    EXPECT_EQ(model->totalSize(), 70'000);
    QTest::qWait(100);
    grab(window, "sheet-no-drive");

    model->chooseCustomFolder(home.mkdir("Backup Drive"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->customPath().isEmpty(); }, 10000));
    QTest::qWait(100);
    grab(window, "sheet-custom-folder");

    QMetaObject::invokeMethod(sheet, "close");
    vm->restoreFile(off);
    QTest::qWait(100);
    grab(window, "registry-alert");
    EXPECT_TRUE(vm->showErrorAlert());

    qInstallMessageHandler(previous);
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join("\n").toStdString();
    kv::UserDefaults::standard().remove("savedSearchKeywords");
}

} // namespace
