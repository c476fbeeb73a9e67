/*
 * Connects the migration wizard's properties to the settings and the migration service. The source
 * is read from the settings each time, while the destination is kept here until startMigration()
 * passes both to the service. When the run ends, the callback either stores the destination as the
 * new link target and asks the wizard to close, or publishes the error message.
 */
#include "Drives/MigrationWizardViewModel.h"

#include "Demo/DemoMode.h"
#include "Drives/MigrationService.h"
#include "Platform/Settings.h"

#include <QDir>
#include <QPointer>

namespace kv {

MigrationWizardViewModel::Services MigrationWizardViewModel::Services::shared()
{
    return Services{&MigrationService::shared()};
}

MigrationWizardViewModel::MigrationWizardViewModel(QObject* parent)
    : MigrationWizardViewModel(Services::shared(), parent)
{
}

MigrationWizardViewModel::MigrationWizardViewModel(const Services& services, QObject* parent)
    : QObject(parent), m_service(services.migration)
{
    // canStart has no signal of its own and is announced through destinationPathChanged. It also
    // depends on the running state and the source path, so changes in those are passed on under
    // that signal too.
    connect(m_service, &MigrationService::isMigratingChanged, this, &MigrationWizardViewModel::destinationPathChanged);
    connect(&Settings::shared(), &Settings::tetherfoldTargetChanged, this, &MigrationWizardViewModel::sourcePathChanged);
    connect(&Settings::shared(), &Settings::tetherfoldTargetChanged, this,
            &MigrationWizardViewModel::destinationPathChanged);
}

QString MigrationWizardViewModel::sourcePath() const { return Settings::shared().tetherfoldTarget(); }

void MigrationWizardViewModel::setDestinationPath(const QString& path)
{
    if (path == m_destination)
        return;
    m_destination = path;
    emit destinationPathChanged();
}

bool MigrationWizardViewModel::canStart() const
{
    // A missing service doesn't make this false, which is why startMigration() tests for it
    // separately.
    return !sourcePath().isEmpty() && !m_destination.isEmpty() && !(m_service && m_service->isMigrating());
}

void MigrationWizardViewModel::setShowingError(bool on)
{
    if (on == m_showingError)
        return;
    m_showingError = on;
    emit errorChanged();
}

void MigrationWizardViewModel::startMigration()
{
    // The demo check comes last, so it is consulted only when a migration could really start.
    if (!canStart() || !m_service || !DemoSafe::allowDestructiveAction(QStringLiteral("Drive Migration")))
        return;
    const QString destination = QDir::cleanPath(m_destination);
    // The run can outlast the wizard. The guarded pointer turns null when this object is
    // destroyed, and the callback tests it before touching any member.
    QPointer<MigrationWizardViewModel> self(this);
    m_service->migrate(sourcePath(), destination,
                       [self, destination](const Result<void, MigrationService::MigrationError>& r) {
                           // The new target holds even when the wizard was closed meanwhile.
                           if (r.ok())
                               Settings::shared().setTetherfoldTarget(destination);
                           if (!self)
                               return;
                           if (r.ok()) {
                               emit self->dismissRequested();
                               return;
                           }
                           // The message and the flag are both set before the one signal, so a
                           // view never shows the error with an old text. setShowingError()
                           // wouldn't do here: with an error already showing it emits nothing, and
                           // the new text would go unnoticed.
                           self->m_errorMessage = r.error().message();
                           self->m_showingError = true;
                           emit self->errorChanged();
                       });
}

} // namespace kv
