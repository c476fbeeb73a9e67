/*
 * Turns sizes, key sequences and outside text into strings for QML, and installs the application's
 * tooltip in an engine. The text helpers escape through Markup; emojiStyled also cuts the text
 * into plain and emoji runs and escapes each run by itself. useAppToolTip works on the engine
 * instead and keeps its result there as a property.
 */
#include "Controls/QmlPlatform.h"

#include "Controls/DesaturatedArea.h"
#include "Controls/KeyedListModel.h"
#include "Format/ByteFormat.h"
#include "Format/Markup.h"

#include <QDebug>
#include <QKeySequence>
#include <QQmlComponent>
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
    // The text test must come before the number test: a string variant also counts as convertible
    // to int, so "Ctrl+S" would be read as standard key 0. A value of no fitting type leaves the
    // sequence empty.
    if (sequence.typeId() == QMetaType::QKeySequence)
        keys = sequence.value<QKeySequence>();
    else if (sequence.typeId() == QMetaType::QString)
        keys = QKeySequence(sequence.toString());
    else if (sequence.canConvert<int>())
        keys = QKeySequence(QKeySequence::StandardKey(sequence.toInt()));
    return keys.toString(QKeySequence::NativeText);
}

QString Format::escaped(const QString& text) const { return Markup::escaped(text); }

QString Format::marked(const QString& text, const QVariantList& ranges, const QString& style) const
{
    QList<QPair<int, int>> spans;
    for (const QVariant& range : ranges) {
        const QVariantList pair = range.toList();
        if (pair.size() == 2)
            spans.append({pair[0].toInt(), pair[1].toInt()});
    }
    return Markup::marked(text, spans, style);
}

namespace {

constexpr char32_t variationEmoji = 0xFE0F;
constexpr char32_t zeroWidthJoiner = 0x200D;
constexpr char32_t keycap = 0x20E3;

bool pictograph(char32_t c) { return c >= 0x1F000 && c <= 0x1FAFF; }
// Parts of an emoji that follow its first code point.
bool emojiTail(char32_t c) { return c == variationEmoji || c == keycap || (c >= 0x1F3FB && c <= 0x1F3FF); }

QString escapedRun(const QList<uint>& codes, qsizetype from, qsizetype to)
{
    // The escaper is also given the character before the run, a line feed at the start of the
    // text. A code point above 0xFFFF does not fit one QChar and is passed as 0.
    const QChar before = from > 0 ? QChar(char16_t(codes[from - 1] <= 0xFFFF ? codes[from - 1] : 0)) : QChar(u'\n');
    return Markup::escaped(QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()) + from, to - from), before);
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
        // For U+1F468 U+200D U+1F469 the first pass takes the pictograph and the joiner, the
        // second the other pictograph, so the run is 0 to 3. A joiner that ends the text stays
        // outside the run.
        while (starts(end)) {
            ++end;
            while (end < codes.size() && emojiTail(codes[end]))
                ++end;
            if (end + 1 < codes.size() && codes[end] == zeroWidthJoiner)
                ++end;
        }
        out += escapedRun(codes, plain, i);
        out += QStringLiteral("<span style=\"font-family:'%1'\">").arg(Markup::escaped(emojiFamily)) +
               escapedRun(codes, i, end) + QStringLiteral("</span>");
        // starts(i) held, so `end` is past `i` and the loop moves on.
        plain = i = end;
    }
    out += escapedRun(codes, plain, codes.size());
    return out;
}

bool useAppToolTip(QQmlEngine& engine)
{
    // The attached ToolTip keeps its shared instance in this engine property
    // and builds the style's own only when the property is empty.
    static const char* const shared = "_q_QQuickToolTip";
    if (engine.property(shared).value<QObject*>())
        return true;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Kestrelvault/src/Controls/AppToolTip.qml")));
    QObject* tip = component.create();
    if (!tip) {
        qWarning().noquote() << component.errorString();
        return false;
    }
    // create() leaves the object to its caller; as the engine's child it lives until the engine
    // goes.
    tip->setParent(&engine);
    engine.setProperty(shared, QVariant::fromValue(tip));
    return true;
}

} // namespace kv
