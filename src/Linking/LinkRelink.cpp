#include "Linking/LinkService.h"

#include "Demo/DemoDataService.h"
#include "Linking/LinkWork.h"
#include "Platform/Background.h"
#include "Files/FaultHook.h"
#include "Platform/Paths.h"
#include "Files/TreeCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <cerrno>
#include <algorithm>
#include <optional>

namespace kv {

using namespace LinkWork;

namespace {

// Whether the link at `linkPath` is one we may repoint for `row`: it points
// at the row's copy, at the new copy, or nowhere that exists.
bool isOurLink(const QString& linkPath, const LinkedFile& row, const QString& newDestination)
{
    if (!isSymlink(linkPath))
        return false;
    if (pointsTo(linkPath, row.destinationPath) || pointsTo(linkPath, newDestination))
        return true;
    const QString target = QFile::symLinkTarget(linkPath);
    return !target.isEmpty() && !TreeCopy::entryExists(target);
}

// Makes `linkPath` a link to `target` in one step: the new link is made under
// a hidden name beside it and exchanged with what stands there, which must
// pass `expected`; otherwise the exchange is undone.
Result<void, QString> swapLink(const QString& linkPath, const QString& target,
                               const std::function<bool(const QString&)>& expected)
{
    using R = Result<void, QString>;
    const QString fresh = workingName(QFileInfo(linkPath).absolutePath(), QStringLiteral("link"));
    const QByteArray freshName = Paths::toNative(fresh), linkName = Paths::toNative(linkPath);
    if (::symlink(Paths::toNative(target).constData(), freshName.constData()) != 0)
        return R::failure(QStringLiteral("The link “%1” couldn’t be created: %2.")
                              .arg(Paths::fileName(linkPath), sysError(errno)));
    if (!TreeCopy::entryExists(linkPath)) {
        if (const auto r = TreeCopy::renameNoReplace(fresh, linkPath); !r.ok()) {
            ::unlink(freshName.constData());
            return R::failure(QStringLiteral("The link at %1 couldn’t be made: %2.").arg(linkPath, sysError(r.error())));
        }
        return R::success();
    }
    if (::renameat2(AT_FDCWD, freshName.constData(), AT_FDCWD, linkName.constData(), RENAME_EXCHANGE) != 0) {
        const int err = errno;
        ::unlink(freshName.constData());
        return R::failure(QStringLiteral("The link at %1 couldn’t be replaced: %2.").arg(linkPath, sysError(err)));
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

// The components of `path` below `ancestor`, or nothing when it is not below.
std::optional<QStringList> partsBelow(const QString& path, const QString& ancestor)
{
    if (path == ancestor || !Paths::isSameOrInside(path, ancestor))
        return std::nullopt;
    const QString rest = ancestor == QLatin1String("/") ? path.mid(1) : path.mid(ancestor.size() + 1);
    return rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool anyHidden(const QStringList& parts)
{
    for (const QString& p : parts)
        if (p.startsWith(QLatin1Char('.')))
            return true;
    return false;
}

} // namespace

std::optional<QString> LinkService::linkPlacementRefusal(const QString& originalPath, const QString& home)
{
    if (originalPath.isEmpty() || !QDir::isAbsolutePath(originalPath))
        return QStringLiteral("it has no full path");
    const QString path = QDir::cleanPath(originalPath);
    const QString cleanHome = QDir::cleanPath(home);
    const std::optional<QStringList> parts = partsBelow(path, cleanHome);
    if (cleanHome.isEmpty() || !parts)
        return QStringLiteral("%1 is outside your home folder").arg(path);
    // A dot-file or a hidden folder is read by programs at log-in or start.
    if (anyHidden(*parts))
        return QStringLiteral("%1 is a hidden file or lies in a hidden folder").arg(Paths::withTilde(path));
    const QString parent = QFileInfo(path).absolutePath();
    const QFileInfo parentInfo(parent);
    if (!parentInfo.isDir())
        return QStringLiteral("its folder %1 does not exist").arg(Paths::withTilde(parent));
    // A link among the folders could lead out of the home folder or into a hidden one.
    const QString realHome = QFileInfo(cleanHome).canonicalFilePath();
    const QString realParent = parentInfo.canonicalFilePath();
    const std::optional<QStringList> realParts = partsBelow(realParent + QStringLiteral("/x"), realHome);
    if (realHome.isEmpty() || realParent.isEmpty() || !realParts || anyHidden(*realParts))
        return QStringLiteral("its folder %1 leads outside your home folder or into a hidden folder")
            .arg(Paths::withTilde(parent));
    return std::nullopt;
}

namespace {

// One item swapped on the worker, with what puts it back.
struct Swapped {
    int index = 0;
    LinkedFile updated;
    QString linkPath;
    QString previous;   // the old link's target; empty when there was none
};

// Checks one item and swaps its link; the checks that read the disk run
// here, the registry's rows were read on the main thread.
Result<Swapped, QString> swapOne(const LinkService::RelinkItem& item, const QList<LinkedFile>& known, bool saveBlocked,
                                 const QString& home)
{
    using R = Result<Swapped, QString>;
    const LinkedFile& row = item.row;
    const QString original = QDir::cleanPath(row.originalPath);
    const QString destination = QDir::cleanPath(item.destination);
    const QString name = row.fileName.isEmpty() ? Paths::fileName(original) : row.fileName;
    if (!QDir::isAbsolutePath(original) || !QDir::isAbsolutePath(destination))
        return R::failure(QStringLiteral("“%1” has no full path to link.").arg(name));
    if (!TreeCopy::entryExists(destination))
        return R::failure(QStringLiteral("The copy of “%1” at %2 can’t be found.").arg(name, destination));
    if (saveBlocked)
        return R::failure(QStringLiteral("The list of linked items can’t be changed now, so “%1” was left as it was.")
                              .arg(name));

    // A link this computer made once may be made again where it was; any
    // other place must be one where planting a link can do no harm.
    bool registeredHere = false;
    for (const LinkedFile& r : known) {
        if (r.id != row.id)
            continue;
        if (QDir::cleanPath(r.originalPath) != original)
            return R::failure(QStringLiteral("“%1” is listed here with another old place, %2; it was left as it was.")
                                  .arg(name, Paths::withTilde(r.originalPath)));
        registeredHere = true;
    }
    if (!registeredHere) {
        if (const auto why = LinkService::linkPlacementRefusal(original, home))
            return R::failure(QStringLiteral("“%1” was not linked: %2.").arg(name, *why));
    }
    if (item.check)
        if (const auto why = item.check())
            return R::failure(*why);

    auto ours = [&](const QString& path) { return isOurLink(path, row, destination); };
    QString linkPath = original;
    if (TreeCopy::entryExists(original) && !isSymlink(original)) {
        // A folder that could not leave its place holds only our link.
        const QString inner = Paths::join(original, LinkService::evacuationLinkName);
        const QStringList entries =
            isDirectoryNoFollow(original)
                ? QDir(original).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                : QStringList();
        if (entries != QStringList{LinkService::evacuationLinkName} || !ours(inner))
            return R::failure(QStringLiteral("Something other than the link to “%1” stands at %2; it was left "
                                             "untouched.")
                                  .arg(name, original));
        linkPath = inner;
    } else if (isSymlink(original) && !ours(original)) {
        return R::failure(QStringLiteral("The link at %1 points somewhere else; it was left untouched.").arg(original));
    }
    const QString previous = isSymlink(linkPath) ? QFile::symLinkTarget(linkPath) : QString();
    const QString parent = QFileInfo(linkPath).absolutePath();
    if (!QFileInfo::exists(parent) && (!registeredHere || !QDir().mkpath(parent)))
        return R::failure(registeredHere ? QStringLiteral("The folder %1 couldn’t be created.").arg(parent)
                                         : QStringLiteral("The folder %1 doesn’t exist.").arg(parent));
    if (const auto swapped = swapLink(linkPath, destination, ours); !swapped.ok())
        return R::failure(swapped.error());
    FaultHook::hit(QStringLiteral("relink.swapped"), name);
    Swapped out;
    out.updated = row;
    out.updated.destinationPath = destination;
    out.linkPath = linkPath;
    out.previous = previous;
    return R::success(out);
}

// The registry must keep naming where the link points: put the old link back.
void putBack(const Swapped& s)
{
    const QString destination = s.updated.destinationPath;
    auto isNew = [&](const QString& p) { return pointsTo(p, destination); };
    if (s.previous.isEmpty()) {
        if (isNew(s.linkPath))
            ::unlink(Paths::toNative(s.linkPath).constData());
    } else {
        swapLink(s.linkPath, s.previous, isNew);
    }
}

struct RelinkOutcome {
    QList<LinkService::RelinkResult> results;
    // What the registry file holds after the write; nothing when it was
    // not written.
    std::optional<QList<LinkedFile>> persisted;
};

RelinkOutcome relinkWork(QList<LinkService::RelinkItem> items, const QList<LinkedFile>& known, bool saveBlocked,
                         const QString& home, const std::function<void(int)>& progress)
{
    RelinkOutcome out;
    QList<Swapped> swapped;
    for (int i = 0; i < items.size(); ++i) {
        const auto one = swapOne(items[i], known, saveBlocked, home);
        if (one.ok()) {
            Swapped s = one.value();
            s.index = i;
            swapped << s;
            out.results << LinkService::RelinkResult::success(s.updated);
        } else {
            out.results << LinkService::RelinkResult::failure(one.error());
        }
        progress(i + 1);
    }
    if (swapped.isEmpty())
        return out;

    // Every swapped link's new place in one write.
    FaultHook::hit(QStringLiteral("registry.writing"), QStringLiteral("relink"));
    auto place = [&swapped](QList<LinkedFile>& rows) {
        for (Swapped& s : swapped) {
            auto it = std::find_if(rows.begin(), rows.end(), [&s](const LinkedFile& f) { return f.id == s.updated.id; });
            if (it == rows.end()) {
                rows.append(s.updated);
                continue;
            }
            it->destinationPath = s.updated.destinationPath;
            s.updated = *it;
        }
    };
    const auto merged = LinkRegistryStore::update(place);
    if (!merged.ok()) {
        for (auto it = swapped.rbegin(); it != swapped.rend(); ++it) {
            putBack(*it);
            const LinkedFile& row = items[it->index].row;
            const QString name = row.fileName.isEmpty() ? Paths::fileName(QDir::cleanPath(row.originalPath)) : row.fileName;
            out.results[it->index] = LinkService::RelinkResult::failure(
                QStringLiteral("The list of linked items couldn’t be saved (%1), so “%2” was left as it was.")
                    .arg(merged.error(), name));
        }
        return out;
    }
    for (const Swapped& s : swapped) {
        out.results[s.index] = LinkService::RelinkResult::success(s.updated);
        // The item is complete once the file names its new copy.
        items[s.index].record.finish();
    }
    out.persisted = merged.value();
    return out;
}

} // namespace

void LinkService::relinkAll(const QList<RelinkItem>& items, QObject* context, RelinkDone done,
                            std::function<void(int)> progress)
{
    QPointer<QObject> ctx(context);
    const bool hasContext = context != nullptr;
    // The rows and the blocked flag are this thread's; the worker gets copies.
    const QList<LinkedFile> known = m_store.rows();
    const bool blocked = m_store.isSaveBlocked();
    const QString home = Paths::home();
    const Mailbox toService(this);
    auto posted = [toService, ctx, hasContext, progress](int handled) {
        if (!progress)
            return;
        toService.post([ctx, hasContext, progress, handled] {
            if (!hasContext || ctx)
                progress(handled);
        });
    };
    // Counted like a move, so the batch writer waits and the two writes
    // never overlap.
    m_store.operationStarted();
    runInBackground(
        m_pool, this, [items, known, blocked, home, posted] { return relinkWork(items, known, blocked, home, posted); },
        [this, ctx, hasContext, done](const RelinkOutcome& outcome) {
            m_store.operationFinished();
            if (outcome.persisted) {
                QList<LinkedFile> moved;
                for (const RelinkResult& r : outcome.results)
                    if (r.ok())
                        moved << r.value();
                m_store.relinked(*outcome.persisted, moved);
                if (!DemoDataService::isDemoMode())
                    setLinkedFiles(m_store.rows());
            }
            if (done && (!hasContext || ctx))
                done(outcome.results);
            m_store.saveWhenIdle();
        });
}

} // namespace kv
