/*
 * Works out whether the link target can be written to and publishes the answer as a text and a
 * flag. refresh() runs on a change of target or drives, hands statusOf() to a background thread
 * and takes its result back through setStatus(), which signals only real changes.
 */
#include "Drives/DriveSettingsViewModel.h"

#include "Drives/DriveManager.h"
#include "Platform/Settings.h"
#include "Platform/Volumes.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace kv {

DriveSettingsViewModel::DriveSettingsViewModel(QObject* parent) : QObject(parent)
{
    connect(&Settings::shared(), &Settings::tetherfoldTargetChanged, this, &DriveSettingsViewModel::refresh);
    connect(&DriveManager::shared(), &DriveManager::connectedDrivesChanged, this, &DriveSettingsViewModel::refresh);
    refresh();
}

std::pair<QString, bool> DriveSettingsViewModel::statusOf(const QString& target)
{
    // The empty mount folder of an unplugged drive is a folder of the
    // startup disk: the drive is what is missing.
    if (Volumes::isDriveAway(target))
        return {QStringLiteral("Its drive is not connected"), false};
    const QFileInfo info(target);
    if (!info.exists())
        return {QStringLiteral("This folder no longer exists"), false};
    if (!info.isDir())
        return {QStringLiteral("This is not a folder"), false};
    // Making an entry in a folder needs both write and search permission on it, hence the two
    // bits.
    if (::access(QFile::encodeName(target).constData(), W_OK | X_OK) != 0)
        return {QStringLiteral("This folder cannot be written to"), false};
    return {QStringLiteral("Ready for Migration"), true};
}

void DriveSettingsViewModel::refresh()
{
    const QString target = Settings::shared().tetherfoldTarget();
    if (target.isEmpty()) {
        // A look still out for the earlier target must not fill in a status after it has been
        // cleared here.
        m_look.supersede();
        setStatus({}, false);
        return;
    }
    // Looks may finish out of order, so each carries a ticket and only the latest may set the
    // status.
    const Latest::Ticket look = m_look.next();
    runInBackground(this, [target] { return statusOf(target); },
                    look.ifCurrent([this](const std::pair<QString, bool>& s) { setStatus(s.first, s.second); }));
}

void DriveSettingsViewModel::setStatus(const QString& status, bool ready)
{
    if (status == m_status && ready == m_ready)
        return;
    m_status = status;
    m_ready = ready;
    emit targetStatusChanged();
}

} // namespace kv
