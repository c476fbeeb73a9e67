/*
 * Streams a zip through libarchive one entry at a time, so nothing is held whole in memory. Each
 * header is counted, its name normalised and its type and path checked before the disk is touched;
 * then the parent folders are made and the data blocks are written to the file. The entry count
 * and the byte total run across the whole archive. The first failure ends the extraction, leaving
 * earlier entries on disk.
 */
#include "Hands/HandPackArchive.h"

#include "Hands/HandModels.h"
#include "Platform/SysError.h"
#include "Format/ByteFormat.h"
#include "Platform/Paths.h"
#include "Platform/RegularFile.h"
#include "Platform/UniqueFd.h"

#include <QStringList>

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::HandPackArchive {

namespace {

using R = Result<void, QString>;

// Reads errno itself, so it must be called right after the failing system call, before anything
// else can change errno.
QString systemError(const QString& what, const QString& path)
{
    return QStringLiteral("%1 \"%2\": %3.").arg(what, path, sysError(errno));
}

// Makes every folder of `relative` below `root`, refusing any component that
// exists as something other than a real folder (a link, a file).
R makeFolders(const QString& root, const QStringList& components)
{
    QString path = root;
    for (const QString& c : components) {
        path = Paths::join(path, c);
        const QByteArray native = Paths::toNative(path);
        struct stat st {};
        // lstat looks at the name itself, where stat would follow a link and take its target for a
        // real folder. If lstat fails for whatever reason, mkdir below is tried and gives the
        // error to report.
        if (::lstat(native.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return R::failure(QStringLiteral("The archive uses \"%1\" both as a file and as a folder.").arg(c));
            continue;
        }
        if (::mkdir(native.constData(), 0700) != 0)
            return R::failure(systemError(QStringLiteral("Could not create the folder"), path));
    }
    return R::success();
}

} // namespace

Result<void, QString> extract(const QString& archivePath, const QString& destination, const Limits& limits)
{
    // Never waits on a named pipe chosen in the archive's place.
    QString why;
    // Closed after the archive that reads it, which leaves it open.
    const UniqueFd fd = RegularFile::openForReading(archivePath, &why);
    if (fd.get() < 0)
        return R::failure(QStringLiteral("The file is not a readable zip archive: %1.").arg(why));
    std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(a.get());
    if (archive_read_open_fd(a.get(), fd.get(), 64 * 1024) != ARCHIVE_OK)
        return R::failure(QStringLiteral("The file is not a readable zip archive: %1.")
                              .arg(QString::fromLocal8Bit(archive_error_string(a.get()))));

    int entries = 0;
    qint64 written = 0;
    archive_entry* entry = nullptr;
    int rc;
    // ARCHIVE_WARN still yields a usable entry, so the loop goes on. Any other code ends it and is
    // judged after the loop.
    while ((rc = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
        // Folders and repeated names count too. With a limit of 512, entry 512 is still unpacked
        // and entry 513 fails.
        if (++entries > limits.maxEntries)
            return R::failure(QStringLiteral("The archive holds more than %1 entries.").arg(limits.maxEntries));
        const char* rawName = archive_entry_pathname(entry);
        QString name = rawName ? QString::fromUtf8(rawName) : QString();
        // Repeated prefixes go as well: "././art/cat.png" becomes "art/cat.png".
        while (name.startsWith(QLatin1String("./")))
            name.remove(0, 2);
        const mode_t type = archive_entry_filetype(entry);
        const bool isFolder = type == AE_IFDIR;
        // Without this, "art/" would split into "art" and an empty component.
        if (isFolder && name.endsWith(QLatin1Char('/')))
            name.chop(1);
        // A hard link is asked for separately, because the file type alone need not reveal it.
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || type == AE_IFLNK)
            return R::failure(QStringLiteral("The archive holds a link (\"%1\"); a hand pack may hold only files "
                                             "and folders.").arg(name));
        // Must come before the name is split or joined to the destination: makeFolders checks what
        // exists on disk, not the spelling of a component.
        if (!HandFormats::isSafeRelativePath(name))
            return R::failure(QStringLiteral("The archive holds a path that leaves its folder (\"%1\").").arg(name));
        if (!isFolder && type != AE_IFREG)
            return R::failure(QStringLiteral("The archive holds \"%1\", which is not a file or a folder.").arg(name));

        QStringList components = name.split(QLatin1Char('/'));
        if (isFolder) {
            if (auto made = makeFolders(destination, components); !made)
                return made;
            continue;
        }
        // For "art/cat.png" this leaves "art" to be made; a name without a slash leaves an empty
        // list, and makeFolders then does nothing.
        const QString fileName = components.takeLast();
        if (auto made = makeFolders(destination, components); !made)
            return made;
        const QString target = Paths::join(destination, name);
        const QByteArray native = Paths::toNative(target);
        struct stat st {};
        if (::lstat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return R::failure(QStringLiteral("The archive uses \"%1\" both as a file and as a folder.").arg(fileName));
        // O_TRUNC keeps a shorter repeat of a name from ending in the tail of the earlier file.
        const UniqueFd file(::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        // Hides the archive's descriptor of the same name, so the writes below go to the entry's
        // file.
        const int fd = file.get();
        if (fd < 0)
            return R::failure(systemError(QStringLiteral("Could not write"), target));
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int drc;
        R outcome = R::success();
        while ((drc = archive_read_data_block(a.get(), &block, &size, &offset)) == ARCHIVE_OK || drc == ARCHIVE_WARN) {
            written += static_cast<qint64>(size);
            // The second test catches sparse entries: with a cap of 64,000,000, ten bytes at
            // offset 70,000,000 add only 10 to the total but would make the file too long.
            if (written > limits.maxBytes || offset + static_cast<qint64>(size) > limits.maxBytes) {
                outcome = R::failure(QStringLiteral("The archive unpacks to more than %1.")
                                         .arg(ByteFormat::file(limits.maxBytes)));
                break;
            }
            // Written at the block's own offset, since blocks may leave gaps between them. A short
            // write counts as a failure.
            if (::pwrite(fd, block, size, offset) != static_cast<ssize_t>(size)) {
                outcome = R::failure(systemError(QStringLiteral("Could not write"), target));
                break;
            }
        }
        // Only when nothing failed above: after a break drc still holds a good code, and the real
        // reason must not be overwritten.
        if (outcome.ok() && drc != ARCHIVE_EOF)
            outcome = R::failure(QStringLiteral("The archive is damaged: %1.")
                                     .arg(QString::fromLocal8Bit(archive_error_string(a.get()))));
        if (!outcome)
            return outcome;
    }
    // Tells the normal end of the archive from a header that could not be read.
    if (rc != ARCHIVE_EOF)
        return R::failure(QStringLiteral("The archive is damaged: %1.")
                              .arg(QString::fromLocal8Bit(archive_error_string(a.get()))));
    return R::success();
}

} // namespace kv::HandPackArchive
