/*
 * Gives a test a throwaway home: the constructor saves five environment variables and points them
 * into a temporary folder, the file helpers fill that folder, and the destructor puts the saved
 * values back before it empties the folder. Homes can nest as long as they end in reverse order,
 * since each one restores what it found.
 */
#include "support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <ftw.h>
#include <stdio.h>
#include <sys/time.h>

namespace kvtest {

namespace {
// Must list each variable the constructor sets; one missing here would still point into the
// removed folder afterwards.
const char* const kVars[] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"};

// Returns 0 even when a removal fails, because any other value would stop nftw and leave the rest
// of the tree.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}
} // namespace

TempHome::TempHome()
{
    for (const char* v : kVars)
        m_saved.append({QByteArray(v), qgetenv(v)});
    const QString h = m_dir.path();
    qputenv("HOME", h.toUtf8());
    qputenv("XDG_DATA_HOME", (h + "/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (h + "/.cache").toUtf8());
    qputenv("XDG_CONFIG_HOME", (h + "/.config").toUtf8());
    qputenv("XDG_STATE_HOME", (h + "/.local/state").toUtf8());
}

TempHome::~TempHome()
{
    for (const auto& [name, value] : m_saved)
        qputenv(name.constData(), value);
    // Removed by bytes, deepest first, without following links or entering
    // another file system: the temporary folder's own removal goes by
    // decoded names and leaves any name that is not valid UTF-8 (and the
    // folders above it) behind.
    ::nftw(QFile::encodeName(path()).constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

QString TempHome::mkdir(const QString& relative) const
{
    const QString p = QDir(path()).filePath(relative);
    QDir().mkpath(p);
    return p;
}

QString TempHome::writeFile(const QString& relative, qint64 size, char fill) const
{
    return writeFile(relative, QByteArray(static_cast<int>(size), fill));
}

QString TempHome::writeFile(const QString& relative, const QByteArray& content) const
{
    const QString p = QDir(path()).filePath(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
    return p;
}

void setAge(const QString& path, double daysAgo)
{
    // Fractions count: 1.5 days is 129600 seconds back.
    const double t = static_cast<double>(QDateTime::currentSecsSinceEpoch()) - daysAgo * 86400.0;
    struct timeval tv[2];
    tv[0].tv_sec = static_cast<time_t>(t);
    tv[0].tv_usec = 0;
    tv[1] = tv[0];
    ::lutimes(QFile::encodeName(path).constData(), tv);
}

} // namespace kvtest
