#include "App/DiskUsageCompactModel.h"

#include "App/DiskService.h"
#include "Demo/DemoDataService.h"
#include "Platform/ByteFormat.h"
#include "Platform/Console.h"
#include "Platform/Trash.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

namespace kv {

DiskUsageCompactModel::DiskUsageCompactModel(QObject* parent) : QObject(parent)
{
    emptier = [] { return Trash::empty(); };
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
    const auto info = m_disk ? m_disk->diskInfo() : std::nullopt;
    return emptyTrashMessage(info.has_value(), info ? info->trashSize : 0);
}

void DiskUsageCompactModel::setDiskService(DiskService* disk)
{
    if (disk == m_disk)
        return;
    disconnect(m_diskConnection);
    m_disk = disk;
    if (m_disk)
        m_diskConnection =
            connect(m_disk, &DiskService::diskInfoChanged, this, &DiskUsageCompactModel::confirmMessageChanged);
    emit diskServiceChanged();
    emit confirmMessageChanged();
}

void DiskUsageCompactModel::setEmptying(bool on)
{
    if (on == m_emptying)
        return;
    m_emptying = on;
    emit isEmptyingTrashChanged();
}

bool DiskUsageCompactModel::requestEmptyTrash() { return DemoSafe::allowDestructiveAction(QStringLiteral("Empty Trash")); }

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
                QTimer::singleShot(self->refreshDelayMs, self, [self] {
                    if (!self)
                        return;
                    self->setEmptying(false);
                    if (self->m_disk)
                        self->m_disk->fetchDiskInfo();
                });
            },
            Qt::QueuedConnection);
    });
}

} // namespace kv
