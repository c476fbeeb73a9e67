#pragma once

#include <QString>
#include <atomic>
#include <functional>

namespace kv {

// One entry met by the walker. Paths are absolute. Sizes come from lstat:
// the walker never follows symbolic links.
struct WalkEntry {
    QString path;
    int depth = 0;              // 0 for the root itself
    bool isDir = false;
    bool isSymlink = false;
    bool isRegular = false;
    qint64 logicalSize = 0;     // st_size (0 for folders)
    qint64 allocatedSize = 0;   // st_blocks * 512
    qint64 modifiedSecs = 0;    // seconds since the Unix epoch
    qint64 accessedSecs = 0;
    qint64 changedSecs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    quint64 linkCount = 0;
};

struct WalkOptions {
    // Do not enter folders on another file system than the root's.
    bool sameDevice = false;
    // Count a file with several hard links once (as du does).
    bool countHardLinksOnce = false;
    // Skip entries whose name starts with '.' (below the root).
    bool skipHidden = false;
    // Deepest level entered; -1 for no limit. The root is depth 0.
    int maxDepth = -1;
    // Worker threads; 0 picks one per core (at most 8).
    int threads = 0;
    // Polled between entries; set it to stop the walk early.
    const std::atomic<bool>* cancel = nullptr;
    // Asked for every folder below the root before entering it; false skips
    // the folder's contents (the folder itself is still visited and counted).
    std::function<bool(const WalkEntry&)> shouldDescend;
    // Called for every entry, the root included. Calls are serialised, so the
    // callback needs no lock, but they may come from any worker thread.
    std::function<void(const WalkEntry&)> visit;
};

struct WalkTotals {
    qint64 files = 0;            // regular files
    qint64 folders = 0;          // folders, the root included
    qint64 logicalBytes = 0;     // sum of regular files' st_size
    qint64 allocatedBytes = 0;   // sum of st_blocks * 512 over every entry (du's figure)
    qint64 unreadable = 0;       // entries or folders that could not be read
    bool cancelled = false;
    bool rootMissing = false;
};

// The one fast file-tree walker behind every scan. It never follows symbolic
// links, never enters /proc, /sys or /dev, and counts what it could not read
// instead of failing. Folders are read in parallel on a bounded pool.
class FileWalker {
public:
    static WalkTotals walk(const QString& root, const WalkOptions& options = {});

    // The logical size of a folder: the sum of the sizes of the files below it
    // (0 when it cannot be read; a file's own size when `root` is a file).
    static qint64 logicalSize(const QString& root, const std::atomic<bool>* cancel = nullptr);
    // The allocated size of a tree, counting hard links once (du -s).
    static qint64 allocatedSize(const QString& root, const std::atomic<bool>* cancel = nullptr);
};

} // namespace kv
