#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kvtest {

// Writes a PDF with one page per entry of `pages`, each page's lines drawn
// as text (searchable, as a word processor would write it).
void writePdf(const QString& path, const QList<QStringList>& pages);

// Writes a zip or tar archive with libarchive: `names` ending in "/" are
// folders, others small files. `format` is "zip", "7z", "tar", "tar.gz".
void writeArchive(const QString& path, const QString& format, const QStringList& names);

// The first `keep` bytes; `size` pseudo-random bytes from `seed`.
QByteArray truncated(const QByteArray& bytes, qsizetype keep);
QByteArray randomBytes(qsizetype size, quint32 seed);

// Writes a zip of the given files (name, contents).
void writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& files);
// A minimal Word (.docx) document whose body is `paragraphs`.
void writeDocx(const QString& path, const QStringList& paragraphs);

QByteArray readAll(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

} // namespace kvtest
