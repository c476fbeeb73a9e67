#pragma once

#include "Linking/LinkedFile.h"

#include <QList>
#include <QString>

namespace kv::DriveAdoption {

// A linked item whose copy was found on the drive being adopted.
struct Found {
    LinkedFile row;
    QString copy;   // where the copy is now
};

// The rows a drive carries in its archive folder
// (".Kestrelvault/link_registry.json"), if any.
QList<LinkedFile> rowsOnDrive(const QString& drive);

// Where each row's copy lies on `drive`: at its recorded place when that is
// on the drive, else at the longest tail of its recorded path found below
// the drive's root (a drive mounted under another name, or on another
// computer) whose size matches. Rows found nowhere on the drive are left out.
QList<Found> findOnDrive(const QString& drive, const QList<LinkedFile>& rows);

} // namespace kv::DriveAdoption
