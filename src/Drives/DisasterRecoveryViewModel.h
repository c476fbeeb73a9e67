#pragma once

#include "Drives/DriveAdoption.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace kv {

class DriveManager;
class LinkService;

// State of the link recovery sheet: the connected drives, the one picked,
// whether it carries Kestrelvault's marker, and the adoption, which points
// the links of the items found on the drive at their copies there.
class DisasterRecoveryViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList connectedDrives READ connectedDrives NOTIFY connectedDrivesChanged)
    Q_PROPERTY(QString selectedDrive READ selectedDrive WRITE setSelectedDrive NOTIFY selectionChanged)
    Q_PROPERTY(bool archiveDetected READ archiveDetected NOTIFY selectionChanged)
    Q_PROPERTY(bool canAdopt READ canAdopt NOTIFY selectionChanged)
    Q_PROPERTY(bool isAdopting READ isAdopting NOTIFY isAdoptingChanged)
    Q_PROPERTY(bool showAdoptionSuccess READ showAdoptionSuccess WRITE setShowAdoptionSuccess NOTIFY alertChanged)
    Q_PROPERTY(QString alertTitle READ alertTitle NOTIFY alertChanged)
    Q_PROPERTY(QString alertMessage READ alertMessage NOTIFY alertChanged)
    // Items only the drive's own list knows: the links that confirming makes
    // (each path, "~/Documents/report.pdf"), and the rows refused outright.
    Q_PROPERTY(bool needsConfirmation READ needsConfirmation NOTIFY confirmationChanged)
    Q_PROPERTY(QStringList pendingLinkPaths READ pendingLinkPaths NOTIFY confirmationChanged)
    Q_PROPERTY(QStringList refusedDriveRows READ refusedDriveRows NOTIFY confirmationChanged)
public:
    // The services the screen reads, none of them owned.
    struct Services {
        LinkService* links = nullptr;
        DriveManager* drives = nullptr;
        // The process-wide instances, as the window's screen uses them.
        static Services shared();
    };
    explicit DisasterRecoveryViewModel(QObject* parent = nullptr);
    DisasterRecoveryViewModel(const Services& services, QObject* parent);

    QStringList connectedDrives() const;
    QString selectedDrive() const { return m_selected; }
    void setSelectedDrive(const QString& drive);
    bool archiveDetected() const;
    bool canAdopt() const { return !m_adopting && m_pending.isEmpty() && !m_selected.isEmpty() && archiveDetected(); }
    bool isAdopting() const { return m_adopting; }
    bool showAdoptionSuccess() const { return m_showAlert; }
    void setShowAdoptionSuccess(bool on);
    QString alertTitle() const { return m_alertTitle; }
    QString alertMessage() const { return m_alertMessage; }

    bool needsConfirmation() const { return !m_pending.isEmpty(); }
    QStringList pendingLinkPaths() const;
    QStringList refusedDriveRows() const { return m_refused; }

    // Links this computer's rows found on the drive at once; rows only the
    // drive knows wait for confirmDriveLinks() (or cancelDriveLinks()).
    Q_INVOKABLE void adoptDrive();
    Q_INVOKABLE void confirmDriveLinks();
    Q_INVOKABLE void cancelDriveLinks();

signals:
    void connectedDrivesChanged();
    void selectionChanged();
    void isAdoptingChanged();
    void alertChanged();
    void confirmationChanged();

private:
    struct Tally {
        int relinked = 0;
        int already = 0;
        int found = 0;
        QStringList failures;
        QString driveList;   // the drive's own list could not be used
    };
    void showAlert(const QString& title, const QString& message);
    // Links the items found, adding to the tally; `then` runs once every
    // result is in.
    void relink(const QList<DriveAdoption::Found>& found, bool fromDrive, std::function<void()> then);
    void finish();

    QString m_selected;
    bool m_adopting = false;
    bool m_showAlert = false;
    QString m_alertTitle;
    QString m_alertMessage;
    LinkService* m_links = nullptr;
    DriveManager* m_drives = nullptr;
    QString m_pendingDrive;
    QList<DriveAdoption::Found> m_pending;
    QStringList m_refused;
    Tally m_tally;
};

} // namespace kv
