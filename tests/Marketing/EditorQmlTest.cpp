#include "Marketing/PrivacyScreenshotKit.h"
#include "Marketing/RedactionArea.h"
#include "Marketing/ScreenshotEditorModel.h"
#include "support/QmlTestSupport.h"

#include <QAccessible>
#include <QDir>
#include <QFontMetricsF>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QSGRendererInterface>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kv;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EditorQml : public kvtest::QmlViewTest {
protected:
    // The editor open on a captured picture of one colour; its model, or
    // null with a failure.
    ScreenshotEditorModel* openEditor(QColor fill)
    {
        PrivacyScreenshotKit& kit = PrivacyScreenshotKit::shared();
        QImage shot(800, 500, QImage::Format_ARGB32);
        shot.fill(fill);
        kit.edit().setCapturedImage(shot);
        kit.setEditorOpen(true);
        if (!show("ScreenshotEditorView {}", QSizeF(1200, 800)))
            return nullptr;
        auto* model = qobject_cast<ScreenshotEditorModel*>(find("screenshotEditorModel"));
        EXPECT_TRUE(model);
        return model;
    }
    void TearDown() override
    {
        PrivacyScreenshotKit::shared().discard();
        QmlViewTest::TearDown();
    }
};

// Escape closes the editor as Close does; with a text box open, the first
// Escape closes the box and keeps the edit.
TEST_F(EditorQml, EscapeClosesTheTextBoxThenTheEditor)
{
    PrivacyScreenshotKit& kit = PrivacyScreenshotKit::shared();
    ScreenshotEditorModel* model = openEditor(Qt::gray);
    ASSERT_TRUE(model);

    model->chooseTool("Text");
    model->dragChanged(QPointF(100, 100), QPointF(300, 160));
    model->dragEnded(1, 0, 0);
    ASSERT_TRUE(model->showTextInput());
    model->setInputText("draft");
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(model->showTextInput());
    EXPECT_EQ(kit.edit().redactionCount(), 0) << "the draft is dropped, not added";
    EXPECT_TRUE(kit.isEditorOpen());

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(kit.isEditorOpen());
    EXPECT_FALSE(kit.edit().hasImage());
}

// The picture by keys alone: a named Tab stop with its ring, where a box
// moved and sized by the arrows becomes a black box, a blur or a text on
// Return; Tab walks the shapes, the arrows move the chosen one and Delete
// removes it.
TEST_F(EditorQml, ThePictureIsDrawnOnByKeysAlone)
{
    PrivacyScreenshotKit& kit = PrivacyScreenshotKit::shared();
    ScreenshotEditorModel* model = openEditor(Qt::white);
    ASSERT_TRUE(model);
    window.requestActivate();
    ASSERT_TRUE(kvtest::waitUntil([&] { return window.isActive(); }));
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = {}, int times = 1) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(&window, k, m);
        kvtest::drainEvents();
    };
    const auto chooseTool = [&](const QString& tool) {
        ASSERT_TRUE(kvtest::tabTo(&window, "tool_" + tool)) << tool.toStdString();
        key(Qt::Key_Space);
        ASSERT_EQ(model->selectedTool(), tool);
    };
    QQuickItem* picture = nullptr;
    const auto toPicture = [&] {
        picture = kvtest::tabTo(&window, "editorPicture");
        ASSERT_TRUE(picture);
    };

    ASSERT_NO_FATAL_FAILURE(toPicture());
    QAccessible::setActive(true);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(picture);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::Canvas);
    EXPECT_EQ(a->text(QAccessible::Name), "Screenshot");
    EXPECT_TRUE(a->text(QAccessible::Description).contains("Return draws Arrow")) << a->text(QAccessible::Description).toStdString();
    QAccessible::setActive(false);
    ASSERT_TRUE(kvtest::waitForFrame(&window));
    EXPECT_TRUE(kvtest::focusRingShown(picture));
    EXPECT_TRUE(find("keyBox")->property("visible").toBool());

    // A black box: the box moved three steps right, its far corner two down.
    ASSERT_NO_FATAL_FAILURE(chooseTool("Black Box"));
    ASSERT_NO_FATAL_FAILURE(toPicture());
    key(Qt::Key_Right, {}, 3);
    key(Qt::Key_Down, Qt::ShiftModifier, 2);
    key(Qt::Key_Return);
    ASSERT_EQ(kit.edit().redactionCount(), 1);
    const RedactionArea box = kit.edit().redactions()[0];
    EXPECT_EQ(box.type, RedactionType::blackBox);
    EXPECT_NEAR(box.rect.x(), 330, 0.01);
    EXPECT_NEAR(box.rect.y(), 187.5, 0.01);
    EXPECT_NEAR(box.rect.width(), 200, 0.01);
    EXPECT_NEAR(box.rect.height(), 145, 0.01);
    ASSERT_TRUE(kvtest::waitForFrame(&window));
    {
        auto* image = qobject_cast<QQuickItem*>(find("editorImage"));
        const qreal s = image->width() / 800;
        const QPointF inside = image->mapToScene(QPointF(430 * s, 260 * s)) * window.devicePixelRatio();
        EXPECT_EQ(QColor(window.grabWindow().pixel(inside.toPoint())), QColor(Qt::black)) << "the black box is drawn";
    }

    // A blur (the other redaction), the box moved down out of the first.
    ASSERT_NO_FATAL_FAILURE(chooseTool("Blur"));
    ASSERT_NO_FATAL_FAILURE(toPicture());
    key(Qt::Key_Down, {}, 16);
    key(Qt::Key_Enter);
    ASSERT_EQ(kit.edit().redactionCount(), 2);
    EXPECT_EQ(kit.edit().redactions()[1].type, RedactionType::blur);
    ASSERT_TRUE(kvtest::waitForFrame(&window));
    {
        // On screen the blur is blue at 0.1 over the ultra-thin material;
        // only the saved picture's pixels are blurred. The software renderer
        // draws no blur: there the material is dense, and none of the white
        // picture shows through.
        auto* image = qobject_cast<QQuickItem*>(find("editorImage"));
        const qreal s = image->width() / 800;
        const QPointF centre = kit.edit().redactions()[1].rect.center();
        const QPointF inside = image->mapToScene(centre * s) * window.devicePixelRatio();
        const QColor shown(window.grabWindow().pixel(inside.toPoint()));
        const QColor blue("#0A84FF");
        const QColor material = QColor::fromRgbF(0.15f, 0.15f, 0.16f);
        const bool software = window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
        const auto over = [&](int tint, int mat) { return qRound(0.1 * tint + 0.9 * (software ? mat : 0.7 * mat + 0.3 * 255)); };
        EXPECT_NEAR(shown.red(), over(blue.red(), material.red()), 3);
        EXPECT_NEAR(shown.green(), over(blue.green(), material.green()), 3);
        EXPECT_NEAR(shown.blue(), over(blue.blue(), material.blue()), 3);
    }

    // A text: Return opens the box's field, typing and Return make the
    // area, and the keys come back to the picture.
    ASSERT_NO_FATAL_FAILURE(chooseTool("Text"));
    ASSERT_NO_FATAL_FAILURE(toPicture());
    key(Qt::Key_Up, {}, 16);
    key(Qt::Key_Return);
    auto* field = qobject_cast<QQuickItem*>(find("editorTextField"));
    ASSERT_TRUE(field && field->hasActiveFocus());
    QTest::keyClick(&window, 'H');
    QTest::keyClick(&window, 'i');
    key(Qt::Key_Return);
    ASSERT_EQ(kit.edit().redactionCount(), 3);
    EXPECT_EQ(kit.edit().redactions()[2].text.value_or(""), "Hi");
    EXPECT_TRUE(picture->hasActiveFocus());

    // Tab walks the shapes in order, then leaves the picture.
    const auto ids = [&] {
        QStringList out;
        for (const RedactionArea& r : kit.edit().redactions())
            out << r.id.toString(QUuid::WithoutBraces);
        return out;
    }();
    for (int i = 0; i < 3; ++i) {
        key(Qt::Key_Tab);
        EXPECT_TRUE(picture->hasActiveFocus());
        EXPECT_EQ(model->selectedRedactionId(), ids[i]);
    }
    EXPECT_FALSE(find("keyBox")->property("visible").toBool()) << "a chosen shape is moved, not the box";
    // The chosen blur moves two steps left; Delete removes it.
    key(Qt::Key_Backtab);
    ASSERT_EQ(model->selectedRedactionId(), ids[1]);
    const QRectF before = kit.edit().redactions()[1].rect;
    key(Qt::Key_Left, {}, 2);
    EXPECT_EQ(kit.edit().redactions()[1].rect, before.translated(-20, 0));
    EXPECT_EQ(kit.edit().redactions()[1].id.toString(QUuid::WithoutBraces), ids[1]) << "moved in its place";
    key(Qt::Key_Delete);
    ASSERT_EQ(kit.edit().redactionCount(), 2);
    EXPECT_EQ(kit.edit().redactions()[1].id.toString(QUuid::WithoutBraces), ids[2]);
    EXPECT_TRUE(picture->hasActiveFocus());
    // Escape lets go of a chosen shape and leaves the editor open.
    key(Qt::Key_Tab);
    ASSERT_FALSE(model->selectedRedactionId().isEmpty());
    key(Qt::Key_Escape);
    EXPECT_TRUE(model->selectedRedactionId().isEmpty());
    EXPECT_TRUE(kit.isEditorOpen());
    kvtest::saveShot(window.grabWindow(), "editor-by-keys");
    // Past the last shape, Tab goes on to the next control.
    key(Qt::Key_Tab, {}, 3);
    EXPECT_FALSE(picture->hasActiveFocus());
    EXPECT_TRUE(model->selectedRedactionId().isEmpty());
}

// The legend's headline breaks between words: a word wider than the panel
// ("PERFORMANCE" in capitals) makes the headline smaller instead of being
// broken in two.
TEST_F(EditorQml, TheLegendHeadlineBreaksBetweenWords)
{
    ScreenshotEditorModel* model = openEditor(Qt::gray);
    ASSERT_TRUE(model);
    model->setShowLegend(true);
    for (const QString& headline : {QStringLiteral("UNDER THE HOOD."), QStringLiteral("PERFORMANCE MONITOR")}) {
        model->setHeadline(headline);
        QQuickItem* field = nullptr;
        ASSERT_TRUE(kvtest::waitUntil([&] { return (field = qobject_cast<QQuickItem*>(find("legendHeadline"))) != nullptr; }));
        ASSERT_TRUE(kvtest::waitForFrame(&window));
        ASSERT_EQ(field->property("text").toString(), headline);
        // Every word's letters stand on one line, and no line runs past the field.
        qsizetype start = 0;
        for (const QString& word : headline.split(' ')) {
            const qsizetype from = headline.indexOf(word, start);
            start = from + word.size();
            QRectF first, last;
            QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, first), Q_ARG(int, int(from)));
            QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, last), Q_ARG(int, int(start - 1)));
            EXPECT_EQ(first.top(), last.top()) << word.toStdString() << " is broken inside";
        }
        const qreal inner = field->width() - field->property("leftPadding").toReal() - field->property("rightPadding").toReal();
        EXPECT_LE(field->property("contentWidth").toReal(), inner + 0.5) << headline.toStdString();
    }
    kvtest::saveShot(window.grabWindow(), "legend-headline");
}

// The rows of `grab` (device pixels) inside `box` (scene points) that hold
// ink unlike the box's first pixel: the top of each run of such rows, in
// scene points.
QList<qreal> inkRowTops(const QImage& grab, const QRectF& box, qreal dpr)
{
    const QRect r = QRectF(box.topLeft() * dpr, box.size() * dpr).toAlignedRect().intersected(grab.rect());
    const QColor bare = grab.pixelColor(r.topLeft());
    QList<qreal> tops;
    bool inRun = false;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        bool ink = false;
        for (int x = r.left(); x <= r.right() && !ink; ++x) {
            const QColor c = grab.pixelColor(x, y);
            ink = std::abs(c.red() - bare.red()) + std::abs(c.green() - bare.green()) + std::abs(c.blue() - bare.blue()) > 60;
        }
        if (ink && !inRun)
            tops << y / dpr;
        inRun = ink;
    }
    return tops;
}

// The first column of `grab` inside `box` that holds ink, in scene points.
qreal inkLeft(const QImage& grab, const QRectF& box, qreal dpr)
{
    const QRect r = QRectF(box.topLeft() * dpr, box.size() * dpr).toAlignedRect().intersected(grab.rect());
    const QColor bare = grab.pixelColor(r.topLeft());
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const QColor c = grab.pixelColor(x, y);
            if (std::abs(c.red() - bare.red()) + std::abs(c.green() - bare.green()) + std::abs(c.blue() - bare.blue()) > 60)
                return x / dpr;
        }
    return -1;
}

// The live legend at each position: the panel holds
// its texts apart and in sight (the footer's address above the tool bar),
// the fields start at the panel's 28-point margin as the address does, and
// the body's lines are five points further apart than the font's own.
TEST_F(EditorQml, TheLiveLegendHoldsItsTextsApartAndInSight)
{
    PrivacyScreenshotKit& kit = PrivacyScreenshotKit::shared();
    kit.setSelectedScreenTypeRaw("Dashboard");
    kit.setSelectedContentTypeRaw("Technical Specs");
    ScreenshotEditorModel* model = openEditor(Qt::gray);
    ASSERT_TRUE(model);
    model->setShowLegend(true);
    // The editor in a 1366 × 768 window, and in 1920 × 1080 at 150 %.
    for (const QSize size : {QSize(1346, 748), QSize(1260, 700)})
    for (const char* side : {"left", "right", "bottom"}) {
        SCOPED_TRACE(side);
        window.resize(size);
        window.contentItem()->childItems().first()->setSize(size);
        model->setLegendSideName(side);
        QQuickItem* canvasArea = nullptr;
        ASSERT_TRUE(kvtest::waitUntil([&] { return (canvasArea = qobject_cast<QQuickItem*>(find("smartLegendContainer"))) != nullptr; }));
        ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
        const QImage grab = window.grabWindow();
        kvtest::saveShot(grab, QStringLiteral("live-legend-%1-%2x%3@%4").arg(side).arg(size.width()).arg(size.height()).arg(window.devicePixelRatio()));
        const qreal dpr = window.devicePixelRatio();
        const QRectF area = canvasArea->mapRectToScene(QRectF(0, 0, canvasArea->width(), canvasArea->height()));
        // What is seen of each text: the fields as far as their scroller shows them.
        auto* scroller = qobject_cast<QQuickItem*>(find("legendFieldsView"));
        ASSERT_TRUE(scroller);
        const QRectF seen = scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
        QList<std::pair<QString, QRectF>> boxes;
        for (const char* name : {"legendEyebrow", "legendHeadline", "legendBody", "legendAddress"}) {
            auto* item = qobject_cast<QQuickItem*>(find(name));
            ASSERT_TRUE(item) << name;
            QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            if (scroller->isAncestorOf(item))
                box = box.intersected(seen);
            boxes.append({name, box});
        }
        for (int i = 0; i < boxes.size(); ++i) {
            EXPECT_TRUE(area.contains(boxes[i].second)) << boxes[i].first.toStdString() << " runs out of the legend";
            for (int j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].second.intersects(boxes[j].second))
                    << boxes[i].first.toStdString() << " over " << boxes[j].first.toStdString();
        }
        // Drawn where they stand: each text's ink starts at the panel's
        // margin, 28 points in.
        auto* panelItem = qobject_cast<QQuickItem*>(find("legendAddress"))->parentItem();
        const qreal margin = panelItem->mapToScene(QPointF(28, 0)).x();
        for (const auto& [name, box] : boxes)
            EXPECT_NEAR(inkLeft(grab, box, dpr), margin, 3) << name.toStdString();
    }
    // The body's pitch: the font's line spacing and five points.
    model->setBody("ALPHA\nBRAVO\nCHARLIE\nDELTA");
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    auto* body = qobject_cast<QQuickItem*>(find("legendBody"));
    const QImage grab = window.grabWindow();
    const QList<qreal> tops = inkRowTops(grab, body->mapRectToScene(QRectF(0, 0, body->width(), body->height())),
                                         window.devicePixelRatio());
    ASSERT_EQ(tops.size(), 4);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(15);
    font.setWeight(QFont::Medium);
    const qreal pitch = (tops.last() - tops.first()) / 3;
    EXPECT_NEAR(pitch, QFontMetricsF(font).lineSpacing() + 5, 1);
}

// With its texts emptied the live panel shows the three placeholders, each
// readable against the theme's dark panel.
TEST_F(EditorQml, TheLegendPlaceholdersStandOutFromThePanel)
{
    ScreenshotEditorModel* model = openEditor(Qt::gray);
    ASSERT_TRUE(model);
    model->setShowLegend(true);
    model->setLegendSideName("right");
    model->setEyebrow({});
    model->setHeadline({});
    model->setBody({});
    for (const char* theme : {"Kestrelvault (Dark)", "Marrowlark (Maroon)"}) {
        SCOPED_TRACE(theme);
        model->setLegendThemeName(theme);
        ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
        const QImage grab = window.grabWindow();
        kvtest::saveShot(grab, QStringLiteral("legend-placeholders-%1").arg(QString(theme).section(' ', 0, 0).toLower()));
        for (const char* name : {"legendEyebrow", "legendHeadline", "legendBody"}) {
            auto* item = qobject_cast<QQuickItem*>(find(name));
            ASSERT_TRUE(item) << name;
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            EXPECT_GE(inkLeft(grab, box, window.devicePixelRatio()), 0) << name << " shows no readable placeholder";
        }
    }
}

// While an arrow is dragged out, its live preview carries the drawn arrow's
// filled head, centred on the pointer: its tip reaches past the end of the
// shaft, where an open chevron would leave the canvas bare.
TEST_F(EditorQml, ArrowPreviewHasTheFilledHead)
{
    ScreenshotEditorModel* model = openEditor(Qt::white);
    ASSERT_TRUE(model);
    model->chooseTool("Arrow");
    model->dragChanged(QPointF(300, 300), QPointF(500, 300));
    auto* head = qobject_cast<QQuickItem*>(find("previewArrowHead"));
    ASSERT_TRUE(head);
    EXPECT_TRUE(head->isVisible());
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    const QImage grab = window.grabWindow();
    kvtest::saveShot(grab, "arrow_preview");
    const QPointF end = head->parentItem()->mapToScene(QPointF(500, 300));
    const qreal dpr = window.devicePixelRatio();
    auto colourAt = [&](QPointF p) { return QColor(grab.pixel((p * dpr).toPoint())); };
    const QColor selected = PrivacyScreenshotKit::shared().selectedColor();
    for (const QPointF& p : {end + QPointF(4, 0), end + QPointF(-6, 4), end + QPointF(-6, -4)}) {
        const QColor c = colourAt(p);
        EXPECT_LT(std::abs(c.red() - selected.red()) + std::abs(c.green() - selected.green()) + std::abs(c.blue() - selected.blue()), 60)
            << "at " << p.x() - end.x() << "," << p.y() - end.y() << ": " << c.name().toStdString();
    }
    model->dragEnded(1, 0, 0);
}

// The first opening shows the kit's starting colour as chosen: the red
// swatch carries the ring, and no other swatch does.
TEST_F(EditorQml, TheRedSwatchIsRingedOnTheFirstOpening)
{
    PrivacyScreenshotKit& kit = PrivacyScreenshotKit::shared();
    const PrivacyScreenshotKit fresh;
    kit.setSelectedColor(fresh.selectedColor());
    QImage shot(800, 500, QImage::Format_ARGB32);
    shot.fill(Qt::gray);
    kit.edit().setCapturedImage(shot);
    kit.setEditorOpen(true);
    ASSERT_TRUE(show("ScreenshotEditorView {}", QSizeF(1200, 800)));
    QStringList ringed;
    for (int i = 0; i < 8; ++i) {
        auto* swatch = qobject_cast<QQuickItem*>(find(QStringLiteral("swatch_%1").arg(i)));
        ASSERT_TRUE(swatch) << i;
        auto* dot = swatch->property("background").value<QQuickItem*>();
        ASSERT_TRUE(dot) << i;
        const qreal ring = dot->property("border").value<QObject*>()->property("width").toReal();
        if (ring > 0)
            ringed << swatch->objectName() + QStringLiteral(" %1").arg(ring);
    }
    EXPECT_EQ(ringed, QStringList{"swatch_0 2"});

    // The export picker, 140 wide and 8 after its caption, shows every size
    // whole.
    auto* picker = qobject_cast<QQuickItem*>(find("exportResolutionPicker"));
    auto* caption = qobject_cast<QQuickItem*>(find("exportCaption"));
    ASSERT_TRUE(picker && caption);
    EXPECT_EQ(picker->width(), 140);
    EXPECT_EQ(picker->mapToScene(QPointF(0, 0)).x() - caption->mapToScene(QPointF(caption->width(), 0)).x(), 8);
    const QString kept = kit.exporter().exportResolutionRaw();
    for (const char* raw : {"Original", "720p HD", "1080p Full HD", "2K QHD", "4K UHD"}) {
        kit.exporter().setExportResolutionRaw(raw);
        QObject* value = kvtest::findByName(picker, "pickerValue");
        ASSERT_TRUE(value);
        EXPECT_FALSE(value->property("truncated").toBool()) << value->property("text").toString().toStdString();
    }
    kit.exporter().setExportResolutionRaw(kept);
    kvtest::saveShot(window.grabWindow(), "editor-first-opening");

    // The top bar's Canvas menu drops below its button, the bottom bar's
    // font menu rises above its own; a submenu's entry shows its arrow.
    const auto sceneRect = [](QQuickItem* i) { return QRectF(i->mapToScene(QPointF(0, 0)), i->size()); };
    const auto openMenu = [&](const QString& button, const QString& name) -> QQuickItem* {
        click(button);
        QObject* menu = find(name);
        EXPECT_TRUE(menu && kvtest::waitUntil([&] { return menu->property("opened").toBool(); })) << name.toStdString();
        return menu ? menu->property("background").value<QQuickItem*>() : nullptr;
    };
    auto* canvasButton = qobject_cast<QQuickItem*>(find("canvasMenuButton"));
    QQuickItem* canvasMenu = openMenu("canvasMenuButton", "canvasMenu");
    ASSERT_TRUE(canvasButton && canvasMenu);
    EXPECT_NEAR(sceneRect(canvasMenu).left(), sceneRect(canvasButton).left(), 1);
    EXPECT_GE(sceneRect(canvasMenu).top(), sceneRect(canvasButton).bottom());
    QStringList withArrow;
    QObject* menu = find("canvasMenu");
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        auto* arrow = entry ? entry->property("arrow").value<QQuickItem*>() : nullptr;
        if (arrow && arrow->isVisible() && arrow->x() + arrow->width() <= entry->width())
            withArrow << entry->property("text").toString();
    }
    EXPECT_EQ(withArrow, QStringList{"Legacy Legends"});
    ASSERT_TRUE(kvtest::waitForFrame(&window));
    kvtest::saveShot(window.grabWindow(), "editor-canvas-menu");
    QMetaObject::invokeMethod(menu, "close");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !menu->property("visible").toBool(); }));

    click("tool_Text");
    auto* fontButton = qobject_cast<QQuickItem*>(find("fontMenuButton"));
    QQuickItem* fontMenu = openMenu("fontMenuButton", "fontMenu");
    ASSERT_TRUE(fontButton && fontMenu);
    EXPECT_NEAR(sceneRect(fontMenu).left(), sceneRect(fontButton).left(), 1);
    EXPECT_LE(sceneRect(fontMenu).bottom(), sceneRect(fontButton).top());
    QStringList titles;
    menu = find("fontMenu");
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        if (entry && !entry->isEnabled())
            titles << QString::number(i) + " " + entry->property("text").toString();
    }
    EXPECT_EQ(titles, QStringList({"0 Standard", "6 Handwritten"}));
    ASSERT_TRUE(kvtest::waitForFrame(&window));
    kvtest::saveShot(window.grabWindow(), "editor-font-menu");
    QMetaObject::invokeMethod(find("fontMenu"), "close");
}

using PreviewQml = kvtest::QmlViewTest;

// "Save As..." asks for a file name in the home folder; a whole path typed as
// the name is where the copy goes; an existing file is replaced only after
// the user says so. The menu names this computer's image viewer.
TEST_F(PreviewQml, SaveAsTakesANameOrAPathAndAsksBeforeReplacing)
{
    const QString shot = home.mkdir("Desktop/Kestrelvault_Marketing") + "/01_Dashboard.png";
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(shot));
    ASSERT_TRUE(show("ScreenshotPreview { url: 'file://" + shot.toUtf8() + "' }", QSizeF(900, 600)));

    QObject* menu = find("previewContextMenu");
    ASSERT_TRUE(menu);
    EXPECT_TRUE(find("openInViewerItem"));
    EXPECT_EQ(find("openInViewerItem")->property("text").toString(), "Open in Image Viewer");

    QObject* dialog = find("saveAsDialog");
    ASSERT_TRUE(dialog);
    kvtest::press(find("saveAsItem"), "Save As...");
    ASSERT_TRUE(kvtest::waitUntil([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(QDir(dialog->property("folder").toString()).canonicalPath(), QDir(home.path()).canonicalPath());
    auto* name = dialog->property("nameField").value<QObject*>();
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), "01_Dashboard.png");

    // A whole path in the name field, without the extension.
    const QString target = home.mkdir("Pictures") + "/for the blog";
    name->setProperty("text", target);
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_TRUE(kvtest::waitUntil([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_EQ(bytesOf(target + ".png"), bytesOf(shot));

    // The same name again: the dialog asks, and only a second yes replaces.
    home.writeFile("Pictures/for the blog.png", QByteArray("mine"));
    kvtest::press(find("saveAsItem"), "Save As...");
    ASSERT_TRUE(kvtest::waitUntil([&] { return dialog->property("opened").toBool(); }));
    name->setProperty("text", target + ".png");
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_TRUE(find("saveFileProblem")->property("text").toString().contains("already exists"));
    kvtest::saveShot(window.grabWindow(), "save_as_replace_question");
    EXPECT_EQ(bytesOf(target + ".png"), QByteArray("mine"));
    kvtest::press(find("saveFileAccept"), "Replace");
    EXPECT_TRUE(kvtest::waitUntil([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_EQ(bytesOf(target + ".png"), bytesOf(shot));

    // A folder that is not there: said in the dialog, nothing written.
    kvtest::press(find("saveAsItem"), "Save As...");
    ASSERT_TRUE(kvtest::waitUntil([&] { return dialog->property("opened").toBool(); }));
    name->setProperty("text", home.path() + "/Nowhere/copy");
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_TRUE(find("saveFileProblem")->property("text").toString().contains("does not exist"));
    QMetaObject::invokeMethod(dialog, "close");
}

// A capture kept in a folder whose name holds "#" and "%" is still shown:
// its picture is loaded from the file's own address, not a pasted string.
TEST_F(PreviewQml, ShowsACaptureWhoseFolderNameHoldsHashAndPercent)
{
    const QString shot = home.mkdir("Desktop/Launch #2 at 100%") + "/01_Dashboard.png";
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(shot));
    ASSERT_TRUE(show("ScreenshotPreview { url: '" + QUrl::fromLocalFile(shot).toString().toUtf8() + "' }",
                     QSizeF(900, 600)));
    QObject* picture = find("previewImage");
    ASSERT_TRUE(picture);
    EXPECT_TRUE(kvtest::waitUntil([&] { return picture->property("status").toInt() == 1; }))
        << "status " << picture->property("status").toInt();
}

} // namespace
