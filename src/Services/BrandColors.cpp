/*
 * Turns hexadecimal colour text into a QColor. The text is trimmed at both ends, its leading hex
 * digits are read into one number, and the count of characters as a reader sees them picks how
 * that number is split into channels. Length and digits are judged apart, so a character that is
 * no hex digit still counts towards the length.
 */
#include "Services/BrandColors.h"

#include <QTextBoundaryFinder>

namespace kv {

namespace {

// Letters, marks and digits of any script, as an alphanumeric set counts them.
bool isAlphanumeric(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

int graphemeCount(const QString& s)
{
    // The finder starts at 0 and gives -1 once past the end, so empty text counts 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int n = 0;
    while (finder.toNextBoundary() > 0)
        ++n;
    return n;
}

} // namespace

QColor colorFromHex(const QString& text)
{
    // Code points rather than UTF-16 units, so a letter outside the basic plane is classified
    // whole.
    const QList<uint> cps = text.toUcs4();
    qsizetype b = 0, e = cps.size();
    while (b < e && !isAlphanumeric(cps.at(b)))
        ++b;
    while (e > b && !isAlphanumeric(cps.at(e - 1)))
        --e;
    const QString trimmed = QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()) + b, e - b);

    // Hexadecimal digits from the start, stopping at the first other character.
    quint64 v = 0;
    // "12G" stops with v = 0x12 but is still three long, so it gives red 0, green 17, blue 34.
    for (QChar c : trimmed) {
        const int d = hexDigit(c);
        if (d < 0)
            break;
        v = (v << 4) | quint64(d);
    }
    int a = 255, r = 0, g = 0, bl = 0;
    switch (graphemeCount(trimmed)) {
    case 3:
        // Times 17 doubles the digit: F (15) becomes 255, 8 becomes 136 (0x88).
        r = int((v >> 8) * 17);
        g = int(((v >> 4) & 0xF) * 17);
        bl = int((v & 0xF) * 17);
        break;
    case 6:
        r = int((v >> 16) & 0xFF);
        g = int((v >> 8) & 0xFF);
        bl = int(v & 0xFF);
        break;
    case 8:
        a = int((v >> 24) & 0xFF);
        r = int((v >> 16) & 0xFF);
        g = int((v >> 8) & 0xFF);
        bl = int(v & 0xFF);
        break;
    default:
        break;
    }
    return QColor::fromRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, bl, 255), qBound(0, a, 255));
}

} // namespace kv
