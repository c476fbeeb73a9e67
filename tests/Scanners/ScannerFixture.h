#pragma once

#include "support/Printers.h"
#include "support/TempHome.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(", ").toStdString() << ']'; }

namespace kvtest {

// A file of `size` bytes that takes no room on the disk: what matters to
// the big-file scan is the size the file system reports.
inline QString sparseFile(const TempHome& home, const QString& relative, qint64 size)
{
    const QString p = QDir(home.path()).filePath(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.resize(size);
    return p;
}

// Bytes that differ from one seed to the next all the way through.
inline QByteArray patterned(qint64 size, quint32 seed)
{
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 1;
    for (qint64 i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x);
    }
    return b;
}

} // namespace kvtest
