#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace kvtest {

// Returns once the file-system clock has moved on: a file changed after
// this call gets a later modification time than any file changed before
// it, however coarse the clock (a few milliseconds) and however busy the
// machine.
inline void nextFileTimeTick()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tick"));
    const auto stamp = [&] {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return qint64(-1);
        f.write("x", 1);
        f.close();
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return qint64(-1);
        return qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    };
    const qint64 first = stamp();
    if (first < 0)
        return;
    while (stamp() == first) {
    }
}

} // namespace kvtest
