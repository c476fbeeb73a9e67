/*
 * Keeps one row of label, symbol, extensions and colour for each search category and answers the
 * lookups from it. A category leads straight to its row, because the enumerator's number is the
 * row's index, while a label is turned back into a category by comparing it with the rows in turn.
 * The table is built on first use and only read after that.
 */
#include "Models/RavaVozuvCategory.h"

namespace kv {

namespace {

struct CategoryInfo {
    QString raw;
    QString icon;
    QStringList extensions;
    QString color;
};

// The categories cut across file kinds (songs apart from other audio, stems
// from both, full-length movies among videos), and the search's query names
// their extensions in this order, so their lists stay here rather than in the
// file-kind table.
const CategoryInfo& info(RavaVozuvCategory c)
{
    // Only position ties a row to its enumerator: fullLengthMovies has the value 2 and so reads
    // the third row. A new enumerator needs its row at the same place, and the size 11 raised here
    // and in allRavaVozuvCategories; with a row too few the array would still compile and end in
    // an empty entry.
    static const std::array<CategoryInfo, 11> table = {{
        {QStringLiteral("Photos / Images"), QStringLiteral("photo.fill"),
         {"jpg", "jpeg", "png", "gif", "tiff", "heic", "webp", "svg"}, QStringLiteral("pink")},
        {QStringLiteral("Movies / Videos"), QStringLiteral("film.fill"),
         {"mp4", "mov", "mkv", "avi", "webm", "m4v"}, QStringLiteral("cyan")},
        {QStringLiteral("Full Length Movies"), QStringLiteral("film.stack.fill"),
         {"mp4", "mov", "mkv", "avi", "m4v"}, QStringLiteral("blue")},
        {QStringLiteral("Documents"), QStringLiteral("doc.text.fill"),
         {"pdf", "doc", "docx", "txt", "rtf", "odt", "pages", "md", "markdown"}, QStringLiteral("indigo")},
        {QStringLiteral("Spreadsheets"), QStringLiteral("tablecells.fill"),
         {"xls", "xlsx", "numbers", "csv"}, QStringLiteral("green")},
        {QStringLiteral("Presentations"), QStringLiteral("rectangle.on.rectangle.angled.fill"),
         {"ppt", "pptx", "key"}, QStringLiteral("orange")},
        {QStringLiteral("Audio"), QStringLiteral("waveform"),
         {"wav", "aiff", "flac", "alac", "ogg"}, QStringLiteral("purple")},
        {QStringLiteral("Songs / Music"), QStringLiteral("music.note"),
         {"mp3", "m4a", "aac", "wma"}, QStringLiteral("mint")},
        {QStringLiteral("Stems"), QStringLiteral("waveform.path"),
         {"wav", "aiff", "flac", "mp3", "m4a"}, QStringLiteral("teal")},
        {QStringLiteral("Archive / Zipped"), QStringLiteral("doc.zipper"),
         {"zip", "dmg", "rar", "7z"}, QStringLiteral("yellow")},
        {QStringLiteral("Important Items"), QStringLiteral("exclamationmark.triangle.fill"),
         {}, QStringLiteral("red")},
    }};
    // The index is not checked here, so the value must be a declared enumerator, 0 to 10.
    return table[static_cast<size_t>(c)];
}

} // namespace

QString rawValue(RavaVozuvCategory c) { return info(c).raw; }
QString icon(RavaVozuvCategory c) { return info(c).icon; }
// The reference points into the static table, so callers may keep it without a copy.
const QStringList& extensions(RavaVozuvCategory c) { return info(c).extensions; }
QString colorName(RavaVozuvCategory c) { return info(c).color; }

std::optional<RavaVozuvCategory> ravaVozuvCategoryFromRaw(const QString& raw)
{
    // No two rows share a label, so the first match is the only one.
    for (RavaVozuvCategory c : allRavaVozuvCategories)
        if (rawValue(c) == raw)
            return c;
    return std::nullopt;
}

} // namespace kv
