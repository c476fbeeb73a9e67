#pragma once

#include "Linking/LinkedFile.h"
#include "Platform/Result.h"

#include <QList>
#include <QString>
#include <optional>

namespace kv::DriveAdoption {

// A linked item whose copy was found on the drive being adopted.
struct Found {
    LinkedFile row;
    QString copy;   // where the copy is now
};

// The rows a drive carries in its archive folder
// (".Kestrelvault/link_registry.json"); none when it has no such file. Fails
// with a sentence for the user when the file cannot be used (too large, not
// a list of links).
Result<QList<LinkedFile>, QString> rowsOnDrive(const QString& drive);

// Where each row's copy lies on `drive`: at its recorded place when that is
// on the drive, else at the longest tail of its recorded path found below
// the drive's root (a drive mounted under another name, or on another
// computer) whose size matches. Rows found nowhere on the drive are left out.
QList<Found> findOnDrive(const QString& drive, const QList<LinkedFile>& rows);

// A drive's list is untrusted: a row that only the drive knows may be linked
// only where the link service would place a link it never made
// (LinkService::linkPlacementRefusal), and its copy must lie on the drive.
// Gives the reason when it may not, in words for the user.
std::optional<QString> refusalForDriveRow(const Found& found, const QString& drive, const QString& home);

} // namespace kv::DriveAdoption
