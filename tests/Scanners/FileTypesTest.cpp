/*
 * Checks the tables that turn a file's path or name into a label, symbol, colour and deletion
 * hint. The Duplicate Finder and Big Files have separate families that deliberately disagree on
 * some types, so each has its own table of cases and a change to one must not be copied blindly to
 * the other. Expected symbols are also looked up in SymbolIcons, which ties the names used here to
 * icons that exist.
 */
#include "Controls/SymbolIcons.h"
#include "Scanners/FileTypes.h"
#include "ScannerFixture.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// One path with the three answers expected for it. No path at all is a case of its own and gets
// the same plain answers as a file without a known extension.
struct DuplicateCase {
    std::optional<QString> path;
    const char* label;
    const char* icon;
    const char* color;
};

TEST(FileTypes, DuplicateFinderFamily)
{
    // Extensions match in any letter case, as HEIC and FLAC show, and only the last one counts:
    // backup.tar.gz is judged by gz, types.d.ts by ts. Dots in a version number, as in
    // code_1.85.1_amd64.deb, therefore do no harm.
    const DuplicateCase cases[] = {
        {std::nullopt, "File", "doc", "gray"},
        {"/x/IMG_0042.HEIC", "Image", "photo", "cyan"},
        {"/x/backup.tar.gz", "Archive", "doc.zipper", "gray"},
        {"/x/README", "File", "doc", "gray"},
        {"/x/clip.mpg", "Video", "doc", "gray"},          // the label knows mpg, the symbol does not
        {"/x/clip.mov", "Video", "film", "purple"},
        {"/x/song.FLAC", "Audio", "music.note", "pink"},
        {"/x/store.sqlite", "File", "doc", "gray"},
        {"/x/raw.pcm", "File", "doc", "gray"},
        {"/x/setup.dmg", "Installer", "sdcard", "brown"},
        {"/x/code_1.85.1_amd64.deb", "Installer", "sdcard", "brown"},
        {"/x/Krita-5.2.2-x86_64.AppImage", "Installer", "sdcard", "brown"},
        {"/x/libz.a", "Library", "shippingbox", "orange"}, // brown on Big Files: each screen its own colour
        {"/x/main.h", "Code", "chevron.left.forwardslash.chevron.right", "green"},
        {"/x/types.d.ts", "Code", "chevron.left.forwardslash.chevron.right", "green"},
        {"/x/report.pdf", "Document", "doc.text", "blue"},
    };
    for (const DuplicateCase& c : cases) {
        SCOPED_TRACE(c.path.value_or("(none)").toStdString());
        EXPECT_EQ(DuplicateFileTypes::fileTypeLabel(c.path), c.label);
        EXPECT_EQ(DuplicateFileTypes::iconForFileType(c.path), c.icon);
        EXPECT_EQ(DuplicateFileTypes::colorForFileType(c.path), c.color);
        // A symbol name that SymbolIcons does not know fails here, even when the table and the
        // function agree on it.
        EXPECT_TRUE(SymbolIcons::isKnown(c.icon));
    }
}

// The hint is empty where there is no advice to give. It can come from the folder as well as the
// type, so full paths matter in this table.
struct BigCase {
    std::optional<QString> path;
    const char* label;
    const char* color;
    const char* hint;
};

TEST(FileTypes, BigFilesFamily)
{
    // The same store.sqlite is a Cache DB below .cache and a Database elsewhere, each with its own
    // hint. A folder name that starts with cache gives a hint to any kind of file without changing
    // its label: clip.mov in cache_old stays a Video.
    const BigCase cases[] = {
        {std::nullopt, "File", "gray", ""},
        {"/home/u/.cache/app/store.sqlite", "Cache DB", "mint", "Cache database - usually safe to delete"},
        {"/home/u/Library/Caches/x.db", "Cache DB", "mint", "Cache database - usually safe to delete"},
        {"/home/u/data/store.sqlite", "Database", "yellow",
         "Database file - may contain app data, verify before deleting"},
        {"/x/take.pcm", "Audio Cache", "pink", "Raw audio cache - safe to delete if not actively editing"},
        {"/x/cache_old/clip.mov", "Video", "purple", "Cache file - usually safe to delete, app will recreate if needed"},
        {"/x/cached_exports/blob", "File", "gray", "Cache file - usually safe to delete, app will recreate if needed"},
        {"/x/clip.mpg", "Video", "purple", ""},
        {"/x/setup.dmg", "Installer", "orange", "Installer - safe to delete if app is already installed"},
        {"/x/code_1.85.1_amd64.deb", "Installer", "orange", "Installer - safe to delete if app is already installed"},
        {"/x/Krita-5.2.2-x86_64.AppImage", "Installer", "orange",
         "Installer - safe to delete if app is already installed"},
        {"/x/chrome-120.x86_64.rpm", "Installer", "orange", "Installer - safe to delete if app is already installed"},
        {"/x/libz.a", "Library", "brown", ""},   // orange on the Duplicate Finder
        {"/x/README", "File", "gray", ""},
        {"/x/Tool.app", "File", "gray", ""},
    };
    for (const BigCase& c : cases) {
        SCOPED_TRACE(c.path.value_or("(none)").toStdString());
        // The colour is looked up from the label, not from the path, so a wrong label also shows
        // as a wrong colour. Unknown labels give gray.
        const QString label = BigFileTypes::fileTypeLabel(c.path);
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(BigFileTypes::colorForType(label), c.color);
        EXPECT_EQ(BigFileTypes::fileTypeHint(c.path), c.hint);
    }
    EXPECT_EQ(BigFileTypes::colorForType("video"), "gray");   // labels compare exactly
}

TEST(FileTypes, BigFilesSymbolComesFromTheNameAlone)
{
    // A name that is only a dot and a word, such as .mkv or .heic, counts as having no extension
    // and gets the plain symbol. Tool.app has a symbol of its own here although its label is just
    // File.
    const std::pair<const char*, const char*> cases[] = {
        {"movie.MKV", "film"}, {"clip.mpg", "doc"},      {"ubuntu.iso", "shippingbox"}, {"Krita.AppImage", "shippingbox"}, {"a.tar.gz", "doc.zipper"},
        {"Tool.app", "app.badge"}, {"README", "doc"},  {"song.mp3", "doc"}, // no audio symbol on Big Files
        {".mkv", "doc"},           {"IMG_0042.HEIC", "photo"}, {"scan.jpg", "photo"}, // pictures beside their "Image" badge
        {".heic", "doc"},
    };
    for (const auto& [name, icon] : cases) {
        EXPECT_EQ(BigFileTypes::iconForFile(name), icon) << name;
        EXPECT_TRUE(SymbolIcons::isKnown(icon)) << icon;
    }
    // An installer and an archive look different on screen, not the same box.
    EXPECT_NE(SymbolIcons::filesFor(BigFileTypes::iconForFile("ubuntu.iso")),
              SymbolIcons::filesFor(BigFileTypes::iconForFile("a.tar.gz")));
}

} // namespace
