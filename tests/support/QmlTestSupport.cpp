/*
 * Drives the application's QML in tests: builds the main window or a snippet, waits for it to come
 * to rest, finds and presses items, and measures how readable the drawn text is. The two fixtures
 * prepare the engine, install a message handler that collects warnings in qmlWarnings(), and fail
 * the test in TearDown if there were any. The waiting functions rest on waitForFrame and
 * waitUntilSteady. The readability checks take positions from the item tree; unreadableTexts takes
 * colours from a grabbed image, while whiteTextsOnWeakFills works them out from the items'
 * properties.
 */
#include "support/QmlTestSupport.h"

#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "Platform/UserDefaults.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QJSValue>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <QAccessible>

namespace kvtest {

// One list for the process, since a message handler is a plain function and has no object to write
// to; the fixtures empty it before each use.
QStringList& qmlWarnings()
{
    static QStringList list;
    return list;
}

// Keeps only warnings and worse that name a qrc: address, as messages about the QML in the
// resources do. Nothing is passed on to the previous handler, so other messages vanish while this
// one is installed.
void captureQmlWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String("qrc:")))
        qmlWarnings() << message;
}

void captureAllWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        qmlWarnings() << message;
}

std::unique_ptr<QObject> createMainWindow(QQmlEngine& engine, bool setupDone, QString* error)
{
    kv::prepareLaunch();
    // Written before the component is created, so the views find the value when their bindings are
    // first evaluated.
    kv::UserDefaults::standard().setValue(QStringLiteral("hasCompletedSetup"), setupDone);
    kv::registerQmlTypes();
    kv::configureEngine(engine);
    QQmlComponent main(&engine, QUrl(QStringLiteral("qrc:/Kestrelvault/src/App/Main.qml")));
    std::unique_ptr<QObject> window(main.create());
    if (!window && error)
        *error = main.errorString();
    return window;
}

bool waitUntil(const std::function<bool()>& done, int ms)
{
    return QTest::qWaitFor(done, ms);
}

void drainEvents()
{
    // Objects given to deleteLater() wait for control to return to an event loop, which does not
    // happen inside a running test function; processEvents alone would leave them alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool waitForFrame(QQuickWindow* window, int ms)
{
    if (!window || !window->isVisible() || !QTest::qWaitFor([&] { return window->isExposed(); }, ms))
        return false;
    // The spy stands before the update is asked for, so the swap cannot slip by unseen. The wait
    // for exposure and this one each get the full time, so a call can take twice `ms`.
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    return swapped.wait(ms);
}

bool waitForTextsAtRest(QQuickItem* root, int ms)
{
    if (!root || !root->window())
        return false;
    return waitUntilSteady(root->window(), [&] {
        QVariantList texts;
        for (QQuickItem* text : visibleTexts(root)) {
            // Opacity is multiplied up through the parents, so a fade on a container counts as
            // movement: a text at 1 inside two items at 0.5 gives 0.25.
            qreal opacity = 1;
            for (QQuickItem* at = text; at; at = at->parentItem())
                opacity *= at->opacity();
            texts << text->property("text") << text->mapRectToScene(QRectF(0, 0, text->width(), text->height()))
                  << opacity;
        }
        return QVariant(texts);
    }, ms);
}

bool waitForStill(QObject* itemOrPopup, int ms)
{
    if (auto* item = qobject_cast<QQuickItem*>(itemOrPopup))
        return waitForStill(item, ms);
    // A popup is not an item itself. The parent of its contentItem is the item that also holds its
    // background, so that one is watched.
    auto* content = itemOrPopup ? itemOrPopup->property("contentItem").value<QQuickItem*>() : nullptr;
    return waitForStill(content ? content->parentItem() : nullptr, ms);
}

bool waitUntilSteady(QQuickWindow* window, const std::function<QVariant()>& value, int ms)
{
    // Frames can follow each other faster than animations step, so the
    // value must also hold for a span in which any running animation has
    // moved (they step every 16 ms, by the time gone by).
    constexpr int restMs = 100;
    QElapsedTimer t, since;
    t.start();
    since.start();
    QVariant last = value();
    int same = 0;
    while (t.elapsed() < ms) {
        // A window that is not exposed swaps no frames; waiting for one would use up the time, so
        // only events are handled.
        if (window->isExposed()) {
            if (!waitForFrame(window, ms))
                return false;
        } else {
            drainEvents();
        }
        const QVariant now = value();
        if (now == last) {
            ++same;
        } else {
            same = 0;
            since.restart();
        }
        // Both must hold: two readings equal to the one before, and 100 ms since the last change.
        // A value that last changed at 40 ms is accepted at 140 ms at the earliest.
        if (same >= 2 && since.elapsed() >= restMs)
            return true;
        last = now;
    }
    return false;
}

bool waitForStill(QQuickItem* item, int ms)
{
    if (!item || !item->window())
        return false;
    QQuickWindow* window = item->window();
    return waitUntilSteady(window, [&] {
        const QImage grab = window->grabWindow();
        // The grab is in device pixels and items are in logical units: at a ratio of 2, an item at
        // (10, 20) starts at pixel (20, 40).
        const qreal scale = grab.devicePixelRatio();
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return QVariant(grab.copy(QRect(qFloor(box.x() * scale), qFloor(box.y() * scale),
                                        qCeil(box.width() * scale), qCeil(box.height() * scale))));
    }, ms);
}

QObject* findByName(QObject* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    // findChild follows QObject ownership. Items made by a Repeater or a view may hang only in the
    // visual tree, so the child items are walked as well. With duplicate names the first one found
    // wins.
    if (QObject* child = root->findChild<QObject*>(name))
        return child;
    QQuickItem* item = qobject_cast<QQuickItem*>(root);
    if (auto* window = qobject_cast<QQuickWindow*>(root))
        item = window->contentItem();
    if (!item)
        return nullptr;
    for (QQuickItem* child : item->childItems())
        if (QObject* found = findByName(child, name))
            return found;
    return nullptr;
}

bool focusRingShown(QQuickItem* item)
{
    if (!item || !item->window())
        return false;
    // Searches the whole window, because the ring is tied to its control by the `target` property
    // and need not be a child of it. A ring without size does not count as shown.
    std::function<bool(QQuickItem*)> walk = [&](QQuickItem* at) {
        if (at->objectName() == QLatin1String("focusRing") && at->property("target").value<QQuickItem*>() == item
            && at->isVisible() && at->width() > 0 && at->height() > 0)
            return true;
        for (QQuickItem* child : at->childItems())
            if (walk(child))
                return true;
        return false;
    };
    return walk(item->window()->contentItem());
}

QQuickItem* tabTo(QQuickWindow* window, const std::function<bool(QQuickItem*)>& wanted, int limit,
                  QStringList* visited)
{
    // Looks once more than it presses: with a limit of 2 it looks, tabs, looks, tabs and looks. An
    // item that already has the focus is returned without a key press.
    for (int i = 0; i <= limit; ++i) {
        QQuickItem* focused = window->activeFocusItem();
        if (focused && wanted(focused))
            return focused;
        if (i == limit)
            break;
        QTest::keyClick(window, Qt::Key_Tab);
        // Notes where each Tab landed, as class and object name, so that a failing test can print
        // the path taken.
        if (visited) {
            QQuickItem* f = window->activeFocusItem();
            *visited << (f ? QString::fromLatin1(f->metaObject()->className()) + QLatin1Char(':') + f->objectName()
                           : QStringLiteral("none"));
        }
    }
    return nullptr;
}

QQuickItem* tabTo(QQuickWindow* window, const QString& name, int limit, QStringList* visited)
{
    return tabTo(window, [&name](QQuickItem* item) { return item->objectName() == name; }, limit, visited);
}

void saveShot(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
    if (!dir.isEmpty())
        image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void saveShot(QQuickWindow* window, const QString& name)
{
    // Asks for the variable first, to spare the cost of a grab when no pictures are wanted.
    if (qEnvironmentVariableIsSet("KV_SHOT_DIR"))
        saveShot(window->grabWindow(), name);
}

double contrastRatio(const QColor& a, const QColor& b)
{
    // The WCAG contrast formula: channels are made linear, then weighted. White on black gives (1
    // + 0.05) / (0 + 0.05) = 21, equal colours give 1, and the order of the two arguments does not
    // matter.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TextColours textColours(const QImage& image, const QRect& rect)
{
    const QRect area = rect.intersected(image.rect());
    if (area.isEmpty())
        return {};
    // Alpha is forced to full so that pixels differing only there count as one colour.
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    // Smoothed glyph edges are blends of text and background, so the colour furthest from the
    // background is taken as the ink. An area of one colour leaves ink equal to background, a
    // contrast of 1.
    QRgb ink = background;
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double c = contrastRatio(QColor(it.key()), QColor(background));
        if (c > best) {
            best = c;
            ink = it.key();
        }
    }
    return {QColor(ink), QColor(background)};
}

// An area wholly outside the image gives 0, below the 1 that equal colours give, so it fails any
// positive minimum.
double textContrast(const QImage& image, const QRect& rect)
{
    // The contrast of the ink that stands out most from the most common colour.
    if (rect.intersected(image.rect()).isEmpty())
        return 0;
    const TextColours c = textColours(image, rect);
    return contrastRatio(c.ink, c.background);
}

QList<QQuickItem*> visibleTexts(QQuickItem* root, bool inViewOnly, QHash<QQuickItem*, QRectF>* inView)
{
    QList<QQuickItem*> found;
    // `clip` is passed by value: each branch narrows its own copy and siblings are not affected. A
    // hidden or fully transparent item ends the walk for everything beneath it.
    std::function<void(QQuickItem*, QRectF)> walk = [&](QQuickItem* item, QRectF clip) {
        if (!item->isVisible() || item->opacity() <= 0)
            return;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty() && item->width() > 0 &&
            (!inViewOnly || box.intersects(clip))) {
            found << item;
            if (inView)
                inView->insert(item, clip);
        }
        // Narrowed only after the item itself was judged, since an item's clip applies here to its
        // children. Without inViewOnly the clip stays as wide as it began.
        if (item->clip() && inViewOnly)
            clip = clip.intersected(box);
        for (QQuickItem* child : item->childItems())
            walk(child, clip);
    };
    walk(root, QRectF(-1e9, -1e9, 2e9, 2e9));
    return found;
}

// Where the glyphs stand inside a Text, in its own coordinates. For a width of 100, paddings of 10
// and content 40 wide, room is 80: aligned right x is 10 + 40 = 50, centred it is 10 + 20 = 30.
// Content larger than the room is cut to it, so the box does not reach into the padding.
QRectF glyphBox(const QQuickItem* text)
{
    const qreal left = text->property("leftPadding").toReal(), top = text->property("topPadding").toReal();
    const qreal room = text->width() - left - text->property("rightPadding").toReal();
    const qreal tall = text->height() - top - text->property("bottomPadding").toReal();
    const qreal w = std::min(room, text->property("contentWidth").toReal());
    const qreal h = std::min(tall, text->property("contentHeight").toReal());
    // The effective alignment has mirroring applied, so it tells the side the text is really drawn
    // on.
    const int halign = text->property("effectiveHorizontalAlignment").toInt();
    const int valign = text->property("verticalAlignment").toInt();
    const qreal x = left + (halign & Qt::AlignRight ? room - w : halign & Qt::AlignHCenter ? (room - w) / 2 : 0);
    const qreal y = top + (valign & Qt::AlignBottom ? tall - h : valign & Qt::AlignVCenter ? (tall - h) / 2 : 0);
    return QRectF(x, y, w, h);
}

namespace {

// The items of `item`'s tree in the order they are painted: children below
// zero before their parent, then the parent, then the rest, each by z.
void paintOrder(QQuickItem* item, QList<QQuickItem*>& out)
{
    QList<QQuickItem*> children = item->childItems();
    // The sort must be stable: siblings of equal z are painted in the order of the child list.
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (QQuickItem* c : children)
        if (c->z() < 0)
            paintOrder(c, out);
    out << item;
    for (QQuickItem* c : children)
        if (c->z() >= 0)
            paintOrder(c, out);
}

qreal drawnOpacity(const QQuickItem* item)
{
    qreal o = 1;
    for (; item; item = item->parentItem())
        o *= item->opacity();
    return o;
}

// Whether `scenePoint` is painted by `item`: inside it and inside every
// clipping item around it.
bool paintsAt(const QQuickItem* item, QPointF scenePoint)
{
    // Parents that do not clip are passed over, because a child may be painted outside them.
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if ((at == item || at->clip()) && !at->contains(at->mapFromScene(scenePoint)))
            return false;
    return true;
}

// Ordinary blending onto an opaque ground: white at an opacity of 0.5 over black gives 0.5 in each
// channel.
QColor laidOver(const QColor& top, qreal opacity, const QColor& bottom)
{
    const qreal a = top.alphaF() * opacity;
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

// A Rectangle's colours: its gradient's stops, or its colour.
QList<QColor> fillColours(QQuickItem* rectangle)
{
    QList<QColor> colours;
    // The property holds a script value, which gives a null object when no gradient object is set;
    // then the plain colour counts.
    if (QObject* gradient = rectangle->property("gradient").value<QJSValue>().toQObject()) {
        QQmlListReference stops(gradient, "stops");
        for (qsizetype i = 0; i < stops.count(); ++i)
            colours << stops.at(i)->property("color").value<QColor>();
    }
    if (colours.isEmpty())
        colours << rectangle->property("color").value<QColor>();
    return colours;
}

} // namespace

QStringList heardAnnouncements(QQuickWindow* window)
{
    QStringList heard;
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* a, int depth) {
        // The depth limit ends the walk in a very deep or circular tree. An invisible element
        // hides its children from the list too.
        if (!a || !a->isValid() || depth > 80 || a->state().invisible)
            return;
        if (a->role() == QAccessible::AlertMessage || a->role() == QAccessible::StatusBar)
            heard << a->text(QAccessible::Name);
        for (int i = 0; i < a->childCount(); ++i)
            walk(a->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(window), 0);
    return heard;
}

QStringList whiteTextsOnWeakFills(QQuickItem* root)
{
    QStringList weak;
    QQuickWindow* window = root->window();
    if (!window)
        return {QStringLiteral("not in a window")};
    // The order is taken from the whole window, not from `root`, since the fill behind a text may
    // belong to an item outside it.
    QList<QQuickItem*> order;
    paintOrder(window->contentItem(), order);
    for (QQuickItem* text : visibleTexts(root, true)) {
        // White as drawn: a translucent white is a grey, a faded text (a
        // card further down a stack) is not there to be read.
        const QColor ink = text->property("color").value<QColor>();
        const qreal inkOpacity = ink.alphaF() * drawnOpacity(text);
        if (ink.red() < 250 || ink.green() < 250 || ink.blue() < 250 || inkOpacity < 0.85 ||
            text->property("text").toString().trimmed().isEmpty())
            continue;
        const QPointF middle = text->mapToScene(glyphBox(text).center());
        if (!paintsAt(text, middle))
            continue;
        // Holds each colour that may lie under the text. A fill with two gradient stops turns one
        // candidate into two, and a second such fill on top makes four; the blend at the text's
        // exact spot is not worked out.
        QList<QColor> behind{window->color()};
        for (QQuickItem* item : order) {
            // Items after the text in paint order lie above it and are no background.
            if (item == text)
                break;
            if (!item->inherits("QQuickRectangle") || !item->isVisible() || !paintsAt(item, middle))
                continue;
            const qreal opacity = drawnOpacity(item);
            QList<QColor> next;
            for (const QColor& fill : fillColours(item))
                for (const QColor& under : behind)
                    next << laidOver(fill, opacity, under);
            behind = next;
        }
        // Starts at 21, the highest contrast there is, and keeps the lowest over the candidates;
        // 4.5 is the WCAG minimum for normal text.
        double worst = 21;
        for (const QColor& under : behind)
            worst = std::min(worst, contrastRatio(laidOver(ink, inkOpacity, under), under));
        if (worst < 4.5) {
            QString where;
            for (const QQuickItem* at = text; at && where.isEmpty(); at = at->parentItem())
                where = at->objectName();
            weak << QStringLiteral("%1 (%2): %3").arg(text->property("text").toString(), where).arg(worst, 0, 'f', 2);
        }
    }
    return weak;
}

// The grab must show the window as it stands now: boxes come from the live items, pixels from the
// image. A text can be reported twice, once as elided and once for its contrast.
QStringList unreadableTexts(QQuickItem* root, const QImage& grab, const QStringList& mayElide, double minimum,
                            bool inViewOnly)
{
    QStringList failures;
    const qreal scale = grab.devicePixelRatio();
    QHash<QQuickItem*, QRectF> inView;
    for (QQuickItem* text : visibleTexts(root, inViewOnly, &inView)) {
        const QString label = text->property("text").toString();
        // A text of spaces has nothing to read; a glyph drawn as a symbol
        // (`drawnSymbol`) is a picture, dim by design where it is idle.
        if (label.trimmed().isEmpty() || text->property("drawnSymbol").toBool())
            continue;
        if (text->property("truncated").toBool() && !mayElide.contains(label))
            failures << QStringLiteral("elided: ") + label;
        QRectF box = text->mapRectToScene(glyphBox(text));
        if (inViewOnly) {
            // A text with less than half its height or width in view is skipped, and otherwise
            // only the seen part is measured: of a box 20 high, 8 in view is skipped and 12 is
            // checked.
            const QRectF seen = box.intersected(inView.value(text));
            if (seen.height() < box.height() / 2 || seen.width() < box.width() / 2)
                continue;
            box = seen;
        }
        const QRect pixels(qFloor(box.x() * scale), qFloor(box.y() * scale), qCeil(box.width() * scale),
                           qCeil(box.height() * scale));
        const double ratio = textContrast(grab, pixels);
        if (ratio < minimum) {
            // Named by the nearest item with a name, for a text that has none.
            QString where;
            for (const QQuickItem* at = text; at && where.isEmpty(); at = at->parentItem())
                where = at->objectName();
            failures << QStringLiteral("contrast %1: %2").arg(ratio, 0, 'f', 2).arg(label) +
                            (where.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(where));
        }
    }
    return failures;
}

void MainWindowTest::load(bool setupDone, bool settle)
{
    qmlWarnings().clear();
    // Installed before the window is built, so warnings from its creation are caught; the previous
    // handler is kept for TearDown.
    m_previous = qInstallMessageHandler(captureQmlWarnings);
    QString error;
    window = createMainWindow(engine, setupDone, &error);
    ASSERT_TRUE(window) << error.toStdString();
    content = window->findChild<QObject*>(QStringLiteral("contentView"));
    ASSERT_TRUE(content);
    if (settle)
        drainEvents();
}

void MainWindowTest::open(bool setupDone)
{
    load(setupDone);
    win = quickWindow();
    // A fatal failure inside load() returns only from load(), so the window is checked again here
    // before it is used.
    ASSERT_TRUE(win);
    win->show();
    win->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
}

void MainWindowTest::TearDown()
{
    // The window goes while the handler is still installed, so warnings from its destruction fail
    // the test as well.
    window.reset();
    if (m_previous)
        qInstallMessageHandler(m_previous);
    m_previous = nullptr;
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(QLatin1Char('\n')).toStdString();
}

void QmlViewTest::SetUp()
{
    kv::prepareLaunch();
    kv::registerQmlTypes();
    kv::configureEngine(engine);
    qmlWarnings().clear();
    // Installed last: messages from the preparation above are not collected.
    m_previous = qInstallMessageHandler(captureQmlWarnings);
}

void QmlViewTest::TearDown()
{
    if (m_previous)
        qInstallMessageHandler(m_previous);
    m_previous = nullptr;
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(QLatin1Char('\n')).toStdString();
}

QQuickItem* QmlViewTest::show(const QByteArray& qml, QSizeF size)
{
    QQmlComponent comp(&engine);
    comp.setData("import QtQuick\nimport Kestrelvault\nimport Kestrelvault.Core\n" + qml, QUrl());
    auto* item = qobject_cast<QQuickItem*>(comp.create());
    EXPECT_TRUE(item) << comp.errorString().toStdString();
    if (!item)
        return nullptr;
    window.resize(size.toSize());
    // Two kinds of parent: the visual one gets the item drawn, the QObject one makes the window
    // delete it.
    item->setParentItem(window.contentItem());
    item->setParent(&window);
    item->setSize(size);
    window.show();
    window.requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(waitForFrame(&window));
    return item;
}

QObject* QmlViewTest::find(const QString& name) const { return findByName(const_cast<QQuickWindow*>(&window), name); }

void QmlViewTest::click(const QString& name) { press(find(name), name); }

QQuickWindow* MainWindowTest::quickWindow() const { return qobject_cast<QQuickWindow*>(window.get()); }

// Emits the button's clicked signal directly, without a mouse event. That would work on a disabled
// button too, hence the check. A failed check returns only from here, and the caller's code goes
// on.
void press(QObject* button, const QString& name)
{
    ASSERT_TRUE(button) << name.toStdString();
    ASSERT_TRUE(button->property("enabled").toBool()) << name.toStdString() << " is disabled";
    ASSERT_TRUE(QMetaObject::invokeMethod(button, "clicked"));
    drainEvents();
}

void MainWindowTest::click(const QString& name, QObject* within) { press(find(name, within), name); }

void MainWindowTest::answerFinderPassword(const QString& password)
{
    click(QStringLiteral("vaultConfirmButton"));
    QObject* field = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Looked up anew on each try, as the field may not exist until the confirmation has been
        // handled.
        field = find(QStringLiteral("ownerPasswordField"));
        return field && field->property("visible").toBool();
    }));
    field->setProperty("text", password);
    click(QStringLiteral("ownerPasswordOK"));
}

namespace {

// Lets go of the mouse the moment a drag turns active, inside that change.
class ReleaseWhenDragStarts : public QObject {
    Q_OBJECT
public:
    QObject* drag = nullptr;
    QQuickWindow* window = nullptr;
    QPoint at;
    int started = 0;
public slots:
    void activeChanged()
    {
        // The release below ends the drag, which calls this slot again from within itself; active
        // is false by then, so it returns here and `started` counts only beginnings.
        if (!drag->property("active").toBool())
            return;
        ++started;
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    }
};

} // namespace

// The attached object's class is not part of Qt's public headers, so it is recognised by its class
// name among the proxy's children. Null when there is no proxy or it has no such child.
QObject* dragAttachedTo(QQuickItem* proxy)
{
    if (proxy)
        for (QObject* child : proxy->children())
            if (QByteArray(child->metaObject()->className()).contains("DragAttached"))
                return child;
    return nullptr;
}

int dragLettingGoAsItStarts(QQuickWindow* window, QObject* drag, QPoint from)
{
    ReleaseWhenDragStarts release;
    release.drag = drag;
    release.window = window;
    // The point the last move below reaches: 8 steps of (6, 2) make (48, 16).
    release.at = from + QPoint(48, 16);
    // Connected by signal name because the drag is known only as a QObject; connect returns false
    // for a null drag or one without that signal.
    if (!QObject::connect(drag, SIGNAL(activeChanged()), &release, SLOT(activeChanged()))) {
        ADD_FAILURE() << "no Drag to follow";
        return 0;
    }
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    // Small steps carry the pointer past the distance at which a drag begins. The release happens
    // inside one of them, and the remaining moves then come with no button held.
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(window, from + QPoint(step * 6, step * 2));
    EXPECT_TRUE(waitUntil([&] { return release.started > 0; })) << "the drag never started";
    EXPECT_TRUE(waitUntil([&] { return !drag->property("active").toBool(); })) << "the drag never ended";
    return release.started;
}

} // namespace kvtest

#include "QmlTestSupport.moc"
