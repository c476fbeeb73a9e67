#pragma once

#include <QObject>
#include <QString>

namespace kv {

// The symbol and colour that stand for a file's kind when thumbnails are
// off, chosen by its extension (lower-cased; the first matching kind wins).
namespace FileIcons {
QString symbolForFile(const QString& path);
// A palette colour name ("pink", "purple", "cyan", "red", "blue", "gray").
QString colorForFile(const QString& path);
} // namespace FileIcons

// The same lookups for QML (singleton "FileIcons").
class FileIconsQml : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString symbolForFile(const QString& path) const { return FileIcons::symbolForFile(path); }
    Q_INVOKABLE QString colorForFile(const QString& path) const { return FileIcons::colorForFile(path); }
};

} // namespace kv
