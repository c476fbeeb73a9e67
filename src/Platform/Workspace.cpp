/*
 * Hands work to the desktop: opens addresses and files, asks the file manager to show an item,
 * loads icons, and works out the file manager's name from the MIME association files. reveal()
 * falls back to openFile(), which starts a separate program and, when no override is set, falls
 * back to openUrl(). That override is the one piece of changeable state, and a mutex guards it.
 * The name lookup is a chain: folders from the environment, candidate ids from the lists, an entry
 * file for each id, then the first usable Name.
 */
#include "Platform/Workspace.h"

#include "Platform/IconTheme.h"
#include "Platform/KeyFile.h"
#include "Platform/PictureInput.h"
#include "Platform/Process.h"
#include "Platform/RegularFile.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>

namespace kv::Workspace {

bool openUrl(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

namespace {

QMutex openerLock;
QString openerProgram;

// A relative path is joined to the current folder, so a name such as "-x" reaches the opener as a
// path and not as an option.
QString openerPath(const QString& path)
{
    return path.startsWith(QLatin1Char('/')) ? path : Paths::join(QDir::currentPath(), path);
}

} // namespace

void useOpener(const QString& program)
{
    const QMutexLocker locked(&openerLock);
    openerProgram = program;
}

QString fileUri(const QString& path)
{
    // Percent-encoding leaves only ASCII, so fromLatin1 loses nothing. "/" is exempt to keep the
    // folders apart, while "#" becomes "%23" and cannot start a fragment.
    return QStringLiteral("file://") + QString::fromLatin1(Paths::toNative(openerPath(path)).toPercentEncoding("/"));
}

bool openFile(const QString& path)
{
    QString opener;
    {
        // Copied under the lock and used after it is released, so starting the process does not
        // hold up useOpener().
        const QMutexLocker locked(&openerLock);
        opener = openerProgram;
    }
    // The opener is given the name's own bytes: a file URL made from the
    // name's text would bring a name that is not UTF-8 back as its U+FFFD
    // look-alike, and that file would be opened.
    if (startDetachedProcess(opener.isEmpty() ? QStringLiteral("xdg-open") : opener, {openerPath(path)}))
        return true;
    // Reached when the program did not start. With an override set that is a plain failure, so the
    // desktop's opener never runs in place of a test's recorder.
    return opener.isEmpty() && openUrl(QUrl::fromEncoded(fileUri(path).toLatin1()));
}

bool reveal(const QString& path)
{
    const QString target = openerPath(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    static const QString service = QStringLiteral("org.freedesktop.FileManager1");
    // Only a file manager that already owns the name counts; one that D-Bus could merely start on
    // demand leads to the fallback below.
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service).value()) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           service, QStringLiteral("ShowItems"));
        call << QStringList{fileUri(target)} << QString();
        // Blocks the calling thread for up to 3000 ms. An error reply or a timeout falls through
        // to opening the folder.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    // "/home/a/x.txt" gives "/home/a". For "/x.txt" the slash is at 0 and left(0) would be empty,
    // so the root is named outright.
    return openFile(slash <= 0 ? QStringLiteral("/") : target.left(slash));
}

QString iconNameForFile(const QString& path)
{
    const QMimeType type = RegularFile::mimeTypeOf(path);
    if (type.name() == QLatin1String("inode/directory"))
        return QStringLiteral("folder");
    return type.iconName();
}

QImage applicationIcon(const QString& nameOrPath, int pixels)
{
    if (nameOrPath.startsWith(QLatin1Char('/'))) {
        // The path comes from an entry anyone may have written: read the
        // picture from a regular file only, at most at a large icon's size.
        constexpr int largest = 512;
        const QImage image = PictureFile(nameOrPath).read(QSize(largest, largest));
        // The aspect ratio is kept: a 512x256 picture asked for at 64 comes back as 64x32. An
        // unreadable one falls through to the generic icon.
        if (!image.isNull())
            return image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } else if (!nameOrPath.isEmpty()) {
        // The whole name goes first because completeBaseName() cuts at the last dot:
        // "org.example.App" would become "org.example".
        QImage image = IconTheme::image(nameOrPath, pixels);
        // Older entries give a file name ("app.png") rather than an icon name.
        if (image.isNull())
            image = IconTheme::image(QFileInfo(nameOrPath).completeBaseName(), pixels);
        if (!image.isNull())
            return image;
    }
    return IconTheme::image(QStringLiteral("application-x-executable"), pixels);
}

void setPasteboardText(const QString& text)
{
    if (QClipboard* cb = QGuiApplication::clipboard())
        cb->setText(text);
}

namespace {

const QByteArray kFolderType = "inode/directory";

// Keeps the variable's order and drops relative entries. The fallback stands in only for an unset
// or empty variable, so one holding nothing but relative entries gives an empty list.
QStringList envDirs(const char* var, const QString& fallback)
{
    QStringList out;
    const QString value = qEnvironmentVariable(var);
    for (const QString& d : (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d))
            out << QDir::cleanPath(d);
    return out;
}

// The fallback is appended to the home folder as it is, so it must begin with "/".
QString envHome(const char* var, const QString& fallback)
{
    const QString value = qEnvironmentVariable(var);
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QDir::homePath() + fallback;
}

// "a.desktop;b.desktop;" as a list of ids.
QStringList desktopIds(const QString& value)
{
    QStringList ids;
    for (const QString& id : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = id.trimmed();
        // entryPath() appends the id to a folder, so an id with ".." or a leading "/" is dropped
        // to keep the joined path below that folder.
        if (t.endsWith(QLatin1String(".desktop")) && !t.contains(QLatin1String("..")) && !t.startsWith(QLatin1Char('/')))
            ids << t;
    }
    return ids;
}

// The entry's file in the applications folders; "kde4-dolphin.desktop" may
// live at "kde4/dolphin.desktop".
QString entryPath(const QString& id, const QStringList& appDirs)
{
    // One folder is tried in full, nested forms included, before the next, so an entry in an
    // earlier folder wins.
    for (const QString& dir : appDirs) {
        QString candidate = dir + QLatin1Char('/') + id;
        if (QFile::exists(candidate))
            return candidate;
        QString nested = id;
        // Dashes become slashes from the left and stay so: "a-b-c.desktop" is tried as
        // "a/b-c.desktop", then "a/b/c.desktop".
        for (qsizetype dash = nested.indexOf(QLatin1Char('-')); dash > 0; dash = nested.indexOf(QLatin1Char('-'), dash + 1)) {
            nested[dash] = QLatin1Char('/');
            candidate = dir + QLatin1Char('/') + nested;
            if (QFile::exists(candidate))
                return candidate;
        }
    }
    return {};
}

// The entry's Name in the user's language; empty for a hidden or unreadable
// entry. Another program wrote the file: keep one short printable line.
QString entryName(const QString& path)
{
    QFile f;
    if (!RegularFile::openForReading(f, path))
        return {};
    // Bounds the memory a huge file can take; a Name beyond the first 64 KiB is not seen.
    const QByteArray text = f.read(64 * 1024);
    static const QByteArray group = "Desktop Entry";
    if (KeyFile::value(text, group, "Hidden").trimmed() == QLatin1String("true"))
        return {};
    const QString locale = QLocale().name();   // "de_DE"
    QString name;
    // Most specific first: Name[de_DE], then Name[de], then the untranslated Name.
    for (const QString& key : {QStringLiteral("Name[%1]").arg(locale), QStringLiteral("Name[%1]").arg(locale.section(QLatin1Char('_'), 0, 0)),
                               QStringLiteral("Name")}) {
        name = KeyFile::value(text, group, key.toUtf8()).trimmed();
        if (!name.isEmpty())
            break;
    }
    QString clean;
    // Line breaks and other control characters go before the cut to 40, so they do not use up its
    // length. A name with nothing printable ends up empty and is passed over.
    for (const QChar c : name)
        if (c.isPrint())
            clean += c;
    return clean.left(40).trimmed();
}

} // namespace

QString fileManagerName()
{
    const QString dataHome = envHome("XDG_DATA_HOME", QStringLiteral("/.local/share"));
    const QStringList dataDirs = envDirs("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    QStringList appDirs{dataHome + QStringLiteral("/applications")};
    for (const QString& d : dataDirs)
        appDirs << d + QStringLiteral("/applications");

    // mimeapps.list: the desktop's own list before the common one, in each
    // folder from the user's configuration down to the system's data.
    QStringList listDirs{envHome("XDG_CONFIG_HOME", QStringLiteral("/.config"))};
    listDirs << envDirs("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")) << appDirs;
    QStringList desktops;
    // "ubuntu:GNOME" gives "ubuntu-mimeapps.list", then "gnome-mimeapps.list", ahead of the common
    // file.
    for (const QString& d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops << d.toLower() + QStringLiteral("-mimeapps.list");
    desktops << QStringLiteral("mimeapps.list");

    QStringList candidates;
    for (const QString& dir : listDirs)
        for (const QString& file : desktops)
            candidates << desktopIds(KeyFile::valueInFile(dir + QLatin1Char('/') + file, "Default Applications", kFolderType));
    for (const QString& dir : appDirs)
        candidates << desktopIds(KeyFile::valueInFile(dir + QStringLiteral("/defaults.list"), "Default Applications", kFolderType));
    // The cache names applications that declare the type, not a chosen default, so it comes last.
    for (const QString& dir : appDirs)
        candidates << desktopIds(KeyFile::valueInFile(dir + QStringLiteral("/mimeinfo.cache"), "MIME Cache", kFolderType));

    // A listed id may belong to a removed application or a hidden entry; the search then moves on
    // to the next candidate.
    for (const QString& id : candidates) {
        const QString path = entryPath(id, appDirs);
        if (path.isEmpty())
            continue;
        const QString name = entryName(path);
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("Files");
}

} // namespace kv::Workspace
