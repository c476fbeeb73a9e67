#include "Linking/LinkService.h"

#include "Demo/DemoDataService.h"
#include "Linking/TreeCopy.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace kv {

namespace {

bool isLink(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The target of the link at `path`, as written; empty for anything else.
QString linkTarget(const QString& path)
{
    if (!isLink(path))
        return {};
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer - 1);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, n)) : QString();
}

bool sameTarget(const QString& target, const QString& path)
{
    return !target.isEmpty() && QDir::cleanPath(target) == QDir::cleanPath(path);
}

// Whether the link at `linkPath` is one we may repoint for `row`.
bool isOurLink(const QString& linkPath, const LinkedFile& row, const QString& newDestination)
{
    const QString target = linkTarget(linkPath);
    if (target.isEmpty())
        return false;
    if (sameTarget(target, row.destinationPath) || sameTarget(target, newDestination))
        return true;
    // A link whose target is gone points nowhere the user can reach.
    const QString absolute = QDir::isAbsolutePath(target) ? target : Paths::join(QFileInfo(linkPath).absolutePath(), target);
    return !TreeCopy::entryExists(absolute) && !QFileInfo::exists(absolute);
}

// Makes `linkPath` a link to `target` in one step: the new link is made under
// a hidden name beside it and exchanged with what stands there, which must be
// the link `expected` allows; otherwise the exchange is undone.
Result<void, QString> swapLink(const QString& linkPath, const QString& target,
                               const std::function<bool(const QString&)>& expected)
{
    using R = Result<void, QString>;
    const QString folder = QFileInfo(linkPath).absolutePath();
    const QString fresh = Paths::join(
        folder, QStringLiteral(".kestrelvault-link-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
    const QByteArray freshName = QFile::encodeName(fresh), linkName = QFile::encodeName(linkPath);
    if (::symlink(QFile::encodeName(target).constData(), freshName.constData()) != 0)
        return R::failure(QStringLiteral("The link “%1” couldn’t be created: %2.")
                              .arg(QFileInfo(linkPath).fileName(), QString::fromLocal8Bit(std::strerror(errno))));
    if (!TreeCopy::entryExists(linkPath)) {
        if (const auto r = TreeCopy::renameNoReplace(fresh, linkPath); !r.ok()) {
            ::unlink(freshName.constData());
            return R::failure(QStringLiteral("The link at %1 couldn’t be made: %2.")
                                  .arg(linkPath, QString::fromLocal8Bit(std::strerror(r.error()))));
        }
        return R::success();
    }
    if (::renameat2(AT_FDCWD, freshName.constData(), AT_FDCWD, linkName.constData(), RENAME_EXCHANGE) != 0) {
        const int err = errno;
        ::unlink(freshName.constData());
        return R::failure(QStringLiteral("The link at %1 couldn’t be replaced: %2.")
                              .arg(linkPath, QString::fromLocal8Bit(std::strerror(err))));
    }
    // What was exchanged out now stands under the hidden name.
    if (!expected(fresh)) {
        ::renameat2(AT_FDCWD, freshName.constData(), AT_FDCWD, linkName.constData(), RENAME_EXCHANGE);
        ::unlink(freshName.constData());
        return R::failure(QStringLiteral("Something other than the link to the copy now stands at %1; it was left "
                                         "untouched.")
                              .arg(linkPath));
    }
    ::unlink(freshName.constData());
    return R::success();
}

} // namespace

Result<LinkedFile, QString> LinkService::relinkTo(const LinkedFile& row, const QString& newDestination)
{
    using R = Result<LinkedFile, QString>;
    const QString original = QDir::cleanPath(row.originalPath);
    const QString destination = QDir::cleanPath(newDestination);
    const QString name = row.fileName.isEmpty() ? QFileInfo(original).fileName() : row.fileName;
    if (!QDir::isAbsolutePath(original) || !QDir::isAbsolutePath(destination))
        return R::failure(QStringLiteral("“%1” has no full path to link.").arg(name));
    if (!QFileInfo::exists(destination))
        return R::failure(QStringLiteral("The copy of “%1” at %2 can’t be found.").arg(name, destination));

    auto ours = [&](const QString& path) { return isOurLink(path, row, destination); };
    QString linkPath = original;
    if (TreeCopy::entryExists(original) && !isLink(original)) {
        // A folder that could not leave its place holds only our link.
        const QString inner = Paths::join(original, evacuationLinkName);
        const QStringList entries =
            QDir(original).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (entries != QStringList{evacuationLinkName} || !ours(inner))
            return R::failure(QStringLiteral("Something other than the link to “%1” stands at %2; it was left "
                                             "untouched.")
                                  .arg(name, original));
        linkPath = inner;
    } else if (isLink(original) && !ours(original)) {
        return R::failure(QStringLiteral("The link at %1 points somewhere else; it was left untouched.").arg(original));
    }
    const QString parent = QFileInfo(linkPath).absolutePath();
    if (!QFileInfo::exists(parent) && !QDir().mkpath(parent))
        return R::failure(QStringLiteral("The folder %1 couldn’t be created.").arg(parent));
    if (const auto swapped = swapLink(linkPath, destination, ours); !swapped.ok())
        return R::failure(swapped.error());

    LinkedFile updated = row;
    updated.destinationPath = destination;
    auto place = [&updated](QList<LinkedFile>& rows) {
        for (LinkedFile& f : rows) {
            if (f.id == updated.id) {
                f.destinationPath = updated.destinationPath;
                updated = f;
                return;
            }
        }
        rows.append(updated);
    };
    place(m_persisted);
    if (!DemoDataService::isDemoMode()) {
        QList<LinkedFile> shown = m_linkedFiles;
        place(shown);
        setLinkedFiles(std::move(shown));
    }
    saveRegistry();
    return R::success(updated);
}

} // namespace kv
