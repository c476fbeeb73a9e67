/*
 * Computes folder locations from the environment at each call, and converts paths between the
 * system's bytes, QString and "file:" URLs. The XDG base folders build on home(), and the Trash
 * and data folders build on those in turn. fromNative() and toNative() are a matched pair: the
 * functions here that call stat() or write URLs rely on them to keep names that are not UTF-8
 * intact. The comparing and joining helpers work on text only and do not resolve links.
 */
#include "Platform/Paths.h"

#include "Platform/PrivateFiles.h"
#include "Platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>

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
    QFile f;
    if (RegularFile::openForReading(f, join(configHome(), QStringLiteral("user-dirs.dirs")))) {
        QTextStream in(&f);
        // The "=" belongs to the prefix so that a longer key starting with the same letters does
        // not match; commented lines fail the test too.
        const QString prefix = QString::fromLatin1(key) + QLatin1Char('=');
        while (!in.atEnd()) {
            QString line = in.readLine().trimmed();
            if (!line.startsWith(prefix))
                continue;
            QString value = line.mid(prefix.size()).trimmed();
            // Quotes come off only as a pair; the size test keeps a lone quote from counting as
            // both ends.
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            // With the home folder /home/al, "$HOME/Audio" becomes /home/al/Audio. A value that is
            // still relative is passed over and the search goes on to later lines.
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

QString userFolder(const QString& kind)
{
    if (kind == QLatin1String("desktop"))
        return desktop();
    if (kind == QLatin1String("documents"))
        return documents();
    if (kind == QLatin1String("downloads"))
        return downloads();
    if (kind == QLatin1String("pictures"))
        return pictures();
    if (kind == QLatin1String("music"))
        return music();
    if (kind == QLatin1String("movies"))
        return movies();
    return {};
}

QString dataHome() { return envOr("XDG_DATA_HOME", join(home(), QStringLiteral(".local/share"))); }
QString cacheHome() { return envOr("XDG_CACHE_HOME", join(home(), QStringLiteral(".cache"))); }
QString configHome() { return envOr("XDG_CONFIG_HOME", join(home(), QStringLiteral(".config"))); }
QString stateHome() { return envOr("XDG_STATE_HOME", join(home(), QStringLiteral(".local/state"))); }

QString dataFolder() { return join(dataHome(), QStringLiteral("Kestrelvault")); }

QString ensureDataFolder()
{
    const QString p = dataFolder();
    return PrivateFiles::ensureFolder(p) ? p : QString();
}

QString userCaches() { return cacheHome(); }
QString userLogs() { return stateHome(); }

QString homeTrash() { return join(dataHome(), QStringLiteral("Trash")); }
QString homeTrashFiles() { return join(homeTrash(), QStringLiteral("files")); }
QString homeTrashInfo() { return join(homeTrash(), QStringLiteral("info")); }

QString fromNative(const QByteArray& bytes)
{
    // Nearly every name is valid UTF-8: Qt's own decoder takes those.
    QString fast = QString::fromUtf8(bytes);
    // A name may hold a genuine U+FFFD; it then takes the slow path below, which decodes it to the
    // same character.
    if (!fast.contains(QChar::ReplacementCharacter))
        return fast;
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out.append(QChar(c));
            ++i;
            continue;
        }
        // The length and the smallest value of a well-formed sequence.
        int len = 0;
        // The lead byte gives the length and the first bits of the value: 0xC3 0xA9 starts with 3,
        // then (3 << 6) | 0x29 gives U+00E9. The minimum catches values written with more bytes
        // than they need.
        char32_t cp = 0, min = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07, min = 0x10000;
        }
        // A stray continuation byte or a lead byte of 0xF8 and above leaves len at 0; the second
        // test keeps the loop from reading past the end.
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            // Only this one byte is escaped and decoding resumes at the next. For the bytes 61 E9
            // 62, E9 asks for three bytes where two remain, so the result is "a", U+DCE9, "b".
            out.append(QChar(char16_t(0xDC00 + c)));
            ++i;
            continue;
        }
        const char32_t one[1] = {cp};
        // A value above U+FFFF needs two UTF-16 units, which fromUcs4() produces.
        out.append(QString::fromUcs4(one, 1));
        i += len;
    }
    return out;
}

QByteArray toNative(const QString& path)
{
    // The range starts at 0xDC80 because bytes below 0x80 are ASCII and are never escaped.
    const auto escaped = [](QChar c) { return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF; };
    if (std::none_of(path.begin(), path.end(), escaped))
        return path.toUtf8();
    QByteArray out;
    out.reserve(path.size());
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = path.at(i).unicode();
        if (u >= 0xDC80 && u <= 0xDCFF) {
            out.append(char(u - 0xDC00));
            continue;
        }
        qsizetype len = 1;
        // A real pair is taken whole, since its second half can fall in the escape range: U+1F480
        // is D83D DC80, and DC80 seen alone would turn into the byte 0x80.
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(path.at(i + 1).unicode()))
            len = 2;
        out.append(QStringView(path).mid(i, len).toUtf8());
        i += len - 1;
    }
    return out;
}

// Without a slash lastIndexOf() gives -1, so the whole text is returned; a path ending in a slash
// gives an empty name.
QString fileName(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

QString join(const QString& a, const QString& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    const bool aSlash = a.endsWith(QLatin1Char('/'));
    const bool bSlash = b.startsWith(QLatin1Char('/'));
    // An absolute second part is still placed below the first: "/a/" and "/b" give "/a/b".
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
    // The root needs its own case, because adding a slash to it would make "//", which no cleaned
    // path below it starts with.
    if (a == QLatin1String("/"))
        return p.startsWith(QLatin1Char('/'));
    return p.startsWith(a + QLatin1Char('/'));
}

QString withTilde(const QString& path) { return withTilde(path, home()); }

QString withTilde(const QString& path, const QString& h)
{
    if (h.isEmpty())
        return path;
    if (path == h)
        return QStringLiteral("~");
    // The slash in the comparison keeps to whole components, and mid() leaves it in the result:
    // "/home/al/Movies" becomes "~/Movies".
    if (h.size() > 1 && path.startsWith(h + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(h.size());
    return path;
}

std::optional<quint64> deviceOf(const QString& path, LastLink link)
{
    struct stat st {};
    const QByteArray native = toNative(path);
    const int rc = link == LastLink::follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st);
    if (rc != 0)
        return std::nullopt;
    return static_cast<quint64>(st.st_dev);
}

QString nearestExisting(const QString& path)
{
    QString p = QDir::cleanPath(path);
    struct stat st {};
    // lstat() lets a dangling link count as existing. Any failure, such as a denied lookup, moves
    // one folder up: if only /a can be looked at, "/a/b/c" gives "/a". The test for "/" guarantees
    // an end.
    while (p != QLatin1String("/") && ::lstat(toNative(p).constData(), &st) != 0)
        p = QFileInfo(p).absolutePath();
    return p;
}

std::optional<quint64> deviceOfNearest(const QString& path, LastLink link)
{
    const QString clean = QDir::cleanPath(path);
    const QString existing = nearestExisting(clean);
    // The caller's choice applies only to the path itself. Once the search has moved up to a
    // folder, a link there must be followed, because a new item would land where it leads.
    return deviceOf(existing, existing == clean ? link : LastLink::follow);
}

// The fully encoded path is plain ASCII, so toLatin1() loses nothing before the escapes become
// bytes: "%E9" gives the byte E9, which fromNative() keeps as U+DCE9.
QString fromUrlOrPath(const QUrl& url)
{
    if (!url.isLocalFile())
        return url.toString();
    // A URL naming another host keeps Qt's "//host/path" form.
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        return url.toLocalFile();
    // Qt turns escapes that are not UTF-8 into U+FFFD or leaves them escaped;
    // the bytes themselves name the file.
    return fromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QString fileUrl(const QString& path)
{
    // A lone surrogate does not survive the trip through UTF-8, so an escaped byte makes the
    // comparison fail. The URL is then built from the native bytes, with slashes left unescaped.
    if (QString::fromUtf8(path.toUtf8()) == path)
        return QUrl::fromLocalFile(path).toString();
    return QStringLiteral("file://") + QString::fromLatin1(toNative(path).toPercentEncoding("/"));
}

QString fromUrlOrPath(const QString& urlOrPath)
{
    // A plain path is not parsed as a URL, so a name such as "a%20b" keeps its percent sign.
    if (!urlOrPath.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return urlOrPath;
    return fromUrlOrPath(QUrl(urlOrPath));
}

} // namespace kv::Paths
