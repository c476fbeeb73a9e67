/*
 * Produces the files the preview tests read: PDFs painted with Qt, archives written through
 * libarchive, a small Word document and raw bytes. writeDocx only builds XML and leaves the
 * packing to writeZip. The archive and byte writers throw std::runtime_error when the target
 * cannot be opened, whereas readAll answers that with an empty array.
 */
#include "PreviewFixtures.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <archive.h>
#include <archive_entry.h>
#include <stdexcept>

namespace kvtest {

void writePdf(const QString& path, const QList<QStringList>& pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dots per inch one painter unit is one point, so the positions and the 14 pixel font
    // below are in points.
    writer.setResolution(72);
    // Declared after the writer, so it is destroyed first and finishes the document while the
    // writer still exists.
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    painter.setFont(font);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // The writer already starts on a first page; a call for page 0 would put a blank one in
        // front.
        if (p > 0)
            writer.newPage();
        // This is the text's baseline, so lines land at 60, 84, 108 and so on, with no wrapping or
        // page break.
        int y = 60;
        for (const QString& line : pages.at(p)) {
            painter.drawText(50, y, line);
            y += 24;
        }
    }
}

void writeArchive(const QString& path, const QString& format, const QStringList& names)
{
    archive* a = archive_write_new();
    if (format == QLatin1String("zip"))
        archive_write_set_format_zip(a);
    else if (format == QLatin1String("7z"))
        archive_write_set_format_7zip(a);
    else {
        // Any other format name ends up here as plain tar; "tar.gz" is the same tar with a gzip
        // filter on top.
        archive_write_set_format_pax_restricted(a);
        if (format == QLatin1String("tar.gz"))
            archive_write_add_filter_gzip(a);
    }
    // Format and filter have to be set before the archive is opened.
    if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK)
        throw std::runtime_error("cannot write archive");
    for (const QString& name : names) {
        archive_entry* e = archive_entry_new();
        const QByteArray utf8 = name.toUtf8();
        archive_entry_set_pathname(e, utf8.constData());
        const bool dir = name.endsWith(QLatin1Char('/'));
        archive_entry_set_filetype(e, dir ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(e, dir ? 0755 : 0644);
        // A file's content is its own name: "f7.txt" holds those 6 bytes. Folders stay empty.
        const QByteArray body = dir ? QByteArray() : utf8;
        // The size must be known before the header is written, since tar stores it there, ahead of
        // the data.
        archive_entry_set_size(e, body.size());
        archive_write_header(a, e);
        if (!body.isEmpty())
            archive_write_data(a, body.constData(), size_t(body.size()));
        archive_entry_free(e);
    }
    // Closing writes the archive's ending, such as the zip central directory, without which
    // readers could not list the entries.
    archive_write_close(a);
    archive_write_free(a);
}

void writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& files)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK)
        throw std::runtime_error("cannot write zip");
    for (const auto& [name, body] : files) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.toUtf8().constData());
        // Unlike in writeArchive, a name ending in a slash gets no special treatment: every entry
        // is a regular file.
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, body.size());
        archive_write_header(a, e);
        archive_write_data(a, body.constData(), size_t(body.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

void writeDocx(const QString& path, const QStringList& paragraphs)
{
    QByteArray body;
    // Escaping keeps the XML well formed: "a<b" goes in as "a&lt;b".
    for (const QString& p : paragraphs)
        body += "<w:p><w:r><w:t>" + p.toHtmlEscaped().toUtf8() + "</w:t></w:r></w:p>";
    writeZip(path,
             {{"[Content_Types].xml",
               "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
               "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
              {"word/document.xml",
               "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
               "main\"><w:body>" + body + "</w:body></w:document>"}});
}

// A `keep` beyond the end returns the bytes whole.
QByteArray truncated(const QByteArray& bytes, qsizetype keep) { return bytes.left(keep); }

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator gen(seed);
    // Left uninitialized because the loop fills every position, each with a value from 0 to 255.
    // The same seed repeats the same bytes.
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(gen.bounded(256));
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // An unreadable file and an empty one give the same result, so callers cannot tell them apart.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // WriteOnly empties an existing file first, so nothing of a longer earlier content remains.
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write fixture");
    f.write(bytes);
}

} // namespace kvtest
