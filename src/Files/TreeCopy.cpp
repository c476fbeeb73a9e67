#include "Files/TreeCopy.h"

#include "Files/FaultHook.h"
#include "Platform/Paths.h"
#include "Platform/RegularFile.h"
#include "Platform/SysError.h"
#include "Platform/UniqueFd.h"
#include "Files/PermanentDelete.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFileInfo>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/time.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace kv::TreeCopy {

namespace {

QString lastName(const QByteArray& path)
{
    const int slash = path.lastIndexOf('/');
    return Paths::fromNative(slash < 0 ? path : path.mid(slash + 1));
}


// The names of a folder's entries in byte order, so that the copy and a later
// look at the source visit them in the same order.
bool listSorted(const QByteArray& folder, std::vector<QByteArray>& names, int& err)
{
    const UniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        err = errno;
        return false;
    }
    err = 0;
    names = PermanentDelete::entryNames(fd.get(), &err);
    if (err != 0)
        return false;
    std::sort(names.begin(), names.end());
    return true;
}

// One entry's identity and times, as the fingerprint takes them.
void addToFingerprint(QCryptographicHash& h, const QByteArray& relative, const struct stat& st)
{
    const qint64 fields[] = {
        qint64(st.st_mode & S_IFMT), qint64(st.st_dev),        qint64(st.st_ino),
        qint64(st.st_size),          qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec),
        qint64(st.st_ctim.tv_sec),   qint64(st.st_ctim.tv_nsec),
    };
    h.addData(relative);
    h.addData(QByteArrayView(reinterpret_cast<const char*>(fields), sizeof fields));
}

bool sameVersion(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

class Copier {
public:
    Copier(const ProgressFn& progress, const std::atomic<bool>* stop, QByteArray sourceRoot, QByteArray root)
        : m_progress(progress),
          m_stop(stop),
          m_sourceRoot(std::move(sourceRoot)),
          m_root(std::move(root)),
          m_fingerprint(QCryptographicHash::Sha1)
    {
    }

    // Whether this copy made the item at the destination's own path: only
    // then may a failed copy remove it.
    bool createdRoot() const { return m_createdRoot; }
    bool sourceChanged() const { return m_sourceChanged; }
    QByteArray fingerprint() const { return m_fingerprint.result(); }

    // Empty on success, else the message.
    QString copyEntry(const QByteArray& src, const QByteArray& dst)
    {
        if (stopped())
            return stoppedMessage();
        struct stat st;
        if (::lstat(src.constData(), &st) != 0)
            return failed(src, errno);
        addToFingerprint(m_fingerprint, src.mid(m_sourceRoot.size()), st);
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
        return QStringLiteral("“%1” is a device or socket, which can’t be copied to another drive.").arg(lastName(src));
    }

private:
    bool stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
    static QString stoppedMessage() { return QStringLiteral("The copy was stopped before it was complete."); }
    void made(const QByteArray& dst)
    {
        if (dst == m_root)
            m_createdRoot = true;
    }

    // Names the user's item: a path of the copy is shown by its source's name,
    // never by the copy's hidden working name.
    QString failed(const QByteArray& path, int err) const
    {
        QByteArray shown = path;
        if (path == m_root || path.startsWith(m_root + '/'))
            shown = m_sourceRoot + path.mid(m_root.size());
        return QStringLiteral("The item “%1” couldn’t be copied: %2.").arg(lastName(shown), sysError(err));
    }

    QString changed(const QByteArray& src)
    {
        m_sourceChanged = true;
        return QStringLiteral("“%1” changed while it was being copied.").arg(lastName(src));
    }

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

    // FAT and exFAT drives, the usual USB sticks, cannot hold Unix modes and
    // refuse them; the content is what the move must keep, so such a refusal
    // is not a failure. Any other error is.
    static bool copyMode(int fd, const struct stat& st)
    {
        if (::fchmod(fd, st.st_mode & 07777) == 0)
            return true;
        return errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP;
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

    static void copyTimes(int fd, const struct stat& st)
    {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        (void)::futimens(fd, times);
    }

    // Copies [from, to) of `in` to the same offsets of `out`; 0 or an errno.
    int copyRange(int in, int out, off_t from, off_t to, bool& useRange)
    {
        constexpr size_t kChunk = 16u << 20;
        while (from < to) {
            if (stopped())
                return ECANCELED;
            const size_t want = static_cast<size_t>(std::min<off_t>(to - from, off_t(kChunk)));
            ssize_t n = -1;
            if (useRange) {
                loff_t inOff = from, outOff = from;
                n = ::copy_file_range(in, &inOff, out, &outOff, want, 0);
                if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                              errno == EBADF || errno == EPERM)) {
                    useRange = false;
                    continue;
                }
            } else {
                if (!m_buffer)
                    m_buffer = std::make_unique<char[]>(kBufferSize);
                n = ::pread(in, m_buffer.get(), std::min(want, kBufferSize), from);
                for (ssize_t off = 0; n > 0 && off < n;) {
                    const ssize_t w = ::pwrite(out, m_buffer.get() + off, static_cast<size_t>(n - off), from + off);
                    if (w < 0) {
                        if (errno == EINTR)
                            continue;
                        return errno;
                    }
                    off += w;
                }
            }
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (n == 0)
                break;   // the file got shorter; the check after the copy says so
            from += n;
            report(n);
        }
        return 0;
    }

    QString copyFile(const QByteArray& src, const QByteArray& dst, const struct stat& st)
    {
        // A second name of a file already copied becomes a second name of its
        // copy, as it was in the source.
        if (st.st_nlink > 1) {
            const auto known = m_linked.find({st.st_dev, st.st_ino});
            if (known != m_linked.end()) {
                if (::link(known->second.constData(), dst.constData()) == 0) {
                    made(dst);
                    return {};
                }
                if (errno != EPERM && errno != EMLINK && errno != ENOTSUP && errno != EOPNOTSUPP)
                    return failed(dst, errno);
                // A drive without hard links gets a copy of its own.
            }
        }
        // A pipe put in the file's place since it was looked at is not waited on.
        UniqueFd in(RegularFile::openForReading(Paths::fromNative(src), nullptr, O_NOFOLLOW));
        if (in.get() < 0)
            return failed(src, errno);
        UniqueFd out(::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (out.get() < 0)
            return failed(dst, errno);
        made(dst);
#ifdef POSIX_FADV_SEQUENTIAL
        (void)::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
        bool useRange = true;
        const off_t size = st.st_size;
        int err = 0;
        // Fewer blocks than the size needs: the file has holes, and only its
        // data is copied, so the copy keeps them.
        bool sparse = off_t(st.st_blocks) * 512 < size;
        if (sparse) {
            off_t at = 0;
            while (at < size && err == 0) {
                const off_t data = ::lseek(in.get(), at, SEEK_DATA);
                if (data < 0) {
                    if (errno == ENXIO)
                        break;   // nothing but a hole up to the end
                    sparse = false;   // the file system cannot tell; copy it whole
                    break;
                }
                off_t hole = ::lseek(in.get(), data, SEEK_HOLE);
                if (hole < 0)
                    hole = size;
                err = copyRange(in.get(), out.get(), data, std::min(hole, size), useRange);
                at = hole;
            }
            if (err == 0 && sparse && ::ftruncate(out.get(), size) != 0)
                err = errno;
        }
        if (!sparse && err == 0)
            err = copyRange(in.get(), out.get(), 0, size, useRange);
        if (err == ECANCELED)
            return stoppedMessage();
        if (err != 0)
            return failed(useRange ? dst : src, err);
        // Anything written to the file while it was read makes it another
        // version than the one just copied.
        struct stat after;
        if (::fstat(in.get(), &after) != 0 || !sameVersion(st, after))
            return changed(src);
        copyAttributes(in.get(), out.get());
        copyOwner(out.get(), st);
        if (!copyMode(out.get(), st))
            return failed(dst, errno);
        copyTimes(out.get(), st);
        if (::close(out.release()) != 0)
            return failed(dst, errno);
        if (st.st_nlink > 1)
            m_linked.emplace(std::make_pair(st.st_dev, st.st_ino), dst);
        if (FaultHook::active())
            FaultHook::hit(QStringLiteral("copy.file"), Paths::fromNative(src));
        return {};
    }

    QString copyDir(const QByteArray& src, const QByteArray& dst, const struct stat& st)
    {
        // Owner-writable while it fills; its own mode is set at the end.
        if (::mkdir(dst.constData(), 0700) != 0)
            return failed(dst, errno);
        made(dst);
        std::vector<QByteArray> names;
        int readErr = 0;
        if (!listSorted(src, names, readErr))
            return failed(src, readErr);
        for (const QByteArray& name : names) {
            const QString err = copyEntry(src + '/' + name, dst + '/' + name);
            if (!err.isEmpty())
                return err;
        }
        UniqueFd d(::open(dst.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (d.get() < 0)
            return failed(dst, errno);
        {
            UniqueFd from(::open(src.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
            if (from.get() >= 0)
                copyAttributes(from.get(), d.get());
        }
        copyOwner(d.get(), st);
        if (!copyMode(d.get(), st))
            return failed(dst, errno);
        copyTimes(d.get(), st);
        return {};
    }

    static constexpr size_t kBufferSize = 4u << 20;
    ProgressFn m_progress;
    const std::atomic<bool>* m_stop = nullptr;
    QByteArray m_sourceRoot;
    QByteArray m_root;
    bool m_createdRoot = false;
    bool m_sourceChanged = false;
    qint64 m_copied = 0;
    std::unique_ptr<char[]> m_buffer;
    std::map<std::pair<dev_t, ino_t>, QByteArray> m_linked;
    QCryptographicHash m_fingerprint;
};

// The fingerprint of `path` as it stands now, in the copy's order; empty
// when an entry cannot be read.
void fingerprintEntry(QCryptographicHash& h, const QByteArray& root, const QByteArray& path, bool& ok)
{
    struct stat st;
    if (!ok || ::lstat(path.constData(), &st) != 0) {
        ok = false;
        return;
    }
    addToFingerprint(h, path.mid(root.size()), st);
    if (!S_ISDIR(st.st_mode))
        return;
    std::vector<QByteArray> names;
    int err = 0;
    if (!listSorted(path, names, err)) {
        ok = false;
        return;
    }
    for (const QByteArray& n : names)
        fingerprintEntry(h, root, path + '/' + n, ok);
}

QString compareEntry(const QByteArray& src, const QByteArray& cpy)
{
    struct stat a, b;
    if (::lstat(src.constData(), &a) != 0)
        return QStringLiteral("“%1” could not be read: %2.").arg(lastName(src), sysError(errno));
    if (::lstat(cpy.constData(), &b) != 0)
        return QStringLiteral("“%1” is missing from the copy.").arg(lastName(src));
    if ((a.st_mode & S_IFMT) != (b.st_mode & S_IFMT))
        return QStringLiteral("“%1” has the wrong kind in the copy.").arg(lastName(src));
    if (S_ISREG(a.st_mode) && a.st_size != b.st_size)
        return QStringLiteral("“%1” has %2 bytes in the copy instead of %3.")
            .arg(lastName(src))
            .arg(static_cast<qint64>(b.st_size))
            .arg(static_cast<qint64>(a.st_size));
    if (S_ISLNK(a.st_mode)) {
        char x[4096], y[4096];
        const ssize_t nx = ::readlink(src.constData(), x, sizeof x);
        const ssize_t ny = ::readlink(cpy.constData(), y, sizeof y);
        if (nx < 0 || nx != ny || std::memcmp(x, y, static_cast<size_t>(nx)) != 0)
            return QStringLiteral("The link “%1” points elsewhere in the copy.").arg(lastName(src));
    }
    if (S_ISDIR(a.st_mode)) {
        std::vector<QByteArray> names;
        int err = 0;
        if (!listSorted(src, names, err))
            return QStringLiteral("“%1” could not be read: %2.").arg(lastName(src), sysError(err));
        for (const QByteArray& n : names) {
            const QString why = compareEntry(src + '/' + n, cpy + '/' + n);
            if (!why.isEmpty())
                return why;
        }
    }
    return {};
}

} // namespace

bool entryExists(const QString& path)
{
    struct stat st;
    return ::lstat(Paths::toNative(path).constData(), &st) == 0;
}

Result<void, QString> copy(const QString& source, const QString& destination, const ProgressFn& progress,
                           const std::atomic<bool>* stop, SourceState* seen)
{
    using R = Result<void, QString>;
    const QByteArray src = Paths::toNative(source);
    const QByteArray dst = Paths::toNative(destination);
    if (entryExists(destination))
        return R::failure(QStringLiteral("“%1” already exists.").arg(QFileInfo(source).fileName()));
    Copier copier(progress, stop, src, dst);
    const QString err = copier.copyEntry(src, dst);
    if (seen) {
        seen->fingerprint = copier.fingerprint();
        seen->changedDuringCopy = copier.sourceChanged();
    }
    if (!err.isEmpty()) {
        // An item that appeared at the destination after the check above is
        // someone else's and stays.
        if (copier.createdRoot())
            removeTree(destination);
        return R::failure(err);
    }
    return R::success();
}

bool unchangedSince(const QString& source, const SourceState& seen)
{
    if (seen.fingerprint.isEmpty() || seen.changedDuringCopy)
        return false;
    const QByteArray root = Paths::toNative(source);
    QCryptographicHash h(QCryptographicHash::Sha1);
    bool ok = true;
    fingerprintEntry(h, root, root, ok);
    return ok && h.result() == seen.fingerprint;
}

Result<void, int> renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray a = Paths::toNative(from), b = Paths::toNative(to);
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
    const QString why = compareEntry(Paths::toNative(source), Paths::toNative(copyPath));
    if (!why.isEmpty())
        return Result<void, QString>::failure(why);
    return Result<void, QString>::success();
}

Result<void, QString> flush(const QString& path)
{
    using R = Result<void, QString>;
    const QByteArray p = Paths::toNative(path);
    // O_NOFOLLOW|O_PATH is not enough for syncfs; open the item or its folder.
    const QByteArray parent = Paths::toNative(QFileInfo(path).absolutePath());
    UniqueFd dir(::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return R::failure(QStringLiteral("The copy couldn’t be flushed to the drive: %1.").arg(sysError(errno)));
    if (::syncfs(dir.get()) != 0)
        return R::failure(QStringLiteral("The copy couldn’t be flushed to the drive: %1.").arg(sysError(errno)));
    {
        UniqueFd item(::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (item.get() >= 0 && ::fsync(item.get()) != 0 && errno != EINVAL)
            return R::failure(QStringLiteral("The copy couldn’t be flushed to the drive: %1.").arg(sysError(errno)));
    }
    if (::fsync(dir.get()) != 0 && errno != EINVAL)
        return R::failure(QStringLiteral("The copy couldn’t be flushed to the drive: %1.").arg(sysError(errno)));
    return R::success();
}

bool removeTree(const QString& path) { return PermanentDelete::remove(path).gone(); }

} // namespace kv::TreeCopy
