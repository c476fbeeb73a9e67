/*
 * Drives the hand picker section as a user would and compares what it shows with the stored
 * settings and the files of the home folder. One test clicks a thumbnail and flips the left-hand
 * switch, then reads the settings back; the other takes the import dialog from its button through
 * its file filter to a typed path and the resulting error. Steps that may settle later are polled
 * with waitUntil before their results are read.
 */
#include "Platform/Settings.h"
#include "support/QmlTestSupport.h"

#include <QAbstractItemModel>
#include <gtest/gtest.h>

namespace {

using HandPackImport = kvtest::QmlViewTest;
using HandPicker = kvtest::QmlViewTest;

// The grid and the left-hand switch show the two settings and write them,
// and follow a write made elsewhere (the joystick test view's own switch).
TEST_F(HandPicker, ShowsAndWritesTheHandSettings)
{
    // Both settings get known values before the view is built, since the store is shared and may
    // hold what another test wrote.
    kv::Settings& settings = kv::Settings::shared();
    settings.setSelectedHandId("hand_man");
    settings.setJoystickLeftHand(false);
    ASSERT_TRUE(show("HandPackPickerSection {}", QSizeF(900, 700)));
    QObject* woman = find("handThumbnail_hand_woman");
    QObject* man = find("handThumbnail_hand_man");
    QObject* left = find("leftHandModeSwitch");
    ASSERT_TRUE(woman && man && left);
    EXPECT_TRUE(man->property("isSelected").toBool());
    EXPECT_FALSE(woman->property("isSelected").toBool());

    click("handThumbnail_hand_woman");
    EXPECT_EQ(settings.selectedHandId(), "hand_woman");
    EXPECT_TRUE(woman->property("isSelected").toBool());
    EXPECT_FALSE(man->property("isSelected").toBool());

    // toggle() changes checked but does not emit toggled, which Qt Quick Controls sends for a
    // user's own action, so the signal is sent by hand to reach the view's handler.
    QMetaObject::invokeMethod(left, "toggle");
    QMetaObject::invokeMethod(left, "toggled");
    EXPECT_TRUE(settings.joystickLeftHand());
    settings.setJoystickLeftHand(false);
    EXPECT_FALSE(left->property("checked").toBool());
}

// "Import Pack" opens in the home folder showing zip archives beside the
// folders, lists any file once "All files" is chosen, and a pack's whole
// path typed as the name is what is imported (here a file that is no
// archive, so the import says why).
TEST_F(HandPackImport, ListsZipArchivesOrAnyFileAndTakesATypedPath)
{
    home.writeFile("hands.zip", 3);
    home.writeFile("notes.txt", 3);
    home.mkdir("Downloads");
    // This file lies two folders below the one the dialog shows, so typing its path is tested
    // without browsing to it first.
    const QString elsewhere = home.writeFile("Downloads/other place/not a pack.zip", QByteArray("plain text"));
    ASSERT_TRUE(show("HandPackPickerSection {}", QSizeF(900, 700)));

    QObject* dialog = find("handPackImportDialog");
    ASSERT_TRUE(dialog);
    click("importPackButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(dialog->property("folder").toString(), home.path());
    QObject* list = find("saveFileFolders");
    ASSERT_TRUE(list);
    ASSERT_TRUE(kvtest::waitUntil([&] { return list->property("count").toInt() == 2; }));
    auto* model = list->property("model").value<QAbstractItemModel*>();
    ASSERT_TRUE(model);
    // The role number is looked up by its name, so the check does not depend on how the model
    // numbers its roles.
    const auto shown = [&] {
        QStringList names;
        for (int i = 0; i < model->rowCount(); ++i)
            names << model->index(i, 0).data(model->roleNames().key("name")).toString();
        return names;
    };
    EXPECT_EQ(shown(), (QStringList{"Downloads", "hands.zip"}));

    QObject* filter = find("fileChooserFilter");
    ASSERT_TRUE(filter);
    EXPECT_TRUE(filter->property("visible").toBool());
    QStringList filters;
    for (int i = 0; i < filter->property("count").toInt(); ++i) {
        QVariant name;
        QMetaObject::invokeMethod(filter, "textAt", Q_RETURN_ARG(QVariant, name), Q_ARG(QVariant, i));
        filters << name.toString();
    }
    EXPECT_EQ(filters, (QStringList{"Zip archives (*.zip)", "All files (*)"}));
    EXPECT_EQ(filter->property("displayText").toString(), "Zip archives (*.zip)");
    // Index 1 is "All files (*)". The signal is sent by hand, as a user's choice would send it;
    // notes.txt then joins the two entries, making three.
    QMetaObject::invokeMethod(filter, "activated", Q_ARG(int, 1));
    ASSERT_TRUE(kvtest::waitUntil([&] { return list->property("count").toInt() == 3; }));
    EXPECT_EQ(shown(), (QStringList{"Downloads", "hands.zip", "notes.txt"}));
    EXPECT_EQ(filter->property("displayText").toString(), "All files (*)");

    dialog->property("nameField").value<QObject*>()->setProperty("text", elsewhere);
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !dialog->property("visible").toBool(); }));
    QObject* error = find("handImportError");
    ASSERT_TRUE(error);
    EXPECT_TRUE(kvtest::waitUntil([&] { return error->property("text").toString().startsWith("Import failed: "); }))
        << error->property("text").toString().toStdString();
}

} // namespace
