#include "Drives/DisasterRecoveryViewModel.h"

#include "Demo/DemoMode.h"
#include "Drives/DriveAdoption.h"
#include "Drives/DriveManager.h"
#include "Linking/LinkService.h"
#include "Platform/Background.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <utility>

namespace kv {

DisasterRecoveryViewModel::Services DisasterRecoveryViewModel::Services::shared()
{
    return Services{&LinkService::shared(), &DriveManager::shared()};
}

DisasterRecoveryViewModel::DisasterRecoveryViewModel(QObject* parent)
    : DisasterRecoveryViewModel(Services::shared(), parent)
{
}

DisasterRecoveryViewModel::DisasterRecoveryViewModel(const Services& services, QObject* parent)
    : QObject(parent), m_links(services.links), m_drives(services.drives)
{
    DriveManager& drives = *m_drives;
    connect(&drives, &DriveManager::connectedDrivesChanged, this, &DisasterRecoveryViewModel::connectedDrivesChanged);
    // A drive pulled out keeps its selection, but loses its marker.
    connect(&drives, &DriveManager::connectedDrivesChanged, this, &DisasterRecoveryViewModel::selectionChanged);
}

QStringList DisasterRecoveryViewModel::connectedDrives() const { return m_drives->connectedDrives(); }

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

QStringList DisasterRecoveryViewModel::pendingLinkPaths() const
{
    QStringList paths;
    for (const DriveAdoption::Found& f : m_pending)
        paths << Paths::withTilde(QDir::cleanPath(f.row.originalPath));
    return paths;
}

void DisasterRecoveryViewModel::adoptDrive()
{
    if (!canAdopt() || !m_links || !DemoSafe::allowDestructiveAction(QStringLiteral("Adopt Drive")))
        return;
    m_adopting = true;
    emit isAdoptingChanged();
    emit selectionChanged();

    // This computer's rows first; the drive's own list adds the rows this
    // computer has never seen, which are only offered.
    const QList<LinkedFile> own = m_links->linkedFiles();
    const QString drive = m_selected;
    const QString home = Paths::home();
    struct Found {
        QList<DriveAdoption::Found> own;
        QList<DriveAdoption::Found> offered;
        QStringList refused;
        QString driveList;   // why the drive's own list was not used
    };
    runInBackground(this, [own, drive, home] {
        QSet<QUuid> known;
        for (const LinkedFile& r : own)
            known.insert(r.id);
        QList<LinkedFile> driveOnly;
        const auto onDrive = DriveAdoption::rowsOnDrive(drive);
        for (const LinkedFile& r : onDrive.ok() ? onDrive.value() : QList<LinkedFile>())
            if (!known.contains(r.id)) {
                known.insert(r.id);
                driveOnly << r;
            }
        const QList<DriveAdoption::Found> foundOwn = DriveAdoption::findOnDrive(drive, own);
        QList<DriveAdoption::Found> offered;
        QStringList refused;
        for (const DriveAdoption::Found& f : DriveAdoption::findOnDrive(drive, driveOnly)) {
            if (const auto why = DriveAdoption::refusalForDriveRow(f, drive, home))
                refused << QStringLiteral("• %1: not linked, %2.").arg(f.row.fileName, *why);
            else
                offered << f;
        }
        return Found{foundOwn, offered, refused, onDrive.ok() ? QString() : onDrive.error()};
    }, [this, drive](const Found& found) {
        m_tally = Tally{};
        m_tally.driveList = found.driveList;
        m_tally.found = int(found.own.size() + found.offered.size() + found.refused.size());
        m_tally.failures = found.refused;
        m_pendingDrive = drive;
        // Still adopting until the links are made; the drive's own
        // rows are offered only then.
        QPointer<DisasterRecoveryViewModel> self(this);
        relink(found.own, false, [self, offered = found.offered, refused = found.refused] {
            if (!self)
                return;
            self->m_refused = refused;
            self->m_pending = offered;
            self->m_adopting = false;
            emit self->confirmationChanged();
            emit self->isAdoptingChanged();
            emit self->selectionChanged();
            if (offered.isEmpty())
                self->finish();
        });
    });
}

void DisasterRecoveryViewModel::relink(const QList<DriveAdoption::Found>& found, bool fromDrive,
                                       std::function<void()> then)
{
    QList<LinkService::RelinkItem> work;
    for (const DriveAdoption::Found& f : found) {
        const QString target = QFile::symLinkTarget(f.row.originalPath);
        const bool linkedHere = !target.isEmpty() && QDir::cleanPath(target) == f.copy &&
                                QDir::cleanPath(f.row.destinationPath) == f.copy;
        bool registered = false;
        for (const LinkedFile& r : m_links->linkedFiles())
            registered = registered || r.id == f.row.id;
        if (linkedHere && registered) {
            ++m_tally.already;
            continue;
        }
        LinkService::RelinkItem item;
        item.row = f.row;
        item.destination = f.copy;
        // Looked at again right before the link is made: the folders may have changed since.
        if (fromDrive)
            item.check = [f, drive = m_pendingDrive, home = Paths::home()]() -> std::optional<QString> {
                if (const auto why = DriveAdoption::refusalForDriveRow(f, drive, home))
                    return QStringLiteral("not linked, %1.").arg(*why);
                return std::nullopt;
            };
        work << item;
    }
    if (work.isEmpty()) {
        then();
        return;
    }
    QStringList names;
    for (const LinkService::RelinkItem& item : work)
        names << item.row.fileName;
    QPointer<DisasterRecoveryViewModel> self(this);
    m_links->relinkAll(work, this, [self, names, then](const QList<LinkService::RelinkResult>& results) {
        if (!self)
            return;
        for (int k = 0; k < results.size() && k < names.size(); ++k) {
            if (results[k].ok())
                ++self->m_tally.relinked;
            else
                self->m_tally.failures << QStringLiteral("• %1: %2").arg(names[k], results[k].error());
        }
        then();
    });
}

void DisasterRecoveryViewModel::confirmDriveLinks()
{
    if (m_pending.isEmpty() || !m_links || m_adopting)
        return;
    const QList<DriveAdoption::Found> pending = std::exchange(m_pending, {});
    m_adopting = true;
    emit isAdoptingChanged();
    emit confirmationChanged();
    emit selectionChanged();
    QPointer<DisasterRecoveryViewModel> self(this);
    relink(pending, true, [self] {
        if (!self)
            return;
        self->m_adopting = false;
        emit self->isAdoptingChanged();
        emit self->selectionChanged();
        self->finish();
    });
}

void DisasterRecoveryViewModel::cancelDriveLinks()
{
    if (m_pending.isEmpty() || m_adopting)
        return;
    for (const DriveAdoption::Found& f : std::exchange(m_pending, {}))
        m_tally.failures << QStringLiteral("• %1: not linked, you chose not to link the items only this drive "
                                           "knows.")
                                .arg(f.row.fileName);
    emit confirmationChanged();
    emit selectionChanged();
    finish();
}

void DisasterRecoveryViewModel::finish()
{
    const Tally& t = m_tally;
    const auto files = [](int n) {
        return n == 1 ? QStringLiteral("1 file has") : QStringLiteral("%1 files have").arg(n);
    };
    // Whatever else is said, the user hears that the drive's list was left out.
    if (!t.driveList.isEmpty()) {
        m_tally.failures.prepend(QStringLiteral("• ") + t.driveList);
        m_tally.driveList.clear();
    }
    if (t.found == 0 && t.failures.isEmpty())
        showAlert(QStringLiteral("Nothing to Re-link"),
                  QStringLiteral("None of your linked files were found on this drive. Nothing was changed."));
    else if (!t.failures.isEmpty())
        showAlert(QStringLiteral("Some Files Not Re-linked"),
                  QStringLiteral("%1 been re-linked to this computer. Not re-linked:\n%2")
                      .arg(files(t.relinked), t.failures.join(QLatin1Char('\n'))));
    else if (t.relinked == 0)
        showAlert(QStringLiteral("Drive Adopted!"),
                  t.already == 1
                      ? QStringLiteral("The linked file on this drive was already linked to this computer.")
                      : QStringLiteral("All %1 linked files on this drive were already linked to this computer.").arg(t.already));
    else
        showAlert(QStringLiteral("Drive Adopted!"),
                  QStringLiteral("%1 been successfully re-linked to this computer.").arg(files(t.relinked)) +
                      (t.already > 0 ? QStringLiteral(" %1 already linked.").arg(t.already) : QString()));
}

} // namespace kv
