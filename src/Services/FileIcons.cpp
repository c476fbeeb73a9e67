#include "Services/FileIcons.h"

#include <QFileInfo>
#include <QStringList>
#include <array>

namespace kv::FileIcons {

namespace {

struct Kind {
    QStringList extensions;
    const char* symbol;
    const char* color;
};

const std::array<Kind, 9>& kinds()
{
    static const std::array<Kind, 9> k = {{
        {{"mp3", "wav", "aac", "flac", "m4a", "aiff", "ogg"}, "music.note", "pink"},
        {{"mp4", "mov", "avi", "mkv", "m4v", "wmv", "webm"}, "film", "purple"},
        {{"jpg", "jpeg", "png", "gif", "heic", "webp", "tiff", "bmp", "raw"}, "photo", "cyan"},
        {{"pdf"}, "doc.richtext", "red"},
        {{"doc", "docx", "rtf", "txt"}, "doc.text", "blue"},
        {{"xls", "xlsx", "csv"}, "tablecells", "blue"},
        {{"ppt", "pptx", "key"}, "rectangle.split.3x1", "blue"},
        {{"zip", "rar", "7z", "tar", "gz", "dmg"}, "doc.zipper", "gray"},
        {{"swift", "py", "js", "ts", "html", "css", "json", "xml"}, "chevron.left.forwardslash.chevron.right", "blue"},
    }};
    return k;
}

const Kind* kindFor(const QString& path)
{
    // The extension is what follows the last dot of the name ("a.tar.gz" -> gz).
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext.isEmpty())
        return nullptr;
    for (const Kind& k : kinds())
        if (k.extensions.contains(ext))
            return &k;
    return nullptr;
}

} // namespace

QString symbolForFile(const QString& path)
{
    const Kind* k = kindFor(path);
    return k ? QString::fromLatin1(k->symbol) : QStringLiteral("doc");
}

QString colorForFile(const QString& path)
{
    const Kind* k = kindFor(path);
    return k ? QString::fromLatin1(k->color) : QStringLiteral("blue");
}

} // namespace kv::FileIcons
