/*
 * Turns plain text into rich text in one pass, with marked() cutting the text into pieces that
 * each go through escaped() along with the character before them.
 */
#include "Format/Markup.h"

namespace kv::Markup {

// Each input character is replaced once and the output is not read again, so the "&" of an
// inserted entity is not escaped a second time. "a  b" becomes "a &nbsp;b".
QString escaped(const QString& text, QChar before)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else if (c == u'"')
            out += QStringLiteral("&quot;");
        else if (c == u'\n')
            out += QStringLiteral("<br>");
        // Rich text folds runs of spaces; a file name keeps each of its own.
        else if (c == u' ' && (before == u' ' || before == u'\n'))
            out += QStringLiteral("&nbsp;");
        else
            out += c;
        before = c;
    }
    return out;
}

QString marked(const QString& text, const QList<QPair<int, int>>& ranges, const QString& style)
{
    QString out;
    int pos = 0;
    // The start of the text counts as following a line feed, so a leading space is kept.
    const auto before = [&](int at) { return at > 0 ? text[at - 1] : QChar(u'\n'); };
    for (const auto& [start, length] : ranges) {
        // A skipped range loses only its styling; its text goes out with the next plain piece.
        if (start < pos || start + length > text.size())
            continue;
        out += escaped(text.mid(pos, start - pos), before(pos));
        out += QStringLiteral("<span style=\"") + escaped(style) + QStringLiteral("\">") +
               escaped(text.mid(start, length), before(start)) + QStringLiteral("</span>");
        pos = start + length;
    }
    return out + escaped(text.mid(pos), before(pos));
}

} // namespace kv::Markup
