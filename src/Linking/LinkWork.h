#pragma once

#include "Files/Journal.h"
#include "Files/ListedItem.h"
#include "Linking/LinkedFile.h"
#include "Platform/Result.h"
#include "Files/TreeCopy.h"
#include "Platform/SysError.h"

#include <atomic>
#include <functional>
#include <optional>

// The file work of a move and of a restore, run on the link service's worker,
// and what the recovery after an interruption shares with it. Each operation
// keeps a journal record that is rewritten before every step. The work gets
// all it needs as arguments and hands back an outcome for its caller to apply.
namespace kv::LinkWork {

inline const QString moveKind = QStringLiteral("move");
inline const QString restoreKind = QStringLiteral("restore");

// The link left inside a folder whose contents went to the Trash because the
// folder itself could be neither trashed nor renamed.
inline const QString evacuationLinkName = QStringLiteral("_Tetherfold_Data 🪄");
// Added to an original renamed aside when the Trash refused it.
inline const QString backupSuffix = QStringLiteral("_TF_Backup");

// The file operations that can refuse part-way; the caller supplies them, so
// tests can show that every refusal leaves the user's data where it was.
struct FileOps {
    // Only the entry listed, reached the way it was listed (Trash::moveToTrash).
    std::function<Result<QString, QString>(const ListedItem& item)> trash;
    std::function<Result<void, QString>(const QString& from, const QString& to)> rename;
    std::function<Result<void, QString>(const QString& target, const QString& linkPath)> symlink;
};

bool hasDotDotComponent(const QString& path);
bool isSymlink(const QString& path);
bool isDirectoryNoFollow(const QString& path);
// Whether the link at `link` points at exactly `target`.
bool pointsTo(const QString& link, const QString& target);
// A hidden name in `folder` for a copy still being made.
QString workingName(const QString& folder, const QString& purpose);
// `destination`, or the first free numbered name beside it when something
// stands there: movie.mov -> movie_1.mov, Photos -> Photos_1,
// archive.tar.gz -> archive.tar_1.gz.
QString freeNumberedPath(const QString& destination);

struct MoveOutcome {
    std::optional<LinkError> error;
    LinkedFile row;
    bool countMove = false;
    bool freesSpace = false;   // the bytes left this drive (another drive, no backup kept)
    // Open until the row is saved in the registry.
    JournalRecord record;
};

// Everything of a move up to the registry: checks, copy, verification,
// trash (or its fallbacks) and the link. `volume`, when given, is the mount
// point of the drive the user chose; the copy is written only there. The
// item moved is `file` as it was listed: one no longer the entry listed, or
// reached through a link put on its way, is refused before anything is
// copied and again right before the original is taken away.
MoveOutcome moveWork(const ListedItem& file, const QString& destination, const QString& volume,
                     const FileOps& ops, const std::function<void(qint64)>& onSize,
                     const TreeCopy::ProgressFn& progress, const std::atomic<bool>* stop);

struct RestoreOutcome {
    Result<void, QString> result = Result<void, QString>::success();
    // Open until the row is dropped from the registry.
    JournalRecord record;
};

// `onSize` gets the size of the copy as it is now, measured before it is
// copied back: the row's size is the item's size when it was linked.
RestoreOutcome restoreWork(const LinkedFile& row, bool deleteExternalCopy, const std::function<void(qint64)>& onSize,
                           const TreeCopy::ProgressFn& progress, const std::atomic<bool>* stop);

// Why `destination` does not lie on the mounted drive whose mount point is
// `volume`, or nothing when it does.
std::optional<QString> volumeProblem(const QString& destination, const QString& volume);

// Why `item` cannot be moved because it is, or holds, a mounted drive.
std::optional<QString> mountProblem(const QString& item);

// The row a move record describes, as it is registered.
LinkedFile rowOf(const JournalRecord& record, bool evacuated);

} // namespace kv::LinkWork
