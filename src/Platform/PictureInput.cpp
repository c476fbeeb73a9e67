#include "Platform/PictureInput.h"

#include "Platform/RegularFile.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QIODevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zlib.h>

namespace kv {

namespace {

// A picture held in a data: URL may itself be an SVG document; nesting
// beyond this is refused.
constexpr int maxNesting = 3;

bool isGzip(const QByteArray& bytes) { return bytes.size() >= 2 && uchar(bytes[0]) == 0x1f && uchar(bytes[1]) == 0x8b; }

// The unpacked bytes of a gzip stream, empty when damaged or over the limit.
QByteArray gunzip(const QByteArray& packed)
{
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = uInt(packed.size());
    QByteArray out;
    int status = Z_OK;
    while (status == Z_OK) {
        const qsizetype at = out.size();
        if (at > Svg::maxDocumentBytes)
            break;
        out.resize(at + (qsizetype(64) << 10));
        z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
        z.avail_out = uInt(out.size() - at);
        status = inflate(&z, Z_NO_FLUSH);
        out.resize(out.size() - qsizetype(z.avail_out));
    }
    inflateEnd(&z);
    return status == Z_STREAM_END && out.size() <= Svg::maxDocumentBytes ? out : QByteArray();
}

QByteArray cleaned(const QByteArray& document, int depth);

// The picture a data: URL holds, as Qt's SVG reader will be able to decode it
// (an SVG picture cleaned in turn); empty when there is none. Qt reads a
// data: URL it cannot decode as a file name, so only a decodable one is kept.
QByteArray pictureOfDataUrl(QStringView url, int depth)
{
    if (!url.startsWith(u"data:", Qt::CaseInsensitive))
        return {};
    const qsizetype comma = url.indexOf(u',');
    if (comma < 0)
        return {};
    const QStringView header = url.mid(5, comma - 5).trimmed();
    const QByteArray payload = url.mid(comma + 1).toLatin1();
    QByteArray bytes;
    if (header.endsWith(u";base64", Qt::CaseInsensitive)) {
        auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return {};
        bytes = std::move(*decoded);
    } else {
        bytes = QByteArray::fromPercentEncoding(payload);
    }
    if (Svg::mayBeSvg(bytes)) {
        bytes = cleaned(bytes, depth + 1);
        if (bytes.isEmpty())
            return {};
    }
    return QImage::fromData(bytes).isNull() ? QByteArray() : bytes;
}

// The value an attribute keeps; null when it is dropped.
QString keptValue(QStringView element, const QXmlStreamAttribute& attribute, int depth)
{
    const QStringView value = attribute.value();
    if (attribute.name() != u"href")
        return value.toString();
    if (element == u"image") {
        const QByteArray picture = pictureOfDataUrl(value.trimmed(), depth);
        if (picture.isEmpty())
            return {};
        return QStringLiteral("data:application/octet-stream;base64,") + QString::fromLatin1(picture.toBase64());
    }
    // A part of this document (a gradient, a shape for <use>).
    return value.trimmed().startsWith(u'#') ? value.toString() : QString();
}

QByteArray cleaned(const QByteArray& given, int depth)
{
    if (depth > maxNesting || given.size() > Svg::maxDocumentBytes)
        return {};
    const QByteArray document = isGzip(given) ? gunzip(given) : given;
    if (document.isEmpty())
        return {};
    QXmlStreamReader in(document);
    QByteArray out;
    QXmlStreamWriter w(&out);
    while (!in.atEnd()) {
        switch (in.readNext()) {
        case QXmlStreamReader::StartDocument:
            w.writeStartDocument();
            break;
        case QXmlStreamReader::EndDocument:
            w.writeEndDocument();
            break;
        case QXmlStreamReader::StartElement: {
            QList<std::pair<QString, QString>> kept;
            bool dropped = false;
            for (const QXmlStreamAttribute& a : in.attributes()) {
                QString value = keptValue(in.name(), a, depth);
                if (value.isNull())
                    dropped = true;
                else
                    kept.append({a.qualifiedName().toString(), std::move(value)});
            }
            // A picture left without its source would only be warned about.
            if (dropped && in.name() == u"image") {
                in.skipCurrentElement();
                break;
            }
            w.writeStartElement(in.qualifiedName().toString());
            for (const QXmlStreamNamespaceDeclaration& ns : in.namespaceDeclarations()) {
                const QString prefix = ns.prefix().toString();
                w.writeAttribute(prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix,
                                 ns.namespaceUri().toString());
            }
            for (const auto& [name, value] : kept)
                w.writeAttribute(name, value);
            break;
        }
        case QXmlStreamReader::EndElement:
            w.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (in.isCDATA())
                w.writeCDATA(in.text().toString());
            else
                w.writeCharacters(in.text().toString());
            break;
        default:
            // The DTD and its entities, unresolved entity references,
            // processing instructions (style sheets by name) and comments.
            break;
        }
        if (out.size() > Svg::maxDocumentBytes)
            return {};
    }
    return in.hasError() ? QByteArray() : out;
}

} // namespace

namespace Svg {

bool mayBeSvg(const QByteArray& head)
{
    if (isGzip(head))
        return true;
    // Qt's SVG reader looks at the first 64 bytes, by one release anywhere
    // in them and by another at the start of their text (decoded by its
    // byte-order mark, spaces trimmed): either look is taken here.
    static const char* const markers[] = {"<?xml", "<svg", "<!--", "<!DOCTYPE svg"};
    QByteArray bytes = head.left(64);
    QStringDecoder decode(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    const QString text = QString(decode(bytes)).trimmed();
    // The zero bytes of UTF-16 and UTF-32 left out, the markers show there too.
    bytes.replace('\0', QByteArray());
    for (const char* marker : markers)
        if (bytes.contains(marker) || text.startsWith(QLatin1String(marker)))
            return true;
    return false;
}

QByteArray withoutExternalReferences(const QByteArray& document) { return cleaned(document, 0); }

QByteArray readDocument(const QString& path)
{
    QFile file;
    const bool opened = path.startsWith(QLatin1String(":/")) ? (file.setFileName(path), file.open(QIODevice::ReadOnly))
                                                            : RegularFile::openForReading(file, path);
    if (!opened)
        return {};
    const QByteArray document = file.read(maxDocumentBytes + 1);
    return document.size() > maxDocumentBytes ? QByteArray() : withoutExternalReferences(document);
}

} // namespace Svg

PictureInput::PictureInput(QIODevice* device, const QByteArray& format)
{
    if (!device)
        return;
    const bool svgByName = format == "svg" || format == "svgz";
    if (!svgByName && !Svg::mayBeSvg(device->peek(64))) {
        m_reader.setDevice(device);
        m_reader.setFormat(format);
        return;
    }
    m_clean.setData(Svg::withoutExternalReferences(device->read(Svg::maxDocumentBytes + 1)));
    m_clean.open(QIODevice::ReadOnly);
    m_reader.setDevice(&m_clean);
    m_reader.setFormat("svg");
}

PictureFile::PictureFile(const QString& path, int openFlags)
    : m_input(RegularFile::openForReading(m_file, path, nullptr, openFlags) ? &m_file : nullptr,
              QFileInfo(path).suffix().toLower().toLatin1())
{
    m_input.reader().setAutoTransform(true);
}

PictureFile::PictureFile(UniqueFd fd, const QString& name)
    : m_input(RegularFile::adopt(m_file, std::move(fd)) ? &m_file : nullptr, QFileInfo(name).suffix().toLower().toLatin1())
{
    m_input.reader().setAutoTransform(true);
}

namespace {

bool turnsSideways(QImageReader& reader) { return reader.transformation() & QImageIOHandler::TransformationRotate90; }

} // namespace

QSize PictureFile::size()
{
    const QSize stored = reader().size();
    return stored.isValid() && turnsSideways(reader()) ? stored.transposed() : stored;
}

QImage PictureFile::read(const QSize& box)
{
    QImageReader& r = reader();
    if (box.width() > 0 || box.height() > 0) {
        constexpr int unbounded = 1 << 20;
        QSize bound(box.width() > 0 ? box.width() : unbounded, box.height() > 0 ? box.height() : unbounded);
        const QSize stored = r.size();
        // The reader scales the stored picture, then turns it.
        if (turnsSideways(r))
            bound.transpose();
        if (stored.isValid() && (stored.width() > bound.width() || stored.height() > bound.height()))
            r.setScaledSize(stored.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    return r.read();
}

QImage PictureFile::readFitted(const QSize& box)
{
    QImageReader& r = reader();
    const QSize stored = r.size();
    if (stored.isValid() && !box.isEmpty()) {
        // The reader scales the stored picture, then turns it.
        const QSize bound = turnsSideways(r) ? box.transposed() : box;
        r.setScaledSize(stored.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    return r.read();
}

} // namespace kv
