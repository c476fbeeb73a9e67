#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace kv::Paths {

namespace {

QString envOr(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    // The XDG spec says relative values are invalid and must be ignored.
    if (!v.isEmpty() && QDir::isAbsolutePath(v))
        return QDir::cleanPath(v);
    return fallback;
}

// Reads one XDG user directory (XDG_DESKTOP_DIR …) from user-dirs.dirs,
// falling back to $HOME/<fallbackName>.
QString userDir(const char* key, const QString& fallbackName)
{
    const QString h = home();
    QFile f(join(configHome(), QStringLiteral("user-dirs.dirs")));
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&f);
        const QString prefix = QString::fromLatin1(key) + QLatin1Char('=');
        while (!in.atEnd()) {
            QString line = in.readLine().trimmed();
            if (!line.startsWith(prefix))
                continue;
            QString value = line.mid(prefix.size()).trimmed();
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            value.replace(QStringLiteral("$HOME"), h);
            if (QDir::isAbsolutePath(value))
                return QDir::cleanPath(value);
        }
    }
    return join(h, fallbackName);
}

} // namespace

QString home()
{
    const QString h = qEnvironmentVariable("HOME");
    return h.isEmpty() ? QDir::homePath() : QDir::cleanPath(h);
}

QString desktop() { return userDir("XDG_DESKTOP_DIR", QStringLiteral("Desktop")); }
QString documents() { return userDir("XDG_DOCUMENTS_DIR", QStringLiteral("Documents")); }
QString downloads() { return userDir("XDG_DOWNLOAD_DIR", QStringLiteral("Downloads")); }
QString pictures() { return userDir("XDG_PICTURES_DIR", QStringLiteral("Pictures")); }
QString music() { return userDir("XDG_MUSIC_DIR", QStringLiteral("Music")); }
QString movies() { return userDir("XDG_VIDEOS_DIR", QStringLiteral("Videos")); }

QString dataHome() { return envOr("XDG_DATA_HOME", join(home(), QStringLiteral(".local/share"))); }
QString cacheHome() { return envOr("XDG_CACHE_HOME", join(home(), QStringLiteral(".cache"))); }
QString configHome() { return envOr("XDG_CONFIG_HOME", join(home(), QStringLiteral(".config"))); }
QString stateHome() { return envOr("XDG_STATE_HOME", join(home(), QStringLiteral(".local/state"))); }

QString dataFolder() { return join(dataHome(), QStringLiteral("Kestrelvault")); }

QString ensureDataFolder()
{
    const QString p = dataFolder();
    return QDir().mkpath(p) ? p : QString();
}

QString userCaches() { return cacheHome(); }
QString userLogs() { return stateHome(); }

QString homeTrash() { return join(dataHome(), QStringLiteral("Trash")); }
QString homeTrashFiles() { return join(homeTrash(), QStringLiteral("files")); }
QString homeTrashInfo() { return join(homeTrash(), QStringLiteral("info")); }

QString join(const QString& a, const QString& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    const bool aSlash = a.endsWith(QLatin1Char('/'));
    const bool bSlash = b.startsWith(QLatin1Char('/'));
    if (aSlash && bSlash)
        return a + b.mid(1);
    if (aSlash || bSlash)
        return a + b;
    return a + QLatin1Char('/') + b;
}

bool isSameOrInside(const QString& path, const QString& ancestor)
{
    const QString p = QDir::cleanPath(path);
    const QString a = QDir::cleanPath(ancestor);
    if (p == a)
        return true;
    if (a == QLatin1String("/"))
        return p.startsWith(QLatin1Char('/'));
    return p.startsWith(a + QLatin1Char('/'));
}

QString withTilde(const QString& path)
{
    const QString h = home();
    return isSameOrInside(path, h) ? QStringLiteral("~") + path.mid(h.size()) : path;
}

} // namespace kv::Paths
