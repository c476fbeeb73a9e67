#pragma once

#include "Platform/Result.h"
#include "Platform/UniqueFd.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include <sys/stat.h>

namespace kv {

// An item as a listing showed it: its path, the device and inode of the entry
// at that path (a link is not followed), and its folder with every link
// resolved. An action on a listed item acts on that entry only, reached the
// way it was reached when listed; anything else is refused (see hold()).
struct ListedItem {
    QString path;         // as listed and shown, cleaned
    QString realFolder;   // the folder's path with every link resolved
    quint64 device = 0;
    quint64 inode = 0;

    // False for an item whose identity was never taken (or that was gone).
    bool isKnown() const { return !realFolder.isEmpty(); }
    QString name() const;
    // realFolder joined with the item's own name: the path free of links.
    QString realPath() const;

    // The item at `path` now; not known when nothing is there.
    static ListedItem capture(const QString& path);
    // The item a walk saw at `path` with that device and inode: only its
    // folder is resolved now. Should the entry have been replaced between
    // the walk and this, the action finds another inode and refuses.
    static ListedItem capture(const QString& path, quint64 device, quint64 inode);
    // `item` itself when known, else the item at its path now (a listing
    // that kept no identity, such as a test's own rows).
    static ListedItem knownOrNow(const ListedItem& item);

    bool operator==(const ListedItem&) const = default;
};

// A listed item found again right before an action: its folder opened from
// "/" one folder at a time without following any link, and the entry in it
// that is still the listed device and inode. Act through `folder` and `name`
// (renameat, unlinkat …): a folder swapped for a link after this cannot
// redirect the action.
struct HeldItem {
    UniqueFd folder;
    QByteArray name;   // the entry's name in `folder`
    QString realPath;  // the path free of links the entry has now
    struct stat st {};
};

namespace Listed {

// Finds `item` again as hold() describes, or the message that says why the
// action is refused and that nothing was touched. An item never captured is
// taken as it is now.
Result<HeldItem, QString> hold(const ListedItem& item);

// Only the check of hold(): why the item is not the one listed, or nothing.
std::optional<QString> refusal(const ListedItem& item);


// After an entry was renamed from `held` to `to` (a path free of links):
// whether the entry now at `to` is the listed one. When it is not (the name
// was swapped between the check and the rename), it is put back under its
// name in the held folder, never over anything, and the refusal comes back.
std::optional<QString> confirmMoved(const HeldItem& held, const QString& to, const QString& displayName);

// The refusal texts, for callers that word their own check.
QString goneMessage(const QString& name);
QString replacedMessage(const QString& name);
QString rerouteMessage(const QString& name);

// What the listings remember for a later screen that is handed only paths
// (the move-and-link sheet): the last identity listed at each path.
void remember(const QList<ListedItem>& items);
std::optional<ListedItem> remembered(const QString& path);

} // namespace Listed

} // namespace kv
