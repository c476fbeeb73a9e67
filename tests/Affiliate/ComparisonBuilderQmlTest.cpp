#include "Affiliate/ComparisonBuilderModel.h"
#include "support/QmlTestSupport.h"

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
    QQuickItem* valueButton(int rowIndex, const char* column, const char* choice)
    {
        QQuickItem* r = row(rowIndex);
        return r ? in(in(r, column), QStringLiteral("valueChoice_") + choice) : nullptr;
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
    ASSERT_TRUE(kvtest::waitUntil([&] { return valueButton(5, "kestrelvaultValue", "cross") != nullptr; }));

    kvtest::press(valueButton(5, "competitorValue", "check"), "competitor's tick");
    EXPECT_EQ(table->table().rows[5].competitorValue, kv::RowValue::check());
    EXPECT_EQ(table->table().rows[5].kestrelvaultValue, kv::RowValue::check());
    kvtest::press(valueButton(5, "kestrelvaultValue", "text"), "product's text");
    EXPECT_EQ(table->table().rows[5].kestrelvaultValue, kv::RowValue::textValue("Value"));
    EXPECT_EQ(table->table().rows[5].competitorValue, kv::RowValue::check());
    kvtest::press(valueButton(5, "kestrelvaultValue", "cross"), "product's cross");
    EXPECT_EQ(table->table().rows[5].kestrelvaultValue, kv::RowValue::cross());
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
            for (const char* choice : {"check", "cross", "text"})
                EXPECT_TRUE(reached.contains(valueButton(r, column, choice)))
                    << "row " << r << " " << column << " " << choice;
    }

    // A lower row's competitor value, by Tab and Space: the row scrolls into view.
    QQuickItem* textChoice = valueButton(4, "competitorValue", "text");
    ASSERT_TRUE(textChoice);
    for (int i = 0; i < 200 && window.activeFocusItem() != textChoice; ++i)
        QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_EQ(window.activeFocusItem(), textChoice);
    EXPECT_TRUE(insideList(textChoice));
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(table->table().rows[4].competitorValue, kv::RowValue::textValue("Value"));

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

} // namespace
