// The built screens in the main window: every loading state shows a spinner
// that turns, the Help menu reads whole, and every screen renders without
// warnings and with every control in sight at the window sizes of common
// screens, at 100 % and at 150 % (set KV_SHOT_DIR to keep the pictures).
#include "../Cleanup/CleanupFixture.h"
#include "Demo/DemoDataService.h"
#include "Models/Screens.h"
#include "Overview/DiskBreakdownViewModel.h"
#include "Overview/DiskExplorerViewModel.h"
#include "Performance/PerformanceViewModel.h"
#include "Platform/SavedFilters.h"
#include "Platform/SettingsKeys.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// Set in a second run of this program at another scale, so that it does not
// start a third.
constexpr char rerunMark[] = "KV_SCREENS_RERUN";

// Runs the test `name` of this program again in a process of its own with
// `env` added (the scale and the renderer are fixed when a process starts).
// Its exit code; its output in `output`.
int runAgain(const QString& name, const QStringList& env, QString* output)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(rerunMark), QStringLiteral("1"));
    for (const QString& pair : env)
        environment.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + name});
    if (!child.waitForStarted() || !child.waitForFinished(240'000)) {
        child.kill();
        child.waitForFinished();
        *output = QStringLiteral("did not run to its end");
        return -1;
    }
    *output = QString::fromLocal8Bit(child.readAll());
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

bool isItemView(const QQuickItem* item)
{
    // The sidebar's rows are such a list too, drawn without a bar: the
    // arrows and Tab bring the row they reach into sight.
    return item->inherits("QQuickItemView") || item->inherits("QQuickTableView") || item->inherits("QQuickPathView")
           || item->objectName() == QLatin1String("sidebarList");
}

// A scroll bar of `flickable` (its own, or its scroll view's) in `orientation`
// that is on show, not one that appears only while the view moves.
bool showsScrollBar(const QQuickItem* flickable, Qt::Orientation orientation)
{
    QList<QQuickItem*> candidates = flickable->childItems();
    if (flickable->parentItem())
        candidates += flickable->parentItem()->childItems();
    for (const QQuickItem* bar : candidates) {
        if (!bar->inherits("QQuickScrollBar") || !bar->isVisible() || bar->opacity() <= 0
            || bar->property("orientation").toInt() != orientation)
            continue;
        const auto* handle = qvariant_cast<QQuickItem*>(bar->property("contentItem"));
        if (handle && handle->isVisible() && handle->opacity() > 0)
            return true;
    }
    return false;
}

bool isControl(const QQuickItem* item)
{
    if (item->inherits("QQuickScrollBar") || item->inherits("QQuickScrollIndicator"))
        return false;
    return item->inherits("QQuickControl") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")
           || item->inherits("QQuickMouseArea") || item->activeFocusOnTab();
}

QString describe(const QQuickItem* item)
{
    QString text = item->property("text").toString();
    if (text.isEmpty())
        text = item->property("accessibleName").toString();
    return QStringLiteral("%1 %2 '%3'").arg(QString::fromLatin1(item->metaObject()->className()), item->objectName(), text);
}

// The visible, enabled controls of `window` that a person cannot see and
// would not know to scroll to: outside the window, or cut off by a view that
// scrolls without showing a bar. A list's rows scroll as a list's rows do.
QStringList controlsOutOfSight(QQuickWindow* window)
{
    const QRectF windowBox(QPointF(0, 0), QSizeF(window->size()));
    auto inside = [](const QRectF& outer, const QRectF& inner) {
        return inner.left() >= outer.left() - 1 && inner.top() >= outer.top() - 1 && inner.right() <= outer.right() + 1
               && inner.bottom() <= outer.bottom() + 1;
    };
    QStringList problems;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible() || item->opacity() <= 0)
            return;
        if (isControl(item) && item->isEnabled() && item->width() > 0 && item->height() > 0) {
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            for (QQuickItem* a = item->parentItem(); a; a = a->parentItem()) {
                const bool flickable = a->inherits("QQuickFlickable");
                if (!flickable && !a->clip())
                    continue;
                const QRectF view = a->mapRectToScene(QRectF(0, 0, a->width(), a->height()));
                if (inside(view, box))
                    continue;
                const bool vertical = box.top() < view.top() - 1 || box.bottom() > view.bottom() + 1;
                if (!(flickable && (isItemView(a) || showsScrollBar(a, vertical ? Qt::Vertical : Qt::Horizontal))))
                    problems << describe(item) + QStringLiteral(" cut off by ") + describe(a);
                return;   // what a view cuts off, it scrolls to
            }
            if (!inside(windowBox, box))
                problems << describe(item) + QStringLiteral(" outside the window");
            return;       // a control's own parts go with it
        }
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(window->contentItem());
    return problems;
}

// The share of the ring between `inner` and `outer` (as fractions of half the
// picture's shorter side) that is drawn, in the upper and the lower half of
// `picture`: a pixel is drawn where it differs from the picture's corner.
std::pair<double, double> ringCoverage(const QImage& picture, double inner, double outer)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QColor ground = image.pixelColor(0, 0);
    const double cx = image.width() / 2.0, cy = image.height() / 2.0;
    const double half = std::min(image.width(), image.height()) / 2.0;
    int drawn[2] = {0, 0}, all[2] = {0, 0};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / half;
            if (d < inner || d > outer)
                continue;
            const QColor c = image.pixelColor(x, y);
            const int lower = y + 0.5 < cy ? 0 : 1;
            ++all[lower];
            if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) + std::abs(c.blue() - ground.blue()) > 12)
                ++drawn[lower];
        }
    return {all[0] ? double(drawn[0]) / all[0] : 0, all[1] ? double(drawn[1]) / all[1] : 0};
}

// The pictures of the donut and the ring, where the run below asked for them.
void savePictures(QQuickWindow* window, QQuickItem* donut, QQuickItem* ring, const QString& prefix)
{
    const QImage grab = window->grabWindow();
    // Some renderers leave the picture's own ratio at 1.
    const qreal dpr = qreal(grab.width()) / window->width();
    auto crop = [&](QQuickItem* item, const QRectF& box) {
        const QRectF scene = item->mapRectToScene(box);
        return grab.copy(QRectF(scene.topLeft() * dpr, scene.size() * dpr).toAlignedRect());
    };
    // The donut's square about its centre, as wide as it is high.
    const qreal side = std::min(donut->width(), donut->height());
    crop(donut, QRectF((donut->width() - side) / 2, (donut->height() - side) / 2, side, side)).save(prefix + "-donut.png");
    crop(ring, QRectF(0, 0, ring->width(), ring->height())).save(prefix + "-ring.png");
}


// What is left in sight of `item`: its box in the window, less what the
// window and every clipping item round it cut off.
QRectF seenPart(const QQuickItem* item)
{
    QRectF seen = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    seen &= QRectF(QPointF(0, 0), QSizeF(item->window()->size()));
    for (const QQuickItem* p = item->parentItem(); p; p = p->parentItem())
        if (p->clip())
            seen &= p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
    return seen;
}

bool drawnInSight(const QQuickItem* item)
{
    for (const QQuickItem* p = item; p; p = p->parentItem())
        if (p->opacity() <= 0)
            return false;
    const QRectF seen = seenPart(item);
    return item->isVisible() && seen.width() >= 2 && seen.height() >= 2;
}

// A control as the person mending it would look for it: its type, its
// object name and its title.
QString controlName(const QQuickItem* item)
{
    QString type = QString::fromLatin1(item->metaObject()->className());
    type = type.section(QLatin1String("_QMLTYPE_"), 0, 0).section(QLatin1String("_QML_"), 0, 0);
    QString title;
    for (const char* p : {"text", "title", "placeholderText", "tip", "accessibleName"}) {
        title = item->property(p).toString();
        if (!title.isEmpty())
            break;
    }
    if (title.isEmpty())
        if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(const_cast<QQuickItem*>(item)))
            title = a->text(QAccessible::Name);
    title = title.simplified();
    if (title.size() > 40)
        title = title.left(40) + QStringLiteral("...");
    QString name = type;
    if (!item->objectName().isEmpty())
        name += QLatin1Char(' ') + item->objectName();
    // A list's row is known by its list.
    const QQuickItem* content = item->parentItem();
    if (const QQuickItem* list = content ? content->parentItem() : nullptr; list && isItemView(list))
        name = list->objectName() + QStringLiteral(" row ") + name;
    return name + QStringLiteral(" '") + title + QLatin1Char('\'');
}

// The controls below `root` a person sees and could work: visible, enabled,
// in sight, and taking the focus by Tab.
QList<QQuickItem*> tabStopsInSight(QQuickItem* root)
{
    QList<QQuickItem*> stops;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible() || item->opacity() <= 0)
            return;
        if (item->activeFocusOnTab() && item->isEnabled() && drawnInSight(item))
            stops << item;
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(root);
    return stops;
}

// The focus ring drawn for `item` (or for the list whose row it is), in
// sight; null when there is none.
QQuickItem* ringInSight(QQuickItem* item)
{
    QQuickItem* found = nullptr;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
        if (found || !at->isVisible())
            return;
        const auto* target = at->objectName() == QLatin1String("focusRing") ? at->property("target").value<QQuickItem*>() : nullptr;
        if (target && (target == item || target->isAncestorOf(item)) && drawnInSight(at)) {
            found = at;
            return;
        }
        for (QQuickItem* child : at->childItems())
            walk(child);
    };
    walk(item->window()->contentItem());
    return found;
}

// Whether a spinner is shown below `root`: its work is still under way.
bool spinnerShown(QQuickItem* root)
{
    if (!root->isVisible() || root->opacity() <= 0)
        return false;
    if (root->objectName() == QLatin1String("loadingWheel"))
        return true;
    const QList<QQuickItem*> children = root->childItems();
    return std::any_of(children.begin(), children.end(), spinnerShown);
}

// Whether the work of the screen `root` is under way: a spinner is shown,
// or its view model or service says it is scanning.
bool screenBusy(QQuickItem* root)
{
    if (spinnerShown(root) || root->property("scanning").toBool())
        return true;
    QList<QObject*> objects = root->findChildren<QObject*>(Qt::FindDirectChildrenOnly);
    objects << root->property("service").value<QObject*>();
    return std::any_of(objects.begin(), objects.end(), [](const QObject* o) {
        return o && o->property("isScanning").toBool();
    });
}

// One stop of a round of Tabs: the item that held the focus, and whether
// its ring was drawn where it can be seen.
struct TabStop {
    QQuickItem* item;
    bool ringShown;
    bool inSight;
};

// Presses Tab in `window` from the item that holds the focus until the focus
// comes back to an item it held before (or leaves the window), at most
// `limit` times; the stops in the order reached.
QList<TabStop> tabRound(QQuickWindow* window, int limit = 400)
{
    QList<TabStop> stops;
    QSet<QQuickItem*> seen;
    for (int i = 0; i < limit; ++i) {
        QQuickItem* focused = window->activeFocusItem();
        if (!focused || seen.contains(focused))
            break;
        seen.insert(focused);
        // Scrollers follow the focus once the event loop runs.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        stops << TabStop{focused, ringInSight(focused) != nullptr, drawnInSight(focused)};
        QTest::keyClick(window, Qt::Key_Tab);
    }
    return stops;
}

// What a round of Tabs found wrong among `candidates` (the controls in
// sight before it): those it never reached, and the stops it reached that
// drew no ring in sight. `where` names each stop's place.
QStringList tabRoundProblems(const QList<QQuickItem*>& candidates, const QList<TabStop>& round,
                             const std::function<QString(QQuickItem*)>& where)
{
    QStringList problems;
    for (QQuickItem* control : candidates) {
        const bool reached = std::any_of(round.begin(), round.end(), [&](const TabStop& stop) {
            return stop.item == control || control->isAncestorOf(stop.item);
        });
        if (!reached)
            problems << where(control) + QStringLiteral(": ") + controlName(control) + QStringLiteral(" is never reached by Tab");
    }
    for (const TabStop& stop : round)
        if (!stop.ringShown)
            problems << where(stop.item) + QStringLiteral(": ") + controlName(stop.item)
                            + (stop.inSight ? QStringLiteral(" takes the focus without a ring")
                                            : QStringLiteral(" takes the focus out of sight"));
    return problems;
}

class ScreensTest
 : public kvtest::MainWindowTest {
protected:
    QQuickWindow* shown = nullptr;

    // `settle` false checks what the window shows before the event loop
    // runs again, so before background work can report back.
    void open(bool settle = true)
    {
        load(true, settle);
        shown = quickWindow();
        ASSERT_TRUE(shown);
        if (settle)
            ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    }
    void showTab(int tab)
    {
        content->setProperty("selectedTab", tab);
        kvtest::drainEvents();
    }
    // Waits until the shown screen has finished loading and moving: what
    // it measures has landed, its spinners are gone and its fades ended.
    void settleScreen()
    {
        auto* screen = find<QQuickItem>("screenLoader");
        ASSERT_TRUE(screen);
        // The performance screen samples the machine every second, and a
        // busy machine changes its figures every time: its sampling stops
        // here, so that what it shows can come to rest at any load.
        for (auto* sampling : screen->findChildren<kv::PerformanceViewModel*>())
            sampling->setActive(false);
        ASSERT_TRUE(kvtest::waitForStill(screen)) << "tab " << content->property("selectedTab").toInt();
    }
    // The breakdown of tab 10 once it has measured the disk, and the id of
    // its last category whose `key` holds `value`.
    QString breakdownCategory(kv::DiskBreakdownViewModel*& breakdown, const char* key, const QVariant& value)
    {
        showTab(10);
        breakdown = find("diskBreakdownView")->findChild<kv::DiskBreakdownViewModel*>();
        kvtest::waitUntil([&] { return !breakdown->isScanning() && !breakdown->categoryList().isEmpty(); }, 20000);
        QString id;
        for (const QVariant& c : breakdown->categoryList())
            if (c.toMap().value(QLatin1String(key)) == value)
                id = c.toMap().value("id").toString();
        return id;
    }

    // The texts of an open popup (menu, alert, sheet), checked in a fresh
    // grab of the window and kept as `shot`.
    QStringList popupProblems(QObject* popup, const QString& shot, const QStringList& mayElide = {})
    {
        if (!popup || !kvtest::waitUntil([&] { return popup->property("opened").toBool(); }))
            return {QStringLiteral("not open: ") + shot};
        auto* contentItem = qvariant_cast<QQuickItem*>(popup->property("contentItem"));
        if (!kvtest::waitForStill(contentItem->parentItem()))
            return {QStringLiteral("still moving: ") + shot};
        const QImage image = shown->grabWindow();
        kvtest::saveShot(image, shot);
        return kvtest::unreadableTexts(contentItem->parentItem(), image, mayElide);
    }
    void closePopup(QObject* popup)
    {
        QMetaObject::invokeMethod(popup, "close");
        kvtest::waitUntil([&] { return !popup->property("visible").toBool(); });
    }

    // A spinner is shown below `root`, and it is turning.
    void expectSpinner(QQuickItem* root, const char* state)
    {
        ASSERT_TRUE(root) << state;
        QList<QQuickItem*> spinners;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (!item->isVisible())
                return;
            if (item->objectName() == QLatin1String("loadingWheel"))
                spinners << item->parentItem();
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(root);
        ASSERT_FALSE(spinners.isEmpty()) << state << ": no spinner shown";
        for (QQuickItem* spinner : spinners) {
            EXPECT_TRUE(spinner->property("running").toBool()) << state;
            EXPECT_GT(spinner->property("size").toReal(), 0) << state;
        }
    }
};

// Each loading state shows a spinner from the moment it starts: checked
// before the event loop runs again, so before the work behind it can end.
TEST_F(ScreensTest, EveryLoadingStateShowsASpinner)
{
    home.writeFile("Big/inner/a.bin", 4000);
    home.writeFile(".cache/some-app/cache.bin", 200'000);
    open(false);

    // The disk card while the disk is first measured.
    expectSpinner(find<QQuickItem>("diskUsageCompact"), "disk card");

    showTab(1);
    QMetaObject::invokeMethod(find("startScanButton"), "clicked");
    expectSpinner(find<QQuickItem>("scanningState"), "junk scan");

    content->setProperty("selectedTab", 10);
    expectSpinner(find<QQuickItem>("analyzingState"), "breakdown");

    content->setProperty("selectedTab", 8);
    expectSpinner(find<QQuickItem>("diskExplorerView"), "explorer scan");

    // Opening a folder: its row and the "Scanning..." row under it.
    auto* explorer = find("diskExplorerView")->findChild<kv::DiskExplorerViewModel*>();
    ASSERT_TRUE(kvtest::waitUntil([&] { return explorer->rowCount() > 0 && !explorer->isScanning(); }));
    int bigRow = -1;
    for (int i = 0; i < explorer->rowCount(); ++i)
        if (explorer->data(explorer->index(i), kv::DiskExplorerViewModel::NameRole).toString() == "Big")
            bigRow = i;
    ASSERT_GE(bigRow, 0);
    explorer->toggleExpanded(bigRow);
    auto* tree = find<QQuickItem>("explorerTree");
    ASSERT_TRUE(tree);
    tree->ensurePolished();   // lays out the new rows now, without an event loop pass
    expectSpinner(tree, "explorer folder");

    // The breakdown's drill-down while its folder is listed.
    kv::DiskBreakdownViewModel* breakdown = nullptr;
    const QString withPath = breakdownCategory(breakdown, "hasPath", true);
    ASSERT_FALSE(withPath.isEmpty());
    breakdown->drillDownInto(withPath);
    expectSpinner(find<QQuickItem>("drillLoadingState"), "drill-down");
    breakdown->setShowDrillDown(false);
}

// On screen, a loading state's spinner is drawn from its first frame and turns.
TEST_F(ScreensTest, JunkScanSpinnerTurnsOnScreen)
{
    open();
    showTab(1);
    // The demo scan keeps the screen in its scanning state for two seconds
    // (the launch puts the switch back to off, so it is set here).
    kv::DemoDataService::shared().setDemoModeType("silicon");
    QMetaObject::invokeMethod(find("startScanButton"), "clicked");
    auto* wheel = find<QQuickItem>("loadingWheel", find("scanningState"));
    ASSERT_TRUE(wheel && wheel->isVisible());
    ASSERT_TRUE(kvtest::waitForFrame(shown));
    const QRect box = wheel->mapRectToScene(QRectF(0, 0, wheel->width(), wheel->height())).toAlignedRect();
    const QImage first = shown->grabWindow().copy(box);
    QImage later;
    kvtest::waitUntil([&] {
        kvtest::waitForFrame(shown);
        later = shown->grabWindow().copy(box);
        return later != first;
    });
    kv::DemoDataService::shared().setDemoModeType("off");
    bool drawn = false;
    for (int y = 0; y < first.height() && !drawn; ++y)
        for (int x = 0; x < first.width() && !drawn; ++x)
            drawn = first.pixel(x, y) != first.pixel(0, 0);
    EXPECT_TRUE(drawn);
    EXPECT_NE(first, later);
}

TEST_F(ScreensTest, HelpMenuShowsShortcutsWholeTitlesAndItsDisabledEntry)
{
    open();
    QObject* help = find("helpMenu");
    ASSERT_TRUE(help);
    QMetaObject::invokeMethod(help, "open");
    ASSERT_TRUE(kvtest::waitUntil([&] { return help->property("opened").toBool(); }));
    QStringList titles, shortcuts;
    QObject* marketing = nullptr;
    for (int i = 0; i < help->property("count").toInt(); ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(help, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        if (!entry || entry->property("text").toString().isEmpty())
            continue;
        titles << entry->property("text").toString();
        shortcuts << entry->property("shortcutText").toString();
        if (titles.last() == "Generate Marketing Screenshots")
            marketing = entry;
    }
    EXPECT_EQ(titles, (QStringList{"Capture Current Screen", "Generate Marketing Screenshots", "Kestrelvault Help"}));
    EXPECT_EQ(shortcuts, (QStringList{"Ctrl+Shift+S", "Ctrl+Shift+M", "F1"}));
    ASSERT_TRUE(marketing);
    EXPECT_FALSE(marketing->property("enabled").toBool()); // the run starts from the affiliate portal
    auto* popupItem = qvariant_cast<QQuickItem*>(help->property("contentItem"));
    ASSERT_TRUE(popupItem);
    ASSERT_TRUE(kvtest::waitForStill(popupItem));
    const QImage shot = shown->grabWindow();
    kvtest::saveShot(shot, "help-menu");
    EXPECT_EQ(kvtest::unreadableTexts(popupItem->parentItem(), shot), QStringList());
}

// The menus, alerts, sheets and pickers of the built screens, open in the
// window: every text on them reads and no title is cut short.
TEST_F(ScreensTest, MenusAlertsAndSheetsReadInPlace)
{
    home.writeFile(".local/share/Trash/files/old.bin", 4000);
    home.writeFile(".cache/some-app/cache.bin", 200'000);
    home.mkdir("Projects");
    open();
    const QString homeName = QFileInfo(home.path()).fileName();

    // The sidebar's Empty Trash confirmation.
    ASSERT_TRUE(kvtest::waitUntil([&] {
        auto* row = find<QQuickItem>("trashRow");
        return row && row->isVisible();
    }));
    QMetaObject::invokeMethod(find("emptyTrashButton"), "clicked");
    QObject* emptyTrash = find("emptyTrashAlert");
    EXPECT_EQ(popupProblems(emptyTrash, "alert-empty-trash"), QStringList());
    closePopup(emptyTrash);

    // The registry with the demo rows: a row's menu, the link settings, a
    // restore confirmation, the folder picker of "Link Folder...".
    kv::DemoDataService::shared().setDemoModeType("silicon");
    showTab(5);
    QObject* rowMenu = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (rowMenu = find("linkRowMenu")) != nullptr; }));
    QMetaObject::invokeMethod(rowMenu, "open");
    EXPECT_EQ(popupProblems(rowMenu, "menu-registry-row"), QStringList());
    closePopup(rowMenu);
    QMetaObject::invokeMethod(find("settingsButton", find("linkRegistryView")), "clicked");
    QObject* settings = find("linkSettingsSheet");
    EXPECT_EQ(popupProblems(settings, "sheet-link-settings"), QStringList());
    closePopup(settings);
    QObject* picker = find("linkFolderPicker");
    QMetaObject::invokeMethod(picker, "open");
    EXPECT_EQ(popupProblems(picker, "picker-link-folder", {homeName}), QStringList());
    closePopup(picker);
    kv::DemoDataService::shared().setDemoModeType("off");

    // The breakdown's drill-down into the caches, and its confirmation.
    kv::DiskBreakdownViewModel* breakdown = nullptr;
    const QString caches = breakdownCategory(breakdown, "name", "Caches");
    ASSERT_FALSE(caches.isEmpty());
    breakdown->drillDownInto(caches);
    QObject* sheet = find("drillDownSheet");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !breakdown->isDrillingDown() && !breakdown->drillDownItemList().isEmpty(); }));
    EXPECT_EQ(popupProblems(sheet, "sheet-drill-down", {home.path() + "/.cache/some-app"}), QStringList());
    QMetaObject::invokeMethod(find("drillTrashButton"), "clicked");
    QObject* confirm = find("deleteCacheConfirm");
    EXPECT_EQ(popupProblems(confirm, "alert-delete-cache"), QStringList());
    closePopup(confirm);
    breakdown->setShowDrillDown(false);

    // The explorer's row menu and its folder picker.
    showTab(8);
    QObject* explorerMenu = find("explorerRowMenu");
    QMetaObject::invokeMethod(explorerMenu, "open");
    EXPECT_EQ(popupProblems(explorerMenu, "menu-explorer-row"), QStringList());
    closePopup(explorerMenu);
    QMetaObject::invokeMethod(find("changeFolderButton"), "clicked");
    QObject* explorerPicker = find("explorerFolderPicker");
    EXPECT_EQ(popupProblems(explorerPicker, "picker-explorer", {homeName, home.path()}), QStringList());
    closePopup(explorerPicker);
}

// Every text of every built screen, as a fresh home shows it (with System
// Junk's results listed), reads at 4.5:1 against what is drawn behind it.
TEST_F(ScreensTest, TextsOfEveryScreenRead)
{
    home.writeFile("Downloads/old-installer.iso", 3'000'000);
    home.writeFile(".cache/some-app/cache.bin", 200'000);
    home.writeFile(".cache/other-app/cache.bin", 300'000);
    home.writeFile("Documents/notes.txt", 2'000);
    open();
    showTab(1);
    QMetaObject::invokeMethod(find("startScanButton"), "clicked");
    ASSERT_TRUE(kvtest::waitUntil([&] {
        auto* scanning = find<QQuickItem>("scanningState");
        return !scanning || !scanning->isVisible();
    }, 20000));
    QStringList problems;
    for (int tab : {1, 0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) {
        if (tab != 1)
            showTab(tab);
        settleScreen();
        const QImage image = shown->grabWindow();
        kvtest::saveShot(image, QStringLiteral("contrast-tab%1").arg(tab));
        auto* screen = find<QQuickItem>("screenLoader");
        ASSERT_TRUE(screen);
        for (const QString& p : kvtest::unreadableTexts(screen, image, {}, 4.5, true))
            if (p.startsWith(QLatin1String("contrast")))
                problems << QStringLiteral("tab %1: %2").arg(tab).arg(p);
    }
    EXPECT_EQ(problems, QStringList());
}

// White text reads at 4.5:1 on every fill behind it, each stop of a
// gradient included, on every screen as demo data fills it (the dashboard
// then offers "Smart Scan" on its teal-to-green capsule).
TEST_F(ScreensTest, WhiteTextsReadOnEveryFillAndGradientStop)
{
    open();
    kv::DemoDataService::shared().setDemoModeType("silicon");
    QStringList problems;
    for (int tab : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) {
        showTab(tab);
        settleScreen();
        for (const QString& p : kvtest::whiteTextsOnWeakFills(find<QQuickItem>("screenLoader")))
            problems << QStringLiteral("tab %1: %2").arg(tab).arg(p);
    }
    kv::DemoDataService::shared().setDemoModeType("off");
    EXPECT_EQ(problems, QStringList());
}

// Every screen at the window sizes of a 1366 x 768 screen and of a 1920 x
// 1080 screen at 150 %, whole and less a panel and a title bar: no warning,
// and every control in the window or in a view that shows it scrolls. Each
// scale and size is a case of its own; a 150 % case runs in a second
// process, as the scale is fixed when one starts.
struct Sweep {
    bool at150;
    bool lessPanelAndTitle;
};
class EveryBuiltScreen : public ScreensTest, public testing::WithParamInterface<Sweep> {};

TEST_P(EveryBuiltScreen, KeepsEveryControlInSight)
{
    const Sweep sweep = GetParam();
    if (sweep.at150 && !qEnvironmentVariableIsSet(rerunMark)) {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        QString output;
        EXPECT_EQ(runAgain(QStringLiteral("%1.%2").arg(info->test_suite_name(), info->name()),
                           {QStringLiteral("QT_SCALE_FACTOR=1.5")}, &output),
                  0)
            << output.toStdString();
        return;
    }
    home.writeFile("Downloads/old-installer.iso", 3'000'000);
    home.writeFile(".cache/some-app/cache.bin", 200'000);
    open();
    const qreal scale = shown->devicePixelRatio();
    ASSERT_EQ(scale > 1.25, sweep.at150);
    const QSize size = sweep.at150 ? (sweep.lessPanelAndTitle ? QSize(1280, 654) : QSize(1280, 720))
                                   : (sweep.lessPanelAndTitle ? QSize(1366, 702) : QSize(1366, 768));
    QStringList problems;
    shown->resize(size);
    for (int tab : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) {
        showTab(tab);
        settleScreen();
        ASSERT_EQ(shown->size(), size);
        const QString name = QStringLiteral("tab%1-%2x%3@%4").arg(tab).arg(size.width()).arg(size.height()).arg(scale);
        kvtest::saveShot(shown, name);
        for (const QString& p : controlsOutOfSight(shown))
            problems << name + QStringLiteral(": ") + p;
    }
    EXPECT_EQ(problems, QStringList());
}

INSTANTIATE_TEST_SUITE_P(Each, EveryBuiltScreen,
                         testing::Values(Sweep{false, false}, Sweep{false, true}, Sweep{true, false}, Sweep{true, true}),
                         [](const testing::TestParamInfo<Sweep>& info) {
                             return std::string(info.param.at150 ? "at150" : "at100")
                                    + (info.param.lessPanelAndTitle ? "_lessPanelAndTitle" : "_whole");
                         });

// The breakdown's donut and the session card's ring, drawn by the software
// renderer that the application chooses on machines without a graphics
// processor, are whole at 150 % as at 100 %: the upper half of each is drawn
// as much as the lower. Each scale is a process of its own.
TEST_F(ScreensTest, DonutAndRingDrawWholeAtEveryScale)
{
    if (const QString prefix = qEnvironmentVariable("KV_RING_PICTURES"); !prefix.isEmpty()) {
        open();
        kv::DemoDataService::shared().setDemoModeType("silicon");
        kv::DiskBreakdownViewModel* breakdown = nullptr;
        breakdownCategory(breakdown, "name", "Applications");
        auto* donut = find<QQuickItem>("interactivePieChart");
        auto* ring = find<QQuickItem>("sessionRing");
        ASSERT_TRUE(donut && ring);
        ASSERT_TRUE(kvtest::waitForStill(donut));
        savePictures(shown, donut, ring->parentItem(), prefix);
        kv::DemoDataService::shared().setDemoModeType("off");
        return;
    }
    QMap<QString, std::pair<double, double>> donut, ring;
    for (const QString scale : {QStringLiteral("1"), QStringLiteral("1.5")}) {
        const QString prefix = home.path() + "/scale-" + scale;
        QString output;
        ASSERT_EQ(runAgain(QStringLiteral("ScreensTest.DonutAndRingDrawWholeAtEveryScale"),
                           {"QT_QUICK_BACKEND=software", "QT_SCALE_FACTOR=" + scale, "KV_RING_PICTURES=" + prefix}, &output),
                  0)
            << output.toStdString();
        const QImage donutPicture(prefix + "-donut.png"), ringPicture(prefix + "-ring.png");
        ASSERT_FALSE(donutPicture.isNull() || ringPicture.isNull()) << scale.toStdString();
        kvtest::saveShot(donutPicture, "donut-at-" + scale);
        kvtest::saveShot(ringPicture, "session-ring-at-" + scale);
        // Well inside the donut's slices (radii 0.55 R to R, R = half the side less 30).
        const double outer = 1.0 - 30.0 / (std::min(donutPicture.width(), donutPicture.height()) / 2.0 / (scale == "1" ? 1 : 1.5));
        donut[scale] = ringCoverage(donutPicture, 0.6 * outer, 0.95 * outer);
        ring[scale] = ringCoverage(ringPicture, 11.8 / 14, 13.2 / 14);
    }
    for (const auto& [name, coverage] : {std::pair{"donut", donut}, std::pair{"session ring", ring}}) {
        SCOPED_TRACE(name);
        EXPECT_GT(coverage["1"].first, 0.8);
        EXPECT_GT(coverage["1"].second, 0.8);
        EXPECT_NEAR(coverage["1.5"].first, coverage["1"].first, 0.1);
        EXPECT_NEAR(coverage["1.5"].second, coverage["1"].second, 0.1);
    }
}

// The screens whose lists take up any shortfall of height lay themselves out
// in the height they are given, so nothing of them scrolls as a whole.
TEST_F(ScreensTest, ListScreensFitAShortWindow)
{
    open();
    shown->resize(1280, 654);
    auto* scroller = find<QQuickItem>("screenScroller");
    ASSERT_TRUE(scroller);
    for (int tab : {5, 6, 7, 8, 10}) {
        showTab(tab);
        settleScreen();
        EXPECT_FALSE(scroller->property("interactive").toBool()) << "tab " << tab;
        EXPECT_DOUBLE_EQ(scroller->property("contentHeight").toReal(), scroller->height()) << "tab " << tab;
    }
    showTab(7);
    auto* footer = find<QQuickItem>("footerText");
    ASSERT_TRUE(footer && footer->isVisible());
    EXPECT_LE(footer->mapToScene(QPointF(0, footer->height())).y(), 654.0);
}

// A screen opens at its own place: at its top the first time, never where
// the screen before it was scrolled to, and where it was left on a return.
TEST_F(ScreensTest, EachScreenOpensAtItsOwnScrollPosition)
{
    open();
    shown->resize(1280, 654);
    auto* scroller = find<QQuickItem>("screenScroller");
    ASSERT_TRUE(scroller);
    const int duplicates = kv::Screens::tab(kv::Screen::duplicates), junk = kv::Screens::tab(kv::Screen::systemJunk);
    showTab(duplicates);
    settleScreen();
    const qreal bottom = scroller->property("contentHeight").toReal() - scroller->height();
    ASSERT_GT(bottom, 10);
    scroller->setProperty("contentY", bottom);
    showTab(junk);
    settleScreen();
    EXPECT_EQ(scroller->property("contentY").toReal(), 0) << "System Junk opened scrolled";
    kvtest::saveShot(shown->grabWindow(), "system-junk-after-scrolled-duplicates");
    showTab(duplicates);
    settleScreen();
    EXPECT_EQ(scroller->property("contentY").toReal(), bottom);
}

// At the window's default size Big Files' bar keeps its bulk buttons in the
// window once a filter is typed and a file selected, and its rows keep
// within the list, dates and all.
TEST_F(ScreensTest, BigFilesBarFitsTheDefaultWindow)
{
    for (const char* name : {"holiday.mov", "holiday-long-weekend.mov"})
        kvtest::sparseFile(home.path() + "/Movies/" + name, 300'000'000);
    kvtest::MainWindowTest::open();
    shown = win;
    win->resize(1280, 728);
    showTab(kv::Screens::tab(kv::Screen::bigFiles));
    settleScreen();
    kvtest::press(find("scanButton"), "scanButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("bigFileRow") != nullptr; }, 10000));
    auto* field = find<QQuickItem>("filterField");
    ASSERT_TRUE(field);
    field->forceActiveFocus(Qt::TabFocusReason);
    for (const char c : QByteArrayLiteral("holiday"))
        QTest::keyClick(win, c);
    auto* list = find<QQuickItem>("bigFileList");
    ASSERT_TRUE(list);
    ASSERT_TRUE(kvtest::tabTo(win, [&](QQuickItem* f) { return f == list || list->isAncestorOf(f); }));
    QTest::keyClick(win, Qt::Key_Space);
    auto* trash = find<QQuickItem>("bulkTrashButton");
    ASSERT_TRUE(trash);
    ASSERT_TRUE(kvtest::waitUntil([&] { return trash->isVisible(); }));
    ASSERT_TRUE(kvtest::waitForStill(trash->window()->contentItem()));
    kvtest::saveShot(win->grabWindow(), "big-files-bar-1280x728");
    const QRectF trashBox = trash->mapRectToScene(QRectF(0, 0, trash->width(), trash->height()));
    EXPECT_LE(trashBox.right(), win->width()) << "the bulk Trash button leaves the window";
    const QRectF listBox = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    EXPECT_LE(listBox.right(), win->width());
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == QLatin1String("bigFileRow")) {
            const QRectF row = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            EXPECT_LE(row.right(), listBox.right() + 0.5) << "a row is wider than its list";
            for (QQuickItem* text : kvtest::visibleTexts(item))
                EXPECT_LE(text->mapRectToScene(QRectF(0, 0, text->width(), text->height())).right(), row.right() + 0.5)
                    << text->property("text").toString().toStdString();
            return;
        }
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(list);
    EXPECT_EQ(controlsOutOfSight(win), QStringList());
}

// Each screen of the sidebar, with the demo's rows and a saved filter on it,
// walked by Tab from its first control round the window: every control in
// sight that takes the focus is reached, and every stop draws its focus ring
// where it is seen.
TEST_F(ScreensTest, TabReachesEveryControlWithItsRing)
{
    // Controls then name themselves by their titles in the messages.
    QAccessible::setActive(true);
    kvtest::MainWindowTest::open();
    // After the launch, which turns it off.
    kv::DemoDataService::shared().setDemoModeType("silicon");
    // The chips of saved filters too.
    for (const QString& key : {kv::SettingsKeys::savedCleanupFilters, kv::SettingsKeys::savedBigFileFilters,
                               kv::SettingsKeys::savedDuplicateFilters})
        kv::SavedFilters::add(key, QStringLiteral("iso"));
    win->resize(1366, 768);
    auto* screenLoader = find<QQuickItem>("screenLoader");
    ASSERT_TRUE(screenLoader);
    QStringList problems;
    for (const kv::ScreenEntry& entry : kv::Screens::all()) {
        if (!entry.hasRow)
            continue;
        showTab(entry.tab);
        QQuickItem* screen = nullptr;
        ASSERT_TRUE(kvtest::waitUntil([&] {
            screen = screenLoader->property("item").value<QQuickItem*>();
            return screen && !screenBusy(screen);
        }, 20000)) << entry.title.toStdString();
        QVariant entered;
        QMetaObject::invokeMethod(content, "focusScreen", Q_RETURN_ARG(QVariant, entered));
        if (!entered.toBool())
            find<QQuickItem>(QStringLiteral("sidebarRow_%1").arg(entry.tab))->forceActiveFocus(Qt::TabFocusReason);
        const QList<QQuickItem*> candidates = tabStopsInSight(win->contentItem());
        const QList<TabStop> round = tabRound(win);
        kvtest::saveShot(win, QStringLiteral("tab-round-%1").arg(entry.tab));
        const QString title = entry.title;
        for (const QString& p : tabRoundProblems(candidates, round, [&](QQuickItem* item) {
                 return screen->isAncestorOf(item) ? title : QStringLiteral("Sidebar");
             })) {
            if (!problems.contains(p))
                problems << p;
        }
    }

    // The deep-search log's sheet, from its Close button.
    click("deepSearchLogButton");
    QObject* log = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] {
        log = find("deepSearchDebugSheet");
        return log && log->property("opened").toBool();
    }));
    auto* close = find<QQuickItem>("closeLogButton", log);
    ASSERT_TRUE(close);
    close->forceActiveFocus(Qt::TabFocusReason);
    auto* logItem = qvariant_cast<QQuickItem*>(log->property("contentItem"));
    for (const QString& p : tabRoundProblems(tabStopsInSight(logItem), tabRound(win),
                                             [](QQuickItem*) { return QStringLiteral("Deep Search Log"); }))
        problems << p;
    closePopup(log);

    kv::DemoDataService::shared().setDemoModeType("off");
    QAccessible::setActive(false);
    EXPECT_EQ(problems, QStringList());
}

// Return on the controls that only a click worked before: a saved filter's
// chip applies it, the Big Files minimum size opens its menu, where the
// arrows and Return choose a size, and a System Hygiene tile opens its
// category as a click does.
TEST_F(ScreensTest, FilterChipMinimumSizeMenuAndHygieneTilesAnswerReturn)
{
    kvtest::MainWindowTest::open();
    kv::DemoDataService::shared().setDemoModeType("silicon");
    kv::SavedFilters::add(kv::SettingsKeys::savedBigFileFilters, QStringLiteral("iso"));
    showTab(kv::Screens::tab(kv::Screen::bigFiles));
    auto* filterField = find<QQuickItem>("filterField");
    ASSERT_TRUE(filterField);
    QQuickItem* chip = kvtest::tabTo(win, [](QQuickItem* item) {
        return item->property("text").toString() == "iso" && item->inherits("QQuickAbstractButton");
    });
    ASSERT_TRUE(chip);
    EXPECT_TRUE(kvtest::focusRingShown(chip));
    QTest::keyClick(win, Qt::Key_Return);
    EXPECT_EQ(filterField->property("text").toString(), "iso");

    QQuickItem* minSize = kvtest::tabTo(win, "minSizeMenuButton");
    ASSERT_TRUE(minSize);
    EXPECT_TRUE(kvtest::focusRingShown(minSize));
    kvtest::saveShot(win->grabWindow(), "focus-min-size");
    QObject* menu = find("minSizeMenu");
    ASSERT_TRUE(menu);
    QTest::keyClick(win, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return menu->property("opened").toBool(); }));
    // Past the menu's title to "100 MB", then "500 MB".
    QTest::keyClick(win, Qt::Key_Down);
    QTest::keyClick(win, Qt::Key_Down);
    QTest::keyClick(win, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !menu->property("visible").toBool(); }));
    EXPECT_EQ(find("minSizeText", find("bigFileScannerView"))->property("text").toString(), "500 MB");

    showTab(kv::Screens::tab(kv::Screen::systemHygiene));
    auto isTile = [](QQuickItem* item) { return item->objectName().startsWith("tile_") && item->isEnabled(); };
    ASSERT_TRUE(kvtest::waitUntil([&] {
        const QList<QQuickItem*> shown = tabStopsInSight(win->contentItem());
        return std::any_of(shown.begin(), shown.end(), isTile);
    }, 20000));
    QQuickItem* tile = kvtest::tabTo(win, isTile);
    ASSERT_TRUE(tile);
    EXPECT_TRUE(kvtest::focusRingShown(tile));
    kvtest::saveShot(win->grabWindow(), "focus-hygiene-tile");
    QSignalSpy clicked(tile, SIGNAL(clicked()));
    QTest::keyClick(win, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);
    kv::DemoDataService::shared().setDemoModeType("off");
}

// The same round of Tabs in each tab of the Settings window, from its Done
// button.
TEST_F(ScreensTest, SettingsTabsReachEveryControlWithItsRing)
{
    QAccessible::setActive(true);
    kvtest::MainWindowTest::open();
    auto* settings = qobject_cast<QQuickWindow*>(find("settingsWindow"));
    ASSERT_TRUE(settings);
    QMetaObject::invokeMethod(window.get(), "openSettings");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    QObject* view = kvtest::findByName(settings, "settingsView");
    auto* done = qobject_cast<QQuickItem*>(kvtest::findByName(settings, "settingsDoneButton"));
    ASSERT_TRUE(view && done);
    const QStringList tabs = kvtest::findByName(settings, "settingsTabs")->property("model").toStringList();
    ASSERT_FALSE(tabs.isEmpty());
    QStringList problems;
    for (int tab = 0; tab < tabs.size(); ++tab) {
        view->setProperty("selectedTab", tab);
        ASSERT_TRUE(kvtest::waitForStill(settings->contentItem()));
        done->forceActiveFocus(Qt::TabFocusReason);
        const QList<QQuickItem*> candidates = tabStopsInSight(settings->contentItem());
        const QList<TabStop> round = tabRound(settings);
        kvtest::saveShot(settings, QStringLiteral("tab-round-settings-%1").arg(tab));
        const QString where = QStringLiteral("Settings ") + tabs[tab];
        for (const QString& p : tabRoundProblems(candidates, round, [&](QQuickItem*) { return where; }))
            if (!problems.contains(p))
                problems << p;
    }
    QAccessible::setActive(false);
    EXPECT_EQ(problems, QStringList());
}

} // namespace
