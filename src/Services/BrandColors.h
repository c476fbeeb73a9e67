#pragma once

#include <QColor>
#include <QObject>
#include <QString>

namespace kv {

// A colour from hexadecimal text: "RGB", "RRGGBB" or "AARRGGBB" (alpha
// first), with any non-alphanumeric characters at either end ignored ("#").
// Text that is none of these lengths gives opaque black; never fails.
QColor colorFromHex(const QString& text);

// The brand colours and the hex reader for QML (singleton "BrandColors").
class BrandColors : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor calmBlue READ calmBlue CONSTANT)
    Q_PROPERTY(QColor transparentTeal READ transparentTeal CONSTANT)
    Q_PROPERTY(QColor themePurple READ themePurple CONSTANT)
    Q_PROPERTY(QColor symlinkIndigo READ symlinkIndigo CONSTANT)
    Q_PROPERTY(QColor dangerRed READ dangerRed CONSTANT)
public:
    using QObject::QObject;
    static QColor calmBlue() { return colorFromHex(QStringLiteral("007AFF")); }
    static QColor transparentTeal() { return colorFromHex(QStringLiteral("4CD984")); }
    static QColor themePurple() { return colorFromHex(QStringLiteral("AF52DE")); }
    static QColor symlinkIndigo() { return colorFromHex(QStringLiteral("5E5CE6")); }
    static QColor dangerRed() { return colorFromHex(QStringLiteral("FF453A")); }
    Q_INVOKABLE QColor hex(const QString& text) const { return colorFromHex(text); }
};

} // namespace kv
