#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace kv {

// What a batch of moves to the Trash did: how many went, and for each file
// that did not, its name and the system's reason.
struct TrashFailure {
    QString name;
    QString reason;
    // Refused for want of the user's rights (Trash::Refusal::permission).
    bool permission = false;
};

struct TrashOutcome {
    int trashed = 0;
    QList<TrashFailure> failures;
    bool refused = false;   // the demo guard refused the whole action
};

struct TrashAlert {
    QString title;
    QString message;
};

// The warning shown after a batch in which something failed: "Cannot Delete
// Files" when nothing went, "Some Files Couldn't Be Deleted" listing up to
// five failures otherwise. None when nothing failed. Its tip about admin
// rights is given only when a failure was a refusal of rights.
std::optional<TrashAlert> trashAlert(const TrashOutcome& outcome);

// Bytes that leave the disk when `path` goes: none for a file that has
// other hard links, since its data stays in place; else its size.
qint64 bytesFreedByRemoving(const QString& path, qint64 size);

} // namespace kv
