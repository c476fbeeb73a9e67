/*
 * Drives the marketing screenshot kit through its public parts and checks what comes out:
 * redaction areas as data, rendered pixels, saved files, legend geometry, the privacy notice and
 * scaling. A typical rendering test puts a made-up picture into edit(), sets areas, insets or a
 * border, and lets exporter() render, save or copy it, then compares pixels, sizes or file modes.
 * Saving and copying also end the edit when they succeed, so tests that look at several outcomes
 * either use a fresh kit for each or rely on a failed attempt keeping the picture. Tests that
 * touch the Desktop or stored settings first make a TempHome.
 */
#include "Marketing/LegendContent.h"
#include "Marketing/MarketingImages.h"
#include "Marketing/PrivacyScreenshotKit.h"
#include "Marketing/RedactionRenderer.h"
#include "Marketing/ScreenshotService.h"
#include "Models/Screens.h"
#include "Platform/UserDefaults.h"
#include "support/QmlTestSupport.h"
#include "support/SoundLog.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kv;

namespace {

// The fixed seed makes two calls of one size give the same picture, so tests can repeat.
// Neighbouring pixels are nearly unrelated, so a blur changes almost all of them, which a flat
// fill would not show. The width and height are real pixels; dpr is only attached at the end and
// adds none.
QImage noise(int w, int h, double dpr = 1.0)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    quint32 seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps at 32 bits, which is what this generator relies on. The
            // first step gives 87628868, so the first pixel is (5, 57, 28). The lowest byte stays
            // unused because the low bits of such a sequence repeat after few steps.
            seed = seed * 1664525u + 1013904223u;
            img.setPixel(x, y, qRgb(seed >> 24, (seed >> 16) & 0xFF, (seed >> 8) & 0xFF));
        }
    img.setDevicePixelRatio(dpr);
    return img;
}

// Counts pixels of r whose colour or alpha is not exactly equal in both pictures. The rectangle
// must lie inside both, as nothing here clips it.
int differing(const QImage& a, const QImage& b, const QRect& r)
{
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=. For QRect(20,
    // 20, 40, 30) the loops visit rows 20 to 49 and columns 20 to 59, 1200 pixels.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// Builds an area with only its type and place set, everything else at the struct's defaults.
// Passed to setRedactions, it skips addRedaction, which would give it the kit's selected colour.
RedactionArea area(RedactionType t, QRectF r)
{
    RedactionArea a;
    a.type = t;
    a.rect = r;
    return a;
}

TEST(RedactionModel, AddMoveUpdateDeleteUndo)
{
    PrivacyScreenshotKit kit;
    // With no areas yet, undo, move and clear must all do nothing rather than reach for a last
    // element.
    kit.edit().undoLastRedaction();
    kit.edit().moveLastRedaction(5, 5);
    kit.edit().clearRedactions();
    EXPECT_EQ(kit.edit().redactionCount(), 0);

    kit.setSelectedColor(QColor(Qt::green));
    kit.addRedaction(QRectF(0, 0, 10, 10), RedactionType::blackBox);
    // The reference is read before the next addRedaction, since a growing list may move its
    // elements.
    const RedactionArea& box = kit.edit().redactions().first();
    EXPECT_EQ(box.customColor, QColor(Qt::green));
    EXPECT_EQ(box.fontName, QString("Helvetica-Bold"));
    EXPECT_EQ(box.fontSize, 24.0);

    kit.addRedaction(QRectF(10, 10, 20, 20), RedactionType::arrow, QPointF(10, 30), QPointF(30, 10));
    kit.addRedaction(QRectF(0, 0, 4, 4), RedactionType::brush, {}, {}, QList<QPointF>{{0, 0}, {4, 4}});
    kit.edit().moveLastRedaction(3, -2);
    // Moving an area must carry its path along with its rectangle: (4, 4) shifted by (3, -2) is
    // (7, 2). The rectangle's corner goes from (0, 0) to (3, -2), so a move is not held back at
    // the picture's edge.
    EXPECT_EQ(kit.edit().redactions().last().pathPoints->at(1), QPointF(7, 2));
    EXPECT_EQ(kit.edit().redactions().last().rect.topLeft(), QPointF(3, -2));
    // Undo takes the brush; move then works on the arrow, ends included.
    kit.edit().undoLastRedaction();
    // The arrow's ends are stored apart from its rectangle, so both have to shift too: (10, 30)
    // becomes (11, 31) and (30, 10) becomes (31, 11).
    kit.edit().moveLastRedaction(1, 1);
    EXPECT_EQ(*kit.edit().redactions().last().startPoint, QPointF(11, 31));
    EXPECT_EQ(*kit.edit().redactions().last().endPoint, QPointF(31, 11));

    // The id is copied, so it still names the arrow after the list changes. Updating the colour
    // alone must leave the font size at the 24 it was given when added.
    const QUuid arrow = kit.edit().redactions().last().id;
    kit.edit().updateRedaction(arrow, QColor(Qt::blue));
    EXPECT_EQ(kit.edit().find(arrow)->customColor, QColor(Qt::blue));
    EXPECT_EQ(kit.edit().find(arrow)->fontSize, 24.0);
    kit.edit().updateRedaction(QUuid::createUuid(), QColor(Qt::red)); // no such area: nothing
    kit.addRedaction(QRectF(), RedactionType::circle);
    // Deleting goes by the id's text form and takes an area from the middle. The box and the
    // circle remain in their order, and the circle counts although its rectangle is empty.
    kit.edit().deleteRedaction(arrow.toString());
    ASSERT_EQ(kit.edit().redactionCount(), 2);
    EXPECT_EQ(kit.edit().redactions()[0].type, RedactionType::blackBox);
    EXPECT_EQ(kit.edit().redactions()[1].type, RedactionType::circle);

    // Raw names are matched with their exact capitals, so "blur" is not "Blur".
    EXPECT_EQ(redactionTypeFromRaw("Blur"), RedactionType::blur);
    EXPECT_FALSE(redactionTypeFromRaw("blur").has_value());

    // The editor's tools are these eight, in this order; nothing else decodes.
    QStringList raws;
    for (RedactionType t : allRedactionTypes())
        raws << rawValue(t);
    EXPECT_EQ(raws, QStringList({"Black Box", "Blur", "Highlight", "Circle", "Arrow", "Brush", "Text", "Eraser"}));
    EXPECT_FALSE(redactionTypeFromRaw("Pixelate").has_value());
}

// The pixels under a solid or blurred area no longer equal the source.
TEST(Rendering, RedactionsReallyHideThePixels)
{
    PrivacyScreenshotKit kit;
    const QImage src = noise(120, 80);
    kit.edit().setCapturedImage(src);
    // Without border or insets the output has the source's size and origin, so the same
    // coordinates address the same pixel in both pictures.
    kit.exporter().setIncludeBorder(false);
    const QRect hidden(20, 20, 40, 30);
    struct Case { RedactionType type; } cases[] = {{RedactionType::blackBox}, {RedactionType::blur}};
    for (auto c : cases) {
        kit.edit().setRedactions({area(c.type, hidden)});
        auto out = kit.exporter().applyRedactions();
        ASSERT_TRUE(out.ok());
        const QImage img = out.value().convertToFormat(QImage::Format_ARGB32);
        const QImage ref = src.convertToFormat(QImage::Format_ARGB32);
        // At least nine tenths must change, more than 1080 of the 1200 pixels, because a blurred
        // pixel may by chance keep its old value.
        EXPECT_GT(differing(img, ref, hidden), hidden.width() * hidden.height() * 9 / 10) << rawValue(c.type).toStdString();
        // This patch starts at (70, 55) while the hidden area ends at (59, 49), which leaves a gap
        // for the soft edge of a blur.
        EXPECT_EQ(differing(img, ref, QRect(70, 55, 40, 20)), 0) << "outside the area stays";
    }
    // A blur laid over a black box shows black, not the softened original.
    kit.edit().setRedactions({area(RedactionType::blackBox, hidden), area(RedactionType::blur, hidden)});
    // The areas apply in list order, so the blur has to work on what is already painted. The pixel
    // read is the middle of the area, away from edges where surrounding noise could mix in.
    const QImage both = kit.exporter().applyRedactions().value();
    EXPECT_EQ(QColor(both.pixel(40, 35)), QColor(Qt::black));
}

// A highlight lays its colour at 0.4 of that colour's own opacity, as the
// editor's preview shows it: half-transparent white over black gives 0.2.
TEST(Rendering, AHighlightKeepsItsColoursOwnOpacity)
{
    PrivacyScreenshotKit kit;
    QImage black(60, 40, QImage::Format_ARGB32);
    black.fill(Qt::black);
    kit.edit().setCapturedImage(black);
    kit.exporter().setIncludeBorder(false);
    // White over black makes the red channel a direct measure of opacity: 0.4 gives 102 and 0.2
    // gives 51. The tolerance of 2 allows for rounding to 8 bits.
    for (const auto& [alpha, want] : {std::pair{1.0, 0.4}, std::pair{0.5, 0.2}}) {
        RedactionArea a = area(RedactionType::highlight, QRectF(10, 10, 30, 20));
        a.customColor = QColor::fromRgbF(1, 1, 1, alpha);
        kit.edit().setRedactions({a});
        const auto out = kit.exporter().applyRedactions();
        ASSERT_TRUE(out.ok());
        EXPECT_NEAR(qRed(out.value().pixel(25, 20)), 255 * want, 2) << alpha;
    }
}

TEST(Rendering, CanvasInsetsBorderAndTheFailurePath)
{
    kvtest::TempHome home;
    kvtest::SoundLog sounds;
    PrivacyScreenshotKit kit;
    kit.edit().setCapturedImage(noise(100, 50));
    kit.exporter().setIncludeBorder(true);
    // No insets: the border lies outside the canvas.
    EXPECT_EQ(kit.exporter().applyRedactions().value().size(), QSize(100, 50));
    kit.edit().setCanvasInsets({10, 10, 10, 10});
    const QImage framed = kit.exporter().applyRedactions().value();
    ASSERT_EQ(framed.size(), QSize(120, 70));
    // The picture starts at x 10, so the band covers x 4 to 9: column 7 falls in it, and column 2
    // on the bare canvas, which has no background colour set.
    EXPECT_EQ(QColor(framed.pixel(7, 30)).rgb(), kit.accentColor().rgb()); // 6-pixel band next to the image
    EXPECT_EQ(qAlpha(framed.pixel(2, 30)), 0);                              // transparent beyond it

    // A canvas that cannot be made: nothing is saved or copied, the editor stays.
    kit.setEditorOpen(true);
    // Insets of a million pixels ask for a canvas too large to render. The editor was opened first
    // so that a wrong close on failure would show.
    kit.edit().setCanvasInsets({1e6, 1e6, 0, 0});
    EXPECT_FALSE(kit.exporter().applyRedactions().ok());
    EXPECT_TRUE(kit.exporter().saveToDesktop().isEmpty());
    EXPECT_FALSE(kit.exporter().copyToClipboard());
    EXPECT_TRUE(kit.isEditorOpen());
    EXPECT_TRUE(kit.edit().hasImage());
    EXPECT_FALSE(kit.exporter().editorMessage().isEmpty());
    EXPECT_TRUE(QDir(home.path() + "/Desktop").entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(sounds.names().isEmpty());

    // Once it renders, the copy chimes and the editor closes.
    kit.edit().setCanvasInsets({0, 0, 0, 0});
    // The same kit goes on without a new capture, which works only because the failed attempts
    // kept the picture. The log must hold exactly one sound, so those attempts added none.
    EXPECT_TRUE(kit.exporter().copyToClipboard());
    EXPECT_EQ(sounds.names(), QStringList{"Glass"});
    EXPECT_FALSE(kit.edit().hasImage());
}

TEST(Rendering, SaveWritesBothFormatsAtTheResolutionAndAFailedWriteKeepsTheEdit)
{
    kvtest::TempHome home;
    PrivacyScreenshotKit kit;
    kit.configureForApp();
    kit.edit().setCapturedImage(noise(2000, 1000));
    kit.setEditorOpen(true);
    // The picture has to fit 1280 by 720 with its shape kept. The factors are 0.64 for the width
    // and 0.72 for the height; the smaller one wins and gives 1280 by 640.
    kit.exporter().setExportResolution(ExportResolution::hd720p);

    // A Desktop that cannot take the files: nothing written, the edit kept.
    const QString desktop = home.writeFile("Desktop", QByteArray("not a folder"));
    EXPECT_TRUE(kit.exporter().saveToDesktop().isEmpty());
    EXPECT_TRUE(kit.isEditorOpen());
    EXPECT_TRUE(kit.edit().hasImage());
    EXPECT_FALSE(kit.exporter().editorMessage().isEmpty());
    // Only the blocking file is removed and no folder is put in its place, so the second save must
    // also cope with a Desktop that does not exist yet.
    QFile::remove(desktop);

    const QString png = kit.exporter().saveToDesktop();
    ASSERT_FALSE(png.isEmpty()) << kit.exporter().editorMessage().toStdString();
    EXPECT_TRUE(QFileInfo(png).fileName().startsWith("Kestrelvault_Screenshot_"));
    EXPECT_TRUE(png.endsWith("_720pHD.png"));
    // The size is read back from the written file, so it shows that scaling reached the disk and
    // not just the picture in memory.
    EXPECT_EQ(QImageReader(png).size(), QSize(1280, 640));
    EXPECT_TRUE(QFileInfo::exists(png.chopped(4) + ".webp"));
    EXPECT_FALSE(kit.isEditorOpen());
    EXPECT_FALSE(kit.edit().hasImage());
}

// A saved picture is a document of the user's: its mode is what the umask
// leaves of 0666, as any program's new document, whichever way it is written
// (replacing an older one of its name, or under a free name).
TEST(Rendering, SavedPicturesFollowTheUsersUmask)
{
    kvtest::TempHome home;
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        // The umask belongs to the whole process. It is put back right after the two writes and
        // before the first ASSERT, since a failing ASSERT leaves the function and would pass the
        // changed mask on to later tests.
        const mode_t previous = ::umask(mask);
        // Saving ends the edit, so each mask gets its own kit and capture.
        PrivacyScreenshotKit kit;
        kit.configureForApp();
        kit.edit().setCapturedImage(noise(200, 100));
        kit.setEditorOpen(true);
        const QString png = kit.exporter().saveToDesktop();
        const auto copy = MarketingImages::writeNew(home.path() + "/Desktop", "SmartAsset", "png", "bytes");
        ::umask(previous);
        ASSERT_FALSE(png.isEmpty()) << kit.exporter().editorMessage().toStdString();
        ASSERT_TRUE(copy.ok()) << copy.error().toStdString();
        const auto modeOf = [](const QString& path) {
            // A failed stat gives a value that no expected mode equals, so a missing file fails
            // the check. The 0777 mask drops the file type bits that st_mode also carries.
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : mode_t(-1);
        };
        // For the three masks this gives 0644, 0600 and 0664.
        const mode_t expected = 0666 & ~mask;
        EXPECT_EQ(modeOf(png), expected) << std::oct << mask;
        // The WebP copy depends on an installed encoder, so its mode is checked only if the file
        // is there.
        if (QFileInfo::exists(png.chopped(4) + ".webp"))
            EXPECT_EQ(modeOf(png.chopped(4) + ".webp"), expected) << std::oct << mask;
        EXPECT_EQ(modeOf(copy.value()), expected) << std::oct << mask;
        // The name is the same in each round; removing the file leaves it free for the next mask.
        QFile::remove(copy.value());
    }
}

// Ending an edit, by discarding or by saving it, drops the picture, its
// areas and the editor's message only: the canvas and every choice stay for
// the next capture.
TEST(Rendering, EndingAnEditKeepsTheCanvasAndTheChoices)
{
    kvtest::TempHome home;
    // Both ways of ending are held as callables so that one set of checks runs on each, with the
    // name telling which of them failed.
    const struct {
        const char* name;
        std::function<void(PrivacyScreenshotKit&)> end;
    } ends[] = {
        {"discard", [](PrivacyScreenshotKit& kit) { kit.discard(); }},
        {"save", [](PrivacyScreenshotKit& kit) { EXPECT_FALSE(kit.exporter().saveToDesktop().isEmpty()); }},
    };
    for (const auto& e : ends) {
        PrivacyScreenshotKit kit;
        kit.edit().setCapturedImage(noise(200, 100));
        kit.setEditorOpen(true);
        kit.addRedaction(QRectF(10, 10, 20, 20), RedactionType::blackBox);
        // Four different values, so that a lost or swapped side would show. The settings that
        // follow are likewise given definite values, and the message is filled in so that its
        // clearing can be seen.
        kit.edit().setCanvasInsets({5, 6, 7, 8});
        kit.edit().setWhiteBackground();
        kit.exporter().setIncludeBorder(false);
        kit.exporter().setExportResolution(ExportResolution::hd720p);
        kit.exporter().setEditorMessage("an earlier failure");
        kit.setSelectedColor(Qt::green);
        kit.setSelectedScreenTypeRaw("App Manager");

        e.end(kit);
        EXPECT_FALSE(kit.edit().hasImage()) << e.name;
        EXPECT_EQ(kit.edit().redactionCount(), 0) << e.name;
        EXPECT_FALSE(kit.isEditorOpen()) << e.name;
        EXPECT_TRUE(kit.exporter().editorMessage().isEmpty()) << e.name;
        // From here on the checks cover what must outlast the edit; those above cover what must go
        // with it.
        EXPECT_EQ(kit.edit().canvasInsets(), (CanvasInsets{5, 6, 7, 8})) << e.name;
        EXPECT_EQ(kit.edit().canvasBackgroundColor(), QColor(Qt::white)) << e.name;
        EXPECT_FALSE(kit.exporter().includeBorder()) << e.name;
        EXPECT_EQ(kit.exporter().exportResolution(), ExportResolution::hd720p) << e.name;
        EXPECT_EQ(kit.selectedColor(), QColor(Qt::green)) << e.name;
        EXPECT_EQ(kit.selectedScreenTypeRaw(), "App Manager") << e.name;
    }
}

// Without a WebP encoder the PNG is still saved and the editor closes; the
// missing copy is named to the user.
TEST(Rendering, AMissingWebPEncoderCostsOnlyTheWebPCopy)
{
    kvtest::TempHome home;
    // Declared before the kit, which receives its address, so it is destroyed after the kit.
    ScreenshotService screenshots;
    PrivacyScreenshotKit kit({&screenshots}, nullptr);
    kit.configureForApp();
    // Only "webp" fails; other formats go to the real encoder, so the PNG is a genuine one. The
    // lambda names no return type, so both returns must have the very same Result type.
    kit.exporter().setEncoder([](const QImage& image, const QByteArray& format) {
        if (format == "webp")
            return Result<QByteArray, QString>::failure("No encoder for WEBP is installed.");
        return MarketingImages::encode(image, format);
    });
    kit.edit().setCapturedImage(noise(400, 200));
    kit.setEditorOpen(true);
    kit.exporter().setExportResolution(ExportResolution::original);
    const QString png = kit.exporter().saveToDesktop();
    ASSERT_FALSE(png.isEmpty()) << kit.exporter().editorMessage().toStdString();
    EXPECT_EQ(QImageReader(png).size(), QSize(400, 200));
    EXPECT_FALSE(QFileInfo::exists(png.chopped(4) + ".webp"));
    EXPECT_FALSE(kit.isEditorOpen());
    // The editor has closed by now, so the user is told through the screenshot service's notice.
    EXPECT_TRUE(screenshots.notice().contains("WebP")) << screenshots.notice().toStdString();
}

TEST(Legend, GeometryOnEachSide)
{
    PrivacyScreenshotKit kit;
    kit.edit().setCapturedImage(noise(1440, 900));
    kit.addLegend(PrivacyScreenshotKit::LegendSide::left);
    // The left inset is 0.3 of 1440, or 432, which makes the canvas 1872 wide. At 16:9 that needs
    // a height of 1053, and the 153 beyond the picture's 900 are split into 76.5 above and below.
    EXPECT_DOUBLE_EQ(kit.edit().canvasInsets().leading, 432);
    EXPECT_DOUBLE_EQ(kit.edit().canvasInsets().top, 76.5);
    EXPECT_DOUBLE_EQ(kit.edit().canvasInsets().bottom, 76.5);
    ASSERT_EQ(kit.edit().redactionCount(), 1);
    const RedactionArea& left = kit.edit().redactions().first();
    EXPECT_TRUE(left.isLegend);
    // Areas are placed relative to the picture's top left corner, so a legend beside it has a
    // negative x: 40 - 432 is -392. The width is 432 less 40 on each side, and y is 50 - 76.5.
    EXPECT_EQ(left.rect, QRectF(-392, -26.5, 352, 900));
    EXPECT_NEAR(*left.fontSize, 900.0 / 35, 1e-9);
    EXPECT_TRUE(left.text->startsWith("DASHBOARD OVERVIEW"));
    EXPECT_EQ(kit.edit().canvasBackgroundColor()->rgb(), QColor::fromRgbF(0.05f, 0.08f, 0.12f).rgb());

    PrivacyScreenshotKit bottom;
    bottom.edit().setCapturedImage(noise(1440, 900));
    bottom.addLegend(PrivacyScreenshotKit::LegendSide::bottom);
    EXPECT_DOUBLE_EQ(bottom.edit().canvasInsets().bottom, 250);
    // With 250 added below, the canvas is 1150 high and at 16:9 about 2044.44 wide. Half of the
    // surplus over 1440 is about 302.22 on the leading side, so the legend's x is about -262.22,
    // again 40 in from the canvas edge.
    EXPECT_NEAR(bottom.edit().canvasInsets().leading, (16.0 / 9 * 1150 - 1440) / 2, 1e-9);
    EXPECT_NEAR(bottom.edit().redactions().first().rect.x(), 40 - bottom.edit().canvasInsets().leading, 1e-9);
    EXPECT_DOUBLE_EQ(bottom.edit().redactions().first().rect.y(), 940);
    bottom.addLegend(PrivacyScreenshotKit::LegendSide::right);
    EXPECT_EQ(bottom.edit().redactionCount(), 1); // one legend at a time
}

TEST(Legend, TextsFollowTheirFormat)
{
    using namespace LegendContentProvider;
    EXPECT_EQ(content(ScreenType::externalDrives, ContentType::training),
              "CLEANING DRIVES\n\n1. CONNECT\n   Plug in your external drive.\n\n2. SELECT\n   Choose it from the sidebar "
              "list.\n\n3. SCAN\n   Run any tool (Big Files, Junk) on it.");
    // The casts reach every pair of screen and content type, provided the enumerators run from 0
    // without gaps. A new type without a text makes this fail.
    for (int s = 0; s < kScreenTypeCount; ++s)
        for (int c = 0; c < kContentTypeCount; ++c)
            EXPECT_FALSE(content(ScreenType(s), ContentType(c)).isEmpty());
    EXPECT_EQ(screenTypeFromRaw("Tetherfold\u2122"), ScreenType::tetherfold);
}

TEST(Legend, ScreenTypeOfEachTab)
{
    // The legends describe the screen of the tab; the crypto finder, the
    // joystick test view and tabs without a screen take the dashboard's.
    const struct { int tab; const char* type; } cases[] = {
        {Screens::tab(Screen::diskBreakdown), "Disk Breakdown"}, {Screens::tab(Screen::bigFiles), "Large Files"},
        {Screens::tab(Screen::linkRegistry), "Tetherfold\u2122"}, {Screens::tab(Screen::importantItems), "Farsift\u2122"},
        {Screens::tab(Screen::importantItemsCrypto), "Dashboard"}, {Screens::tab(Screen::joystick), "Dashboard"},
        {3, "Dashboard"}, {-1, "Dashboard"}, {16, "Dashboard"},
    };
    // The table includes tabs below and above the valid range, which must fall back and not index
    // out of bounds. fromUtf8 is needed to turn the bytes of the trademark sign into one
    // character.
    for (const auto& c : cases)
        EXPECT_EQ(PrivacyScreenshotKit::screenTypeForTab(c.tab), QString::fromUtf8(c.type)) << c.tab;
    // Every other screen with a row has a legend of its own.
    QSet<QString> types;
    // A set keeps equal names once, so two screens sharing a legend would leave the count short.
    // The joystick is skipped because it takes the dashboard's name.
    for (const ScreenEntry& e : Screens::all())
        if (e.hasRow && e.screen != Screen::joystick)
            types.insert(PrivacyScreenshotKit::screenTypeForTab(e.tab));
    EXPECT_EQ(types.size(), Screens::keyOrder().size() - 1);
}

TEST(PrivacyGate, NoticeBeforeTheFirstCaptureAndTheStoredChoices)
{
    kvtest::TempHome home;
    PrivacyScreenshotKit kit;
    EXPECT_EQ(kit.config().filePrefix, "Screenshot");
    kit.configureForApp();
    EXPECT_FALSE(kit.isEnabled());
    EXPECT_EQ(kit.config().filePrefix, "Kestrelvault_Screenshot");
    kit.setEnabled(true);
    // A second kit stands in for the next launch: it can learn of the choice only from what the
    // first one stored.
    PrivacyScreenshotKit relaunched;
    relaunched.configureForApp();
    EXPECT_TRUE(relaunched.isEnabled());
    kit.configure("Kestrelvault", Qt::red); // no message: the earlier one stays
    EXPECT_TRUE(kit.privacyMessage().startsWith("We value our partners and affiliates."));

    // The first request is held back: the notice shows, no capture runs, and the kind of capture
    // is remembered so that acknowledging can resume it.
    kit.capture().captureSelection();
    EXPECT_TRUE(kit.capture().showPrivacyNotice());
    EXPECT_FALSE(kit.capture().isCapturing());
    EXPECT_EQ(kit.capture().pendingCaptureType(), PrivacyScreenshotKit::CaptureType::selection);

    // Set before the acknowledgement, which is what starts the capture and its delays.
    kit.capture().setDelayScale(0.01);
    kit.capture().acknowledgePrivacyNotice(false);
    EXPECT_FALSE(kit.capture().showPrivacyNotice());
    EXPECT_FALSE(UserDefaults::standard().boolean("Kestrelvault_hasSeenPrivacyNotice"));
    // Offscreen there is no area capture: the request ends without an editor.
    ASSERT_TRUE(kvtest::waitUntil([&] { return !kit.capture().isCapturing(); }, 20000));
    EXPECT_FALSE(kit.isEditorOpen());
    kit.capture().captureSelection();
    EXPECT_TRUE(kit.capture().showPrivacyNotice()); // asked again until "don't show again"
    // Passing true is what stores the flag; the earlier acknowledgement with false let the capture
    // go on but left the key unset.
    kit.capture().acknowledgePrivacyNotice(true);
    EXPECT_TRUE(UserDefaults::standard().boolean("Kestrelvault_hasSeenPrivacyNotice"));
}

TEST(Resolution, ScalingAndSuffixes)
{
    EXPECT_EQ(fileSuffix(ExportResolution::fullHD1080p), "_1080pFullHD");
    EXPECT_EQ(fileSuffix(ExportResolution::original), "");
    // A picture that already fits in 1280 by 720 keeps its size, as scaling never enlarges.
    EXPECT_EQ(PrivacyKitExport::scaleImage(noise(1000, 500), ExportResolution::hd720p).size(), QSize(1000, 500));
    // The factor is 1280 / 2000, or 0.64. In the dense case below, 4000 real pixels at density 2
    // are scaled by 0.48 to 1920; counting 2000 logical pixels instead would give a wrong size.
    EXPECT_EQ(PrivacyKitExport::scaleImage(noise(2000, 1000), ExportResolution::hd720p).size(), QSize(1280, 640));
    // Pixels, whatever the capture's density.
    EXPECT_EQ(PrivacyKitExport::scaleImage(noise(4000, 2000, 2.0), ExportResolution::fullHD1080p).size(),
              QSize(1920, 960));
}

} // namespace
