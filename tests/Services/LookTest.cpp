#include "Services/BrandColors.h"
#include "Services/FlowLayout.h"
#include "Controls/SymbolIcons.h"

#include <QColor>
#include <QFileInfo>
#include <cstring>
#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ColorFromHex, Cases)
{
    const struct { const char* text; int a, r, g, b; } cases[] = {
        {"#FF453A", 255, 255, 69, 58},   {"FF453A", 255, 255, 69, 58},  {" FF453A;", 255, 255, 69, 58},
        {"fff", 255, 255, 255, 255},     {"0F0", 255, 0, 255, 0},       {"80FF0000", 128, 255, 0, 0},
        {"FF000080", 255, 0, 0, 128},    {"12345", 255, 0, 0, 0},       {"", 255, 0, 0, 0},
        {"#", 255, 0, 0, 0},             {"12ZZZZ", 255, 0, 0, 18},     {"FF 00 00", 0, 0, 0, 255},
        {"#0F172A", 255, 15, 23, 42},    {"1a1a1a", 255, 26, 26, 26},
    };
    for (const auto& c : cases) {
        const QColor col = kv::colorFromHex(QString::fromUtf8(c.text));
        EXPECT_EQ(col.alpha(), c.a) << c.text;
        EXPECT_EQ(col.red(), c.r) << c.text;
        EXPECT_EQ(col.green(), c.g) << c.text;
        EXPECT_EQ(col.blue(), c.b) << c.text;
    }
}

TEST(ColorFromHex, TrimsOnlyNonAlphanumericsAndCountsCharacters)
{
    // Letters of other scripts are alphanumeric: they stay and count.
    EXPECT_EQ(kv::colorFromHex(QString::fromUtf8("fffé")), QColor(0, 0, 0));   // four characters
    EXPECT_EQ(kv::colorFromHex(QString::fromUtf8("«abc»")), QColor::fromRgb(170, 187, 204));
    EXPECT_EQ(kv::BrandColors::calmBlue(), QColor(0, 122, 255));
    EXPECT_EQ(kv::BrandColors::dangerRed(), QColor(255, 69, 58));
}

// A chip's padded box is its width plus the spacing after it; the chip stays
// on its row while that box ends within the width, and the height takes the
// last row's spacing below it.
TEST(FlowLayout, Positions)
{
    struct Case {
        const char* what;
        QList<QSizeF> sizes;
        qreal width;
        qreal padding;
        QList<QPointF> positions;
        qreal height;
    };
    const QSizeF chip(60, 20);
    const QList<Case> cases = {
        {"fits on one row, 8 apart", {chip, chip, chip}, 300, 0, {{0, 0}, {68, 0}, {136, 0}}, 28},
        {"three padded 50 in 140: a third would end at 150", {{42, 20}, {42, 20}, {42, 20}}, 140, 0,
         {{0, 0}, {50, 0}, {0, 28}}, 56},
        {"a padded box ending exactly at the width stays", {chip, {124, 20}}, 200, 0, {{0, 0}, {68, 0}}, 28},
        {"a fraction more wraps", {chip, {124.5, 20}}, 200, 0, {{0, 0}, {0, 28}}, 56},
        {"the chip's own edge fits, its spacing does not", {{709, 20}, {203, 20}}, 920, 0, {{0, 0}, {0, 28}}, 56},
        {"wider than the whole width: a row of its own, none empty above", {{500, 20}, chip}, 200, 0,
         {{0, 0}, {0, 28}}, 56},
        {"the chip after a wide one starts another row", {chip, {500, 30}, chip}, 200, 0,
         {{0, 0}, {0, 28}, {0, 66}}, 94},
        {"rows advance by the tallest chip of the row above", {chip, {60, 40}, chip}, 140, 0,
         {{0, 0}, {68, 0}, {0, 48}}, 76},
        {"nothing to lay out", {}, 200, 0, {}, 0},
        {"nothing to lay out, with a margin", {}, 200, 4, {}, 0},
        // Chips with a 4-point margin all round: 4 in from the corner, and the
        // last of a row wraps once its margin would cross the right edge.
        {"margins: the third crosses by one", {chip, chip, chip}, 203, 4, {{4, 4}, {72, 4}, {4, 32}}, 56},
        {"margins: the third ends at the edge", {chip, chip, chip}, 204, 4, {{4, 4}, {72, 4}, {140, 4}}, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = kv::FlowLayout::place(c.sizes, c.width, 8, c.padding);
        EXPECT_EQ(p.positions, c.positions);
        EXPECT_EQ(p.height, c.height);
    }
}

TEST(SymbolIcons, EveryNameDrawsAnInstalledIcon)
{
    if (kv::SymbolIcons::resolvedFileFor("trash").isEmpty())
        GTEST_SKIP() << "icon theme not installed";
    for (const char* name : {"gauge", "trash", "doc.badge.ellipsis", "doc.on.doc", "square.stack.3d.up.fill",
                             "bubbles.and.sparkles", "link", "externaldrive.fill", "internaldrive.fill",
                             "chart.pie.fill", "folder.badge.gearshape", "chart.line.uptrend.xyaxis", "app.badge",
                             "ant.fill", "ladybug.fill", "gearshape", "arrow.clockwise", "leaf", "leaf.fill",
                             "flask.fill", "folder", "doc", "photo", "film", "music.note", "doc.zipper",
                             "xmark.circle.fill", "checkmark.circle.fill", "magnifyingglass",
                             "exclamationmark.triangle.fill", "info.circle", "internaldrive", "doc.richtext",
                             "doc.text", "tablecells", "rectangle.split.3x1",
                             "chevron.left.forwardslash.chevron.right"})
        EXPECT_TRUE(kv::SymbolIcons::isKnown(name)) << name;
    for (const QString& name : kv::SymbolIcons::knownSymbols()) {
        // A misspelt file in the table would silently draw the default icon.
        for (const QString& file : kv::SymbolIcons::filesFor(name))
            EXPECT_FALSE(file.isEmpty()) << name.toStdString();
        const QImage img = kv::SymbolIcons::render(name, Qt::red, 32);
        ASSERT_FALSE(img.isNull()) << name.toStdString();
        bool drawn = false;
        for (int y = 0; y < img.height() && !drawn; ++y)
            for (int x = 0; x < img.width() && !drawn; ++x)
                drawn = qAlpha(img.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << name.toStdString();
    }
    // Unknown names fall back to the default icon rather than nothing.
    EXPECT_FALSE(kv::SymbolIcons::isKnown("no.such.symbol"));
    EXPECT_FALSE(kv::SymbolIcons::render("no.such.symbol", Qt::red, 16).isNull());
}

TEST(SymbolIcons, OpenAndClosedStatesDrawDifferentPictures)
{
    // A view that switches between these names shows a state change by them.
    const std::pair<const char*, const char*> pairs[] = {{"folder", "folder.fill"}};
    for (const auto& [closed, open] : pairs)
        EXPECT_NE(kv::SymbolIcons::render(closed, Qt::white, 28), kv::SymbolIcons::render(open, Qt::white, 28))
            << closed << " / " << open;
}

// A ".circle" name draws its mark inside a ring, never the bare mark.
TEST(SymbolIcons, CircledNamesDrawTheirRing)
{
    const std::pair<const char*, const char*> pairs[] = {{"arrow.uturn.backward", "arrow.uturn.backward.circle"},
                                                         {"checkmark", "checkmark.circle"}};
    for (const auto& [bare, circled] : pairs)
        EXPECT_NE(kv::SymbolIcons::render(bare, Qt::white, 28), kv::SymbolIcons::render(circled, Qt::white, 28))
            << bare << " / " << circled;
}

// Every row of the sidebar shows a picture of its own: two screens never
// share an icon.
TEST(SymbolIcons, SidebarRowsDrawDistinctPictures)
{
    if (kv::SymbolIcons::resolvedFileFor("trash").isEmpty())
        GTEST_SKIP() << "icon theme not installed";
    const char* rows[] = {"gauge", "trash", "doc.badge.ellipsis", "doc.on.doc", "square.stack.3d.up.fill",
                          "bubbles.and.sparkles", "link", "externaldrive.fill", "chart.pie.fill",
                          "folder.badge.gearshape", "chart.line.uptrend.xyaxis", "app.badge", "ant.fill",
                          "ladybug.fill", "gearshape"};
    for (const char* a : rows)
        for (const char* b : rows)
            if (std::strcmp(a, b) < 0)
                EXPECT_NE(kv::SymbolIcons::render(a, Qt::white, 32), kv::SymbolIcons::render(b, Qt::white, 32))
                    << a << " draws as " << b;
    // Sparkles are stars, not the wand that carries them.
    EXPECT_NE(kv::SymbolIcons::render("sparkles", Qt::white, 32), kv::SymbolIcons::render("wand.and.stars", Qt::white, 32));
}

// Ink runs met along a line through a symbol drawn at 32 pixels: along row
// `at`, or down column `at`.
int inkRuns(const char* name, Qt::Orientation along, int at)
{
    const QImage img = kv::SymbolIcons::render(name, Qt::white, 32);
    const int length = along == Qt::Horizontal ? img.width() : img.height();
    int runs = 0;
    bool inInk = false;
    for (int i = 0; i < length; ++i) {
        const QPoint p = along == Qt::Horizontal ? QPoint(i, at) : QPoint(at, i);
        const bool ink = qAlpha(img.pixel(p)) > 128;
        runs += ink && !inInk;
        inInk = ink;
    }
    return runs;
}

// The stacked-layers symbol shows three layers, one above the other: down
// its middle the ink is broken into three separate runs.
TEST(SymbolIcons, StackedLayersShowThreeLayers)
{
    EXPECT_EQ(inkRuns("square.stack.3d.up.fill", Qt::Vertical, 16), 3);
}

// How much of the square a symbol covers, in whole pixels.
double coverage(const QImage& img)
{
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += qAlpha(img.pixel(x, y)) / 255.0;
    return sum;
}

// A symbol asked for at a heavier weight is drawn with heavier strokes in
// the same colour: semibold covers more of its square than regular, bold
// more than semibold.
TEST(SymbolIcons, HeavierWeightsDrawHeavierStrokes)
{
    if (kv::SymbolIcons::resolvedFileFor("trash").isEmpty())
        GTEST_SKIP() << "icon theme not installed";
    kv::SymbolImageProvider provider;
    for (const QString name : {"gauge", "trash", "link", "square.stack.3d.up.fill"}) {
        SCOPED_TRACE(name.toStdString());
        QImage drawn[3];
        const char* weights[] = {"", "@600", "@700"};
        for (int i = 0; i < 3; ++i)
            drawn[i] = provider.requestImage(QStringLiteral("ff30d158%1/%2").arg(weights[i], name), nullptr, QSize(32, 32));
        EXPECT_GT(coverage(drawn[1]), coverage(drawn[0]) * 1.08);
        EXPECT_GT(coverage(drawn[2]), coverage(drawn[1]) * 1.03);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (qAlpha(drawn[2].pixel(x, y)) == 255)
                    ASSERT_EQ(QColor(drawn[2].pixel(x, y)), QColor(0x30, 0xd1, 0x58)) << x << "," << y;
    }
}

// Symbols the theme has only in part are composed whole: a mark on or in
// its base, a filled and an outlined form told apart.
TEST(SymbolIcons, ComposedSymbolsAreDrawnWhole)
{
    if (kv::SymbolIcons::resolvedFileFor("trash").isEmpty())
        GTEST_SKIP() << "icon theme not installed";
    const auto draw = [](const char* name) { return kv::SymbolIcons::render(name, Qt::white, 32); };
    // The mark changes the base's picture.
    const std::pair<const char*, const char*> marked[] = {
        {"checkmark.shield.fill", "shield.fill"},
        {"plus.circle.fill", "plus"},
        {"questionmark.folder", "folder"},
        {"hand.draw.fill", "hand.raised.fill"},
    };
    for (const auto& [symbol, base] : marked)
        EXPECT_NE(draw(symbol), draw(base)) << symbol << " draws as " << base;
    // A check cut out of a filled shield leaves less ink; a plus on a
    // filled disc, and a question mark inside a folder, more.
    EXPECT_LT(coverage(draw("checkmark.shield.fill")), coverage(draw("shield.fill")) - 20);
    EXPECT_GT(coverage(draw("plus.circle.fill")), coverage(draw("plus")) + 100);
    EXPECT_GT(coverage(draw("questionmark.folder")), coverage(draw("folder")) + 10);
    // A filled form covers more than its outline: far more for a plain
    // shape, less so for a thin one or one with holes (a hammer, a film strip).
    const struct {
        const char* solid;
        const char* outline;
        double ratio;
    } filled[] = {
        {"doc.fill", "doc", 1.4},       {"trash.fill", "trash", 1.4},
        {"leaf.fill", "leaf", 1.4},     {"externaldrive.fill", "externaldrive", 1.4},
        {"square.fill", "square", 1.2}, {"hammer.fill", "hammer", 1.05},
        {"film.fill", "film", 1.05},
    };
    for (const auto& f : filled)
        EXPECT_GT(coverage(draw(f.solid)), f.ratio * coverage(draw(f.outline))) << f.solid << " / " << f.outline;
    // The verification seal is a many-pointed badge, not the plain check disc.
    EXPECT_NE(draw("checkmark.seal.fill"), draw("checkmark.circle.fill"));
}

// Names for different things never share a picture: a photo is not the
// camera, a diagonal arrow not the upward one, a ringed warning not the
// triangle, a wide rectangle not the square, an archive box not a parcel,
// a photo before a tilted card not the lone photo, two chasing arrows not
// the single turning one.
TEST(SymbolIcons, DifferentThingsDrawDifferentPictures)
{
    if (kv::SymbolIcons::resolvedFileFor("trash").isEmpty())
        GTEST_SKIP() << "icon theme not installed";
    const std::pair<const char*, const char*> pairs[] = {
        {"photo.fill", "camera.fill"},
        {"arrow.up.right", "arrow.up"},
        {"exclamationmark.circle.fill", "exclamationmark.triangle.fill"},
        {"rectangle.fill", "square.fill"},
        {"archivebox", "shippingbox"},
        {"photo.on.rectangle.angled", "photo"},
        {"arrow.triangle.2.circlepath", "arrow.clockwise"},
        {"arrow.triangle.2.circlepath.circle.fill", "arrow.clockwise.circle.fill"},
        {"doc.on.doc.fill", "doc.on.doc"},
        {"exclamationmark.triangle", "exclamationmark.triangle.fill"},
        {"rectangle.split.3x1", "rectangle.fill.on.rectangle.fill"},
        {"rectangle.fill.on.rectangle.fill", "rectangle.on.rectangle.angled.fill"},
        {"photo.on.rectangle", "photo.on.rectangle.angled"},
    };
    for (const auto& [a, b] : pairs)
        EXPECT_NE(kv::SymbolIcons::render(a, Qt::white, 32), kv::SymbolIcons::render(b, Qt::white, 32))
            << a << " draws as " << b;
}

// The export and the save symbols are an arrow through the mouth of an open
// box, out of it or into it: upright and mirror-symmetric, with only the
// arrow's shaft or tip at the top, in the middle.
TEST(SymbolIcons, TheExportAndSaveSymbolsAreArrowsThroughAnOpenBox)
{
    for (const char* name : {"square.and.arrow.up", "square.and.arrow.down"}) {
        const QImage img = kv::SymbolIcons::render(name, Qt::white, 32).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(img.isNull()) << name;
        const int w = img.width();
        const int h = img.height();
        int ink = 0;
        int unmatched = 0;
        int top = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool here = qAlpha(img.pixel(x, y)) > 128;
                ink += here;
                unmatched += here != (qAlpha(img.pixel(w - 1 - x, y)) > 128);
                if (here && top < 0)
                    top = y;
            }
        ASSERT_GT(ink, 0) << name;
        EXPECT_LT(unmatched, ink / 10) << name << " is not symmetric";
        ASSERT_LT(top, h / 4) << name << ": nothing at the top";
        for (int x = 0; x < w; ++x)
            if (qAlpha(img.pixel(x, top + 1)) > 128)
                EXPECT_LE(qAbs(2 * x - (w - 1)), w / 4) << name << ": ink at the top beside the arrow, x " << x;
    }
}

// Every ".badge.plus" symbol carries the same plus in its corner.
TEST(SymbolIcons, PlusBadgesShowThePlus)
{
    if (kv::SymbolIcons::resolvedFileFor("trash").isEmpty())
        GTEST_SKIP() << "icon theme not installed";
    const QImage reference = kv::SymbolIcons::render("link.badge.plus", Qt::white, 32);
    const QRect corner(reference.width() * 5 / 8, reference.height() * 5 / 8, reference.width() * 3 / 8,
                       reference.height() * 3 / 8);
    for (const char* name : {"photo.badge.plus", "externaldrive.fill.badge.plus"})
        EXPECT_EQ(kv::SymbolIcons::render(name, Qt::white, 32).copy(corner), reference.copy(corner)) << name;
}

// The file-kind symbols of the file lists draw the shape their names say:
// a whole rounded square for an application, a page with lines and a table
// in outline beside their filled forms, a rectangle split in three panes.
TEST(SymbolIcons, FileKindSymbolsDrawTheirOwnShapes)
{
    if (kv::SymbolIcons::resolvedFileFor("trash").isEmpty())
        GTEST_SKIP() << "icon theme not installed";
    const auto draw = [](const char* name) { return kv::SymbolIcons::render(name, Qt::white, 32); };
    const QImage app = draw("app.fill");
    for (const QPoint p : {QPoint(16, 16), QPoint(8, 8), QPoint(24, 8), QPoint(8, 24), QPoint(24, 24)})
        EXPECT_EQ(qAlpha(app.pixel(p)), 255) << "app.fill has a gap at " << p.x() << "," << p.y();
    EXPECT_GT(coverage(draw("doc.text.fill")), 1.4 * coverage(draw("doc.text")));
    EXPECT_GT(coverage(draw("tablecells.fill")), 1.4 * coverage(draw("tablecells")));
    EXPECT_NE(draw("doc.text"), draw("doc"));
    EXPECT_NE(draw("doc.richtext"), draw("doc.text"));
    EXPECT_EQ(inkRuns("rectangle.split.3x1", Qt::Horizontal, 16), 4);
    EXPECT_NE(draw("rectangle.fill.on.rectangle.fill"), draw("rectangle.on.rectangle.angled.fill"));
}

// The demo badge's flask is solid: its body is full ink, not a tinted
// outline that reads as an empty flask at caption size.
TEST(SymbolIcons, FlaskFillIsSolid)
{
    const QImage img = kv::SymbolIcons::render("flask.fill", Qt::white, 32);
    for (const QPoint p : {QPoint(16, 22), QPoint(12, 26), QPoint(20, 26), QPoint(16, 16)})
        EXPECT_EQ(qAlpha(img.pixel(p)), 255) << p.x() << "," << p.y();
}

// A ".fill" symbol is its shape in solid ink: points inside the shape are
// ink and points around it, where a disc or a frame holding it would have
// ink, are not (the bolt is no disc with a bolt cut out, the checked square
// no outline, the box and the back card no wire frame).
TEST(SymbolIcons, FilledSymbolsAreSolidShapes)
{
    struct Case {
        const char* name;
        std::vector<QPoint> ink;
        std::vector<QPoint> empty;
    };
    const Case cases[] = {
        {"bolt.fill", {{15, 15}, {17, 8}, {20, 17}, {15, 24}}, {{3, 16}, {29, 16}, {14, 3}, {17, 29}, {6, 26}}},
        {"checkmark.square.fill", {{6, 26}, {26, 6}, {16, 5}, {5, 16}}, {{14, 20}}},
        {"shippingbox.fill", {{16, 9}, {9, 20}, {23, 20}}, {{2, 2}, {30, 30}}},
        {"rectangle.on.rectangle.angled.fill", {{20, 6}, {12, 20}}, {{2, 2}}},
    };
    for (const Case& c : cases) {
        const QImage img = kv::SymbolIcons::render(c.name, Qt::white, 32);
        ASSERT_FALSE(img.isNull()) << c.name;
        for (const QPoint p : c.ink)
            EXPECT_EQ(qAlpha(img.pixel(p)), 255) << c.name << " not ink at " << p.x() << "," << p.y();
        for (const QPoint p : c.empty)
            EXPECT_EQ(qAlpha(img.pixel(p)), 0) << c.name << " ink at " << p.x() << "," << p.y();
    }
}

// A symbol with a badge ("externaldrive.fill.badge.plus") is not drawn as
// its plain base ("externaldrive.fill"): the badge is what tells them apart.
TEST(SymbolIcons, EveryBadgedSymbolShowsItsBadge)
{
    if (kv::SymbolIcons::resolvedFileFor("trash").isEmpty())
        GTEST_SKIP() << "icon theme not installed";
    int checked = 0;
    for (const QString& name : kv::SymbolIcons::knownSymbols()) {
        const qsizetype at = name.indexOf(QLatin1String(".badge."));
        if (at < 0)
            continue;
        const QString base = name.left(at);
        ASSERT_TRUE(kv::SymbolIcons::isKnown(base)) << name.toStdString() << ": no base to tell it from";
        EXPECT_NE(kv::SymbolIcons::render(name, Qt::white, 32), kv::SymbolIcons::render(base, Qt::white, 32))
            << name.toStdString() << " draws as " << base.toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 10);
}

TEST(SymbolIcons, TintedInTheRequestedColour)
{
    if (kv::SymbolIcons::resolvedFileFor("trash").isEmpty())
        GTEST_SKIP() << "icon theme not installed";
    kv::SymbolImageProvider provider;
    QSize size;
    const QImage img = provider.requestImage("ff8000/trash", &size, QSize(24, 24));
    EXPECT_EQ(size, QSize(24, 24));
    int opaque = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() == 255) {
                ++opaque;
                EXPECT_EQ(c.rgb(), QColor(255, 128, 0).rgb());
            }
        }
    EXPECT_GT(opaque, 20);
    // Half-transparent colours keep their alpha.
    const QImage faded = provider.requestImage("66ffffff/trash", nullptr, QSize(24, 24));
    int maxAlpha = 0;
    for (int y = 0; y < faded.height(); ++y)
        for (int x = 0; x < faded.width(); ++x)
            maxAlpha = std::max(maxAlpha, faded.pixelColor(x, y).alpha());
    EXPECT_EQ(maxAlpha, 0x66);
}

} // namespace
