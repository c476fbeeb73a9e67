#include "Affiliate/ComparisonBuilderModel.h"
#include "support/QmlTestSupport.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ComparisonBuilderQml : public kvtest::QmlViewTest {
protected:
    QQuickItem* view = nullptr;
    kv::ComparisonBuilderModel* table = nullptr;

    void open()
    {
        view = show("ComparisonTableBuilder {}", QSizeF(1400, 900));
        ASSERT_TRUE(view);
        QObject* list = find("rowList");
        ASSERT_TRUE(list);
        table = qobject_cast<kv::ComparisonBuilderModel*>(list->property("model").value<QObject*>());
        ASSERT_TRUE(table);
    }
    QQuickItem* row(int index) { return qobject_cast<QQuickItem*>(find(QStringLiteral("rowEditor_%1").arg(index))); }
    QQuickItem* in(QObject* within, const QString& name)
    {
        return within ? qobject_cast<QQuickItem*>(kvtest::findByName(within, name)) : nullptr;
    }
    QQuickItem* picker(int rowIndex, const char* column)
    {
        QQuickItem* r = row(rowIndex);
        return r ? in(in(r, column), "valuePicker") : nullptr;
    }
    // Chooses entry `choice` (0 tick, 1 cross, 2 text) of a row's value
    // picker as a click on the picker and then on the entry does.
    void choose(int rowIndex, const char* column, int choice)
    {
        QQuickItem* p = picker(rowIndex, column);
        ASSERT_TRUE(p) << column;
        kvtest::press(p, column);
        auto* menu = p->property("menu").value<QObject*>();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(kvtest::waitUntil([&] { return menu->property("opened").toBool(); }));
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, choice));
        kvtest::press(entry, "entry");
        ASSERT_TRUE(kvtest::waitUntil([&] { return !menu->property("visible").toBool(); }));
    }
    // Whether `item` lies wholly inside the row list, as the user sees it.
    bool insideList(QQuickItem* item)
    {
        auto* list = qobject_cast<QQuickItem*>(find("rowList"));
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return item->isVisible() && shown.adjusted(-1, -1, 1, 1).contains(rect);
    }
};

// A new row's cells change with the pickers, each column on its own, and the
// price row's text fields and delete button lie inside the pane. Loading the
// builder gives no binding loop or reference error (the fixture fails on any).
TEST_F(ComparisonBuilderQml, CellsChangeAndTheTextRowFitsThePane)
{
    open();
    click("addCustomRowButton");
    ASSERT_EQ(table->count(), 7);
    ASSERT_EQ(table->table().rows[5].feature, "New Feature");
    // The list makes the new row's cells when it next lays itself out.
    ASSERT_TRUE(kvtest::waitUntil([&] { return picker(5, "kestrelvaultValue") != nullptr; }));

    choose(5, "competitorValue", 0);
    EXPECT_EQ(table->table().rows[5].competitorValue, kv::RowValue::check());
    EXPECT_EQ(table->table().rows[5].kestrelvaultValue, kv::RowValue::check());
    choose(5, "kestrelvaultValue", 2);
    EXPECT_EQ(table->table().rows[5].kestrelvaultValue, kv::RowValue::textValue("Value"));
    EXPECT_EQ(table->table().rows[5].competitorValue, kv::RowValue::check());
    EXPECT_EQ(picker(5, "kestrelvaultValue")->property("displaySymbol").toString(), "text.bubble");
    choose(5, "kestrelvaultValue", 1);
    EXPECT_EQ(table->table().rows[5].kestrelvaultValue, kv::RowValue::cross());
    EXPECT_EQ(picker(5, "kestrelvaultValue")->property("displaySymbol").toString(), "xmark.circle.fill");
    EXPECT_TRUE(table->html().contains("<div class=\"check-cell highlight-col\"><div class=\"no\">"));

    // The price row, the last one, scrolled into view.
    QMetaObject::invokeMethod(find("rowList"), "positionViewAtEnd");
    ASSERT_TRUE(kvtest::waitForStill(find("rowList")));
    QQuickItem* price = row(6);
    ASSERT_TRUE(price);
    kvtest::saveShot(window.grabWindow(), "comparison_builder_price_row");
    for (const char* column : {"kestrelvaultValue", "competitorValue"}) {
        QQuickItem* field = in(in(price, column), "valueText");
        ASSERT_TRUE(field) << column;
        EXPECT_TRUE(insideList(field)) << column << " text field is cut off";
    }
    QQuickItem* trash = in(price, "deleteRowButton");
    ASSERT_TRUE(trash);
    EXPECT_TRUE(insideList(trash));
    kvtest::press(trash, "delete");
    EXPECT_EQ(table->count(), 6);
}

// Each value is one 40-point picker showing its symbol, both values of a
// row stand on one line (text fields and all, in the narrowest pane), and
// every row keeps 4 points of room above and below its controls.
TEST_F(ComparisonBuilderQml, BothValuesStandOnOneLineInNarrowPickers)
{
    open();
    // Both of the first row's values are texts.
    choose(0, "kestrelvaultValue", 2);
    choose(0, "competitorValue", 2);
    for (const qreal width : {1400.0, 1000.0}) {
        SCOPED_TRACE(width);
        window.resize(int(width), 900);
        ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
        kvtest::saveShot(window.grabWindow(), QStringLiteral("comparison_builder_rows_%1").arg(int(width)));
        QQuickItem* first = row(0);
        ASSERT_TRUE(first);
        QQuickItem* ours = picker(0, "kestrelvaultValue");
        QQuickItem* theirs = picker(0, "competitorValue");
        ASSERT_TRUE(ours && theirs);
        EXPECT_EQ(ours->width(), 40);
        EXPECT_EQ(theirs->width(), 40);
        EXPECT_EQ(ours->property("displaySymbol").toString(), "text.bubble");
        const QRectF a = ours->mapRectToScene(QRectF(0, 0, ours->width(), ours->height()));
        const QRectF b = theirs->mapRectToScene(QRectF(0, 0, theirs->width(), theirs->height()));
        EXPECT_EQ(a.top(), b.top()) << "the competitor's value wrapped to a line of its own";
        EXPECT_GT(b.left(), a.right());
        for (const char* column : {"kestrelvaultValue", "competitorValue"}) {
            QQuickItem* field = in(in(first, column), "valueText");
            ASSERT_TRUE(field);
            EXPECT_TRUE(insideList(field)) << column;
            // A long value in a narrowed field reads from its start.
            field->setProperty("text", "Subscription with yearly renewal");
            ASSERT_TRUE(kvtest::waitForStill(field));
            QRectF start;
            QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, start), Q_ARG(int, 0));
            EXPECT_GE(start.x(), 0) << column << ": the text is scrolled to its end";
        }
        // Room above the top control and below the bottom one.
        const QRectF cell = first->mapRectToScene(QRectF(0, 0, first->width(), first->height()));
        QQuickItem* feature = in(first, "featureField");
        QQuickItem* up = in(first, "moveUpButton");
        const QRectF top = feature->mapRectToScene(QRectF(0, 0, feature->width(), feature->height()))
                               .united(up->mapRectToScene(QRectF(0, 0, up->width(), up->height())));
        EXPECT_GE(top.top() - cell.top(), 4);
        EXPECT_GE(cell.bottom() - std::max(a.bottom(), b.bottom()), 4);
    }
}

// The settings pane, its margins included, is 350 to 450 wide on a wide
// sheet and a narrow one, and its fields end inside it.
TEST_F(ComparisonBuilderQml, SettingsPaneKeepsItsWidthsWithItsMargins)
{
    open();
    auto* title = qobject_cast<QQuickItem*>(find("tableTitleField"));
    ASSERT_TRUE(title);
    for (const qreal width : {1400.0, 800.0}) {
        SCOPED_TRACE(width);
        window.resize(int(width), 900);
        view->setWidth(width);
        ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
        // The fields end 12 points before the pane's trailing edge.
        const QRectF field = title->mapRectToItem(view, QRectF(0, 0, title->width(), title->height()));
        EXPECT_GE(field.right() + 12, 350);
        EXPECT_LE(field.right() + 12, 450);
        auto* pane = qobject_cast<QQuickItem*>(find("builderSettingsPane"));
        ASSERT_TRUE(pane);
        EXPECT_NEAR(pane->mapRectToItem(view, QRectF(0, 0, pane->width(), pane->height())).right(), field.right() + 12, 0.5);
    }
}

// Tab walks through every control of the builder, rows included (the list
// scrolls to the one that has the focus); Space presses buttons and menus
// open and choose by the arrow keys and Return.
TEST_F(ComparisonBuilderQml, EveryControlWorksByKeyboard)
{
    open();
    auto* title = qobject_cast<QQuickItem*>(find("tableTitleField"));
    ASSERT_TRUE(title);
    title->forceActiveFocus();
    QSet<QQuickItem*> reached;
    for (int i = 0; i < 200; ++i) {
        reached.insert(window.activeFocusItem());
        QTest::keyClick(&window, Qt::Key_Tab);
    }
    const QStringList named{"builderCloseButton", "builderResetButton", "tableTitleField", "competitorNameField",
                            "competitorPresetMenu", "themePicker", "exportSizePicker", "addPresetFeatureMenu",
                            "addCustomRowButton", "copyHtmlButton", "exportHtmlButton", "exportPngButton"};
    for (const QString& name : named)
        EXPECT_TRUE(reached.contains(qobject_cast<QQuickItem*>(find(name)))) << name.toStdString();
    for (int r = 0; r < table->count(); ++r) {
        QQuickItem* editor = row(r);
        ASSERT_TRUE(editor) << r;
        for (const char* name : {"featurePresetMenu", "featureField", "deleteRowButton"})
            EXPECT_TRUE(reached.contains(in(editor, name))) << "row " << r << " " << name;
        for (const char* column : {"kestrelvaultValue", "competitorValue"})
            EXPECT_TRUE(reached.contains(picker(r, column))) << "row " << r << " " << column;
    }

    // A lower row's competitor value, by Tab, Space and the arrows: the row
    // scrolls into view, the third entry is the text.
    QQuickItem* competitor = picker(4, "competitorValue");
    ASSERT_TRUE(competitor);
    for (int i = 0; i < 200 && window.activeFocusItem() != competitor; ++i)
        QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_EQ(window.activeFocusItem(), competitor);
    EXPECT_TRUE(insideList(competitor));
    QTest::keyClick(&window, Qt::Key_Space);
    auto* valueMenu = competitor->property("menu").value<QObject*>();
    ASSERT_TRUE(kvtest::waitUntil([&] { return valueMenu->property("opened").toBool(); }));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&window, Qt::Key_Down);
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(kvtest::waitUntil([&] { return table->table().rows[4].competitorValue == kv::RowValue::textValue("Value"); }));

    // "Add Preset Feature" by keyboard: the menu opens on Space, Return takes
    // the first entry.
    auto* addPreset = qobject_cast<QQuickItem*>(find("addPresetFeatureMenu"));
    addPreset->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&window, Qt::Key_Space);
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));   // the menu open
    QTest::keyClick(&window, Qt::Key_Down);
    QTest::keyClick(&window, Qt::Key_Return);
    kvtest::waitUntil([&] { return table->count() == 7; });
    ASSERT_EQ(table->count(), 7);
    EXPECT_EQ(table->table().rows[5].feature, "Persona-Based Scanning");
}

// "Export HTML" asks in the home folder with the suggested name; a whole
// path typed as the name is where the page goes, with its extension added.
TEST_F(ComparisonBuilderQml, ExportAsksInTheHomeFolderAndTakesAWholePath)
{
    open();
    QObject* dialog = find("exportHtmlDialog");
    ASSERT_TRUE(dialog);
    click("exportHtmlButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(QDir(dialog->property("folder").toString()).canonicalPath(), QDir(home.path()).canonicalPath());
    auto* name = dialog->property("nameField").value<QObject*>();
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), table->generateFileName("html"));

    const QString target = home.mkdir("Sites") + "/compare";
    name->setProperty("text", target);
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !dialog->property("visible").toBool(); }));
    QFile page(target + ".html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(page.readAll()), table->html());
}

// "Export PNG" makes the picture first and asks for the name after: the
// picture is the table as it was when the button was pressed (a size chosen
// while the dialog is up is not the one written).
TEST_F(ComparisonBuilderQml, ThePictureIsMadeBeforeTheNameIsAskedFor)
{
    open();
    QObject* dialog = find("exportPngDialog");
    ASSERT_TRUE(dialog);
    ASSERT_EQ(table->exportSizeIndex(), 0);
    click("exportPngButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return dialog->property("opened").toBool(); }));
    auto* name = dialog->property("nameField").value<QObject*>();
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), table->generateFileName("png"));
    table->setExportSizeIndex(7);

    const QString target = home.mkdir("Pictures") + "/compare";
    name->setProperty("text", target);
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !dialog->property("visible").toBool(); }));
    const QImage written(target + ".png");
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.width(), 2000) << "the picture was made after the name was asked for";

    // A cancelled dialog lets its picture go: the next export is made anew.
    click("exportPngButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return dialog->property("opened").toBool(); }));
    QMetaObject::invokeMethod(dialog, "close");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !dialog->property("visible").toBool(); }));
    table->setExportSizeIndex(1);
    ASSERT_TRUE(table->exportPNG(target + "-2.png"));
    EXPECT_EQ(QImage(target + "-2.png").width(), 2560);
}

// Each entry of the theme picker carries its theme's colour circle, the
// dark theme's seen on the dark menu too; the size picker's entries have none.
TEST_F(ComparisonBuilderQml, ThemeEntriesCarryTheirColourCircles)
{
    open();
    QObject* picker = find("themePicker");
    ASSERT_TRUE(picker);
    QMetaObject::invokeMethod(picker, "clicked");
    QObject* menu = kvtest::findByName(picker, "pickerMenu");
    ASSERT_TRUE(menu);
    ASSERT_TRUE(kvtest::waitUntil([&] { return menu->property("opened").toBool(); }));
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    kvtest::saveShot(window.grabWindow(), "comparison_builder_theme_picker");
    const QVariantList themes = table->themes();
    ASSERT_EQ(menu->property("count").toInt(), themes.size());
    const QImage shot = window.grabWindow();
    for (int i = 0; i < themes.size(); ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        ASSERT_TRUE(entry) << i;
        auto* circle = qobject_cast<QQuickItem*>(kvtest::findByName(entry, "menuItemSwatch"));
        ASSERT_TRUE(circle) << i;
        EXPECT_TRUE(circle->isVisible()) << i;
        EXPECT_EQ(circle->size(), QSizeF(12, 12));
        const QColor colour = themes[i].toMap().value("color").value<QColor>();
        EXPECT_EQ(circle->property("color").value<QColor>(), colour) << i;
        const QPointF centre = circle->mapToScene(QPointF(6, 6)) * window.effectiveDevicePixelRatio();
        EXPECT_EQ(QColor(shot.pixel(centre.toPoint())), colour) << i;
        // Its rim stands out from the menu behind it.
        const QPointF rim = circle->mapToScene(QPointF(6, 0.5)) * window.effectiveDevicePixelRatio();
        const QPointF outside = circle->mapToScene(QPointF(6, -3)) * window.effectiveDevicePixelRatio();
        EXPECT_NE(QColor(shot.pixel(rim.toPoint())), QColor(shot.pixel(outside.toPoint()))) << i;
    }
    QMetaObject::invokeMethod(menu, "close");

    QObject* sizes = kvtest::findByName(find("exportSizePicker"), "pickerMenu");
    ASSERT_TRUE(sizes);
    QQuickItem* first = nullptr;
    QMetaObject::invokeMethod(sizes, "itemAt", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
    ASSERT_TRUE(first);
    auto* none = qobject_cast<QQuickItem*>(kvtest::findByName(first, "menuItemSwatch"));
    EXPECT_TRUE(!none || !none->isVisible());
}

// On the sheet's sizes at 1366 x 768 and at 150 % of 1920 x 1080, the row
// list ends above the buttons under it, the last row scrolled to comes to
// rest wholly above them, and a list taller than its room shows its scroll
// bar. The preview's keyboard stop says what it is.
TEST_F(ComparisonBuilderQml, RowsEndAboveTheButtonsAndThePreviewIsNamed)
{
    open();
    click("addCustomRowButton");
    click("addCustomRowButton");
    ASSERT_EQ(table->count(), 8);
    auto* list = qobject_cast<QQuickItem*>(find("rowList"));
    auto* footer = qobject_cast<QQuickItem*>(find("rowActions"));
    ASSERT_TRUE(list && footer);
    for (const QSize size : {QSize(1346, 728), QSize(1260, 640), QSize(1260, 560)}) {
        SCOPED_TRACE(size.height());
        window.resize(size);
        view->setSize(size);
        ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        ASSERT_TRUE(kvtest::waitForStill(list));
        kvtest::saveShot(window.grabWindow(), QStringLiteral("comparison_builder_end_%1").arg(size.height()));
        const qreal footerTop = footer->mapToScene(QPointF(0, 0)).y();
        EXPECT_LE(list->mapToScene(QPointF(0, list->height())).y(), footerTop + 0.5);
        EXPECT_LE(footer->mapToItem(view, QPointF(0, footer->height())).y(), view->height()) << "the buttons fall off the sheet";
        QQuickItem* last = row(table->count() - 1);
        ASSERT_TRUE(last);
        EXPECT_LE(last->mapToScene(QPointF(0, last->height())).y(), footerTop + 0.5) << "the last row lies under the buttons";
        if (list->property("contentHeight").toReal() > list->height()) {
            auto* bar = qobject_cast<QQuickItem*>(kvtest::findByName(list, "rowListScrollBar"));
            ASSERT_TRUE(bar);
            auto* handle = bar->property("contentItem").value<QQuickItem*>();
            ASSERT_TRUE(handle);
            EXPECT_TRUE(bar->isVisible() && handle->isVisible());
            EXPECT_GT(bar->opacity() * handle->opacity(), 0.5) << "the rows overflow with no scroll bar shown";
        }
    }

    auto* preview = qobject_cast<QQuickItem*>(find("htmlPreview"));
    ASSERT_TRUE(preview);
    QQuickItem* stop = preview->nextItemInFocusChain(true);
    for (int i = 0; i < 500 && stop && !preview->isAncestorOf(stop); ++i)
        stop = stop->nextItemInFocusChain(true);
    ASSERT_TRUE(stop && preview->isAncestorOf(stop)) << "the preview has no keyboard stop";
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(stop);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->text(QAccessible::Name), "Live Preview");
}

} // namespace
