#include "Affiliate/HandCreatorModel.h"
#include "Affiliate/ImageProcessingService.h"
#include "Hands/HandPackService.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// A photo of one of the built-in hands on a busy, non-skin background, and
// the hand's own outline as the expected mask.
struct HandPhoto {
    QImage photo;
    QImage truth;
};

HandPhoto handPhoto(const QString& id, QSize size = {480, 640})
{
    const QImage hand = HandPackService::shared().getHandImage(*HandPackService::shared().getHand(id));
    HandPhoto p;
    p.photo = QImage(size, QImage::Format_RGB32);
    QPainter painter(&p.photo);
    QLinearGradient ground(0, 0, size.width(), size.height());
    ground.setColorAt(0, QColor(40, 90, 160));
    ground.setColorAt(1, QColor(30, 140, 110));
    painter.fillRect(p.photo.rect(), ground);
    for (int i = 0; i < 40; ++i)
        painter.fillRect(QRect((i * 97) % size.width(), (i * 53) % size.height(), 30, 18),
                         QColor(20 + (i * 37) % 60, 60 + (i * 23) % 90, 120 + (i * 11) % 100));
    const QRect place((size.width() - hand.width()) / 2, (size.height() - hand.height()) / 2, hand.width(), hand.height());
    painter.drawImage(place, hand);
    painter.end();
    p.truth = QImage(size, QImage::Format_Grayscale8);
    p.truth.fill(0);
    for (int y = 0; y < hand.height(); ++y)
        for (int x = 0; x < hand.width(); ++x)
            if (qAlpha(hand.pixel(x, y)) > 128)
                p.truth.setPixel(place.x() + x, place.y() + y, qRgb(255, 255, 255));
    return p;
}

double agreement(const QImage& cutout, const QImage& truth)
{
    qint64 both = 0, either = 0;
    for (int y = 0; y < truth.height(); ++y)
        for (int x = 0; x < truth.width(); ++x) {
            const bool a = qAlpha(cutout.pixel(x, y)) > 128;
            const bool b = qGray(truth.pixel(x, y)) > 128;
            both += a && b;
            either += a || b;
        }
    return either ? double(both) / either : 1.0;
}

} // namespace

TEST(BackgroundRemoval, CutsAGeneratedHandOutAtThePhotosSize)
{
    const HandPhoto p = handPhoto("hand_woman");
    double last = -1;
    bool rising = true;
    const auto result = ImageProcessingService::removeBackground(p.photo, [&](double v) {
        rising = rising && v >= last;
        last = v;
    });
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().size(), p.photo.size());
    EXPECT_TRUE(rising);
    EXPECT_DOUBLE_EQ(last, 1.0);
    EXPECT_GT(agreement(result.value(), p.truth), 0.7);
    EXPECT_EQ(qAlpha(result.value().pixel(5, 5)), 0) << "the corner is background";
}

TEST(BackgroundRemoval, ClearAreasStayClearAndBadInputFails)
{
    QImage clear(200, 300, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const auto empty = ImageProcessingService::removeBackground(clear);
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.value().size(), clear.size());
    EXPECT_EQ(qAlpha(empty.value().pixel(100, 150)), 0);

    // Only a missing mask is an error: a strip or a single pixel is cut too.
    for (const QSize size : {QSize(1000, 6), QSize(6, 1000), QSize(1, 1)}) {
        QImage strip(size, QImage::Format_ARGB32);
        strip.fill(QColor(200, 150, 120));
        const auto cut = ImageProcessingService::removeBackground(strip);
        ASSERT_TRUE(cut.ok()) << size.width() << "x" << size.height();
        EXPECT_EQ(cut.value().size(), size);
    }

    EXPECT_EQ(ImageProcessingService::removeBackground(QImage()).error(),
              ImageProcessingService::ProcessingError::InvalidImage);
    std::atomic_bool stop{true};
    EXPECT_EQ(ImageProcessingService::removeBackground(handPhoto("hand_man").photo, {}, &stop).error(),
              ImageProcessingService::ProcessingError::Cancelled);
}

// Each case starts from a data folder without the user's hands, read by a
// hand store of its own.
class HandCreatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(Paths::join(Paths::dataFolder(), "HandPacks")).removeRecursively();
        hands = std::make_unique<HandPackService>();
    }
    std::unique_ptr<HandPackService> hands;
    HandCreatorModel::Services services() const { return {hands.get()}; }
};

TEST_F(HandCreatorTest, ANewSheetStartsFromTheDefaults)
{
    HandCreatorModel m(services(), nullptr);
    m.open("");
    EXPECT_EQ(m.title(), "Hand Creator");
    EXPECT_EQ(m.property("handName").toString(), "My New Hand");
    EXPECT_DOUBLE_EQ(m.property("scale").toDouble(), 0.6);
    EXPECT_FALSE(m.hasWorkingImage());
    EXPECT_EQ(m.saveHand(), "") << "nothing to save yet";

    HandCreatorModel missing(services(), nullptr);
    missing.open("custom_GONE");
    EXPECT_EQ(missing.title(), "Edit Hand");
    EXPECT_EQ(missing.errorMessage(),
              "Could not load edit data for ID: custom_GONE. The source files might be missing.");
    missing.setPhoto(handPhoto("hand_man").photo);
    EXPECT_EQ(missing.errorMessage(), "");
}

TEST_F(HandCreatorTest, TheFinishedPictureTurnsAndFlipsAsThePreviewDoes)
{
    // A photo whose top half is red and bottom half blue.
    QImage photo(100, 200, QImage::Format_ARGB32);
    photo.fill(Qt::blue);
    QPainter(&photo).fillRect(0, 0, 100, 100, Qt::red);
    HandCreatorModel m(services(), nullptr);
    m.setProperty("scale", 1.0);
    QImage out = m.applyTransforms(photo);
    ASSERT_EQ(out.size(), QSize(240, 360));
    EXPECT_EQ(QColor(out.pixel(120, 100)), QColor(Qt::red));
    EXPECT_EQ(QColor(out.pixel(120, 260)), QColor(Qt::blue));

    // A quarter turn clockwise puts the top (red) on the right.
    m.setProperty("rotation", 90.0);
    out = m.applyTransforms(photo);
    EXPECT_EQ(QColor(out.pixel(170, 180)), QColor(Qt::red));
    EXPECT_EQ(QColor(out.pixel(70, 180)), QColor(Qt::blue));
    // The mirror comes after the turn: red goes back to the left.
    m.setProperty("mirror", true);
    out = m.applyTransforms(photo);
    EXPECT_EQ(QColor(out.pixel(70, 180)), QColor(Qt::red));

    // An offset moves the picture; positive y moves it down.
    m.setProperty("rotation", 0.0);
    m.setProperty("mirror", false);
    m.setProperty("offsetY", 60.0);
    out = m.applyTransforms(photo);
    EXPECT_EQ(qAlpha(out.pixel(120, 10)), 0);
}

TEST_F(HandCreatorTest, TestModeMovesTheStickWithinItsSquare)
{
    HandCreatorModel m(services(), nullptr);
    m.setPhoto(handPhoto("hand_man").photo);
    m.setTestMovement(true);
    for (int i = 0; i < 5; ++i)
        m.arrowKey(Qt::Key_Right);
    EXPECT_EQ(m.rawSimulationDrag(), QPointF(75, 0));
    EXPECT_EQ(m.clampedStickOffset(), QPointF(50, 0));
    m.arrowKey(Qt::Key_Left);
    EXPECT_EQ(m.clampedStickOffset(), QPointF(50, 0));
    m.arrowKey(Qt::Key_Left);
    EXPECT_EQ(m.clampedStickOffset(), QPointF(45, 0));
    EXPECT_FALSE(m.arrowKey(Qt::Key_A));

    m.dragChanged(80, -20);
    EXPECT_EQ(m.clampedStickOffset(), QPointF(50, -20));
    m.dragEnded(80, -20);
    EXPECT_EQ(m.rawSimulationDrag(), QPointF(0, 0));

    m.setTestMovement(false);
    EXPECT_FALSE(m.arrowKey(Qt::Key_Right));
    m.dragChanged(150, 0);
    m.dragEnded(150, 0);
    EXPECT_DOUBLE_EQ(m.property("offsetX").toDouble(), 150) << "beyond the slider's range";
    EXPECT_EQ(m.tempAdjustmentDrag(), QPointF(0, 0));
}

TEST_F(HandCreatorTest, SavedHandsGetTheirOwnIdsAndCanBeEditedAgain)
{
    HandCreatorModel first(services(), nullptr);
    first.open("");
    first.setPhoto(handPhoto("hand_man").photo);
    first.setProperty("rotation", 15.0);
    const QString a = first.saveHand();
    HandCreatorModel second(services(), nullptr);
    second.open("");
    second.setPhoto(handPhoto("hand_man").photo);
    const QString b = second.saveHand();
    EXPECT_NE(a, b);
    EXPECT_TRUE(QRegularExpression("^custom_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(a).hasMatch()) << a.toStdString();
    ASSERT_TRUE(hands->getHand(a));
    EXPECT_EQ(hands->getHand(a)->category, "custom");
    EXPECT_EQ(hands->getHandImage(*hands->getHand(a)).size(), QSize(240, 360));

    HandCreatorModel edit(services(), nullptr);
    edit.open(a);
    EXPECT_EQ(edit.title(), "Edit Hand");
    EXPECT_DOUBLE_EQ(edit.property("rotation").toDouble(), 15.0);
    EXPECT_TRUE(edit.hasWorkingImage());
    EXPECT_EQ(edit.saveHand(), a) << "an edit replaces the hand";
}

TEST_F(HandCreatorTest, ACutOutForAnEarlierPhotoIsDropped)
{
    HandCreatorModel m(services(), nullptr);
    m.setPhoto(handPhoto("hand_woman").photo);
    m.processBackground();
    EXPECT_TRUE(m.isProcessing());
    const QImage second = handPhoto("hand_cat", {300, 400}).photo;
    m.setPhoto(second);
    QTRY_VERIFY_WITH_TIMEOUT(!m.isProcessing(), 20000);
    EXPECT_EQ(m.workingImage(), second) << "the newer photo stays";

    m.processBackground();
    QTRY_VERIFY_WITH_TIMEOUT(!m.isProcessing(), 20000);
    EXPECT_EQ(m.workingImage().size(), second.size());
    EXPECT_NE(m.workingImage(), second) << "now the cut-out is shown";
}
