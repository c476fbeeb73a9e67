/*
 * Builds PNG chunks byte by byte and splices text chunks into an encoded PNG. withTextChunks
 * checks the signature and header type, gathers the chunks through appendChunk in a separate
 * buffer, then inserts them together, so one unfit entry gives an empty result, not a partly
 * tagged picture.
 */
#include "Platform/PngChunks.h"

#include <cstring>
#include <zlib.h>

namespace kv::PngChunks {

namespace {

void putU32(unsigned char* p, quint32 v)
{
    p[0] = uchar(v >> 24);
    p[1] = uchar(v >> 16);
    p[2] = uchar(v >> 8);
    p[3] = uchar(v);
}

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype kSignatureSize = 8;
// The signature, then IHDR: length, type, 13 bytes, CRC.
constexpr qsizetype kHeaderEnd = kSignatureSize + 4 + 4 + 13 + 4;

} // namespace

void appendChunk(QByteArray& out, const char* type, const unsigned char* data, quint32 length)
{
    unsigned char head[8];
    putU32(head, length);
    std::memcpy(head + 4, type, 4);
    quint32 crc = crc32(0, head + 4, 4);
    // Skipped for an empty chunk because zlib's crc32 given a null buffer returns its starting
    // value, losing the CRC of the type.
    if (length)
        crc = crc32(crc, data, length);
    unsigned char tail[4];
    putU32(tail, crc);
    out.append(reinterpret_cast<const char*>(head), 8);
    if (length)
        out.append(reinterpret_cast<const char*>(data), qsizetype(length));
    out.append(reinterpret_cast<const char*>(tail), 4);
}

QByteArray withTextChunks(const QByteArray& png, const QList<QPair<QByteArray, QByteArray>>& text)
{
    if (png.size() < kHeaderEnd || std::memcmp(png.constData(), kSignature, kSignatureSize) != 0 ||
        png.mid(kSignatureSize + 4, 4) != "IHDR")
        return {};
    QByteArray chunks;
    for (const auto& [key, value] : text) {
        if (key.isEmpty() || key.size() > 79 || key.contains('\0') || value.contains('\0'))
            return {};
        // The first NUL ends the key, so neither side may contain one: "Title" and "Cat" make 9
        // bytes.
        const QByteArray data = key + '\0' + value;
        appendChunk(chunks, "tEXt", reinterpret_cast<const unsigned char*>(data.constData()), quint32(data.size()));
    }
    QByteArray out = png;
    out.insert(kHeaderEnd, chunks);
    return out;
}

} // namespace kv::PngChunks
