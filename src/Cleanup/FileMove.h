#pragma once

#include "Files/ListedItem.h"
#include "Platform/Result.h"

#include <QString>
#include <QStringList>

namespace kv {

// Moves a file or folder into `destinationFolder` under its own name, never
// replacing an item already there. Across file systems the tree is copied
// under a hidden working name, verified, flushed and only then given its
// name; the original is deleted only if nothing in it changed since its copy
// was taken. A failed copy is cleaned up and the original stays. Gives the
// new path or the message, which names the item.
Result<QString, QString> moveIntoFolder(const QString& source, const QString& destinationFolder);

// The same, to the path `destination` (name included), whose folder must
// exist. `nameTaken`, when given, is set when something already stands there.
Result<QString, QString> moveToPath(const QString& source, const QString& destination, bool* nameTaken = nullptr);

// The same for an item a listing showed: only that entry moves, reached the
// way it was listed (see Listed::hold), else the refusal says why and
// nothing is touched.
Result<QString, QString> moveIntoFolder(const ListedItem& item, const QString& destinationFolder);
Result<QString, QString> moveToPath(const ListedItem& item, const QString& destination, bool* nameTaken = nullptr);

// Finishes or undoes the moves into a folder that a crash or a kill cut
// short, from their journal records, and removes their working copies.
// Returns one sentence per item for the user. Run at start-up.
QStringList recoverInterruptedFolderMoves();

} // namespace kv
