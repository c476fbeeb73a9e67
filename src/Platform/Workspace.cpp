#include "Platform/Workspace.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>

namespace kv::Workspace {

bool openUrl(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

bool openFile(const QString& path) { return openUrl(QUrl::fromLocalFile(path)); }

bool reveal(const QString& path)
{
    const QFileInfo fi(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    static const QString service = QStringLiteral("org.freedesktop.FileManager1");
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service).value()) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           service, QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(fi.absoluteFilePath()).toString()} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    return openFile(fi.absolutePath());
}

QString iconNameForFile(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.isDir())
        return QStringLiteral("folder");
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(fi);
    return type.iconName();
}

QIcon applicationIcon(const QString& nameOrPath)
{
    if (nameOrPath.startsWith(QLatin1Char('/'))) {
        if (QFileInfo(nameOrPath).isReadable()) {
            QIcon icon(nameOrPath);
            if (!icon.isNull())
                return icon;
        }
    } else if (!nameOrPath.isEmpty()) {
        QIcon icon = QIcon::fromTheme(nameOrPath);
        // Older entries give a file name ("app.png") rather than an icon name.
        if (icon.isNull())
            icon = QIcon::fromTheme(QFileInfo(nameOrPath).completeBaseName());
        if (!icon.isNull())
            return icon;
    }
    return QIcon::fromTheme(QStringLiteral("application-x-executable"));
}

void setPasteboardText(const QString& text)
{
    if (QClipboard* cb = QGuiApplication::clipboard())
        cb->setText(text);
}

} // namespace kv::Workspace
