/*
 * Lists an archive's entries by walking its headers with libarchive, and keeps the outcome for a
 * view. The file is opened once and its descriptor handed to libarchive, which works out
 * compression and format from the contents. Entries are all counted, but names are kept only up to
 * a limit. The ok flag is set only once a listing is complete, so a cancelled or broken walk
 * returns an empty, failed one, which the model turns into its error text.
 */
#include "ImportantItems/ArchiveListing.h"

#include "Platform/RegularFile.h"
#include "Platform/UniqueFd.h"

#include <QFile>
#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <unistd.h>
#include <fcntl.h>

namespace kv::ArchiveListing {

Listing list(const QString& path, const std::atomic<bool>* cancel)
{
    Listing out;
    std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(), &archive_read_free);
    if (!a)
        return out;
    archive_read_support_filter_all(a.get());
    archive_read_support_format_all(a.get());
    // A compressed file that is no archive (notes.txt.gz) is one entry.
    archive_read_support_format_raw(a.get());
    // Listing is a preview: it leaves the archive's "Last Opened" date alone.
    const UniqueFd fd = RegularFile::openForReading(path, nullptr, O_NOFOLLOW);
    // O_NOFOLLOW refuses a path whose last part is a symbolic link. libarchive does not close a
    // descriptor it is given, so UniqueFd must own it for the whole walk.
    if (fd.get() < 0 || archive_read_open_fd(a.get(), fd.get(), 64 * 1024) != ARCHIVE_OK)
        return out;
    archive_entry* entry = nullptr;
    while (true) {
        // Checked once per entry; the names gathered so far are dropped.
        if (cancel && cancel->load())
            return {};
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        // Result codes fall with severity, so a mere warning still leaves a usable entry and the
        // walk goes on.
        if (r < ARCHIVE_WARN)
            return {};
        if (archive_format(a.get()) == ARCHIVE_FORMAT_RAW) {
            // A raw stream has no names: call it after the file, less its
            // compression suffix. Plain uncompressed files are not archives.
            if (archive_filter_count(a.get()) <= 1)
                return {};
            out.count = 1;
            out.firstNames = {QFileInfo(path).completeBaseName()};
            out.ok = true;
            return out;
        }
        ++out.count;
        if (out.firstNames.size() < shownEntries) {
            const char* utf8 = archive_entry_pathname_utf8(entry);
            // A name that cannot be given as UTF-8 is decoded from its raw bytes instead.
            QString name = utf8 ? QString::fromUtf8(utf8) : QFile::decodeName(archive_entry_pathname(entry));
            if (archive_entry_filetype(entry) == AE_IFDIR && !name.endsWith(QLatin1Char('/')))
                name += QLatin1Char('/');
            out.firstNames << name;
        }
        archive_read_data_skip(a.get());
    }
    out.ok = true;
    return out;
}

} // namespace kv::ArchiveListing

namespace kv {

void ZipContentsModel::clearResult()
{
    m_error.clear();
    m_listing = {};
}

void ZipContentsModel::startLoad(const QString& path)
{
    // The path is captured by value, so the task does not depend on the caller's string.
    load([path](const std::atomic<bool>& cancel) { return ArchiveListing::list(path, &cancel); },
         [this](ArchiveListing::Listing listing) {
             if (listing.ok)
                 m_listing = std::move(listing);
             else
                 m_error = ArchiveListing::readError;
         });
}

QString ZipContentsModel::moreText() const
{
    // 53 entries give "...and 3 more"; 50 or fewer give an empty text.
    const qint64 more = m_listing.count - ArchiveListing::shownEntries;
    return more > 0 ? QStringLiteral("...and %1 more").arg(more) : QString();
}

} // namespace kv
