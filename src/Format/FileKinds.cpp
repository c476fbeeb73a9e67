/*
 * Answers what kind of file an extension stands for, and the answer depends on who asks. One
 * constant table holds a row per extension and kind, with a bit for each use that recognises it.
 * Lookups by path cut the extension out first, then go through a hash built over the table on
 * first use, and take the row whose bits contain the asking use. Listing extensions walks the
 * table itself, so its order shows in the result. The type label is one such lookup, with several
 * kinds folded into one word.
 */
#include "Format/FileKinds.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace kv::FileKinds {

namespace {

// One-letter names for the Use bits, so that a row's whole set fits on one line. The letters do
// not all match the first letter of the use: P is CardPage while Preview is V, and T is TextSearch
// while TypeLabel is L.
constexpr unsigned L = TypeLabel, S = ShortVideo, B = BigFileSymbol, I = IconView, J = JunkRow, P = CardPage,
                   D = CardDemo, H = CardPlaceholder, A = CardListing, N = CardNameIcon, F = FrameGrab,
                   M = MediaFacts, K = LinkedMedia, O = SortFolder, X = KeptDownload, V = Preview,
                   Q = PreviewQuickLook, C = FinderCategory, T = TextSearch, W = CardViewable,
                   Y = DownloadsViewable;

// Rows that share an extension must not share a use bit, or the lookup could return either kind.
// "dmg" keeps to this: its Archive row has I, J, D and Y, its Installer row L, B, O, X and C.
// Extensions must be written in lower case without the dot, since the lookup compares them
// exactly. The order of rows is the order extensions() returns.
constexpr std::array kTable = {
    // Audio
    Entry{"mp3", Kind::Audio, L | I | J | M | K | O | X | V | C},
    Entry{"wav", Kind::Audio, L | I | J | M | K | O | X | V | C},
    Entry{"aac", Kind::Audio, L | I | J | M | K | O},
    Entry{"flac", Kind::Audio, L | I | J | M | K | O | X | V},
    Entry{"m4a", Kind::Audio, L | I | J | M | K | O | V | C},
    Entry{"aiff", Kind::Audio, L | I | M | K | O | X | V | C},
    Entry{"ogg", Kind::Audio, L | I | J | M | K | O},
    Entry{"wma", Kind::Audio, L | J | M | K | O},
    Entry{"alac", Kind::Audio, M | O},
    Entry{"aif", Kind::Audio, M},
    // Video
    Entry{"mp4", Kind::Video, L | S | B | I | J | D | H | N | F | M | K | O | X | V | C | W | Y},
    Entry{"mov", Kind::Video, L | S | B | I | J | D | H | N | F | M | K | O | X | V | C | W | Y},
    Entry{"avi", Kind::Video, L | S | B | I | J | H | F | M | K | O | X | W | Y},
    Entry{"mkv", Kind::Video, L | S | B | I | J | H | F | M | K | O | W | Y},
    Entry{"m4v", Kind::Video, L | S | I | J | D | F | M | K | O | V},
    Entry{"wmv", Kind::Video, L | S | I | J | F | K | O},
    Entry{"webm", Kind::Video, L | S | I | J | F | M | K | O},
    Entry{"mpg", Kind::Video, L | F},
    Entry{"mpeg", Kind::Video, L | F},
    Entry{"flv", Kind::Video, J | F | K | O},
    Entry{"3gp", Kind::Video, F | O},
    Entry{"m2ts", Kind::Video, F},
    Entry{"mts", Kind::Video, F},
    Entry{"ogv", Kind::Video, F},
    Entry{"ts", Kind::Video, F},
    // Images
    Entry{"jpg", Kind::Image, L | I | J | D | H | N | M | K | O | V | C | W | Y},
    Entry{"jpeg", Kind::Image, L | I | J | D | H | M | K | O | V | C | W | Y},
    Entry{"png", Kind::Image, L | I | J | D | H | N | M | K | O | V | C | W | Y},
    Entry{"gif", Kind::Image, L | I | J | D | H | M | K | O | V | C | W | Y},
    Entry{"heic", Kind::Image, L | I | J | D | H | N | M | K | O | V | C | W | Y},
    Entry{"webp", Kind::Image, L | I | J | H | M | K | O | V | C | W | Y},
    Entry{"tiff", Kind::Image, L | I | J | D | M | K | O},
    Entry{"bmp", Kind::Image, L | I | J | M | K | O},
    Entry{"raw", Kind::Image, L | I | K | O},
    Entry{"psd", Kind::Image, L | X},
    Entry{"ai", Kind::Image, L | X},
    Entry{"svg", Kind::Image, J | M | K | O | V | C},
    Entry{"ico", Kind::Image, J},
    Entry{"tif", Kind::Image, M | O},
    Entry{"cr2", Kind::Image, O},
    Entry{"nef", Kind::Image, O},
    Entry{"sketch", Kind::Image, X}, // design files count as pictures
    Entry{"fig", Kind::Image, X},
    Entry{"xd", Kind::Image, X},
    // Documents
    Entry{"pdf", Kind::Pdf, L | I | J | P | D | H | N | X | V | C | T | W | Y},
    Entry{"doc", Kind::Document, L | I | J | P | D | N | X | V | C | T},
    Entry{"docx", Kind::Document, L | I | J | P | D | N | X | V | C | T},
    Entry{"pages", Kind::Document, P | Q | C | T},
    Entry{"txt", Kind::Text, L | I | J | P | D | N | V | C | T},
    Entry{"rtf", Kind::Text, L | I | J | P | V | C | T},
    Entry{"md", Kind::Text, P | D | N | V | T},
    Entry{"rtfd", Kind::Text, Q},
    Entry{"xls", Kind::Spreadsheet, L | I | J | X},
    Entry{"xlsx", Kind::Spreadsheet, L | I | J | X},
    Entry{"csv", Kind::Spreadsheet, L | I | V},
    Entry{"numbers", Kind::Spreadsheet, Q},
    Entry{"ppt", Kind::Presentation, L | I | J | X | C},
    Entry{"pptx", Kind::Presentation, L | I | J | X | C},
    Entry{"key", Kind::Presentation, I | Q | C},
    // Code
    Entry{"swift", Kind::Code, L | I | J | N | O | V},
    Entry{"py", Kind::Code, L | I | J | N | O | V},
    Entry{"js", Kind::Code, L | I | J | N | O | V},
    Entry{"ts", Kind::Code, L | I | J | O | V},
    Entry{"java", Kind::Code, L | J | O},
    Entry{"c", Kind::Code, L | J | O | V},
    Entry{"cpp", Kind::Code, L | J | O | V},
    Entry{"h", Kind::Code, L | J | O | V},
    Entry{"m", Kind::Code, L | O},
    Entry{"rb", Kind::Code, L | O},
    Entry{"go", Kind::Code, L | O},
    Entry{"rs", Kind::Code, L | O},
    Entry{"html", Kind::Code, I | J | N | O | V},
    Entry{"css", Kind::Code, I | J | N | O | V},
    Entry{"json", Kind::Code, I | J | O | V},
    Entry{"xml", Kind::Code, I | J | O | V},
    Entry{"scss", Kind::Code, O},
    Entry{"yaml", Kind::Code, O | V},
    Entry{"yml", Kind::Code, O | V},
    Entry{"sh", Kind::Code, O | V},
    Entry{"php", Kind::Code, O},
    Entry{"sql", Kind::Code, O},
    Entry{"jsx", Kind::Code, O},
    Entry{"tsx", Kind::Code, O},
    Entry{"vue", Kind::Code, O},
    Entry{"svelte", Kind::Code, O},
    // Archives and installers. A disk image is an installer to the labels
    // but looks like an archive in the icon view, System Junk and demo cards.
    Entry{"zip", Kind::Archive, L | B | I | J | D | H | A | O | X | V | C | Y},
    Entry{"rar", Kind::Archive, L | B | I | J | H | O | X | V | C},
    Entry{"7z", Kind::Archive, L | B | I | J | O | X | V | C},
    Entry{"tar", Kind::Archive, L | B | I | J | D | H | A | O | V | C},
    Entry{"gz", Kind::Archive, L | B | I | J | D | H | A | O | V | C},
    Entry{"bz2", Kind::Archive, O},
    Entry{"xz", Kind::Archive, O},
    // Zip archives under Java's names, and compressed tars under their short
    // names: a swipe card lists what they hold.
    Entry{"jar", Kind::Archive, A},
    Entry{"war", Kind::Archive, A},
    Entry{"ear", Kind::Archive, A},
    Entry{"tgz", Kind::Archive, A},
    Entry{"tbz", Kind::Archive, A},
    Entry{"txz", Kind::Archive, A},
    Entry{"dmg", Kind::Archive, I | J | D | Y},
    Entry{"dmg", Kind::Installer, L | B | O | X | C},
    Entry{"pkg", Kind::Installer, L | B | J | O | X | C},
    Entry{"iso", Kind::Installer, L | B | J | O | X | C},
    // This system's own packages are installers to the labels too.
    Entry{"deb", Kind::Installer, L | B},
    Entry{"rpm", Kind::Installer, L | B},
    Entry{"appimage", Kind::Installer, L | B},
    Entry{"snap", Kind::Installer, L | B},
    Entry{"flatpak", Kind::Installer, L | B},
    Entry{"flatpakref", Kind::Installer, L | B},
    // Libraries, databases, applications, logs
    Entry{"dylib", Kind::Library, L},
    Entry{"framework", Kind::Library, L},
    Entry{"a", Kind::Library, L},
    Entry{"so", Kind::Library, L},
    Entry{"dll", Kind::Library, L},
    Entry{"bundle", Kind::Library, L},
    Entry{"db", Kind::Database, L},
    Entry{"sqlite", Kind::Database, L},
    Entry{"sqlite3", Kind::Database, L},
    Entry{"realm", Kind::Database, L},
    Entry{"app", Kind::App, B | J},
    Entry{"log", Kind::Log, J | V},
};

// Extension to its entries (at most two), built once.
const QMultiHash<QString, const Entry*>& index()
{
    // A local static is filled by the first caller, and C++ makes other threads wait until it is
    // done. The stored pointers stay valid because kTable lives as long as the program.
    static const QMultiHash<QString, const Entry*> byExtension = [] {
        QMultiHash<QString, const Entry*> h;
        // A multi-hash insert keeps earlier rows under the same key. With a plain QHash the second
        // "ts" row would replace the first, and the frame reader's use would no longer find it.
        for (const Entry& e : kTable)
            h.insert(QString::fromLatin1(e.extension), &e);
        return h;
    }();
    return byExtension;
}

} // namespace

// A view of the constant array, not a copy; it may be kept for the life of the program.
std::span<const Entry> table() { return kTable; }

// Works on the text alone, without touching the disk, so a folder named "x.app" yields "app" just
// as a file would.
QString extension(const QString& pathOrName)
{
    // Both searches give -1 when they find nothing, and the test below relies on that: a bare name
    // acts as if a slash stood just before its first character.
    const qsizetype slash = pathOrName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = pathOrName.lastIndexOf(QLatin1Char('.'));
    // The dot must lie at least one character into the last component. "/x/.bashrc" has its slash
    // at 2 and its dot at 3, so 3 <= 3 gives nothing; in "a.d/file" the dot at 1 lies before the
    // slash at 3, so a folder's dot does not count.
    if (dot <= slash + 1)
        return {};
    // For "a.tar.gz" the last dot is at 5, so the text from 6 on, "gz", is returned. A dot at the
    // very end leaves nothing after it, hence an empty string.
    return pathOrName.mid(dot + 1).toLower();
}

// The caller must pass lower case, as extension() returns it: "MP3" finds no row here. An
// extension that is in the table but lacks the bit for `use` gives None, the same as an unknown
// one.
Kind kindOfExtension(const QString& lowerExtension, Use use)
{
    if (lowerExtension.isEmpty())
        return Kind::None;
    // Yields the one or two rows of this extension, in an order that does not matter because at
    // most one of them carries the bit. "ts" gives Video for FrameGrab and Code for TypeLabel.
    const auto [first, last] = index().equal_range(lowerExtension);
    for (auto it = first; it != last; ++it)
        if ((*it)->uses & use)
            return (*it)->kind;
    return Kind::None;
}

// Lower-cases through extension(), so "Song.MP3" and "song.mp3" get the same kind.
Kind kindOf(const QString& pathOrName, Use use) { return kindOfExtension(extension(pathOrName), use); }

// An empty `kinds` means no filter, not an empty result. Asking for PreviewQuickLook alone gives
// pages, rtfd, numbers, key; adding Kind::Text leaves only rtfd.
QStringList extensions(Use use, std::initializer_list<Kind> kinds)
{
    QStringList out;
    // Walks the table rather than the hash, whose order is not fixed. An extension with two rows
    // cannot come out twice, since only one of them has the bit.
    for (const Entry& e : kTable)
        if ((e.uses & use) && (kinds.size() == 0 || std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end()))
            out << QString::fromLatin1(e.extension);
    return out;
}

// "x.dmg" reads "Installer" because only its Installer row has the TypeLabel bit. "x.flv" reads
// "File": it is a known video, but not to this use.
QString typeLabel(const std::optional<QString>& path)
{
    if (!path)
        return QStringLiteral("File");
    // Names every kind and has no default, so a compiler that checks switches over enums can point
    // here when a kind is added.
    switch (kindOf(*path, TypeLabel)) {
    case Kind::Audio: return QStringLiteral("Audio");
    case Kind::Video: return QStringLiteral("Video");
    case Kind::Image: return QStringLiteral("Image");
    case Kind::Library: return QStringLiteral("Library");
    case Kind::Code: return QStringLiteral("Code");
    case Kind::Archive: return QStringLiteral("Archive");
    case Kind::Installer: return QStringLiteral("Installer");
    // Five kinds that other uses tell apart share one word here.
    case Kind::Pdf:
    case Kind::Document:
    case Kind::Text:
    case Kind::Spreadsheet:
    case Kind::Presentation: return QStringLiteral("Document");
    // Database rows do carry the TypeLabel bit, so they arrive here as themselves and drop to
    // "File" on purpose. The App and Log rows lack the bit, so those files arrive as None.
    case Kind::None:
    case Kind::Database:
    case Kind::App:
    case Kind::Log: break;
    }
    return QStringLiteral("File");
}

} // namespace kv::FileKinds
