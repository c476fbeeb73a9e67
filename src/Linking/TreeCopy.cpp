/*
 * Copies a file, link, FIFO or directory tree through direct system calls, and offers separate
 * steps to verify, flush, rename or remove the result. copy refuses an existing destination, then
 * sends one Copier down the tree; that object carries the running byte count, the stop flag, a
 * reusable buffer and whether it made the destination root, which decides if a failed copy is
 * deleted. Inside, an empty string means success and anything else is the message, which the outer
 * functions wrap in a Result. copy neither verifies nor flushes, so a caller that means to delete
 * the source has to call those steps first. Everything runs on the calling thread, progress calls
 * included.
 */
#include "Linking/TreeCopy.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/time.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace kv::TreeCopy {

namespace {

QString sysError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QString displayName(const QByteArray& path) { return QFileInfo(QFile::decodeName(path)).fileName(); }

// Owns a descriptor and closes it at scope end, so the early returns below need no cleanup; -1
// means nothing to close. Copying is disabled because two owners would close the same number
// twice, and the second close could hit a file opened since.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Serves a single copy: the byte total and the created flag are never reset.
class Copier {
public:
    Copier(const ProgressFn& progress, const std::atomic<bool>* stop, QByteArray root)
        : m_progress(progress), m_stop(stop), m_root(std::move(root))
    {
    }

    // Whether this copy made the item at the destination's own path: only
    // then may a failed copy remove it.
    bool createdRoot() const { return m_createdRoot; }

    // Empty on success, else the message.
    QString copyEntry(const QByteArray& src, const QByteArray& dst)
    {
        // Checked for each entry here and for each chunk in copyFile, so a stop takes effect
        // within a large file as well as between small ones.
        if (stopped())
            return stoppedMessage();
        // lstat keeps a link a link instead of copying what it points to. The stat is taken before
        // the content is read, so the access time given to the copy predates this read.
        struct stat st;
        if (::lstat(src.constData(), &st) != 0)
            return failed(src, errno);
        if (S_ISLNK(st.st_mode))
            return copyLink(src, dst);
        if (S_ISDIR(st.st_mode))
            return copyDir(src, dst, st);
        if (S_ISREG(st.st_mode))
            return copyFile(src, dst, st);
        if (S_ISFIFO(st.st_mode)) {
            if (::mkfifo(dst.constData(), st.st_mode & 07777) != 0)
                return failed(dst, errno);
            made(dst);
            return {};
        }
        return QStringLiteral("“%1” is a device or socket, which can’t be copied to another drive.").arg(displayName(src));
    }

private:
    // Relaxed order is enough: the flag carries no other data with it, and a null pointer means
    // the copy can't be stopped.
    bool stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
    static QString stoppedMessage() { return QStringLiteral("The copy was stopped before it was complete."); }
    // Call right after an item is created and before the next step that can fail; otherwise a
    // failed copy would leave its partial root behind. Nested items have a longer path than the
    // root and so never match.
    void made(const QByteArray& dst)
    {
        if (dst == m_root)
            m_createdRoot = true;
    }

    // The error number comes in as an argument, so errno is read before building the message can
    // change it.
    QString failed(const QByteArray& path, int err) const
    {
        return QStringLiteral("The item “%1” couldn’t be copied: %2.").arg(displayName(path), sysError(err));
    }

    // Passes on the running total for the whole tree, not the increment. Only bytes of regular
    // files count; links, FIFOs and directories add nothing.
    void report(qint64 n)
    {
        m_copied += n;
        if (m_progress)
            m_progress(m_copied);
    }

    QString copyLink(const QByteArray& src, const QByteArray& dst)
    {
        std::vector<char> buf(4096);
        for (;;) {
            const ssize_t n = ::readlink(src.constData(), buf.data(), buf.size());
            if (n < 0)
                return failed(src, errno);
            // readlink cuts a long target silently and adds no terminator. A result that fills the
            // buffer may therefore be cut: 4096 bytes in a 4096-byte buffer leads to another try
            // with 8192.
            if (static_cast<size_t>(n) < buf.size()) {
                const std::string target(buf.data(), static_cast<size_t>(n));
                if (::symlink(target.c_str(), dst.constData()) != 0)
                    return failed(dst, errno);
                made(dst);
                return {};
            }
            buf.resize(buf.size() * 2);
        }
    }

    // Ownership first: a change of owner clears the set-user-ID and
    // set-group-ID bits, which the mode set afterwards puts back.
    static void copyOwner(int fd, const struct stat& st)
    {
        // Ownership only sticks when we run with the rights to give it.
        if (::geteuid() == 0)
            (void)::fchown(fd, st.st_uid, st.st_gid);
    }

    // Extended attributes carry data some programs keep beside the content
    // (tags, origins, checksums). Each one the destination accepts is copied;
    // those it cannot hold (a file system without them, a namespace only the
    // system may write) are left behind rather than failing the move.
    static void copyAttributes(int in, int out)
    {
        ssize_t listSize = ::flistxattr(in, nullptr, 0);
        if (listSize <= 0)
            return;
        std::vector<char> names(static_cast<size_t>(listSize));
        listSize = ::flistxattr(in, names.data(), names.size());
        if (listSize <= 0)
            return;
        std::vector<char> value;
        // The list is a run of zero-terminated names. With "user.a" and "user.bc" it is 15 bytes
        // long, and the offset goes 0, 7, 15. The offset moves on before the value is read, so
        // skipping an unreadable attribute can't stall the loop.
        for (size_t at = 0; at < static_cast<size_t>(listSize);) {
            const char* name = names.data() + at;
            at += std::strlen(name) + 1;
            const ssize_t n = ::fgetxattr(in, name, nullptr, 0);
            if (n < 0)
                continue;
            value.resize(static_cast<size_t>(n));
            const ssize_t got = ::fgetxattr(in, name, value.data(), value.size());
            if (got >= 0)
                (void)::fsetxattr(out, name, value.data(), static_cast<size_t>(got), 0);
        }
    }

    // Has to follow the writing of content or of directory entries, which would set a new
    // modification time. A refusal is ignored.
    static void copyTimes(int fd, const struct stat& st)
    {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        (void)::futimens(fd, times);
    }

    // Creates the file with mode 0600, fills it, then sets attributes, owner, mode and times in
    // that order. Attributes go before the mode because a read-only mode could make the
    // destination refuse them.
    QString copyFile(const QByteArray& src, const QByteArray& dst, const struct stat& st)
    {
        // O_NOFOLLOW makes the open fail if the source became a link after the lstat.
        Fd in(::open(src.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (in.fd < 0)
            return failed(src, errno);
        // O_EXCL fails on a file that has appeared at this path in the meantime, so nothing is
        // overwritten, and made is then not reached.
        Fd out(::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (out.fd < 0)
            return failed(dst, errno);
        made(dst);
#ifdef POSIX_FADV_SEQUENTIAL
        (void)::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
        bool useRange = true;
        constexpr size_t kChunk = 16u << 20;
        // Each round moves at most 16 MiB and reports what really moved: a 40 MiB file copied in
        // full chunks adds 16, 16 and 8, then a result of 0 ends the loop.
        for (;;) {
            if (stopped())
                return stoppedMessage();
            ssize_t n = -1;
            if (useRange) {
                n = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, kChunk, 0);
                // These errors mean the kernel or file system can't do the copy itself for this
                // pair. Null offsets make the call use the descriptors' own positions, so read and
                // write carry on where it left off, even after some chunks. The choice is made
                // anew for each file.
                if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                              errno == EBADF || errno == EPERM)) {
                    useRange = false;
                    continue;
                }
            } else {
                // Allocated on the first fallback and kept for later files, so a tree of small
                // files doesn't allocate 4 MiB for each.
                if (!m_buffer)
                    m_buffer = std::make_unique<char[]>(kBufferSize);
                n = ::read(in.fd, m_buffer.get(), kBufferSize);
                if (n > 0) {
                    ssize_t off = 0;
                    // write may take less than asked, so the rest is offered again from off; n
                    // keeps the full count for report.
                    while (off < n) {
                        const ssize_t w = ::write(out.fd, m_buffer.get() + off, static_cast<size_t>(n - off));
                        if (w < 0) {
                            if (errno == EINTR)
                                continue;
                            return failed(dst, errno);
                        }
                        off += w;
                    }
                }
            }
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                // Write errors of the fallback have already returned above, so without useRange
                // only the read can have failed.
                return failed(useRange ? dst : src, errno);
            }
            if (n == 0)
                break;
            report(n);
        }
        copyAttributes(in.fd, out.fd);
        copyOwner(out.fd, st);
        if (::fchmod(out.fd, st.st_mode & 07777) != 0)
            return failed(dst, errno);
        copyTimes(out.fd, st);
        // Closed by hand because some file systems report a failed write only at close. The
        // descriptor is set to -1 on both paths so that Fd doesn't close it again.
        if (::close(out.fd) != 0) {
            out.fd = -1;
            return failed(dst, errno);
        }
        out.fd = -1;
        return {};
    }

    // Makes the directory, copies the children, and only then sets its attributes, owner, mode and
    // times. A source mode such as 0500 set earlier would keep an ordinary user from adding the
    // children, and adding them would undo the times.
    QString copyDir(const QByteArray& src, const QByteArray& dst, const struct stat& st)
    {
        // Owner-writable while it fills; its own mode is set at the end.
        if (::mkdir(dst.constData(), 0700) != 0)
            return failed(dst, errno);
        made(dst);
        DIR* dir = ::opendir(src.constData());
        if (!dir)
            return failed(src, errno);
        // The names are gathered and the directory closed before descending, so open descriptors
        // don't pile up with the depth of the tree.
        std::vector<QByteArray> names;
        errno = 0;
        while (struct dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            names.emplace_back(e->d_name);
        }
        // readdir returns null both at the end and on an error; only errno, zeroed before the
        // loop, tells them apart. It is saved here because closedir may change it.
        const int readErr = errno;
        ::closedir(dir);
        if (readErr != 0)
            return failed(src, readErr);
        for (const QByteArray& name : names) {
            const QString err = copyEntry(src + '/' + name, dst + '/' + name);
            if (!err.isEmpty())
                return err;
        }
        Fd d(::open(dst.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (d.fd < 0)
            return failed(dst, errno);
        {
            // Attributes are optional, so a source directory that can't be opened here only loses
            // them and doesn't fail the copy.
            Fd from(::open(src.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
            if (from.fd >= 0)
                copyAttributes(from.fd, d.fd);
        }
        copyOwner(d.fd, st);
        if (::fchmod(d.fd, st.st_mode & 07777) != 0)
            return failed(dst, errno);
        copyTimes(d.fd, st);
        return {};
    }

    static constexpr size_t kBufferSize = 4u << 20;
    ProgressFn m_progress;
    const std::atomic<bool>* m_stop = nullptr;
    QByteArray m_root;
    bool m_createdRoot = false;
    qint64 m_copied = 0;
    std::unique_ptr<char[]> m_buffer;
};

// Removes an item and all below it, unlinking links without following them. A path that is already
// gone counts as removed. Directories first get owner rights, for instance 0500 becomes 0700,
// since a finished copy may carry a mode that forbids emptying it.
bool removeEntry(const QByteArray& path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(path.constData()) == 0;
    ::chmod(path.constData(), (st.st_mode & 07777) | S_IRWXU);
    DIR* dir = ::opendir(path.constData());
    bool ok = true;
    if (dir) {
        std::vector<QByteArray> names;
        while (struct dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        }
        ::closedir(dir);
        // The call stands before "&& ok" so that it still runs after an earlier failure: as much
        // as possible is removed, and the result is false if any part stayed.
        for (const QByteArray& n : names)
            ok = removeEntry(path + '/' + n) && ok;
    }
    return ::rmdir(path.constData()) == 0 && ok;
}

// Returns the first difference found, walking the names of the source. It judges by kind, file
// size and link target, and doesn't read file contents.
QString compareEntry(const QByteArray& src, const QByteArray& cpy)
{
    struct stat a, b;
    if (::lstat(src.constData(), &a) != 0)
        return QStringLiteral("“%1” could not be read: %2.").arg(displayName(src), sysError(errno));
    if (::lstat(cpy.constData(), &b) != 0)
        return QStringLiteral("“%1” is missing from the copy.").arg(displayName(src));
    if ((a.st_mode & S_IFMT) != (b.st_mode & S_IFMT))
        return QStringLiteral("“%1” has the wrong kind in the copy.").arg(displayName(src));
    // Sizes are compared for regular files only, as a directory's size depends on its file system.
    if (S_ISREG(a.st_mode) && a.st_size != b.st_size)
        return QStringLiteral("“%1” has %2 bytes in the copy instead of %3.")
            .arg(displayName(src))
            .arg(static_cast<qint64>(b.st_size))
            .arg(static_cast<qint64>(a.st_size));
    if (S_ISLNK(a.st_mode)) {
        char x[4096], y[4096];
        const ssize_t nx = ::readlink(src.constData(), x, sizeof x);
        const ssize_t ny = ::readlink(cpy.constData(), y, sizeof y);
        if (nx < 0 || nx != ny || std::memcmp(x, y, static_cast<size_t>(nx)) != 0)
            return QStringLiteral("The link “%1” points elsewhere in the copy.").arg(displayName(src));
    }
    if (S_ISDIR(a.st_mode)) {
        DIR* dir = ::opendir(src.constData());
        if (!dir)
            return QStringLiteral("“%1” could not be read: %2.").arg(displayName(src), sysError(errno));
        std::vector<QByteArray> names;
        errno = 0;
        while (struct dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        }
        const int err = errno;
        ::closedir(dir);
        if (err != 0)
            return QStringLiteral("“%1” could not be read: %2.").arg(displayName(src), sysError(err));
        for (const QByteArray& n : names) {
            const QString why = compareEntry(src + '/' + n, cpy + '/' + n);
            if (!why.isEmpty())
                return why;
        }
    }
    return {};
}

} // namespace

// Uses lstat, so a link whose target is missing still counts as existing.
bool entryExists(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

Result<void, QString> copy(const QString& source, const QString& destination, const ProgressFn& progress,
                           const std::atomic<bool>* stop)
{
    using R = Result<void, QString>;
    const QByteArray dst = QFile::encodeName(destination);
    if (entryExists(destination))
        return R::failure(QStringLiteral("“%1” already exists.").arg(QFileInfo(destination).fileName()));
    Copier copier(progress, stop, dst);
    const QString err = copier.copyEntry(QFile::encodeName(source), dst);
    if (!err.isEmpty()) {
        // An item that appeared at the destination after the check above is
        // someone else's and stays.
        if (copier.createdRoot())
            removeEntry(dst);
        return R::failure(err);
    }
    return R::success();
}

// Hands back the bare errno so the caller can tell cases apart, such as EEXIST for a taken name or
// EXDEV for a move between file systems.
Result<void, int> renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return Result<void, int>::success();
    if (errno != EINVAL && errno != ENOSYS)
        return Result<void, int>::failure(errno);
    // File systems without the flag: the check narrows the race as far as
    // they allow.
    if (entryExists(to))
        return Result<void, int>::failure(EEXIST);
    if (::rename(a.constData(), b.constData()) != 0)
        return Result<void, int>::failure(errno);
    return Result<void, int>::success();
}

Result<void, QString> verify(const QString& source, const QString& copyPath)
{
    const QString why = compareEntry(QFile::encodeName(source), QFile::encodeName(copyPath));
    if (!why.isEmpty())
        return Result<void, QString>::failure(why);
    return Result<void, QString>::success();
}

Result<void, QString> flush(const QString& path)
{
    using R = Result<void, QString>;
    const QByteArray p = QFile::encodeName(path);
    // O_NOFOLLOW|O_PATH is not enough for syncfs; open the item or its folder.
    const QByteArray parent = QFile::encodeName(QFileInfo(path).absolutePath());
    Fd dir(::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0)
        return R::failure(QStringLiteral("The copy couldn’t be flushed to the drive: %1.").arg(sysError(errno)));
    // Writes out the whole file system holding the parent folder, which covers a directory tree
    // without visiting its files.
    if (::syncfs(dir.fd) != 0)
        return R::failure(QStringLiteral("The copy couldn’t be flushed to the drive: %1.").arg(sysError(errno)));
    {
        // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. A link fails to open
        // because of O_NOFOLLOW, and any item that can't be opened skips this step, syncfs having
        // run already. EINVAL means the item doesn't support fsync.
        Fd item(::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (item.fd >= 0 && ::fsync(item.fd) != 0 && errno != EINVAL)
            return R::failure(QStringLiteral("The copy couldn’t be flushed to the drive: %1.").arg(sysError(errno)));
    }
    // The parent folder holds the item's name, so it is synced too.
    if (::fsync(dir.fd) != 0 && errno != EINVAL)
        return R::failure(QStringLiteral("The copy couldn’t be flushed to the drive: %1.").arg(sysError(errno)));
    return R::success();
}

bool removeTree(const QString& path) { return removeEntry(QFile::encodeName(path)); }

} // namespace kv::TreeCopy
