/*
 * Hands a path to the desktop through Qt's URL opener, or over the session bus when an item is to
 * be shown selected in its folder.
 */
#include "Linking/LinkWorkspace.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace kv::LinkWorkspace {

bool open(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

bool reveal(const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusInterface fm(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                          QStringLiteral("org.freedesktop.FileManager1"), bus);
        if (fm.isValid()) {
            const QDBusMessage reply =
                fm.call(QStringLiteral("ShowItems"), QStringList{QUrl::fromLocalFile(path).toString()}, QString());
            // An error reply, which a missing ShowItems method or a timeout also gives, falls
            // through to opening the parent folder.
            if (reply.type() != QDBusMessage::ErrorMessage)
                return true;
        }
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace kv::LinkWorkspace
