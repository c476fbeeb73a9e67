#include "Marketing/PrivacyScreenshotKit.h"

#include "Marketing/SelectionCapture.h"
#include "Platform/PictureInput.h"
#include "Platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <fcntl.h>

namespace kv {

QQuickWindow* PrivacyScreenshotKit::mainWindow()
{
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (auto* q = qobject_cast<QQuickWindow*>(w); q && q->objectName() == QLatin1String("mainWindow"))
            return q;
    return nullptr;
}

void PrivacyScreenshotKit::captureAppWindow()
{
    if (!mainWindow() || !gate(CaptureType::window))
        return;
    startAppWindowCapture();
}

void PrivacyScreenshotKit::startAppWindowCapture()
{
    QPointer<QQuickWindow> window = mainWindow();
    if (!window)
        return;
    setCapturing(true);
    QPointer<PrivacyScreenshotKit> self(this);
    QTimer::singleShot(int(400 * m_delayScale), this, [self, window] {
        if (!self)
            return;
        self->performWindowCapture(window);
        self->setCapturing(false);
    });
}

void PrivacyScreenshotKit::captureWindow(QQuickWindow* window)
{
    if (!gate(CaptureType::window))
        return;
    setCapturing(true);
    QPointer<QQuickWindow> target = window;
    QPointer<PrivacyScreenshotKit> self(this);
    QTimer::singleShot(int(100 * m_delayScale), this, [self, target] {
        if (!self)
            return;
        self->performWindowCapture(target);
        self->setCapturing(false);
    });
}

void PrivacyScreenshotKit::captureCurrentWindow()
{
    // A floating capture button, its menu or a tooltip is never the window
    // the user means.
    const auto capturable = [](QWindow* w) {
        auto* q = qobject_cast<QQuickWindow*>(w);
        if (!q || !q->isVisible())
            return static_cast<QQuickWindow*>(nullptr);
        const Qt::WindowType type = q->type();
        const bool helper = type == Qt::Tool || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen;
        return helper ? nullptr : q;
    };
    QQuickWindow* target = capturable(QGuiApplication::focusWindow());
    if (!target)
        target = capturable(mainWindow());
    if (!target)
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if ((target = capturable(w)))
                break;
    if (target)
        captureWindow(target);
}

void PrivacyScreenshotKit::performWindowCapture(QQuickWindow* window)
{
    if (!window)
        return;
    QImage image = window->grabWindow();
    if (image.isNull())
        return;
    // A window capture measures in its own pixels.
    image.setDevicePixelRatio(1.0);
    setCapturedImage(image);
    setEditorOpen(true);
}

void PrivacyScreenshotKit::captureSelection()
{
    if (!gate(CaptureType::selection))
        return;
    startSelectionCapture();
}

void PrivacyScreenshotKit::startSelectionCapture()
{
    setCapturing(true);
    QPointer<PrivacyScreenshotKit> self(this);
    QTimer::singleShot(int(100 * m_delayScale), this, [self] {
        if (self)
            self->performSelectionCapture();
    });
}

void PrivacyScreenshotKit::performSelectionCapture()
{
    QPointer<PrivacyScreenshotKit> self(this);
    SelectionCapture::start([self](const QString& path) {
        if (self)
            self->finishSelection(path);
        else if (!path.isEmpty())
            QFile::remove(path);
    });
}

void PrivacyScreenshotKit::finishSelection(const QString& path)
{
    setCapturing(false);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QImage image;
    image = PictureFile(path, O_NOFOLLOW).read();
    QFile::remove(path);
    if (image.isNull())
        return;
    setCapturedImage(image);
    setEditorOpen(true);
}

} // namespace kv
