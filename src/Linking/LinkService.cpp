/*
 * Runs moves of files to another drive, and restores from it, on a one-thread worker, and
 * publishes the resulting list of links, the progress and the layout settings on the service's own
 * thread. A move or restore copies what it needs into a background job; the job's outcome comes
 * back to a completion handler, which updates the registry store, then the shown rows, then calls
 * the caller's callback, and last asks the store to save. The shown rows are a separate list from
 * the store's, because demo mode puts sample rows there while the store keeps the real ones. At
 * quit, a shared stop flag and a few rounds of waiting and event delivery settle what is still
 * queued.
 */
#include "Linking/LinkService.h"

#include "Services/SessionStatsService.h"
#include "Demo/DemoDataService.h"
#include "Linking/LinkUtils.h"
#include "Linking/LinkWork.h"
#include "Files/TreeCopy.h"
#include "Platform/Background.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Files/Trash.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace kv {

using namespace LinkWork;

// ---------------------------------------------------------------------------
// File work, run on the service's worker

namespace {

// Sends copy progress to the service's thread, a few times per second at most.
TreeCopy::ProgressFn progressPoster(const Mailbox& toService, std::function<void(qint64)> apply)
{
    // Shared, so that every copy of the returned function runs on the same clock; a timer captured
    // by value could not be restarted from a const lambda either.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer, toService, apply](qint64 bytes) {
        // The clock starts with the poster, so reports in the first 100 ms are dropped too. With
        // reports at 40, 120 and 180 ms only the second is posted: it restarts the clock, and the
        // third comes 60 ms later. The last byte count may therefore never show, which is harmless
        // as the completion handler clears the progress.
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
    // Built on the first call and without a parent, so no QObject deletes it. The `true` selects
    // the background read, so the first caller may see an empty list until rowsChanged arrives.
    static LinkService instance(Services{&SessionStatsService::shared(), true}, nullptr);
    return instance;
}

// Leaves readInBackground false: a service built from these has its rows by the time its
// constructor returns.
LinkService::Services LinkService::Services::shared() { return Services{&SessionStatsService::shared()}; }

LinkService::LinkService(QObject* parent) : LinkService(Services::shared(), parent) {}

// Both constructors end up here. The signal connections come before the first reloadRegistry(), so
// that nothing the store announces about that read is missed.
LinkService::LinkService(const Services& services, QObject* parent)
    : QObject(parent), m_services(services), m_ops(defaultFileOps())
{
    // One thread makes jobs run one after another in the order they were queued. The store is
    // built on this same pool, so its jobs take their turn with the moves and restores.
    m_pool.setMaxThreadCount(1);
    // A negative timeout keeps the idle thread alive instead of ending and recreating it between
    // jobs.
    m_pool.setExpiryTimeout(-1);
    // Without an application object nothing calls prepareToQuit() by itself; the owner then has to
    // settle the work, for instance with waitForIdle().
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &LinkService::prepareToQuit);
    connect(&m_store, &LinkRegistryStore::warningChanged, this, &LinkService::registryWarningChanged);
    connect(&m_store, &LinkRegistryStore::saveFinished, this, &LinkService::registrySaveFinished);
    // In demo mode the shown rows are samples and must not be replaced by the store's. Otherwise
    // the list is only published when it differs, which spares listeners a needless refresh.
    connect(&m_store, &LinkRegistryStore::rowsChanged, this, [this] {
        if (DemoDataService::isDemoMode())
            return;
        QList<LinkedFile> rows = m_store.rows();
        if (linkedFiles() != rows)
            setLinkedFiles(std::move(rows));
    });
    // Connected after the handler above on purpose: Qt calls slots in the order they were
    // connected, so the rows are in place before loadingChanged tells listeners that loading is
    // over.
    connect(&m_store, &LinkRegistryStore::rowsChanged, this, [this] {
        if (m_wasLoading && !isLoading()) {
            m_wasLoading = false;
            emit loadingChanged();
        }
    });
    reloadRegistry();
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this,
                                                    [this](const QVariant&) { reloadRegistry(); });
}

// Jobs and the store both use the pool, so the worker has to be done before any member is
// destroyed.
LinkService::~LinkService() { m_pool.waitForDone(); }

FileOps LinkService::defaultFileOps()
{
    FileOps ops;
    ops.trash = [](const ListedItem& item) { return Trash::moveToTrash(item); };
    ops.rename = [](const QString& from, const QString& to) {
        if (const auto r = TreeCopy::renameNoReplace(from, to); !r.ok())
            return Result<void, QString>::failure(QStringLiteral("“%1” couldn’t be renamed: %2.")
                                                      .arg(Paths::fileName(from), sysError(r.error())));
        return Result<void, QString>::success();
    };
    // symlink() fails when something already exists at `linkPath`, so this never replaces an item.
    // The byte arrays made by toNative() live until the call has returned, which keeps both
    // pointers valid.
    ops.symlink = [](const QString& target, const QString& linkPath) {
        if (::symlink(Paths::toNative(target).constData(), Paths::toNative(linkPath).constData()) != 0)
            return Result<void, QString>::failure(QStringLiteral("The link “%1” couldn’t be created: %2.")
                                                      .arg(Paths::fileName(linkPath), sysError(errno)));
        return Result<void, QString>::success();
    };
    return ops;
}

// Adds up the sizes recorded in the shown rows without looking at the disk; in demo mode that is
// the sample total, 36.4 billion bytes.
qint64 LinkService::totalBytes() const
{
    qint64 total = 0;
    for (const LinkedFile& f : linkedFiles())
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

// An unknown name leaves the current layout as it is and emits nothing.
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

// Out-of-range indexes are ignored, including the -1 a picker reports when nothing is selected.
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

// Takes any name, even an unusable one; suggestedDestination() checks it when a path is needed.
void LinkService::setBaseFolderName(const QString& name)
{
    if (name == m_baseFolderName)
        return;
    m_baseFolderName = name;
    emit baseFolderNameChanged();
}

std::optional<QString> LinkService::baseFolderNameProblem(const QString& name)
{
    // Trimming serves only the emptiness test: "   " is refused, while " Links " passes and is
    // used with its spaces.
    if (name.trimmed().isEmpty())
        return QStringLiteral("The base folder name is empty. Enter a folder name in the link settings.");
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
        hasDotDotComponent(name))
        return QStringLiteral("The base folder name “%1” is not a plain folder name. Enter a name without “/” or "
                              "“..”.")
            .arg(name);
    return std::nullopt;
}

// For drive "/Volumes/Disk/" and file "/Users/ana/a.mov", the flat layout gives the base folder on
// "/Volumes/Disk" plus "a.mov"; dateOnly puts a month folder such as "2024-05" between them. The
// month is the current one, not the file's. Nothing is created, and whether the path is already
// taken is not checked.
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

// The sample rows name paths that need not exist on this computer, so demo mode skips the
// existence test. Otherwise a link whose drive is not connected is left out.
QList<LinkedFile> LinkService::checkForNestedLinks(const QString& folder) const
{
    const QString prefix = folder;
    const bool demo = DemoDataService::isDemoMode();
    QList<LinkedFile> out;
    if (prefix.isEmpty())
        return out;
    // Whole path components: a sibling "Movies2" is not inside "Movies".
    for (const LinkedFile& f : linkedFiles())
        if (Paths::isSameOrInside(f.originalPath, prefix) && (demo || QFileInfo::exists(f.destinationPath)))
            out << f;
    return out;
}

LinkService::HealthReport LinkService::healthCheck() const
{
    HealthReport r;
    // The conditional picks one of the two lists by reference, so each row lands in exactly one.
    // isHealthy() is asked again for every row on each call, and healthyCount() and brokenCount()
    // each run the whole check.
    for (const LinkedFile& f : linkedFiles())
        (f.isHealthy() ? r.healthy : r.broken) << f;
    return r;
}

// Built anew on each call. To test many paths, keep the returned set rather than calling
// isLinkedOriginalPath() in a loop, which rebuilds it for every path. Paths are compared exactly
// as recorded.
QSet<QString> LinkService::linkedOriginalPaths() const
{
    QSet<QString> out;
    for (const LinkedFile& f : linkedFiles())
        out.insert(f.originalPath);
    return out;
}

void LinkService::setProgress(bool busy, const QString& name, qint64 bytes, qint64 total)
{
    // All four values share one signal, so it is emitted only if at least one changed, and after
    // all are stored, so listeners never see a new name with an old byte count.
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
    moveAndLink(ListedItem{file, {}, 0, 0}, destination, volume, context, std::move(done));
}

void LinkService::moveAndLink(const ListedItem& file, const QString& destination, const QString& volume,
                              QObject* context, MoveDone done)
{
    QPointer<QObject> ctx(context);
    // A QPointer is null both when no context was given and when it has been destroyed. This flag
    // tells them apart: without a context `done` always runs, with a destroyed one it is skipped,
    // though the row is registered either way.
    const bool hasContext = context != nullptr;
    // Copied here so that the worker never reads m_ops, and a later setFileOps() does not change a
    // move already queued.
    const FileOps ops = m_ops;
    const QString name = Paths::fileName(file.path);
    // The size is only known on the worker; the total arrives with it.
    setProgress(true, name, 0, 0);
    const Mailbox toService(this);
    // Runs on the service's thread, where it reads the total as it is by then; onSize in turn
    // keeps the byte count. Neither report overwrites the other's value.
    auto apply = [this, name](qint64 bytes) { setProgress(true, name, bytes, m_progressTotal); };
    auto onBytes = progressPoster(toService, apply);
    auto onSize = [this, toService, name](qint64 total) {
        toService.post([this, name, total] { setProgress(true, name, m_progressBytes, total); });
    };
    // The job holds its own share of the flag, so the raw pointer given to the worker stays valid
    // for as long as the job exists.
    const auto stop = m_stopping;
    m_store.operationStarted();
    runInBackground(
        m_pool, this,
        [file, destination, volume, ops, onSize, onBytes, stop] {
            // An item handed over without a listing is taken as it is now (a
            // path that is not a full one is refused as it is).
            const ListedItem item =
                file.isKnown() || !QDir::isAbsolutePath(file.path) ? file : ListedItem::capture(file.path);
            return moveWork(item, destination, volume, ops, onSize, onBytes, stop.get());
        },
        [this, ctx, hasContext, done](const MoveOutcome& outcome) {
            // Cleared before `done` runs: `done` may start the next move, whose progress would
            // otherwise be wiped.
            setProgress(false, {}, 0, 0);
            Result<LinkedFile, LinkError> result = outcome.error
                                                       ? Result<LinkedFile, LinkError>::failure(*outcome.error)
                                                       : Result<LinkedFile, LinkError>::success(outcome.row);
            m_store.operationFinished();
            if (!outcome.error) {
                // The record stays open until the file holds the row: a
                // row the file never got is registered from the journal
                // at the next start.
                m_store.rowAdded(outcome.row, outcome.record);
                appendRow(outcome.row);
                if (outcome.countMove)
                    m_services.stats->recordFileMoved(outcome.row.fileSize, outcome.freesSpace);
            }
            if (done && (!hasContext || ctx))
                done(result);
            // After `done`, which may start the batch's next item: the
            // file is then written once the batch is through.
            m_store.saveWhenIdle();
        });
}

// Works on a copy of the row, since the row in the list is gone once removeRow() has run. The
// operations set with setFileOps() play no part here.
void LinkService::restore(const LinkedFile& file, bool deleteExternalCopy, QObject* context, RestoreDone done)
{
    QPointer<QObject> ctx(context);
    const bool hasContext = context != nullptr;
    // The copy may have grown or shrunk since it was linked: the total is
    // what the worker measures before copying it back.
    setProgress(true, file.fileName, 0, 0);
    const Mailbox toService(this);
    auto apply = [this, file](qint64 bytes) { setProgress(true, file.fileName, bytes, m_progressTotal); };
    auto onBytes = progressPoster(toService, apply);
    auto onSize = [this, toService, name = file.fileName](qint64 total) {
        toService.post([this, name, total] { setProgress(true, name, m_progressBytes, total); });
    };
    const auto stop = m_stopping;
    m_store.operationStarted();
    runInBackground(
        m_pool, this, [file, deleteExternalCopy, onSize, onBytes, stop] {
            return restoreWork(file, deleteExternalCopy, onSize, onBytes, stop.get());
        },
        [this, file, ctx, hasContext, done](const RestoreOutcome& outcome) {
            setProgress(false, {}, 0, 0);
            m_store.operationFinished();
            const Result<void, QString> result = outcome.result;
            // After a failure the row stays in both the registry and the shown list, so the
            // restore can be tried again; `done` hears of either result.
            if (result.ok()) {
                m_store.rowRemoved(file.id, outcome.record);
                removeRow(file.id);
            }
            if (done && (!hasContext || ctx))
                done(result);
            m_store.saveWhenIdle();
        });
}

// Call it on the service's own thread, as it delivers that thread's queued calls itself. Only
// calls queued for the service and its store are delivered; events for other objects stay pending.
// Caller callbacks can run inside this function.
void LinkService::waitForIdle()
{
    // Finished work hands its result to this thread, which may queue more
    // (the batch's next item, the registry write).
    for (;;) {
        m_pool.waitForDone();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        QCoreApplication::sendPostedEvents(&m_store, QEvent::MetaCall);
        if (m_pool.activeThreadCount() == 0 && m_store.isIdle())
            break;
    }
}

void LinkService::prepareToQuit()
{
    // Set before the first wait, so that a long copy is cut short rather than waited out. It is
    // not cleared again, so the service is of no use for further moves afterwards.
    m_stopping->store(true);
    // A finished move hands its row to the main thread; once the event loop
    // is gone that hand-off would never arrive and the registry would forget
    // a link that exists. Completions may start further work (a batch goes
    // on), which now ends at once, so a few rounds settle everything.
    for (int round = 0; round < 100; ++round) {
        // The fixed number of rounds keeps callbacks that go on queueing work from holding up the
        // quit forever. Each round first lets the worker finish, then delivers its results, which
        // may queue a save for the next round.
        m_pool.waitForDone();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        QCoreApplication::sendPostedEvents(&m_store, QEvent::MetaCall);
        if (m_pool.activeThreadCount() == 0)
            break;
    }
}

// Emits even when the rows are unchanged; a caller that wants to avoid that compares first.
void LinkService::setLinkedFiles(QList<LinkedFile> rows)
{
    m_rows = std::move(rows);
    emit linkedFilesChanged();
}

void LinkService::appendRow(const LinkedFile& row)
{
    QList<LinkedFile> rows = linkedFiles();
    rows.append(row);
    setLinkedFiles(std::move(rows));
}

// An id that is not in the list removes nothing, but linkedFilesChanged is still emitted.
void LinkService::removeRow(const QUuid& id)
{
    QList<LinkedFile> rows = linkedFiles();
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
    // The ages are in seconds: 5, 20, 15, 45 and 300 days, in this order. They are subtracted from
    // the current time, so the samples never look older as time passes.
    static const Fixed fixed[] = {
        {"/Users/creator/Films/Project_A_Raw.mov", "Project_A_Raw.mov", 15'400'000'000LL, "Video", 432'000},
        {"/Users/creator/Music/Logic/Album_Draft.zip", "Album_Draft.zip", 4'200'000'000LL, "Other", 1'728'000},
        {"/Users/creator/Pictures/RAW/Shoot_2023.cr3", "Shoot_2023.cr3", 8'500'000'000LL, "Images", 1'296'000},
        {"/Users/creator/Downloads/Old_Installer.dmg", "Old_Installer.dmg", 6'200'000'000LL, "Other", 3'888'000},
        {"/Users/creator/Documents/Archived/2022_Tax.zip", "2022_Tax.zip", 2'100'000'000LL, "Other", 25'920'000},
    };
    for (const Fixed& x : fixed) {
        LinkedFile f;
        // Ids are new on each call, so an id kept from an earlier set of sample rows no longer
        // matches after a reload.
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

void LinkService::loadRegistry()
{
    // The file's rows are read even while demo data is shown, so that a save
    // made meanwhile never drops them.
    m_store.read();
    if (DemoDataService::isDemoMode())
        setLinkedFiles(demoRows());
    else
        setLinkedFiles(m_store.rows());
}

void LinkService::reloadRegistry()
{
    if (!m_services.readInBackground) {
        loadRegistry();
        return;
    }
    // What was read before shows until the new read lands (rowsChanged).
    m_store.readInBackground();
    // exchange() sets the flag and returns its old value, so a second reload during a read does
    // not announce loading again. The rowsChanged handler in the constructor clears the flag once
    // the store has stopped reading.
    if (!std::exchange(m_wasLoading, true))
        emit loadingChanged();
    // Switches the list at once when demo mode is turned on or off, without waiting for the read
    // to finish.
    setLinkedFiles(DemoDataService::isDemoMode() ? demoRows() : m_store.rows());
}

} // namespace kv
