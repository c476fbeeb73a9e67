/*
 * Converts file names between their raw form and one readable line, replacing one UTF-16 unit with
 * one mark, and back again by reading the original name beside the edited text.
 */
#include "Format/NameText.h"

#include <QList>

namespace kv::NameText {

namespace {

// A high surrogate needs a low one right after it, a low one a high one right before it; without
// that partner it is lone.
bool isLoneSurrogate(const QString& text, qsizetype i)
{
    const char16_t u = text.at(i).unicode();
    if (QChar::isHighSurrogate(u))
        return !(i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode()));
    if (QChar::isLowSurrogate(u))
        return !(i > 0 && QChar::isHighSurrogate(text.at(i - 1).unicode()));
    return false;
}

bool isLineBreak(char16_t u) { return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029; }

} // namespace

QString oneLine(const QString& name)
{
    QString out;
    out.reserve(name.size());
    // Goes by index because the surrogate test looks at the neighbours in `name`.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (isLineBreak(c.unicode()))
            out += lineBreakMark;
        else if (isLoneSurrogate(name, i))
            out += QChar(QChar::ReplacementCharacter);
        else
            out += c;
    }
    return out;
}

QString readable(const QString& name)
{
    // Works on a copy and swaps unit for unit, so the length `n` stays right throughout.
    QString out = name;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = out.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(out.at(i + 1).unicode())) {
            // Steps over the low half too, or the next round would take it for a lone one.
            ++i;
            continue;
        }
        if (QChar::isSurrogate(u))
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

QString fromOneLine(const QString& shown, const QString& original)
{
    // What each mark stood for in `original`, in order, for each kind of mark.
    QList<QChar> breaks, bytes;
    // A U+FFFD already in the name is queued along with the lone surrogates, because both look the
    // same when shown and the counts must agree.
    for (qsizetype i = 0; i < original.size(); ++i) {
        const QChar c = original.at(i);
        if (isLineBreak(c.unicode()))
            breaks << c;
        else if (isLoneSurrogate(original, i) || c == QChar(QChar::ReplacementCharacter))
            bytes << c;
    }
    QString out;
    out.reserve(shown.size());
    qsizetype nextBreak = 0, nextByte = 0;
    // With the original "a\nb\rc", the typed "x⏎b⏎c" takes LF for the first mark and CR for the
    // second. A U+FFFD beyond the queue stays as typed.
    for (const QChar c : shown) {
        if (QString(c) == lineBreakMark)
            out += nextBreak < breaks.size() ? breaks.at(nextBreak++) : QChar(u'\n');
        else if (c == QChar(QChar::ReplacementCharacter) && nextByte < bytes.size())
            out += bytes.at(nextByte++);
        else
            out += c;
    }
    return out;
}

} // namespace kv::NameText
