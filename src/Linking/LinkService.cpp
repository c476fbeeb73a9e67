#include "Linking/LinkService.h"

#include "App/SessionStatsService.h"
#include "Demo/DemoDataService.h"
#include "Linking/LinkUtils.h"
#include "Linking/TreeCopy.h"
#include "Platform/Console.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/ReferenceDate.h"
#include "Platform/Trash.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace kv {

// ---------------------------------------------------------------------------
// LinkedFilesModel

void LinkedFilesModel::setRows(const QList<LinkedFile>& rows)
{
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = rows;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int LinkedFilesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant LinkedFilesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const LinkedFile& f = m_rows.at(index.row());
    switch (role) {
    case LinkIdRole: return f.id.toString(QUuid::WithoutBraces).toUpper();
    case OriginalPathRole: return f.originalPath;
    case DestinationPathRole: return f.destinationPath;
    case Qt::DisplayRole:
    case FileNameRole: return f.fileName;
    case FileSizeRole: return f.fileSize;
    case MediaTypeRole: return f.mediaType;
    case DateLinkedRole: return f.dateLinkedTime();
    case IsHealthyRole: return f.isHealthy();
    }
    return {};
}

QHash<int, QByteArray> LinkedFilesModel::roleNames() const
{
    return {
        {LinkIdRole, "linkId"},       {OriginalPathRole, "originalPath"}, {DestinationPathRole, "destinationPath"},
        {FileNameRole, "fileName"},   {FileSizeRole, "fileSize"},         {MediaTypeRole, "mediaType"},
        {DateLinkedRole, "dateLinked"}, {IsHealthyRole, "isHealthy"},
    };
}

// ---------------------------------------------------------------------------
// File work, run on the service's worker

namespace {

QString sysError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

bool isDirectoryNoFollow(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isSymlink(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

quint64 deviceOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return static_cast<quint64>(st.st_dev);
}

// The path with its existing ancestors resolved, so links inside a
// destination path cannot hide that it lies inside the item being moved.
QString resolveExisting(const QString& path)
{
    QString existing = QDir::cleanPath(path);
    QStringList rest;
    while (!existing.isEmpty() && existing != QLatin1String("/") && !QFileInfo::exists(existing)) {
        rest.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).absolutePath();
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        resolved = existing;
    for (const QString& r : rest)
        resolved = Paths::join(resolved, r);
    return resolved;
}

bool hasDotDotComponent(const QString& path)
{
    return path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// A hidden name in `folder` for a copy still being made. It leaves the item's
// own name out, so an item whose name is as long as the file system allows
// still gets one.
QString workingName(const QString& folder, const QString& purpose)
{
    return Paths::join(folder, QStringLiteral(".kestrelvault-%1-%2")
                                   .arg(purpose, QUuid::createUuid().toString(QUuid::Id128).left(12)));
}

// movie.mov -> movie_1.mov, Photos -> Photos_1, archive.tar.gz -> archive.tar_1.gz
QString freeNumberedPath(const QString& destination)
{
    if (!TreeCopy::entryExists(destination))
        return destination;
    const QString parent = QFileInfo(destination).absolutePath();
    const QString name = QFileInfo(destination).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot + 1) : QString();
    for (qint64 n = 1;; ++n) {
        QString candidate = base + QLatin1Char('_') + QString::number(n);
        if (!ext.isEmpty())
            candidate += QLatin1Char('.') + ext;
        const QString path = Paths::join(parent, candidate);
        if (!TreeCopy::entryExists(path))
            return path;
    }
}

// Puts an item the Trash took back where it was, dropping its info record.
bool putBackFromTrash(const QString& trashedPath, const QString& original)
{
    if (!TreeCopy::renameNoReplace(trashedPath, original).ok())
        return false;
    const QString files = QFileInfo(trashedPath).absolutePath();
    const QString info = Paths::join(QFileInfo(files).absolutePath(), QStringLiteral("info"));
    QFile::remove(Paths::join(info, QFileInfo(trashedPath).fileName() + QStringLiteral(".trashinfo")));
    return true;
}

struct MoveOutcome {
    std::optional<LinkError> error;
    LinkedFile row;
    bool countMove = false;
    bool freed = false;
};

LinkError refused(const QString& text) { return LinkError{LinkError::Kind::refused, text}; }

// Everything of a move up to the registry: checks, copy, verification,
// trash (or its fallbacks) and the link.
MoveOutcome moveWork(const QString& filePath, const QString& destinationPath, const LinkService::FileOps& ops,
                     const std::function<void(qint64)>& onSize, const TreeCopy::ProgressFn& progress,
                     const std::atomic<bool>* stop)
{
    MoveOutcome out;
    auto fail = [&out](LinkError e) {
        out.error = std::move(e);
        return out;
    };

    if (stop && stop->load())
        return fail(refused(QStringLiteral("Kestrelvault is quitting, so nothing was moved.")));
    if (!QDir::isAbsolutePath(filePath) || !QDir::isAbsolutePath(destinationPath))
        return fail(refused(QStringLiteral("The item and its destination must be given as full paths.")));
    if (hasDotDotComponent(destinationPath))
        return fail(refused(QStringLiteral("The destination “%1” contains “..”; choose the folder directly.")
                                .arg(destinationPath)));
    const QString file = QDir::cleanPath(filePath);
    const QString destination = QDir::cleanPath(destinationPath);
    const QString name = fileName(file);
    if (!TreeCopy::entryExists(file))
        return fail(LinkError{LinkError::Kind::fileSystem,
                              QStringLiteral("The file “%1” doesn’t exist.").arg(name)});
    if (isSymlink(file))
        return fail(refused(QStringLiteral("“%1” is already a link to another place, so it was not moved again.")
                                .arg(name)));
    if (file == QLatin1String("/") || Paths::isSameOrInside(Paths::home(), file) ||
        Paths::isSameOrInside(Paths::dataFolder(), file))
        return fail(refused(QStringLiteral("“%1” holds your home folder or Kestrelvault’s own data and can’t be moved.")
                                .arg(name.isEmpty() ? file : name)));
    const QString realFile = QFileInfo(file).canonicalFilePath();
    if (Paths::isSameOrInside(destination, file) || Paths::isSameOrInside(resolveExisting(destination), realFile))
        return fail(refused(QStringLiteral("The destination lies inside “%1”, the item being moved. Choose a folder "
                                           "on another drive.")
                                .arg(name)));

    // 1-2: the folder that receives the copy.
    const QString parent = QFileInfo(destination).absolutePath();
    if (!QFileInfo::exists(parent) && !QDir().mkpath(parent))
        return fail(LinkError{LinkError::Kind::fileSystem,
                              QStringLiteral("The folder “%1” couldn’t be created.").arg(fileName(parent))});
    // 3: never overwrite what stands at the destination.
    QString finalPath = freeNumberedPath(destination);

    // 4-5: measure, then make sure it fits.
    const qint64 size = LinkUtils::calculateTotalSize(file);
    if (onSize)
        onSize(size);
    const auto health = LinkUtils::checkDriveHealth(parent);
    if (health && health->freeSpace < size)
        return fail(LinkError{LinkError::Kind::externalDriveFull, QStringLiteral("Not enough space.")});

    // 6-7: copy under a hidden working name, prove the copy whole, then give
    // it its name. A copy cut short (a crash, a pulled cable, quitting) is
    // never mistaken for a whole one, and an item that appears at the chosen
    // name meanwhile is never replaced: the copy takes the next free number.
    const QString staging = workingName(parent, QStringLiteral("partial"));
    if (auto r = TreeCopy::copy(file, staging, progress, stop); !r.ok())
        return fail(LinkError{LinkError::Kind::copyFailed, r.error()});
    if (auto r = TreeCopy::verify(file, staging); !r.ok()) {
        Console::line(QStringLiteral("[MoveAndLink] Verification failed: ") + r.error());
        TreeCopy::removeTree(staging);
        return fail(LinkError{LinkError::Kind::verificationFailed, {}});
    }
    for (;;) {
        const auto named = TreeCopy::renameNoReplace(staging, finalPath);
        if (named.ok())
            break;
        if (named.error() != EEXIST) {
            TreeCopy::removeTree(staging);
            return fail(LinkError{LinkError::Kind::copyFailed,
                                  QStringLiteral("The copy couldn’t be named “%1”: %2.")
                                      .arg(fileName(finalPath), sysError(named.error()))});
        }
        finalPath = freeNumberedPath(destination);
    }
    if (!TreeCopy::entryExists(finalPath))
        return fail(LinkError{LinkError::Kind::verificationFailed, {}});
    if (auto r = TreeCopy::flush(finalPath); !r.ok()) {
        TreeCopy::removeTree(finalPath);
        return fail(LinkError{LinkError::Kind::copyFailed, r.error()});
    }
    const bool sameVolume = deviceOf(QFileInfo(file).absolutePath()) == deviceOf(parent);

    // 8-12: take the item out of the way.
    QString trashedPath;
    QString backupPath;
    const auto trashed = ops.trash(file);
    if (trashed.ok()) {
        trashedPath = trashed.value();
    } else {
        const QString trashError = trashed.error().isEmpty() ? QStringLiteral("Unknown trash error") : trashed.error();
        Console::line(QStringLiteral("NSWorkspace recycle failed: ") + trashError +
                      QStringLiteral(". Attempting Rename Fallback..."));
        // An earlier backup of the same name is kept: the new one takes a number.
        QString candidate = file + LinkService::backupSuffix;
        for (int n = 1; TreeCopy::entryExists(candidate); ++n)
            candidate = file + LinkService::backupSuffix + QLatin1Char('_') + QString::number(n);
        const auto renamed = ops.rename(file, candidate);
        if (renamed.ok()) {
            backupPath = candidate;
            Console::line(QStringLiteral("[MoveAndLink] The original stays on this disk as %1; remove it to free "
                                         "the space.")
                              .arg(candidate));
        } else {
            const QString renameError = renamed.error();
            Console::line(QStringLiteral("Rename fallback failed: ") + renameError +
                          QStringLiteral(". Attempting Content Evacuation..."));
            QString evacuationError;
            QStringList stranded;   // entries that could not be put back
            if (isDirectoryNoFollow(file)) {
                const QStringList entries =
                    QDir(file).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                QList<QPair<QString, QString>> taken;   // (original, in the Trash)
                for (const QString& e : entries) {
                    if (e == LinkService::evacuationLinkName)
                        continue;
                    const QString entryPath = Paths::join(file, e);
                    const auto t = ops.trash(entryPath);
                    if (!t.ok()) {
                        evacuationError = t.error();
                        break;
                    }
                    taken.append({entryPath, t.value()});
                }
                if (evacuationError.isEmpty()) {
                    const auto link = ops.symlink(finalPath, Paths::join(file, LinkService::evacuationLinkName));
                    if (!link.ok())
                        evacuationError = link.error();
                }
                if (evacuationError.isEmpty()) {
                    out.row.id = QUuid::createUuid();
                    out.row.originalPath = file;
                    out.row.destinationPath = finalPath;
                    out.row.fileName = name;
                    out.row.fileSize = 0;
                    out.row.mediaType = QStringLiteral("Folder");
                    out.row.setDateLinked(QDateTime::currentDateTimeUtc());
                    return out;
                }
                for (auto it = taken.crbegin(); it != taken.crend(); ++it)
                    if (!putBackFromTrash(it->second, it->first))
                        stranded << QStringLiteral("“%1” (now at %2)").arg(fileName(it->first), it->second);
                Console::line(QStringLiteral("Content evacuation failed: ") + evacuationError);
            }
            if (!stranded.isEmpty()) {
                // Part of the folder is only in the Trash now: the copy is kept
                // because it is the one complete version.
                return fail(LinkError{
                    LinkError::Kind::trashFailed,
                    QStringLiteral("%1 (and rename failed: %2). Some items could not be put back into “%3” and are in "
                                   "the Trash: %4. A complete copy is kept at %5.")
                        .arg(trashError, renameError, name, stranded.join(QStringLiteral(", ")), finalPath)});
            }
            TreeCopy::removeTree(finalPath);
            return fail(LinkError{LinkError::Kind::trashFailed,
                                  trashError + QStringLiteral(" (and rename failed: ") + renameError +
                                      QLatin1Char(')')});
        }
    }

    // 13: the link in the item's place.
    const auto link = ops.symlink(finalPath, file);
    if (!link.ok()) {
        bool restored = false;
        QString whereItIs;
        if (!backupPath.isEmpty()) {
            restored = ops.rename(backupPath, file).ok();
            whereItIs = backupPath;
        } else {
            restored = putBackFromTrash(trashedPath, file);
            if (!restored && !TreeCopy::entryExists(file)) {
                restored = TreeCopy::copy(finalPath, file).ok() && TreeCopy::verify(finalPath, file).ok();
                if (!restored)
                    TreeCopy::removeTree(file);
            }
            whereItIs = trashedPath;
        }
        if (restored) {
            TreeCopy::removeTree(finalPath);
            return fail(LinkError{LinkError::Kind::symlinkFailed, link.error()});
        }
        return fail(LinkError{LinkError::Kind::symlinkFailed,
                              QStringLiteral("%1. “%2” could not be put back: it is at %3, and a complete copy is "
                                             "at %4.")
                                  .arg(link.error(), name, whereItIs, finalPath)});
    }

    out.row.id = QUuid::createUuid();
    out.row.originalPath = file;
    out.row.destinationPath = finalPath;
    out.row.fileName = name;
    out.row.fileSize = size;
    out.row.mediaType = mediaTypeForPath(file);
    out.row.setDateLinked(QDateTime::currentDateTimeUtc());
    out.countMove = true;
    // A renamed original still takes its room on this disk.
    out.freed = !sameVolume && backupPath.isEmpty();
    return out;
}

Result<void, QString> restoreWork(const LinkedFile& row, bool deleteExternalCopy, const TreeCopy::ProgressFn& progress,
                                  const std::atomic<bool>* stop)
{
    using R = Result<void, QString>;
    const QString old = QDir::cleanPath(row.originalPath);
    const QString external = QDir::cleanPath(row.destinationPath);
    const QString name = row.fileName.isEmpty() ? fileName(old) : row.fileName;

    // Only our own link (or the evacuated folder holding only our link) is
    // ever removed from the old path.
    enum class Standing { nothing, ourLink, evacuatedFolder } standing = Standing::nothing;
    auto pointsToExternal = [&external](const QString& link) {
        const QString target = QFile::symLinkTarget(link);
        return !target.isEmpty() && QDir::cleanPath(target) == external;
    };
    if (TreeCopy::entryExists(old)) {
        const QStringList entries =
            isDirectoryNoFollow(old)
                ? QDir(old).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                : QStringList();
        if (isSymlink(old) && pointsToExternal(old)) {
            standing = Standing::ourLink;
        } else if (entries == QStringList{LinkService::evacuationLinkName} &&
                   isSymlink(Paths::join(old, LinkService::evacuationLinkName)) &&
                   pointsToExternal(Paths::join(old, LinkService::evacuationLinkName))) {
            standing = Standing::evacuatedFolder;
        } else {
            return R::failure(QStringLiteral("Something other than the link to the copy now stands at %1. It was "
                                             "left untouched and “%2” was not restored; move it aside and try again.")
                                  .arg(old, name));
        }
    }
    if (!QFileInfo::exists(external))
        return R::failure(QStringLiteral("The copy of “%1” at %2 can’t be found. Connect the drive that holds it and "
                                         "try again.")
                              .arg(name, external));
    const QString parent = QFileInfo(old).absolutePath();
    if (!QFileInfo::exists(parent) && !QDir().mkpath(parent))
        return R::failure(QStringLiteral("The folder “%1” couldn’t be created.").arg(fileName(parent)));

    // The copy lands beside the old path first, so a failed copy never costs
    // the link.
    const QString staging = workingName(parent, QStringLiteral("restore"));
    if (auto r = TreeCopy::copy(external, staging, progress, stop); !r.ok())
        return R::failure(r.error());
    if (auto r = TreeCopy::verify(external, staging); !r.ok()) {
        TreeCopy::removeTree(staging);
        return R::failure(QStringLiteral("The copied-back data did not match the copy: %1").arg(r.error()));
    }
    if (auto r = TreeCopy::flush(staging); !r.ok()) {
        TreeCopy::removeTree(staging);
        return R::failure(r.error());
    }
    switch (standing) {
    case Standing::nothing: break;
    case Standing::ourLink:
        if (!QFile::remove(old)) {
            TreeCopy::removeTree(staging);
            return R::failure(QStringLiteral("The link at %1 couldn’t be removed.").arg(old));
        }
        break;
    case Standing::evacuatedFolder:
        if (!QFile::remove(Paths::join(old, LinkService::evacuationLinkName)) || !QDir().rmdir(old)) {
            TreeCopy::removeTree(staging);
            return R::failure(QStringLiteral("The folder %1 couldn’t be emptied of its link.").arg(old));
        }
        break;
    }
    // Whatever appeared at the old path meanwhile is someone's data: it stays.
    if (const auto placed = TreeCopy::renameNoReplace(staging, old); !placed.ok()) {
        const QString why = sysError(placed.error());
        // Put the link back as it stood, so the item stays reachable.
        if (standing == Standing::ourLink) {
            QFile::link(external, old);
        } else if (standing == Standing::evacuatedFolder) {
            if (QDir().mkdir(old))
                QFile::link(external, Paths::join(old, LinkService::evacuationLinkName));
        }
        TreeCopy::removeTree(staging);
        return R::failure(QStringLiteral("“%1” couldn’t be put back at %2: %3.").arg(name, old, why));
    }
    if (deleteExternalCopy)
        TreeCopy::removeTree(external);
    return R::success();
}

// Sends copy progress to the main thread, a few times per second at most.
TreeCopy::ProgressFn progressPoster(LinkService* service, std::function<void(qint64)> apply)
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    QPointer<LinkService> guard(service);
    return [timer, guard, apply](qint64 bytes) {
        if (timer->elapsed() < 100)
            return;
        timer->restart();
        QMetaObject::invokeMethod(
            guard.data(), [guard, apply, bytes] {
                if (guard)
                    apply(bytes);
            },
            Qt::QueuedConnection);
    };
}

} // namespace

// ---------------------------------------------------------------------------
// LinkService

LinkService& LinkService::shared()
{
    static LinkService instance;
    return instance;
}

LinkService::LinkService(QObject* parent) : QObject(parent), m_ops(defaultFileOps())
{
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &LinkService::prepareToQuit);
    loadRegistry();
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this,
                                                    [this](const QVariant&) { loadRegistry(); });
}

LinkService::~LinkService() { m_pool.waitForDone(); }

LinkService::FileOps LinkService::defaultFileOps()
{
    FileOps ops;
    ops.trash = [](const QString& path) { return Trash::moveToTrash(path); };
    ops.rename = [](const QString& from, const QString& to) {
        if (const auto r = TreeCopy::renameNoReplace(from, to); !r.ok())
            return Result<void, QString>::failure(QStringLiteral("“%1” couldn’t be renamed: %2.")
                                                      .arg(fileName(from), sysError(r.error())));
        return Result<void, QString>::success();
    };
    ops.symlink = [](const QString& target, const QString& linkPath) {
        if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(linkPath).constData()) != 0)
            return Result<void, QString>::failure(QStringLiteral("The link “%1” couldn’t be created: %2.")
                                                      .arg(fileName(linkPath), sysError(errno)));
        return Result<void, QString>::success();
    };
    return ops;
}

qint64 LinkService::totalBytes() const
{
    qint64 total = 0;
    for (const LinkedFile& f : m_linkedFiles)
        total += f.fileSize;
    return total;
}

void LinkService::setPreferredStructure(FolderStructure s)
{
    if (s == m_structure)
        return;
    m_structure = s;
    emit preferredStructureChanged();
}

void LinkService::setPreferredStructureRaw(const QString& raw)
{
    if (auto s = folderStructureFromRaw(raw))
        setPreferredStructure(*s);
}

int LinkService::preferredStructureIndex() const
{
    return static_cast<int>(std::find(allFolderStructures.begin(), allFolderStructures.end(), m_structure) -
                            allFolderStructures.begin());
}

void LinkService::setPreferredStructureIndex(int index)
{
    if (index >= 0 && index < static_cast<int>(allFolderStructures.size()))
        setPreferredStructure(allFolderStructures[static_cast<size_t>(index)]);
}

QStringList LinkService::folderStructures()
{
    QStringList out;
    for (FolderStructure s : allFolderStructures)
        out << rawValue(s);
    return out;
}

void LinkService::setBaseFolderName(const QString& name)
{
    if (name == m_baseFolderName)
        return;
    m_baseFolderName = name;
    emit baseFolderNameChanged();
}

std::optional<QString> LinkService::baseFolderNameProblem(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("The base folder name is empty. Enter a folder name in the link settings.");
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
        hasDotDotComponent(name))
        return QStringLiteral("The base folder name “%1” is not a plain folder name. Enter a name without “/” or "
                              "“..”.")
            .arg(name);
    return std::nullopt;
}

QString LinkService::suggestedDestination(const QString& file, const QString& drive) const
{
    if (baseFolderNameProblem(m_baseFolderName))
        return {};
    const QString base = Paths::join(QDir::cleanPath(drive), m_baseFolderName);
    const QString month = QLocale().toString(QDate::currentDate(), QStringLiteral("yyyy-MM"));
    const QString name = fileName(file);
    switch (m_structure) {
    case FolderStructure::mediaType:
        return Paths::join(Paths::join(Paths::join(base, mediaTypeForPath(file)), month), name);
    case FolderStructure::dateOnly: return Paths::join(Paths::join(base, month), name);
    case FolderStructure::originalPath: {
        QString rest = QDir::cleanPath(file);
        const QString home = Paths::home();
        // Relative to the home folder when inside it; whole otherwise.
        if (Paths::isSameOrInside(rest, home) && home != QLatin1String("/"))
            rest = rest.mid(home.size());
        return Paths::join(Paths::join(base, QStringLiteral("Home")), rest);
    }
    case FolderStructure::flat: return Paths::join(base, name);
    }
    return {};
}

QList<LinkedFile> LinkService::checkForNestedLinks(const QString& folder) const
{
    const QString prefix = folder;
    const bool demo = DemoDataService::isDemoMode();
    QList<LinkedFile> out;
    if (prefix.isEmpty())
        return out;
    // Whole path components: a sibling "Movies2" is not inside "Movies".
    for (const LinkedFile& f : m_linkedFiles)
        if (Paths::isSameOrInside(f.originalPath, prefix) && (demo || QFileInfo::exists(f.destinationPath)))
            out << f;
    return out;
}

LinkService::HealthReport LinkService::healthCheck() const
{
    HealthReport r;
    for (const LinkedFile& f : m_linkedFiles)
        (f.isHealthy() ? r.healthy : r.broken) << f;
    return r;
}

QSet<QString> LinkService::linkedOriginalPaths() const
{
    QSet<QString> out;
    for (const LinkedFile& f : m_linkedFiles)
        out.insert(f.originalPath);
    return out;
}

void LinkService::setProgress(bool busy, const QString& name, qint64 bytes, qint64 total)
{
    if (busy == m_busy && name == m_progressName && bytes == m_progressBytes && total == m_progressTotal)
        return;
    m_busy = busy;
    m_progressName = name;
    m_progressBytes = bytes;
    m_progressTotal = total;
    emit progressChanged();
}

void LinkService::moveAndLink(const QString& file, const QString& destination, QObject* context, MoveDone done)
{
    QPointer<QObject> ctx(context);
    const bool hasContext = context != nullptr;
    QPointer<LinkService> self(this);
    const FileOps ops = m_ops;
    const QString name = fileName(file);
    // The size is only known on the worker; the total arrives with it.
    setProgress(true, name, 0, 0);
    auto apply = [this, name](qint64 bytes) { setProgress(true, name, bytes, m_progressTotal); };
    auto onBytes = progressPoster(this, apply);
    const auto stop = m_stopping;
    m_pool.start([self, file, destination, ops, onBytes, ctx, hasContext, done, name, stop] {
        auto onSize = [self, name](qint64 total) {
            QMetaObject::invokeMethod(
                self.data(), [self, name, total] {
                    if (self)
                        self->setProgress(true, name, self->m_progressBytes, total);
                },
                Qt::QueuedConnection);
        };
        MoveOutcome outcome = moveWork(file, destination, ops, onSize, onBytes, stop.get());
        QMetaObject::invokeMethod(
            self.data(), [self, outcome, ctx, hasContext, done] {
                if (!self)
                    return;
                self->setProgress(false, {}, 0, 0);
                Result<LinkedFile, LinkError> result = outcome.error
                                                           ? Result<LinkedFile, LinkError>::failure(*outcome.error)
                                                           : Result<LinkedFile, LinkError>::success(outcome.row);
                if (!outcome.error) {
                    self->appendRow(outcome.row);
                    self->saveRegistry();
                    if (outcome.countMove)
                        SessionStatsService::shared().recordFileMoved(outcome.row.fileSize, outcome.freed);
                }
                if (done && (!hasContext || ctx))
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

void LinkService::restore(const LinkedFile& file, bool deleteExternalCopy, QObject* context, RestoreDone done)
{
    QPointer<QObject> ctx(context);
    const bool hasContext = context != nullptr;
    QPointer<LinkService> self(this);
    setProgress(true, file.fileName, 0, file.fileSize);
    auto apply = [this, file](qint64 bytes) { setProgress(true, file.fileName, bytes, m_progressTotal); };
    auto onBytes = progressPoster(this, apply);
    const auto stop = m_stopping;
    m_pool.start([self, file, deleteExternalCopy, onBytes, ctx, hasContext, done, stop] {
        const Result<void, QString> result = restoreWork(file, deleteExternalCopy, onBytes, stop.get());
        QMetaObject::invokeMethod(
            self.data(), [self, file, result, ctx, hasContext, done] {
                if (!self)
                    return;
                self->setProgress(false, {}, 0, 0);
                if (result.ok()) {
                    self->removeRow(file.id);
                    self->saveRegistry();
                }
                if (done && (!hasContext || ctx))
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

void LinkService::waitForIdle() { m_pool.waitForDone(); }

void LinkService::prepareToQuit()
{
    m_stopping->store(true);
    // A finished move hands its row to the main thread; once the event loop
    // is gone that hand-off would never arrive and the registry would forget
    // a link that exists. Completions may start further work (a batch goes
    // on), which now ends at once, so a few rounds settle everything.
    for (int round = 0; round < 100; ++round) {
        m_pool.waitForDone();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (m_pool.activeThreadCount() == 0)
            break;
    }
}

void LinkService::setLinkedFiles(QList<LinkedFile> rows)
{
    m_linkedFiles = std::move(rows);
    m_model.setRows(m_linkedFiles);
    emit linkedFilesChanged();
}

void LinkService::appendRow(const LinkedFile& row)
{
    m_persisted.append(row);
    QList<LinkedFile> rows = m_linkedFiles;
    rows.append(row);
    setLinkedFiles(std::move(rows));
}

void LinkService::removeRow(const QUuid& id)
{
    m_persisted.removeIf([&id](const LinkedFile& f) { return f.id == id; });
    QList<LinkedFile> rows = m_linkedFiles;
    rows.removeIf([&id](const LinkedFile& f) { return f.id == id; });
    setLinkedFiles(std::move(rows));
}

QList<LinkedFile> LinkService::demoRows() const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<LinkedFile> rows;
    const DemoProfile profile = DemoDataService::shared().profile();
    for (const DemoLink& l : profile.activeTetherfolds) {
        LinkedFile f;
        f.id = QUuid::createUuid();
        f.originalPath = l.originPath;
        f.destinationPath = l.targetPath;
        f.fileName = l.name.isEmpty() ? fileName(l.originPath) : l.name;
        f.fileSize = l.size;
        f.mediaType = mediaTypeForPath(f.fileName);
        f.setDateLinked(l.dateLinked.isValid() ? l.dateLinked : now);
        rows << f;
    }
    if (!rows.isEmpty())
        return rows;
    // A persona without links still shows the standard sample.
    struct Fixed {
        const char* original;
        const char* name;
        qint64 size;
        const char* type;
        qint64 ageSeconds;
    };
    static const Fixed fixed[] = {
        {"/Users/creator/Films/Project_A_Raw.mov", "Project_A_Raw.mov", 15'400'000'000LL, "Video", 432'000},
        {"/Users/creator/Music/Logic/Album_Draft.zip", "Album_Draft.zip", 4'200'000'000LL, "Other", 1'728'000},
        {"/Users/creator/Pictures/RAW/Shoot_2023.cr3", "Shoot_2023.cr3", 8'500'000'000LL, "Images", 1'296'000},
        {"/Users/creator/Downloads/Old_Installer.dmg", "Old_Installer.dmg", 6'200'000'000LL, "Other", 3'888'000},
        {"/Users/creator/Documents/Archived/2022_Tax.zip", "2022_Tax.zip", 2'100'000'000LL, "Other", 25'920'000},
    };
    for (const Fixed& x : fixed) {
        LinkedFile f;
        f.id = QUuid::createUuid();
        f.originalPath = QString::fromUtf8(x.original);
        f.fileName = QString::fromUtf8(x.name);
        f.destinationPath = QStringLiteral("/Volumes/Samsung T7/Backups/") + f.fileName;
        f.fileSize = x.size;
        f.mediaType = QString::fromUtf8(x.type);
        f.setDateLinked(now.addSecs(-x.ageSeconds));
        rows << f;
    }
    return rows;
}

QString LinkService::registryPath()
{
    const QString folder = Paths::dataFolder();
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
    return Paths::join(folder, registryFileName);
}

void LinkService::readPersistedRows()
{
    const QString path = registryPath();
    if (!TreeCopy::entryExists(path))
        return;
    QFile f(path);
    QString error;
    QList<LinkedFile> rows;
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
    } else {
        auto decoded = decodeRegistry(f.readAll());
        f.close();
        if (decoded.ok())
            rows = decoded.value();
        else
            error = decoded.error();
    }
    if (error.isEmpty()) {
        m_persisted = rows;
        m_saveBlocked = false;
        return;
    }
    Console::line(QStringLiteral("Failed to load registry: ") + error);
    // The unreadable file may be the only list of where the user's items
    // went: it is kept under a dated name instead of being overwritten.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString aside = Paths::join(QFileInfo(path).absolutePath(), QStringLiteral("link_registry.unreadable-%1.json").arg(stamp));
    for (int n = 2; TreeCopy::entryExists(aside); ++n)
        aside = Paths::join(QFileInfo(path).absolutePath(),
                            QStringLiteral("link_registry.unreadable-%1-%2.json").arg(stamp).arg(n));
    if (QFile::rename(path, aside)) {
        m_saveBlocked = false;
        m_registryWarningTitle = QStringLiteral("Linked Items List Set Aside");
        m_registryWarning = QStringLiteral("The list of linked items could not be read (%1). It was kept as “%2” "
                                           "in %3, and a new list was started. Your items are still on the other "
                                           "drive.")
                                .arg(error, QFileInfo(aside).fileName(), QFileInfo(aside).absolutePath());
    } else {
        m_saveBlocked = true;
        m_registryWarningTitle = QStringLiteral("Linked Items List Set Aside");
        m_registryWarning = QStringLiteral("The list of linked items at %1 could not be read (%2) and could not be "
                                           "set aside, so it will not be changed. New links are kept only until "
                                           "Kestrelvault quits.")
                                .arg(path, error);
    }
    Console::line(QStringLiteral("[LinkService] ") + m_registryWarning);
    emit registryWarningChanged();
}

void LinkService::loadRegistry()
{
    // The file's rows are read even while demo data is shown, so that a save
    // made meanwhile never drops them.
    readPersistedRows();
    if (DemoDataService::isDemoMode())
        setLinkedFiles(demoRows());
    else
        setLinkedFiles(m_persisted);
}

void LinkService::saveRegistry()
{
    if (m_saveBlocked) {
        Console::line(QStringLiteral("Failed to save registry: the earlier registry file could not be read and is "
                                     "kept unchanged."));
        return;
    }
    const QString path = registryPath();
    QSaveFile f(path);
    QString error;
    if (!f.open(QIODevice::WriteOnly)) {
        error = f.errorString();
    } else {
        f.write(encodeRegistry(m_persisted));
        if (!f.commit())
            error = f.errorString();
    }
    if (error.isEmpty())
        return;
    Console::line(QStringLiteral("Failed to save registry: ") + error);
    // A link that is not in the saved list is forgotten at the next start:
    // the move itself succeeded, but the user must not take it for recorded.
    warnRegistry(QStringLiteral("Linked Items List Not Saved"),
                 QStringLiteral("The list of linked items could not be saved to %1 (%2). Links made or restored now "
                                "are listed only until Kestrelvault quits; the items themselves are safe.")
                     .arg(path, error));
}

void LinkService::warnRegistry(const QString& title, const QString& message)
{
    m_registryWarningTitle = title;
    m_registryWarning = message;
    emit registryWarningChanged();
}

void LinkService::dismissRegistryWarning()
{
    if (m_registryWarning.isEmpty())
        return;
    m_registryWarning.clear();
    emit registryWarningChanged();
}

} // namespace kv
