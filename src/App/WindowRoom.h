#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWindow>
#include <optional>

class QScreen;

namespace kv {

// The room a window has on its screen: the screen's available area (less
// panels and docks) less the window's frame, so that a window of that size,
// title bar included, is seen whole. Before the window manager has told the
// frame, a title bar is assumed. Once the frame is known, a window whose
// frame reaches past the available area is moved inside it and takes the
// room's size at most; from then on the window's size is the user's.
class WindowRoom : public QObject {
    Q_OBJECT
    Q_PROPERTY(QWindow* target READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(int width READ width NOTIFY roomChanged)
    Q_PROPERTY(int height READ height NOTIFY roomChanged)
    // Whether the window has been fitted to its screen, once.
    Q_PROPERTY(bool placed READ placed NOTIFY placedChanged)
public:
    explicit WindowRoom(QObject* parent = nullptr);

    QWindow* window() const { return m_window; }
    void setWindow(QWindow* window);
    int width() const { return m_room.width(); }
    int height() const { return m_room.height(); }
    bool placed() const { return m_placed; }

    // The size of a window whose frame is `frame` that fits `available`, at
    // `pixelRatio` device pixels to the point. At a ratio that is not whole
    // (150 %), the area and each side of the frame reach us rounded to whole
    // points, each up to half a point short of what the screen has; the
    // room leaves two points for that, so the frame is never a pixel past
    // the screen's edge.
    static QSize roomFor(const QRect& available, const QMargins& frame, qreal pixelRatio = 1.0);
    // The points kept free for that rounding, across and down.
    static int roundingSlack(qreal pixelRatio);
    // Where a frame of `frame`'s size, capped to `available`, goes to lie
    // inside `available`, moved as little as possible. `slack` points
    // beyond the frame's far edges are kept inside as well.
    static QRect placeInside(const QRect& frame, const QRect& available, int slack = 0);
    // The frame assumed before the window manager tells it.
    static QMargins assumedFrame();

signals:
    void windowChanged();
    void roomChanged();
    void placedChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchScreen(QScreen* screen);
    void update();
    void placeOnScreen();

    QPointer<QWindow> m_window;
    QPointer<QScreen> m_screen;
    // Known once the window is on screen.
    std::optional<QMargins> m_frame;
    bool m_placed = false;
    QSize m_room;
};

} // namespace kv
