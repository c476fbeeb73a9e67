#include "Scanners/DuplicateService.h"

#include "Services/SessionStatsService.h"
#include "Demo/DemoDataService.h"
#include "Format/ByteFormat.h"
#include "Format/NameText.h"
#include "Platform/Console.h"
#include "Files/DataFiles.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Platform/RegularFile.h"
#include "Files/SafeFile.h"
#include "Files/Trash.h"
#include "Files/FaultHook.h"

#include <algorithm>
#include "Scanners/DuplicateEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace kv {

// What a running scan shares with the worker that does it.
struct DuplicateService::ScanState {
    explicit ScanState(bool demo) : demo(demo) {}
    const bool demo;   // started on demo data
    // Progress is handed to the main thread coalesced: while one update is
    // on its way, later ones only move the figure it will show.
    std::atomic<qint64> found{0};
    std::atomic<bool> foundPosted{false};
    std::atomic<int> bucketsDone{0};
    std::atomic<int> buckets{0};
    std::atomic<bool> progressPosted{false};
};

namespace {

const QString ignoreFileName = QStringLiteral("ignored_duplicates.json");

} // namespace

DuplicateService& DuplicateService::shared()
{
    static DuplicateService* instance = new DuplicateService;
    return *instance;
}

DuplicateService::DuplicateService(QObject* parent) : QObject(parent)
{
    // One group at a time: two actions on copies of one file must not race.
    m_actionPool.setMaxThreadCount(1);
    loadIgnoredHashes();
    // A scan still running would hold the quit until it ended.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &DuplicateService::stopScan);
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this, [this](const QVariant&) {
        QTimer::singleShot(0, this, [this] {
            // A scan started before the switch answers for the other kind of
            // data; one the screens started after it stays.
            if (m_scan && m_scan->demo != DemoDataService::isDemoMode())
                stopScan();
            setGroups({});
            setStatusMessage(QString());
        });
    });
}

DuplicateService::~DuplicateService()
{
    m_scans.supersede();   // a scan still running stops
    m_actionPool.waitForDone();
}

void DuplicateService::setShowDeveloperFiles(bool on)
{
    if (m_showDeveloperFiles == on)
        return;
    m_showDeveloperFiles = on;
    emit showDeveloperFilesChanged();
}

void DuplicateService::setGroups(QList<DuplicateGroup> groups)
{
    m_groups = std::move(groups);
    emit duplicateGroupsChanged();
}

void DuplicateService::setIsScanning(bool on)
{
    if (m_isScanning == on)
        return;
    m_isScanning = on;
    emit isScanningChanged();
}

void DuplicateService::setScanProgress(double p)
{
    if (qFuzzyCompare(m_scanProgress + 1, p + 1))
        return;
    m_scanProgress = p;
    emit scanProgressChanged();
}

void DuplicateService::setStatusMessage(const QString& text)
{
    if (m_statusMessage == text)
        return;
    m_statusMessage = text;
    emit statusMessageChanged();
}

void DuplicateService::clearIgnoreListWarning()
{
    if (m_ignoreListWarning.isEmpty())
        return;
    m_ignoreListWarning.clear();
    emit ignoreListWarningChanged();
}

void DuplicateService::endScan()
{
    // Whatever that scan still sends is dropped from now on.
    m_scans.supersede();
    m_scan.reset();
}

void DuplicateService::stopScan()
{
    if (!m_scan)
        return;
    endScan();
    setIsScanning(false);
}

// Scanning

void DuplicateService::scanForDuplicates(const QString& folder, qint64 minSize)
{
    stopScan();
    const Latest::Ticket scan = m_scans.next();
    auto state = std::make_shared<ScanState>(DemoDataService::isDemoMode());
    m_scan = state;
    setIsScanning(true);
    setScanProgress(0);
    setGroups({});
    setStatusMessage(QStringLiteral("Finding files..."));

    if (state->demo) {
        QTimer::singleShot(demoPauseMs, this, [this, scan] {
            if (!scan.isCurrent())
                return;
            endScan();
            QList<DuplicateGroup> groups = demoGroups(QDateTime::currentDateTime());
            const QString status = QStringLiteral("Found %1 duplicate groups").arg(groups.size());
            setGroups(std::move(groups));
            setStatusMessage(status);
            setIsScanning(false);
            emit scanFinished();
        });
        return;
    }

    QSet<QByteArray> leaveOut;
    for (auto it = m_ignored.constBegin(); it != m_ignored.constEnd(); ++it)
        leaveOut.insert(it.key().toLatin1());
    for (const QString& h : std::as_const(m_dismissed))
        leaveOut.insert(h.toLatin1());
    const bool showDeveloperFiles = m_showDeveloperFiles;

    // Progress reaches this thread only while the scan is the current one.
    const Mailbox mailbox(this);
    auto post = [mailbox, scan](auto f) { mailbox.post(scan.ifCurrent(std::move(f))); };
    auto work = [this, post, scan, state, folder, minSize, leaveOut, showDeveloperFiles] {
        DuplicateEngine::Options o;
        o.minSize = minSize;
        o.showDeveloperFiles = showDeveloperFiles;
        o.cancel = &scan.superseded();
        // Digests are worked out only when there is something to leave out;
        // a group ignored or skipped later gets its digest then.
        if (!leaveOut.isEmpty())
            o.leaveOut = [leaveOut](const QByteArray& digest) { return leaveOut.contains(digest); };
        ScanState* s = state.get();
        o.filesFound = [this, post, s](qint64 n) {
            qint64 seen = s->found.load();
            while (seen < n && !s->found.compare_exchange_weak(seen, n)) {
            }
            if (s->foundPosted.exchange(true))
                return;
            post([this, s] {
                s->foundPosted = false;
                setStatusMessage(QStringLiteral("Found %1 files...").arg(s->found.load()));
            });
        };
        o.comparing = [this, post, s](int buckets) {
            s->buckets = buckets;
            post([this] { setStatusMessage(QStringLiteral("Comparing files...")); });
        };
        o.bucketDone = [this, post, s](int done, int) {
            int seen = s->bucketsDone.load();
            while (seen < done && !s->bucketsDone.compare_exchange_weak(seen, done)) {
            }
            if (s->progressPosted.exchange(true))
                return;
            post([this, s] {
                s->progressPosted = false;
                setScanProgress(double(s->bucketsDone.load()) / std::max(1, s->buckets.load()));
            });
        };
        const DuplicateEngine::Result result = DuplicateEngine::find(folder, o);
        QList<DuplicateGroup> groups;
        if (result.cancelled)
            return groups;   // stopped because the scan was superseded: dropped on arrival
        post([this] { setStatusMessage(QStringLiteral("Building results...")); });

        groups.reserve(qsizetype(result.groups.size()));
        for (const DuplicateEngine::Group& g : result.groups) {
            DuplicateGroup group;
            group.fileHash = QString::fromLatin1(DuplicateEngine::Result::hex(g));
            group.size = g.size;
            for (quint32 i = g.first; i < g.first + g.count; ++i) {
                const DuplicateEngine::Copy& c = result.copies[i];
                DuplicateFile f;
                f.path = Paths::fromNative(result.path(c));
                f.size = g.size;
                f.modificationDate = QDateTime::fromMSecsSinceEpoch(c.modifiedNs / 1'000'000);
                f.linkCount = c.linkCount;
                f.device = c.device;
                f.inode = c.inode;
                group.files << f;
            }
            groups << group;
        }
        return groups;
    };
    runInBackground(this, std::move(work),
                    scan.ifCurrent([this](QList<DuplicateGroup> groups) { finishScan(std::move(groups)); }));
}

void DuplicateService::finishScan(QList<DuplicateGroup> groups)
{
    endScan();
    setGroups(std::move(groups));
    m_dismissed.clear();
    setIsScanning(false);
    setStatusMessage(finalStatus());
    emit scanFinished();
}

QString DuplicateService::finalStatus() const
{
    QString text = m_groups.isEmpty() ? QStringLiteral("No duplicates found")
                                      : QStringLiteral("Found %1 duplicate groups").arg(m_groups.size());
    if (!m_ignored.isEmpty())
        text += QStringLiteral(" (%1 ignored)").arg(m_ignored.size());
    return text;
}

QList<DuplicateGroup> DuplicateService::demoGroups(const QDateTime& now)
{
    struct Row {
        const char* hash;
        qint64 size;
        QList<std::pair<const char*, int>> files;   // path, age in days
    };
    const QList<Row> rows = {
        {"abc123", 2'500'000,
         {{"/Users/creator/Documents/Resume_Final.pdf", 30},
          {"/Users/creator/Desktop/Resume_Final.pdf", 5},
          {"/Users/creator/Downloads/Resume_Final.pdf", 60}}},
        {"def456", 8'500'000,
         {{"/Users/creator/Pictures/Vacation_2024.jpg", 90}, {"/Users/creator/Desktop/Vacation_2024.jpg", 10}}},
        {"ghi789", 450'000'000,
         {{"/Users/creator/Downloads/Project_Backup.zip", 120},
          {"/Users/creator/Documents/Old/Project_Backup.zip", 200}}},
        {"jkl012", 85'000'000,
         {{"/Users/creator/Music/Podcast_Episode_12.mp3", 45}, {"/Users/creator/Downloads/Podcast_Episode_12.mp3", 50}}},
    };
    QList<DuplicateGroup> out;
    for (const Row& r : rows) {
        DuplicateGroup g;
        g.fileHash = QString::fromLatin1(r.hash);
        g.size = r.size;
        for (const auto& [path, days] : r.files) {
            DuplicateFile f;
            f.path = QString::fromUtf8(path);
            f.size = r.size;
            f.modificationDate = now.addSecs(-qint64(days) * 86'400);
            g.files << f;
        }
        out << g;
    }
    return out;
}

// Trashing

namespace {

std::optional<struct stat> statOf(const QString& path)
{
    struct stat st {};
    if (::stat(Paths::toNative(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return st;
}

// The file is as the scan saw it: its size and modification time.
bool unchangedSinceScan(const DuplicateFile& f, const struct stat& st, qint64 size)
{
    if (qint64(st.st_size) != size || !f.modificationDate)
        return false;
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    return ms == f.modificationDate->toMSecsSinceEpoch();
}

bool sameBytes(const QString& a, const QString& b)
{
    QFile fa, fb;
    if (!RegularFile::openForReading(fa, a) || !RegularFile::openForReading(fb, b) || fa.size() != fb.size())
        return false;
    constexpr qint64 chunk = 1 << 20;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(chunk), y = fb.read(chunk);
        if (x.isEmpty() || x != y)
            return false;
    }
    return fb.atEnd();
}

} // namespace

std::optional<QString> DuplicateService::differsFrom(const DuplicateFile& file, const DuplicateFile& reference,
                                                      qint64 size)
{
    const auto st = statOf(file.path);
    if (!st)
        return QStringLiteral("It is no longer there.");
    const auto ref = statOf(reference.path);
    if (!ref)
        return QStringLiteral("The copy it duplicates, “%1”, is no longer there.").arg(Paths::fileName(reference.path));
    if (st->st_dev == ref->st_dev && st->st_ino == ref->st_ino)
        return std::nullopt;  // two names of one file
    const QString changed = QStringLiteral("It or “%1” changed since the scan, so they may no longer be the same.")
                                .arg(Paths::fileName(reference.path));
    if (st->st_size != ref->st_size)
        return changed;
    if (unchangedSinceScan(file, *st, size) && unchangedSinceScan(reference, *ref, size))
        return std::nullopt;
    return sameBytes(file.path, reference.path) ? std::nullopt : std::optional<QString>(changed);
}

DuplicateService::TrashWork DuplicateService::trashWork(const QList<DuplicateFile>& files, const Check& check,
                                                       bool checked, const std::function<void(int)>& progress)
{
    TrashWork work;
    int handled = 0;
    auto gone = [&work](const DuplicateFile& f) {
        // A copy that is no longer there leaves the list too.
        struct stat st;
        if (::lstat(Paths::toNative(f.path).constData(), &st) != 0 && errno == ENOENT)
            work.gone.insert(f.id);
    };
    for (const DuplicateFile& f : files) {
        if (progress && handled > 0)
            progress(handled);
        ++handled;
        FaultHook::hit(QStringLiteral("duplicates.trashing"), f.path);
        // Looked at right before it goes: the disk may have changed since the scan.
        if (check && checked) {
            if (const auto why = check(f)) {
                Console::line(QStringLiteral("Not trashed ") + f.path + QStringLiteral(": ") + *why);
                work.outcome.failures << TrashFailure{Paths::fileName(f.path), *why};
                gone(f);
                continue;
            }
        }
        // Another link to the same data keeps it on the disk.
        const qint64 freed = bytesFreedByRemoving(f.path, f.size);
        const auto moved = Trash::moveToTrash(f.path);
        if (!moved.ok()) {
            Console::line(QStringLiteral("Failed to trash ") + f.path + QStringLiteral(": ") + moved.error());
            work.outcome.failures << TrashFailure{Paths::fileName(f.path), moved.error()};
            gone(f);
            continue;
        }
        ++work.outcome.trashed;
        work.gone.insert(f.id);
        work.freed << freed;
    }
    if (progress)
        progress(handled);
    return work;
}

void DuplicateService::applyTrash(const TrashWork& work)
{
    for (qint64 freed : work.freed)
        SessionStatsService::shared().recordFileTrashed(freed);
    if (work.gone.isEmpty())
        return;
    // Groups that lost a copy are rebuilt (with a new id) without it; a
    // group left with fewer than two copies goes.
    QList<DuplicateGroup> next;
    for (const DuplicateGroup& g : std::as_const(m_groups)) {
        const bool touched =
            std::any_of(g.files.begin(), g.files.end(), [&](const DuplicateFile& f) { return work.gone.contains(f.id); });
        if (!touched) {
            next << g;
            continue;
        }
        DuplicateGroup rebuilt;
        rebuilt.fileHash = g.fileHash;
        rebuilt.size = g.size;
        for (const DuplicateFile& f : g.files) {
            if (!work.gone.contains(f.id))
                rebuilt.files << f;
        }
        if (rebuilt.files.size() >= 2)
            next << rebuilt;
    }
    setGroups(std::move(next));
}

TrashOutcome DuplicateService::trashFiles(const QList<DuplicateFile>& files, const QString& action, const Check& check)
{
    if (!DemoSafe::allowDestructiveAction(action)) {
        TrashOutcome refused;
        refused.refused = true;
        return refused;
    }
    const TrashWork work = trashWork(files, check, !DemoDataService::isDemoMode());
    applyTrash(work);
    return work.outcome;
}

bool DuplicateService::startGroupAction(const DuplicateGroup& group, const QList<DuplicateFile>& files,
                                        const QString& action, Check check, QObject* context, TrashDone done)
{
    if (m_pending.contains(group.id))
        return false;
    const bool hasContext = context != nullptr;
    QPointer<QObject> ctx(context);
    auto finish = [hasContext, ctx, done](const TrashOutcome& outcome) {
        if (done && (!hasContext || ctx))
            done(outcome);
    };
    // The guard may ask the user: it stays on this thread.
    if (!DemoSafe::allowDestructiveAction(action)) {
        TrashOutcome refused;
        refused.refused = true;
        finish(refused);
        return true;
    }
    const bool checked = !DemoDataService::isDemoMode();
    const QUuid id = group.id;
    m_pending.insert(id, 0.0);
    emit pendingActionsChanged();
    const int total = int(files.size());
    const Mailbox mailbox(this);
    auto progress = [this, mailbox, id, total](int handled) {
        mailbox.post([this, id, total, handled] {
            if (!m_pending.contains(id) || total == 0)
                return;
            m_pending[id] = double(handled) / double(total);
            emit pendingActionsChanged();
        });
    };
    runInBackground(
        m_actionPool, this, [files, check, checked, progress] { return trashWork(files, check, checked, progress); },
        [this, id, finish](const TrashWork& work) {
            applyTrash(work);
            // A group whose copies all went as asked leaves the list.
            if (work.outcome.failures.isEmpty())
                removeGroup(id);
            m_pending.remove(id);
            emit pendingActionsChanged();
            finish(work.outcome);
        });
    return true;
}

void DuplicateService::waitForActions()
{
    while (!m_pending.isEmpty()) {
        m_actionPool.waitForDone();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

void DuplicateService::removeGroup(const QUuid& id)
{
    QList<DuplicateGroup> rest = m_groups;
    rest.removeIf([&](const DuplicateGroup& g) { return g.id == id; });
    setGroups(std::move(rest));
}

TrashOutcome DuplicateService::deleteFile(const DuplicateFile& file)
{
    // Another copy of the group must still hold the same bytes, or this one
    // may be the last of them.
    QList<DuplicateFile> others;
    qint64 size = file.size;
    for (const DuplicateGroup& g : std::as_const(m_groups)) {
        if (std::none_of(g.files.begin(), g.files.end(), [&](const DuplicateFile& f) { return f.id == file.id; }))
            continue;
        size = g.size;
        for (const DuplicateFile& f : g.files)
            if (f.id != file.id)
                others << f;
    }
    const auto check = [others, size](const DuplicateFile& f) -> std::optional<QString> {
        std::optional<QString> why = QStringLiteral("No other copy of it is left.");
        for (const DuplicateFile& o : others) {
            if (!statOf(o.path))
                continue;
            why = differsFrom(f, o, size);
            if (!why)
                return std::nullopt;
        }
        return why;
    };
    TrashOutcome outcome = trashFiles({file}, QStringLiteral("Delete Duplicate"), check);
    if (outcome.trashed > 0) {
        // Deleting one copy renews every group, as the card list expects.
        QList<DuplicateGroup> renewed = m_groups;
        for (DuplicateGroup& g : renewed)
            g.id = QUuid::createUuid();
        setGroups(std::move(renewed));
    }
    return outcome;
}

bool DuplicateService::keepNewest(const DuplicateGroup& group, QObject* context, TrashDone done)
{
    if (group.files.isEmpty())
        return false;
    // Each copy that goes must still be a copy of the one kept.
    const DuplicateFile kept = group.files.first();
    const qint64 size = group.size;
    return startGroupAction(group, group.files.mid(1), QStringLiteral("Delete Old Duplicates"),
                            [kept, size](const DuplicateFile& f) { return differsFrom(f, kept, size); }, context,
                            std::move(done));
}

bool DuplicateService::deleteAll(const DuplicateGroup& group, QObject* context, TrashDone done)
{
    // Every copy goes; each must still hold the bytes the scan found, so a
    // file edited since is not taken for a duplicate.
    const DuplicateGroup g = group;
    const auto check = [g](const DuplicateFile& f) -> std::optional<QString> {
        const auto st = statOf(f.path);
        if (!st)
            return QStringLiteral("It is no longer there.");
        if (unchangedSinceScan(f, *st, g.size))
            return std::nullopt;
        for (const DuplicateFile& o : g.files) {
            const auto ost = statOf(o.path);
            if (o.id != f.id && ost && unchangedSinceScan(o, *ost, g.size) && !differsFrom(f, o, g.size))
                return std::nullopt;
        }
        return QStringLiteral("It changed since the scan, so it may no longer be a duplicate.");
    };
    return startGroupAction(group, group.files, QStringLiteral("Delete All Duplicates"), check, context,
                            std::move(done));
}

// Ignore list and skips

QString DuplicateService::digestOf(const DuplicateGroup& group)
{
    if (!group.fileHash.isEmpty())
        return group.fileHash;
    // The copies hold the same bytes: any one that can still be read will do.
    for (const DuplicateFile& f : group.files) {
        const QByteArray digest = DuplicateEngine::partialDigest(f.path);
        if (!digest.isEmpty())
            return QString::fromLatin1(digest);
    }
    return {};
}

void DuplicateService::ignoreGroup(const DuplicateGroup& group)
{
    const QString digest = digestOf(group);
    if (!digest.isEmpty())
        m_ignored.insert(digest, group.files.isEmpty() ? QStringLiteral("Unknown") : Paths::fileName(group.files.first().path));
    removeGroup(group.id);
    emit ignoredHashesChanged();
    saveIgnoredHashes();
}

void DuplicateService::dismissGroup(const DuplicateGroup& group)
{
    const QString digest = digestOf(group);
    if (!digest.isEmpty())
        m_dismissed.insert(digest);
    removeGroup(group.id);
}

void DuplicateService::unignoreHash(const QString& hash)
{
    if (m_ignored.remove(hash) > 0)
        emit ignoredHashesChanged();
    saveIgnoredHashes();
}

void DuplicateService::clearAllIgnored()
{
    const bool had = !m_ignored.isEmpty();
    m_ignored.clear();
    if (had)
        emit ignoredHashesChanged();
    saveIgnoredHashes();
}

QList<IgnoredItem> DuplicateService::ignoredItems() const
{
    QList<IgnoredItem> items;
    for (auto it = m_ignored.constBegin(); it != m_ignored.constEnd(); ++it)
        items << IgnoredItem{it.key(), it.value()};
    // Plain character codes; equal names fall back on the digest, a fixed order.
    std::sort(items.begin(), items.end(), [](const IgnoredItem& a, const IgnoredItem& b) {
        return a.filename != b.filename ? a.filename < b.filename : a.hash < b.hash;
    });
    return items;
}

QVariantList DuplicateService::ignoredItemsVariant() const
{
    QVariantList out;
    for (const IgnoredItem& i : ignoredItems())
        // The name as the sheet shows it: one line, whatever the ignore file holds.
        out << QVariantMap{{QStringLiteral("hash"), i.hash}, {QStringLiteral("filename"), NameText::oneLine(i.filename)}};
    return out;
}

qint64 DuplicateGroup::wastedSpace() const
{
    if (files.isEmpty())
        return 0;
    qsizetype distinct = files.size();
    if (std::any_of(files.begin(), files.end(), [](const DuplicateFile& f) { return f.linkCount > 1; })) {
        QSet<QPair<quint64, quint64>> seen;
        distinct = 0;
        for (const DuplicateFile& f : files) {
            if (f.inode == 0 || !seen.contains({f.device, f.inode}))
                ++distinct;
            if (f.inode != 0)
                seen.insert({f.device, f.inode});
        }
    }
    return size * (distinct - 1);
}

qint64 DuplicateService::totalWastedSpace() const
{
    qint64 total = 0;
    for (const DuplicateGroup& g : m_groups)
        total += g.wastedSpace();
    return total;
}

QString DuplicateService::totalWastedSpaceFormatted() const { return ByteFormat::file(totalWastedSpace()); }

QString DuplicateService::ignoredHashesPath() { return Paths::join(Paths::dataFolder(), ignoreFileName); }

void DuplicateService::loadIgnoredHashes()
{
    const QString path = ignoredHashesPath();
    QFile f;
    QString error;
    // Read only from a folder the trust walk accepts; a refused one is left
    // alone (not even set aside).
    if (!PrivateFiles::openForReading(f, path, &error)) {
        if (errno == ENOENT || errno == EACCES)
            return;
    } else {
        QJsonParseError parse;
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parse);
        f.close();
        if (parse.error != QJsonParseError::NoError) {
            error = parse.errorString();
        } else if (!doc.isObject()) {
            error = QStringLiteral("not a JSON object");
        } else {
            QHash<QString, QString> read;
            const QJsonObject o = doc.object();
            for (auto it = o.constBegin(); it != o.constEnd() && error.isEmpty(); ++it) {
                if (!it.value().isString())
                    error = QStringLiteral("the entry for “%1” is not a file name").arg(it.key());
                read.insert(it.key(), it.value().toString());
            }
            if (error.isEmpty()) {
                m_ignored = read;
                return;
            }
        }
    }
    // A list the user built up over time is never overwritten unseen: it is
    // kept beside the new one and the user is told.
    const QString aside = DataFiles::setAsideUnreadable(path);
    if (aside.isEmpty()) {
        m_saveBlocked = true;
        m_ignoreListWarning = QStringLiteral("The list of ignored duplicates at %1 could not be read (%2) and could not "
                                             "be set aside, so it will not be changed. Groups you ignore now are "
                                             "remembered only until Kestrelvault quits.")
                                  .arg(path, error);
    } else {
        m_ignoreListWarning = QStringLiteral("The list of ignored duplicates could not be read (%1). It was kept as "
                                             "“%2” in %3, and a new list was started.")
                                  .arg(error, QFileInfo(aside).fileName(), QFileInfo(aside).absolutePath());
    }
    Console::line(QStringLiteral("DuplicateService: ") + m_ignoreListWarning);
}

void DuplicateService::saveIgnoredHashes()
{
    if (m_saveBlocked) {
        Console::line(QStringLiteral("Failed to save ignored hashes: the earlier list could not be read and is kept "
                                     "unchanged."));
        return;
    }
    QJsonObject o;
    for (auto it = m_ignored.constBegin(); it != m_ignored.constEnd(); ++it)
        o.insert(it.key(), it.value());
    QString error;
    if (Paths::ensureDataFolder().isEmpty()) {
        error = QStringLiteral("the folder %1 could not be created").arg(Paths::dataFolder());
    } else if (const auto written = SafeFile::writeWhole(ignoredHashesPath(), QJsonDocument(o).toJson(QJsonDocument::Compact));
               !written.ok()) {
        error = written.error();
    }
    if (!error.isEmpty())
        Console::line(QStringLiteral("Failed to save ignored hashes: ") + error);
}

} // namespace kv
