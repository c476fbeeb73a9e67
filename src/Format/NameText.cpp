#include "Format/NameText.h"

#include <QList>

namespace kv::NameText {

QString oneLine(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029)
            out += lineBreakMark;
        else
            out += c;
    }
    return out;
}

QString readable(const QString& name)
{
    QString out = name;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = out.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(out.at(i + 1).unicode())) {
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
    QList<QChar> stoodFor;
    for (const QChar c : original)
        if (oneLine(QString(c)) == lineBreakMark)
            stoodFor << c;
    QString out;
    out.reserve(shown.size());
    qsizetype next = 0;
    for (const QChar c : shown) {
        if (QString(c) == lineBreakMark)
            out += next < stoodFor.size() ? stoodFor.at(next++) : QChar(u'\n');
        else
            out += c;
    }
    return out;
}

} // namespace kv::NameText
