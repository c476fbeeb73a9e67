/*
 * Decides what a card shows for a file: an archive's entries, a picture, a folder or a loading
 * state. The model derives that state from what it has loaded, so each path starts empty and
 * load() fills in either the list or an image address. Archives are listed in the background under
 * a ticket that a path change makes stale, while other files get their image address at once. Demo
 * mode takes a separate route, using a pack's picture if it can be read and otherwise invented
 * entries or pictures drawn by the image provider at the end.
 */
#include "Flickdeck/FlickdeckPreview.h"

#include "Demo/DemoDataService.h"
#include "Format/FileKinds.h"
#include "Format/NameText.h"
#include "ImportantItems/ArchiveListing.h"
#include "Platform/Background.h"
#include "Platform/DebugLogger.h"
#include "Platform/PictureInput.h"
#include "Platform/Thumbnails.h"

#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QUrl>

namespace kv::FlickdeckPreviewRules {

namespace {
QString lowerExtension(const QString& name) { return FileKinds::extension(name); }
} // namespace

// Nothing and an empty list mean different things: nothing makes the model fall back to a picture,
// while an archive holding only folders gives an empty list and still shows as an archive.
std::optional<QStringList> listArchiveContents(const QString& path)
{
    // One list decides both which cards try a listing and what is listed:
    // the file-kind table's.
    if (FileKinds::kindOf(path, FileKinds::CardListing) != FileKinds::Kind::Archive)
        return std::nullopt;
    const QString e = lowerExtension(path);
    // A lone gzip file holds one file; only a .tar.gz (spelt so) is opened.
    if (e == QLatin1String("gz") && !path.endsWith(QLatin1String(".tar.gz"))) {
        // The name is taken from the file's own name without opening it: notes.txt.gz gives
        // "Content: notes.txt".
        const QString name = QFileInfo(path).fileName();
        return QStringList{QStringLiteral("Content: ") + name.left(name.lastIndexOf(QLatin1Char('.')))};
    }
    const ArchiveListing::Listing listing = ArchiveListing::list(path);
    if (!listing.ok)
        return std::nullopt;
    QStringList out;
    for (const QString& n : listing.firstNames) {
        // Skipped before counting, so folders don't use up the places of the files after them.
        if (n.isEmpty() || n.endsWith(QLatin1Char('/')))
            continue;
        out << NameText::oneLine(n);
        if (out.size() == shownArchiveEntries)
            break;
    }
    return out;
}

QStringList generateFakeArchiveContents(QRandomGenerator& random)
{
    static const QStringList exts = {"jpg", "png", "mov", "pdf", "docx", "css", "js"};
    // The upper bound is exclusive, so 35 is the largest count.
    const int n = random.bounded(12, 36);
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("File_%1.%2").arg(i).arg(exts[random.bounded(int(exts.size()))]);
    return out;
}

// Draws a heading bar, text lines of random length and a thin border. At 600x800 the lines are 240
// to 520 wide, so they end at least 40 before the right edge.
QImage createDocumentPreviewImage(const QSize& size, QRandomGenerator& random)
{
    const int W = size.width(), H = size.height();
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    const QColor gray(142, 142, 147);
    QColor fill = gray;
    fill.setAlphaF(0.3);
    // The page is drawn with its origin at the bottom left, y upwards.
    const auto rect = [H](double x, double y, double w, double h) { return QRectF(x, H - y - h, w, h); };
    p.fillRect(rect(40, H - 100, W - 80, 40), fill);
    const double lo = 0.4 * W, hi = W - 80;
    // On a page narrower than about 134 pixels the range would be reversed, so the text lines are
    // left out.
    if (hi >= lo) {
        for (double y = H - 180; y > 100; y -= 24)
            p.fillRect(rect(40, y, lo + random.generateDouble() * (hi - lo), 12), fill);
    }
    QColor stroke = gray;
    stroke.setAlphaF(0.2);
    p.setPen(QPen(stroke, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0, 0, W, H));
    return img;
}

// Paints sky, sea and sun in that order, so the half-transparent sun blends with the sky behind
// it. At 800x600 the horizon is 390 from the top.
QImage createVacationPhotoImage(const QSize& size)
{
    const double W = size.width(), H = size.height();
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Sky from the horizon (0.35 H from the bottom) to the top.
    QLinearGradient sky(0, H - 0.35 * H, 0, 0);
    sky.setColorAt(0, QColor::fromRgbF(0.9, 0.4, 0.2));
    sky.setColorAt(0.5, QColor::fromRgbF(0.7, 0.3, 0.5));
    sky.setColorAt(1, QColor::fromRgbF(0.2, 0.2, 0.5));
    p.fillRect(QRectF(0, 0, W, 0.65 * H), sky);
    // Runs from the bottom edge up to the horizon, so stop 0 is the nearest water and stop 1 meets
    // the sky.
    QLinearGradient sea(0, H, 0, H - 0.35 * H);
    sea.setColorAt(0, QColor::fromRgbF(0.0, 0.3, 0.4));
    sea.setColorAt(1, QColor::fromRgbF(0.1, 0.4, 0.5));
    p.fillRect(QRectF(0, 0.65 * H, W, 0.35 * H), sea);
    QColor sun = QColor::fromRgbF(1.0, 0.8, 0.3);
    sun.setAlphaF(0.8);
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    // The box is flipped from bottom-left coordinates as well. At 800x600 it starts at x = 520, y
    // = 290 and ends at y = 370, 20 above the horizon.
    p.drawEllipse(QRectF(0.7 * W - 40, H - (0.45 * H - 40) - 80, 80, 80));
    return img;
}

// Stop 0 is at the bottom edge. The new image's pixels are uninitialised, and the fill over the
// whole rectangle is what sets them.
QImage createGradientImage(const QSize& size, const QColor& bottom, const QColor& top)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    QLinearGradient g(0, size.height(), 0, 0);
    g.setColorAt(0, bottom);
    g.setColorAt(1, top);
    p.fillRect(img.rect(), g);
    return img;
}

QString iconForFilename(const QString& name)
{
    using FileKinds::Kind;
    // Tested before the kind table, so an entry without an extension gets the folder symbol
    // whatever its name.
    if (lowerExtension(name).isEmpty())
        return QStringLiteral("folder.fill");
    switch (FileKinds::kindOf(name, FileKinds::CardNameIcon)) {
    case Kind::Image: return QStringLiteral("photo");
    case Kind::Video: return QStringLiteral("film");
    case Kind::Pdf:
    case Kind::Document:
    case Kind::Text: return QStringLiteral("doc.text");
    case Kind::Code: return QStringLiteral("chevron.left.forwardslash.chevron.right");
    default: return QStringLiteral("doc");
    }
}

// The order is fixed: symbol, first colour, second colour. An eight-digit Qt colour name puts
// alpha first, so the last grey is the same grey at 60 percent opacity.
QStringList iconAndColors(const QString& e)
{
    using FileKinds::Kind;
    switch (FileKinds::kindOfExtension(e, FileKinds::CardPlaceholder)) {
    case Kind::Image: return {QStringLiteral("photo.fill"), QStringLiteral("#FF375F"), QStringLiteral("#BF5AF2")};
    case Kind::Video: return {QStringLiteral("film.fill"), QStringLiteral("#BF5AF2"), QStringLiteral("#5E5CE6")};
    case Kind::Pdf: return {QStringLiteral("doc.text.fill"), QStringLiteral("#FF453A"), QStringLiteral("#FF9F0A")};
    case Kind::Archive: return {QStringLiteral("doc.zipper"), QStringLiteral("#FF9F0A"), QStringLiteral("#FFD60A")};
    default: return {QStringLiteral("doc.fill"), QStringLiteral("#8E8E93"), QStringLiteral("#998E8E93")};
    }
}

bool isPageLike(const QString& e) { return FileKinds::kindOfExtension(e, FileKinds::CardPage) != FileKinds::Kind::None; }

} // namespace kv::FlickdeckPreviewRules

namespace kv {

using namespace FlickdeckPreviewRules;

FlickdeckPreviewModel::~FlickdeckPreviewModel() = default;

// Clears the loaded state before the signals go out, so a listener never reads the old picture
// with the new path. If the path changes twice before the event loop runs, the second change finds
// m_started already false and queues nothing; the one queued load reads the newest path.
void FlickdeckPreviewModel::setPath(const QString& p)
{
    if (p == m_path)
        return;
    m_path = p;
    // What was loaded belongs to the old file, and so does a load still on
    // its way: start again for the new one.
    const bool wasStarted = m_started;
    // Makes the tickets already handed out stale, so a listing still running can't deliver its
    // result to the new path.
    m_load.supersede();
    m_fileList.reset();
    m_image.clear();
    m_started = false;
    m_demo = false;
    emit inputChanged();
    emit stateChanged();
    // Queued, so that a thumbnail name changing with the path is in place.
    if (wasStarted)
        QMetaObject::invokeMethod(this, &FlickdeckPreviewModel::load, Qt::QueuedConnection);
}

// Announces the change without loading again; the name is read when a demo load runs.
void FlickdeckPreviewModel::setThumbnail(const QString& t)
{
    if (t == m_thumbnail)
        return;
    m_thumbnail = t;
    emit inputChanged();
}

void FlickdeckPreviewModel::setHasThumbnail(bool on)
{
    if (on == m_hasThumbnail)
        return;
    m_hasThumbnail = on;
    emit inputChanged();
}

QString FlickdeckPreviewModel::extension() const { return lowerExtension(m_path); }
bool FlickdeckPreviewModel::pageLike() const { return isPageLike(extension()); }
QStringList FlickdeckPreviewModel::placeholder() const { return iconAndColors(extension()); }

// A path without an extension counts as a folder without asking the disk.
bool FlickdeckPreviewModel::isFolder() const
{
    if (extension().isEmpty())
        return true;
    // A link to a folder is a link, not the folder.
    const QFileInfo info(m_path);
    return !info.isSymLink() && info.isDir();
}

// The order matters: a loaded list or picture wins, and the disk is asked about a folder only when
// neither is there. An empty list still counts as loaded, because the optional is set.
QString FlickdeckPreviewModel::kind() const
{
    if (m_fileList)
        return QStringLiteral("archive");
    if (!m_image.isEmpty())
        return QStringLiteral("image");
    if (!m_path.isEmpty() && isFolder())
        return QStringLiteral("folder");
    return QStringLiteral("loading");
}

void FlickdeckPreviewModel::load()
{
    // Makes repeated calls harmless: a path is loaded once, and a folder or an already filled card
    // is not loaded at all. setPath() clears m_started to allow the next load.
    if (m_started || m_path.isEmpty() || kind() != QLatin1String("loading"))
        return;
    m_started = true;
    m_demo = DemoDataService::isDemoMode();
    if (m_demo) {
        loadDemo();
        return;
    }
    // A scanned name that is now a link shows as a link: what it points at
    // (another's private file, a named pipe) is never read for the card.
    if (QFileInfo(m_path).isSymLink()) {
        imageFailed();
        return;
    }
    // The background job gets its own copy, because m_path may change while it runs.
    const QString path = m_path;
    if (FileKinds::kindOf(path, FileKinds::CardListing) != FileKinds::Kind::Archive) {
        m_image = Thumbnails::imageSource(path);
        emit stateChanged();
        return;
    }
    // Taken before the job starts, so that it stands for this path. The worker checks it before
    // reading, and ifCurrent checks it again before the result touches the model.
    const Latest::Ticket load = m_load.current();
    runInBackground(
        this,
        [load, path]() -> std::optional<QStringList> {
            if (!load.isCurrent())
                return std::nullopt;  // the card is gone: nothing to read for it
            return listArchiveContents(path);
        },
        load.ifCurrent([this, path](const std::optional<QStringList>& entries) {
            // An archive that can't be listed gets an image address like other files, so the card
            // still leaves the loading state.
            if (entries)
                m_fileList = entries;
            else
                m_image = Thumbnails::imageSource(path);
            emit stateChanged();
        }));
}

void FlickdeckPreviewModel::loadDemo()
{
    DebugLogger::log(QStringLiteral("CardView: loadPreview for ") + QFileInfo(m_path).fileName());
    if (!m_hasThumbnail) {
        DebugLogger::log(QStringLiteral("CardView: No thumbnail property set."));
    } else {
        DebugLogger::log(QStringLiteral("CardView: Found thumbnail prop: ") + m_thumbnail);
        const std::optional<QUrl> asset = DemoDataService::shared().profile().resolveAssetPath(m_thumbnail);
        if (!asset) {
            DebugLogger::log(QStringLiteral("CardView: Could not resolve asset path."));
        } else {
            const QString file = asset->toLocalFile();
            DebugLogger::log(QStringLiteral("CardView: Resolved to ") + file + QStringLiteral(". Exists: ") +
                             (QFileInfo::exists(file) ? QStringLiteral("true") : QStringLiteral("false")));
            if (PictureFile(file).reader().canRead()) {
                DebugLogger::log(QStringLiteral("CardView: SUCCESS. Image loaded."));
                // A pack's picture in our data folder is still a file a pack
                // could make anything: it reaches QML through the picture
                // provider, never as a file URL.
                m_image = asset->isLocalFile() ? Thumbnails::pictureSource(file) : asset->toString();
                emit stateChanged();
                return;
            }
            DebugLogger::log(QStringLiteral("CardView: FAILURE. NSImage init returned nil."));
        }
    }
    const QString e = extension();
    using FileKinds::Kind;
    const Kind kind = FileKinds::kindOfExtension(e, FileKinds::CardDemo);
    if (kind == Kind::Archive)
        m_fileList = generateFakeArchiveContents(*QRandomGenerator::global());
    else if (kind == Kind::Pdf || kind == Kind::Document || kind == Kind::Text)
        m_image = QStringLiteral("image://flickdeckdemo/document/600x800");
    else if (kind == Kind::Image)
        m_image = QStringLiteral("image://flickdeckdemo/vacation/800x600");
    else if (kind == Kind::Video)
        m_image = QStringLiteral("image://flickdeckdemo/video/800x450");
    else
        m_image = QStringLiteral("image://flickdeckdemo/other/600x800");
    emit stateChanged();
}

namespace {
// Shared by isIcon() and imageFailed(), so that an address built by one is recognised by the
// other.
const QString iconScheme = QStringLiteral("image://fileicon/");
}

bool FlickdeckPreviewModel::isIcon() const { return m_image.startsWith(iconScheme); }

void FlickdeckPreviewModel::imageFailed()
{
    // Encoding keeps slashes, spaces and # from being read as parts of the address: "/a b#1"
    // becomes "%2Fa%20b%231".
    const QString icon = iconScheme + QString::fromUtf8(QUrl::toPercentEncoding(m_path));
    // If the icon itself fails to load, setting it again would only repeat the signal.
    if (m_image == icon)
        return;
    m_image = icon;
    emit stateChanged();
}

// Splits an id such as vacation/800x600 into the kind and the size. The requested size is ignored,
// so the picture has the dimensions given in the address.
QImage FlickdeckDemoImageProvider::requestImage(const QString& id, QSize* size, const QSize&)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    // value() gives an empty string for a missing part and toInt() turns that into 0, so a bare
    // "document" or "document/800" ends up with the 600x800 default below.
    const QStringList dims = parts.value(1).split(QLatin1Char('x'));
    QSize s(dims.value(0).toInt(), dims.value(1).toInt());
    if (s.isEmpty())
        s = QSize(600, 800);
    QImage img;
    const QString kind = parts.value(0);
    if (kind == QLatin1String("document"))
        img = createDocumentPreviewImage(s, *QRandomGenerator::global());
    else if (kind == QLatin1String("vacation"))
        img = createVacationPhotoImage(s);
    else if (kind == QLatin1String("video"))
        img = createGradientImage(s, QColor("#5E5CE6"), Qt::black);
    else
        img = createGradientImage(s, QColor("#40C8E0"), QColor("#64D2FF"));
    // The caller may pass no size pointer.
    if (size)
        *size = img.size();
    return img;
}

} // namespace kv
