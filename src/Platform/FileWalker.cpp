/*
 * Walks a file tree with worker threads that share one queue of folders. FileWalker::walk()
 * examines and counts the root, then Walk::run() starts the workers; each takes a folder, counts
 * its entries and queues the subfolders to be entered. Workers count into totals of their own and
 * merge them when they finish. The walk ends when the queue is empty and no folder is being read,
 * or soon after cancelling. The two size functions are the same walk with preset options.
 */
#include "Platform/FileWalker.h"

#include "Platform/Paths.h"

#include <QFile>
#include <QSet>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

bool isPseudoRoot(const QByteArray& path)
{
    return path == "/proc" || path == "/sys" || path == "/dev";
}

void fillEntry(WalkEntry& e, const struct stat& st)
{
    e.isDir = S_ISDIR(st.st_mode);
    e.isSymlink = S_ISLNK(st.st_mode);
    e.isRegular = S_ISREG(st.st_mode);
    // A link's size is the length of its target path; it is recorded here, but addEntry() adds
    // only regular files to the logical total.
    e.logicalSize = e.isRegular || e.isSymlink ? static_cast<qint64>(st.st_size) : 0;
    // st_blocks counts units of 512 bytes whatever the file system's block size, so a sparse file
    // can come out smaller than its logical size.
    e.allocatedSize = static_cast<qint64>(st.st_blocks) * 512;
    e.modifiedSecs = static_cast<qint64>(st.st_mtim.tv_sec);
    e.accessedSecs = static_cast<qint64>(st.st_atim.tv_sec);
    e.changedSecs = static_cast<qint64>(st.st_ctim.tv_sec);
    e.device = static_cast<quint64>(st.st_dev);
    e.inode = static_cast<quint64>(st.st_ino);
    e.linkCount = static_cast<quint64>(st.st_nlink);
}

// Inode numbers are unique only within one device, so both are needed to recognise a file.
struct InodeKey {
    quint64 dev;
    quint64 ino;
    bool operator==(const InodeKey& o) const { return dev == o.dev && ino == o.ino; }
};
struct InodeHash {
    size_t operator()(const InodeKey& k) const { return std::hash<quint64>()(k.dev * 1000003ULL ^ k.ino); }
};

struct PendingDir {
    QByteArray path;
    int depth;
};

class Walk {
public:
    Walk(const WalkOptions& o, quint64 rootDevice) : opt(o), rootDev(rootDevice) {}

    void run(const QByteArray& rootPath, int threadCount)
    {
        {
            std::lock_guard lock(queueMutex);
            queue.push_back({rootPath, 0});
            active = 0;
        }
        if (threadCount <= 1) {
            worker();
            return;
        }
        std::vector<std::thread> pool;
        pool.reserve(static_cast<size_t>(threadCount));
        for (int i = 0; i < threadCount; ++i)
            pool.emplace_back([this] { worker(); });
        for (auto& t : pool)
            t.join();
    }

    void addEntry(const WalkEntry& e, WalkTotals& local)
    {
        if (e.isDir)
            ++local.folders;
        bool countBytes = true;
        // Folders are left out because their link count does not mean a second name for the same
        // data. A file with three names in the tree adds 3 to the files but its bytes once, at
        // whichever name is met first.
        if (opt.countHardLinksOnce && !e.isDir && e.linkCount > 1) {
            std::lock_guard lock(inodeMutex);
            countBytes = seenInodes.insert({e.device, e.inode}).second;
        }
        if (e.isRegular) {
            ++local.files;
            if (countBytes)
                local.logicalBytes += e.logicalSize;
        }
        if (countBytes)
            local.allocatedBytes += e.allocatedSize;
        if (opt.visit) {
            // Held for the whole callback, so a slow one holds up the other workers.
            std::lock_guard lock(visitMutex);
            opt.visit(e);
        }
    }

    bool cancelled() const { return opt.cancel && opt.cancel->load(std::memory_order_relaxed); }

    void worker()
    {
        WalkTotals local;
        for (;;) {
            PendingDir dir;
            {
                std::unique_lock lock(queueMutex);
                // An empty queue alone is not the end: a worker still reading a folder may add
                // more, so the others wait until none is active.
                cv.wait(lock, [this] { return !queue.empty() || active == 0 || stop; });
                if (stop || (queue.empty() && active == 0))
                    break;
                dir = std::move(queue.front());
                queue.pop_front();
                // Raised under the same lock as the removal; otherwise another worker could see an
                // empty queue with nobody active and leave too early.
                ++active;
            }
            readDirectory(dir, local);
            {
                std::lock_guard lock(queueMutex);
                // Lowered only after readDirectory() has queued the subfolders, for the same
                // reason.
                --active;
                if (cancelled())
                    stop = true;
            }
            // Wakes the waiting workers, which must look again at both the stop flag and the
            // active count.
            cv.notify_all();
        }
        cv.notify_all();
        std::lock_guard lock(totalsMutex);
        totals.files += local.files;
        totals.folders += local.folders;
        totals.logicalBytes += local.logicalBytes;
        totals.allocatedBytes += local.allocatedBytes;
        totals.unreadable += local.unreadable;
    }

    void readDirectory(const PendingDir& dir, WalkTotals& local)
    {
        // A folder replaced by a symbolic link since it was listed fails to open and is counted as
        // unreadable.
        const int fd = ::open(dir.path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            ++local.unreadable;
            return;
        }
        // On success the stream owns the descriptor and closedir() closes it; only the failure
        // branch closes it directly.
        DIR* d = ::fdopendir(fd);
        if (!d) {
            ::close(fd);
            ++local.unreadable;
            return;
        }
        std::vector<PendingDir> subdirs;
        const QByteArray prefix = dir.path.endsWith('/') ? dir.path : dir.path + '/';
        while (struct dirent* de = ::readdir(d)) {
            if (cancelled())
                break;
            const char* name = de->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (opt.skipHidden && name[0] == '.')
                continue;
            struct stat st;
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                ++local.unreadable;
                continue;
            }
            const QByteArray childPath = prefix + name;
            WalkEntry e;
            e.path = Paths::fromNative(childPath);
            e.depth = dir.depth + 1;
            fillEntry(e, st);
            // Comes before the tests below, so a folder that is not entered is still counted and
            // visited.
            addEntry(e, local);
            if (!e.isDir)
                continue;
            if (isPseudoRoot(childPath))
                continue;
            if (opt.sameDevice && e.device != rootDev)
                continue;
            // With maxDepth 1 the root's entries are counted, but none of its folders is entered.
            if (opt.maxDepth >= 0 && e.depth >= opt.maxDepth)
                continue;
            // Called without a lock, unlike visit, so several workers may be in it at once.
            if (opt.shouldDescend && !opt.shouldDescend(e))
                continue;
            subdirs.push_back({childPath, e.depth});
        }
        ::closedir(d);
        if (!subdirs.empty()) {
            {
                std::lock_guard lock(queueMutex);
                for (auto& s : subdirs)
                    queue.push_back(std::move(s));
            }
            cv.notify_all();
        }
    }

    // Held by reference: the options must outlive the walk.
    const WalkOptions& opt;
    quint64 rootDev;
    WalkTotals totals;

private:
    std::mutex queueMutex;
    std::condition_variable cv;
    std::deque<PendingDir> queue;
    int active = 0;
    bool stop = false;
    std::mutex visitMutex;
    std::mutex totalsMutex;
    std::mutex inodeMutex;
    std::unordered_set<InodeKey, InodeHash> seenInodes;
};

} // namespace

WalkTotals FileWalker::walk(const QString& root, const WalkOptions& options)
{
    WalkTotals result;
    QByteArray rootPath = Paths::toNative(root);
    // With a slash at the end, lstat() would follow a link given as root. "/a/b//" becomes "/a/b",
    // while "/" stays whole.
    while (rootPath.size() > 1 && rootPath.endsWith('/'))
        rootPath.chop(1);
    struct stat st;
    if (rootPath.isEmpty() || ::lstat(rootPath.constData(), &st) != 0) {
        result.rootMissing = true;
        return result;
    }
    WalkEntry rootEntry;
    rootEntry.path = Paths::fromNative(rootPath);
    fillEntry(rootEntry, st);

    Walk walk(options, rootEntry.device);
    // No worker runs yet, so the shared totals can be written without the lock.
    walk.addEntry(rootEntry, walk.totals);
    const bool descend = rootEntry.isDir && !isPseudoRoot(rootPath) && options.maxDepth != 0;
    if (descend) {
        int threads = options.threads;
        if (threads <= 0)
            threads = std::clamp(QThread::idealThreadCount(), 1, 8);
        walk.run(rootPath, threads);
    }
    result = walk.totals;
    // Taken from the flag itself, so a cancel that arrives after the last folder is reported too.
    result.cancelled = options.cancel && options.cancel->load();
    return result;
}

qint64 FileWalker::logicalSize(const QString& root, const std::atomic<bool>* cancel)
{
    WalkOptions o;
    o.cancel = cancel;
    return walk(root, o).logicalBytes;
}

qint64 FileWalker::allocatedSize(const QString& root, const std::atomic<bool>* cancel)
{
    WalkOptions o;
    o.cancel = cancel;
    // Without this, a file with several names in the tree would add its blocks once per name.
    o.countHardLinksOnce = true;
    return walk(root, o).allocatedBytes;
}

} // namespace kv
