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

} // namespace
