#include "Controls/QmlPlatform.h"

#include "Controls/DesaturatedArea.h"
#include "Controls/KeyedListModel.h"
#include "Format/ByteFormat.h"

#include <QKeySequence>
#include <QQmlEngine>

namespace kv {

QString Format::bytes(double bytes) const { return ByteFormat::file(static_cast<qint64>(bytes)); }

QString Format::bytesDefaultUnits(double bytes) const
{
    return ByteFormat::fileDefaultUnits(static_cast<qint64>(bytes));
}

QString Format::shortcut(const QVariant& sequence) const
{
    QKeySequence keys;
    if (sequence.typeId() == QMetaType::QKeySequence)
        keys = sequence.value<QKeySequence>();
    else if (sequence.typeId() == QMetaType::QString)
        keys = QKeySequence(sequence.toString());
    else if (sequence.canConvert<int>())
        keys = QKeySequence(QKeySequence::StandardKey(sequence.toInt()));
    return keys.toString(QKeySequence::NativeText);
}

namespace {

constexpr char32_t variationEmoji = 0xFE0F;
constexpr char32_t zeroWidthJoiner = 0x200D;
constexpr char32_t keycap = 0x20E3;

bool pictograph(char32_t c) { return c >= 0x1F000 && c <= 0x1FAFF; }
// Parts of an emoji that follow its first code point.
bool emojiTail(char32_t c) { return c == variationEmoji || c == keycap || (c >= 0x1F3FB && c <= 0x1F3FF); }

QString escaped(const QList<uint>& codes, qsizetype from, qsizetype to)
{
    QString out;
    for (qsizetype i = from; i < to; ++i) {
        const char32_t c = codes[i];
        if (c == U'&')
            out += QStringLiteral("&amp;");
        else if (c == U'<')
            out += QStringLiteral("&lt;");
        else if (c == U'>')
            out += QStringLiteral("&gt;");
        else if (c == U'\n')
            out += QStringLiteral("<br>");
        // Rich text folds runs of spaces; a file name keeps each of its own.
        else if (c == U' ' && (i == 0 || codes[i - 1] == U' ' || codes[i - 1] == U'\n'))
            out += QStringLiteral("&nbsp;");
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

} // namespace

QString Format::emojiStyled(const QString& text, const QString& emojiFamily) const
{
    const QList<uint> codes = text.toUcs4();
    QString out;
    qsizetype plain = 0;
    // A pictograph, or any sign that asks for the emoji picture.
    const auto starts = [&](qsizetype i) {
        return i < codes.size() && (pictograph(codes[i]) || (i + 1 < codes.size() && codes[i + 1] == variationEmoji));
    };
    for (qsizetype i = 0; i < codes.size();) {
        if (!starts(i)) {
            ++i;
            continue;
        }
        // Emoji side by side (the two letters of a flag, a joined family)
        // stay in one run, so they are shaped together.
        qsizetype end = i;
        while (starts(end)) {
            ++end;
            while (end < codes.size() && emojiTail(codes[end]))
                ++end;
            if (end + 1 < codes.size() && codes[end] == zeroWidthJoiner)
                ++end;
        }
        out += escaped(codes, plain, i);
        out += QStringLiteral("<span style=\"font-family:'%1'\">").arg(emojiFamily.toHtmlEscaped()) +
               escaped(codes, i, end) + QStringLiteral("</span>");
        plain = i = end;
    }
    out += escaped(codes, plain, codes.size());
    return out;
}

} // namespace kv
