#pragma once

#include "Files/ListedItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <atomic>

namespace kv {

// One file found by the big-file scan. A record is made afresh (with a new
// id) for every scan, rename and demo answer.
struct BigFile {
    QUuid id = QUuid::createUuid();
    QString name;
    QString path;
    qint64 size = 0;
    QDateTime modificationDate;
    // The entry the scan listed: what a removal, a move or a link acts on.
    ListedItem listed;
};

namespace BigFileScan {

// The minimum size in bytes of a threshold in decimal gigabytes, truncated
// toward zero (0.1 GB gives 100,000,000 bytes).
qint64 minimumBytes(double minSizeGB);

// Every regular file below `root` of at least `minSize` bytes, leaving out
// hidden entries, the contents of package folders, developer artefacts
// (unless `showDeveloperFiles`), the system's trees and the application's
// own folders (ProtectedPaths). The walk is
// parallel; the result is ordered by path so that equal sizes keep a fixed
// order. A folder that cannot be read gives what could be read (nothing for
// a missing one).
QList<BigFile> scanDirectory(const QString& root, qint64 minSize, bool showDeveloperFiles,
                             const std::atomic<bool>* cancel = nullptr);

} // namespace BigFileScan

} // namespace kv
