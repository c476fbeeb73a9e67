#include "App/QmlRegistration.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QAbstractItemModel>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <memory>

namespace {

// "Import Pack" opens in the home folder showing only zip archives beside
// the folders, and a pack's whole path typed as the name is what is
// imported (here a file that is no archive, so the import says why).
TEST(HandPackImport, ListsOnlyZipArchivesAndTakesATypedPath)
{
    kvtest::TempHome home;
    home.writeFile("hands.zip", 3);
    home.writeFile("notes.txt", 3);
    home.mkdir("Downloads");
    const QString elsewhere = home.writeFile("Downloads/other place/not a pack.zip", QByteArray("plain text"));
    kv::registerQmlTypes();
    QQmlEngine engine;
    kv::configureEngine(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Kestrelvault\n"
                      "Window { width: 900; height: 700; visible: true; HandPackPickerSection { width: parent.width } }\n",
                      QUrl("qrc:/test/HandImport.qml"));
    std::unique_ptr<QObject> window(component.create());
    ASSERT_TRUE(window) << component.errorString().toStdString();

    QObject* dialog = window->findChild<QObject*>("handPackImportDialog");
    ASSERT_TRUE(dialog);
    kvtest::press(window->findChild<QObject*>("importPackButton"), "Import Pack");
    ASSERT_TRUE(kvtest::waitUntil([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(dialog->property("folder").toString(), home.path());
    QObject* list = window->findChild<QObject*>("saveFileFolders");
    ASSERT_TRUE(list);
    ASSERT_TRUE(kvtest::waitUntil([&] { return list->property("count").toInt() == 2; }));
    auto* model = list->property("model").value<QAbstractItemModel*>();
    QStringList shown;
    ASSERT_TRUE(model);
    for (int i = 0; i < model->rowCount(); ++i)
        shown << model->index(i, 0).data(model->roleNames().key("name")).toString();
    EXPECT_EQ(shown, (QStringList{"Downloads", "hands.zip"}));

    dialog->property("nameField").value<QObject*>()->setProperty("text", elsewhere);
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !dialog->property("visible").toBool(); }));
    QObject* error = window->findChild<QObject*>("handImportError");
    ASSERT_TRUE(error);
    EXPECT_TRUE(kvtest::waitUntil([&] { return error->property("text").toString().startsWith("Import failed: "); }))
        << error->property("text").toString().toStdString();
}

} // namespace
