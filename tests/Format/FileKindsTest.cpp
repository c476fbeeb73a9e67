#include "Cleanup/CleanupRules.h"
#include "Flickdeck/FlickdeckPreview.h"
#include "Flickdeck/FlickdeckRules.h"
#include "Format/FileKinds.h"
#include "Linking/LinkedFile.h"
#include "Platform/VideoFrame.h"
#include "Scanners/FileTypes.h"
#include "Services/FileIcons.h"
#include "support/TempHome.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace kv;

namespace {

TEST(FileKinds, ExtensionIsTheTextAfterTheLastDotOfTheName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Report.PDF", "pdf"},
        {"/x/IMG_0042.HeIc", "heic"},
        {"/x/backup.tar.gz", "gz"},
        {"Makefile", ""},
        {"/home/u/.bashrc", ""},       // a dotfile's only dot starts its name
        {"/x/.mp4", ""},
        {"/x/.hidden.MOV", "mov"},
        {"/x/notes.", ""},
        {"/x/photos.d/README", ""},    // a dot in a folder's name is not the file's
        {"", ""},
    };
    for (const auto& [name, ext] : cases)
        EXPECT_EQ(FileKinds::extension(name), ext) << name;
}

TEST(FileKinds, TheTableIsLowerCaseAndNoUseSeesTwoKindsForOneExtension)
{
    QHash<QString, unsigned> usesSoFar;
    for (const FileKinds::Entry& e : FileKinds::table()) {
        const QString ext = QString::fromLatin1(e.extension);
        SCOPED_TRACE(e.extension);
        EXPECT_FALSE(ext.isEmpty());
        EXPECT_EQ(ext, ext.toLower());
        EXPECT_FALSE(ext.contains('.'));
        EXPECT_NE(e.kind, FileKinds::Kind::None);
        EXPECT_NE(e.uses, 0u);
        EXPECT_EQ(usesSoFar.value(ext) & e.uses, 0u);
        usesSoFar[ext] |= e.uses;
    }
    // The one extension read two ways: TypeScript to the labels, a stream to the frame reader.
    EXPECT_EQ(FileKinds::kindOf("app.ts", FileKinds::TypeLabel), FileKinds::Kind::Code);
    EXPECT_EQ(FileKinds::kindOf("rec.ts", FileKinds::FrameGrab), FileKinds::Kind::Video);
}

// Names every screen and reader knows, or none does: each of them gives
// the same kind, in any case of the extension, and nothing to a name
// without one.
TEST(FileKinds, EveryUserClassifiesTheSameNamesAlike)
{
    kvtest::TempHome home; // sortDestination reads the user's folders
    struct Case {
        const char* name;
        const char* label;      // Big Files, the Duplicate Finder and System Junk
        const char* iconView;   // the file icon view
        const char* junkIcon;   // System Junk row
        const char* cardIcon;   // swipe card archive listing
        bool video;             // frame reader
        const char* linked;     // link registry media type
        const char* sortedInto; // swipe review sorting, folder's base name
    };
    const Case cases[] = {
        {"/x/Clip.MOV", "Video", "film", "film", "film", true, "Video", "Videos"},
        {"/x/clip.mp4", "Video", "film", "film", "film", true, "Video", "Videos"},
        {"/x/IMG_1.JPG", "Image", "photo", "photo", "photo", false, "Images", "Pictures"},
        {"/x/shot.heic", "Image", "photo", "photo", "photo", false, "Images", "Pictures"},
        {"/x/Report.PDF", "Document", "doc.richtext", "doc.text.fill", "doc.text", false, "Other", "Documents"},
        {"/x/Makefile", "File", "doc", "doc", "folder.fill", false, "Other", "Documents"},
        {"/x/.mp4", "File", "doc", "doc", "folder.fill", false, "Other", "Documents"},
        {"/x/.jpg", "File", "doc", "doc", "folder.fill", false, "Other", "Documents"},
        {"/x/movie.", "File", "doc", "doc", "folder.fill", false, "Other", "Documents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name).section('/', -1);
        EXPECT_EQ(DuplicateFileTypes::fileTypeLabel(QString(c.name)), c.label);
        EXPECT_EQ(BigFileTypes::fileTypeLabel(QString(c.name)), c.label);
        EXPECT_EQ(fileTypeLabel(QString(c.name)), c.label);
        EXPECT_EQ(FileIcons::symbolForFile(c.name), c.iconView);
        EXPECT_EQ(iconForFile(name, false), c.junkIcon);
        EXPECT_EQ(FlickdeckPreviewRules::iconForFilename(name), c.cardIcon);
        EXPECT_EQ(VideoFrame::isVideo(c.name), c.video);
        EXPECT_EQ(mediaTypeForPath(c.name), c.linked);
        EXPECT_EQ(FlickdeckRules::sortDestination(name).baseName, c.sortedInto);
    }
}

// Each screen keeps its own symbols and colours for a kind: these differ on
// purpose and stay so.
TEST(FileKinds, ScreensDrawTheSameKindTheirOwnWay)
{
    // A static library: orange in the Duplicate Finder, brown in Big Files.
    EXPECT_EQ(DuplicateFileTypes::fileTypeLabel(QString("/x/libz.a")), "Library");
    EXPECT_EQ(DuplicateFileTypes::colorForFileType(QString("/x/libz.a")), "orange");
    EXPECT_EQ(BigFileTypes::colorForType(BigFileTypes::fileTypeLabel(QString("/x/libz.a"))), "brown");
    EXPECT_EQ(FileIcons::symbolForFile("/x/libz.a"), "doc");
    // A song: a note everywhere but on Big Files, whose symbols know no audio.
    EXPECT_EQ(DuplicateFileTypes::iconForFileType(QString("/x/song.mp3")), "music.note");
    EXPECT_EQ(FileIcons::symbolForFile("/x/song.mp3"), "music.note");
    EXPECT_EQ(iconForFile("song.mp3", false), "music.note");
    EXPECT_EQ(BigFileTypes::iconForFile("song.mp3"), "doc");
    // A disk image is an installer to the labels and an archive to the icons.
    EXPECT_EQ(DuplicateFileTypes::fileTypeLabel(QString("/x/setup.dmg")), "Installer");
    EXPECT_EQ(fileTypeLabel(QString("/x/setup.dmg")), "Installer");
    EXPECT_EQ(FileIcons::symbolForFile("/x/setup.dmg"), "doc.zipper");
    EXPECT_EQ(iconForFile("setup.dmg", false), "doc.zipper");
    EXPECT_EQ(iconForFile("setup.pkg", false), "shippingbox.fill");
    EXPECT_EQ(BigFileTypes::iconForFile("setup.dmg"), "shippingbox");
}

} // namespace

TEST(FileKinds, TheDownloadsQueueAlsoCountsDiskImagesAndZipsAsViewable)
{
    using namespace kv::FileKinds;
    const struct {
        const char* name;
        bool card;
        bool downloads;
    } cases[] = {
        {"/x/a.PDF", true, true},  {"/x/a.mkv", true, true},   {"/x/a.heic", true, true},
        {"/x/a.dmg", false, true}, {"/x/a.zip", false, true},  {"/x/a.webm", false, false},
        {"/x/a.tar", false, false}, {"/x/.jpg", false, false}, {"/x/a.svg", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kindOf(c.name, CardViewable) != Kind::None, c.card) << c.name;
        EXPECT_EQ(kindOf(c.name, DownloadsViewable) != Kind::None, c.downloads) << c.name;
    }
}
