/*
 * Lists the external drives with their space, writability and linked items, and turns them into
 * card maps for the screen. refreshDrives() puts the listing on a thread of its own and publish()
 * takes the answer back, with m_inFlight and m_again keeping it to one at a time. Changes to the
 * drives, the links or the open cards all pass through drivesChanged, which rebuilds the maps and
 * hands them to DriveCardsModel. In demo mode a fixed list stands in for the listing after a short
 * delay.
 */
#include "Drives/ExternalDrivesViewModel.h"

#include "Demo/DemoDataService.h"
#include "Linking/LinkService.h"
#include "Linking/LinkUtils.h"
#include "Format/ByteFormat.h"
#include "Format/NameText.h"
#include "Format/TextOrder.h"
#include "Platform/Background.h"
#include "Platform/MountWatcher.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/Volumes.h"

#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>
#include <QVariantMap>

namespace kv {

namespace ExternalDrives {

QList<DriveInfo> demoDrives()
{
    return {
        {QStringLiteral("/Volumes/Samsung T7"), QStringLiteral("Samsung T7"), QStringLiteral("/Volumes/Samsung T7"),
         1'000'000'000'000LL, 847'000'000'000LL, true, true},
        {QStringLiteral("/Volumes/Backup HDD"), QStringLiteral("Backup HDD"), QStringLiteral("/Volumes/Backup HDD"),
         4'000'000'000'000LL, 2'400'000'000'000LL, true, false},
    };
}

QList<DriveInfo> listDrives(const QList<MountedVolume>& volumes, const std::function<bool(const QString&)>& probe)
{
    QList<DriveInfo> out;
    // The startup disk mounted a second time is no drive to offer.
    const QString startup = Volumes::startupDiskName();
    for (const MountedVolume& v : volumes) {
        if (!v.isExternalDrive)
            continue;
        const QString last = QFileInfo(v.mountPoint).fileName();
        // Both tests look at the name of the mount folder, not at the volume's label, which may
        // differ from it.
        if (last == startup || last.toLower().contains(QLatin1String("kestrelvault")))
            continue;
        DriveInfo d;
        d.id = d.path = v.mountPoint;
        d.name = v.name.isEmpty() ? last : v.name;
        d.totalSpace = v.totalBytes;
        d.freeSpace = v.availableBytes;
        // If the file system gives no answer either, the total stays 0, which usedFraction() turns
        // into an empty bar instead of a division by zero.
        if (d.totalSpace == 0) {
            const std::optional<Volumes::Space> space = Volumes::spaceOf(v.mountPoint);
            d.totalSpace = space ? space->total : 0;
            d.freeSpace = space ? space->available : v.availableBytes;
        }
        // Without a probe the drive counts as not writable.
        d.isWritable = probe && probe(v.mountPoint);
        d.isRemovable = v.isRemovable;
        out << d;
    }
    return out;
}

QList<DriveInfo> listAttachedDrives()
{
    return listDrives(Volumes::externalDrives(), [](const QString& folder) {
        return LinkUtils::writeProbe(folder, QStringLiteral(".kestrelvault_test_"));
    });
}

void sortByName(QList<DriveInfo>& drives)
{
    TextOrder::sortByText(drives, [](const DriveInfo& d) -> const QString& { return d.name; });
}

QList<LinkedFile> linkedFilesOn(const DriveInfo& drive, const QList<LinkedFile>& rows)
{
    QList<LinkedFile> out;
    if (drive.path.isEmpty())
        return out;
    for (const LinkedFile& f : rows)
        if (Paths::isSameOrInside(f.destinationPath, drive.path))
            out << f;
    return out;
}

double usedFraction(const DriveInfo& drive)
{
    if (drive.totalSpace <= 0)
        return 0.0;
    // A total of 1000 GB with 847 GB free gives 153 / 1000 = 0.153, which usageColors() shows as
    // green to cyan.
    return double(drive.totalSpace - drive.freeSpace) / double(drive.totalSpace);
}

QPair<QColor, QColor> usageColors(double fraction)
{
    // The limits are strict: exactly 0.9 still gets orange to yellow, and exactly 0.7 green to
    // cyan.
    if (fraction > 0.9)
        return {QColor(0xFF453A), QColor(0xFF9F0A)};
    if (fraction > 0.7)
        return {QColor(0xFF9F0A), QColor(0xFFD60A)};
    return {QColor(0x30D158), QColor(0x64D2FF)};
}

} // namespace ExternalDrives

void DriveCardsModel::setCards(const QVariantList& cards)
{
    auto ids = [](const QVariantList& list) {
        QStringList out;
        for (const QVariant& v : list)
            out << v.toMap().value(QStringLiteral("driveId")).toString();
        return out;
    };
    // Cards are matched by drive id and position. Going from A, B to B, A or to A alone resets the
    // model, which rebuilds the delegates; the same ids in the same order only update it. Two
    // empty lists match as well, and then there is no row to signal.
    if (ids(cards) == ids(m_cards)) {
        m_cards = cards;
        if (!m_cards.isEmpty())
            emit dataChanged(index(0), index(int(m_cards.size()) - 1));
        return;
    }
    beginResetModel();
    m_cards = cards;
    endResetModel();
}

// A flat list has no rows below a valid parent.
int DriveCardsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_cards.size()); }

QVariant DriveCardsModel::data(const QModelIndex& index, int role) const
{
    return index.isValid() && index.row() < m_cards.size() && role == Qt::UserRole ? m_cards.at(index.row()) : QVariant();
}

QHash<int, QByteArray> DriveCardsModel::roleNames() const { return {{Qt::UserRole, "drive"}}; }

ExternalDrivesViewModel::Services ExternalDrivesViewModel::Services::shared()
{
    return Services{&LinkService::shared(), &MountWatcher::shared()};
}

ExternalDrivesViewModel::ExternalDrivesViewModel(QObject* parent) : ExternalDrivesViewModel(Services::shared(), parent)
{
}

ExternalDrivesViewModel::ExternalDrivesViewModel(const Services& services, QObject* parent)
    : QObject(parent), m_services(services), m_lister(&ExternalDrives::listAttachedDrives),
      m_question(
          this, answerLimitMs, [this](const QList<DriveInfo>& found) { publish(found); },
          [this] {
              // The list before stays; the answer, should it come, replaces it.
              m_isScanning = false;
              // m_inFlight stays set here, so a refresh requested from now on only sets m_again
              // until the late answer arrives.
              emit isScanningChanged();
          })
{
    // The model has no other source: whatever should alter a card must end in drivesChanged.
    connect(this, &ExternalDrivesViewModel::drivesChanged, this, [this] { m_cards.setCards(drivesList()); });
    connect(m_services.links, &LinkService::linkedFilesChanged, this, &ExternalDrivesViewModel::drivesChanged);
    // The list follows drives as they are mounted and unmounted.
    connect(m_services.mounts, &MountWatcher::mountsChanged, this, [this] {
        if (!DemoDataService::isDemoMode())
            refreshDrives();
    });
    // The demo persona's drives never outlive demo data, and real ones
    // never show in it.
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this, [this](const QVariant&) {
        // The demo drives go at once, before the new listing is in, since a real drive may take
        // long to answer.
        if (!DemoDataService::isDemoMode() && m_drivesAreDemo) {
            m_drivesAreDemo = false;
            m_expanded.clear();
            m_drives.clear();
            emit drivesChanged();
        }
        refreshDrives();
    });
    // Free space changes with every move, migration or revert.
    NotificationCenter::defaultCenter().addObserver(Notifications::diskUsageChanged, this,
                                                    [this](const QVariant&) { refreshDrives(); });
}

// m_question is the last member declared and so the first destroyed, while the state its callbacks
// use still exists.
ExternalDrivesViewModel::~ExternalDrivesViewModel() = default;

void ExternalDrivesViewModel::setScanning(bool on)
{
    if (on == m_isScanning)
        return;
    m_isScanning = on;
    emit isScanningChanged();
}

void ExternalDrivesViewModel::refreshDrives()
{
    setScanning(true);
    // One listing at a time: a request meanwhile (a burst of mounts, the
    // button pressed twice) runs once more afterwards, so the list always
    // ends current and an older listing never replaces a newer one.
    if (m_inFlight) {
        m_again = true;
        // Past the limit the scanning flag, just set above, goes off again: the late listing is
        // still out, and the screen says so through notResponding().
        if (m_question.isLate())
            setScanning(false);
        return;
    }
    m_inFlight = true;
    if (DemoDataService::isDemoMode()) {
        // The mode is checked again when the timer fires, as it may have changed during the 300
        // ms.
        QTimer::singleShot(300, this, [this] {
            if (DemoDataService::isDemoMode()) {
                publish(ExternalDrives::demoDrives(), true);
                return;
            }
            // Demo data ended meanwhile: the real drives instead.
            m_inFlight = false;
            // The refresh that follows also serves any request noted meanwhile. It needs
            // m_inFlight cleared first, or it would merely set m_again and return.
            m_again = false;
            refreshDrives();
        });
        return;
    }
    // The work runs on a thread that may outlast this object, so it holds its own copy of the
    // lister and touches no member. Sorting there keeps it off the window's thread.
    m_question.ask([lister = m_lister] {
        QList<DriveInfo> found = lister();
        ExternalDrives::sortByName(found);
        return found;
    });
}

void ExternalDrivesViewModel::publish(QList<DriveInfo> drives, bool demo)
{
    // Must be cleared before the refreshDrives() below, which would otherwise take this listing
    // for one still running and start nothing.
    m_inFlight = false;
    m_drivesAreDemo = demo;
    QSet<QString> ids;
    for (const DriveInfo& d : drives)
        ids.insert(d.id);
    // Ids no longer listed are forgotten, so a drive that is unplugged and comes back in a later
    // listing starts with its card closed.
    m_expanded.intersect(ids);
    if (drives != m_drives) {
        m_drives = std::move(drives);
        emit drivesChanged();
    }
    // Returning before the scanning flag is cleared keeps it on across the repeated listing.
    if (m_again) {
        m_again = false;
        refreshDrives();
        return;
    }
    // Said even when scanning had stopped at the limit: the drives answer again.
    m_isScanning = false;
    // notResponding is announced by this signal too. setScanning(false) would stay silent when the
    // flag was already off, and the screen would keep its old answer.
    emit isScanningChanged();
}

void ExternalDrivesViewModel::toggleExpanded(const QString& driveId)
{
    // remove() tells whether the id was there, so one call both closes an open card and detects a
    // closed one.
    if (!m_expanded.remove(driveId))
        m_expanded.insert(driveId);
    emit drivesChanged();
}

QVariantMap ExternalDrivesViewModel::driveEntry(const DriveInfo& drive) const
{
    const QList<LinkedFile> linked = ExternalDrives::linkedFilesOn(drive, m_services.links->linkedFiles());
    QVariantList shown;
    qint64 linkedTotal = 0;
    // Every linked item counts towards the total, but only the first ten become rows: with 12
    // items the card lists ten and says "...and 2 more".
    for (qsizetype i = 0; i < linked.size(); ++i) {
        linkedTotal += linked[i].fileSize;
        if (i < 10)
            shown << QVariantMap{{QStringLiteral("id"), linked[i].id.toString(QUuid::WithoutBraces)},
                                 {QStringLiteral("fileName"), NameText::oneLine(linked[i].fileName)},
                                 {QStringLiteral("sizeText"), ByteFormat::file(linked[i].fileSize)}};
    }
    const double used = ExternalDrives::usedFraction(drive);
    const auto colors = ExternalDrives::usageColors(used);
    // A card without linked items is given as closed even if its id is in m_expanded, so it shows
    // open as soon as an item on that drive is linked.
    return {
        {QStringLiteral("driveId"), drive.id},
        {QStringLiteral("name"), drive.name},
        {QStringLiteral("path"), drive.path},
        {QStringLiteral("pathText"), NameText::oneLine(drive.path)},
        {QStringLiteral("isWritable"), drive.isWritable},
        {QStringLiteral("isRemovable"), drive.isRemovable},
        {QStringLiteral("freeText"), ByteFormat::file(drive.freeSpace)},
        {QStringLiteral("totalText"), QStringLiteral("free of ") + ByteFormat::file(drive.totalSpace)},
        {QStringLiteral("usedFraction"), used},
        {QStringLiteral("usageFrom"), colors.first},
        {QStringLiteral("usageTo"), colors.second},
        {QStringLiteral("linkedCount"), int(linked.size())},
        {QStringLiteral("linkedFiles"), shown},
        {QStringLiteral("moreText"),
         linked.size() > 10 ? QStringLiteral("...and %1 more").arg(linked.size() - 10) : QString()},
        {QStringLiteral("linkedTotalText"), ByteFormat::file(linkedTotal)},
        {QStringLiteral("isExpanded"), m_expanded.contains(drive.id) && !linked.isEmpty()},
    };
}

QVariantList ExternalDrivesViewModel::drivesList() const
{
    QVariantList out;
    for (const DriveInfo& d : m_drives)
        out << driveEntry(d);
    return out;
}

} // namespace kv
