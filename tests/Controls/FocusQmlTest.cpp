// The keyboard focus on the shared controls, driven by keys alone: every
// control the focus reaches draws the one focus ring, readable on the dark
// window and on a blue selection; every button answers Space, Return and
// Enter; a click leaves no ring; a scroller keeps the focused control in
// sight; the folder picker opens with the focus in its list; a sheet opened
// from a menu's entry holds the focus and gives it back; a list stays a Tab
// stop once a row's button had the focus; a control that hides itself
// leaves the focus on the control beside it; a list keeps its frame when its
// framed row goes; the Menu key lights a menu's first entry.
#include "Controls/FolderPickerModel.h"
#include "support/QmlTestSupport.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Rows that are rebuilt whole on every change, as the screens' own models
// are when a row goes.
class ResetRows : public QAbstractListModel {
public:
    int rows = 3;
    int rowCount(const QModelIndex& = {}) const override { return rows; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    void setRows(int n)
    {
        beginResetModel();
        rows = n;
        endResetModel();
    }
};

class FocusTest : public kvtest::QmlViewTest {
protected:
    QQuickItem* item(const char* name) { return qobject_cast<QQuickItem*>(find(QString::fromLatin1(name))); }
    QQuickItem* tabTo(const char* name) { return kvtest::tabTo(&window, QString::fromLatin1(name), 40); }
    QColor pixel(const QImage& image, QQuickItem* at, qreal x, qreal y)
    {
        return image.pixelColor((at->mapToScene({x, y}) * image.devicePixelRatio()).toPoint());
    }
};

// The ring on the chosen segment: light against the window and against the
// blue of the selection, with a dark line between it and the fill.
TEST_F(FocusTest, RingStandsOutOnTheWindowAndOnTheSelectedFill)
{
    ASSERT_TRUE(show(R"qml(
        Rectangle {
            color: Theme.windowBackground
            SegmentedControl { x: 20; y: 20; width: 240; height: 28; model: ["Include", "Exclude"]; currentIndex: 0 }
        })qml",
                     {300, 80}));
    QQuickItem* segment = tabTo("segment_0");
    ASSERT_TRUE(segment);
    EXPECT_TRUE(kvtest::focusRingShown(segment));
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    const QImage image = window.grabWindow();
    kvtest::saveShot(image, "focus-ring-selected-segment");
    const qreal mid = segment->height() / 2;
    const QColor ring = pixel(image, segment, 1, mid);
    const QColor inner = pixel(image, segment, 2.5, mid);
    const QColor fill = pixel(image, segment, 8, mid);
    const QColor outside = pixel(image, segment, -12, mid);
    EXPECT_EQ(fill, QColor("#0A5FD6"));
    EXPECT_GE(kvtest::contrastRatio(ring, fill), 3.0) << ring.name().toStdString();
    EXPECT_GE(kvtest::contrastRatio(ring, inner), 3.0) << inner.name().toStdString();
    EXPECT_GE(kvtest::contrastRatio(ring, outside), 3.0) << outside.name().toStdString();

    // The next segment takes the ring; the chosen one gives it up.
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_TRUE(kvtest::focusRingShown(item("segment_1")));
    EXPECT_FALSE(kvtest::focusRingShown(segment));
}

// A click on a control that takes the focus by mouse leaves no ring; the
// keyboard brings it back. A text field shows it however it was entered.
TEST_F(FocusTest, AClickLeavesNoRingATypedInFieldShowsIt)
{
    ASSERT_TRUE(show(R"qml(import QtQuick.Controls
        Rectangle {
            color: Theme.windowBackground
            Column {
                x: 20; y: 20; spacing: 12
                AppSwitch { objectName: "switch" }
                TextField { objectName: "field"; width: 200; FocusRing { whileTyping: true } }
            }
        })qml",
                     {300, 160}));
    QQuickItem* toggle = item("switch");
    QQuickItem* field = item("field");
    ASSERT_TRUE(toggle && field);
    QTest::mouseClick(&window, Qt::LeftButton, {}, toggle->mapToScene({toggle->width() / 2, toggle->height() / 2}).toPoint());
    ASSERT_TRUE(toggle->hasActiveFocus());
    EXPECT_FALSE(kvtest::focusRingShown(toggle));
    QTest::keyClick(&window, Qt::Key_Tab);
    QTest::keyClick(&window, Qt::Key_Backtab);
    ASSERT_TRUE(toggle->hasActiveFocus());
    EXPECT_TRUE(kvtest::focusRingShown(toggle));

    QTest::mouseClick(&window, Qt::LeftButton, {}, field->mapToScene({10, field->height() / 2}).toPoint());
    ASSERT_TRUE(field->hasActiveFocus());
    EXPECT_TRUE(kvtest::focusRingShown(field));
}

// Each button reached by Tab shows the ring and is pressed by Space, Return
// and Enter; a switch flips and says so as after a click.
TEST_F(FocusTest, ButtonsAnswerSpaceReturnAndEnter)
{
    ASSERT_TRUE(show(R"qml(
        Rectangle {
            color: Theme.windowBackground
            Column {
                x: 20; y: 20; spacing: 12
                CapsuleButton { objectName: "capsule"; text: "Select Folder" }
                DuplicateGroupCard {
                    width: 860
                    groupId: "g"; typeIcon: "doc"; typeLabel: "DOC"; typeColor: "blue"
                    copiesText: "2 copies"; wastedText: "1 MB wasted"; groupName: "a.txt"
                    isExpanded: false; files: []; isPending: false; pendingProgress: 0
                }
                AppSwitch { objectName: "switch" }
                SymbolButton { objectName: "symbol"; symbol: "arrow.clockwise"; tip: "Refresh" }
                AppButton { objectName: "plain"; style: "plain"; text: "Select All" }
            }
        })qml",
                     {900, 300}));
    const Qt::Key keys[] = {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter};
    for (const char* name : {"capsule", "keepNewestButton", "deleteAllButton", "ignoreButton", "skipButton", "switch",
                             "symbol", "plain"}) {
        QQuickItem* button = tabTo(name);
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(kvtest::focusRingShown(button)) << name;
        kvtest::saveShot(window.grabWindow(), QStringLiteral("focus-%1").arg(name));
        QSignalSpy clicked(button, SIGNAL(clicked()));
        QSignalSpy toggled(button, SIGNAL(toggled()));
        for (Qt::Key key : keys)
            QTest::keyClick(&window, key);
        EXPECT_EQ(std::max(clicked.count(), toggled.count()), 3) << name;
    }
    // Three presses leave the switch on.
    EXPECT_TRUE(item("switch")->property("checked").toBool());
}

// Tab to controls below the fold of a scroller: each one comes into sight,
// and Shift+Tab scrolls back up to the first.
TEST_F(FocusTest, ScrollerBringsTheFocusedControlIntoView)
{
    ASSERT_TRUE(show(R"qml(
        FocusScrollView {
            objectName: "scroller"
            contentWidth: availableWidth
            Column {
                spacing: 40
                Repeater {
                    model: 12
                    AppButton { required property int index; objectName: "button_" + index; text: "Button " + index }
                }
            }
        })qml",
                     {300, 200}));
    QQuickItem* scroller = item("scroller");
    ASSERT_TRUE(scroller);
    auto inSight = [&](QQuickItem* control) {
        const QRectF r = control->mapRectToItem(scroller, QRectF(0, 0, control->width(), control->height()));
        return r.top() >= 0 && r.bottom() <= scroller->height();
    };
    for (int i = 0; i < 12; ++i) {
        QQuickItem* button = tabTo(qPrintable(QStringLiteral("button_%1").arg(i)));
        ASSERT_TRUE(button) << i;
        EXPECT_TRUE(inSight(button)) << i;
    }
    for (int i = 0; i < 11; ++i)
        QTest::keyClick(&window, Qt::Key_Backtab);
    QQuickItem* first = item("button_0");
    ASSERT_TRUE(first->hasActiveFocus());
    EXPECT_TRUE(inSight(first));
}

// The folder picker opens with the focus in its list, so the arrow keys walk
// the subfolders at once; its places show the ring and open on Return.
TEST_F(FocusTest, FolderPickerOpensWithTheFocusInItsList)
{
    home.mkdir("Music");
    home.mkdir("Projects");
    ASSERT_TRUE(show(R"qml(
        Rectangle {
            color: Theme.windowBackground
            FolderPickerDialog { objectName: "picker"; title: "Choose a folder" }
        })qml",
                     {900, 640}));
    QObject* picker = find("picker");
    ASSERT_TRUE(picker);
    QMetaObject::invokeMethod(picker, "open");
    auto* model = picker->property("model").value<kv::FolderPickerModel*>();
    ASSERT_TRUE(kvtest::waitUntil([&] { return picker->property("opened").toBool() && model->rowCount() == 2; }));
    QQuickItem* list = item("folderPickerList");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->hasActiveFocus());
    EXPECT_TRUE(kvtest::focusRingShown(list));
    QTest::keyClick(&window, Qt::Key_Down);
    QTest::keyClick(&window, Qt::Key_Down);
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
    EXPECT_EQ(picker->property("chosenFolder").toString(), home.path() + "/Projects");

    // Tab reaches the places: the ring shows on each, Return opens it.
    QQuickItem* place = nullptr;
    for (int i = 0; i < 20 && !place; ++i) {
        QTest::keyClick(&window, Qt::Key_Tab);
        QQuickItem* f = window.activeFocusItem();
        if (f && f->property("modelData").isValid())
            place = f;
    }
    ASSERT_TRUE(place);
    EXPECT_TRUE(kvtest::focusRingShown(place));
    kvtest::saveShot(window.grabWindow(), "focus-folder-picker-place");
    const QString path = place->property("modelData").toMap().value("path").toString();
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(model->folder(), path);
    QMetaObject::invokeMethod(picker, "close");
}

// In a picker too short for its places, the places scroll with a bar and
// the one Tab reaches is in sight; the path field and the subfolder rows
// name themselves to screen readers.
TEST_F(FocusTest, FolderPickerPlacesFollowTheFocusAndEverythingHasAName)
{
    for (const char* folder : {"Desktop", "Documents", "Downloads", "Music"})
        home.mkdir(folder);
    ASSERT_TRUE(show(R"qml(
        Rectangle {
            color: Theme.windowBackground
            FolderPickerDialog { objectName: "picker"; title: "Choose a folder" }
        })qml",
                     {900, 300}));
    QObject* picker = find("picker");
    QMetaObject::invokeMethod(picker, "open");
    auto* model = picker->property("model").value<kv::FolderPickerModel*>();
    ASSERT_TRUE(kvtest::waitUntil([&] { return picker->property("opened").toBool() && model->rowCount() == 4; }));
    QQuickItem* places = item("folderPickerPlaces");
    ASSERT_TRUE(places);
    ASSERT_GT(places->property("contentHeight").toReal(), places->height()) << "the places must not fit";
    QQuickItem* bar = item("folderPickerPlacesScrollBar");
    ASSERT_TRUE(bar) << "the places have no scroll bar";
    EXPECT_TRUE(bar->isVisible());

    const QRectF pane = places->mapRectToScene(QRectF(0, 0, places->width(), places->height()));
    QStringList reached;
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(&window, Qt::Key_Tab);
        QQuickItem* f = window.activeFocusItem();
        if (!f || !f->property("modelData").isValid())
            continue;
        const QString name = f->property("modelData").toMap().value("name").toString();
        if (reached.contains(name))
            break;
        reached << name;
        EXPECT_TRUE(kvtest::waitUntil([&] {
            const QRectF r = f->mapRectToScene(QRectF(0, 0, f->width(), f->height()));
            return r.top() >= pane.top() - 0.5 && r.bottom() <= pane.bottom() + 0.5;
        })) << qPrintable(name) << " is out of sight";
    }
    EXPECT_EQ(reached.size(), model->places().size()) << qPrintable(reached.join(", "));

    QAccessible::setActive(true);
    const auto nameOf = [](QObject* o) {
        QAccessibleInterface* a = o ? QAccessible::queryAccessibleInterface(o) : nullptr;
        return a ? a->text(QAccessible::Name) : QString("<missing>");
    };
    EXPECT_EQ(nameOf(item("folderPickerPath")), "Folder path");
    QQuickItem* list = item("folderPickerList");
    list->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&window, Qt::Key_Down);
    auto* row = list->property("currentItem").value<QQuickItem*>();
    ASSERT_TRUE(row);
    EXPECT_EQ(nameOf(row), row->property("name").toString());
    EXPECT_FALSE(row->property("name").toString().isEmpty());
    QAccessible::setActive(false);
    QMetaObject::invokeMethod(picker, "close");
}

// A list between two buttons whose rows hold buttons, a menu whose entry
// opens a sheet, and an area kept by FocusRescue whose first button hides
// itself when pressed.
constexpr char focusPaths[] = R"qml(
    Rectangle {
        color: Theme.windowBackground
        Column {
            AppButton { objectName: "before"; text: "Before" }
            ListView {
                id: list
                objectName: "list"
                width: 300; height: 120
                activeFocusOnTab: true
                model: 3
                FocusedList { view: list }
                Keys.onPressed: (event) => {
                    if (RowKeys.isMenuKey(event))
                        menu.popup(list.currentItem, 0, 0)
                    else if (event.key === Qt.Key_Delete)
                        alert.open()
                    else
                        return
                    event.accepted = true
                }
                delegate: Item {
                    required property int index
                    width: 300; height: 40
                    AppButton { objectName: "rowButton" + index; text: "Row " + index }
                }
            }
            AppButton { objectName: "after"; text: "After" }
            Loader {
                id: area
                width: 300; height: 40
                sourceComponent: Row {
                    AppButton { objectName: "hiding"; text: "Hide"; onClicked: visible = false }
                    AppButton { objectName: "beside"; text: "Beside" }
                }
            }
        }
        FocusRescue { area: area; screen: area.item }
        AppMenu {
            id: menu
            objectName: "menu"
            AppMenuItem { text: "Open Sheet"; onTriggered: sheet.open() }
        }
        AppAlert {
            id: alert
            objectName: "alert"
            title: "Restore?"
            acceptText: "Restore"
            cancelText: "Cancel"
        }
        AppSheet {
            id: sheet
            objectName: "sheet"
            width: 200; height: 100
            contentItem: Column { AppButton { objectName: "inSheet"; text: "In" } }
        }
    })qml";

TEST_F(FocusTest, SheetFromAMenuEntryHoldsTheFocusAndGivesItBack)
{
    ASSERT_TRUE(show(focusPaths, {500, 400}));
    QQuickItem* list = item("list");
    QObject* menu = find("menu");
    QObject* sheet = find("sheet");
    ASSERT_TRUE(list && menu && sheet);
    list->forceActiveFocus(Qt::TabFocusReason);
    QMetaObject::invokeMethod(menu, "open");
    ASSERT_TRUE(kvtest::waitUntil([&] { return menu->property("opened").toBool(); }));
    QTest::keyClick(&window, Qt::Key_Down);
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return sheet->property("opened").toBool() && !menu->property("visible").toBool(); }));
    ASSERT_TRUE(kvtest::waitForStill(sheet));
    QQuickItem* inSheet = item("inSheet");
    auto* sheetBox = qvariant_cast<QQuickItem*>(sheet->property("contentItem"))->parentItem();
    QQuickItem* focused = window.activeFocusItem();
    EXPECT_TRUE(focused == sheetBox || sheetBox->isAncestorOf(focused));
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(window.activeFocusItem(), inSheet);
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !sheet->property("visible").toBool(); }));
    EXPECT_TRUE(kvtest::waitUntil([&] { return list->hasActiveFocus(); }));
    EXPECT_TRUE(kvtest::focusRingShown(window.activeFocusItem()));
}

TEST_F(FocusTest, ListStaysATabStopOnceARowsButtonHadTheFocus)
{
    ASSERT_TRUE(show(focusPaths, {500, 400}));
    QQuickItem* list = item("list");
    ASSERT_TRUE(list);
    auto holdsList = [&] {
        QQuickItem* f = window.activeFocusItem();
        return f == list || (f && f == list->property("currentItem").value<QQuickItem*>());
    };
    item("before")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(holdsList());
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_EQ(window.activeFocusItem(), item("rowButton0"));
    QTest::keyClick(&window, Qt::Key_Backtab);
    EXPECT_TRUE(kvtest::waitUntil(holdsList)) << "Shift+Tab from the row's button passed the list by";
    QTest::keyClick(&window, Qt::Key_Backtab);
    ASSERT_EQ(window.activeFocusItem(), item("before"));
    QTest::keyClick(&window, Qt::Key_Tab);
    kvtest::waitUntil(holdsList);
    EXPECT_TRUE(holdsList()) << "Tab went past the list to the row's button";
    EXPECT_TRUE(kvtest::focusRingShown(window.activeFocusItem()));
}

// The framed row goes (the list rebuilt without it): the frame and the
// keys stay, on the row now in its place or the last one; Tab from the list
// goes on to the framed row's own controls.
TEST_F(FocusTest, AListKeepsItsFrameWhenRowsGoAndTabsIntoTheFramedRow)
{
    ASSERT_TRUE(show(focusPaths, {500, 400}));
    QQuickItem* list = item("list");
    ResetRows rows;
    list->setProperty("model", QVariant::fromValue<QObject*>(&rows));
    list->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(kvtest::waitUntil([&] { return list->property("currentIndex").toInt() == 0; }));
    QTest::keyClick(&window, Qt::Key_Down);
    QTest::keyClick(&window, Qt::Key_Down);
    ASSERT_EQ(list->property("currentIndex").toInt(), 2);

    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_TRUE(kvtest::waitUntil([&] { return window.activeFocusItem() == item("rowButton2"); }))
        << "Tab went to " << qPrintable(window.activeFocusItem() ? window.activeFocusItem()->objectName() : "nothing");
    QTest::keyClick(&window, Qt::Key_Backtab);
    ASSERT_TRUE(kvtest::waitUntil([&] { return list->hasActiveFocus(); }));

    rows.setRows(2);
    EXPECT_TRUE(kvtest::waitUntil([&] { return list->property("currentIndex").toInt() == 1; }));
    EXPECT_TRUE(list->property("currentItem").value<QQuickItem*>());
    EXPECT_TRUE(list->hasActiveFocus());
    EXPECT_TRUE(kvtest::waitUntil([&] { return kvtest::focusRingShown(window.activeFocusItem()); }))
        << qPrintable(window.activeFocusItem() ? window.activeFocusItem()->metaObject()->className() : "nothing");
    QTest::keyClick(&window, Qt::Key_Up);
    EXPECT_EQ(list->property("currentIndex").toInt(), 0) << "the arrows stopped working";
}

// The Menu key opens a menu on its first entry; an alert opened by a key
// shows its ring on the button Return presses at once.
TEST_F(FocusTest, MenuKeyLightsTheFirstEntryAndAnAlertShowsItsRingAtOnce)
{
    ASSERT_TRUE(show(focusPaths, {500, 400}));
    QQuickItem* list = item("list");
    QObject* menu = find("menu");
    QObject* sheet = find("sheet");
    QObject* alert = find("alert");
    list->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&window, Qt::Key_Menu);
    ASSERT_TRUE(kvtest::waitUntil([&] { return menu->property("opened").toBool(); }));
    EXPECT_EQ(menu->property("currentIndex").toInt(), 0);
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return sheet->property("opened").toBool(); })) << "Return chose nothing";
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !sheet->property("visible").toBool() && list->hasActiveFocus(); }));

    QTest::keyClick(&window, Qt::Key_Delete);
    ASSERT_TRUE(kvtest::waitUntil([&] { return alert->property("opened").toBool(); }));
    QQuickItem* accept = item("alertAcceptButton");
    EXPECT_TRUE(kvtest::waitUntil([&] { return kvtest::focusRingShown(accept); }));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(kvtest::waitUntil([&] { return !alert->property("visible").toBool(); }));
}

TEST_F(FocusTest, AControlThatHidesItselfLeavesTheFocusBesideIt)
{
    ASSERT_TRUE(show(focusPaths, {500, 400}));
    QQuickItem* hiding = item("hiding");
    ASSERT_TRUE(hiding);
    hiding->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&window, Qt::Key_Space);
    ASSERT_FALSE(hiding->isVisible());
    EXPECT_TRUE(kvtest::waitUntil([&] { return window.activeFocusItem() == item("beside"); }));
    EXPECT_TRUE(kvtest::focusRingShown(item("beside")));
}

} // namespace
