#pragma once

#include "Marketing/PrivacyKitConfig.h"

#include <QObject>

class QQuickWindow;

namespace kv {

class PrivacyKitEdit;
class ScreenshotService;

// Takes the picture the privacy screenshot kit edits: the application's
// window or an area of the screen. A first capture waits behind the privacy
// notice until it is acknowledged. A picture that lands replaces the edit's
// image and emits captured(). Used on the main thread.
class PrivacyKitCapture : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY isCapturingChanged)
    Q_PROPERTY(bool showPrivacyNotice READ showPrivacyNotice WRITE setShowPrivacyNotice NOTIFY showPrivacyNoticeChanged)
public:
    enum class CaptureType { window, selection };

    // `config` and `edit` outlive the capture (the kit owns all three); the
    // window captures, notices and reveals go through `screenshots`.
    PrivacyKitCapture(const PrivacyScreenshotConfig& config, PrivacyKitEdit& edit, ScreenshotService& screenshots,
                    QObject* parent = nullptr);

    bool isCapturing() const { return m_capturing; }
    bool showPrivacyNotice() const { return m_showNotice; }
    void setShowPrivacyNotice(bool on);
    CaptureType pendingCaptureType() const { return m_pending; }

    Q_INVOKABLE void acknowledgePrivacyNotice(bool dontShowAgain);
    Q_INVOKABLE void captureAppWindow();
    void captureWindow(QQuickWindow* window);
    Q_INVOKABLE void captureCurrentWindow();
    // Takes the window's picture; the edit gets it and isCapturing ends
    // on a later turn of the event loop.
    void performWindowCapture(QQuickWindow* window);
    Q_INVOKABLE void captureSelection();
    void performSelectionCapture();
    // The application's main window, or none.
    static QQuickWindow* mainWindow();
    // Multiplies the capture delays (1 in the application).
    void setDelayScale(double scale) { m_delayScale = scale; }

signals:
    void isCapturingChanged();
    void showPrivacyNoticeChanged();
    // A new picture is in the edit.
    void captured();

private:
    bool gate(CaptureType type);
    void setCapturing(bool on);
    void startAppWindowCapture();
    void startSelectionCapture();
    void finishSelection(const QString& tempPath);
    void deliver(const QImage& image);

    const PrivacyScreenshotConfig& m_config;
    PrivacyKitEdit& m_edit;
    ScreenshotService& m_screenshots;
    bool m_capturing = false;
    bool m_showNotice = false;
    CaptureType m_pending = CaptureType::window;
    double m_delayScale = 1.0;
};

} // namespace kv
