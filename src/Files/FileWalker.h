#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <functional>
#include <vector>

namespace kv {

class FolderListings;

// One entry met by the walker. Sizes come from lstat: the walker never
// follows symbolic links.
struct WalkEntry {
    // The absolute path. Always set for the root and for folders handed to a
    // callback; for other entries only while WalkOptions::entryPaths is on.
    // filePath() works either way.
    QString path;
    // The entry's own name and its folder's path with a trailing '/', both as
    // raw file-system bytes. Valid during the callback; a copy of `folder`
    // shares its bytes, so callers may keep it cheaply. `name` is followed by
    // a NUL byte.
    QByteArrayView name;
    const QByteArray* folder = nullptr;
    // The open folder the entry lies in, during the callback (-1 for the
    // root), so a caller can statx(folderFd, name) without a path lookup.
    int folderFd = -1;
    int depth = 0;              // 0 for the root itself
    int branch = -1;            // with WalkOptions::splitByBranch: index of the root's child it lies under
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

    // The path as raw bytes, and as text (decoded only when asked).
    QByteArray nativePath() const;
    QString filePath() const;
};

struct WalkOptions {
    // When the root itself is a symbolic link, walk what it leads to (as
    // find -H does): a scan of ~/Downloads that is a link onto a drive
    // scans the drive's folder. Links below the root are never followed,
    // and entries keep the root's path as given.
    bool followRootLink = true;
    // Do not enter folders on another file system than the root's (the
    // root's own, after following it).
    bool sameDevice = false;
    // Count a file with several hard links once (as du does); with
    // splitByBranch, once in each branch it is linked from (as du -s of each
    // branch would).
    bool countHardLinksOnce = false;
    // Skip entries whose name starts with '.' (below the root).
    bool skipHidden = false;
    // Deepest level entered; -1 for no limit. The root is depth 0.
    int maxDepth = -1;
    // Worker threads; 0 picks one per core (at most 8).
    int threads = 0;
    // Polled between entries; set it to stop the walk early.
    const std::atomic<bool>* cancel = nullptr;
    // Entries counted so far, raised after each batch of a folder's entries
    // (for a caller that watches how fast the walk goes).
    std::atomic<qint64>* progress = nullptr;
    // Build WalkEntry::path for entries that are not folders. Callbacks that
    // read only name, folder and sizes turn it off and save a string per entry.
    bool entryPaths = true;
    // Stat every entry. Off, only folders and entries whose type the folder
    // listing does not tell are stat'ed; other entries carry their type alone,
    // with every size, time and identity 0 (see WalkEntry::folderFd).
    bool statFiles = true;
    // Folder listings kept from earlier walks: a folder whose stamp is
    // unchanged is not read again, and folders read are offered to it.
    FolderListings* listings = nullptr;
    // Keep totals per child of the root (WalkTotals::branches).
    bool splitByBranch = false;
    // Asked for every folder below the root before entering it; false skips
    // the folder's contents (the folder itself is still visited and counted).
    // May be called from several worker threads at once.
    std::function<bool(const WalkEntry&)> shouldDescend;
    // Called for every entry, the root included. Calls are serialised, so the
    // callback needs no lock, but they may come from any worker thread.
    std::function<void(const WalkEntry&)> visit;
    // Called for every entry from the worker that read it, without any lock:
    // `worker` lies in [0, FileWalker::threadCount(options)), so the caller
    // can keep one collection per worker and merge them afterwards.
    std::function<void(const WalkEntry&, int worker)> visitConcurrent;
};

// What one child of the root holds: its own entry and everything below it.
struct BranchTotals {
    QByteArray name;
    bool isDir = false;
    bool isSymlink = false;
    qint64 logicalSize = 0;      // the child's own st_size
    qint64 logicalBytes = 0;     // regular files' st_size, hard links counted once when asked
    qint64 allocatedBytes = 0;   // st_blocks * 512 over every entry
};

struct WalkTotals {
    qint64 files = 0;            // regular files
    qint64 folders = 0;          // folders, the root included
    qint64 logicalBytes = 0;     // sum of regular files' st_size
    qint64 allocatedBytes = 0;   // sum of st_blocks * 512 over every entry (du's figure)
    qint64 unreadable = 0;       // entries or folders that could not be read
    bool cancelled = false;
    bool rootMissing = false;
    std::vector<BranchTotals> branches;   // with splitByBranch, in listing order
};

// One entry of a listed folder, from lstat: links are never followed.
struct FolderEntry {
    QByteArray name;            // as the file system stores it
    QString path;               // the whole path, through Paths::fromNative
    bool isDir = false;
    bool isSymlink = false;
    bool isRegular = false;
    qint64 logicalSize = 0;     // st_size (0 for folders)
    qint64 allocatedSize = 0;   // st_blocks * 512
    qint64 modifiedSecs = 0;
    quint64 device = 0;
    quint64 inode = 0;

    QString fileName() const;   // the name through Paths::fromNative
};

// A folder's direct entries in the order the file system returns them.
struct FolderListing {
    std::vector<FolderEntry> entries;
    // errno when the folder could not be opened or read to its end (the
    // entries read before a failed read are kept); 0 when it was read whole.
    int error = 0;
    // Entries listed but gone or unreadable by the time they were looked at.
    qint64 unreadable = 0;

    bool ok() const { return error == 0; }
    QString errorText() const;   // the system's message for `error`
};

// The one fast file-tree walker behind every scan. It never follows symbolic
// links below its root (see WalkOptions::followRootLink), never enters
// /proc, /sys, /dev or /run, and counts what it could not read instead of
// failing. Folders are read in parallel on a bounded pool.
class FileWalker {
public:
    static WalkTotals walk(const QString& root, const WalkOptions& options = {});

    // One folder's direct entries, read in one pass by the walker's own
    // reader. The folder is opened as named (a link to a folder lists that
    // folder); its entries are looked at without following links.
    static FolderListing list(const QString& folder, bool skipHidden = false);

    // The number of workers a walk with these options uses.
    static int threadCount(const WalkOptions& options);

    // The logical size of a folder: the sum of the sizes of the files below it
    // (0 when it cannot be read; a file's own size when `root` is a file).
    // Both sizes measure the item itself: a link counts as a link, since
    // trashing or moving it takes only the link.
    static qint64 logicalSize(const QString& root, const std::atomic<bool>* cancel = nullptr);
    // The allocated size of a tree, counting hard links once (du -s).
    static qint64 allocatedSize(const QString& root, const std::atomic<bool>* cancel = nullptr);

    // True for the kernel's own trees, which no scan enters.
    static bool isPseudoFileSystemRoot(QByteArrayView path);
};

} // namespace kv
