#pragma once

#include <QObject>
#include <QVariant>

class QQmlEngine;

namespace kv {

// Formatting helpers for QML; every size text goes through ByteFormat.
class Format : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString bytes(double bytes) const;
    Q_INVOKABLE QString bytesDefaultUnits(double bytes) const;
    // A key sequence (text or standard key) as the platform writes it in menus.
    Q_INVOKABLE QString shortcut(const QVariant& sequence) const;
    // `text` as rich text whose emoji are set in `emojiFamily`: the text
    // font draws a few of them (a warning sign) in its own monochrome glyph,
    // though the text asks for the colour picture.
    // `text` as styled or rich text that reads literally (Markup::escaped):
    // the one door for outside text into a Text that is not PlainText.
    Q_INVOKABLE QString escaped(const QString& text) const;
    // `text` escaped, each [start, length] of `ranges` in a span of `style`.
    Q_INVOKABLE QString marked(const QString& text, const QVariantList& ranges, const QString& style) const;
    Q_INVOKABLE QString emojiStyled(const QString& text, const QString& emojiFamily) const;
};

// Makes AppToolTip the one tooltip that `ToolTip.text` and `ToolTip.show()`
// open in `engine`, in place of the style's, which reads its text as markup.
// Call it before any tooltip is shown; false when AppToolTip cannot be built.
bool useAppToolTip(QQmlEngine& engine);

} // namespace kv
