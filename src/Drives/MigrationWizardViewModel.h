#pragma once

#include <QObject>
#include <QString>

namespace kv {

class MigrationService;

// State of the drive migration wizard: the current link target as the
// source, the chosen destination, and the run's outcome.
class MigrationWizardViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString sourcePath READ sourcePath NOTIFY sourcePathChanged)
    Q_PROPERTY(QString destinationPath READ destinationPath WRITE setDestinationPath NOTIFY destinationPathChanged)
    Q_PROPERTY(bool canStart READ canStart NOTIFY destinationPathChanged)
    Q_PROPERTY(bool showingError READ showingError WRITE setShowingError NOTIFY errorChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)
public:
    // The migration the wizard starts, not owned.
    struct Services {
        MigrationService* migration = nullptr;
        // The process-wide instance, as the window's wizard uses it.
        static Services shared();
    };
    explicit MigrationWizardViewModel(QObject* parent = nullptr);
    MigrationWizardViewModel(const Services& services, QObject* parent);

    QString sourcePath() const;
    QString destinationPath() const { return m_destination; }
    void setDestinationPath(const QString& path);
    bool canStart() const;
    bool showingError() const { return m_showingError; }
    void setShowingError(bool on);
    QString errorMessage() const { return m_errorMessage; }

    // Moves the linked items to the destination; on success the destination
    // becomes the link target and the wizard is asked to close.
    Q_INVOKABLE void startMigration();

signals:
    void sourcePathChanged();
    void destinationPathChanged();
    void errorChanged();
    void dismissRequested();

private:
    QString m_destination;
    bool m_showingError = false;
    QString m_errorMessage;
    MigrationService* m_service = nullptr;
};

} // namespace kv
