#include "Linking/LinkRegistryStore.h"

#include "Files/DataFiles.h"
#include "Files/FaultHook.h"
#include "Files/SafeFile.h"
#include "Platform/Background.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Platform/StartupWork.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>

namespace kv {

namespace {

void applyChanges(QList<LinkedFile>& rows, const QList<LinkedFile>& adds, const QSet<QUuid>& removals)
{
    rows.removeIf([&removals](const LinkedFile& f) { return removals.contains(f.id); });
    for (const LinkedFile& added : adds)
        if (std::none_of(rows.begin(), rows.end(), [&added](const LinkedFile& f) { return f.id == added.id; }))
            rows.append(added);
}

// What the file holds, read from a folder the trust walk accepts (the list
// may live behind a link in a synced folder that other programs write to);
// a refused one is not touched at all. Every read of the file comes here.
struct Contents {
    bool opened = false;
    int openErrno = 0;        // why it could not be opened
    QString error;            // empty when `rows` is what the file holds
    QList<LinkedFile> rows;
};

Contents readContents(const QString& path)
{
    Contents c;
    QFile f;
    if (!PrivateFiles::openForReading(f, path, &c.error)) {
        c.openErrno = errno;
        return c;
    }
    c.opened = true;
    auto decoded = readRegistry(f);
    if (decoded.ok())
        c.rows = decoded.value();
    else
        c.error = decoded.error();
    return c;
}

} // namespace

LinkRegistryStore::LinkRegistryStore(QThreadPool& worker, QObject* parent) : QObject(parent), m_worker(worker) {}

QString LinkRegistryStore::path()
{
    const QString folder = Paths::dataFolder();
    PrivateFiles::ensureFolder(folder);
    return Paths::join(folder, fileName);
}

LinkRegistryStore::Loaded LinkRegistryStore::load()
{
    Loaded out;
    out.path = LinkRegistryStore::path();
    Contents file = readContents(out.path);
    if (!file.opened && (file.openErrno == ENOENT || file.openErrno == EACCES))
        return out;
    out.error = file.error;
    if (out.error.isEmpty()) {
        out.rows = std::move(file.rows);
        return out;
    }
    Console::line(QStringLiteral("Failed to load registry: ") + out.error);
    // The unreadable file may be the only list of where the user's items
    // went: it is kept under a dated name instead of being overwritten.
    out.aside = DataFiles::setAsideUnreadable(out.path);
    return out;
}

void LinkRegistryStore::apply(const Loaded& loaded)
{
    m_persisted = loaded.rows;
    m_saveBlocked = false;
    if (loaded.error.isEmpty())
        return;
    const QString& error = loaded.error;
    const QString& aside = loaded.aside;
    m_warningTitle = QStringLiteral("Linked Items List Set Aside");
    if (!aside.isEmpty()) {
        m_warning = QStringLiteral("The list of linked items could not be read (%1). It was kept as “%2” "
                                   "in %3, and a new list was started. Your items are still on the other "
                                   "drive.")
                        .arg(error, QFileInfo(aside).fileName(), QFileInfo(aside).absolutePath());
    } else {
        m_saveBlocked = true;
        m_warning = QStringLiteral("The list of linked items at %1 could not be read (%2) and could not be "
                                   "set aside, so it will not be changed. New links are kept only until "
                                   "Kestrelvault quits.")
                        .arg(loaded.path, error);
    }
    Console::line(QStringLiteral("[LinkService] ") + m_warning);
    emit warningChanged();
}

void LinkRegistryStore::read()
{
    // A read still on the worker may have read the file before this one.
    m_reads.supersede();
    apply(load());
}

void LinkRegistryStore::readInBackground()
{
    ++m_readsOut;
    const Latest::Ticket ticket = m_reads.next();
    runInBackground(
        m_worker, this,
        [] {
            // After the start has finished or undone what a crash cut short.
            StartupWork::waitUntilDone();
            return load();
        },
        [this, ticket](const Loaded& loaded) {
            --m_readsOut;
            if (ticket.isCurrent())
                apply(loaded);
            emit rowsChanged();
            // Changes made while it was read.
            saveWhenIdle();
        });
}

QList<LinkedFile> LinkRegistryStore::readRows()
{
    const Contents file = readContents(path());
    return file.error.isEmpty() ? file.rows : QList<LinkedFile>();
}

QList<LinkedFile> LinkRegistryStore::rows() const
{
    QList<LinkedFile> rows = m_persisted;
    applyChanges(rows, m_pendingAdds, m_pendingRemovals);
    return rows;
}

void LinkRegistryStore::rowAdded(const LinkedFile& row, const JournalRecord& record)
{
    m_unsavedRecords.append(record);
    m_pendingRemovals.remove(row.id);
    m_pendingAdds.append(row);
}

void LinkRegistryStore::rowRemoved(const QUuid& id, const JournalRecord& record)
{
    m_unsavedRecords.append(record);
    m_pendingAdds.removeIf([&id](const LinkedFile& f) { return f.id == id; });
    m_pendingRemovals.insert(id);
}

void LinkRegistryStore::relinked(const QList<LinkedFile>& written, const QList<LinkedFile>& moved)
{
    m_persisted = written;
    // A row not yet saved keeps its new place for when it is.
    for (const LinkedFile& m : moved)
        for (LinkedFile& f : m_pendingAdds)
            if (f.id == m.id)
                f.destinationPath = m.destinationPath;
}

void LinkRegistryStore::save()
{
    m_saveWanted = true;
    saveWhenIdle();
}

void LinkRegistryStore::saveWhenIdle()
{
    if (m_pendingAdds.isEmpty() && m_pendingRemovals.isEmpty() && m_unsavedRecords.isEmpty() && !m_saveWanted)
        return;
    // One write per batch: not while further moves or restores are queued,
    // nor while an earlier write is on its way.
    if (!isIdle())
        return;
    m_saveWanted = false;
    if (m_saveBlocked) {
        Console::line(QStringLiteral("Failed to save registry: the earlier registry file could not be read and is "
                                     "kept unchanged."));
        settleWaiters(m_warning);
        return;
    }
    m_saving = true;
    const QList<LinkedFile> adds = m_pendingAdds;
    const QSet<QUuid> removals = m_pendingRemovals;
    const QList<JournalRecord> records = std::exchange(m_unsavedRecords, {});
    const QList<LinkedFile> before = m_persisted;
    runInBackground(
        m_worker, this,
        [adds, removals, records] {
            FaultHook::hit(QStringLiteral("registry.writing"));
            auto merged = update([&](QList<LinkedFile>& rows) { applyChanges(rows, adds, removals); });
            // The moves and restores are complete once the file names them.
            if (merged.ok())
                for (JournalRecord r : records)
                    r.finish();
            return merged;
        },
        [this, adds, removals, records, before](const Result<QList<LinkedFile>, QString>& merged) {
            saved(adds, removals, records, before, merged);
        });
}

void LinkRegistryStore::saved(const QList<LinkedFile>& adds, const QSet<QUuid>& removals,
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
        emit rowsChanged();
    } else {
        // Their journal records are still open: the next start registers
        // the moves and drops the restored rows. The file is tried again
        // with the next change.
        m_unsavedRecords = records + m_unsavedRecords;
        Console::line(QStringLiteral("Failed to save registry: ") + merged.error());
        // The move itself succeeded, but the user must not take it for
        // recorded: the screens and whoever started it say so.
        warn(QStringLiteral("Linked Items List Not Saved"),
             notSavedMessage(Paths::join(Paths::dataFolder(), fileName), merged.error()));
    }
    settleWaiters(merged.ok() ? QString() : m_warning);
    emit saveFinished(merged.ok());
    // Changes that came while this write was on its way.
    bool more = false;
    for (const LinkedFile& f : m_pendingAdds)
        more = more || std::none_of(adds.begin(), adds.end(), [&f](const LinkedFile& a) { return a.id == f.id; });
    for (const QUuid& id : m_pendingRemovals)
        more = more || !removals.contains(id);
    if (more || m_saveWanted)
        saveWhenIdle();
}

Result<QList<LinkedFile>, QString> LinkRegistryStore::update(const std::function<void(QList<LinkedFile>&)>& change)
{
    using R = Result<QList<LinkedFile>, QString>;
    const QString path = LinkRegistryStore::path();
    // Every writer, in this process or another, reads, changes and writes
    // under this lock, so no writer's rows are lost to another's.
    SafeFile::Lock lock(Paths::join(QFileInfo(path).absolutePath(), QStringLiteral("link_registry.lock")));
    if (!lock.held())
        return R::failure(QStringLiteral("the list could not be locked: ") + lock.error());
    Contents file = readContents(path);
    if (!file.opened) {
        if (file.openErrno != ENOENT)
            return R::failure(file.error);
    } else if (!file.error.isEmpty()) {
        return R::failure(
            QStringLiteral("the list on disk could not be read (%1) and was left unchanged").arg(file.error));
    }
    QList<LinkedFile> rows = std::move(file.rows);
    change(rows);
    if (const auto written = SafeFile::writeWhole(path, encodeRegistry(rows)); !written.ok())
        return R::failure(written.error());
    return R::success(rows);
}

QString LinkRegistryStore::notSavedMessage(const QString& path, const QString& error)
{
    return QStringLiteral("The list of linked items could not be saved to %1 (%2). The items themselves are safe "
                          "and linked; Kestrelvault brings the list up to date the next time it starts and can "
                          "save it.")
        .arg(path, error);
}

bool LinkRegistryStore::hasUnsavedChanges() const
{
    return !m_pendingAdds.isEmpty() || !m_pendingRemovals.isEmpty() || !m_unsavedRecords.isEmpty();
}

void LinkRegistryStore::whenSaved(QObject* context, SavedDone done)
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
    if (isIdle())
        save();
}

void LinkRegistryStore::settleWaiters(const QString& failure)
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

void LinkRegistryStore::warn(const QString& title, const QString& message)
{
    m_warningTitle = title;
    m_warning = message;
    emit warningChanged();
}

void LinkRegistryStore::dismissWarning()
{
    if (m_warning.isEmpty())
        return;
    m_warning.clear();
    emit warningChanged();
}

} // namespace kv
