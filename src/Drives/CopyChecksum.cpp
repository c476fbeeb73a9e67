#include "Drives/CopyChecksum.h"

#include "Files/FileWalker.h"
#include "Platform/Background.h"
#include "Platform/SysError.h"
#include "Platform/Paths.h"
#include "Platform/RegularFile.h"
#include "Platform/UniqueFd.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kv::CopyChecksum {

namespace {

struct Digest {
    QByteArray sha;
    QString error;
};

Digest digestOf(const QString& path, bool dropCache, qint64* counted, const std::function<void(qint64)>& progress,
                const std::atomic<bool>* stop)
{
    Digest d;
    const UniqueFd file(RegularFile::openForReading(path, &d.error, O_NOFOLLOW));
    const int fd = file.get();
    if (fd < 0)
        return d;
    if (dropCache)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // BLAKE2b: a cryptographic checksum several times faster than SHA-256 here.
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    std::vector<char> buffer(1 << 20);
    for (;;) {
        if (stop && stop->load()) {
            d.error = QStringLiteral("stopped");
            break;
        }
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            d.error = sysError(errno);
            break;
        }
        if (n == 0) {
            d.sha = hash.result();
            break;
        }
        hash.addData(QByteArrayView(buffer.data(), n));
        if (counted) {
            *counted += n;
            if (progress)
                progress(*counted);
        }
    }
    return d;
}

} // namespace

Result<void, QString> compare(const QString& source, const QString& copy, const std::function<void(qint64)>& progress,
                              const std::atomic<bool>* stop)
{
    using R = Result<void, QString>;
    QStringList files;   // below `source`, relative; "" for a file source
    WalkOptions options;
    options.threads = 1;
    options.cancel = stop;
    QMutex lock;
    options.visit = [&](const WalkEntry& e) {
        if (!e.isRegular)
            return;
        QMutexLocker locked(&lock);
        files << (e.depth == 0 ? QString() : e.path.mid(source.size() + 1));
    };
    const WalkTotals totals = FileWalker::walk(source, options);
    if (totals.rootMissing)
        return R::failure(QStringLiteral("%1 can’t be read").arg(source));
    if (totals.unreadable > 0)
        return R::failure(QStringLiteral("parts of %1 can’t be read").arg(source));
    qint64 checked = 0;
    for (const QString& rel : files) {
        const QString a = rel.isEmpty() ? source : Paths::join(source, rel);
        const QString b = rel.isEmpty() ? copy : Paths::join(copy, rel);
        // The two files are read at once, each from its own drive.
        Digest original;
        Digest copied;
        forkJoin(2, [&](int i) {
            if (i == 0)
                original = digestOf(a, false, &checked, progress, stop);
            else
                copied = digestOf(b, true, nullptr, {}, stop);
        });
        if (!original.error.isEmpty())
            return R::failure(QStringLiteral("%1 can’t be read: %2").arg(a, original.error));
        if (!copied.error.isEmpty())
            return R::failure(QStringLiteral("%1 can’t be read: %2").arg(b, copied.error));
        if (original.sha != copied.sha)
            return R::failure(QStringLiteral("%1 differs from its original").arg(b));
    }
    if (stop && stop->load())
        return R::failure(QStringLiteral("stopped"));
    return R::success();
}

} // namespace kv::CopyChecksum
