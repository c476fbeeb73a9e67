#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// PNG chunks written by hand, where Qt's writer chooses differently from
// what readers of the file expect.
namespace kv::PngChunks {

// Appends one chunk to `out`: its length, its four-letter type, the data
// and the CRC over type and data.
void appendChunk(QByteArray& out, const char* type, const unsigned char* data, quint32 length);

// `png` with one uncompressed text chunk (tEXt) for each key and value,
// placed right after the header chunk. Qt's writer stores a long value as a
// compressed zTXt, which the freedesktop thumbnail readers do not accept.
// Keys are 1 to 79 Latin-1 characters, values Latin-1 without NUL; empty
// when `png` is no PNG or a key or value does not fit.
QByteArray withTextChunks(const QByteArray& png, const QList<QPair<QByteArray, QByteArray>>& text);

} // namespace kv::PngChunks
