#pragma once

#include "Linking/LinkedFile.h"
#include "Platform/Background.h"
#include "Platform/Volumes.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <functional>

namespace kv {

class LinkService;
class MountWatcher;

// One drive of the External Drives screen.
struct DriveInfo {
    QString id;     // the drive's path
    QString name;
    QString path;   // mount point
    qint64 totalSpace = 0;
    qint64 freeSpace = 0;
    bool isWritable = false;
    bool isRemovable = false;

    bool operator==(const DriveInfo&) const = default;
};

namespace ExternalDrives {

// The two drives shown while demo data is shown, in this order.
QList<DriveInfo> demoDrives();

// Drives from the attached volumes, in their order: the startup disk's name
// and names holding "kestrelvault" (any case) left out; sizes from the
// file system when the volume reports no capacity; `probe` tells whether a
// folder takes a file.
QList<DriveInfo> listDrives(const QList<MountedVolume>& volumes, const std::function<bool(const QString&)>& probe);

// The real listing: the attached drives, each probed with a short-lived
// ".kestrelvault_test_<UUID>" file. Blocking.
QList<DriveInfo> listAttachedDrives();

// By name, as plain Unicode text (upper case before lower case), stable.
void sortByName(QList<DriveInfo>& drives);

// The rows whose copy lies on `drive`, in registry order. Whole path
// components are compared: "/media/u/Backup HDD/x" is not on "/media/u/Backup".
QList<LinkedFile> linkedFilesOn(const DriveInfo& drive, const QList<LinkedFile>& rows);

// (total − free) ÷ total, 0 without a total.
double usedFraction(const DriveInfo& drive);
// The usage bar's gradient: red to orange above 0.9, orange to yellow above
// 0.7, green to cyan otherwise.
QPair<QColor, QColor> usageColors(double usedFraction);

} // namespace ExternalDrives

// The cards of the External Drives screen, one role "drive" holding the
// card's map. A card's delegate stays while its drive stays listed, so a
// change of figures or links redraws it without rebuilding it.
class DriveCardsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setCards(const QVariantList& cards);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QVariantList m_cards;
};

// State of the External Drives screen: the drives, their linked files and
// which cards are open. The list follows mounts while the screen is shown.
class ExternalDrivesViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(kv::DriveCardsModel* cards READ cards CONSTANT)
    Q_PROPERTY(int driveCount READ driveCount NOTIFY drivesChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool notResponding READ notResponding NOTIFY isScanningChanged)
public:
    // The services the screen uses, none of them owned: the links its cards
    // show and the mounts it follows.
    struct Services {
        LinkService* links = nullptr;
        MountWatcher* mounts = nullptr;
        // The process-wide instances, as the window's screen uses them.
        static Services shared();
    };
    explicit ExternalDrivesViewModel(QObject* parent = nullptr);
    ExternalDrivesViewModel(const Services& services, QObject* parent);
    ~ExternalDrivesViewModel() override;

    // One map per card, in display order (see driveEntry()).
    QVariantList drivesList() const;
    DriveCardsModel* cards() { return &m_cards; }
    int driveCount() const { return static_cast<int>(m_drives.size()); }
    const QList<DriveInfo>& drives() const { return m_drives; }
    bool isScanning() const { return m_isScanning; }
    // A listing is out and no drive answered it within the limit: the list
    // shown is the one before it.
    bool notResponding() const { return m_question.isLate(); }
    // How long a listing may take before the screen says so.
    static constexpr int answerLimitMs = 2000;

    // Starts a refresh; the new list arrives later on the main thread.
    Q_INVOKABLE void refreshDrives();
    // Opens or closes a card's list of linked files.
    Q_INVOKABLE void toggleExpanded(const QString& driveId);

    // Replaces the real listing (tests).
    void setLister(std::function<QList<DriveInfo>()> lister) { m_lister = std::move(lister); }

signals:
    void drivesChanged();
    void isScanningChanged();

private:
    QVariantMap driveEntry(const DriveInfo& drive) const;
    void publish(QList<DriveInfo> drives, bool demo = false);
    void setScanning(bool on);

    QList<DriveInfo> m_drives;
    DriveCardsModel m_cards;
    QSet<QString> m_expanded;
    bool m_isScanning = false;
    bool m_inFlight = false;
    bool m_drivesAreDemo = false;   // m_drives is the demo persona's
    bool m_again = false;
    Services m_services;
    std::function<QList<DriveInfo>()> m_lister;
    // Asks the mounts and drives on a thread nothing waits for: a drive that
    // stops answering holds that thread, never the window's or a pool's.
    DetachedQuestion<QList<DriveInfo>> m_question;
};

} // namespace kv
