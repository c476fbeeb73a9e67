/*
 * Tests the listing model against real files in a temporary home, then the picker and file chooser
 * dialogs, loaded from QML text into a shown window. Listing is asynchronous: folder() changes at
 * once and the rows follow, so the tests wait on isLoading() or a row count before they read rows.
 * The model tests call the class directly. The dialog tests drive properties, signals and invoked
 * QML methods, and each makes its temporary home before loading the dialog, so that the paths it
 * passes in exist.
 */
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
#include <unistd.h>

namespace {

using kv::FolderPickerModel;

// Collects the names as shown, in row order. They can differ from the names on disk, so tests that
// care about the real path ask pathAt() as well.
QStringList names(const FolderPickerModel& m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.data(m.index(i), FolderPickerModel::NameRole).toString();
    return out;
}

// Ten entries are made in the home folder and six are expected. Case is ignored in the order and
// digits count as numbers, so folder9 comes before folder10. A link to a folder is listed under
// its own name; links to a file or to nothing are left out.
TEST(FolderPickerModel, ListsVisibleSubfoldersInReadingOrder)
{
    kvtest::TempHome home;
    // The path "c/inner" makes both c and a folder inside it, which the second half of the test
    // goes down into.
    for (const char* d : {"b", "A", "folder10", "folder9", ".hidden", "c/inner"})
        home.mkdir(d);
    home.writeFile("file.txt", 3);
    QFile::link(home.path() + "/A", home.path() + "/link-to-A");
    QFile::link(home.path() + "/file.txt", home.path() + "/link-to-file");
    // A symbolic link can be made without its target, which leaves this one dangling.
    QFile::link(home.path() + "/gone", home.path() + "/broken-link");

    FolderPickerModel m;
    m.setFolder("~");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !m.isLoading(); }));
    EXPECT_EQ(m.folder(), home.path());
    EXPECT_EQ(names(m), (QStringList{"A", "b", "c", "folder9", "folder10", "link-to-A"}));
    // Rows count from 0: A, b, then c.
    EXPECT_EQ(m.pathAt(2), home.path() + "/c");

    m.setFolder(m.pathAt(2));
    ASSERT_TRUE(kvtest::waitUntil([&] { return !m.isLoading(); }));
    EXPECT_EQ(names(m), QStringList{"inner"});
    // folder() is right straight after goUp(), but the six rows are read only after the wait.
    m.goUp();
    EXPECT_EQ(m.folder(), home.path());
    ASSERT_TRUE(kvtest::waitUntil([&] { return !m.isLoading(); }));
    EXPECT_EQ(m.rowCount(), 6);
}

// The row shows the mark while pathAt() keeps the real line break. A path built from the shown
// name would point to a folder that does not exist.
TEST(FolderPickerModel, ALineBreakInANameShowsAsTheMark)
{
    kvtest::TempHome home;
    home.mkdir("two\nlines");
    FolderPickerModel m;
    m.setFolder(home.path());
    ASSERT_TRUE(kvtest::waitUntil([&] { return !m.isLoading(); }));
    EXPECT_EQ(names(m), QStringList{"two⏎lines"});
    EXPECT_EQ(m.pathAt(0), home.path() + "/two\nlines");
}

// A refused path changes neither the folder nor what a later call starts from: after the file is
// turned down, the missing folder is tried from the same place.
TEST(FolderPickerModel, RefusesWhatIsNoFolderAndStaysPut)
{
    kvtest::TempHome home;
    const QString file = home.writeFile("plain.txt", 3);
    FolderPickerModel m;
    // The folder is given as a file URL here, and folder() must still answer with a plain path.
    m.setFolder(QUrl::fromLocalFile(home.path()).toString());
    ASSERT_TRUE(kvtest::waitUntil([&] { return !m.isLoading(); }));
    m.setFolder(file);
    EXPECT_EQ(m.folder(), home.path());
    EXPECT_FALSE(m.error().isEmpty());
    m.setFolder(home.path() + "/missing");
    EXPECT_EQ(m.folder(), home.path());
    // The doubled slash and the trailing one go, and b is cancelled by the ".." after it.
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
    // The flag decides both checks: a created folder gives back its path and leaves no error, a
    // refused name gives back an empty string and sets one.
    for (const auto& c : cases) {
        const QString made = m.createFolder(QString::fromUtf8(c.name));
        EXPECT_EQ(!made.isEmpty(), c.ok) << c.name;
        EXPECT_EQ(m.creationError().isEmpty(), c.ok) << c.name;
    }
    EXPECT_TRUE(QFileInfo(home.path() + "/New Folder").isDir());
    // Refusing "a/b" must also leave no half-made "a" behind.
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/a"));
}

TEST(FolderPickerModel, PlacesAreHomeTheComputerAndTheExternalDrives)
{
    kvtest::TempHome home;
    // Set up before refreshPlaces(), so the drive is there when the places are gathered.
    kvtest::LoopDrive drive("KVPicker");
    FolderPickerModel m;
    m.refreshPlaces();
    // The map finds a name by path but sorts by path too, so the rule that home comes first is
    // checked on the list itself.
    QMap<QString, QString> byPath;
    for (const QVariant& p : m.places())
        byPath.insert(p.toMap().value("path").toString(), p.toMap().value("name").toString());
    ASSERT_FALSE(m.places().isEmpty());
    EXPECT_EQ(m.places().first().toMap().value("path").toString(), home.path());
    EXPECT_EQ(byPath.value("/"), "Computer");
    // Skips this late so that the checks on home and the computer still count on a machine where
    // no loop drive can be set up.
    if (!drive.ok())
        GTEST_SKIP() << "no loop drive: " << drive.whyNot().toStdString();
    EXPECT_EQ(byPath.value(drive.path()), "KVPicker");
}

// A typed name is a name in the shown folder or a whole path; the file's
// extension is added when missing, never to a folder's name.
TEST(FolderPickerModel, TypedNamesBecomePaths)
{
    kvtest::TempHome home;
    const QString folder = home.mkdir("Pictures");
    home.mkdir("Pictures/album");
    const struct { QString name; QString expected; } names[] = {
        {"shot", folder + "/shot.png"},
        {"shot.PNG", folder + "/shot.PNG"},
        {"  shot.png ", folder + "/shot.png"},
        {home.path() + "/Desktop/full.png", home.path() + "/Desktop/full.png"},
        {"~/Documents/tilde", home.path() + "/Documents/tilde.png"},
        {"sub/../up.png", folder + "/up.png"},
        {"album", folder + "/album"},
        {"", ""},
    };
    // With "png", "shot" gains the extension, while "shot.PNG" has it already because case is
    // ignored. "album" stays bare because that folder exists. Outer spaces are dropped, and
    // "sub/../up.png" works though there is no sub.
    for (const auto& n : names)
        EXPECT_EQ(FolderPickerModel::typedPath(folder, n.name, "png"), n.expected) << n.name.toStdString();
    // An empty extension adds nothing, not even a dot.
    EXPECT_EQ(FolderPickerModel::typedPath(folder, "notes", ""), folder + "/notes");
}

// Both checks return an empty string when the path will do and a sentence for the user otherwise.
// The table holds a fragment of each expected sentence, for saving and for opening.
TEST(FolderPickerModel, SaysWhyAPathCannotBeSavedOrOpened)
{
    kvtest::TempHome home;
    const QString file = home.writeFile("Documents/notes.txt", 3);
    const QString folder = home.mkdir("Documents/Old");
    const QString locked = home.writeFile("Documents/locked.txt", 3);
    // Writable but not readable, so the same file passes for saving and fails for opening.
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    const QString readOnly = home.mkdir("ReadOnly");
    // The execute permission stays, so looking up x.txt inside finds nothing instead of being
    // denied. Opening therefore reports a missing file, while saving reports the read-only folder.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool root = ::geteuid() == 0; // root reads and writes anything
    const struct { QString path; QString save; QString open; } cases[] = {
        {file, "", ""},
        {"", "Type a name for the file.", "Choose a file, or type its name."},
        {folder, "is a folder", "is a folder"},
        {home.path() + "/Nowhere/x.txt", "does not exist", "can’t be found"},
        {readOnly + "/x.txt", root ? "" : "is read-only", "can’t be found"},
        {locked, "", root ? "" : "can’t be read"},
    };
    for (const auto& c : cases) {
        const QString save = FolderPickerModel::saveProblem(c.path);
        const QString open = FolderPickerModel::openProblem(c.path);
        // Emptiness has to be compared separately: every string contains the empty string, so
        // contains() alone would accept an unexpected problem.
        EXPECT_EQ(save.isEmpty(), c.save.isEmpty()) << c.path.toStdString() << ": " << save.toStdString();
        EXPECT_TRUE(save.contains(c.save)) << save.toStdString();
        EXPECT_EQ(open.isEmpty(), c.open.isEmpty()) << c.path.toStdString() << ": " << open.toStdString();
        EXPECT_TRUE(open.contains(c.open)) << open.toStdString();
    }
    // The loop uses EXPECT and not ASSERT, so this is reached, and the folder made writable again,
    // even after a failed case.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Only files of the asked-for kinds are listed, after the folders; a folder
// named like such a file is still a folder, hidden files stay hidden.
TEST(FolderPickerModel, ListsFilesOfTheAskedKindsAfterTheFolders)
{
    kvtest::TempHome home;
    const QString downloads = home.mkdir("Downloads");
    // A.ZIP counts, as case is ignored. A file called just "zip" has no extension, and
    // archive.zip.txt goes by its last one.
    for (const char* f : {"b.zip", "A.ZIP", "notes.txt", "zip", ".hidden.zip", "archive.zip.txt"})
        home.writeFile(QString("Downloads/") + f, 3);
    home.mkdir("Downloads/Old.zip");
    QFile::link(downloads + "/b.zip", downloads + "/link.zip");
    QFile::link(downloads + "/gone.zip", downloads + "/broken.zip");

    FolderPickerModel m;
    // Set before the folder, so the first listing of Downloads already knows the kinds.
    m.setFileExtensions({"zip"});
    m.setFolder(downloads);
    // A model that is not loading may also just be empty, so rows are waited for too.
    ASSERT_TRUE(kvtest::waitUntil([&] { return !m.isLoading() && m.rowCount() > 0; }));
    // By name alone Old.zip would come last; it leads because it is a folder. The link to a file
    // is listed with the files, and the broken one is left out.
    EXPECT_EQ(names(m), (QStringList{"Old.zip", "A.ZIP", "b.zip", "link.zip"}));
    EXPECT_TRUE(m.isFolderAt(0));
    EXPECT_FALSE(m.isFolderAt(1));
    EXPECT_EQ(m.data(m.index(3), FolderPickerModel::IsFolderRole).toBool(), false);

    // Without kinds only folders, as the folder picker shows them.
    m.setFileExtensions({});
    // Changing the kinds lists the folder again without another setFolder(). Waiting for exactly
    // one row keeps the earlier four from being read.
    ASSERT_TRUE(kvtest::waitUntil([&] { return !m.isLoading() && m.rowCount() == 1; }));
    EXPECT_EQ(names(m), QStringList{"Old.zip"});
}

// Gives each dialog test an engine of its own and a window holding the dialog under test. Both are
// members, so they outlive the TempHome that is local to the test body.
class FolderPickerDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::registerQmlTypes();
        kv::configureEngine(engine);
    }
    // Builds a window around one dialog and returns the dialog, or null when the QML fails to load
    // or no such child is found; callers must check. The props are pasted into the source as they
    // are, so strings in them need their own quotes and escapes.
    QObject* load(const QString& props, const QString& type = QStringLiteral("FolderPickerDialog"))
    {
        QQmlComponent c(&engine);
        c.setData(("import QtQuick\nimport Kestrelvault\nWindow { width: 900; height: 640; visible: true; color: "
                   "\"black\"\n " + type + " { objectName: \"picker\"; " +
                   props + " } }\n")
                      .toUtf8(),
                  QUrl(QStringLiteral("qrc:/test/Picker.qml")));
        // Null when creation failed and also when the root is no window. The fixture owns the
        // window, and the returned dialog lives no longer than it does.
        window.reset(qobject_cast<QQuickWindow*>(c.create()));
        if (!window) {
            ADD_FAILURE() << c.errorString().toStdString();
            return nullptr;
        }
        // Key presses and grabbed images need a window that is really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window->findChild<QObject*>("picker");
    }
    // Declared before the window and so destroyed after it: the QML objects go while their engine
    // still exists.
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
    // Opening and listing finish independently, so both are waited for. The two rows are Music and
    // Projects.
    ASSERT_TRUE(kvtest::waitUntil([&] { return picker->property("opened").toBool() && model->rowCount() == 2; }));
    EXPECT_EQ(model->folder(), home.path());
    // A picture taken while the picker is still moving in would make the text and colour checks
    // unreliable.
    ASSERT_TRUE(kvtest::waitForStill(picker));
    const QImage image = window->grabWindow();
    kvtest::saveShot(image, "folder-picker");
    // Only the name of the (temporary) home folder may be cut short.
    EXPECT_EQ(kvtest::unreadableTexts(window->contentItem(), image, {QFileInfo(home.path()).fileName()}),
              QStringList());
    // The path bar is dark with light text, like the rest of the picker.
    auto* path = window->findChild<QQuickItem*>("folderPickerPath");
    ASSERT_TRUE(path);
    // Taken 4 units in from the right edge, at half height. Lightness runs from 0 to 255, so below
    // 80 means dark.
    const QPointF corner = path->mapToScene(QPointF(path->width() - 4, path->height() / 2));
    EXPECT_LT(image.pixelColor(corner.toPoint()).lightness(), 80);

    // With no subfolder selected the shown folder is chosen; with one, that one.
    QSignalSpy chosen(picker, SIGNAL(folderChosen(QString)));
    QMetaObject::invokeMethod(picker, "choose");
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), home.path());
    QMetaObject::invokeMethod(picker, "open");
    // The rows have to be there before one is selected. Index 1 is Projects, after Music.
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
    // Watched beside folderChosen, so the test can tell a cancel, reported exactly once, from a
    // dialog that closes without a word.
    QSignalSpy canceled(picker, SIGNAL(canceled()));
    QMetaObject::invokeMethod(picker, "open");
    auto* model = picker->property("model").value<FolderPickerModel*>();
    EXPECT_EQ(model->folder(), start);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !picker->property("visible").toBool(); }));
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(canceled.count(), 1);
}

// A folder whose name holds a line break: the path bar shows it on one line
// with the mark, as the rows do, and going on from the bar keeps the real
// name, so the folder chosen is the one shown.
TEST_F(FolderPickerDialogTest, ThePathBarShowsAndKeepsALineBreakInAName)
{
    kvtest::TempHome home;
    const QString start = home.mkdir("Folder with\nnewline");
    // The path is pasted into QML source, so its line break is written as an escape, which QML
    // turns back into a real one. The check on folder() below confirms it arrived whole.
    QObject* picker = load("startFolder: \"" + QString(start).replace("\n", "\\n") + "\"");
    ASSERT_TRUE(picker);
    QMetaObject::invokeMethod(picker, "open");
    auto* model = picker->property("model").value<FolderPickerModel*>();
    ASSERT_TRUE(kvtest::waitUntil([&] { return picker->property("opened").toBool() && !model->isLoading(); }));
    ASSERT_EQ(model->folder(), start);
    auto* path = window->findChild<QQuickItem*>("folderPickerPath");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->property("text").toString(), home.path() + "/Folder with⏎newline");
    kvtest::saveShot(window->grabWindow(), "folder-picker-line-break");

    // Return in the bar goes to the folder it shows: the same one.
    path->forceActiveFocus();
    QTest::keyClick(window.get(), Qt::Key_Return);
    // The bar's text holds the mark, and no folder has that name. Going by the text alone would be
    // refused, so an unchanged folder together with an empty error shows that the real name was
    // used.
    EXPECT_EQ(model->folder(), start);
    EXPECT_EQ(model->error(), QString());
    QSignalSpy chosen(picker, SIGNAL(folderChosen(QString)));
    QMetaObject::invokeMethod(picker, "choose");
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), start);
}

// Opening a file: only the asked-for kind is listed, a whole path typed in
// the name field is taken, a typed folder is opened, and what cannot be
// opened is said in the dialog.
TEST_F(FolderPickerDialogTest, OpensAFileOfTheAskedKindByListOrTypedPath)
{
    kvtest::TempHome home;
    const QString downloads = home.mkdir("Downloads");
    // The leading space belongs to the name. Typed names are trimmed, so taking this file from its
    // row checks that listed names are not.
    home.writeFile("Downloads/ pack.zip", 3);
    home.writeFile("Downloads/notes.txt", 3);
    home.mkdir("Downloads/Old");
    // Read as an address, the path would end at the "#".
    const QString elsewhere = home.writeFile("Elsewhere/hands #2.zip", 3);
    QObject* dialog = load("saving: false; extensions: [\"zip\"]; kindName: \"Zip archives\"; startFolder: \"" +
                               downloads + "\"",
                           "FileChooserDialog");
    ASSERT_TRUE(dialog);
    QSignalSpy chosen(dialog, SIGNAL(fileChosen(QString,bool)));
    auto* list = window->findChild<QObject*>("saveFileFolders");
    auto* name = dialog->property("nameField").value<QObject*>();
    ASSERT_TRUE(list && name);
    // Reads the count afresh on each call, so it can be used inside a wait. Downloads shows two
    // rows, Old and then the zip; notes.txt is not of the asked kind.
    auto shown = [&] { return list->property("count").toInt(); };

    QMetaObject::invokeMethod(dialog, "open");
    ASSERT_TRUE(kvtest::waitUntil([&] { return dialog->property("opened").toBool() && shown() == 2; }));
    EXPECT_EQ(dialog->property("folder").toString(), downloads);
    EXPECT_EQ(window->findChild<QObject*>("fileChooserKinds")->property("text").toString(), "Zip archives (.zip)");
    EXPECT_EQ(dialog->property("acceptLabel").toString(), "Open");
    kvtest::saveShot(window->grabWindow(), "file-chooser-open");

    // A whole path, with a character a file address would misread.
    name->setProperty("text", elsewhere);
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), elsewhere);
    EXPECT_TRUE(kvtest::waitUntil([&] { return !dialog->property("visible").toBool(); }));

    // A typed folder opens; a missing file is said and nothing is chosen.
    QMetaObject::invokeMethod(dialog, "open");
    ASSERT_TRUE(kvtest::waitUntil([&] { return dialog->property("opened").toBool(); }));
    name->setProperty("text", "Old");
    QMetaObject::invokeMethod(dialog, "accept");
    // Accepting a typed folder moves the dialog into it and leaves it open. The next name,
    // missing.zip, is therefore looked for in Old.
    EXPECT_EQ(dialog->property("folder").toString(), downloads + "/Old");
    EXPECT_TRUE(dialog->property("visible").toBool());
    name->setProperty("text", "missing.zip");
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_TRUE(window->findChild<QObject*>("saveFileProblem")->property("text").toString().contains("can’t be found"));
    // Still the one choice from before: neither the typed folder nor the missing file was reported
    // as chosen.
    EXPECT_EQ(chosen.count(), 1);

    // A file row taken from the list (double click or Return).
    QMetaObject::invokeMethod(dialog, "close");
    QMetaObject::invokeMethod(dialog, "open");
    // Opening again goes back from Old to the start folder. Old has nothing to list, so two rows
    // mean the list of Downloads has arrived.
    ASSERT_TRUE(kvtest::waitUntil([&] { return dialog->property("folder").toString() == downloads && shown() == 2; }));
    // Row 1 is the zip, after the folder Old. The argument is wrapped as a QVariant because that
    // is the parameter type of an untyped QML function.
    QMetaObject::invokeMethod(dialog, "activate", Q_ARG(QVariant, 1));
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(1).at(0).toString(), downloads + "/ pack.zip") << "a name's own spaces are kept";
}

// Where a folder may be chosen as well as a file, a typed or selected folder
// is taken rather than opened, an empty name takes the shown folder, a
// double click still opens a folder, and a name typed in one folder is
// dropped on leaving it.
TEST_F(FolderPickerDialogTest, ChoosesAFolderOrAFileInOnePanel)
{
    kvtest::TempHome home;
    const QString packs = home.mkdir("Packs");
    // Inner gives Studio exactly one row, which later tells its list from the two rows of Packs.
    home.mkdir("Packs/Studio/Inner");
    const QString file = home.writeFile("Packs/one.json", 3);
    QObject* dialog = load("saving: false; canChooseFolders: true; extensions: [\"json\"]; startFolder: \"" + packs + "\"",
                           "FileChooserDialog");
    ASSERT_TRUE(dialog);
    QSignalSpy chosen(dialog, SIGNAL(fileChosen(QString,bool)));
    auto* name = dialog->property("nameField").value<QObject*>();
    auto* accept = window->findChild<QObject*>("saveFileAccept");
    ASSERT_TRUE(name && accept);
    // One full round: open, type, accept, wait for the close. takeFirst() empties the spy, so each
    // round sees its own choice. With nothing chosen it returns an empty string, since a lambda
    // that returns a value cannot use ASSERT.
    const auto openAndChoose = [&](const QString& typed) {
        QMetaObject::invokeMethod(dialog, "open");
        EXPECT_TRUE(kvtest::waitUntil([&] { return dialog->property("opened").toBool(); }));
        name->setProperty("text", typed);
        // This must hold for the empty name too, which stands for the shown folder.
        EXPECT_TRUE(accept->property("enabled").toBool());
        QMetaObject::invokeMethod(dialog, "accept");
        EXPECT_TRUE(kvtest::waitUntil([&] { return !dialog->property("visible").toBool(); }));
        return chosen.isEmpty() ? QString() : chosen.takeFirst().at(0).toString();
    };
    EXPECT_EQ(openAndChoose("Studio"), packs + "/Studio");
    EXPECT_EQ(openAndChoose("one.json"), file);
    EXPECT_EQ(openAndChoose(""), packs);

    auto* list = window->findChild<QObject*>("saveFileFolders");
    QMetaObject::invokeMethod(dialog, "open");
    ASSERT_TRUE(kvtest::waitUntil([&] { return dialog->property("opened").toBool() && list->property("count").toInt() == 2; }));
    name->setProperty("text", "one.json");
    // A name and a selected row are set first, so finding both cleared afterwards shows that
    // leaving the folder did it.
    list->setProperty("currentIndex", 1);
    // Row 0 is Studio. Activating it opens the folder even though accepting its typed name chose
    // it above.
    QMetaObject::invokeMethod(dialog, "activate", Q_ARG(QVariant, 0));
    EXPECT_EQ(dialog->property("folder").toString(), packs + "/Studio");
    EXPECT_EQ(name->property("text").toString(), "");
    // One row means the list now shows Inner, so the selection is checked against the new folder's
    // rows.
    ASSERT_TRUE(kvtest::waitUntil([&] { return list->property("count").toInt() == 1; }));
    EXPECT_EQ(list->property("currentIndex").toInt(), -1);
    EXPECT_TRUE(dialog->property("visible").toBool());
    // The earlier rounds took their choices out of the spy, so anything in it would have come from
    // activating the folder.
    EXPECT_TRUE(chosen.isEmpty());
}

} // namespace
