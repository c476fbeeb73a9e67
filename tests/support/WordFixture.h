#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace kvtest {

// The smallest Word 97 document that antiword and catdoc both read: one
// paragraph of `text` (Latin-1) in a compound file of a WordDocument stream
// (its file information block, the text) and a 1Table stream (the piece
// table, an empty style sheet and font table). Both streams are 4096 bytes so
// that neither lives in the compound file's small-stream area.
inline QByteArray wordDocument(const QString& text)
{
    constexpr quint32 end = 0xFFFFFFFE, free = 0xFFFFFFFF, fatSector = 0xFFFFFFFD;
    const auto put16 = [](QByteArray& b, int at, quint16 v) {
        b[at] = char(v & 0xFF);
        b[at + 1] = char(v >> 8);
    };
    const auto put32 = [&](QByteArray& b, int at, quint32 v) {
        put16(b, at, quint16(v & 0xFFFF));
        put16(b, at + 2, quint16(v >> 16));
    };
    const QByteArray paragraph = text.toLatin1() + '\r';

    QByteArray word(4096, '\0');
    put16(word, 0, 0xA5EC);    // wIdent
    put16(word, 2, 0x00C1);    // nFib: Word 97
    put16(word, 6, 0x0409);    // lid
    put16(word, 0x0A, 0x1200); // the table stream is 1Table; extended characters
    put16(word, 0x0C, 0x00BF); // nFibBack
    constexpr int textAt = 2048;
    put32(word, 0x18, textAt); // fcMin, fcMac: read by catdoc
    put32(word, 0x1C, quint32(textAt + paragraph.size()));
    put16(word, 32, 14);       // csw
    put16(word, 62, 22);       // cslw
    put32(word, 64, 4096);     // cbMac
    put32(word, 76, quint32(paragraph.size())); // ccpText
    put16(word, 152, 0x5D);    // cbRgFcLcb
    word.replace(textAt, paragraph.size(), paragraph);

    QByteArray table(4096, '\0');
    const auto place = [&](int index, int at, const QByteArray& bytes) {
        table.replace(at, bytes.size(), bytes);
        put32(word, 154 + index * 8, quint32(at));
        put32(word, 154 + index * 8 + 4, quint32(bytes.size()));
    };
    // One piece: all the text, 8-bit, at textAt.
    QByteArray clx(21, '\0');
    clx[0] = 2;
    put32(clx, 1, 16);
    put32(clx, 9, quint32(paragraph.size()));
    put32(clx, 15, quint32(textAt * 2) | 0x40000000);
    place(33, 0, clx);
    // A style sheet header of 18 bytes and one empty style.
    QByteArray styles(22, '\0');
    for (const auto& [at, v] : {std::pair{0, 18}, {2, 1}, {4, 10}, {6, 1}, {8, 15}, {10, 15}})
        put16(styles, at, quint16(v));
    place(1, 256, styles);
    place(15, 512, QByteArray(4, '\0')); // no fonts

    QByteArray header(512, '\0');
    header.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
    for (const auto& [at, v] : {std::pair{24, 0x3E}, {26, 3}, {28, 0xFFFE}, {30, 9}, {32, 6}})
        put16(header, at, quint16(v));
    for (const auto& [at, v] : {std::pair{44, 1u}, {48, 1u}, {56, 4096u}, {60, end}, {68, end}})
        put32(header, at, v);
    for (int i = 1; i < 109; ++i)
        put32(header, 76 + 4 * i, free);

    // Sector 0 is the allocation table, 1 the directory, 2-9 and 10-17 the streams.
    QByteArray fat(512, '\xFF');
    put32(fat, 0, fatSector);
    put32(fat, 4, end);
    for (int s = 2; s < 18; ++s)
        put32(fat, 4 * s, s == 9 || s == 17 ? end : quint32(s + 1));

    const auto entry = [&](const char16_t* name, int type, quint32 left, quint32 child, quint32 start, quint32 size) {
        QByteArray e(128, '\0');
        const QString n = QString::fromUtf16(name);
        for (int i = 0; i < n.size(); ++i)
            put16(e, 2 * i, n[i].unicode());
        put16(e, 64, quint16(2 * n.size() + 2));
        e[66] = char(type);
        e[67] = 1; // black
        put32(e, 68, left);
        put32(e, 72, free);
        put32(e, 76, child);
        put32(e, 116, start);
        put32(e, 120, size);
        return e;
    };
    const QByteArray directory = entry(u"Root Entry", 5, free, 1, end, 0) + entry(u"WordDocument", 2, 2, free, 2, 4096) +
                                 entry(u"1Table", 2, free, free, 10, 4096) + QByteArray(128, '\0');
    return header + fat + directory + word + table;
}

} // namespace kvtest
