// The lists by keyboard: a list reached by Tab frames a current row with the
// ring and Down moves it, and a registry row is restored with keys alone.
#include "../Linking/LinkTestSupport.h"
#include "Demo/DemoDataService.h"
#include "Linking/LinkService.h"
#include "support/QmlTestSupport.h"

#include <QAccessible>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ListKeysTest : public kvtest::MainWindowTest {
protected:
    void showTab(int tab)
    {
        content->setProperty("selectedTab", tab);
        ASSERT_TRUE(kvtest::waitForStill(find<QQuickItem>("screenLoader")));
    }
    bool opened(QObject* popup) { return popup && kvtest::waitUntil([&] { return popup->property("opened").toBool(); }); }
    bool closed(QObject* popup) { return popup && kvtest::waitUntil([&] { return !popup->property("visible").toBool(); }); }
    QString focusName() const
    {
        QQuickItem* item = win->activeFocusItem();
        return item ? item->objectName() + " (" + item->metaObject()->className() + ")" : QString("nothing");
    }
    static int currentIndex(QQuickItem* list) { return list->property("currentIndex").toInt(); }
    static QQuickItem* currentItem(QQuickItem* list) { return list->property("currentItem").value<QQuickItem*>(); }

    // Tabs to `list` itself (not a button in one of its rows): the focus then
    // sits on the list or on its current row.
    QQuickItem* tabToList(QQuickItem* list, int limit = 150)
    {
        return kvtest::tabTo(win, [&](QQuickItem* it) {
            return it == list || (it && it == currentItem(list));
        }, limit);
    }

    // The drawn ring that marks the focused item, in scene coordinates; an
    // empty rectangle when none is drawn.
    QRectF ringRect() const
    {
        QQuickItem* focused = win->activeFocusItem();
        QRectF found;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            if (at->objectName() == QLatin1String("focusRing") && at->isVisible()
                && at->property("target").value<QQuickItem*>() == focused && at->width() > 0 && at->height() > 0)
                found = at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
            for (QQuickItem* child : at->childItems())
                walk(child);
        };
        walk(win->contentItem());
        return found;
    }

    // The list holds the focus with a current row, and the ring is drawn
    // around that row.
    void expectRingOnCurrentRow(QQuickItem* list, const std::string& what)
    {
        EXPECT_TRUE(list->hasActiveFocus()) << what << ": focus on " << focusName().toStdString();
        QQuickItem* row = currentItem(list);
        ASSERT_TRUE(row) << what << ": no current row";
        const QRectF ring = ringRect();
        ASSERT_FALSE(ring.isEmpty()) << what << ": no ring drawn, focus on " << focusName().toStdString();
        const QRectF rowRect = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        EXPECT_LT(std::abs(ring.center().y() - rowRect.center().y()), 2.0) << what << ": ring is not on the row";
        EXPECT_LT(std::abs(ring.height() - rowRect.height()), 2.0) << what << ": ring is not on the row";
    }
};

// Every list of rows takes the focus by Tab with a current row framed by the
// ring, and Down moves the frame to the next row. Each list is a case of its
// own, in a window of its own.
struct RowList {
    const char* name;
    int tab;
    const char* list;
    const char* start; // the button that fills the list, if any
};
class FocusedList : public ListKeysTest, public testing::WithParamInterface<RowList> {};

TEST_P(FocusedList, FramesItsCurrentRowAndDownMovesIt)
{
    const RowList& c = GetParam();
    QAccessible::setActive(true);
    open();
    kv::DemoDataService::shared().setDemoModeType("silicon");
    showTab(c.tab);
    if (c.tab == 6) {
        QObject* screen = find("performanceView");
        ASSERT_TRUE(screen);
        screen->setProperty("showTaskManager", true);
        ASSERT_TRUE(opened(find("taskManagerSheet")));
    }
    if (c.start) {
        QObject* start = find(c.start);
        ASSERT_TRUE(start);
        QMetaObject::invokeMethod(start, "clicked");
    }
    QQuickItem* list = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] {
        list = find<QQuickItem>(c.list);
        return list && list->isVisible() && list->property("count").toInt() >= 2;
    }, 20000));
    ASSERT_TRUE(kvtest::waitForStill(list));
    ASSERT_TRUE(tabToList(list)) << "focus on " << focusName().toStdString();
    expectRingOnCurrentRow(list, "on Tab");
    const int first = currentIndex(list);
    EXPECT_GE(first, 0);
    kvtest::saveShot(win->grabWindow(), QStringLiteral("list-focus-%1").arg(c.list));
    // A screen reader hears the framed row as the list takes the focus:
    // the current row, selected.
    QAccessibleInterface* framed = QAccessible::queryAccessibleInterface(win)->focusChild();
    ASSERT_TRUE(framed);
    EXPECT_TRUE(framed->state().selected);
    QTest::keyClick(win, Qt::Key_Down);
    EXPECT_EQ(currentIndex(list), first + 1);
    expectRingOnCurrentRow(list, "after Down");
    // A screen reader hears the framed row: the focus is on it, a list item
    // with a name.
    QAccessibleInterface* focus = QAccessible::queryAccessibleInterface(win)->focusChild();
    ASSERT_TRUE(focus) << "focus on " << focusName().toStdString();
    EXPECT_EQ(focus->object(), currentItem(list)) << "focus on " << focusName().toStdString();
    EXPECT_EQ(focus->role(), QAccessible::ListItem);
    EXPECT_FALSE(focus->text(QAccessible::Name).isEmpty());
    EXPECT_TRUE(focus->state().selected);
    EXPECT_FALSE(framed->state().selected) << "the row the frame left still reads selected";
    if (c.tab == 6) {
        QObject* sheet = find("taskManagerSheet");
        QMetaObject::invokeMethod(sheet, "close");
        ASSERT_TRUE(closed(sheet));
    }
    kv::DemoDataService::shared().setDemoModeType("off");
    QAccessible::setActive(false);
}

INSTANTIATE_TEST_SUITE_P(Each, FocusedList,
                         testing::Values(RowList{"SystemJunk", 1, "cleanupResultList", "startScanButton"},
                                         RowList{"BigFiles", 2, "bigFileList", "scanButton"},
                                         RowList{"Duplicates", 4, "groupList", "findDuplicatesButton"},
                                         RowList{"Registry", 5, "linkList", nullptr},
                                         RowList{"AppManager", 7, "appList", nullptr},
                                         RowList{"ProcessList", 6, "processList", nullptr}),
                         [](const testing::TestParamInfo<RowList>& info) { return std::string(info.param.name); });

// A registry row, from the keyboard alone: Space ticks it, the Menu key shows
// its menu, and Delete asks to restore it; Return on the confirmation puts
// the item back in place of its link.
TEST_F(ListKeysTest, RegistryRowRestoredByKeyboard)
{
    const QString copy = home.writeFile("Drive/clip.mov", 150'000);
    const QString original = home.path() + "/Movies/clip.mov";
    home.mkdir("Movies");
    ASSERT_TRUE(QFile::link(copy, original));
    // A second row keeps the list on show after the restore.
    const QString otherCopy = home.writeFile("Drive/take.mov", 1000);
    ASSERT_TRUE(QFile::link(otherCopy, home.path() + "/Movies/take.mov"));
    home.writeFile(".local/share/Kestrelvault/link_registry.json",
                   kv::encodeRegistry({linktest::row("clip.mov", original, copy, 150'000, 760000000.0),
                                       linktest::row("take.mov", home.path() + "/Movies/take.mov", otherCopy, 1000,
                                                     700000000.0)}));
    open();
    kv::LinkService::shared().loadRegistry();
    // The service outlives the test: it is left with an empty registry, so
    // later tests show no row of this home.
    struct Forget {
        QString path;
        ~Forget()
        {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write("[]");
            file.close();
            kv::LinkService::shared().loadRegistry();
        }
    } forget{kv::LinkRegistryStore::path()};
    showTab(5);
    QQuickItem* list = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] {
        list = find<QQuickItem>("linkList");
        return list && list->isVisible() && list->property("count").toInt() == 2;
    }));
    ASSERT_TRUE(kvtest::waitForStill(list));
    ASSERT_TRUE(tabToList(list)) << "focus on " << focusName().toStdString();
    expectRingOnCurrentRow(list, "registry");
    QObject* row = currentItem(list);
    ASSERT_TRUE(row);
    if (row->property("fileName").toString() != "clip.mov") {
        QTest::keyClick(win, Qt::Key_Down);
        row = currentItem(list);
    }
    ASSERT_EQ(row->property("fileName").toString(), "clip.mov");

    QTest::keyClick(win, Qt::Key_Space);
    EXPECT_TRUE(row->property("isSelected").toBool());
    QTest::keyClick(win, Qt::Key_Space);
    EXPECT_FALSE(row->property("isSelected").toBool());

    QObject* menu = find("linkRowMenu", row);
    ASSERT_TRUE(menu);
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        QTest::keyClick(win, key, modifiers);
        ASSERT_TRUE(opened(menu));
        QTest::keyClick(win, Qt::Key_Escape);
        ASSERT_TRUE(closed(menu));
        EXPECT_TRUE(kvtest::waitUntil([&] { return list->hasActiveFocus(); })) << focusName().toStdString();
    }

    QObject* confirm = find("restoreConfirm");
    ASSERT_TRUE(confirm);
    QTest::keyClick(win, Qt::Key_Delete);
    ASSERT_TRUE(opened(confirm));
    kvtest::saveShot(win->grabWindow(), "registry-restore-by-key");
    QTest::keyClick(win, Qt::Key_Return);
    EXPECT_TRUE(kvtest::waitUntil([&] {
        const QFileInfo info(original);
        return info.exists() && !info.isSymLink();
    }, 20000));
    EXPECT_EQ(QFileInfo(original).size(), 150'000);
    EXPECT_TRUE(kvtest::waitUntil([&] { return kv::LinkService::shared().linkedFiles().size() == 1; }));
    // The list keeps the focus, framing the row that is left.
    ASSERT_TRUE(kvtest::waitUntil([&] { return list->property("count").toInt() == 1; }));
    ASSERT_TRUE(kvtest::waitForStill(list));
    expectRingOnCurrentRow(list, "after the restore");
}

// In a window the size of a 1920 x 1080 screen at 150 % less a panel, every
// Tab stop inside the App Manager's list and the keyword manager's list is
// scrolled into sight when it takes the focus, and the list shows its scroll
// bar while rows lie beyond its edge.
TEST_F(ListKeysTest, TabStopsInLongListsScrollIntoSight)
{
    open();
    win->resize(1280, 654);
    kv::DemoDataService::shared().setDemoModeType("silicon");
    auto walk = [&](QQuickItem* list, const QString& what) {
        SCOPED_TRACE(what.toStdString());
        ASSERT_GT(list->property("contentHeight").toReal(), list->height()) << "the list is not cut off";
        bool barShown = false;
        for (QQuickItem* child : list->childItems())
            barShown |= QByteArray(child->metaObject()->className()).contains("ScrollBar") && child->isVisible()
                        && child->opacity() > 0;
        EXPECT_TRUE(barShown) << "no scroll bar";
        const QRectF view = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        int stops = 0;
        for (int i = 0; i < 60; ++i) {
            QQuickItem* focused = win->activeFocusItem();
            if (!focused || !list->isAncestorOf(focused))
                break;
            ++stops;
            const QRectF r = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
            EXPECT_TRUE(r.top() >= view.top() - 0.5 && r.bottom() <= view.bottom() + 0.5)
                << focused->objectName().toStdString() << " at " << r.top() << ".." << r.bottom() << " outside "
                << view.top() << ".." << view.bottom();
            QTest::keyClick(win, Qt::Key_Tab);
        }
        EXPECT_GT(stops, 2);
        kvtest::saveShot(win->grabWindow(), "tab-stops-" + what);
    };

    showTab(7);
    QQuickItem* apps = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] {
        apps = find<QQuickItem>("appList");
        return apps && apps->isVisible() && apps->property("count").toInt() > 8;
    }, 20000));
    ASSERT_TRUE(kvtest::waitForStill(apps));
    ASSERT_TRUE(tabToList(apps)) << "focus on " << focusName().toStdString();
    walk(apps, "appList");

    showTab(13);
    QObject* sheet = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (sheet = find("keywordManagerSheet")) != nullptr; }));
    auto* manager = sheet->property("vm").value<QObject*>()->property("keywordManager").value<QObject*>();
    ASSERT_TRUE(manager);
    manager->setProperty("showingKeywordManager", true);
    ASSERT_TRUE(opened(sheet));
    auto* keywords = find<QQuickItem>("keywordManagerList");
    ASSERT_TRUE(keywords);
    ASSERT_TRUE(kvtest::waitForStill(sheet));
    ASSERT_TRUE(kvtest::tabTo(win, [&](QQuickItem* it) { return keywords->isAncestorOf(it); }, 40))
        << "focus on " << focusName().toStdString();
    walk(keywords, "keywordManagerList");
    manager->setProperty("showingKeywordManager", false);
    kv::DemoDataService::shared().setDemoModeType("off");
}

} // namespace
