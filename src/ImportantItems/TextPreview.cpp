#include "ImportantItems/TextPreview.h"

#include "ImportantItems/PreviewRules.h"
#include "Platform/RegularFile.h"

#include "Search/DocumentText.h"

#include <QFile>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <fcntl.h>

namespace kv::TextPreview {

namespace {

bool isRichExtension(const QString& ext)
{
    return ext == QLatin1String("rtf") || ext == QLatin1String("doc") || ext == QLatin1String("docx");
}

// Drops an incomplete UTF-8 sequence at the end of a cut read.
QByteArrayView withoutPartialTail(QByteArrayView bytes)
{
    qsizetype end = bytes.size();
    for (int back = 1; back <= 3 && end - back >= 0; ++back) {
        const uchar c = uchar(bytes[end - back]);
        if ((c & 0xC0) == 0x80)
            continue;  // continuation byte: look further back for the lead
        const int need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (need > back)
            return bytes.first(end - back);
        break;
    }
    return bytes;
}

std::optional<QString> richText(const QString& path)
{
    // Enough text for the cut to notice that there is more.
    const DocumentText doc = extractDocumentText(path, 4 * (maxCharacters + 1));
    if (doc.readable && !doc.text.isEmpty())
        return cutToLimit(doc.text, doc.truncated);
    return std::nullopt;
}

} // namespace

std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString cutToLimit(const QString& text, bool forceNotice)
{
    // Each grapheme has at least one UTF-16 unit, so a short text needs no count.
    if (text.size() > maxCharacters) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        qsizetype characters = 0;
        while (finder.toNextBoundary() >= 0) {
            if (++characters == maxCharacters) {
                if (finder.position() < text.size())
                    return text.left(finder.position()) + truncationNotice;
                break;
            }
        }
    }
    return forceNotice ? text + truncationNotice : text;
}

Result load(const QString& path)
{
    const QString ext = PreviewRules::extensionOf(path);
    const bool rich = isRichExtension(ext);
    if (rich) {
        if (std::optional<QString> text = richText(path))
            return {*text, {}};
    }

    // A preview leaves the file's "Last Opened" date alone, and never waits
    // on a named pipe that stands where the file was.
    QFile file;
    QString why;
    if (!RegularFile::openForReading(file, path, &why, O_NOFOLLOW))
        return {{}, readErrorPrefix + why};
    // A Word document is binary (a zip or a compound file): its bytes are no
    // text in any encoding, unlike an RTF file's source.
    if (rich && ext != QLatin1String("rtf"))
        return {{}, encodingError};
    const QByteArray bytes = file.read(readLimit + 1);
    if (bytes.isEmpty() && file.error() != QFileDevice::NoError)
        return {{}, readErrorPrefix + file.errorString()};
    const bool cut = bytes.size() > readLimit;
    const QByteArrayView view = cut ? withoutPartialTail(QByteArrayView(bytes).first(readLimit)) : QByteArrayView(bytes);

    if (std::optional<QString> text = decodeUtf8(view))
        return {cutToLimit(*text, cut), {}};
    // Legacy text reads as the search engine read it, so the preview and the
    // match snippets show the same characters.
    if (std::optional<QString> text = decodeLegacyText(view))
        return {cutToLimit(*text, cut), {}};
    return {{}, encodingError};
}

} // namespace kv::TextPreview

namespace kv {

void TextPreviewLoaderModel::clearResult()
{
    m_content.clear();
    m_error.clear();
}

void TextPreviewLoaderModel::startLoad(const QString& path)
{
    load([path](const std::atomic<bool>&) { return TextPreview::load(path); },
         [this](TextPreview::Result result) {
             m_content = result.content;
             m_error = result.errorMsg;
         });
}

} // namespace kv
