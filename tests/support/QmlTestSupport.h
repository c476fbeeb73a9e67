#pragma once

#include "support/Printers.h"
#include "support/TempHome.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <QHash>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>
#include <functional>
#include <memory>

#include <QColor>
class QImage;
class QObject;
class QQuickItem;
class QRect;

namespace kvtest {

// The messages collected by the handlers below since the list was cleared.
QStringList& qmlWarnings();

// Message handler collecting warnings that name one of the application's
// QML files (a binding loop, a reference error, a failed type).
void captureQmlWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Message handler collecting every warning, whatever its source.
void captureAllWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Starts the application as a launch does (demo switch off), writes
// "hasCompletedSetup", registers the QML types and builds the main window in
// `engine`. Null, with the reason in `error`, when the window cannot be built.
std::unique_ptr<QObject> createMainWindow(QQmlEngine& engine, bool setupDone, QString* error);

// Processes events until `done` holds or `ms` milliseconds pass; true when it
// holds. The cap only bounds a failure: a busy machine may take long.
bool waitUntil(const std::function<bool()>& done, int ms = 20000);

// Delivers what is queued now (queued signals, posted calls, deferred
// deletions, due zero-timers) without waiting for anything later.
void drainEvents();

// Waits until `window` (shown) has drawn a frame after this call: what was
// changed before is polished, laid out and on screen. False at the cap.
bool waitForFrame(QQuickWindow* window, int ms = 20000);

// Waits until the part of its window that `item` covers looks the same in
// three frames in a row and for a tenth of a second: transitions and fades
// in it have ended. False at the cap (something in it keeps moving).
bool waitForStill(QQuickItem* item, int ms = 20000);
// The same for an item or, for a popup, the frame around its contents.
bool waitForStill(QObject* itemOrPopup, int ms = 20000);

// Waits until the visible texts below `root` rest: their places, sizes,
// words and opacity stay the same as for waitUntilSteady. Endless
// decorations beside them (a pulsing ring) do not count. False at the cap.
bool waitForTextsAtRest(QQuickItem* root, int ms = 20000);

// Waits until `value` reads the same across three frames of `window` in a
// row and for a tenth of a second (a scroll or a layout has come to rest).
// False at the cap.
bool waitUntilSteady(QQuickWindow* window, const std::function<QVariant()>& value, int ms = 20000);

// The object named `name` below `root`: a QObject child or, for a window or
// an item, anywhere in its item tree (Repeater delegates, popup contents).
QObject* findByName(QObject* root, const QString& name);

// Saves `image` as <name>.png in the folder named by KV_SHOT_DIR, when that
// variable is set, so that a person can look at what a test saw.
void saveShot(const QImage& image, const QString& name);
// The same for a grab of `window`, grabbed only when it is to be saved: a
// grab renders the whole window again.
void saveShot(QQuickWindow* window, const QString& name);

// WCAG contrast ratio of two opaque colours, from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// The contrast of the text drawn in `rect` of `image` against what lies
// behind it: the background is the most common colour of the rectangle,
// the text the pixel that stands out from it the most.
double textContrast(const QImage& image, const QRect& rect);
// The colour a text in `rect` of `image` is drawn in and what lies behind
// it, as textContrast finds them: the most common colour of the rectangle,
// and the pixel that stands out from it the most (where a stroke covers a
// whole pixel, the text's own colour).
struct TextColours {
    QColor ink;
    QColor background;
};
TextColours textColours(const QImage& image, const QRect& rect);

// The visible, non-empty Text items below `root`, popups' contents included
// when `root` is a window's content item. `inViewOnly` leaves out texts
// scrolled wholly out of a clipping view (long lists, chip grids).
// `inView`, when given, gets for each text the part of the scene its
// clipping views leave in sight.
QList<QQuickItem*> visibleTexts(QQuickItem* root, bool inViewOnly = false, QHash<QQuickItem*, QRectF>* inView = nullptr);

// Where a Text item's glyphs are drawn, in its own coordinates: their
// painted size within its padding, placed by its alignment.
QRectF glyphBox(const QQuickItem* text);

// Checks every visible text below `root` in a grab of its window: each reads
// at a contrast of at least `minimum` and none is elided, except the texts
// listed in `mayElide` (names of the user's files, say). One line per text
// that fails; empty when all pass. With `inViewOnly`, a text is judged on
// the part of it a scrolled view shows, and a line less than half in sight
// is left out: no one reads it there.
QStringList unreadableTexts(QQuickItem* root, const QImage& grab, const QStringList& mayElide = {},
                            double minimum = 4.5, bool inViewOnly = false);

// The white texts below `root` that read under 4.5:1 on a fill behind them,
// worked out from the items rather than a picture: behind the middle of each
// text drawn in white (at 0.85 of full opacity or more), the Rectangles its window paints before it, laid over
// one another from the window's colour up, each gradient at every one of its
// stops. One line per text; empty when all read.
QStringList whiteTextsOnWeakFills(QQuickItem* root);

// The names of every alert and status line a screen reader finds in the
// window's accessibility tree, shown ones only.
QStringList heardAnnouncements(QQuickWindow* window);

// Whether the one focus ring (FocusRing) is drawn for `item`: a ring in its
// window that follows it is visible.
bool focusRingShown(QQuickItem* item);

// Presses Tab in `window` until the item holding the keyboard focus is one
// `wanted` takes, at most `limit` times; that item, or null when none is.
// `visited`, when given, gets the class and name of each item the Tabs
// reached, for a failure's message.
QQuickItem* tabTo(QQuickWindow* window, const std::function<bool(QQuickItem*)>& wanted, int limit = 150,
                  QStringList* visited = nullptr);
// The same for the item called `name`.
QQuickItem* tabTo(QQuickWindow* window, const QString& name, int limit = 150, QStringList* visited = nullptr);

// Presses `button` (called `name` in failure messages), which must be
// enabled, as a click does, and delivers what that queued.
void press(QObject* button, const QString& name);

// The Drag attached to `proxy` (the item a row or a pane drags out), or
// null when it has none.
QObject* dragAttachedTo(QQuickItem* proxy);

// Presses the mouse in `window` at `from` and moves it away until `drag` (a
// Drag attached object) turns active, letting go inside that change, as the
// window system's drag does while it runs within its start; then waits for
// the drag to end. How many times it started: once, for a sound drag.
int dragLettingGoAsItStarts(QQuickWindow* window, QObject* drag, QPoint from);

// A screen test's main window on a fresh home: the QML warnings it gives are
// collected, and the test fails at its end when there were any.
class MainWindowTest : public ::testing::Test {
protected:
    TempHome home;
    QQmlEngine engine;
    std::unique_ptr<QObject> window;
    QObject* content = nullptr;

    // Builds the window, with "hasCompletedSetup" written as `setupDone`;
    // `settle` delivers what building it queued.
    void load(bool setupDone = true, bool settle = true);
    // Builds the window as load() does, shows it and waits until it is on
    // screen and active, for tests that drive it with keys; `win` is it.
    void open(bool setupDone = true);
    void TearDown() override;
    QQuickWindow* quickWindow() const;
    QQuickWindow* win = nullptr;
    // The object called `name` in the window, or below `within`.
    template <typename T = QObject>
    T* find(const QString& name, QObject* within = nullptr) const
    {
        return qobject_cast<T*>(findByName(within ? within : window.get(), name));
    }
    // Presses an enabled button, as a click does.
    void click(const QString& name, QObject* within = nullptr);
    // Asks for the finder's vault and answers the owner password prompt
    // with `password` (the one a FakeAuthenticator lets in by default).
    void answerFinderPassword(const QString& password = QStringLiteral("correct horse"));

private:
    QtMessageHandler m_previous = nullptr;
};

// One view of the application in a window of its own, on a fresh home, with
// the application's QML types registered: the QML warnings it gives are
// collected, and the test fails at its end when there were any.
class QmlViewTest : public ::testing::Test {
protected:
    TempHome home;
    QQmlEngine engine;
    // After the engine: the view goes with the window, before the engine, so
    // no animation of it runs on into the next test.
    QQuickWindow window;

    void SetUp() override;
    void TearDown() override;
    // Builds `qml` (a type of the application's modules, with its settings)
    // and shows it in the window at `size`, drawn once; null, with a
    // failure, when it cannot be built.
    QQuickItem* show(const QByteArray& qml, QSizeF size);
    // The object called `name` in the window.
    QObject* find(const QString& name) const;
    // Presses the enabled button called `name` in the window, as a click does.
    void click(const QString& name);

private:
    QtMessageHandler m_previous = nullptr;
};

} // namespace kvtest
