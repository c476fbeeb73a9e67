#pragma once

#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace kvtest {

// The application set up as it starts, drawing offscreen, so that tools can
// open its main window or one of its views and save what they show as PNGs
// for a person to look at. HOME and the XDG folders are used as set in the
// environment. One per process, created after the QGuiApplication; call
// `ScreenRender::offscreenUnlessChosen()` before that.
class ScreenRender {
public:
    struct Launch {
        bool setupDone = false;
        QString demo;   // "silicon" or "intel"; empty leaves demo mode as stored
    };
    explicit ScreenRender(const Launch& launch);
    ~ScreenRender();

    // Draws offscreen unless QT_QPA_PLATFORM names a platform.
    static void offscreenUnlessChosen();

    // The main window, or null with the reason on standard error.
    QQuickWindow* openMainWindow();
    // `view` in a black window of `size`. Each property is set from JSON when
    // the value parses as JSON (lists, objects, numbers), else as the text.
    QQuickWindow* openView(const QString& view, const QList<QPair<QString, QString>>& properties, QSize size);

    // Switches the main window to a screen by its tab number.
    static void showTab(QQuickWindow* window, int tab);
    // Writes what the window shows; false with the reason on standard error.
    static bool save(QQuickWindow* window, const QString& path);

private:
    std::unique_ptr<QQmlEngine> m_engine;
};

} // namespace kvtest
