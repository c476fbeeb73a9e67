#pragma once

#include <QColor>
#include <QImage>
#include <QQuickImageProvider>
#include <QString>

// Symbol names as the screens use them ("trash", "internaldrive.fill" …),
// drawn with icons of the installed Papirus theme. The table lives in
// SymbolIcons.cpp and nowhere else.
namespace kv::SymbolIcons {

// Path of the theme icon, relative to the theme folder, that draws `symbol`;
// unknown names give the default icon's path.
QString iconFileFor(const QString& symbol);
// True when the table has a row for `symbol`.
bool isKnown(const QString& symbol);
// Every symbol name in the table.
QStringList knownSymbols();
// Absolute path of the icon file for `symbol` in an installed Papirus theme;
// empty when the theme is not installed.
QString resolvedFileFor(const QString& symbol);
// Every file the row of `symbol` draws from (its glyph, and its badge when it
// has one), resolved; an entry is empty when its file is missing.
QStringList filesFor(const QString& symbol);

// The symbol drawn in `color` into a square of `pixels`; a null image when
// no icon file could be read.
QImage render(const QString& symbol, const QColor& color, int pixels);
// The same, filled with a gradient from `from` at the top leading corner to
// `to` at the bottom trailing corner, or from the top to the bottom edge.
// A `weight` above QFont::Normal draws the strokes heavier, as a symbol set
// in a semibold or bold font is.
QImage render(const QString& symbol, const QColor& from, const QColor& to, int pixels, bool vertical = false,
              int weight = 400);

} // namespace kv::SymbolIcons

namespace kv {

// "image://symbol/<aarrggbb>/<name>": the symbol tinted in that colour;
// "image://symbol/<aarrggbb>-<aarrggbb>/<name>": filled with a diagonal gradient;
// "image://symbol/<colours>@<weight>/<name>": at a QFont weight (600 semibold).
class SymbolImageProvider : public QQuickImageProvider {
public:
    SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace kv
