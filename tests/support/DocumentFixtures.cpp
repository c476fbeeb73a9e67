/*
 * Builds small documents at test time. writeZip packs named byte blocks through libarchive, and
 * writeDocx wraps its paragraphs in XML and hands them to writeZip; writePdf stands apart and
 * paints with Qt.
 */
#include "support/DocumentFixtures.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace kvtest {

bool writeZip(const QString& path, const QList<QPair<QByteArray, QByteArray>>& entries)
{
    // The deleter frees the archive on the early return too.
    std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(a.get());
    if (archive_write_open_filename(a.get(), QFile::encodeName(path).constData()) != ARCHIVE_OK)
        return false;
    for (const auto& [name, data] : entries) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The size belongs to the header, so it is set before the header and data are written.
        archive_entry_set_size(e, data.size());
        archive_write_header(a.get(), e);
        archive_write_data(a.get(), data.constData(), size_t(data.size()));
        archive_entry_free(e);
    }
    // Closing writes the zip's central directory, which readers need to find the entries.
    return archive_write_close(a.get()) == ARCHIVE_OK;
}

void writePdf(const QString& path, const QStringList& pages)
{
    QPdfWriter writer(path);
    QPainter p(&writer);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(12);
    p.setFont(f);
    for (int i = 0; i < pages.size(); ++i) {
        // A new writer already has its first page, so three texts need two newPage calls.
        if (i > 0)
            writer.newPage();
        p.drawText(QPointF(200, 400), pages[i]);
    }
}

bool writeDocx(const QString& path, const QStringList& paragraphs)
{
    QByteArray body;
    // Escaping keeps the XML well formed: "a < b" is stored as "a &lt; b".
    for (const QString& p : paragraphs)
        body += "<w:p><w:r><w:t>" + p.toHtmlEscaped().toUtf8() + "</w:t></w:r></w:p>";
    return writeZip(path, {{"[Content_Types].xml", "<Types/>"},
                           {"word/document.xml",
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://schemas."
                            "openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + body + "</w:body></w:document>"}});
}

} // namespace kvtest
