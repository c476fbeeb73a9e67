#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kvtest {

// Writes a zip container holding the given entries (name, bytes).
bool writeZip(const QString& path, const QList<QPair<QByteArray, QByteArray>>& entries);
// Writes a real PDF, one page per text, whose text can be extracted.
void writePdf(const QString& path, const QStringList& pages);
// Writes a Word document (.docx) with one paragraph per text.
bool writeDocx(const QString& path, const QStringList& paragraphs);

} // namespace kvtest
