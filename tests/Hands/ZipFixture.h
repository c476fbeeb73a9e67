#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <archive.h>
#include <archive_entry.h>
#include <memory>

namespace kvtest {

// One entry of a zip built by writeZip: a file with content, a folder
// (name ending in "/"), or a symbolic link to `linkTarget`.
struct ZipEntry {
    QByteArray name;
    QByteArray content;
    QByteArray linkTarget;
};

// Writes a zip archive with exactly these entries (names unchecked, so
// hostile archives can be made).
inline bool writeZip(const QString& path, const QList<ZipEntry>& entries)
{
    std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(a.get());
    if (archive_write_open_filename(a.get(), path.toLocal8Bit().constData()) != ARCHIVE_OK)
        return false;
    for (const ZipEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.constData());
        if (!e.linkTarget.isEmpty()) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.linkTarget.constData());
            archive_entry_set_size(entry, 0);
        } else if (e.name.endsWith('/')) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_size(entry, 0);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, e.content.size());
        }
        archive_entry_set_perm(entry, 0644);
        archive_write_header(a.get(), entry);
        if (!e.content.isEmpty())
            archive_write_data(a.get(), e.content.constData(), size_t(e.content.size()));
        archive_entry_free(entry);
    }
    return archive_write_close(a.get()) == ARCHIVE_OK;
}

} // namespace kvtest
