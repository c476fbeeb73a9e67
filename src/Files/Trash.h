#pragma once

#include "Platform/Result.h"

#include "Files/ListedItem.h"

#include <QString>
#include <QStringList>

// The freedesktop Trash: the home Trash ($XDG_DATA_HOME/Trash) and, on
// other mounted file systems, "$topdir/.Trash/$UID" (only below a sticky
// ".Trash" that is no link) and "$topdir/.Trash-$UID". A drive's Trash
// folder is used only when it is a real folder of this user.
namespace kv::Trash {

// What kind of refusal a failed move to the Trash was: `permission` only when
// the item's own folder would not let it go for want of the user's rights
// (the one case that removal with administrator rights can answer); a name
// too long, a drive without a Trash or read-only, an item that changed are
// `other`.
enum class Refusal { other, permission };

// Moves an item to the Trash of its volume. On success gives the item's new
// path inside the Trash; on failure the system's message, and the item stays.
// A folder that holds a mounted drive is refused: emptying the Trash would
// otherwise reach the drive's files. `refusal`, when given, is set to what
// kind of refusal a failure was.
Result<QString, QString> moveToTrash(const QString& path, Refusal* refusal = nullptr);

// The same for an item a listing showed: only that entry goes, reached the
// way it was listed (see Listed::hold), else the refusal says why and
// nothing is touched. Its record names its path free of links.
Result<QString, QString> moveToTrash(const ListedItem& item, Refusal* refusal = nullptr);

// Deletes a listed item that lies in a Trash's "files" folder for good (as
// deleteFromTrash), once it is found to be the entry listed.
Result<void, QString> deleteFromTrash(const ListedItem& item);

// The name the n-th item called `name` gets in one Trash (its record is that
// name plus ".trashinfo"): the name itself first, then "name 2", or
// "photo 2.jpg" before a file's short extension.
QString numberedName(const QString& name, bool isFolder, int n);

// Puts an item that moveToTrash() took back at `original`, never replacing
// what stands there, and drops its Trash record. Fails with the errno value.
Result<void, int> putBack(const QString& trashedPath, const QString& original);

// The "files" folders of every Trash that exists now, the home Trash first.
QStringList filesFolders();

// True when `path` lies inside one of the Trash folders ("files" or "info").
bool isInTrash(const QString& path);

// Allocated bytes held by every Trash (files and their info records).
qint64 size();

// Deletes for good everything in every Trash, "files" and "info" both,
// never leaving the Trash's own file system. An entry that cannot be deleted
// keeps its ".trashinfo" record, so it can still be put back. Fails with a
// message naming what could not be removed; what could be removed is gone
// either way.
Result<void, QString> empty();

// Deletes one item that lies in a Trash's "files" folder for good, together
// with its ".trashinfo" record. Succeeds only once nothing of it is left.
Result<void, QString> deleteFromTrash(const QString& pathInTrash);

} // namespace kv::Trash
