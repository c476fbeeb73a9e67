#include "ImportantItems/TextPreview.h"

#include "ImportantItems/PreviewRules.h"
#include "Platform/RegularFile.h"

#include "Search/DocumentText.h"

#include <QFile>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace kv::TextPreview {

namespace {

// Mac OS Roman 0x80-0xFF.
constexpr char16_t macRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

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

QString decodeMacRoman(QByteArrayView bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar c = uchar(bytes[i]);
        d[i] = c < 0x80 ? QChar(c) : QChar(macRomanHigh[c - 0x80]);
    }
    return out;
}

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
    if (!RegularFile::openForReading(file, path, &why))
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
    return {cutToLimit(decodeMacRoman(view), cut), {}};
}

} // namespace kv::TextPreview

namespace kv {

void TextPreviewLoaderModel::setPath(const QString& path)
{
    if (path == m_path)
        return;
    m_path = path;
    emit pathChanged();
    m_loading = true;
    m_content.clear();
    m_error.clear();
    emit stateChanged();
    if (path.isEmpty()) {
        m_load.supersede();
        return;
    }
    runInBackground(this, [path] { return TextPreview::load(path); },
                    m_load.next().ifCurrent([this](TextPreview::Result result) {
                        m_content = result.content;
                        m_error = result.errorMsg;
                        m_loading = false;
                        emit stateChanged();
                    }));
}

} // namespace kv
