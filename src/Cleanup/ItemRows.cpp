/*
 * Words the row menu and folder panel texts, and moves a held batch of items on a worker. The
 * batch leaves the object before the worker starts, so the two threads share no list. Outcomes go
 * back one by one through a mailbox.
 */
#include "Cleanup/ItemRows.h"

#include "Cleanup/FileMove.h"
#include "Platform/Background.h"
#include "Platform/Console.h"
#include "Platform/NotificationCenter.h"

#include <utility>

namespace kv {

QString RowMenu::moveTitle(int together)
{
    return together > 0 ? QStringLiteral("Move %1 Items to Folder...").arg(together) : QStringLiteral("Move to Folder...");
}

QString RowMenu::trashTitle(int together, bool backedUp)
{
    // The group title ignores `backedUp`: 3 with true gives "Move 3 Items to Trash".
    if (together > 0)
        return QStringLiteral("Move %1 Items to Trash").arg(together);
    return backedUp ? QStringLiteral("Move to Trash (✓ Backed Up)") : QStringLiteral("Move to Trash");
}

QString FolderMove::panelMessage(int count)
{
    // 1 gives "1 item"; 0 and 2 give "0 items" and "2 items".
    return QStringLiteral("Choose a destination folder for %1 item%2")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

void FolderMove::moveTo(const QString& folder, QObject* context, Landed landed)
{
    // Taken before the check, so an empty `folder` drops the batch too.
    const QList<Item> items = std::exchange(m_items, {});
    if (folder.isEmpty() || items.isEmpty())
        return;
    const Mailbox mailbox(context);
    runInBackground(
        context,
        [mailbox, items, folder, landed = std::move(landed)] {
            bool anyMoved = false;
            for (const Item& item : items) {
                // Across drives the item is copied whole before the original goes.
                const auto moved = moveIntoFolder(item.listed, folder);
                // A failed item is logged and the loop goes on to the next.
                if (!moved.ok())
                    Console::line(QStringLiteral("Failed to move ") + item.name + QStringLiteral(": ") + moved.error());
                anyMoved = anyMoved || moved.ok();
                // Captures copies, because `moved` ends with this pass of the loop.
                mailbox.post([landed, id = item.id, ok = moved.ok(), error = moved.ok() ? QString() : moved.error()] {
                    landed(id, ok, error);
                });
            }
            // A folder on another drive takes the bytes off this one.
            if (anyMoved)
                NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
        },
        [] {});
}

} // namespace kv
