#include "App/DiskUsageCompactModel.h"

#include "Services/DiskService.h"
#include "Demo/DemoDataService.h"
#include "Format/ByteFormat.h"
#include "Platform/Console.h"
#include "Platform/NotificationCenter.h"
#include "Files/Trash.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

namespace kv {

DiskUsageCompactModel::DiskUsageCompactModel(QObject* parent) : QObject(parent)
{
    emptier = [] { return Trash::empty(); };
    measurer = [] { return DiskService::trashSizeOfHome(); };
}

double DiskUsageCompactModel::segmentWidth(double width, double part, double total)
{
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
    if (m_measuring)
        return true;
    // The card's figure may be older than the Trash: the confirmation names
    // what would be deleted now.
    setMeasuring(true);
    QPointer<DiskUsageCompactModel> self(this);
    const Measurer measure = measurer;
    (void)QtConcurrent::run([self, measure] {
        const qint64 size = measure();
        QMetaObject::invokeMethod(
            qApp,
            [self, size] {
                if (!self)
                    return;
                self->m_measuredTrash = size;
                self->setMeasuring(false);
                emit self->confirmMessageChanged();
                emit self->emptyTrashConfirmationReady();
                if (self->m_disk && self->m_disk->diskInfo() && self->m_disk->diskInfo()->trashSize != size)
                    self->m_disk->fetchDiskInfo();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void DiskUsageCompactModel::emptyTrash()
{
    // The demo switch may have changed while the confirmation was up.
    if (DemoDataService::isDemoMode() || m_emptying)
        return;
    setEmptying(true);
    QPointer<DiskUsageCompactModel> self(this);
    const Emptier work = emptier;
    (void)QtConcurrent::run([self, work] {
        const Result<void, QString> result = work();
        QMetaObject::invokeMethod(
            qApp,
            [self, result] {
                if (!self)
                    return;
                if (result.ok()) {
                    Console::line(QStringLiteral("[EmptyTrash] Trash emptied successfully"));
                    emit self->trashEmptied();
                } else {
                    Console::line(QStringLiteral("[EmptyTrash] Error: ") + result.error());
                    emit self->emptyTrashFailed(result.error());
                }
                NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
                QTimer::singleShot(self->refreshDelayMs, self, [self] {
                    if (self)
                        self->setEmptying(false);
                });
            },
            Qt::QueuedConnection);
    });
}

} // namespace kv
