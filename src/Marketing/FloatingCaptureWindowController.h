#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QQmlEngine;
class QQuickView;
class QQuickWindow;
class QScreen;

namespace kv {

// The privacy kit's small free-floating capture panel: a 60 x 60 frameless
// window above all others holding FloatingCaptureButtonContent. One shared
// instance; the panel is made on the first show() and then kept for the life
// of the process, shown or hidden. Used on the main thread.
class FloatingCaptureWindowController : public QObject {
    Q_OBJECT
public:
    static FloatingCaptureWindowController& shared();
    // Tests make their own; the application uses shared().
    explicit FloatingCaptureWindowController(QObject* parent = nullptr);
    ~FloatingCaptureWindowController() override;

    // The engine the panel's content is built in. Without one the main
    // window's engine is used, else an engine of the panel's own.
    void setEngine(QQmlEngine* engine) { m_engine = engine; }

    // The panel, once made; null before the first show() has run.
    QQuickWindow* floatingWindow() const;

    // Where the panel starts: 80 px in from the right edge of the screen's
    // available area and 100 px above its bottom; (100, 100) without a screen.
    static QRect initialFrame(const QScreen* screen);

public slots:
    // Both only queue their step on the event loop and return at once.
    void show();
    void hide();
    void toggle();

private:
    void showOnMainThread();
    void createWindow();
    QQmlEngine* engineForPanel();

    QPointer<QQmlEngine> m_engine;
    QQmlEngine* m_ownEngine = nullptr;
    QPointer<QQuickView> m_window;
};

} // namespace kv
