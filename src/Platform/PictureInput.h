#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include "Platform/UniqueFd.h"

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

// A picture file of the user's, the one way such a file is read: opened as a
// regular file only (RegularFile, so a pipe put at the name is never waited
// on), read from that descriptor through PictureInput, the extension hinting
// the format, and a photo turned upright by its EXIF orientation. size()
// and read() agree: both are of the turned picture.
class PictureFile {
public:
    // `openFlags` adds open flags (O_NOFOLLOW).
    explicit PictureFile(const QString& path, int openFlags = 0);
    // A file already opened and checked by RegularFile (openBeneath); `name`
    // hints the format by its extension.
    PictureFile(UniqueFd fd, const QString& name);
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    bool isOpen() const { return m_file.isOpen(); }
    // For what the reader tells (canRead, format); reads go through read().
    QImageReader& reader() { return m_input.reader(); }
    // The size of the picture as it is shown, turned; invalid when unknown.
    QSize size();
    // The picture, turned; when `box` has a side above 0 (the other
    // unbounded), shrunk to fit it, never enlarged. Null when it cannot be read.
    QImage read(const QSize& box = {});
    // The picture, turned, fitted into `box` whether that shrinks or enlarges
    // it (a drawing is drawn at that size); null when it cannot be read.
    QImage readFitted(const QSize& box);

private:
    QFile m_file;
    PictureInput m_input;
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

// The SVG document in the file at `path` for an SVG renderer: opened as a
// regular file (one of the program's own resources, ":/…", as it is), at
// most maxDocumentBytes read, and cleaned by withoutExternalReferences. Empty
// when it cannot be read.
QByteArray readDocument(const QString& path);

} // namespace Svg

} // namespace kv
