#pragma once

#include "Platform/Result.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

// Copying a file or folder tree to another drive, and proving the copy is
// whole before anything relies on it.
namespace kv::TreeCopy {

// Called now and then with the bytes copied so far; may run on any thread.
using ProgressFn = std::function<void(qint64 copiedBytes)>;

// What a copy saw of its source: a fingerprint of the identity and times of
// every entry (device, inode, size, modification and status-change times)
// as each was copied. An edit made to the source while or after it was
// copied shows as a different fingerprint.
struct SourceState {
    QByteArray fingerprint;
    // Set when the copy failed because an entry changed while it was read.
    bool changedDuringCopy = false;
};

// Copies `source` (file or folder, links copied as links) to `destination`,
// which must not exist yet. Permissions, extended attributes (where the
// destination can hold them) and modification times follow the source;
// holes in sparse files stay holes, and files hard-linked to each other
// inside the tree stay linked in the copy. On failure whatever part of the
// copy this call made is removed again (never an item that stood at
// `destination` before) and the message names the source's item, never the
// copy's working name. Setting `stop` ends the copy early as a failure.
// `seen`, when given, receives what the copy saw of the source.
Result<void, QString> copy(const QString& source, const QString& destination, const ProgressFn& progress = {},
                           const std::atomic<bool>* stop = nullptr, SourceState* seen = nullptr);

// True when every entry of `source` still has the identity and times it had
// when `seen` was taken, and no entry came or went.
bool unchangedSince(const QString& source, const SourceState& seen);

// Renames `from` to `to` only while nothing stands at `to`; an item that
// appeared there meanwhile is never replaced. Fails with the errno value.
Result<void, int> renameNoReplace(const QString& from, const QString& to);

// True when every entry of `source` is present in `copy` with the same kind,
// every file with the same size and every link with the same target.
Result<void, QString> verify(const QString& source, const QString& copy);

// Flushes the file system that holds `path` to the device, then the folder
// that holds `path`, so the copy survives a pulled cable or a power cut.
Result<void, QString> flush(const QString& path);

// Deletes a tree for good without following links or leaving its file
// system; true when nothing is left.
bool removeTree(const QString& path);

// True when something (a link included, even a dangling one) stands at `path`.
bool entryExists(const QString& path);

} // namespace kv::TreeCopy
