/*
 * Exercises three helpers against real files: the choice of a symbol and colour from a file name,
 * the Quick Look preview, and the rename sheet's model. Two fixtures give each test its own
 * temporary home plus a fresh preview or model, so no state passes between tests. A test writes
 * files, drives the object through its setters, then reads back its properties and the disk. Order
 * matters: a preview is told it has a panel before it is asked to show a file, and a rename takes
 * its path before its new name.
 */
#include "Platform/Paths.h"
#include "Platform/RegularFile.h"
#include "Platform/Workspace.h"
#include "Services/FileIcons.h"
#include "Services/QuickLookPreview.h"
#include "Services/RenameSheetModel.h"
#include "support/OpenWatch.h"
#include "support/TempHome.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

TEST(FileIcons, SymbolAndColourByExtension)
{
    // Nothing is created under /x/, so each answer rests on the name. Upper-case suffixes match
    // too, the last suffix decides (archive.tar.gz counts as gz), and a name without one, such as
    // Makefile, gets the plain blue "doc".
    const struct { const char* name; const char* symbol; const char* color; } cases[] = {
        {"Report.PDF", "doc.richtext", "red"},
        {"archive.tar.gz", "doc.zipper", "gray"},
        {"Makefile", "doc", "blue"},
        {"notes.md", "doc", "blue"},
        {"slides.key", "rectangle.split.3x1", "blue"},
        {"installer.dmg", "doc.zipper", "gray"},
        {"song.FLAC", "music.note", "pink"},
        {"clip.webm", "film", "purple"},
        {"shot.heic", "photo", "cyan"},
        {"sheet.csv", "tablecells", "blue"},
        {"letter.txt", "doc.text", "blue"},
        {"main.py", "chevron.left.forwardslash.chevron.right", "blue"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kv::FileIcons::symbolForFile(QString("/x/") + c.name), c.symbol) << c.name;
        EXPECT_EQ(kv::FileIcons::colorForFile(QString("/x/") + c.name), c.color) << c.name;
    }
}

// Builds a preview whose reveal fallback only records paths, so a test can tell a file that was
// revealed from one that was previewed.
class QuickLookTest : public ::testing::Test {
protected:
    // Declared first, so the folder exists before the preview is built and is destroyed after it.
    kvtest::TempHome home;
    kv::QuickLookPreview preview;
    QStringList revealed;
    void SetUp() override
    {
        preview.revealFallback = [this](const QString& p) { revealed << p; };
    }
};

// The panel flag is left at its default here, which sends showFile down the fallback and leaves
// the preview's own state empty.
TEST_F(QuickLookTest, WithoutAPanelTheFileIsRevealedInstead)
{
    const QString f = home.writeFile("a.txt", "hello");
    preview.showFile(f);
    EXPECT_EQ(revealed, QStringList{f});
    EXPECT_FALSE(preview.isActive());
    EXPECT_TRUE(preview.filePath().isEmpty());
}

TEST_F(QuickLookTest, ShowsOneFileAtATimeAndCloses)
{
    preview.setHasPanel(true);
    const QString a = home.writeFile("a.txt", "first file");
    const QString b = home.writeFile("b.log", "second file");
    // Created before the first showFile so that both requests are counted: the second file asks
    // for presentation again although the preview is already active.
    QSignalSpy present(&preview, &kv::QuickLookPreview::presentRequested);
    preview.showFile(a);
    preview.showFile(b);
    EXPECT_TRUE(preview.isActive());
    EXPECT_EQ(preview.filePath(), b);
    EXPECT_EQ(preview.kind(), "text");
    EXPECT_EQ(preview.text(), "second file");
    EXPECT_EQ(present.count(), 2);
    EXPECT_TRUE(revealed.isEmpty());
    preview.closePreview();
    EXPECT_FALSE(preview.isActive());
    EXPECT_TRUE(preview.filePath().isEmpty());
    preview.closePreview();   // nothing showing: only the state is cleared
    EXPECT_FALSE(preview.isActive());
}

TEST_F(QuickLookTest, KindsAndLongText)
{
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString png = home.path() + "/p.png";
    ASSERT_TRUE(img.save(png));
    EXPECT_EQ(kv::QuickLookPreview::kindOf(png), "image");
    // The explicit length is needed because the data starts with a zero byte; taken as a C string
    // it would be empty.
    EXPECT_EQ(kv::QuickLookPreview::kindOf(home.writeFile("b.bin", QByteArray("\x00\x01\x02\xff", 4))), "other");
    EXPECT_EQ(kv::QuickLookPreview::kindOf(home.mkdir("folder")), "other");

    preview.setHasPanel(true);
    const QString big = home.writeFile("big.txt", kv::QuickLookPreview::textLimit + 10, 'a');
    preview.showFile(big);
    // The file holds 10 characters more than the limit. The text keeps textLimit of them and adds
    // a two-character marker, hence limit + 2 and not limit + 10.
    EXPECT_EQ(preview.text().size(), kv::QuickLookPreview::textLimit + 2);   // cut, with a marker
}

TEST_F(QuickLookTest, TextNamesWithBinaryContentShowTheFilesFacts)
{
    preview.setHasPanel(true);
    // The literal is split after \x7f because E is a hexadecimal digit and would otherwise be read
    // as part of the escape.
    static const char elfStart[] = "\x7f" "ELF\x02\x01\x01\x00\x00\x00\xff\xfe\x80\x81";
    // The array holds zero bytes, so its length comes from sizeof, less the terminator: 14 bytes,
    // or 896 once repeated 64 times.
    const QByteArray binary(elfStart, sizeof elfStart - 1);
    // The suffix alone would make all four text. Binary content turns the kind to "other" with no
    // text, while a lone 0xE9, invalid as UTF-8, still decodes to é.
    const struct { const char* name; QByteArray content; const char* kind; const char* text; } cases[] = {
        {"program.txt", binary.repeated(64), "other", ""},
        {"zeros.log", QByteArray(2048, '\0'), "other", ""},
        {"notes.txt", "caf\xc3\xa9 au lait\n", "text", "café au lait\n"},
        {"legacy.txt", "caf\xe9 au lait\n", "text", "café au lait\n"},   // Windows-1252
    };
    for (const auto& c : cases) {
        preview.showFile(home.writeFile(c.name, c.content));
        EXPECT_EQ(preview.kind(), c.kind) << c.name;
        EXPECT_EQ(preview.text(), QString::fromUtf8(c.text)) << c.name;
        // Details are filled in for text files as well as for binary ones.
        EXPECT_FALSE(preview.details().isEmpty()) << c.name;
    }
}

// A name that is not UTF-8 (an old archive's "caf\xE9.jpg") reaches the
// system as its own bytes: the photo is a picture, not "no longer there",
// and a name with a line break is shown on one line.
TEST_F(QuickLookTest, NamesThatAreNotUtf8OrHoldALineBreak)
{
    preview.setHasPanel(true);
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString plain = home.path() + "/plain.jpg";
    ASSERT_TRUE(img.save(plain));
    // Joined as bytes, since a QString literal cannot carry a lone 0xE9 through to the file
    // system. The picture is therefore saved under a plain name first and then renamed.
    const QString photo = kv::Paths::fromNative(kv::Paths::toNative(home.path()) + "/caf\xE9.jpg");
    ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), kv::Paths::toNative(photo).constData()), 0);
    // Runs when the test body ends, while the fixture's home still exists, and also if an
    // assertion returns early.
    const auto removeIt = qScopeGuard([&photo] { ::unlink(kv::Paths::toNative(photo).constData()); });

    preview.showFile(photo);
    // Named as the lists draw it, in the title and to assistive technology
    // too, which take the name as UTF-8.
    EXPECT_EQ(preview.fileName(), QString::fromUtf8("caf\uFFFD.jpg"));
    // EF BF BD is U+FFFD in UTF-8: the one undecodable byte becomes one replacement character.
    EXPECT_EQ(preview.fileName().toUtf8(), QByteArray("caf\xEF\xBF\xBD.jpg"));
    EXPECT_EQ(preview.kind(), "image");
    EXPECT_NE(preview.details(), "The file is no longer there.");
    EXPECT_TRUE(preview.imageSource().startsWith("image://thumbnail/picture/")) << preview.imageSource().toStdString();

    preview.showFile(home.writeFile("two\nlines.txt", "x"));
    EXPECT_EQ(preview.fileName(), QString::fromUtf8("two⏎lines.txt"));
    // Only the displayed name swaps the line break for a symbol; the picture source is still built
    // from the real path.
    EXPECT_EQ(preview.imageSource(), kv::Thumbnails::pictureSource(preview.filePath()));

    preview.showFile(home.path() + "/gone.jpg");
    EXPECT_EQ(preview.details(), "The file is no longer there.");
}

// A scanned name that is a link to a file elsewhere shows the link's own
// kind: neither its type icon nor Quick Look reads the target's bytes.
TEST_F(QuickLookTest, ALinkAtANameIsALinkAndItsTargetIsNeverRead)
{
    // A second temporary folder, so that the target lies outside the home the link sits in.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString target = outside.path() + "/secret.txt";
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("not for the scan\n") > 0);
    file.close();
    const QString link = home.path() + "/lnk-outside.txt";
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    // Watching starts after the target is written and closed, so the test's own open is not
    // counted.
    kvtest::OpenWatch watch;
    watch.watchFile(target);

    EXPECT_EQ(kv::RegularFile::mimeTypeOf(link).name(), "inode/symlink");
    EXPECT_EQ(kv::Workspace::iconNameForFile(link), "inode-symlink");
    EXPECT_EQ(kv::QuickLookPreview::kindOf(link), "other");
    preview.setHasPanel(true);
    preview.showFile(link);
    EXPECT_EQ(preview.kind(), "other");
    EXPECT_TRUE(preview.text().isEmpty());
    // Compared with the MIME database's own description, which may be translated, rather than with
    // fixed English words.
    EXPECT_TRUE(preview.details().startsWith(QMimeDatabase().mimeTypeForName("inode/symlink").comment()))
        << preview.details().toStdString();
    // Collects the pending events; opened() is read only after this.
    watch.poll();
    EXPECT_TRUE(watch.opened().isEmpty()) << watch.opened().join(", ").toStdString();
}

class RenameTest : public ::testing::Test {
protected:
    kvtest::TempHome home;
    kv::RenameSheetModel model;
};

TEST_F(RenameTest, StartsWithTheCurrentNameAndCompareExactly)
{
    // Setting the path also loads the current name, and an unchanged name cannot be applied.
    model.setFilePath(home.writeFile("photo.JPG", "x"));
    EXPECT_EQ(model.newName(), "photo.JPG");
    EXPECT_FALSE(model.canRename());
    model.setNewName("photo.jpg");   // a change of case is a change
    EXPECT_TRUE(model.canRename());
    model.setNewName("");
    EXPECT_FALSE(model.canRename());
}

TEST_F(RenameTest, RenamesInPlaceAndReportsTheNewPath)
{
    const QString f = home.writeFile("dir/a.txt", "content");
    model.setFilePath(f);
    QSignalSpy renamed(&model, &kv::RenameSheetModel::renamed);
    model.setNewName(" b.txt");   // used exactly as typed
    ASSERT_TRUE(model.performRename());
    ASSERT_EQ(renamed.count(), 1);
    // The signal's first argument is the full new path, in the same folder and with the leading
    // space kept.
    EXPECT_EQ(renamed.first().first().toString(), home.path() + "/dir/ b.txt");
    EXPECT_FALSE(QFile::exists(f));
    EXPECT_TRUE(QFile::exists(home.path() + "/dir/ b.txt"));
}

TEST_F(RenameTest, ForbiddenCharactersAndEmptyNames)
{
    const QString f = home.writeFile("a.txt", "x");
    model.setFilePath(f);
    // A colon is legal in a Linux file name but refused all the same; a slash would turn the
    // rename into a move to another folder.
    for (const char* bad : {"a:b.txt", "sub/b.txt"}) {
        model.setNewName(bad);
        EXPECT_FALSE(model.performRename());
        EXPECT_EQ(model.error(), "Filename cannot contain / or :");
    }
    model.setNewName("");
    EXPECT_FALSE(model.performRename());
    EXPECT_TRUE(QFile::exists(f));
}

TEST_F(RenameTest, NeverOverwritesAnExistingSibling)
{
    const QString a = home.writeFile("a.txt", "mine");
    const QString b = home.writeFile("b.txt", "theirs");
    home.mkdir("folder/inner");
    model.setFilePath(a);
    model.setNewName("b.txt");
    EXPECT_FALSE(model.performRename());
    EXPECT_TRUE(model.error().contains("already exists")) << model.error().toStdString();
    // Reading the sibling back shows that its content survived, which its mere existence would
    // not.
    QFile fb(b);
    ASSERT_TRUE(fb.open(QIODevice::ReadOnly));
    EXPECT_EQ(fb.readAll(), "theirs");
    EXPECT_TRUE(QFile::exists(a));

    // An empty folder of that name is not replaced either.
    const QString empty = home.mkdir("emptydir");
    // The system's plain rename() lets a folder replace an empty one without an error, so this
    // case needs a refusal of its own.
    const QString dir = home.mkdir("otherdir");
    model.setFilePath(dir);
    model.setNewName("emptydir");
    EXPECT_FALSE(model.performRename());
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_TRUE(QFileInfo(empty).isDir());
}

TEST_F(RenameTest, AMissingItemGivesAMessage)
{
    // A path with nothing behind it can be set; the failure shows only when the rename is
    // performed.
    model.setFilePath(home.path() + "/gone.txt");
    model.setNewName("new.txt");
    EXPECT_FALSE(model.performRename());
    EXPECT_FALSE(model.error().isEmpty());
}

} // namespace
