#pragma once

#include "Platform/Background.h"

#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <functional>

// Thumbnails of files through the freedesktop thumbnail cache
// ($XDG_CACHE_HOME/thumbnails): a valid cached picture first, else one made
// here (images decoded at the size asked, a PDF's first page), which is then
// written to the cache for every program that shares it.
namespace kv::Thumbnails {

// The cache's URI of a file as GLib writes it (g_filename_to_uri): the
// path's bytes after "file://", percent-encoded.
QByteArray uriFor(const QString& path);
// The cache file of `path` in one size folder ("normal", "large",
// "x-large", "xx-large"): the URI's MD5 in hex, ".png".
QString cachePath(const QString& path, const QString& sizeName);
// The size folder that holds pictures with `edge` pixels on their long side.
QString sizeNameFor(int edge);

// A cached thumbnail of `path` at least `edge` pixels on its long side (or
// as large as the file), checked against the file's URI and time; null when none.
QImage cached(const QString& path, int edge);
// Writes `image` as the thumbnail of `path` (a temporary file renamed into
// place, readable by the owner only). False when it cannot be written.
bool store(const QString& path, const QImage& image, int edge);

// The first page of a PDF rendered to fit `edge` pixels; null when the
// file does not open or has no page.
QImage renderPdfPage(const QString& path, int page, const QSize& size);
QSizeF pdfPageSize(const QString& path, int page);

// A thumbnail of at most `edge` pixels: the cache, then an image decoded at
// that size, then a PDF's first page; null when none can be made.
QImage thumbnail(const QString& path, int edge);

// The image source "image://thumbnail/<path>" for a path, its bytes
// percent-encoded, so that a name that is not UTF-8 arrives whole.
QString imageSource(const QString& path);
// The same for one page of a PDF: "image://pdfpage/<page>/<path>".
QString pdfPageSource(int page, const QString& path);

// The picture file at `path` itself, read only if it is a regular file,
// decoded to fit `box` when given (else whole); null when it cannot be read.
QImage picture(const QString& path, const QSize& box = {});
// Its image source, "image://thumbnail/picture/<path>": pictures of the
// user's files reach QML through here, never by a file URL, which Qt Quick's
// loader would open by name and wait on were a named pipe put there.
QString pictureSource(const QString& path);

} // namespace kv::Thumbnails

class QPdfDocument;

namespace kv::Pdf {

// Runs `use` with the PDF at `path` open, under the one lock that keeps
// pdfium to one thread at a time; false (and `use` not run) when the file
// does not open as a PDF.
bool withDocument(const QString& path, const std::function<void(QPdfDocument&)>& use);

} // namespace kv::Pdf

namespace kv {

// "image://thumbnail/<percent-encoded path>": a file's thumbnail, made off
// the main thread. A single transparent pixel means no preview.
// "image://thumbnail/picture/<percent-encoded path>": the picture itself
// (see Thumbnails::picture); one that cannot be read is an error.
// An image provider that draws on a pool of its own and waits for it when it
// goes. Qt Quick keeps a provider beyond its engine while a response is
// out, so its pool is a WorkerPool: no picture is drawn once the
// application object begins to go.
class PooledImageProvider : public QQuickAsyncImageProvider {
public:
    PooledImageProvider();
    ~PooledImageProvider() override;

protected:
    QQuickImageResponse* start(std::function<QImage()> work, QString failure = {});

private:
    WorkerPool m_pool;
};

class ThumbnailImageProvider : public PooledImageProvider {
public:
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;
};

// "image://pdfpage/<page>/<percent-encoded path>": one page of a PDF
// rendered at the size asked, off the main thread.
class PdfPageImageProvider : public PooledImageProvider {
public:
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;
};

} // namespace kv
