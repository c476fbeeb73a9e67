#include "support/DisplayWithWindowManager.h"
#include "support/QmlTestSupport.h"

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

} // namespace
