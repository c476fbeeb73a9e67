// Draws every symbol of the symbol table at the sizes the screens use (10,
// 14, 16 and 28 pixels), white on the window background, with its name, to
// one PNG, so that a person can check that each one reads as what it means;
// only the names that <pattern> (a regular expression) matches when one is
// given ('\.fill' for the filled forms).
//
//   render_symbols <output.png> [<pattern>]
#include "Controls/SymbolIcons.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (app.arguments().size() < 2) {
        std::fprintf(stderr, "usage: render_symbols <output.png> [<pattern>]\n");
        return 2;
    }
    QStringList names = kv::SymbolIcons::knownSymbols();
    if (app.arguments().size() > 2)
        names = names.filter(QRegularExpression(app.arguments().at(2)));
    std::sort(names.begin(), names.end());
    const int cellWidth = 330, cellHeight = 40, columns = 4;
    const int rows = int((names.size() + columns - 1) / columns);
    QImage sheet(columns * cellWidth, rows * cellHeight, QImage::Format_ARGB32);
    sheet.fill(QColor(0x1e, 0x1e, 0x1e));
    QPainter p(&sheet);
    QFont font;
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(Qt::white);
    for (int i = 0; i < names.size(); ++i) {
        const int x = (i % columns) * cellWidth, y = (i / columns) * cellHeight;
        int at = x + 6;
        for (int size : {10, 14, 16, 28}) {
            p.drawImage(at, y + (cellHeight - size) / 2, kv::SymbolIcons::render(names.at(i), Qt::white, size));
            at += size + 8;
        }
        p.drawText(at + 4, y + cellHeight / 2 + 4, names.at(i));
    }
    p.end();
    return sheet.save(app.arguments().at(1)) ? 0 : 1;
}
