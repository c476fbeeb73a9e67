#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// What the big-file and duplicate scans leave out: developer artefacts
// (unless the user chose to see them). The system's and the application's
// own folders are Platform/ProtectedPaths.h's.
namespace kv::ScanRules {

// The 40 developer folder names, compared exactly (case-sensitive).
bool isDeveloperFolderName(QByteArrayView name);
// The extension after the last dot of the name, lower-cased, is one of the
// 14 developer extensions ("js", "ts", "map", "o" …).
bool hasDeveloperExtension(QByteArrayView fileName);
// True when a component of the path, from "/" down to the file's own name,
// is a developer folder name, or the name has a developer extension. The
// components above a scanned folder count as well.
bool shouldExcludeDeveloperFile(const QString& path);
// Only the folder components of `path` (every component, the last included).
bool hasDeveloperFolderComponent(const QString& path);

// The extension of a file name as the scans see it: the text after the last
// dot (empty when there is none, or only a leading dot), not lower-cased.
QByteArrayView extension(QByteArrayView fileName);
QString extension(const QString& fileName);

} // namespace kv::ScanRules
