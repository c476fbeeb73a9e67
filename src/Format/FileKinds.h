#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <span>

// The one table of file kinds: which extensions mean audio, video, pictures,
// documents, code, archives … and which screens and readers recognise each.
// Screens draw files from deliberately different lists (one labels mpg as
// video but draws it as a plain file, another knows flv); each such list is
// a kind seen through one of the uses below, so an extension is added or
// moved here, once.
namespace kv::FileKinds {

enum class Kind : unsigned char {
    None,
    Audio,
    Video,
    Image,
    Pdf,
    Document,     // word-processor files
    Text,         // plain and lightly marked-up text
    Spreadsheet,
    Presentation,
    Code,
    Archive,
    Installer,
    Library,
    Database,
    App,
    Log,
};

// Who recognises an extension, one bit per list a screen or reader keeps.
enum Use : unsigned {
    TypeLabel = 1u << 0,       // the type labels of Big Files, the Duplicate Finder and System Junk
    ShortVideo = 1u << 1,      // the Duplicate Finder draws fewer videos than it labels
    BigFileSymbol = 1u << 2,   // Big Files has a symbol for a few kinds only
    IconView = 1u << 3,        // the file icon view's symbols when thumbnails are off
    JunkRow = 1u << 4,         // System Junk rows' symbol and colour
    CardPage = 1u << 5,        // swipe cards that show a page, top-aligned
    CardDemo = 1u << 6,        // swipe cards with a generated demo picture
    CardPlaceholder = 1u << 7, // swipe cards' demo placeholder symbols
    CardListing = 1u << 8,     // swipe cards that show an archive listing (the lister reads no other)
    CardNameIcon = 1u << 9,    // symbols beside the names of a swipe card's listing
    FrameGrab = 1u << 10,      // containers the video frame reader tries
    MediaFacts = 1u << 11,     // files whose dimensions or duration the media reader reads
    LinkedMedia = 1u << 12,    // the link registry's media types
    SortFolder = 1u << 13,     // the swipe review's sorting into the user's own folders
    KeptDownload = 1u << 14,   // downloads that System Junk's Old Downloads never offers
    Preview = 1u << 15,        // files the finder's previews open in a viewer of their own
    PreviewQuickLook = 1u << 16, // packages the finder's full preview leaves to the quick look window
    FinderCategory = 1u << 17, // the finder's smart categories
    TextSearch = 1u << 18,     // documents whose text the scattered-file search reads for keywords
    CardViewable = 1u << 19,   // files the swipe review's queues count as viewable on a card
    DownloadsViewable = 1u << 20, // the Downloads queue also counts disk images and zip archives
};

struct Entry {
    const char* extension; // lower case, without the dot
    Kind kind;
    unsigned uses;         // Use bits
};

// Every entry. An extension appears twice only where it means two kinds to
// different uses ("ts": TypeScript, and an MPEG stream to the frame reader);
// no use sees one extension as two kinds.
std::span<const Entry> table();

// The extension of a path's last component: the text after its last dot,
// lower-cased. Empty when there is no dot, when the only dot starts the name
// (".bashrc") or when the name ends in a dot. "a.tar.gz" has "gz".
QString extension(const QString& pathOrName);

// The kind `use` gives a lower-case extension, None when it does not know it.
Kind kindOfExtension(const QString& lowerExtension, Use use);
// The same for the extension of a path or file name.
Kind kindOf(const QString& pathOrName, Use use);

// The extensions `use` knows, in the table's order; with `kinds`, only those
// of these kinds.
QStringList extensions(Use use, std::initializer_list<Kind> kinds = {});

// The type label of Big Files, the Duplicate Finder and System Junk:
// "Audio", "Video", "Image", "Library", "Code", "Archive", "Installer",
// "Document", or "File" for none (and for no path). Databases have their own
// label on Big Files only, so they read "File" here.
QString typeLabel(const std::optional<QString>& path);

} // namespace kv::FileKinds
