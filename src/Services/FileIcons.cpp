#include "Services/FileIcons.h"

#include "Format/FileKinds.h"
#include "Platform/IconTheme.h"
#include "Platform/Paths.h"
#include "Platform/Workspace.h"

#include <QCache>
#include <QMutex>
#include <QUrl>
#include <functional>

namespace kv::FileIcons {

namespace {

struct Look {
    const char* symbol;
    const char* color;
};

Look lookFor(const QString& path)
{
    using FileKinds::Kind;
    switch (FileKinds::kindOf(path, FileKinds::IconView)) {
    case Kind::Audio: return {"music.note", "pink"};
    case Kind::Video: return {"film", "purple"};
    case Kind::Image: return {"photo", "cyan"};
    case Kind::Pdf: return {"doc.richtext", "red"};
    case Kind::Document:
    case Kind::Text: return {"doc.text", "blue"};
    case Kind::Spreadsheet: return {"tablecells", "blue"};
    case Kind::Presentation: return {"rectangle.split.3x1", "blue"};
    case Kind::Archive: return {"doc.zipper", "gray"};
    case Kind::Code: return {"chevron.left.forwardslash.chevron.right", "blue"};
    default: return {"doc", "blue"};
    }
}

} // namespace

QString symbolForFile(const QString& path) { return QString::fromLatin1(lookFor(path).symbol); }

QString colorForFile(const QString& path) { return QString::fromLatin1(lookFor(path).color); }

QString iconSource(const QString& path)
{
    return QStringLiteral("image://fileicon/") + QString::fromLatin1(Paths::toNative(path).toPercentEncoding());
}

} // namespace kv::FileIcons

namespace kv::FileIcons {

namespace {

// The icon theme's loader is not thread-safe, and most rows of a list share
// a handful of type icons: one lock around the lookups, and their pictures
// kept by name and size.
QMutex& themeMutex()
{
    static QMutex m;
    return m;
}

QImage themeImage(const QString& key, int pixels, const std::function<QImage()>& lookup)
{
    // Bounded by bytes, not by count: an application's icon at a large row
    // size weighs as much as a hundred small type icons.
    static QCache<QString, QImage> cache(8 * 1024);   // kB
    const QString cacheKey = key + QLatin1Char('@') + QString::number(pixels);
    QMutexLocker lock(&themeMutex());
    if (const QImage* hit = cache.object(cacheKey))
        return *hit;
    QImage image = lookup();
    cache.insert(cacheKey, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}

} // namespace

QImage iconImage(const QString& id, int pixels)
{
    const QString path = Paths::fromNative(QByteArray::fromPercentEncoding(id.toUtf8()));
    QImage image;
    if (path.startsWith(QLatin1String("icon:"))) {
        // "icon:<name or absolute path>": an application's own icon.
        const QString name = path.mid(5);
        image = themeImage(QStringLiteral("app:") + name, pixels,
                           [&name, pixels] { return Workspace::applicationIcon(name, pixels); });
    } else {
        const QString name = Workspace::iconNameForFile(path);
        image = themeImage(QStringLiteral("type:") + name, pixels, [&name, pixels] {
            QImage icon = IconTheme::image(name, pixels);
            if (icon.isNull())
                icon = IconTheme::image(name.section(QLatin1Char('-'), 0, 0) + QStringLiteral("-x-generic"), pixels);
            if (icon.isNull())
                icon = IconTheme::image(QStringLiteral("text-x-generic"), pixels);
            return icon;
        });
    }
    if (image.isNull()) {
        image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    return image;
}

} // namespace kv::FileIcons

namespace kv {

QQuickImageResponse* FileIconProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    int pixels = qMax(requestedSize.width(), requestedSize.height());
    if (pixels <= 0)
        pixels = 64;
    return start([id, pixels] { return FileIcons::iconImage(id, pixels); });
}

} // namespace kv

