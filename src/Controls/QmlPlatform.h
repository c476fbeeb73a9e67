#pragma once

#include <QObject>
#include <QVariant>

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
    Q_INVOKABLE QString emojiStyled(const QString& text, const QString& emojiFamily) const;
};


} // namespace kv
