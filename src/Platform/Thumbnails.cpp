#include "Platform/Thumbnails.h"

#include "Platform/HeifImage.h"
#include "Platform/RegularFile.h"
#include "Platform/Paths.h"
#include "Platform/PictureInput.h"
#include "Platform/PngChunks.h"
#include "Platform/PrivateFiles.h"
#include "Platform/VideoFrame.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QMutex>
#include <QPainter>
#include <QPdfDocument>
#include <QUuid>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::Thumbnails {

namespace {

// Phone photos are HEIC.
[[maybe_unused]] const bool heifReadable = (HeifImage::install(), true);

struct SizeFolder {
    const char* name;
    int edge;
};
constexpr SizeFolder sizeFolders[] = {{"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};

QString cacheRoot() { return QDir(Paths::cacheHome()).filePath(QStringLiteral("thumbnails")); }

qint64 mtimeOf(const QString& path, qint64* size = nullptr)
{
    struct stat st {};
    if (::stat(Paths::toNative(path).constData(), &st) != 0)
        return -1;
    if (size)
        *size = st.st_size;
    return st.st_mtime;
}

// What the URI of a path keeps as it is: the characters that GLib's
// g_filename_to_uri() leaves alone, so that the cache names and the URIs
// we write are those of every other program sharing the cache.
bool keptInUri(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',':
    case '-': case '.': case '/': case ':': case '=': case '@': case '_': case '~':
        return true;
    default:
        return false;
    }
}

bool isInsideCache(const QString& path)
{
    return QFileInfo(path).absoluteFilePath().startsWith(cacheRoot() + QLatin1Char('/'));
}

// Writes `bytes` as `name` in `folder`: a new file beside it, renamed over
// the name, both from the folder's descriptor. The cache is shared with
// every other program, so anything but a regular file at the name (a link
// planted to lead the write elsewhere, a folder, a pipe) is left alone and
// nothing is written.
bool writeBeside(const QString& folder, const QByteArray& name, const QByteArray& bytes)
{
    const PrivateFiles::TrustedFolder dir = PrivateFiles::openTrusted(folder);
    if (!dir.isOpen())
        return false;
    struct stat st {};
    if (::fstatat(dir.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? !S_ISREG(st.st_mode) : errno != ENOENT)
        return false;
    const QByteArray temp = '.' + name + '.' + QUuid::createUuid().toString(QUuid::Id128).left(8).toLatin1() + ".tmp";
    const UniqueFd fd(::openat(dir.fd(), temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        return false;
    ::fchmod(fd.get(), 0600);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd.get(), data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data += n;
        left -= n;
    }
    // rename() replaces the name itself; it never writes through a link.
    if (left > 0 || ::renameat(dir.fd(), temp.constData(), dir.fd(), name.constData()) != 0) {
        ::unlinkat(dir.fd(), temp.constData(), 0);
        return false;
    }
    return true;
}

} // namespace

QByteArray uriFor(const QString& path)
{
    // The path's own bytes, so a name that is not UTF-8 keeps them.
    const QByteArray bytes = Paths::toNative(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    static const char hex[] = "0123456789ABCDEF";
    QByteArray uri("file://");
    uri.reserve(7 + bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (keptInUri(c)) {
            uri.append(ch);
        } else {
            uri.append('%');
            uri.append(hex[c >> 4]);
            uri.append(hex[c & 0xF]);
        }
    }
    return uri;
}

QString cachePath(const QString& path, const QString& sizeName)
{
    const QByteArray md5 = QCryptographicHash::hash(uriFor(path), QCryptographicHash::Md5).toHex();
    return cacheRoot() + QLatin1Char('/') + sizeName + QLatin1Char('/') + QString::fromLatin1(md5) +
           QStringLiteral(".png");
}

QString sizeNameFor(int edge)
{
    for (const SizeFolder& f : sizeFolders)
        if (edge <= f.edge)
            return QString::fromLatin1(f.name);
    return QStringLiteral("xx-large");
}

QImage cached(const QString& path, int edge)
{
    const qint64 mtime = mtimeOf(path);
    if (mtime < 0)
        return {};
    const QByteArray uri = uriFor(path);
    for (const SizeFolder& f : sizeFolders) {
        if (f.edge < edge && f.edge != 1024)
            continue;
        // The keys are read from the decoded image: the reader's own text
        // lookup splits keys at ':' and cannot see "Thumb::URI".
        // The cache is shared with every other program: only a regular
        // file is read there, never one a link at the name leads to.
        const QImage image = PictureFile(cachePath(path, QString::fromLatin1(f.name)), O_NOFOLLOW).read();
        // A stale or foreign entry is ignored, never trusted.
        if (image.isNull() || image.text(QStringLiteral("Thumb::URI")).toUtf8() != uri ||
            image.text(QStringLiteral("Thumb::MTime")).toLongLong() != mtime)
            continue;
        return image;
    }
    return {};
}

bool store(const QString& path, const QImage& image, int edge)
{
    qint64 fileSize = 0;
    const qint64 mtime = mtimeOf(path, &fileSize);
    if (image.isNull() || mtime < 0 || isInsideCache(path))
        return false;
    const QString target = cachePath(path, sizeNameFor(edge));
    const QString folder = QFileInfo(target).absolutePath();
    if (!PrivateFiles::ensureFolder(folder))
        return false;
    ::chmod(QFile::encodeName(cacheRoot()).constData(), 0700);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    QByteArray plain;
    {
        QBuffer buffer(&plain);
        buffer.open(QIODevice::WriteOnly);
        QImage bare = image;
        for (const QString& key : bare.textKeys())
            bare.setText(key, {});
        QImageWriter writer(&buffer, "png");
        if (!writer.write(bare))
            return false;
    }
    // The keys go in as plain tEXt chunks: Qt's writer compresses a long
    // URI into zTXt, and GLib then takes the thumbnail for invalid.
    const QByteArray png = PngChunks::withTextChunks(plain, {{"Thumb::URI", uriFor(path)},
                                                             {"Thumb::MTime", QByteArray::number(mtime)},
                                                             {"Thumb::Size", QByteArray::number(fileSize)},
                                                             {"Software", "Kestrelvault"}});
    if (png.isEmpty())
        return false;
    return writeBeside(folder, Paths::toNative(QFileInfo(target).fileName()), png);
}

namespace {

// pdfium is not safe to use from two threads at once. The last document
// stays open, so the pages of one PDF are not each opened afresh.
// A page on white paper: PDF renderers leave the page transparent where
// nothing is drawn, and black text would vanish on a dark view.
QImage onPaper(const QImage& page)
{
    if (page.isNull() || !page.hasAlphaChannel())
        return page;
    QImage paper(page.size(), QImage::Format_ARGB32_Premultiplied);
    paper.fill(Qt::white);
    QPainter(&paper).drawImage(0, 0, page);
    return paper;
}

bool isPdfName(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
}

QMutex& pdfMutex()
{
    static QMutex m;
    return m;
}

QPdfDocument* openPdf(const QString& path)
{
    // Never destroyed at exit: pdfium's own statics may be gone by then.
    static QPdfDocument* doc = nullptr;
    static QString openPath;
    static qint64 openTime = -1;
    const qint64 mtime = mtimeOf(path);
    static QFile* file = nullptr;
    if (doc && openPath == path && openTime == mtime)
        return doc;
    delete doc;
    delete file;
    doc = nullptr;
    openPath.clear();
    // Read through our own descriptor: the name may not be UTF-8, and a
    // preview must not change the file's "Last Opened" date.
    file = new QFile;
    if (!RegularFile::openForReading(*file, path, nullptr, O_NOFOLLOW))
        return nullptr;
    doc = new QPdfDocument;
    doc->load(file);
    if (doc->status() != QPdfDocument::Status::Ready) {
        delete doc;
        doc = nullptr;
        return nullptr;
    }
    openPath = path;
    openTime = mtime;
    return doc;
}

} // namespace

} // namespace kv::Thumbnails

namespace kv::Pdf {

bool withDocument(const QString& path, const std::function<void(QPdfDocument&)>& use)
{
    QMutexLocker lock(&Thumbnails::pdfMutex());
    QPdfDocument* doc = Thumbnails::openPdf(path);
    if (!doc)
        return false;
    use(*doc);
    return true;
}

} // namespace kv::Pdf

namespace kv::Thumbnails {

QSizeF pdfPageSize(const QString& path, int page)
{
    QMutexLocker lock(&pdfMutex());
    QPdfDocument* doc = openPdf(path);
    if (!doc || page < 0 || page >= doc->pageCount())
        return {};
    return doc->pagePointSize(page);
}

QImage renderPdfPage(const QString& path, int page, const QSize& size)
{
    QMutexLocker lock(&pdfMutex());
    QPdfDocument* doc = openPdf(path);
    if (!doc || page < 0 || page >= doc->pageCount())
        return {};
    const QSizeF points = doc->pagePointSize(page);
    if (points.isEmpty())
        return {};
    const QSize target = points.scaled(QSizeF(size), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    QImage image = doc->render(page, target, options);
    return onPaper(image);
}

QImage thumbnail(const QString& path, int edge)
{
    QImage image = cached(path, edge);
    // Earlier versions cached pages without their paper.
    if (!image.isNull())
        return isPdfName(path) ? onPaper(image) : image;
    {
        PictureFile picture(path, O_NOFOLLOW);
        if (picture.reader().canRead()) {
            image = picture.read(QSize(edge, edge));
            // Qt's own PDF reader draws the page on a transparent ground.
            if (picture.reader().format() == "pdf")
                image = onPaper(image);
        }
    }
    if (image.isNull() && isPdfName(path))
        image = renderPdfPage(path, 0, QSize(edge, edge));
    if (image.isNull() && VideoFrame::isVideo(path))
        image = VideoFrame::grab(path, edge);
    if (!image.isNull())
        store(path, image, edge);
    return image;
}

QString imageSource(const QString& path)
{
    return QStringLiteral("image://thumbnail/") + QString::fromLatin1(Paths::toNative(path).toPercentEncoding());
}

QString pdfPageSource(int page, const QString& path)
{
    return QStringLiteral("image://pdfpage/%1/").arg(page) + QString::fromLatin1(Paths::toNative(path).toPercentEncoding());
}

QImage picture(const QString& path, const QSize& box)
{
    PictureFile picture(path, O_NOFOLLOW);
    if (!picture.reader().canRead())
        return {};
    // A drawing is read at the size asked, as its thumbnail is.
    if (picture.reader().format().startsWith("svg"))
        return thumbnail(path, std::clamp(std::max(box.width(), box.height()), 16, 1024));
    // A box with one side 0 bounds the other side alone, as an image
    // element's sourceSize does.
    return picture.read(box);
}

QString pictureSource(const QString& path)
{
    if (path.isEmpty())
        return {};
    return QStringLiteral("image://thumbnail/picture/") + QString::fromLatin1(Paths::toNative(path).toPercentEncoding());
}

} // namespace kv::Thumbnails

namespace kv {

namespace {

// A path from an image id: percent-decoded to bytes, then read as a name
// is (an id made from text and one made from raw bytes both arrive whole).
QString pathFromId(QStringView encoded)
{
    return Paths::fromNative(QByteArray::fromPercentEncoding(encoded.toUtf8()));
}

} // namespace

namespace {

class Response : public QQuickImageResponse, public QRunnable {
public:
    // `failure`, when given, is the error of a null image.
    explicit Response(std::function<QImage()> work, QString failure = {})
        : m_work(std::move(work)), m_failure(std::move(failure))
    {
        setAutoDelete(false);
    }
    QQuickTextureFactory* textureFactory() const override { return QQuickTextureFactory::textureFactoryForImage(m_image); }
    QString errorString() const override { return m_image.isNull() ? m_failure : QString(); }
    void run() override
    {
        m_image = m_work();
        // Told on the thread that asked, through its event loop: whoever
        // asked connects to finished() only once it has the response, and a
        // picture drawn before that would otherwise go unnoticed.
        QMetaObject::invokeMethod(this, &QQuickImageResponse::finished, Qt::QueuedConnection);
    }

private:
    std::function<QImage()> m_work;
    QString m_failure;
    QImage m_image;
};

} // namespace

PooledImageProvider::PooledImageProvider() { m_pool.setMaxThreadCount(2); }

PooledImageProvider::~PooledImageProvider() { m_pool.waitForDone(); }

QQuickImageResponse* PooledImageProvider::start(std::function<QImage()> work, QString failure)
{
    auto* r = new Response(std::move(work), std::move(failure));
    m_pool.start(r);
    return r;
}

QQuickImageResponse* ThumbnailImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    static const QString pictureId = QStringLiteral("picture/");
    if (id.startsWith(pictureId)) {
        const QString path = pathFromId(QStringView(id).mid(pictureId.size()));
        return start([path, requestedSize] { return Thumbnails::picture(path, requestedSize); },
                     QStringLiteral("The picture could not be read."));
    }
    const QString path = pathFromId(id);
    const int edge = requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : 1024;
    return start([path, edge] {
        QImage image = Thumbnails::thumbnail(path, std::clamp(edge, 16, 1024));
        if (image.isNull()) {
            // "No preview" is one transparent pixel rather than an error, which
            // the image element would print as a warning for every such file.
            image = QImage(1, 1, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
        }
        return image;
    });
}

QQuickImageResponse* PdfPageImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const int page = id.left(slash).toInt();
    const QString path = pathFromId(QStringView(id).mid(slash + 1));
    const QSize size = requestedSize.isValid() ? requestedSize : QSize(1024, 1024);
    return start([path, page, size] { return Thumbnails::renderPdfPage(path, page, size); });
}

} // namespace kv
