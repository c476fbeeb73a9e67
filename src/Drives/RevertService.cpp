/*
 * Brings linked items back in one asynchronous run. revertTetherfold() resets the run's members,
 * measures sizes and free space in the background, then either reports a refusal or starts
 * restoreNext(), which handles one row and calls itself from the link service's callback until the
 * rows run out and finish() reports. The rows, sizes, byte counts and failures are shared by all
 * these steps and overwritten by the next start, so a run must begin only while isReverting() is
 * false. revertAll() makes that check and turns the result into the finished signal.
 */
#include "Drives/RevertService.h"

#include "Demo/DemoMode.h"
#include "Linking/LinkService.h"
#include "Linking/LinkUtils.h"
#include "Format/ByteFormat.h"
#include "Platform/Background.h"
#include "Platform/Console.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThreadPool>

#include <sys/stat.h>

namespace kv {

namespace {

// The nearest folder of `path` that exists, so that a file system can be
// asked about a place that is only a link now or not there at all.
QString existingFolderOf(const QString& path)
{
    // The item's own name is dropped before anything is looked up, so a link standing there is not
    // followed to the drive it points to.
    QString folder = QFileInfo(QDir::cleanPath(path)).absolutePath();
    // Climbs until a folder exists: for /home/u/a/b/file with only /home/u present, it tries a/b,
    // then a, then stops at /home/u. "/" ends the climb in any case.
    while (folder != QLatin1String("/") && !QFileInfo(folder).isDir())
        folder = QFileInfo(folder).absolutePath();
    return folder;
}

} // namespace

QString RevertService::RevertError::message() const
{
    // A detail text wins over the fixed text of its kind; finish() uses this to list the items
    // that failed.
    if (!detail.isEmpty())
        return detail;
    switch (kind) {
    case Kind::notEnoughSpace:
        return QStringLiteral("The linked items need %1, but only %2 is free. Nothing was moved.")
            .arg(ByteFormat::file(required), ByteFormat::file(available));
    case Kind::restoreFailed: return QStringLiteral("Some linked items couldn’t be brought back.");
    case Kind::cancelled: return QStringLiteral("The revert was stopped; the items not yet back are still linked.");
    }
    return {};
}

// Groups the rows by the device number of the folder they return to, because items on one file
// system compete for the same free space. Sizes 5 and 7 returning to one device and 4 to another
// give two needs, 12 and 4, in the order the devices first appear.
QList<RevertService::Need> RevertService::spaceNeeded(const QList<LinkedFile>& rows, const QList<qint64>& sizes)
{
    QList<Need> out;
    // Maps a device to its index in `out`, which keeps the order and the folder of the first item
    // found there.
    QHash<quint64, qsizetype> byDevice;
    for (qsizetype i = 0; i < rows.size() && i < sizes.size(); ++i) {
        if (!QFileInfo::exists(rows[i].destinationPath))
            continue;
        const QString folder = existingFolderOf(rows[i].originalPath);
        struct stat st;
        // A folder that cannot be asked leaves its item out of the needs, and so out of the run's
        // total as well.
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
            continue;
        const quint64 device = quint64(st.st_dev);
        if (!byDevice.contains(device)) {
            byDevice.insert(device, out.size());
            out << Need{folder, 0};
        }
        out[byDevice.value(device)].required += sizes[i];
    }
    return out;
}

std::optional<RevertService::RevertError> RevertService::checkSpace(qint64 required, qint64 available)
{
    if (available < required)
        return RevertError{RevertError::Kind::notEnoughSpace, required, available, {}};
    return std::nullopt;
}

RevertService& RevertService::shared()
{
    static RevertService instance(LinkService::shared());
    return instance;
}

// The default reader keeps just the available bytes of a volume and passes on "unknown" as an
// empty optional, which the space check treats as no objection.
RevertService::RevertService(LinkService& links, QObject* parent)
    : TimedRun(parent), m_links(links), m_freeSpace([](const QString& path) -> std::optional<qint64> {
          const std::optional<Volumes::Space> space = Volumes::spaceOf(path);
          return space ? std::optional<qint64>(space->available) : std::nullopt;
      })
{
}

void RevertService::setReverting(bool on)
{
    if (on == m_isReverting)
        return;
    m_isReverting = on;
    emit isRevertingChanged();
}

void RevertService::revertAll()
{
    // The running check comes first, so a second call during a run never reaches the demo
    // question. A start turned down here emits no finished signal.
    if (m_isReverting || !DemoSafe::allowDestructiveAction(QStringLiteral("Revert All Links")))
        return;
    // The callback can still read m_restored, since finish() leaves the count standing until the
    // next run resets it.
    revertTetherfold(Paths::documents(), [this](const Result<void, RevertError>& r) {
        if (r.ok())
            emit finished(true, QStringLiteral("Restoration Complete"),
                          m_restored == 0 ? QStringLiteral("There were no linked items to bring back.")
                                          : QStringLiteral("%1 back in place on this computer, and no links are left.")
                                                .arg(m_restored == 1 ? QStringLiteral("1 item is")
                                                                     : QStringLiteral("%1 items are").arg(m_restored)));
        else
            emit finished(false,
                          r.error().kind == RevertError::Kind::notEnoughSpace ? QStringLiteral("Not Enough Space")
                                                                               : QStringLiteral("Revert Incomplete"),
                          r.error().message());
    });
}

void RevertService::revertTetherfold(const QString& location, Done done)
{
    Q_UNUSED(location);
    setReverting(true);
    setProgress(0.0);
    setStatus(QStringLiteral("Calculating space requirements..."));
    m_done = std::move(done);
    m_rows = m_links.linkedFiles();
    m_sizes.clear();
    m_totalBytes = m_doneBytes = 0;
    m_restored = 0;
    m_failures.clear();

    // The worker gets copies of the rows and the reader, so it touches no member while the main
    // thread goes on using them.
    const auto rows = m_rows;
    const auto freeSpace = m_freeSpace;
    struct Measured {
        std::optional<RevertError> refusal;
        qint64 total = 0;
        QList<qint64> sizes;
    };
    runInBackground(this, [rows, freeSpace] {
        QList<qint64> sizes;
        // A missing copy still adds a 0, which keeps sizes[i] belonging to rows[i] for
        // spaceNeeded() and restoreNext().
        for (const LinkedFile& row : rows)
            sizes << (QFileInfo::exists(row.destinationPath) ? LinkUtils::calculateTotalSize(row.destinationPath) : 0);
        std::optional<RevertError> refusal;
        qint64 total = 0;
        // The loop goes on after a refusal to complete the total, but the first refusal is the one
        // kept.
        for (const Need& need : spaceNeeded(rows, sizes)) {
            total += need.required;
            // An unreadable file system is not a reason to refuse; a copy
            // that does not fit fails on its own and leaves its link.
            const std::optional<qint64> available = freeSpace(need.volumePath);
            if (!refusal && available)
                refusal = checkSpace(need.required, *available);
        }
        return Measured{refusal, total, sizes};
    }, [this](const Measured& m) {
        if (m.refusal) {
            setReverting(false);
            // The callback is moved out and the state set to idle before it is called, so it may
            // start another run without its own callback being overwritten.
            Done done = std::move(m_done);
            m_done = nullptr;
            if (done)
                done(Result<void, RevertError>::failure(*m.refusal));
            return;
        }
        m_sizes = m.sizes;
        m_totalBytes = m.total;
        setStatus(QStringLiteral("Restoring files to your computer..."));
        restoreNext(0);
    });
}

// Restores the row at `index` and continues with the next from the callback, so two items are
// never copied at once.
void RevertService::restoreNext(int index)
{
    if (index >= m_rows.size())
        return finish(std::nullopt);
    const LinkedFile row = m_rows[index];
    const qint64 size = index < m_sizes.size() ? m_sizes[index] : 0;
    // With nothing to copy the divisor is 1, which avoids dividing by zero.
    const double total = m_totalBytes > 0 ? double(m_totalBytes) : 1.0;
    // The copy's progress moves the bar between items.
    disconnect(m_progressConnection);
    // Adds the running item's bytes to those of the items already dealt with: 50 done and 30 of
    // the current one out of 200 show 0.4.
    m_progressConnection = connect(&m_links, &LinkService::progressChanged, this, [this, total] {
        if (m_links.isBusy())
            setProgress(qMin(1.0, double(m_doneBytes + m_links.progressBytes()) / total));
    });
    m_links.restore(row, true, this, [this, index, row, size, total](const Result<void, QString>& r) {
        // Disconnected before m_doneBytes grows, or a late progress signal would count this item's
        // bytes twice.
        disconnect(m_progressConnection);
        if (r.ok()) {
            ++m_restored;
        } else {
            // A failure is noted and the run goes on, so one bad item does not hold back the rest.
            m_failures << QStringLiteral("• %1: %2").arg(row.fileName, r.error());
        }
        // Failed items count as dealt with too, so that the bar still reaches its end.
        m_doneBytes += size;
        setProgress(qMin(1.0, double(m_doneBytes) / total));
        restoreNext(index + 1);
    });
}

// Ends the run: chooses the outcome, publishes the final state and then calls the callback. Noted
// failures replace whatever error was passed in.
void RevertService::finish(std::optional<RevertError> error)
{
    const int total = int(m_rows.size());
    if (!m_failures.isEmpty())
        error = RevertError{RevertError::Kind::restoreFailed, 0, 0,
                            QStringLiteral("%1 of %2 came back to this computer. Still linked:\n%3")
                                .arg(m_restored)
                                .arg(itemsText(total), m_failures.join(QLatin1Char('\n')))};
    setReverting(false);
    if (!error) {
        setProgress(1.0);
        setStatus(total == 0 ? QStringLiteral("Restoration Complete: there were no linked items")
                             : QStringLiteral("Restoration Complete: %1 restored").arg(itemsText(m_restored)));
    } else {
        setStatus(QStringLiteral("Restoration incomplete: %1 of %2 restored").arg(m_restored).arg(itemsText(total)));
    }
    Console::line(QStringLiteral("[Revert] ") + statusMessage());
    if (m_restored > 0)
        NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
    // Cleared explicitly because a moved-from std::function may still hold something; the call
    // comes last, when the state is already settled for a new run.
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(error ? Result<void, RevertError>::failure(*error) : Result<void, RevertError>::success());
}

} // namespace kv
