#pragma once

#include "Platform/Paths.h"
#include "Platform/SystemSound.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

// The desktop's shared services: opening documents and addresses with the
// default application, showing files in the file manager, the icon of a
// file's type, the clipboard and the named short sounds.
namespace kv::Workspace {

// Opens an address (web page, file URL) with its default application.
bool openUrl(const QUrl& url);
// Opens a file or folder with its default application: the opener (xdg-open)
// is given the path's own bytes (Paths::toNative), so a name that is not
// UTF-8 opens that file and not a look-alike.
bool openFile(const QString& path);

// Shows the file manager with `path` selected: the FileManager1 D-Bus
// interface when a file manager offers it, else the containing folder opened
// with openFile().
bool reveal(const QString& path);

// The file address of `path` made from its own bytes, each byte outside
// "A-Za-z0-9-._~/" percent-encoded ("file:///x/bad%FF"), as handed to the
// file manager.
QString fileUri(const QString& path);

// The program openFile() runs with the path as its one argument; empty (the
// default) for xdg-open, with the desktop's own opener after it when that is
// missing. Tests put a recorder here.
void useOpener(const QString& program);

// The icon-theme name for the file's type ("image-png", "text-x-generic" …),
// by content type; folders give "folder".
QString iconNameForFile(const QString& path);

// An application's icon as its desktop entry names it (an icon-theme name,
// or an absolute image path), drawn into a square of `pixels`; the theme's
// generic program icon when neither can be found. Every file is read as a
// picture of the user's (IconTheme, PictureFile).
QImage applicationIcon(const QString& nameOrPath, int pixels);

// Replaces the clipboard's text.
void setPasteboardText(const QString& text);

// The name of the user's file manager, for texts such as "Reveal in Files":
// the Name of the desktop entry that opens folders (inode/directory), looked
// up in the mimeapps.list files, defaults.list and mimeinfo.cache the way
// xdg-mime does; "Files" when none can be found.
QString fileManagerName();

} // namespace kv::Workspace

namespace kv {

// The same services for QML (singleton "Workspace").
class WorkspaceQml : public QObject {
    Q_OBJECT
    // Read once: the texts that name it must not change under the user.
    Q_PROPERTY(QString fileManagerName READ fileManagerName CONSTANT)
public:
    using QObject::QObject;
    QString fileManagerName() const
    {
        if (m_fileManagerName.isEmpty())
            m_fileManagerName = Workspace::fileManagerName();
        return m_fileManagerName;
    }
    Q_INVOKABLE bool openUrl(const QString& url) { return Workspace::openUrl(QUrl(url)); }
    Q_INVOKABLE bool openFile(const QString& path) { return Workspace::openFile(path); }
    Q_INVOKABLE bool reveal(const QString& path) { return Workspace::reveal(path); }
    // The file address of a path, for an Image's source: a name with "#",
    // "?" or "%" stays part of the path.
    Q_INVOKABLE QUrl fileUrl(const QString& path) const { return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path); }
    Q_INVOKABLE void copyText(const QString& text) { Workspace::setPasteboardText(text); }
    // One of the named short sounds ("Glass", "Tink", "Basso", …).
    Q_INVOKABLE void playSound(const QString& name) { SystemSound::play(name); }
    // One of the user's folders by kind (see Paths::userFolder): its path
    // written with "~", and its own name ("Videos" for "movies").
    Q_INVOKABLE QString userFolder(const QString& kind) const { return Paths::withTilde(Paths::userFolder(kind)); }
    Q_INVOKABLE QString userFolderName(const QString& kind) const
    {
        const QString path = Paths::userFolder(kind);
        return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    }

private:
    mutable QString m_fileManagerName;
};

} // namespace kv
