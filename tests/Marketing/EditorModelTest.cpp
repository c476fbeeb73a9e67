/*
 * Exercises the editor's model against a real kit, from fitting the canvas on screen to the
 * picture written on disk. Drags and taps go into the model in view points together with the scale
 * and offset of the shown image, and the results are read back from the kit's edit as areas in
 * image points. The legend tests go further: they choose the kit's screen and content types, save
 * through the model, then inspect the file, the sound played and the exporter's message. Those
 * that save take a temporary home first, because the picture lands on its Desktop. The last test
 * compares the saved pixels with the boxes the renderer's layout reports.
 */
#include "Marketing/PrivacyScreenshotKit.h"
#include "Marketing/ScreenshotEditorModel.h"
#include "Marketing/SmartLegend.h"
#include "support/LoopDrive.h"
#include "support/QmlTestSupport.h"
#include "support/SoundLog.h"
#include "support/TempHome.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QDir>
#include <QImageReader>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Gives each test its own kit holding a plain 1920 × 1080 picture. The model is built from the
// kit, so the kit must stay declared above it: members are constructed in order of declaration and
// destroyed in reverse.
struct Editor : ::testing::Test {
    void SetUp() override
    {
        QImage img(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::gray);
        kit.edit().setCapturedImage(img);
    }
    PrivacyScreenshotKit kit;
    ScreenshotEditorModel model{kit};
};

// The picture with its insets is fitted into the area, shrunk to 95 % and centred; the image
// rectangle leaves the insets out.
TEST(CanvasLayoutTest, FitScaleAndPlacement)
{
    // In the third case the insets make the canvas 2120 × 1280, so the height decides: 0.95 × 600
    // / 1280 = 0.4453125. The scaled canvas is 944.0625 wide, which leaves 27.96875 on either
    // side; the left inset adds 44.53125, hence x = 72.5.
    struct { QSizeF area, image; CanvasInsets in; double s; QRectF img; } cases[] = {
        {{1000, 600}, {1920, 1080}, {}, 0.95 * 1000 / 1920, QRectF(25, 32.8125, 950, 534.375)},
        {{800, 600}, {400, 300}, {}, 1.9, QRectF(20, 15, 760, 570)},
        {{1000, 600}, {1920, 1080}, {100, 100, 100, 100}, 0.4453125, QRectF(72.5, 59.53125, 855, 480.9375)},
    };
    for (const auto& c : cases) {
        const CanvasLayout l = CanvasLayout::compute(c.area, c.image, c.in);
        EXPECT_NEAR(l.fitScale, c.s, 1e-9);
        EXPECT_NEAR(l.imageRect.x(), c.img.x(), 1e-6);
        EXPECT_NEAR(l.imageRect.y(), c.img.y(), 1e-6);
        EXPECT_NEAR(l.imageRect.width(), c.img.width(), 1e-6);
        EXPECT_NEAR(l.imageRect.height(), c.img.height(), 1e-6);
    }
}

TEST_F(Editor, DragsBecomeAreasInImagePoints)
{
    model.chooseTool("Black Box");
    model.dragChanged({300, 250}, {350, 300});
    // The second change replaces the first, so the area ends at the last pointer position.
    model.dragChanged({300, 250}, {400, 330});
    // The arguments are the scale and the image's offset in the view. The corner (300, 250)
    // becomes ((300 − 100) / 0.5, (250 − 50) / 0.5) = (400, 400), and the 100 × 80 drag becomes
    // 200 × 160.
    model.dragEnded(0.5, 100, 50);
    ASSERT_EQ(kit.edit().redactionCount(), 1);
    EXPECT_EQ(kit.edit().redactions()[0].rect, QRectF(400, 400, 200, 160));
    EXPECT_FALSE(model.hasCurrentRect());

    // 5 view points is not enough, 6 is.
    model.dragChanged({0, 0}, {5, 40});
    model.dragEnded(1, 0, 0);
    EXPECT_EQ(kit.edit().redactionCount(), 1);
    model.dragChanged({0, 0}, {6, 6});
    model.dragEnded(1, 0, 0);
    EXPECT_EQ(kit.edit().redactionCount(), 2);

    model.chooseTool("Arrow");
    model.dragChanged({10, 10}, {110, 60});
    // With scale 1 and no offset, view and image points coincide, so the arrow's end is the
    // pointer's last position unchanged.
    model.dragEnded(1, 0, 0);
    EXPECT_EQ(*kit.edit().redactions().last().endPoint, QPointF(110, 60));

    // The eraser removes the areas its box touches, and only those.
    model.chooseTool("Eraser");
    // In image points this box runs from (380, 380) to (640, 600). It meets the black box at (400,
    // 400) but neither the small box at the origin nor the arrow, so two of the three areas stay.
    model.dragChanged({290, 240}, {420, 350});
    model.dragEnded(0.5, 100, 50);
    EXPECT_EQ(kit.edit().redactionCount(), 2);
    // Now the box runs from (−200, −100) to (1400, 1500) and covers both remaining areas.
    model.dragChanged({0, 0}, {800, 800});
    model.dragEnded(0.5, 100, 50);
    EXPECT_EQ(kit.edit().redactionCount(), 0);
}

TEST_F(Editor, TextBoxesAndTypedTextIsNeverLost)
{
    model.chooseTool("Text");
    model.dragChanged({40, 40}, {40, 40}); // a click
    model.dragEnded(0.5, 0, 0);
    ASSERT_TRUE(model.showTextInput());
    EXPECT_EQ(model.currentRect()->size(), QSizeF(100, 30)); // 200 × 60 image points at 0.5
    model.setInputText("Secret plan");
    // Clicking elsewhere commits the text instead of dropping it.
    model.tapBackground(0.5, 0, 0);
    ASSERT_EQ(kit.edit().redactionCount(), 1);
    EXPECT_EQ(kit.edit().redactions()[0].text, QString("Secret plan"));
    // The click at (40, 40) maps to 40 / 0.5 = 80 on both axes, and the 100 × 30 box on screen
    // becomes 200 × 60 again.
    EXPECT_EQ(kit.edit().redactions()[0].rect, QRectF(80, 80, 200, 60));
    EXPECT_TRUE(kit.edit().redactions()[0].textBackgroundColor.has_value());

    // Selecting it loads its text; an emptied field leaves it unchanged.
    model.tapArea(kit.edit().redactions()[0].id.toString(), 0.5, 0, 0);
    EXPECT_EQ(model.inputText(), "Secret plan");
    model.setInputText("");
    // The box is asked for with the same scale and offset as the commit, so both work in the same
    // view coordinates.
    model.commitText(model.textBoxRect(0.5, 0, 0), 0.5, 0, 0);
    EXPECT_EQ(kit.edit().redactions()[0].text, QString("Secret plan"));
}

TEST_F(Editor, FontStepsAndSelectionStyles)
{
    // A step is four points and stops at 12 on the way down: 14 would give 10 and is held at 12.
    // Going up, 200 is no ceiling.
    struct { double from; bool up; double to; } steps[] = {{12, false, 12}, {14, false, 12}, {24, true, 28}, {200, true, 204}};
    for (auto s : steps) {
        kit.setSelectedFontSize(s.from);
        model.stepFontSize(s.up);
        EXPECT_DOUBLE_EQ(kit.selectedFontSize(), s.to);
    }
    // The area is added without a font of its own and then selected by a tap, so the next two
    // calls show which choices reach an existing area: the colour does, the font does not.
    kit.addRedaction(QRectF(0, 0, 50, 50), RedactionType::text, {}, {}, {}, QString("x"));
    model.tapArea(kit.edit().redactions()[0].id.toString(), 1, 0, 0);
    model.pickColor(Qt::blue);
    model.chooseFont("Courier-Bold");
    EXPECT_EQ(kit.edit().redactions()[0].customColor, QColor(Qt::blue));
    EXPECT_EQ(kit.edit().redactions()[0].fontName, QString("Helvetica-Bold")); // the font applies to new text
}

TEST_F(Editor, LegendTextsAndTheSmartAsset)
{
    kvtest::TempHome home;
    kvtest::SoundLog sounds;
    kit.setSelectedScreenTypeRaw("Dashboard");
    kit.setSelectedContentTypeRaw("Marketing Copy");
    model.setShowLegend(true);
    EXPECT_EQ(model.eyebrow(), "Dashboard");
    EXPECT_EQ(model.headline(), "YOUR COMPUTER, AT A GLANCE.");
    EXPECT_TRUE(model.body().startsWith("The Dashboard is your mission control.\nInstantly"));
    // A headline typed by hand lasts until another content type is chosen, which loads that type's
    // texts over it.
    model.setHeadline("Mine");
    kit.setSelectedContentTypeRaw("Training Steps");
    EXPECT_EQ(model.headline(), "HOW TO USE");
    // Without any text the headline falls back to a placeholder; a text of a single line leaves
    // the body empty.
    EXPECT_EQ(legendContextFrom("E", "").headline, "New Legend");
    EXPECT_EQ(legendContextFrom("E", "One").body, "");

    const QString path = model.save(); // legend on: the composite, editor kept
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("SmartAsset_"));
    // The composite is laid out on a 1920 × 1080 canvas and saved at twice that size.
    EXPECT_EQ(QImageReader(path).size(), QSize(3840, 2160));
    EXPECT_TRUE(kit.edit().hasImage());
    EXPECT_EQ(sounds.take(), QStringList{"Tink"});
    // A capture that cannot be rendered: the failure sound, no file.
    kit.edit().setCanvasInsets({1e6, 1e6, 0, 0});
    EXPECT_TRUE(model.save().isEmpty());
    EXPECT_EQ(sounds.take(), QStringList{"Basso"});
    // The one file is the first save's; the failed save added nothing beside it.
    EXPECT_EQ(QDir(home.path() + "/Desktop").entryList(QDir::Files).size(), 1);
    const QRectF bottom = SmartLegendRenderer::screenshotFrame(PrivacyScreenshotKit::LegendSide::bottom, {1920, 1080});
    EXPECT_NEAR(bottom.height(), 650, 1e-9);
    const QRectF side = SmartLegendRenderer::screenshotFrame(PrivacyScreenshotKit::LegendSide::left, {1920, 1080});
    EXPECT_NEAR(side.width(), 1440, 1e-9);
    // The screenshot keeps its 16:9 shape: 1440 × 1080 / 1920 = 810.
    EXPECT_NEAR(side.height(), 810, 1e-9);
}

// A Desktop that takes no file: Save with the legend says why in the editor,
// as Save without it does, and the edit stays for another try.
TEST_F(Editor, ASmartAssetThatCannotBeWrittenIsReportedLikeThePlainSave)
{
    kvtest::TempHome home;
    kvtest::SoundLog sounds;
    // Declared after the home so that it is destroyed before it: the mount sits on a folder inside
    // that home.
    std::unique_ptr<kvtest::TmpfsMount> readOnly;
    // Two ways to refuse a file, run in this order: a plain file standing where the folder
    // belongs, then a read-only mount. The second has to remove the first's file before it can
    // make the folder.
    const std::function<void()> desktops[] = {
        [&] { home.writeFile("Desktop", QByteArray("not a folder")); },
        [&] {
            QFile::remove(home.path() + "/Desktop");
            // A read-only mount refuses writes even from root, which permission bits alone would
            // not do.
            readOnly = std::make_unique<kvtest::TmpfsMount>("1m", "ro", home.mkdir("Desktop"));
        },
    };
    for (const auto& makeDesktop : desktops) {
        makeDesktop();
        // On the first pass there is no mount yet, so the plain-file case runs in full even
        // without root; a skip can come only on the second pass.
        if (readOnly && !readOnly->ok())
            GTEST_SKIP() << "needs root to mount a read-only Desktop";
        model.setShowLegend(false);
        EXPECT_TRUE(kit.exporter().saveToDesktop().isEmpty());
        const QString plain = kit.exporter().editorMessage();
        ASSERT_FALSE(plain.isEmpty());
        // Cleared so that the message read after the next save can only come from that save.
        kit.exporter().clearEditorMessage();

        model.setShowLegend(true);
        EXPECT_TRUE(model.save().isEmpty());
        EXPECT_TRUE(kit.exporter().editorMessage().startsWith("The screenshot could not be saved: "))
            << kit.exporter().editorMessage().toStdString();
        // Just the part before the first colon must agree; the reason after it may differ between
        // the two ways of saving.
        EXPECT_EQ(plain.section(':', 0, 0), kit.exporter().editorMessage().section(':', 0, 0));
        EXPECT_TRUE(kit.edit().hasImage());
        EXPECT_FALSE(sounds.take().contains("Tink"));
        kit.exporter().clearEditorMessage();
    }
}

} // namespace

namespace {

// For each position, as the user does it: choose the position, save, and
// read the picture. The footer holds the Dashboard's whole text: no text
// lies over another, each ends inside the picture, and every mark drawn in
// the panel lies in one of the texts' boxes.
using SmartLegendRenderer::LegendLayout;

TEST_F(Editor, EachLegendPositionExportsItsTextsApartAndWhole)
{
    kvtest::TempHome home;
    kvtest::SoundLog sounds;
    kit.setSelectedScreenTypeRaw("Dashboard");
    kit.setSelectedContentTypeRaw("Technical Specs");
    model.setShowLegend(true);
    // Checking the end of the body makes sure the long text is loaded in full before its fit is
    // judged.
    ASSERT_TRUE(model.body().endsWith("Local-only processing."));
    for (const char* side : {"left", "right", "bottom"}) {
        SCOPED_TRACE(side);
        model.setLegendSideName(side);
        const QString path = model.save();
        ASSERT_FALSE(path.isEmpty());
        QImage picture(path);
        QFile::remove(path);
        kvtest::saveShot(picture, QStringLiteral("smart-asset-%1").arg(side));
        ASSERT_EQ(picture.size(), QSize(3840, 2160));

        // Computed from the same theme, texts and side as the saved picture, in points of the 1920
        // × 1080 canvas, so its boxes can be held against the pixels.
        const LegendLayout l = SmartLegendRenderer::layout(AssetTheme::kestrelvault(), model.legendContext(),
                                                           model.legendSide());
        QStringList names;
        for (const auto& t : l.texts)
            names << t.name;
        EXPECT_EQ(names, (QStringList{"eyebrow", "headline", "body", "url"}));
        EXPECT_EQ(l.fontScale, 1) << "the footer grows rather than shrinking the Dashboard's text";
        const QRectF frame(0, 0, 1920, 1080);
        for (int i = 0; i < l.texts.size(); ++i) {
            // The texts must keep a margin of 40 points to every edge of the panel.
            EXPECT_TRUE(l.panel.adjusted(40, 40, -40, -40).contains(l.texts[i].box)) << l.texts[i].name.toStdString();
            EXPECT_TRUE(frame.contains(l.texts[i].box)) << l.texts[i].name.toStdString();
            for (int j = i + 1; j < l.texts.size(); ++j)
                EXPECT_FALSE(l.texts[i].box.intersects(l.texts[j].box))
                    << l.texts[i].name.toStdString() << " over " << l.texts[j].name.toStdString();
        }
        // The boxes are what is drawn: outside them the panel is bare, and
        // the address's box holds ink.
        const QRgb bare = AssetTheme::kestrelvault().backgroundColor.rgb();
        // Layout points become pixels of the picture, which has two per point.
        const QRect panel = QRectF(l.panel.topLeft() * 2, l.panel.size() * 2).toAlignedRect();
        int strays = 0, urlInk = 0;
        // Steps of two pixels take one sample per layout point in each direction.
        for (int y = panel.top(); y <= panel.bottom(); y += 2)
            for (int x = panel.left(); x <= panel.right(); x += 2) {
                if (picture.pixel(x, y) == bare)
                    continue;
                const QPointF at(x / 2.0, y / 2.0);
                // The boxes are widened by a point on each side, so that ink on an edge does not
                // count as a stray.
                const auto in = std::find_if(l.texts.begin(), l.texts.end(),
                                             [&](const LegendLayout::Text& t) { return t.box.adjusted(-1, -1, 1, 1).contains(at); });
                if (in == l.texts.end())
                    ++strays;
                else if (in->name == "url")
                    ++urlInk;
            }
        EXPECT_EQ(strays, 0);
        EXPECT_GT(urlInk, 50);
        // The screenshot fills what the panel leaves.
        EXPECT_TRUE(l.part.united(l.panel) == frame);
    }

    // The body's pitch in the picture: the font's line spacing and six points.
    const ScreenshotContext four{"E", "H", "ALPHA\nBRAVO\nCHARLIE\nDELTA"};
    // The final argument draws at two pixels per point, which is why the rows below are halved to
    // get back to points.
    const QImage picture = SmartLegendRenderer::render(AssetTheme::kestrelvault(), four, QImage(160, 90, QImage::Format_RGB32),
                                                       false, PrivacyScreenshotKit::LegendSide::left, 2);
    const LegendLayout l = SmartLegendRenderer::layout(AssetTheme::kestrelvault(), four, PrivacyScreenshotKit::LegendSide::left);
    ASSERT_EQ(l.texts.size(), 4);
    // The texts come as eyebrow, headline, body and url, so index 2 is the body.
    const QRectF body = l.texts[2].box;
    const QRgb bare = AssetTheme::kestrelvault().backgroundColor.rgb();
    QList<double> tops;
    bool inRun = false;
    // Walks down the body's pixel rows and notes the row where ink starts after a bare one. The
    // four lines are in capitals, with no descenders to bridge the gap to the next line, so each
    // line gives one run and one top.
    for (int y = int(body.top() * 2); y < int(body.bottom() * 2); ++y) {
        bool ink = false;
        for (int x = int(body.left() * 2); x < int(body.right() * 2) && !ink; ++x)
            ink = picture.pixel(x, y) != bare;
        if (ink && !inRun)
            tops << y / 2.0;
        inRun = ink;
    }
    ASSERT_EQ(tops.size(), 4);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(18);
    font.setWeight(QFont::Medium);
    // Four tops span three line pitches, hence the division by 3. The tolerance takes up the
    // half-point rows and the small differences in height between letters.
    EXPECT_NEAR((tops.last() - tops.first()) / 3, QFontMetricsF(font).lineSpacing() + 6, 0.75);
}

} // namespace
