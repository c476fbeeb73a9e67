#include "Linking/LinkService.h"

#include "Services/SessionStatsService.h"
#include "Demo/DemoDataService.h"
#include "Linking/LinkUtils.h"
#include "Linking/LinkWork.h"
#include "Files/DataFiles.h"
#include "Files/SafeFile.h"
#include "Files/TreeCopy.h"
#include "Files/FaultHook.h"
#include "Platform/Background.h"
#include "Platform/Console.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Platform/RegularFile.h"
#include "Platform/ReferenceDate.h"
#include "Files/Trash.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace kv {

using namespace linkwork;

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

// Sends copy progress to the service's thread, a few times per second at most.
TreeCopy::ProgressFn progressPoster(const Mailbox& toService, std::function<void(qint64)> apply)
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer, toService, apply](qint64 bytes) {
        if (timer->elapsed() < 100)
            return;
        timer->restart();
        toService.post([apply, bytes] { apply(bytes); });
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
                                                      .arg(Paths::fileName(from), sysError(r.error())));
        return Result<void, QString>::success();
    };
    ops.symlink = [](const QString& target, const QString& linkPath) {
        if (::symlink(Paths::toNative(target).constData(), Paths::toNative(linkPath).constData()) != 0)
            return Result<void, QString>::failure(QStringLiteral("The link “%1” couldn’t be created: %2.")
                                                      .arg(Paths::fileName(linkPath), sysError(errno)));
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
    const QString name = Paths::fileName(file);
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
    moveAndLink(file, destination, QString(), context, std::move(done));
}

void LinkService::moveAndLink(const QString& file, const QString& destination, const QString& volume,
                              QObject* context, MoveDone done)
{
    QPointer<QObject> ctx(context);
    const bool hasContext = context != nullptr;
    const FileOps ops = m_ops;
    const QString name = Paths::fileName(file);
    // The size is only known on the worker; the total arrives with it.
    setProgress(true, name, 0, 0);
    const Mailbox toService(this);
    auto apply = [this, name](qint64 bytes) { setProgress(true, name, bytes, m_progressTotal); };
    auto onBytes = progressPoster(toService, apply);
    auto onSize = [this, toService, name](qint64 total) {
        toService.post([this, name, total] { setProgress(true, name, m_progressBytes, total); });
    };
    const auto stop = m_stopping;
    ++m_activeOperations;
    runInBackground(
        m_pool, this,
        [file, destination, volume, ops, onSize, onBytes, stop] {
            return moveWork(file, destination, volume, ops, onSize, onBytes, stop.get());
        },
        [this, ctx, hasContext, done](const MoveOutcome& outcome) {
            setProgress(false, {}, 0, 0);
            Result<LinkedFile, LinkError> result = outcome.error
                                                       ? Result<LinkedFile, LinkError>::failure(*outcome.error)
                                                       : Result<LinkedFile, LinkError>::success(outcome.row);
            --m_activeOperations;
            if (!outcome.error) {
                // The record stays open until the file holds the row: a
                // row the file never got is registered from the journal
                // at the next start.
                m_unsavedRecords.append(outcome.record);
                appendRow(outcome.row);
                if (outcome.countMove)
                    SessionStatsService::shared().recordFileMoved(outcome.row.fileSize, outcome.freed);
            }
            if (done && (!hasContext || ctx))
                done(result);
            // After `done`, which may start the batch's next item: the
            // file is then written once the batch is through.
            saveWhenIdle();
        });
}

void LinkService::restore(const LinkedFile& file, bool deleteExternalCopy, QObject* context, RestoreDone done)
{
    QPointer<QObject> ctx(context);
    const bool hasContext = context != nullptr;
    setProgress(true, file.fileName, 0, file.fileSize);
    auto apply = [this, file](qint64 bytes) { setProgress(true, file.fileName, bytes, m_progressTotal); };
    auto onBytes = progressPoster(Mailbox(this), apply);
    const auto stop = m_stopping;
    ++m_activeOperations;
    runInBackground(
        m_pool, this, [file, deleteExternalCopy, onBytes, stop] {
            return restoreWork(file, deleteExternalCopy, onBytes, stop.get());
        },
        [this, file, ctx, hasContext, done](const RestoreOutcome& outcome) {
            setProgress(false, {}, 0, 0);
            --m_activeOperations;
            const Result<void, QString> result = outcome.result;
            if (result.ok()) {
                m_unsavedRecords.append(outcome.record);
                removeRow(file.id);
            }
            if (done && (!hasContext || ctx))
                done(result);
            saveWhenIdle();
        });
}

void LinkService::waitForIdle()
{
    // Finished work hands its result to this thread, which may queue more
    // (the batch's next item, the registry write).
    for (;;) {
        m_pool.waitForDone();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (m_pool.activeThreadCount() == 0 && !m_saving && m_activeOperations == 0)
            break;
    }
}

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
    m_pendingRemovals.remove(row.id);
    m_pendingAdds.append(row);
    QList<LinkedFile> rows = m_linkedFiles;
    rows.append(row);
    setLinkedFiles(std::move(rows));
}

void LinkService::removeRow(const QUuid& id)
{
    m_pendingAdds.removeIf([&id](const LinkedFile& f) { return f.id == id; });
    m_pendingRemovals.insert(id);
    QList<LinkedFile> rows = m_linkedFiles;
    rows.removeIf([&id](const LinkedFile& f) { return f.id == id; });
    setLinkedFiles(std::move(rows));
}

QList<LinkedFile> LinkService::demoRows() const
{
    // The same five rows for every persona: the demo drives' cards and the
    // screenshots count on them.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<LinkedFile> rows;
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
    PrivateFiles::ensureFolder(folder);
    return Paths::join(folder, registryFileName);
}

void LinkService::readPersistedRows()
{
    const QString path = registryPath();
    if (!TreeCopy::entryExists(path))
        return;
    // The list may live behind a link in a synced folder that other programs
    // write to.
    QFile f;
    QString error;
    QList<LinkedFile> rows;
    if (!RegularFile::openForReading(f, path, &error)) {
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
    const QString aside = DataFiles::setAsideUnreadable(path);
    if (!aside.isEmpty()) {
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
        setLinkedFiles(effectiveRows());
}

QList<LinkedFile> LinkService::effectiveRows() const
{
    QList<LinkedFile> rows = m_persisted;
    rows.removeIf([this](const LinkedFile& f) { return m_pendingRemovals.contains(f.id); });
    for (const LinkedFile& added : m_pendingAdds)
        if (std::none_of(rows.begin(), rows.end(), [&added](const LinkedFile& f) { return f.id == added.id; }))
            rows.append(added);
    return rows;
}

void LinkService::saveRegistry()
{
    m_saveWanted = true;
    saveWhenIdle();
}

namespace {

void applyChanges(QList<LinkedFile>& rows, const QList<LinkedFile>& adds, const QSet<QUuid>& removals)
{
    rows.removeIf([&removals](const LinkedFile& f) { return removals.contains(f.id); });
    for (const LinkedFile& added : adds)
        if (std::none_of(rows.begin(), rows.end(), [&added](const LinkedFile& f) { return f.id == added.id; }))
            rows.append(added);
}

} // namespace

void LinkService::saveWhenIdle()
{
    if (m_pendingAdds.isEmpty() && m_pendingRemovals.isEmpty() && m_unsavedRecords.isEmpty() && !m_saveWanted)
        return;
    // One write per batch: not while further moves or restores are queued,
    // nor while an earlier write is on its way.
    if (m_activeOperations > 0 || m_saving)
        return;
    m_saveWanted = false;
    if (m_saveBlocked) {
        Console::line(QStringLiteral("Failed to save registry: the earlier registry file could not be read and is "
                                     "kept unchanged."));
        settleWaiters(m_registryWarning);
        return;
    }
    m_saving = true;
    const QList<LinkedFile> adds = m_pendingAdds;
    const QSet<QUuid> removals = m_pendingRemovals;
    const QList<JournalRecord> records = std::exchange(m_unsavedRecords, {});
    const QList<LinkedFile> before = m_persisted;
    runInBackground(
        m_pool, this,
        [adds, removals, records] {
            FaultHook::hit(QStringLiteral("registry.writing"));
            auto merged = updateRegistryFile([&](QList<LinkedFile>& rows) { applyChanges(rows, adds, removals); });
            // The moves and restores are complete once the file names them.
            if (merged.ok())
                for (JournalRecord r : records)
                    r.finish();
            return merged;
        },
        [this, adds, removals, records, before](const Result<QList<LinkedFile>, QString>& merged) {
            registrySaved(adds, removals, records, before, merged);
        });
}

void LinkService::registrySaved(const QList<LinkedFile>& adds, const QSet<QUuid>& removals,
                                const QList<JournalRecord>& records, const QList<LinkedFile>& before,
                                const Result<QList<LinkedFile>, QString>& merged)
{
    m_saving = false;
    if (merged.ok()) {
        if (m_persisted == before) {
            m_persisted = merged.value();
        } else {
            // The file was written or read here meanwhile (a relink, a
            // reload): keep that, with this write's changes.
            applyChanges(m_persisted, adds, removals);
        }
        m_pendingAdds.removeIf([&adds](const LinkedFile& f) {
            return std::any_of(adds.begin(), adds.end(), [&f](const LinkedFile& a) { return a.id == f.id; });
        });
        for (const QUuid& id : removals)
            m_pendingRemovals.remove(id);
        // Rows another copy of the program wrote meanwhile show up too.
        if (!DemoDataService::isDemoMode()) {
            QList<LinkedFile> rows = effectiveRows();
            if (m_linkedFiles != rows)
                setLinkedFiles(std::move(rows));
        }
    } else {
        // Their journal records are still open: the next start registers
        // the moves and drops the restored rows. The file is tried again
        // with the next change.
        m_unsavedRecords = records + m_unsavedRecords;
        Console::line(QStringLiteral("Failed to save registry: ") + merged.error());
        // The move itself succeeded, but the user must not take it for
        // recorded: the screens and whoever started it say so.
        warnRegistry(QStringLiteral("Linked Items List Not Saved"), notSavedMessage(registryPath(), merged.error()));
    }
    settleWaiters(merged.ok() ? QString() : m_registryWarning);
    emit registrySaveFinished(merged.ok());
    // Changes that came while this write was on its way.
    bool more = false;
    for (const LinkedFile& f : m_pendingAdds)
        more = more || std::none_of(adds.begin(), adds.end(), [&f](const LinkedFile& a) { return a.id == f.id; });
    for (const QUuid& id : m_pendingRemovals)
        more = more || !removals.contains(id);
    if (more || m_saveWanted)
        saveWhenIdle();
}

Result<QList<LinkedFile>, QString> LinkService::updateRegistryFile(
    const std::function<void(QList<LinkedFile>&)>& change)
{
    using R = Result<QList<LinkedFile>, QString>;
    const QString path = registryPath();
    // Every writer, in this process or another, reads, changes and writes
    // under this lock, so no writer's rows are lost to another's.
    SafeFile::Lock lock(Paths::join(QFileInfo(path).absolutePath(), QStringLiteral("link_registry.lock")));
    if (!lock.held())
        return R::failure(QStringLiteral("the list could not be locked: ") + lock.error());
    QList<LinkedFile> rows;
    if (TreeCopy::entryExists(path)) {
        QFile f;
        QString why;
        if (!RegularFile::openForReading(f, path, &why))
            return R::failure(why);
        auto decoded = decodeRegistry(f.readAll());
        if (!decoded.ok())
            return R::failure(QStringLiteral("the list on disk could not be read (%1) and was left unchanged")
                                  .arg(decoded.error()));
        rows = decoded.value();
    }
    change(rows);
    if (const auto written = SafeFile::writeWhole(path, encodeRegistry(rows)); !written.ok())
        return R::failure(written.error());
    return R::success(rows);
}

QString LinkService::notSavedMessage(const QString& path, const QString& error)
{
    return QStringLiteral("The list of linked items could not be saved to %1 (%2). The items themselves are safe "
                          "and linked; Kestrelvault brings the list up to date the next time it starts and can "
                          "save it.")
        .arg(path, error);
}

bool LinkService::hasUnsavedChanges() const
{
    return !m_pendingAdds.isEmpty() || !m_pendingRemovals.isEmpty() || !m_unsavedRecords.isEmpty();
}

void LinkService::whenRegistrySaved(QObject* context, SavedDone done)
{
    SaveWaiter w;
    w.context = context;
    w.hasContext = context != nullptr;
    w.done = std::move(done);
    for (const LinkedFile& f : m_pendingAdds)
        w.adds.insert(f.id);
    w.removals = m_pendingRemovals;
    if (!hasUnsavedChanges()) {
        // Nothing to wait for; still answered later, like every other outcome.
        Mailbox(this).post([w] {
            if (w.done && (!w.hasContext || w.context))
                w.done(QString());
        });
        return;
    }
    m_saveWaiters.append(std::move(w));
    // With no write on its way (an earlier one failed), try again now: the
    // answer is what the file holds, not what an old attempt said.
    if (m_activeOperations == 0 && !m_saving)
        saveRegistry();
}

void LinkService::settleWaiters(const QString& failure)
{
    QSet<QUuid> stillAdded;
    for (const LinkedFile& f : m_pendingAdds)
        stillAdded.insert(f.id);
    QList<SaveWaiter> ready;
    for (qsizetype i = 0; i < m_saveWaiters.size();) {
        const SaveWaiter& w = m_saveWaiters.at(i);
        if (failure.isEmpty() && (w.adds.intersects(stillAdded) || w.removals.intersects(m_pendingRemovals))) {
            ++i;
            continue;
        }
        ready.append(m_saveWaiters.takeAt(i));
    }
    for (const SaveWaiter& w : ready)
        if (w.done && (!w.hasContext || w.context))
            w.done(failure);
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
