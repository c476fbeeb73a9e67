#pragma once

#include <QImage>
#include <QString>

// Icons of the desktop's icon theme, found and read by us. Qt's icon engine
// reads a theme's SVG files by name with its SVG reader, which opens whatever
// a document names; the theme folders in the user's home are anyone's to
// fill, so an icon's file is opened here as a regular file only and an SVG
// passes through the clean-up (PictureInput) like any other picture.
namespace kv::IconTheme {

// The file of the icon `name` closest to `pixels` in the desktop's theme
// (QIcon::themeName()), the themes it inherits from, then hicolor, then the
// pixmaps folders; a name that is not found loses its last "-part" and is
// looked up again ("text-x-python3" -> "text-x-python" -> "text-x" …).
// Empty when none has it. The folders are those of HOME and the XDG
// variables at the time of the call.
QString filePath(const QString& name, int pixels);

// The icon file at `path` read into a square of `pixels`, its aspect kept
// (a scalable one drawn at that size); null when it cannot be read.
QImage readFile(const QString& path, int pixels);

// filePath, then readFile; null when the icon is not found or cannot be read.
QImage image(const QString& name, int pixels);

} // namespace kv::IconTheme
