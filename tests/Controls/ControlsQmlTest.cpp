// The shared controls, rendered in their states: every text reads (contrast
// of at least 4.5:1 against what lies behind it) and no title is elided.
#include "App/QmlRegistration.h"
#include "Controls/QmlPlatform.h"
#include "Models/RavaVozuvCategory.h"
#include "Models/Screens.h"
#include "support/DisplayWithWindowManager.h"
#include "support/QmlTestSupport.h"

#include <QImage>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvtest::qmlWarnings().clear();
        previous = qInstallMessageHandler(kvtest::captureQmlWarnings);
        kv::registerQmlTypes();
        kv::configureEngine(engine);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join('\n').toStdString();
    }

    // A window holding `body`, shown and laid out.
    QQuickWindow* load(const QString& body)
    {
        QQmlComponent c(&engine);
        c.setData(("import QtQuick\nimport QtQuick.Controls\nimport Kestrelvault\nimport Kestrelvault.Core\n"
                   "Window { width: 900; height: 640; visible: true; color: \"black\"\n" +
                   body + "\n}\n")
                      .toUtf8(),
                  QUrl(QStringLiteral("qrc:/test/Controls.qml")));
        window.reset(qobject_cast<QQuickWindow*>(c.create()));
        if (!window) {
            ADD_FAILURE() << c.errorString().toStdString();
            return nullptr;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window.get();
    }
    // By objectName, among QObject children and the item tree (delegates of
    // a Repeater and the contents of popups are only in the latter).
    template <typename T = QObject>
    T* find(const char* name)
    {
        T* found = qobject_cast<T*>(kvtest::findByName(window.get(), QString::fromLatin1(name)));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QImage grab()
    {
        EXPECT_TRUE(kvtest::waitForFrame(window.get()));
        const QImage image = window->grabWindow();
        kvtest::saveShot(image, QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                    "-" + QString::number(++shots));
        return image;
    }
    // Every text of the window, popups included, in a fresh grab.
    QStringList unreadable() { return kvtest::unreadableTexts(window->contentItem(), grab()); }

    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QtMessageHandler previous = nullptr;
    int shots = 0;
};

QColor pixelAtCentre(const QImage& image, QQuickItem* item, qreal dx = 0.5, qreal dy = 0.5)
{
    const QPointF p = item->mapToScene(QPointF(item->width() * dx, item->height() * dy)) * image.devicePixelRatio();
    return image.pixelColor(p.toPoint());
}

TEST_F(ControlsTest, MenuReadsInEveryStateAndFitsItsLongestTitle)
{
    ASSERT_TRUE(load(R"qml(
        AppMenu {
            id: menu
            objectName: "menu"
            AppMenuItem { text: "Open"; symbol: "arrow.up.forward.app" }
            AppMenuItem { objectName: "longest"; text: "Reveal Original on External Drive"; symbol: "externaldrive" }
            AppMenuItem { objectName: "hidden"; text: "Never shown because it is hidden from every user"; visible: false }
            AppMenuSeparator {}
            AppMenuItem { objectName: "disabled"; text: "Connect drive to restore"; enabled: false }
            AppMenuItem { objectName: "destructive"; text: "Move to Trash"; symbol: "trash"; destructive: true }
            Action { objectName: "capture"; text: "Capture Current Screen"; shortcut: "Ctrl+Shift+S" }
        })qml"));
    QObject* menu = find("menu");
    menu->setProperty("x", 20);
    menu->setProperty("y", 20);
    QMetaObject::invokeMethod(menu, "open");
    ASSERT_TRUE(kvtest::waitUntil([&] { return menu->property("opened").toBool(); }));

    // The action's entry shows its shortcut as the platform writes it.
    QQuickItem* captureEntry = nullptr;
    for (QQuickItem* t : kvtest::visibleTexts(window->contentItem()))
        if (t->objectName() == "menuItemShortcut")
            captureEntry = t;
    ASSERT_TRUE(captureEntry);
    EXPECT_EQ(captureEntry->property("text").toString(), "Ctrl+Shift+S");

    // Neither the hidden entry's width nor its height counts.
    auto* longest = find<QQuickItem>("longest");
    EXPECT_LT(menu->property("width").toReal(), 420);
    EXPECT_EQ(find<QQuickItem>("hidden")->height(), 0);

    // Resting, then with each entry hovered in turn (a disabled one included).
    EXPECT_EQ(unreadable(), QStringList());
    for (int i : {0, 1, 4, 5, 6}) {
        menu->setProperty("currentIndex", i);
        EXPECT_EQ(unreadable(), QStringList()) << "hovering entry " << i;
    }
    // The hovered entry stands out with the selection fill; the disabled one never does.
    menu->setProperty("currentIndex", 1);
    const QImage lit = grab();
    EXPECT_EQ(pixelAtCentre(lit, longest, 0.98), QColor("#0A5FD6"));
    auto* disabled = find<QQuickItem>("disabled");
    menu->setProperty("currentIndex", 4);
    EXPECT_NE(pixelAtCentre(grab(), disabled, 0.98), QColor("#0A5FD6"));
}

TEST_F(ControlsTest, AlertPutsCancelFirstAndTheDestructiveButtonInRed)
{
    ASSERT_TRUE(load(R"qml(
        AppAlert {
            objectName: "alert"
            title: "⚠️ Permanently Delete All Trash?"
            message: "This will PERMANENTLY DELETE 564 MB from the Trash.\n\nThis cannot be undone."
            cancelText: "Cancel"
            acceptText: "Empty Trash Forever"
            destructive: true
        })qml"));
    QObject* alert = find("alert");
    QSignalSpy accepted(alert, SIGNAL(accepted()));
    QSignalSpy rejected(alert, SIGNAL(rejected()));
    QMetaObject::invokeMethod(alert, "open");
    ASSERT_TRUE(kvtest::waitUntil([&] { return alert->property("opened").toBool(); }));
    EXPECT_EQ(unreadable(), QStringList());

    auto* cancel = find<QQuickItem>("alertCancelButton");
    auto* accept = find<QQuickItem>("alertAcceptButton");
    EXPECT_LT(cancel->mapToScene({0, 0}).x(), accept->mapToScene({0, 0}).x());
    const QImage image = grab();
    const QColor fill = pixelAtCentre(image, accept, 0.04);
    EXPECT_GT(fill.red(), 150);
    EXPECT_LT(fill.green(), 80);

    // Return never confirms a destructive alert; Escape cancels it.
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_TRUE(alert->property("visible").toBool());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !alert->property("visible").toBool(); }));
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_EQ(rejected.count(), 1);

    // Return confirms an alert whose main button is the blue default.
    alert->setProperty("destructive", false);
    QMetaObject::invokeMethod(alert, "open");
    ASSERT_TRUE(kvtest::waitUntil([&] { return alert->property("opened").toBool(); }));
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !alert->property("visible").toBool(); }));
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(rejected.count(), 1);

    // The main button answers once, and closing then is no cancel.
    QMetaObject::invokeMethod(alert, "open");
    ASSERT_TRUE(kvtest::waitUntil([&] { return alert->property("opened").toBool(); }));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, accept->mapToScene({10, 10}).toPoint());
    ASSERT_TRUE(kvtest::waitUntil([&] { return !alert->property("visible").toBool(); }));
    EXPECT_EQ(accepted.count(), 2);
    EXPECT_EQ(rejected.count(), 1);
}

// A warning alert shows its symbol above the title, and an emoji in the
// title is the colour picture, not the text font's monochrome sign.
TEST_F(ControlsTest, AlertShowsItsSymbolAndTitleEmojiInColour)
{
    ASSERT_TRUE(load(R"qml(
        AppAlert {
            objectName: "alert"
            title: "⚠️ This Will Just Come Back!"
            message: "Even if you delete it, it will reappear.\n\n⚠️ Delete anyway?"
            symbol: "exclamationmark.triangle.fill"
            acceptText: "OK"
        })qml"));
    QObject* alert = find("alert");
    QMetaObject::invokeMethod(alert, "open");
    ASSERT_TRUE(kvtest::waitUntil([&] { return alert->property("opened").toBool(); }));
    ASSERT_TRUE(kvtest::waitForStill(window->contentItem()));
    const QImage image = grab();
    // Yellow: strong red and green, little blue.
    const auto yellowIn = [&](QQuickItem* item, qreal widthShare) {
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width() * widthShare, item->height()));
        int count = 0;
        for (int y = int(r.top()); y < int(r.bottom()); ++y)
            for (int x = int(r.left()); x < int(r.right()); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 180 && c.green() > 140 && c.blue() < 90;
            }
        return count;
    };
    auto* symbol = find<QQuickItem>("alertSymbol");
    auto* title = find<QQuickItem>("alertTitle");
    ASSERT_TRUE(symbol && title);
    EXPECT_TRUE(symbol->isVisible());
    EXPECT_GT(yellowIn(symbol, 1.0), 100) << "no warning symbol";
    EXPECT_LT(symbol->mapToScene({0, 0}).y(), title->mapToScene({0, 0}).y());
    EXPECT_GT(yellowIn(title, 1.0), 20) << "the title's emoji is not in colour";
    auto* message = find<QQuickItem>("alertMessage");
    EXPECT_GT(yellowIn(message, 1.0), 20) << "the message's emoji is not in colour";
    EXPECT_GT(message->height(), 2.5 * title->height()) << "the line breaks are lost";
    EXPECT_EQ(unreadable(), QStringList());

    alert->setProperty("symbol", QString());
    EXPECT_FALSE(symbol->isVisible());
}

// A tile's grey title and a gray tile's subtitle read at 4.5:1 on the tile
// as it lies on its card (the grey of the design lightened as far as it
// needs to).
TEST_F(ControlsTest, TileTextsReadInTheirGrey)
{
    ASSERT_TRUE(load(R"qml(
        Rectangle {
            x: 20; y: 20; width: 160; height: 120
            color: Qt.rgba(0.16, 0.16, 0.16, 1)  // a card on the window
            SystemInfoCard {
                objectName: "tile"
                anchors.fill: parent
                title: "Fan Speed"
                value: "1200 RPM"
                symbol: "fan"
                subtitle: "Auto"
            }
        })qml"));
    auto* tile = find<QQuickItem>("tile");
    ASSERT_TRUE(tile && kvtest::waitForStill(tile));
    EXPECT_EQ(kvtest::unreadableTexts(tile, grab()), QStringList());
}

// A colour name from one of our tables draws that colour of the palette; a
// name the palette lacks, or one of Theme's other members, draws gray.
TEST_F(ControlsTest, NamedColoursComeFromThePaletteWithGrayForTheRest)
{
    QStringList tableNames;
    for (const kv::ScreenEntry& s : kv::Screens::all())
        if (!s.iconColor.isEmpty() && s.iconColor != QLatin1String("gradient"))
            tableNames << s.iconColor;
    for (kv::RavaVozuvCategory c : kv::allRavaVozuvCategories)
        tableNames << kv::colorName(c);
    ASSERT_FALSE(tableNames.isEmpty());

    const QStringList palette = {"blue", "cyan",   "purple", "orange", "yellow", "green", "red", "pink",
                                 "indigo", "teal", "mint",   "brown",  "gray",   "white", "black"};
    const QStringList strangers = {"", "grey", "magenta", "Blue", "withAlpha", "font", "selectionFill", "named"};
    QStringList all = palette + strangers + tableNames;
    QString list;
    for (const QString& n : all)
        list += '"' + n + "\",";
    ASSERT_TRUE(load("Item { objectName: \"probe\"\n"
                     "    readonly property var names: [" + list + "]\n"
                     "    readonly property var got: names.map(n => Theme.named(n))\n"
                     "    readonly property var want: names.map(n => Theme[n])\n"
                     "    readonly property color gray: Theme.gray }"));
    QObject* probe = find("probe");
    ASSERT_TRUE(probe);
    const QVariantList got = probe->property("got").toList();
    const QVariantList want = probe->property("want").toList();
    const QColor gray = probe->property("gray").value<QColor>();
    ASSERT_EQ(got.size(), all.size());
    for (int i = 0; i < all.size(); ++i) {
        const QColor colour = got[i].value<QColor>();
        if (i < palette.size() || i >= palette.size() + strangers.size())
            EXPECT_EQ(colour, want[i].value<QColor>()) << all[i].toStdString();
        else
            EXPECT_EQ(colour, gray) << all[i].toStdString();
        if (i >= palette.size() + strangers.size() && all[i] != QLatin1String("gray"))
            EXPECT_NE(colour, gray) << all[i].toStdString() << " is named in a table but is not in the palette";
    }
}

// A gray is drawn as given wherever it reads (4.5:1) on what lies behind it,
// and elsewhere lifted to the least value that reads there, not to one fixed
// lighter gray. An opacity given to a colour that is already translucent
// multiplies its alpha.
TEST_F(ControlsTest, AGrayIsLiftedOnlyAsFarAsItMustBeToRead)
{
    // Behind the texts: a card on black, the window, the drive card, an
    // alert, a button, a lighter panel.
    const QStringList backgrounds = {"#0d0d0d", "#1e1e1e", "#292929", "#2c2c2e", "#3a3a3c", "#48484a"};
    ASSERT_TRUE(load("Item { objectName: \"probe\"\n"
                     "    readonly property var backgrounds: [\"" + backgrounds.join("\", \"") + "\"]\n"
                     "    readonly property var lifted: backgrounds.map(b => Theme.grayOn(Qt.color(b)))\n"
                     "    readonly property var secondary: backgrounds.map(b => Theme.secondaryOn(Qt.color(b)))\n"
                     "    readonly property color faded: Theme.withAlpha(Theme.secondaryText, 0.3)\n"
                     "    readonly property color opaque: Theme.withAlpha(Theme.blue, 0.2) }"));
    QObject* probe = find("probe");
    ASSERT_TRUE(probe);
    const QColor gray("#8E8E93");
    const QVariantList lifted = probe->property("lifted").toList();
    const QVariantList secondary = probe->property("secondary").toList();
    ASSERT_EQ(lifted.size(), backgrounds.size());
    for (int i = 0; i < backgrounds.size(); ++i) {
        SCOPED_TRACE(backgrounds[i].toStdString());
        const QColor bg(backgrounds[i]);
        const QColor got = lifted[i].value<QColor>();
        if (kvtest::contrastRatio(gray, bg) >= 4.5) {
            EXPECT_EQ(got.name(), gray.name()) << "a gray that reads was changed";
        } else {
            // It reads even two levels darker, as a small glyph's blending
            // may draw it; three levels darker it would not: the lift is
            // the least.
            const auto darker = [&](int n) { return QColor(got.red() - n, got.green() - n, got.blue() - n); };
            EXPECT_GE(kvtest::contrastRatio(darker(2), bg), 4.5) << got.name().toStdString();
            EXPECT_LT(kvtest::contrastRatio(darker(3), bg), 4.5) << got.name().toStdString() << " is lifted further than it must be";
            // The same gray, lighter: its blue tinge kept.
            EXPECT_GT(got.red(), gray.red());
            EXPECT_GE(got.blue(), got.blue() > 250 ? 0 : got.red() + 1) << got.name().toStdString();
        }
        // The secondary colour (white at 0.55) as drawn on that background,
        // lifted likewise where that does not read.
        const QColor sec = secondary[i].value<QColor>();
        const int v = qRound(0.55 * 255 + 0.45 * bg.red());
        if (kvtest::contrastRatio(QColor(v, v, v), bg) >= 4.5)
            EXPECT_NEAR(sec.red(), v, 1) << sec.name().toStdString();
        else
            EXPECT_GE(kvtest::contrastRatio(sec, bg), 4.5) << sec.name().toStdString();
    }
    const QColor faded = probe->property("faded").value<QColor>();
    EXPECT_NEAR(faded.alphaF(), 0.55 * 0.3, 0.005);
    EXPECT_EQ(faded.rgb() & 0xffffff, 0xffffffu);
    EXPECT_NEAR(probe->property("opaque").value<QColor>().alphaF(), 0.2, 0.005);
}

// Only emoji go to the emoji font; the rest of the text is escaped as it is.
TEST(EmojiStyledText, WrapsEmojiRunsAndEscapesTheRest)
{
    kv::Format format;
    const QString face = QStringLiteral("E");
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Confirm Cleanup", "Confirm Cleanup"},
        {"⚠️ Includes Developer Caches!", "<span style=\"font-family:'E'\">⚠️</span> Includes Developer Caches!"},
        {"⚠ plain sign", "⚠ plain sign"},
        {"📊 Init & <more>", "<span style=\"font-family:'E'\">📊</span> Init &amp; &lt;more&gt;"},
        {"a 👍🏽 b", "a <span style=\"font-family:'E'\">👍🏽</span> b"},
        {"flag 🇩🇪!", "flag <span style=\"font-family:'E'\">🇩🇪</span>!"},
        {"👩‍💻 dev", "<span style=\"font-family:'E'\">👩‍💻</span> dev"},
        {"end 🎉", "end <span style=\"font-family:'E'\">🎉</span>"},
        {" two  spaces\n x", "&nbsp;two &nbsp;spaces<br>&nbsp;x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format.emojiStyled(QString::fromUtf8(c.in), face), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(ControlsTest, EscapeClosesTheTopSheetEvenWhileAFieldIsTypedIn)
{
    ASSERT_TRUE(load(R"qml(
        AppSheet {
            objectName: "outer"
            width: 400; height: 300
            TextField { objectName: "field"; width: 200 }
        }
        AppSheet { objectName: "inner"; width: 200; height: 100 })qml"));
    QObject* outer = find("outer");
    QObject* inner = find("inner");
    auto isOpen = [](QObject* sheet) { return sheet->property("opened").toBool(); };
    auto isShut = [](QObject* sheet) { return !sheet->property("visible").toBool(); };

    QMetaObject::invokeMethod(outer, "open");
    ASSERT_TRUE(kvtest::waitUntil([&] { return isOpen(outer); }));
    // A click beside the sheet leaves it open.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::qWait(50);   // proves that nothing happens: the sheet stays open
    EXPECT_TRUE(isOpen(outer));

    auto* field = find<QQuickItem>("field");
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, field->mapToScene({20, field->height() / 2}).toPoint());
    for (char c : {'d', 'r', 'a', 'f', 't'})
        QTest::keyClick(window.get(), c);
    ASSERT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(field->property("text").toString(), "draft");

    // A sheet over the sheet: Escape closes the top one, then the one below.
    QMetaObject::invokeMethod(inner, "open");
    ASSERT_TRUE(kvtest::waitUntil([&] { return isOpen(inner); }));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(kvtest::waitUntil([&] { return isShut(inner); }));
    EXPECT_TRUE(isOpen(outer));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(kvtest::waitUntil([&] { return isShut(outer); }));
}

TEST_F(ControlsTest, AButtonsTipGoesAwayWhenItIsPressedUntilThePointerLeaves)
{
    ASSERT_TRUE(load(R"qml(
        Column {
            x: 20; y: 20; spacing: 40
            AppButton { objectName: "textButton"; text: "Restore Links"; tip: "Reconnect a drive to restore links" }
            SymbolButton { objectName: "symbolButton"; symbol: "gearshape"; tip: "Link Settings" }
        })qml"));
    auto tipShown = [&](const QString& tip) {
        for (QQuickItem* t : kvtest::visibleTexts(window->contentItem()))
            if (t->property("text").toString() == tip)
                return true;
        return false;
    };
    for (const auto& [name, tip] : {std::pair{"textButton", "Reconnect a drive to restore links"},
                                    std::pair{"symbolButton", "Link Settings"}}) {
        auto* button = find<QQuickItem>(name);
        const QPoint centre = button->mapToScene({button->width() / 2, button->height() / 2}).toPoint();
        QTest::mouseMove(window.get(), centre);
        ASSERT_TRUE(kvtest::waitUntil([&] { return tipShown(tip); })) << name;
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
        QTest::qWait(700);   // proves that nothing happens: past the tip's delay, no tip
        EXPECT_FALSE(tipShown(tip)) << name << ": the tip stays away while the pointer rests on the button";
        QTest::mouseMove(window.get(), QPoint(600, 600));
        QTest::mouseMove(window.get(), centre);
        EXPECT_TRUE(kvtest::waitUntil([&] { return tipShown(tip); })) << name << ": back once it returns";
        QTest::mouseMove(window.get(), QPoint(600, 600));
    }
}

// A tip whose wait runs out in the same pass of timers that takes its control
// out of the window (a screen switched on a busy machine) must not try to open
// in no window; it is dropped with its control.
TEST_F(ControlsTest, ATipStillWaitingWhenItsControlLeavesTheWindowIsDropped)
{
    constexpr int kTipDelayMs = 300;
    ASSERT_TRUE(load(QString::fromUtf8(R"qml(
        Item {
            id: screen
            objectName: "screen"
            property bool pointerRests: false
            anchors.fill: parent
            Loader {
                objectName: "holder"
                sourceComponent: Rectangle {
                    width: 120; height: 30; color: "grey"
                    ToolTip.delay: %1
                    ToolTip.text: "Waiting tip"
                    ToolTip.visible: screen.pointerRests
                }
            }
        })qml")
                         .arg(kTipDelayMs)));
    auto* holder = find("holder");
    QPointer<QObject> tipped = holder->property("item").value<QObject*>();
    ASSERT_TRUE(tipped);
    find("screen")->setProperty("pointerRests", true);
    QTimer::singleShot(20, holder, [holder] { holder->setProperty("active", false); });
    // Not a wait for anything: the thread is held, delivering no events, until
    // both the unload and the tip's delay are due, so that one pass of timers
    // delivers them, the unload first. A busy machine only holds it longer.
    QThread::msleep(kTipDelayMs + 200);
    kvtest::drainEvents();
    EXPECT_TRUE(kvtest::waitUntil([&] { return tipped.isNull(); }));
    for (QQuickItem* t : kvtest::visibleTexts(window->contentItem()))
        EXPECT_NE(t->property("text").toString(), "Waiting tip");
}

TEST_F(ControlsTest, SegmentedControlShowsTheSelectedSegmentFilled)
{
    ASSERT_TRUE(load(R"qml(
        SegmentedControl {
            objectName: "segments"
            x: 20; y: 20
            model: ["By Media Type", "By Date", "Mirror Original", "Flat (Single Folder)"]
            symbols: ["photo", "gearshape", "folder", ""]
            currentIndex: 1
        })qml"));
    QObject* control = find("segments");
    QSignalSpy activated(control, SIGNAL(activated(int)));
    EXPECT_EQ(unreadable(), QStringList());

    const QImage image = grab();
    auto* selected = find<QQuickItem>("segment_1");
    auto* other = find<QQuickItem>("segment_2");
    EXPECT_EQ(pixelAtCentre(image, selected, 0.05), QColor("#0A5FD6"));
    EXPECT_LT(kvtest::contrastRatio(pixelAtCentre(image, other, 0.05), QColor("#0A5FD6")), 21);
    EXPECT_NE(pixelAtCentre(image, other, 0.05), QColor("#0A5FD6"));

    // A click reports the segment; the caller's binding decides what is chosen.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, other->mapToScene({5, 5}).toPoint());
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 2);
    EXPECT_EQ(control->property("currentIndex").toInt(), 1);
}

TEST_F(ControlsTest, ButtonsReadInEveryStyleAndReturnPressesTheFocusedOne)
{
    ASSERT_TRUE(load(R"qml(
        Column {
            x: 20; y: 20; spacing: 12
            AppButton { objectName: "wide"; width: 300; large: true; style: "prominent"; text: "Check Again"; symbol: "arrow.clockwise"; busy: true }
            AppButton { objectName: "off"; width: 300; large: true; style: "prominent"; tint: Theme.gray; text: "Insufficient Space"; enabled: false }
            AppButton { objectName: "link"; style: "plain"; tint: Theme.grayOn(Theme.windowBackground); text: "Back" }
            AppButton { objectName: "small"; small: true; text: "Done" }
            AppButton { objectName: "red"; destructive: true; text: "Clear All" }
        })qml"));
    EXPECT_EQ(unreadable(), QStringList());

    // A wide button keeps its title in the middle; the spinner turns before it.
    auto* off = find<QQuickItem>("off");
    auto* offTitle = qobject_cast<QQuickItem*>(kvtest::findByName(off, "buttonTitle"));
    ASSERT_TRUE(offTitle);
    EXPECT_NEAR(offTitle->mapToScene({offTitle->width() / 2, 0}).x(), off->mapToScene({150, 0}).x(), 1);
    EXPECT_GE(off->height(), 40);
    // A destructive bordered button keeps its fill and draws its title red.
    auto* redTitle = qobject_cast<QQuickItem*>(kvtest::findByName(find("red"), "buttonTitle"));
    ASSERT_TRUE(redTitle);
    const QColor red = redTitle->property("color").value<QColor>();
    EXPECT_LT(std::min(red.hslHueF(), 1 - red.hslHueF()), 0.03) << red.name().toStdString();
    EXPECT_GT(red.hslSaturationF(), 0.8) << red.name().toStdString();
    EXPECT_TRUE(find<QQuickItem>("red")->property("background").value<QQuickItem*>()->isVisible());
    auto* wheel = qobject_cast<QQuickItem*>(kvtest::findByName(find("wide"), "loadingWheel"));
    ASSERT_TRUE(wheel);
    EXPECT_TRUE(wheel->isVisible());

    // Return and Enter press the button that holds the focus.
    QObject* link = find("link");
    QSignalSpy clicked(link, SIGNAL(clicked()));
    qobject_cast<QQuickItem*>(link)->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window.get(), Qt::Key_Return);
    QTest::keyClick(window.get(), Qt::Key_Enter);
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_EQ(unreadable(), QStringList()) << "with the focus ring drawn";
}

TEST_F(ControlsTest, PickerOpensAMenuWithTheChosenEntryMarked)
{
    ASSERT_TRUE(load(R"qml(
        AppPicker {
            objectName: "picker"
            x: 20; y: 20; width: 220
            title: "Sort"
            model: ["Status (Healthy First)", "Size (Largest)", "Size (Smallest)", "Date Linked (Newest)"]
            currentIndex: 0
        })qml"));
    QObject* picker = find("picker");
    QSignalSpy activated(picker, SIGNAL(activated(int)));
    EXPECT_EQ(unreadable(), QStringList());

    QMetaObject::invokeMethod(picker, "clicked");
    QObject* menu = find("pickerMenu");
    ASSERT_TRUE(kvtest::waitUntil([&] { return menu->property("opened").toBool(); }));
    EXPECT_GE(menu->property("width").toReal(), 220);
    menu->setProperty("currentIndex", 2);
    EXPECT_EQ(unreadable(), QStringList());

    // Choosing an entry reports it; the shown value follows the caller.
    QQuickItem* entry = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, 3));
    ASSERT_TRUE(entry);
    QMetaObject::invokeMethod(entry, "triggered");
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 3);
    picker->setProperty("currentIndex", 3);
    EXPECT_EQ(picker->property("displayText").toString(), "Date Linked (Newest)");
}

TEST_F(ControlsTest, LoadingIndicatorMovesFromItsFirstFrame)
{
    ASSERT_TRUE(load(R"qml(
        LoadingState {
            objectName: "loading"
            anchors.fill: parent
            visible: false
            text: "Analyzing disk usage..."
            detail: "This may take a moment"
        })qml"));
    auto* state = find<QQuickItem>("loading");
    state->setVisible(true);
    auto* spinner = find<QQuickItem>("loadingWheel");
    const QRectF box = spinner->mapRectToScene(QRectF(0, 0, spinner->width(), spinner->height()));
    const QImage first = grab().copy(box.toRect());
    // Drawn in the first frame it is shown...
    bool drawn = false;
    for (int y = 0; y < first.height() && !drawn; ++y)
        for (int x = 0; x < first.width() && !drawn; ++x)
            drawn = kvtest::contrastRatio(first.pixelColor(x, y), Qt::black) > 3;
    EXPECT_TRUE(drawn);
    // ...moving a moment later, and centred in its room.
    kvtest::waitUntil([&] { return grab().copy(box.toRect()) != first; });
    EXPECT_NE(grab().copy(box.toRect()), first);
    EXPECT_NEAR(box.center().x(), 450, 1);
    EXPECT_EQ(unreadable(), QStringList());
}

// A soft shadow darkens what lies beside the shape and fades with distance;
// a desaturated item keeps its brightness but loses its colour, with the
// renderer the test runs on (a shader on the GPU ones, the window's pixels
// on the software one).
TEST_F(ControlsTest, ShadowsFadeOutwardsAndDesaturationTakesTheColourOut)
{
    ASSERT_TRUE(load(R"qml(
        Rectangle {
            anchors.fill: parent
            color: "#808080"
            readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software
            SoftShadow { anchors.fill: card; radius: 20; cornerRadius: 16 }
            Rectangle { id: card; objectName: "card"; x: 100; y: 100; width: 200; height: 200; radius: 16; color: "white" }
            Rectangle {
                id: faded
                objectName: "faded"
                x: 500; y: 100; width: 200; height: 200
                color: "#FF453A"
                layer.enabled: !parent.software
                layer.effect: DesaturateEffect {}
            }
            DesaturatedArea { anchors.fill: faded; visible: parent.software }
            Rectangle { objectName: "plain"; x: 500; y: 350; width: 200; height: 100; color: "#FF453A" }
        })qml"));
    auto* card = find<QQuickItem>("card");
    QImage image;
    const auto beside = [&](qreal dx) { return image.pixelColor((card->mapToScene(QPointF(-dx, 100)) * image.devicePixelRatio()).toPoint()); };
    // The canvases paint a frame or two after the window shows.
    kvtest::waitUntil([&] { image = grab(); return beside(3).lightness() < beside(60).lightness(); }, 20000);
    const int near = beside(3).lightness(), mid = beside(15).lightness(), far = beside(60).lightness();
    EXPECT_LT(near, mid) << near << " " << mid;
    EXPECT_LT(mid, far) << mid << " " << far;
    EXPECT_EQ(far, QColor("#808080").lightness()) << "the shadow reaches too far";
    EXPECT_EQ(beside(3).red(), beside(3).blue()) << "the shadow is black";

    const QColor gray = pixelAtCentre(image, find<QQuickItem>("faded"));
    const QColor red = pixelAtCentre(image, find<QQuickItem>("plain"));
    EXPECT_EQ(red.name(), QString("#ff453a"));
    EXPECT_LE(std::abs(gray.red() - gray.green()), 1) << gray.name().toStdString();
    EXPECT_LE(std::abs(gray.green() - gray.blue()), 1) << gray.name().toStdString();
    EXPECT_GT(gray.red(), 60);
    EXPECT_LT(gray.red(), 140);
}

// Text behind a material never reads through it: under the software
// renderer the material is one dense colour; where shaders run, what lies
// behind is blurred (a bright block behind one half still lightens that
// half), so the lines of text behind merge into their ground. Also after
// the text behind changes. On the renderer the platform gives and, in a
// second process, on the software one.
TEST_F(ControlsTest, MaterialLetsNothingBehindReadThrough)
{
    const bool child = qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software");
    ASSERT_TRUE(load(R"qml(
        Rectangle {
            anchors.fill: parent
            color: Theme.windowBackground
            Item {
                id: behind
                anchors.fill: parent
                Column {
                    x: 100; y: 100
                    Repeater {
                        model: 14
                        Text { objectName: "line" + index; textFormat: Text.PlainText; text: "Readable words behind the material"; color: "white"; font.pixelSize: 13 }
                    }
                }
                Rectangle { x: 440; y: 100; width: 120; height: 240; color: "white" }
            }
            VisualEffectView {
                objectName: "material"
                x: 80; y: 80; width: 500; height: 280
                radius: 12
                material: "hudWindow"
                backdrop: behind
            }
        })qml"));
    auto* material = find<QQuickItem>("material");
    const bool software = window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    SCOPED_TRACE(software ? "software renderer" : "hardware renderer");
    EXPECT_EQ(material->property("blurred").toBool(), !software);
    ASSERT_TRUE(kvtest::waitForFrame(window.get()));
    const auto check = [&](const QImage& image) {
        const qreal dpr = image.devicePixelRatio();
        const auto at = [&](qreal x, qreal y) { return image.pixelColor((material->mapToScene(QPointF(x, y)) * dpr).toPoint()); };
        // Across the lines of text: no pixel stands out from its neighbour
        // on the row more than a step of the blur.
        double sharpest = 1;
        for (qreal y = 24; y < 240; y += 1)
            for (qreal x = 24; x < 300; x += 1)
                sharpest = std::max(sharpest, kvtest::contrastRatio(at(x, y), at(x + 1, y)));
        EXPECT_LT(sharpest, 1.05) << "text behind reads through";
        if (software) {
            EXPECT_EQ(at(200, 140).name(), QString("#1c1c1f"));
            EXPECT_EQ(at(420, 140).name(), QString("#1c1c1f"));
        } else {
            EXPECT_GT(at(420, 140).lightness(), at(120, 140).lightness() + 12)
                << "nothing behind shows: no blur " << at(420, 140).name().toStdString() << " " << at(120, 140).name().toStdString();
        }
    };
    check(software ? window->screen()->grabWindow(window->winId()).toImage() : grab());
    find<QQuickItem>("line3")->setProperty("text", QStringLiteral("Other words, now changed behind it"));
    ASSERT_TRUE(kvtest::waitForFrame(window.get()));
    check(software ? window->screen()->grabWindow(window->winId()).toImage() : grab());
    if (!child && !software)
        kvtest::rerunInChild({{"QT_QUICK_BACKEND", "software"}});
}

// The content shows inside the rounded rectangle only, as first drawn and
// after it changes (the software renderer then repaints only that part), on
// the renderer the platform gives and, in a second process, on the software
// one.
TEST_F(ControlsTest, RoundedClipCutsTheCornersOnEveryRenderer)
{
    const bool child = qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software");
    ASSERT_TRUE(load(R"qml(
        Rectangle {
            anchors.fill: parent
            color: "#0000ff"
            RoundedClip {
                objectName: "clip"
                x: 100; y: 100; width: 200; height: 120
                radius: 24
                Rectangle { objectName: "content"; anchors.fill: parent; color: "#ff0000" }
            }
        })qml"));
    auto* clip = find<QQuickItem>("clip");
    const bool software = window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    SCOPED_TRACE(software ? "software renderer" : "hardware renderer");
    // The software renderer's content is drawn at an opacity just under 1:
    // a step of the backdrop may show through.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 && std::abs(a.blue() - b.blue()) <= 1;
    };
    const auto check = [&](const QImage& image, const QColor& inside) {
        const auto at = [&](qreal x, qreal y) {
            return image.pixelColor((clip->mapToScene(QPointF(x, y)) * image.devicePixelRatio()).toPoint());
        };
        for (const QPointF corner : {QPointF(2, 2), QPointF(197, 2), QPointF(2, 117), QPointF(197, 117)})
            EXPECT_EQ(at(corner.x(), corner.y()).name(), QString("#0000ff")) << "corner " << corner.x() << "," << corner.y();
        for (const QPointF edge : {QPointF(100, 1), QPointF(1, 60), QPointF(198, 60), QPointF(100, 118), QPointF(100, 60)})
            EXPECT_TRUE(near(at(edge.x(), edge.y()), inside))
                << "edge " << edge.x() << "," << edge.y() << " is " << at(edge.x(), edge.y()).name().toStdString();
    };
    check(grab(), QColor("#ff0000"));
    find<QQuickItem>("content")->setProperty("color", QColor("#00ff00"));
    ASSERT_TRUE(kvtest::waitForFrame(window.get()));
    // What the window shows after a partial repaint; a grab redraws it all.
    const QImage shown = software ? window->screen()->grabWindow(window->winId()).toImage() : QImage();
    check(shown.isNull() ? grab() : shown, QColor("#00ff00"));
    if (!child && !software)
        kvtest::rerunInChild({{"QT_QUICK_BACKEND", "software"}});
}

} // namespace
