#pragma once

#include "Platform/Thumbnails.h"

#include <QImage>
#include <QObject>
#include <QString>

namespace kv {

// The symbol and colour that stand for a file's kind when thumbnails are
// off, chosen by its extension (FileKinds' kinds, as the icon view sees them).
namespace FileIcons {
QString symbolForFile(const QString& path);
// A palette colour name ("pink", "purple", "cyan", "red", "blue", "gray").
QString colorForFile(const QString& path);

// The picture behind "image://fileicon/<id>" at `pixels` square: for a
// percent-encoded path, the icon of the file's type from the desktop's icon
// theme; for "icon:<percent-encoded name or path>", an application's icon.
// Reads the disk (a stat, a MIME lookup that may read the file, the theme's
// files): call it off the window's thread. Safe from any thread.
QImage iconImage(const QString& id, int pixels);

// "image://fileicon/<path>", the path's own bytes percent-encoded: a name
// that is not UTF-8 arrives whole, where QML's encodeURIComponent throws.
QString iconSource(const QString& path);
} // namespace FileIcons

// "image://fileicon/…" (see FileIcons::iconImage), loaded on the provider's
// own workers so that a list of files scrolls without the window's thread
// touching the disk.
class FileIconProvider : public PooledImageProvider {
public:
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;
};

// The same lookups for QML (singleton "FileIcons").
class FileIconsQml : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString symbolForFile(const QString& path) const { return FileIcons::symbolForFile(path); }
    Q_INVOKABLE QString colorForFile(const QString& path) const { return FileIcons::colorForFile(path); }
    // The image sources of a file's icon, thumbnail, picture and PDF pages,
    // built from the path's bytes.
    Q_INVOKABLE QString iconSource(const QString& path) const { return FileIcons::iconSource(path); }
    Q_INVOKABLE QString thumbnailSource(const QString& path) const { return Thumbnails::imageSource(path); }
    Q_INVOKABLE QString pictureSource(const QString& path) const { return Thumbnails::pictureSource(path); }
    Q_INVOKABLE QString pdfPageSource(int page, const QString& path) const
    {
        return Thumbnails::pdfPageSource(page, path);
    }
};

} // namespace kv
