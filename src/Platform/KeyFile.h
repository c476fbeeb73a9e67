#pragma once

#include <QByteArray>
#include <QString>

// Reading one value from a key file: the "[Group]" / "key=value" text of
// desktop entries and of Flatpak's metadata.
namespace kv::KeyFile {

// The value of `key` in the group `[group]` (the first one that has it);
// empty when the group or the key is missing.
QString value(const QByteArray& text, const QByteArray& group, const QByteArray& key);

// The same for a file, of which at most the first 64 KB are read.
QString valueInFile(const QString& path, const QByteArray& group, const QByteArray& key);

} // namespace kv::KeyFile
