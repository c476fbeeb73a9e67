/*
 * Walks a folder tree with several threads and adds up files, folders and bytes, or lists a single
 * folder. walk() examines the root itself, then Walk::run() starts workers that take folders from
 * a shared queue; readDirectory() passes each name to addName(), which counts it through
 * addEntry() and collects the subfolders to queue next. Each worker counts into its own state, and
 * finish() merges these once the workers are done. Names come from getdents64 or the optional
 * listing cache, and entries are examined relative to the open folder without following links.
 */
#include "Files/FileWalker.h"

#include "Files/FolderListings.h"
#include "Platform/Background.h"
#include "Platform/SysError.h"
#include "Platform/Paths.h"
#include "Platform/UniqueFd.h"

#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace kv {

// The folder prefix already ends in "/", so the name can simply be appended. During a walk both
// point into memory of the folder being read, so a callback must copy what it wants to keep.
QByteArray WalkEntry::nativePath() const
{
    if (!folder)
        return Paths::toNative(path);
    QByteArray out;
    out.reserve(folder->size() + name.size());
    out.append(*folder).append(name);
    return out;
}

QString WalkEntry::filePath() const { return path.isNull() ? Paths::fromNative(nativePath()) : path; }

bool FileWalker::isPseudoFileSystemRoot(QByteArrayView path)
{
    // Matches the exact paths alone, without a trailing "/"; something below them, such as
    // /proc/1, does not match.
    return path == "/proc" || path == "/sys" || path == "/dev" || path == "/run";
}

int FileWalker::threadCount(const WalkOptions& options)
{
    // An explicit count is taken as it is; otherwise 16 processors give 8 threads, and the result
    // is at least 1.
    return options.threads > 0 ? options.threads : std::clamp(QThread::idealThreadCount(), 1, 8);
}

namespace {

// The record layout of getdents64, which glibc does not declare.
struct LinuxDirent64 {
    quint64 d_ino;
    qint64 d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// fillEntry() reads the fields requested here, so a new field there needs its bit added. The
// device numbers have no bit of their own.
constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS |
                                STATX_ATIME | STATX_MTIME | STATX_CTIME;

void fillEntry(WalkEntry& e, const struct statx& st)
{
    e.isDir = S_ISDIR(st.stx_mode);
    e.isSymlink = S_ISLNK(st.stx_mode);
    e.isRegular = S_ISREG(st.stx_mode);
    // A link's size is the length of its target text; folders and special files report 0.
    e.logicalSize = e.isRegular || e.isSymlink ? static_cast<qint64>(st.stx_size) : 0;
    // statx counts blocks in units of 512 bytes whatever the file system's block size: 8 blocks
    // are 4096 bytes.
    e.allocatedSize = static_cast<qint64>(st.stx_blocks) * 512;
    e.modifiedSecs = static_cast<qint64>(st.stx_mtime.tv_sec);
    e.accessedSecs = static_cast<qint64>(st.stx_atime.tv_sec);
    e.changedSecs = static_cast<qint64>(st.stx_ctime.tv_sec);
    e.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    e.inode = static_cast<quint64>(st.stx_ino);
    e.linkCount = static_cast<quint64>(st.stx_nlink);
}

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool statEntry(int dirfd, const char* name, struct statx& st)
{
    // AT_NO_AUTOMOUNT keeps a mere look at an entry from mounting a file system.
    return ::statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask, &st) == 0;
}

// Reads the open folder `fd` in getdents64 batches: `onName(name, type)` for
// each entry bar "." and "..", with the type the listing gives (DT_UNKNOWN
// when it gives none), `onBatch()` after each batch, which stops the reading
// by returning false. A failed read returns its errno.
template <typename OnName, typename OnBatch>
int readNames(int fd, std::vector<char>& buffer, OnName&& onName, OnBatch&& onBatch)
{
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        for (long off = 0; off < n;) {
            const auto* de = reinterpret_cast<const LinuxDirent64*>(buffer.data() + off);
            // Records vary in length, so the step is the one the kernel gives and not the size of
            // the struct.
            off += de->d_reclen;
            if (!isDotOrDotDot(de->d_name))
                onName(de->d_name, de->d_type);
        }
        // Stopping returns 0 just as the end of the folder does; a caller that must tell them
        // apart keeps a flag of its own.
        if (!onBatch())
            return 0;
    }
}

// readNames() with each entry stat'ed relative to the folder without
// following links: `onEntry(name, st)`. Entries it cannot stat count in
// `unreadable`.
template <typename OnEntry, typename OnBatch>
int readEntries(int fd, std::vector<char>& buffer, bool skipHidden, qint64& unreadable, OnEntry&& onEntry,
                OnBatch&& onBatch)
{
    return readNames(
        fd, buffer,
        [&](const char* name, unsigned char) {
            // Tested before the stat, so skipped hidden entries never count as unreadable.
            if (skipHidden && name[0] == '.')
                return;
            struct statx st;
            if (!statEntry(fd, name, st)) {
                ++unreadable;
                return;
            }
            onEntry(name, st);
        },
        onBatch);
}

// Identifies a file for counting hard links once. The branch is -1 unless totals are split, which
// makes the key the same across the whole tree.
struct InodeKey {
    quint64 dev;
    quint64 ino;
    int branch;
    bool operator==(const InodeKey& o) const { return dev == o.dev && ino == o.ino && branch == o.branch; }
};
struct InodeHash {
    size_t operator()(const InodeKey& k) const
    {
        // Different keys may share a hash; that costs time but no accuracy, since the set compares
        // the full key.
        return std::hash<quint64>()(k.dev * 1000003ULL ^ k.ino ^ (quint64(quint32(k.branch)) << 40));
    }
};

struct PendingDir {
    QByteArray path;   // without a trailing '/', except for the root "/"
    int depth;
    int branch;
};

struct BranchSums {
    qint64 logical = 0;
    qint64 allocated = 0;
};

// One per worker, each on cache lines of its own: the counters change with
// every entry, and neighbours sharing a line would slow each other down.
struct alignas(64) WorkerState {
    WalkTotals totals;
    std::vector<BranchSums> branches;
    std::vector<char> buffer = std::vector<char>(32 * 1024);
    QByteArray listing;   // the folder being read, for the listing cache
};

// The state of one walk. queueMutex guards the queue, `active` and `stop`; inodeMutex guards the
// seen inodes, and visitMutex makes calls to `visit` take turns. Each WorkerState is used by its
// own worker without a lock, so worker indexes must be unique among running threads.
class Walk {
public:
    Walk(const WalkOptions& o, quint64 rootDevice, int threadCount)
        : opt(o), rootDev(rootDevice), workers(static_cast<size_t>(threadCount))
    {
    }

    // `throughLink`: the root is a link the walk was asked to follow.
    void run(const QByteArray& rootPath, bool throughLink)
    {
        rootThroughLink = throughLink;
        queue.push_back({rootPath, 0, -1});
        // finish() reads the workers' states without a lock, so it must not run before every
        // worker has returned.
        forkJoin(static_cast<int>(workers.size()), [this](int i) { worker(i); });
    }

    // Counts one entry and hands it to the callbacks.
    void addEntry(const WalkEntry& e, int worker)
    {
        WorkerState& w = workers[static_cast<size_t>(worker)];
        if (e.isDir)
            ++w.totals.folders;
        bool countBytes = true;
        // Further names of a file still count as files, but add no bytes: three links to 4096
        // bytes give 3 files and 4096 bytes. When split by branch, a file linked from two branches
        // adds its bytes to both, and twice to the overall total.
        if (opt.countHardLinksOnce && !e.isDir && e.linkCount > 1) {
            std::lock_guard lock(inodeMutex);
            countBytes = seenInodes.insert({e.device, e.inode, opt.splitByBranch ? e.branch : -1}).second;
        }
        // Logical bytes come from regular files alone, while allocated bytes include folders and
        // links too.
        const qint64 logical = e.isRegular && countBytes ? e.logicalSize : 0;
        const qint64 allocated = countBytes ? e.allocatedSize : 0;
        if (e.isRegular)
            ++w.totals.files;
        w.totals.logicalBytes += logical;
        w.totals.allocatedBytes += allocated;
        if (opt.splitByBranch && e.branch >= 0) {
            if (w.branches.size() <= static_cast<size_t>(e.branch))
                w.branches.resize(static_cast<size_t>(e.branch) + 1);
            w.branches[static_cast<size_t>(e.branch)].logical += logical;
            w.branches[static_cast<size_t>(e.branch)].allocated += allocated;
        }
        // Called without a lock, from several threads at once; the worker index lets the callback
        // keep separate state for each.
        if (opt.visitConcurrent)
            opt.visitConcurrent(e, worker);
        if (opt.visit) {
            std::lock_guard lock(visitMutex);
            opt.visit(e);
        }
    }

    // Relaxed order is enough because the flag announces no other data.
    bool cancelled() const { return opt.cancel && opt.cancel->load(std::memory_order_relaxed); }

    WalkTotals finish()
    {
        WalkTotals t;
        for (const WorkerState& w : workers) {
            t.files += w.totals.files;
            t.folders += w.totals.folders;
            t.logicalBytes += w.totals.logicalBytes;
            t.allocatedBytes += w.totals.allocatedBytes;
            t.unreadable += w.totals.unreadable;
            // A worker's list reaches only as far as the highest branch it met, so it may be
            // shorter than the list of branches.
            for (size_t i = 0; i < w.branches.size() && i < branches.size(); ++i) {
                branches[i].logicalBytes += w.branches[i].logical;
                branches[i].allocatedBytes += w.branches[i].allocated;
            }
        }
        t.branches = std::move(branches);
        return t;
    }

    const WalkOptions& opt;
    quint64 rootDev;

private:
    void worker(int index)
    {
        for (;;) {
            PendingDir dir;
            {
                std::unique_lock lock(queueMutex);
                // An empty queue is not the end while a folder is still being read, since that
                // folder may add more. The walk is over when the queue is empty and nobody is
                // active.
                cv.wait(lock, [this] { return !queue.empty() || active == 0 || stop; });
                if (stop || (queue.empty() && active == 0))
                    break;
                dir = std::move(queue.front());
                queue.pop_front();
                // Raised under the same lock as the removal from the queue; otherwise another
                // worker could see an empty queue with nobody active and leave too early.
                ++active;
            }
            readDirectory(dir, index);
            {
                std::lock_guard lock(queueMutex);
                // readDirectory() has queued its subfolders by now, so the count cannot drop to 0
                // while work it found is still unannounced.
                --active;
                if (cancelled())
                    stop = true;
            }
            cv.notify_all();
        }
        cv.notify_all();
    }

    // What every entry of one folder shares while the folder is read.
    struct FolderContext {
        const PendingDir& dir;
        const QByteArray& prefix;
        int fd;
        int worker;
        std::vector<PendingDir>& subdirs;
        qint64 counted = 0;
    };

    // One name of a folder, with the type its listing gives (DT_UNKNOWN when
    // it gives none); `name` ends in a NUL byte.
    void addName(FolderContext& f, const char* name, unsigned char type)
    {
        if (isDotOrDotDot(name))
            return;
        if (opt.skipHidden && name[0] == '.')
            return;
        WorkerState& w = workers[static_cast<size_t>(f.worker)];
        const bool atRoot = f.dir.depth == 0;
        WalkEntry e;
        // Without statFiles, an entry whose listed type is known and not a folder skips the stat
        // and gets no sizes. Folders are always examined, as their device is needed below, and an
        // unknown type can be settled only this way.
        if (opt.statFiles || type == DT_DIR || type == DT_UNKNOWN) {
            struct statx st;
            if (!statEntry(f.fd, name, st)) {
                ++w.totals.unreadable;
                return;
            }
            fillEntry(e, st);
        } else {
            e.isRegular = type == DT_REG;
            e.isSymlink = type == DT_LNK;
        }
        ++f.counted;
        e.name = QByteArrayView(name, qsizetype(std::strlen(name)));
        e.folder = &f.prefix;
        e.folderFd = f.fd;
        e.depth = f.dir.depth + 1;
        // Each entry of the root opens a branch numbered by its coming place in `branches`, so
        // this must be read before the push below. Deeper entries inherit the branch of their
        // folder: with a and b in the root, everything under b has branch 1.
        e.branch = atRoot ? (opt.splitByBranch ? static_cast<int>(branches.size()) : -1) : f.dir.branch;
        if (atRoot && opt.splitByBranch) {
            BranchTotals b;
            b.name = e.name.toByteArray();
            b.isDir = e.isDir;
            b.isSymlink = e.isSymlink;
            b.logicalSize = e.logicalSize;
            branches.push_back(std::move(b));
        }
        QByteArray childPath;
        if (e.isDir) {
            childPath = e.nativePath();
            // Converting a path costs time for each entry, so it is done just when a callback
            // could look at it.
            if (opt.visit || opt.visitConcurrent || opt.shouldDescend)
                e.path = Paths::fromNative(childPath);
        } else if (opt.entryPaths && (opt.visit || opt.visitConcurrent)) {
            e.path = Paths::fromNative(e.nativePath());
        }
        // Counted before the tests below, so a folder that is not entered still counts as an entry
        // itself.
        addEntry(e, f.worker);
        if (!e.isDir || FileWalker::isPseudoFileSystemRoot(childPath))
            return;
        // A mount point inside the tree reports the device of the mounted file system, so the walk
        // stops at it.
        if (opt.sameDevice && e.device != rootDev)
            return;
        // With maxDepth 1 the root's entries have depth 1 and are counted, but none of them is
        // entered.
        if (opt.maxDepth >= 0 && e.depth >= opt.maxDepth)
            return;
        if (opt.shouldDescend && !opt.shouldDescend(e))
            return;
        f.subdirs.push_back({std::move(childPath), e.depth, e.branch});
    }

    // Counts what a batch of names added and tells whether to stop.
    bool batchDone(FolderContext& f)
    {
        if (opt.progress) {
            opt.progress->fetch_add(f.counted, std::memory_order_relaxed);
            // Reset after publishing, or the next batch would add the same entries again.
            f.counted = 0;
        }
        // True means stop, the opposite of what readNames() expects from its batch callback, so
        // readFolderNames() negates it.
        return cancelled();
    }

    // Names from the folder itself, offered to the listing cache when read
    // whole from a folder that did not change meanwhile.
    bool readFolderNames(FolderContext& f, const FolderStamp* stamp)
    {
        WorkerState& w = workers[static_cast<size_t>(f.worker)];
        struct timespec readAt;
        ::clock_gettime(CLOCK_REALTIME, &readAt);
        w.listing.clear();
        bool stopped = false;
        const int error = readNames(
            f.fd, w.buffer,
            [&](const char* name, unsigned char type) {
                // Stores one type byte, the name and a NUL, so "ab" takes 4 bytes. This happens
                // before addName() filters hidden names, which lets the listing serve walks with
                // either setting.
                if (stamp) {
                    w.listing.append(char(type));
                    w.listing.append(name, qsizetype(std::strlen(name)) + 1);
                }
                addName(f, name, type);
            },
            [&] { return !(stopped = batchDone(f)); });
        // Subfolders found before the error are still walked, hence true; the folder itself counts
        // once as unreadable.
        if (error != 0) {
            ++w.totals.unreadable;
            return true;
        }
        if (stopped)
            return false;
        FolderStamp after;
        // The stamp is taken again after reading: a folder that changed meanwhile may have given a
        // mixed list, which must not be remembered.
        if (stamp && FolderListings::stampOf(f.fd, after) && after == *stamp)
            opt.listings->remember(f.dir.path, *stamp, qint64(readAt.tv_sec) * 1'000'000'000 + readAt.tv_nsec,
                                   w.listing);
        return true;
    }

    void readDirectory(const PendingDir& dir, int worker)
    {
        WorkerState& w = workers[static_cast<size_t>(worker)];
        const bool follow = dir.depth == 0 && rootThroughLink;
        // A folder that was swapped for a link after it was queued fails to open here and counts
        // as unreadable. Only a root the caller asked to follow may be a link.
        UniqueFd folder(::open(dir.path.constData(), O_RDONLY | O_DIRECTORY | (follow ? 0 : O_NOFOLLOW) | O_CLOEXEC));
        const int fd = folder.get();
        if (fd < 0) {
            ++w.totals.unreadable;
            return;
        }
        const QByteArray prefix = dir.path.endsWith('/') ? dir.path : dir.path + '/';
        std::vector<PendingDir> subdirs;
        FolderContext f{dir, prefix, fd, worker, subdirs};
        FolderStamp stamp;
        const bool cacheable = opt.listings && FolderListings::stampOf(fd, stamp);
        bool complete = true;
        // A listing is used only if its stamp fits the folder as it is now. It replaces reading
        // the names; addName() still examines the entries as for a fresh read.
        if (const std::optional<QByteArray> cached =
                cacheable ? opt.listings->lookup(dir.path, stamp) : std::nullopt) {
            for (qsizetype i = 0; i < cached->size();) {
                const char* name = cached->constData() + i + 1;
                addName(f, name, static_cast<unsigned char>(cached->at(i)));
                // Steps over the type byte, the name and its NUL.
                i += 2 + qsizetype(std::strlen(name));
            }
            complete = !batchDone(f);
        } else {
            complete = readFolderNames(f, cacheable ? &stamp : nullptr);
        }
        // Closed before the subfolders are read: a deep tree holds one
        // descriptor per worker, not one per level.
        folder.reset();
        // A cancelled read drops its subfolders, since nobody would go on to read them.
        if (!complete || subdirs.empty())
            return;
        {
            std::lock_guard lock(queueMutex);
            for (auto& s : subdirs)
                queue.push_back(std::move(s));
        }
        cv.notify_all();
    }

    std::vector<WorkerState> workers;
    bool rootThroughLink = false;
    // Filled only while the root folder is read, by the one worker reading it.
    std::vector<BranchTotals> branches;
    std::mutex queueMutex;
    std::condition_variable cv;
    std::deque<PendingDir> queue;
    int active = 0;
    bool stop = false;
    std::mutex visitMutex;
    std::mutex inodeMutex;
    std::unordered_set<InodeKey, InodeHash> seenInodes;
};

} // namespace

WalkTotals FileWalker::walk(const QString& root, const WalkOptions& options)
{
    WalkTotals result;
    QByteArray rootPath = Paths::toNative(root);
    // "/a//" becomes "/a" while "/" stays; the comparison with /proc and its like relies on this
    // form.
    while (rootPath.size() > 1 && rootPath.endsWith('/'))
        rootPath.chop(1);
    struct statx st;
    if (rootPath.isEmpty() || !statEntry(AT_FDCWD, rootPath.constData(), st)) {
        result.rootMissing = true;
        return result;
    }
    bool followed = false;
    if (S_ISLNK(st.stx_mode) && options.followRootLink) {
        struct statx target;
        // If the target cannot be examined, as with a dangling link, the link itself is counted
        // instead.
        if (::statx(AT_FDCWD, rootPath.constData(), AT_NO_AUTOMOUNT, kStatxMask, &target) == 0) {
            st = target;
            followed = true;
        }
    }
    WalkEntry rootEntry;
    rootEntry.path = Paths::fromNative(rootPath);
    fillEntry(rootEntry, st);

    // For a followed link this is the device of the target, so sameDevice keeps to the file system
    // the content lies on.
    Walk walk(options, rootEntry.device, threadCount(options));
    // Counted as worker 0 before the threads start, so no lock is needed, and a root that is a
    // plain file gives its own size.
    walk.addEntry(rootEntry, 0);
    if (rootEntry.isDir && !isPseudoFileSystemRoot(rootPath) && options.maxDepth != 0)
        walk.run(rootPath, followed);
    result = walk.finish();
    // Reads the flag at the end, so a cancel that arrives after the last folder is reported too.
    result.cancelled = options.cancel && options.cancel->load();
    return result;
}

QString FolderEntry::fileName() const { return Paths::fromNative(name); }

QString FolderListing::errorText() const { return error ? sysError(error) : QString(); }

FolderListing FileWalker::list(const QString& folder, bool skipHidden)
{
    FolderListing out;
    QByteArray path = Paths::toNative(folder);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    // Unlike the folders inside a walk, a link given here is followed to the folder it names.
    const UniqueFd folderFd(path.isEmpty() ? -1 : ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int fd = folderFd.get();
    if (fd < 0) {
        out.error = path.isEmpty() ? ENOENT : errno;
        return out;
    }
    const QByteArray prefix = path.endsWith('/') ? path : path + '/';
    std::vector<char> buffer(32 * 1024);
    const auto onEntry = [&](const char* name, const struct statx& st) {
        WalkEntry e;
        fillEntry(e, st);
        FolderEntry f;
        // Copied, because the next batch overwrites the buffer the name points into.
        f.name = QByteArray(name);
        f.path = Paths::fromNative(prefix + f.name);
        f.isDir = e.isDir;
        f.isSymlink = e.isSymlink;
        f.isRegular = e.isRegular;
        f.logicalSize = e.logicalSize;
        f.allocatedSize = e.allocatedSize;
        f.modifiedSecs = e.modifiedSecs;
        f.device = e.device;
        f.inode = e.inode;
        out.entries.push_back(std::move(f));
    };
    // If reading fails midway, the entries found so far stay in the result next to the error.
    out.error = readEntries(fd, buffer, skipHidden, out.unreadable, onEntry, [] { return true; });
    return out;
}

qint64 FileWalker::logicalSize(const QString& root, const std::atomic<bool>* cancel)
{
    WalkOptions o;
    // A root that is itself a link is not followed, so its result is 0 and not the size of its
    // target.
    o.followRootLink = false;
    o.cancel = cancel;
    return walk(root, o).logicalBytes;
}

qint64 FileWalker::allocatedSize(const QString& root, const std::atomic<bool>* cancel)
{
    WalkOptions o;
    o.followRootLink = false;
    o.cancel = cancel;
    // Shared data takes up space once: two names for the same 1 MiB count as 1 MiB. A cancelled
    // walk returns the sum so far, so a caller that passes `cancel` has to check it before using
    // the number.
    o.countHardLinksOnce = true;
    return walk(root, o).allocatedBytes;
}

} // namespace kv
