#include "support/DisplayWithWindowManager.h"
#include "support/QmlTestSupport.h"

#include <QFontMetricsF>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

namespace {

using MonoDigits = kvtest::QmlViewTest;

// Gray levels of the window's pixels in `box` (scene points), row by row.
QImage inkOf(const QImage& shot, const QRectF& box, qreal dpr)
{
    return shot.copy(QRectF(box.topLeft() * dpr, box.size() * dpr).toAlignedRect()).convertToFormat(QImage::Format_Grayscale8);
}

// Digits sit in cells of one width, so "11.1" and "44.4" take the same room;
// the letters after them are drawn as a plain text draws them, not one to
// a cell ("GB" read "G B" at 150 %): the unit looks exactly like the same
// words in a plain text at the same place. At 100 % and at 150 %.
TEST_F(MonoDigits, DigitsAreTabularAndLettersKeepTheirSpacing)
{
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        kvtest::rerunInChild({{"QT_SCALE_FACTOR", "1.5"}});
        if (HasFailure())
            return;
    }
    QQuickItem* root = show(R"(
        Rectangle {
            color: "black"
            MonoDigitsText { objectName: "narrow"; x: 10; y: 10; text: "11.1 GB left"; font: Theme.font(Theme.captionSize, Font.Medium) }
            MonoDigitsText { objectName: "wide"; x: 10; y: 40; text: "44.4 GB left"; font: Theme.font(Theme.captionSize, Font.Medium) }
            // The unit as a plain text draws it, placed where the digit text puts it.
            Text {
                objectName: "plain"
                y: 70
                textFormat: Text.PlainText
                text: " GB left"
                color: "white"
                font: Theme.font(Theme.captionSize, Font.Medium)
            }
        })",
                            QSizeF(240, 110));
    ASSERT_TRUE(root);
    auto* narrow = qobject_cast<QQuickItem*>(find("narrow"));
    auto* wide = qobject_cast<QQuickItem*>(find("wide"));
    auto* plain = qobject_cast<QQuickItem*>(find("plain"));
    ASSERT_TRUE(narrow && wide && plain);
    ASSERT_TRUE(kvtest::waitForStill(root));
    EXPECT_EQ(narrow->width(), wide->width()) << "digits of different widths";
    // The unit starts after "44.4": at the fifth character's place.
    QList<QQuickItem*> cells;
    for (QQuickItem* c : wide->childItems())
        if (!c->property("text").toString().isEmpty())
            cells << c;
    ASSERT_GE(cells.size(), 5);
    EXPECT_TRUE(cells[4]->property("text").toString().startsWith(" ")) << cells[4]->property("text").toString().toStdString();
    plain->setX(wide->x() + cells[4]->x());
    ASSERT_TRUE(kvtest::waitForFrame(&window));

    const QImage shot = window.grabWindow();
    const qreal dpr = qreal(shot.width()) / window.width();
    kvtest::saveShot(shot.scaled(shot.size() * 3), QStringLiteral("mono-digits-%1").arg(dpr));
    // The unit's part of the digit text, and the plain text, from the same x.
    const QRectF unit(plain->x(), 0, plain->width(), plain->height());
    const QImage inDigits = inkOf(shot, unit.translated(0, wide->y()), dpr);
    const QImage asPlain = inkOf(shot, unit.translated(0, plain->y()), dpr);
    ASSERT_EQ(inDigits.size(), asPlain.size());
    int differing = 0, lit = 0;
    for (int y = 0; y < asPlain.height(); ++y)
        for (int x = 0; x < asPlain.width(); ++x) {
            lit += asPlain.pixelColor(x, y).value() > 128;
            differing += std::abs(inDigits.pixelColor(x, y).value() - asPlain.pixelColor(x, y).value()) > 48;
        }
    ASSERT_GT(lit, 20) << "the plain text drew nothing";
    EXPECT_EQ(differing, 0) << "the unit is drawn otherwise than as text at scale " << dpr;
}

// The cells follow the font the text has now, however it came by it: given
// with the item, or changed afterwards in size, weight or both. A width
// measured once stayed that of the first font asked about, so a number
// drawn smaller stood apart ("8 9 3 KB left", "6 . 8 MB").
TEST_F(MonoDigits, CellsFollowEveryChangeOfTheFont)
{
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        kvtest::rerunInChild({{"QT_SCALE_FACTOR", "1.5"}});
        if (HasFailure())
            return;
    }
    QQuickItem* root = show(R"(
        Rectangle {
            color: "black"
            MonoDigitsText { objectName: "count"; x: 10; y: 10; text: "893 KB left"; font: Theme.font(Theme.captionSize, Font.Medium) }
            MonoDigitsText { objectName: "size"; x: 10; y: 50; text: "6.8 MB" }
        })",
                            QSizeF(300, 100));
    ASSERT_TRUE(root);
    // What each cell's width must be in the font the item has now.
    const auto expectCellsFitTheFont = [](QQuickItem* item, const char* when) {
        const QFontMetricsF metrics(item->property("font").value<QFont>());
        qreal digit = 0;
        for (const QChar d : QStringLiteral("0123456789"))
            digit = std::max(digit, metrics.horizontalAdvance(d));
        qreal total = 0;
        for (QQuickItem* cell : item->childItems()) {
            const QString glyphs = cell->property("text").toString();
            if (glyphs.isEmpty() || !cell->isVisible())
                continue;
            const bool isDigit = glyphs.size() == 1 && glyphs[0].isDigit();
            EXPECT_NEAR(cell->width(), isDigit ? digit : metrics.horizontalAdvance(glyphs), 0.5)
                << when << ": \"" << glyphs.toStdString() << "\" of \"" << item->property("text").toString().toStdString() << "\"";
            total += cell->width();
        }
        EXPECT_NEAR(item->width(), total, 0.5) << when;
    };
    struct Step {
        const char* when;
        int pixelSize;
        QFont::Weight weight;
    };
    for (const Step& step : {Step{"as built", 0, QFont::Normal}, Step{"larger", 22, QFont::Normal},
                             Step{"smaller and bold", 10, QFont::Bold}, Step{"back to the body size", 13, QFont::Medium}}) {
        for (const char* name : {"count", "size"}) {
            auto* item = qobject_cast<QQuickItem*>(find(name));
            ASSERT_TRUE(item);
            if (step.pixelSize > 0) {
                QFont font = item->property("font").value<QFont>();
                font.setPixelSize(step.pixelSize);
                font.setWeight(step.weight);
                item->setProperty("font", font);
            }
        }
        ASSERT_TRUE(kvtest::waitForStill(root));
        for (const char* name : {"count", "size"})
            expectCellsFitTheFont(qobject_cast<QQuickItem*>(find(name)), step.when);
    }
}

} // namespace
