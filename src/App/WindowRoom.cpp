#include "App/WindowRoom.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kv {

WindowRoom::WindowRoom(QObject* parent) : QObject(parent) {}

QMargins WindowRoom::assumedFrame()
{
    // An X11 window manager's title bar; elsewhere the frame is known from
    // the start, or there is none.
    return QGuiApplication::platformName() == QLatin1String("xcb") ? QMargins(0, 40, 0, 0) : QMargins();
}

int WindowRoom::roundingSlack(qreal pixelRatio)
{
    return std::abs(pixelRatio - std::round(pixelRatio)) > 0.01 ? 2 : 0;
}

QSize WindowRoom::roomFor(const QRect& available, const QMargins& frame, qreal pixelRatio)
{
    const int slack = roundingSlack(pixelRatio);
    return QSize(std::max(0, available.width() - frame.left() - frame.right() - slack),
                 std::max(0, available.height() - frame.top() - frame.bottom() - slack));
}

QRect WindowRoom::placeInside(const QRect& frame, const QRect& available, int slack)
{
    const QSize size = frame.size().boundedTo(available.size());
    const int right = std::max(available.x(), available.x() + available.width() - size.width() - slack);
    const int bottom = std::max(available.y(), available.y() + available.height() - size.height() - slack);
    const int x = std::clamp(frame.x(), available.x(), right);
    const int y = std::clamp(frame.y(), available.y(), bottom);
    return QRect(QPoint(x, y), size);
}

void WindowRoom::setWindow(QWindow* window)
{
    // An offscreen window has no screen to fit.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        window = nullptr;
    if (window == m_window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    m_window = window;
    m_frame.reset();
    if (window) {
        window->installEventFilter(this);
        connect(window, &QWindow::screenChanged, this, [this](QScreen* screen) {
            watchScreen(screen);
            update();
        });
        watchScreen(window->screen());
    } else {
        watchScreen(nullptr);
    }
    update();
    emit windowChanged();
}

void WindowRoom::watchScreen(QScreen* screen)
{
    if (m_screen)
        disconnect(m_screen, nullptr, this, nullptr);
    m_screen = screen;
    if (screen)
        connect(screen, &QScreen::availableGeometryChanged, this, &WindowRoom::update);
}

bool WindowRoom::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (!m_placed && watched == m_window && m_window->isExposed()
        && (type == QEvent::Expose || type == QEvent::Move || type == QEvent::Resize)) {
        // The window manager tells the frame once it has taken the window;
        // an X11 window without one has no window manager yet.
        const QMargins frame = m_window->frameMargins();
        const bool told = !frame.isNull() || QGuiApplication::platformName() != QLatin1String("xcb");
        if (told && (!m_frame || *m_frame != frame)) {
            m_frame = frame;
            // Not from inside the window's own event.
            QTimer::singleShot(0, this, [this] {
                update();
                placeOnScreen();
            });
        }
    }
    return false;
}

void WindowRoom::update()
{
    // Once placed, the window's size is the user's: the room no longer
    // moves it (a maximised window's frame differs, for one).
    if (m_placed)
        return;
    const QSize room = m_screen && m_window
                           ? roomFor(m_screen->availableGeometry(), m_frame.value_or(assumedFrame()), m_window->devicePixelRatio())
                           : QSize();
    if (room == m_room)
        return;
    m_room = room;
    emit roomChanged();
}

void WindowRoom::placeOnScreen()
{
    if (m_placed || !m_window || !m_screen || !m_frame
        || (m_window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    m_placed = true;
    emit placedChanged();
    // A size bound to the room may have been held by a minimum not yet
    // lowered with it, whatever the window says it asked: the window asks
    // for it again here.
    const QSize size = m_window->size().boundedTo(m_room);
    m_window->resize(size);
    const QPoint at = m_window->framePosition();
    const QRect placed = placeInside(QRect(at, size.grownBy(*m_frame)), m_screen->availableGeometry(),
                                     roundingSlack(m_window->devicePixelRatio()));
    if (placed.topLeft() != at)
        m_window->setFramePosition(placed.topLeft());
}

} // namespace kv
