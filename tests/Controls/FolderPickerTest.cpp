#include "App/QmlRegistration.h"
#include "Controls/FolderPickerModel.h"
#include "support/LoopDrive.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using kv::FolderPickerModel;

QStringList names(const FolderPickerModel& m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.data(m.index(i), FolderPickerModel::NameRole).toString();
    return out;
}

TEST(FolderPickerModel, ListsVisibleSubfoldersInReadingOrder)
{
    kvtest::TempHome home;
    for (const char* d : {"b", "A", "folder10", "folder9", ".hidden", "c/inner"})
        home.mkdir(d);
    home.writeFile("file.txt", 3);
    QFile::link(home.path() + "/A", home.path() + "/link-to-A");
    QFile::link(home.path() + "/file.txt", home.path() + "/link-to-file");
    QFile::link(home.path() + "/gone", home.path() + "/broken-link");

    FolderPickerModel m;
    m.setFolder("~");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !m.isLoading(); }));
    EXPECT_EQ(m.folder(), home.path());
    EXPECT_EQ(names(m), (QStringList{"A", "b", "c", "folder9", "folder10", "link-to-A"}));
    EXPECT_EQ(m.pathAt(2), home.path() + "/c");

    m.setFolder(m.pathAt(2));
    ASSERT_TRUE(kvtest::waitUntil([&] { return !m.isLoading(); }));
    EXPECT_EQ(names(m), QStringList{"inner"});
    m.goUp();
    EXPECT_EQ(m.folder(), home.path());
    ASSERT_TRUE(kvtest::waitUntil([&] { return !m.isLoading(); }));
    EXPECT_EQ(m.rowCount(), 6);
}

TEST(FolderPickerModel, RefusesWhatIsNoFolderAndStaysPut)
{
    kvtest::TempHome home;
    const QString file = home.writeFile("plain.txt", 3);
    FolderPickerModel m;
    m.setFolder(QUrl::fromLocalFile(home.path()).toString());
    ASSERT_TRUE(kvtest::waitUntil([&] { return !m.isLoading(); }));
    m.setFolder(file);
    EXPECT_EQ(m.folder(), home.path());
    EXPECT_FALSE(m.error().isEmpty());
    m.setFolder(home.path() + "/missing");
    EXPECT_EQ(m.folder(), home.path());
    EXPECT_EQ(FolderPickerModel::normalized("/a//b/../c/"), "/a/c");
    // The root has nothing above it.
    m.setFolder("/");
    EXPECT_EQ(m.parentFolder(), QString());
}

TEST(FolderPickerModel, CreatesFoldersWithSafeNamesOnly)
{
    kvtest::TempHome home;
    home.mkdir("taken");
    FolderPickerModel m;
    m.setFolder(home.path());
    const struct { const char* name; bool ok; } cases[] = {
        {"New Folder", true}, {"taken", false}, {"", false}, {"  ", false},
        {"..", false},        {"a/b", false},   {".", false},
    };
    for (const auto& c : cases) {
        const QString made = m.createFolder(QString::fromUtf8(c.name));
        EXPECT_EQ(!made.isEmpty(), c.ok) << c.name;
        EXPECT_EQ(m.creationError().isEmpty(), c.ok) << c.name;
    }
    EXPECT_TRUE(QFileInfo(home.path() + "/New Folder").isDir());
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/a"));
}

TEST(FolderPickerModel, PlacesAreHomeTheComputerAndTheExternalDrives)
{
    kvtest::TempHome home;
    kvtest::LoopDrive drive("KVPicker");
    FolderPickerModel m;
    m.refreshPlaces();
    QMap<QString, QString> byPath;
    for (const QVariant& p : m.places())
        byPath.insert(p.toMap().value("path").toString(), p.toMap().value("name").toString());
    ASSERT_FALSE(m.places().isEmpty());
    EXPECT_EQ(m.places().first().toMap().value("path").toString(), home.path());
    EXPECT_EQ(byPath.value("/"), "Computer");
    if (!drive.ok())
        GTEST_SKIP() << "no loop drive: " << drive.whyNot().toStdString();
    EXPECT_EQ(byPath.value(drive.path()), "KVPicker");
}

class FolderPickerDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::registerQmlTypes();
        kv::configureEngine(engine);
    }
    QObject* load(const QString& props)
    {
        QQmlComponent c(&engine);
        c.setData(("import QtQuick\nimport Kestrelvault\nWindow { width: 900; height: 640; visible: true; color: "
                   "\"black\"\n FolderPickerDialog { objectName: \"picker\"; " +
                   props + " } }\n")
                      .toUtf8(),
                  QUrl(QStringLiteral("qrc:/test/Picker.qml")));
        window.reset(qobject_cast<QQuickWindow*>(c.create()));
        if (!window) {
            ADD_FAILURE() << c.errorString().toStdString();
            return nullptr;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window->findChild<QObject*>("picker");
    }
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(FolderPickerDialogTest, OpensInTheHomeFolderReadableAndDark)
{
    kvtest::TempHome home;
    home.mkdir("Music");
    home.mkdir("Projects");
    QObject* picker = load("title: \"Choose a folder to offload to your external drive.\"; "
                           "acceptLabel: \"Select Folder to Link\"");
    ASSERT_TRUE(picker);
    QMetaObject::invokeMethod(picker, "open");
    auto* model = picker->property("model").value<FolderPickerModel*>();
    ASSERT_TRUE(kvtest::waitUntil([&] { return picker->property("opened").toBool() && model->rowCount() == 2; }));
    EXPECT_EQ(model->folder(), home.path());
    QTest::qWait(50);
    const QImage image = window->grabWindow();
    kvtest::saveShot(image, "folder-picker");
    // Only the name of the (temporary) home folder may be cut short.
    EXPECT_EQ(kvtest::unreadableTexts(window->contentItem(), image, {QFileInfo(home.path()).fileName()}),
              QStringList());
    // The path bar is dark with light text, like the rest of the picker.
    auto* path = window->findChild<QQuickItem*>("folderPickerPath");
    ASSERT_TRUE(path);
    const QPointF corner = path->mapToScene(QPointF(path->width() - 4, path->height() / 2));
    EXPECT_LT(image.pixelColor(corner.toPoint()).lightness(), 80);

    // With no subfolder selected the shown folder is chosen; with one, that one.
    QSignalSpy chosen(picker, SIGNAL(folderChosen(QString)));
    QMetaObject::invokeMethod(picker, "choose");
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), home.path());
    QMetaObject::invokeMethod(picker, "open");
    ASSERT_TRUE(kvtest::waitUntil([&] { return model->rowCount() == 2 && !model->isLoading(); }));
    window->findChild<QObject*>("folderPickerList")->setProperty("currentIndex", 1);
    QMetaObject::invokeMethod(picker, "choose");
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(1).at(0).toString(), home.path() + "/Projects");
}

TEST_F(FolderPickerDialogTest, StartsInTheCallersFolderAndCancelsQuietly)
{
    kvtest::TempHome home;
    const QString start = home.mkdir("Volumes/Drive");
    QObject* picker = load("startFolder: \"" + start + "\"");
    ASSERT_TRUE(picker);
    QSignalSpy chosen(picker, SIGNAL(folderChosen(QString)));
    QSignalSpy canceled(picker, SIGNAL(canceled()));
    QMetaObject::invokeMethod(picker, "open");
    auto* model = picker->property("model").value<FolderPickerModel*>();
    EXPECT_EQ(model->folder(), start);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !picker->property("visible").toBool(); }));
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(canceled.count(), 1);
}

} // namespace
