/*
 * Holds the path, the edited name and the message of one rename, and carries the rename out.
 * setFilePath loads an item and its name, setNewName takes the edits, and performRename checks the
 * name, builds the target in the same folder and hands both paths to renameNoReplace. The outcome
 * leaves as the error text or as the renamed signal. m_path keeps the old path after a success, so
 * following the item is up to the receiver of that signal.
 */
#include "Services/RenameSheetModel.h"

#include "Platform/Paths.h"
#include "Platform/SysError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace kv {

RenameSheetModel::RenameSheetModel(QObject* parent) : QObject(parent) {}

void RenameSheetModel::setFilePath(const QString& path)
{
    // Setting the same path again leaves an edited name alone; restart() is the way to reset it.
    if (path == m_path)
        return;
    m_path = path;
    emit filePathChanged();
    // m_path has to be assigned before this, because currentName() reads it.
    setNewName(currentName());
}

QString RenameSheetModel::currentName() const { return QFileInfo(m_path).fileName(); }

void RenameSheetModel::setNewName(const QString& name)
{
    if (name == m_newName)
        return;
    m_newName = name;
    emit newNameChanged();
}

void RenameSheetModel::restart()
{
    setNewName(currentName());
    setError(QString());
}

bool RenameSheetModel::canRename() const { return !m_newName.isEmpty() && m_newName != currentName(); }

void RenameSheetModel::setError(const QString& e)
{
    if (e == m_error)
        return;
    m_error = e;
    emit errorChanged();
}

Result<void, QString> RenameSheetModel::renameNoReplace(const QString& from, const QString& to)
{
    using R = Result<void, QString>;
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    const QString name = QFileInfo(from).fileName();
    const QString newName = QFileInfo(to).fileName();
    auto failure = [&](int err) {
        if (err == EEXIST || err == ENOTEMPTY)
            return R::failure(QStringLiteral("“%1” couldn’t be renamed because an item named “%2” already exists.")
                                  .arg(name, newName));
        if (err == ENOENT)
            return R::failure(QStringLiteral("“%1” couldn’t be renamed because it no longer exists.").arg(name));
        if (err == EACCES || err == EPERM)
            return R::failure(QStringLiteral("“%1” couldn’t be renamed because you don’t have permission to access it.")
                                  .arg(name));
        return R::failure(QStringLiteral("“%1” couldn’t be renamed: %2").arg(name, sysError(err)));
    };
    struct stat a, b;
    const bool targetExists = ::lstat(dst.constData(), &b) == 0;
    // Without this branch the no-replace rename below would refuse such a change with EEXIST,
    // since the new name already leads to the item. Inode numbers repeat between file systems, so
    // the device is compared as well.
    if (targetExists && ::lstat(src.constData(), &a) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
        // Same item under another spelling (a case-only change on a file
        // system that ignores case): a plain rename is safe.
        if (::rename(src.constData(), dst.constData()) != 0)
            return failure(errno);
        return R::success();
    }
    // The kernel tests and renames in one step, so an item created at the target after the lstat
    // above is still not replaced.
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return R::success();
    const int err = errno;
    if (err != EINVAL && err != ENOSYS)
        return failure(err);
    // File systems without no-replace renames: check, then rename.
    if (targetExists || ::lstat(dst.constData(), &b) == 0)
        return failure(EEXIST);
    if (::rename(src.constData(), dst.constData()) != 0)
        return failure(errno);
    return R::success();
}

bool RenameSheetModel::performRename()
{
    if (m_newName.isEmpty())
        return false;
    // A slash would make the name a path and could put the item in another folder.
    if (m_newName.contains(QLatin1Char('/')) || m_newName.contains(QLatin1Char(':'))) {
        setError(QStringLiteral("Filename cannot contain / or :"));
        return false;
    }
    const QString target = Paths::join(QFileInfo(m_path).path(), m_newName);
    const auto r = renameNoReplace(m_path, target);
    if (!r.ok()) {
        setError(r.error());
        return false;
    }
    emit renamed(target);
    return true;
}

} // namespace kv
