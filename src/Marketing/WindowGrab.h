#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <functional>

class QQuickItem;

namespace kv {

// One picture of a window's scene, drawn at a size of its own when one is
// asked: the open tooltips close; a maximised or full-screen window becomes a
// normal one; the window takes the size, is laid out and drawn at it, is
// grabbed, and goes back to its place, size and state. Each step starts from
// the main loop once the window system has answered the one before (a size,
// a state, a frame drawn) or its time has run out, never from inside the
// handling of a window event: a geometry change handled in the middle of
// another one lays out items that are already gone.
class WindowGrab : public QObject {
    Q_OBJECT
public:
    // How long a step waits for the window manager, and for a frame. A busy
    // machine can take seconds to carry out a change of state, a return to
    // the window's own geometry or a new size: a step that went on early
    // would take the maximised geometry for the normal one, or the picture
    // at the wrong size. A window manager may refuse a size, though (a tiling
    // one does); once one has let a resize run out its time, the next grabs
    // wait for a size only briefly (`kRefusedSettleMs`).
    static constexpr int kSettleMs = 10'000;
    static constexpr int kRefusedSettleMs = 2000;
    static constexpr int kStateMs = 10'000;
    static constexpr int kFrameMs = 1000;
    // How long the picture waits for the window's own pictures to load.
    static constexpr int kPicturesMs = 10'000;

    // `points` empty: the window at its own size. A resize waits up to
    // `settleMs` for the window to take it.
    WindowGrab(QQuickWindow* window, QSize points, QObject* parent = nullptr, int settleMs = kSettleMs);

    // After finished(): whether the window was asked for a size, and
    // whether it did not take it in time.
    bool askedForSize() const { return m_resize; }
    bool sizeRefused() const { return m_sizeRefused; }

    // Starts the sequence; finished() follows on a later turn of the loop.
    void start();

    // The tooltips shown in `window` (their popups' items).
    static QList<QQuickItem*> openToolTips(QQuickWindow* window);
    // The pictures shown in `window` that are still being loaded.
    static QList<QQuickItem*> loadingPictures(QQuickWindow* window);

signals:
    // The picture is taken; the window is still on its way back.
    void grabbed();
    // All done: the picture, null when the window gave none or went away.
    void finished(const QImage& picture);

private:
    void closeToolTips(std::function<void()> then);
    void leaveMaximised();
    void resize();
    void drawFrame();
    void takePicture();
    void restore();
    void finish();

    // Runs `then` once `ready` holds, re-asked whenever the window reports a
    // change, or once `ms` have passed.
    void waitFor(std::function<bool()> ready, int ms, std::function<void()> then);
    Q_SLOT void recheck();
    void check(bool timedOut);

    QPointer<QQuickWindow> m_window;
    QSize m_points;
    int m_settleMs;
    bool m_resize = false;
    bool m_sizeRefused = false;
    Qt::WindowStates m_oldStates;
    QRect m_normal;
    QImage m_picture;
    int m_frames = 0;
    int m_tipRounds = 0;
    bool m_picturesWaited = false;
    bool m_checkQueued = false;
    bool m_finished = false;
    QTimer m_timeout;
    std::function<bool()> m_ready;
    std::function<void()> m_then;
};

} // namespace kv
