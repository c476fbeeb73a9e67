/*
 * Runs the Trash flow of the disk card in two steps, each handing slow work to the background and
 * finishing in a callback. requestEmptyTrash measures, stores the figure that confirmMessage reads
 * and signals that the confirmation can be shown; emptyTrash does the deletion once the user
 * agrees. A flag for each step keeps it from being started twice.
 */
#include "App/DiskUsageCompactModel.h"

#include "Services/DiskService.h"
#include "Demo/DemoDataService.h"
#include "Format/ByteFormat.h"
#include "Platform/Background.h"
#include "Platform/Console.h"
#include "Platform/NotificationCenter.h"
#include "Files/Trash.h"

#include <QTimer>

namespace kv {

DiskUsageCompactModel::DiskUsageCompactModel(QObject* parent) : QObject(parent)
{
    emptier = [] { return Trash::empty(); };
    measurer = [] { return DiskService::trashSizeOfHome(); };
}

double DiskUsageCompactModel::segmentWidth(double width, double part, double total)
{
    // With a width of 200, a part of 25 out of 100 gives 50, while a part of 0 still gives 2.
    const double fraction = total > 0 ? part / total : 0.0;
    return std::max(width * fraction, 2.0);
}

QString DiskUsageCompactModel::emptyTrashMessage(bool hasDiskInfo, qint64 trashSize)
{
    if (!hasDiskInfo)
        return QStringLiteral("This will permanently delete all items in your trash. This cannot be undone.");
    return QStringLiteral("This will PERMANENTLY DELETE %1 of files.\n\n⛔️ This cannot be undone!\n⛔️ Files will be "
                          "gone forever!\n⛔️ There is no recovery after this!\n\nAre you absolutely sure?")
        .arg(ByteFormat::file(trashSize));
}

QString DiskUsageCompactModel::confirmMessage() const
{
    // Until a first measurement has arrived the text names no size.
    return emptyTrashMessage(m_measuredTrash.has_value(), m_measuredTrash.value_or(0));
}

void DiskUsageCompactModel::setDiskService(DiskService* disk)
{
    if (disk == m_disk)
        return;
    m_disk = disk;
    emit diskServiceChanged();
}

void DiskUsageCompactModel::setMeasuring(bool on)
{
    if (on == m_measuring)
        return;
    m_measuring = on;
    emit isMeasuringTrashChanged();
}

void DiskUsageCompactModel::setEmptying(bool on)
{
    if (on == m_emptying)
        return;
    m_emptying = on;
    emit isEmptyingTrashChanged();
}

bool DiskUsageCompactModel::requestEmptyTrash()
{
    if (!DemoSafe::allowDestructiveAction(QStringLiteral("Empty Trash")))
        return false;
    // A measurement already under way will raise the confirmation for this request too.
    if (m_measuring)
        return true;
    // The card's figure may be older than the Trash: the confirmation names
    // what would be deleted now.
    setMeasuring(true);
    runInBackground(this, measurer, [this](qint64 size) {
        // Stored before the signals go out, so whoever reads confirmMessage in response gets the
        // new figure.
        m_measuredTrash = size;
        setMeasuring(false);
        emit confirmMessageChanged();
        emit emptyTrashConfirmationReady();
        if (m_disk && m_disk->diskInfo() && m_disk->diskInfo()->trashSize != size)
            m_disk->fetchDiskInfo();
    });
    return true;
}

void DiskUsageCompactModel::emptyTrash()
{
    // The demo switch may have changed while the confirmation was up.
    if (DemoDataService::isDemoMode() || m_emptying)
        return;
    setEmptying(true);
    runInBackground(this, emptier, [this](const Result<void, QString>& result) {
        if (result.ok()) {
            Console::line(QStringLiteral("[EmptyTrash] Trash emptied successfully"));
            emit trashEmptied();
        } else {
            Console::line(QStringLiteral("[EmptyTrash] Error: ") + result.error());
            emit emptyTrashFailed(result.error());
        }
        // Posted after a failure as well, so listeners refresh either way.
        NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
        // The flag stays up during the delay, so emptyTrash ignores further calls until then.
        // Passing this as context cancels the timer if the model is destroyed first.
        QTimer::singleShot(refreshDelayMs, this, [this] { setEmptying(false); });
    });
}

} // namespace kv
