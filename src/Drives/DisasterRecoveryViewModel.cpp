#include "Drives/DisasterRecoveryViewModel.h"

#include "Demo/DemoMode.h"
#include "Drives/DriveAdoption.h"
#include "Drives/DriveManager.h"
#include "Linking/LinkService.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

namespace kv {

DisasterRecoveryViewModel::DisasterRecoveryViewModel(QObject* parent) : QObject(parent), m_links(&LinkService::shared())
{
    DriveManager& drives = DriveManager::shared();
    connect(&drives, &DriveManager::connectedDrivesChanged, this, &DisasterRecoveryViewModel::connectedDrivesChanged);
    // A drive pulled out keeps its selection, but loses its marker.
    connect(&drives, &DriveManager::connectedDrivesChanged, this, &DisasterRecoveryViewModel::selectionChanged);
}

QStringList DisasterRecoveryViewModel::connectedDrives() const { return DriveManager::shared().connectedDrives(); }

void DisasterRecoveryViewModel::setSelectedDrive(const QString& drive)
{
    if (drive == m_selected)
        return;
    m_selected = drive;
    emit selectionChanged();
}

bool DisasterRecoveryViewModel::archiveDetected() const
{
    return !m_selected.isEmpty() && DriveManager::scanForExistingArchive(m_selected);
}

void DisasterRecoveryViewModel::setShowAdoptionSuccess(bool on)
{
    if (on == m_showAlert)
        return;
    m_showAlert = on;
    emit alertChanged();
}

void DisasterRecoveryViewModel::showAlert(const QString& title, const QString& message)
{
    m_alertTitle = title;
    m_alertMessage = message;
    m_showAlert = true;
    emit alertChanged();
}

void DisasterRecoveryViewModel::adoptDrive()
{
    if (!canAdopt() || !m_links || !DemoSafe::allowDestructiveAction(QStringLiteral("Adopt Drive")))
        return;
    m_adopting = true;
    emit isAdoptingChanged();
    emit selectionChanged();

    // The registry's rows first; the drive's own list adds the rows this
    // computer has never seen.
    QList<LinkedFile> rows = m_links->linkedFiles();
    const QString drive = m_selected;
    QPointer<DisasterRecoveryViewModel> self(this);
    QThreadPool::globalInstance()->start([self, rows, drive]() mutable {
        QSet<QUuid> known;
        for (const LinkedFile& r : rows)
            known.insert(r.id);
        for (const LinkedFile& r : DriveAdoption::rowsOnDrive(drive))
            if (!known.contains(r.id))
                rows << r;
        const QList<DriveAdoption::Found> found = DriveAdoption::findOnDrive(drive, rows);
        QMetaObject::invokeMethod(
            self.data(), [self, found] {
                if (!self)
                    return;
                int relinked = 0, already = 0;
                QStringList failures;
                for (const DriveAdoption::Found& f : found) {
                    const QString target = QFile::symLinkTarget(f.row.originalPath);
                    const bool linkedHere = !target.isEmpty() && QDir::cleanPath(target) == f.copy &&
                                            QDir::cleanPath(f.row.destinationPath) == f.copy;
                    bool registered = false;
                    for (const LinkedFile& r : self->m_links->linkedFiles())
                        registered = registered || r.id == f.row.id;
                    if (linkedHere && registered) {
                        ++already;
                        continue;
                    }
                    const auto r = self->m_links->relinkTo(f.row, f.copy);
                    if (r.ok())
                        ++relinked;
                    else
                        failures << QStringLiteral("• %1: %2").arg(f.row.fileName, r.error());
                }
                self->m_adopting = false;
                emit self->isAdoptingChanged();
                emit self->selectionChanged();
                const auto files = [](int n) {
                    return n == 1 ? QStringLiteral("1 file has") : QStringLiteral("%1 files have").arg(n);
                };
                if (found.isEmpty())
                    self->showAlert(QStringLiteral("Nothing to Re-link"),
                                    QStringLiteral("None of your linked files were found on this drive. Nothing was "
                                                   "changed."));
                else if (!failures.isEmpty())
                    self->showAlert(QStringLiteral("Some Files Not Re-linked"),
                                    QStringLiteral("%1 been re-linked to this Mac. Not re-linked:\n%2")
                                        .arg(files(relinked), failures.join(QLatin1Char('\n'))));
                else if (relinked == 0)
                    self->showAlert(QStringLiteral("Drive Adopted!"),
                                    already == 1 ? QStringLiteral("The linked file on this drive was already linked to "
                                                                  "this Mac.")
                                                 : QStringLiteral("All %1 linked files on this drive were already "
                                                                  "linked to this Mac.")
                                                       .arg(already));
                else
                    self->showAlert(QStringLiteral("Drive Adopted!"),
                                    QStringLiteral("%1 been successfully re-linked to this Mac.").arg(files(relinked)) +
                                        (already > 0 ? QStringLiteral(" %1 already linked.").arg(already) : QString()));
            },
            Qt::QueuedConnection);
    });
}

} // namespace kv
