#include "Marketing/WindowGrab.h"

#include <QQuickItem>

#include <utility>

namespace kv {

namespace {

// Whether the scene has been laid out at `size`: the window's own size is
// the window system's answer at once, the content follows when the resize
// has been delivered.
bool laidOutAt(const QQuickWindow* window, QSize size)
{
    const QQuickItem* root = window->contentItem();
    return window->size() == size && root && root->size() == QSizeF(size);
}

// A tooltip that opens while the window changes size is closed again before
// the picture; a few times at most, so a tooltip that keeps reopening never
// stops the capture.
constexpr int kToolTipRounds = 3;

} // namespace

WindowGrab::WindowGrab(QQuickWindow* window, QSize points, QObject* parent, int settleMs)
    : QObject(parent), m_window(window), m_points(points), m_settleMs(settleMs)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { check(true); });
}

QList<QQuickItem*> WindowGrab::openToolTips(QQuickWindow* window)
{
    QList<QQuickItem*> tips;
    if (!window || !window->contentItem())
        return tips;
    // Popups show their items in the window's overlay, a child of its root
    // item; each item belongs to its popup.
    for (QQuickItem* layer : window->contentItem()->childItems()) {
        if (!layer->inherits("QQuickOverlay"))
            continue;
        for (QQuickItem* item : layer->childItems())
            if (item->isVisible() && item->parent() && item->parent()->inherits("QQuickToolTip"))
                tips << item;
    }
    return tips;
}

QList<QQuickItem*> WindowGrab::loadingPictures(QQuickWindow* window)
{
    QList<QQuickItem*> loading;
    if (!window || !window->contentItem())
        return loading;
    // Image and AnimatedImage: status 2 is Loading.
    for (QQuickItem* item : window->contentItem()->findChildren<QQuickItem*>())
        if (item->inherits("QQuickImageBase") && item->isVisible() && item->property("status").toInt() == 2)
            loading << item;
    return loading;
}

void WindowGrab::start()
{
    QQuickWindow* window = m_window;
    if (!window) {
        QTimer::singleShot(0, this, &WindowGrab::finish);
        return;
    }
    // Every answer of the window system may be the one a step waits for.
    connect(window, &QWindow::widthChanged, this, &WindowGrab::recheck);
    connect(window, &QWindow::heightChanged, this, &WindowGrab::recheck);
    connect(window, &QWindow::xChanged, this, &WindowGrab::recheck);
    connect(window, &QWindow::yChanged, this, &WindowGrab::recheck);
    connect(window, &QWindow::windowStateChanged, this, &WindowGrab::recheck);
    connect(window, &QWindow::visibleChanged, this, &WindowGrab::recheck);
    connect(window, &QObject::destroyed, this, &WindowGrab::recheck);
    // Sent from the render thread where there is one: counted here.
    connect(window, &QQuickWindow::frameSwapped, this, [this] {
        ++m_frames;
        recheck();
    });
    if (QQuickItem* root = window->contentItem()) {
        connect(root, &QQuickItem::widthChanged, this, &WindowGrab::recheck);
        connect(root, &QQuickItem::heightChanged, this, &WindowGrab::recheck);
    }
    m_oldStates = window->windowStates();
    m_normal = window->geometry();
    // A tooltip left by the resting pointer is no part of the application's picture.
    closeToolTips([this] { leaveMaximised(); });
}

void WindowGrab::closeToolTips(std::function<void()> then)
{
    ++m_tipRounds;
    for (QQuickItem* tip : openToolTips(m_window)) {
        connect(tip, &QQuickItem::visibleChanged, this, &WindowGrab::recheck);
        QMetaObject::invokeMethod(tip->parent(), "close");
    }
    waitFor([this] { return openToolTips(m_window).isEmpty(); }, kFrameMs, std::move(then));
}

void WindowGrab::leaveMaximised()
{
    m_resize = m_points.isValid() && !m_points.isEmpty() && !laidOutAt(m_window, m_points);
    if (!m_resize) {
        takePicture();
        return;
    }
    // A maximised or full-screen window keeps the screen's size whatever it
    // asks; for the picture it is a normal window of the asked size.
    const Qt::WindowStates special = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (!(m_oldStates & special)) {
        resize();
        return;
    }
    m_window->setWindowStates(m_oldStates & ~special);
    waitFor([this] { return m_window->size() != m_normal.size(); }, kStateMs, [this] {
        // The window manager may move the window before it resizes it: the
        // normal geometry is the one of the normal size.
        m_normal = m_window->geometry();
        resize();
    });
}

void WindowGrab::resize()
{
    m_window->resize(m_points);
    // The window system may answer with the new size before the scene has
    // it; the picture waits for the scene (a window system that refuses the
    // size leaves the window as it is, and the picture is fitted from that).
    waitFor([this] { return laidOutAt(m_window, m_points); }, m_settleMs, [this] {
        m_sizeRefused = !laidOutAt(m_window, m_points);
        drawFrame();
    });
}

void WindowGrab::drawFrame()
{
    // One frame drawn at that size, so that what follows a frame (layouts,
    // loaders) has followed too.
    if (!m_window->isExposed()) {
        takePicture();
        return;
    }
    const int seen = m_frames;
    m_window->update();
    waitFor([this, seen] { return m_frames > seen; }, kFrameMs, [this] { takePicture(); });
}

void WindowGrab::takePicture()
{
    // A picture still loading (a card's photo made again at the new size)
    // is waited for itself, once, so the shot shows it rather than its
    // placeholder.
    if (!m_picturesWaited) {
        const QList<QQuickItem*> loading = loadingPictures(m_window);
        if (!loading.isEmpty()) {
            m_picturesWaited = true;
            for (QQuickItem* picture : loading)
                connect(picture, SIGNAL(statusChanged(QQuickImageBase::Status)), this, SLOT(recheck()));
            waitFor([this] { return loadingPictures(m_window).isEmpty(); }, kPicturesMs, [this] { drawFrame(); });
            return;
        }
    }
    if (m_tipRounds < kToolTipRounds && !openToolTips(m_window).isEmpty()) {
        closeToolTips([this] { drawFrame(); });
        return;
    }
    m_picture = m_window->grabWindow();
    // A window capture measures in its own pixels.
    m_picture.setDevicePixelRatio(1.0);
    emit grabbed();
    if (m_resize)
        restore();
    else
        finish();
}

void WindowGrab::restore()
{
    // Back to its place and size: a window manager may have moved the
    // window to keep the larger one on the screen.
    m_window->setGeometry(m_normal);
    // The window manager keeps the size a window has when it is maximised as
    // its normal size: the normal size must have landed first, or
    // un-maximising later gives back the maximised one. A next picture,
    // too, starts from the normal geometry.
    waitFor([this] { return m_window->geometry() == m_normal; }, kStateMs, [this] {
        if (m_window->windowStates() == m_oldStates) {
            finish();
            return;
        }
        m_window->setWindowStates(m_oldStates);
        // And the maximised size lands before the next picture, which would
        // otherwise take it for the normal one.
        waitFor([this] { return m_window->geometry() != m_normal; }, kStateMs, [this] { finish(); });
    });
}

void WindowGrab::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timeout.stop();
    m_ready = {};
    m_then = {};
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    emit finished(m_picture);
}

void WindowGrab::waitFor(std::function<bool()> ready, int ms, std::function<void()> then)
{
    m_ready = std::move(ready);
    m_then = std::move(then);
    m_timeout.start(ms);
    recheck();
}

void WindowGrab::recheck()
{
    // Asked again from the main loop, never from inside the signal's sender.
    if (m_checkQueued || m_finished)
        return;
    m_checkQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_checkQueued = false;
        check(false);
    });
}

void WindowGrab::check(bool timedOut)
{
    if (m_finished || !m_then)
        return;
    if (!m_window) {
        // The window went away: whatever was taken is the result.
        finish();
        return;
    }
    if (!timedOut && !m_ready())
        return;
    m_timeout.stop();
    m_ready = {};
    std::exchange(m_then, {})();
}

} // namespace kv
