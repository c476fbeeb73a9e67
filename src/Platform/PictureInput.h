#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

class QIODevice;

namespace kv {

// A picture reader over a file we opened (RegularFile). Qt's SVG reader opens
// whatever a document names (`<image href>` pictures, style sheets) by name,
// so an SVG document, plain or compressed, reaches it only through
// withoutExternalReferences below; every other picture is read from the
// device as it is. Whether a file is SVG is judged from its content as well as
// from `format` (the extension's hint), since Qt's reader goes by the content
// where the hint names no reader.
class PictureInput {
public:
    // `device` may be null (a file that could not be opened): the reader
    // then reads nothing.
    PictureInput(QIODevice* device, const QByteArray& format);
    PictureInput(const PictureInput&) = delete;
    PictureInput& operator=(const PictureInput&) = delete;

    QImageReader& reader() { return m_reader; }

private:
    QBuffer m_clean;
    QImageReader m_reader;
};

namespace Svg {

// The largest SVG document (after unpacking) that is read.
constexpr qsizetype maxDocumentBytes = qsizetype(32) << 20;

// True when Qt's picture reader could take these first bytes for an SVG
// document (or a compressed one).
bool mayBeSvg(const QByteArray& head);

// `document` (an SVG document, gzip-compressed or not) with nothing left that
// names another file, URL or device: references (`href`, `xlink:href`) other
// than to a part of the document itself are removed, pictures are kept only
// as `data:` URLs that hold a picture, and the DTD (with its entities),
// processing instructions (style sheets) and comments are dropped. Empty when
// it is no well-formed XML or larger than maxDocumentBytes.
QByteArray withoutExternalReferences(const QByteArray& document);

} // namespace Svg

} // namespace kv
