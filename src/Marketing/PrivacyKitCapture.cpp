/*
 * Takes a picture of a window or a selection and hands it to the editor. A request first passes
 * the privacy notice; if that has to be shown, the request stops and acknowledgePrivacyNotice
 * takes it up again. Otherwise the capturing flag goes up, a short scaled wait follows and the
 * picture is taken; both kinds end in deliver. Guarded pointers cover the waits, during which this
 * object or the window may be destroyed.
 */
#include "Marketing/PrivacyKitCapture.h"

#include "Marketing/PrivacyKitEdit.h"

#include "Marketing/ScreenshotService.h"
#include "Marketing/SelectionCapture.h"
#include "Platform/PictureInput.h"
#include "Platform/RegularFile.h"
#include "Platform/SettingsKeys.h"
#include "Platform/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <fcntl.h>

namespace kv {

PrivacyKitCapture::PrivacyKitCapture(const PrivacyScreenshotConfig& config, PrivacyKitEdit& edit,
                                 ScreenshotService& screenshots, QObject* parent)
    : QObject(parent), m_config(config), m_edit(edit), m_screenshots(screenshots)
{
}

void PrivacyKitCapture::setShowPrivacyNotice(bool on)
{
    if (on == m_showNotice)
        return;
    m_showNotice = on;
    emit showPrivacyNoticeChanged();
}

void PrivacyKitCapture::setCapturing(bool on)
{
    if (on == m_capturing)
        return;
    m_capturing = on;
    emit isCapturingChanged();
}

bool PrivacyKitCapture::gate(CaptureType type)
{
    if (UserDefaults::standard().boolean(SettingsKeys::hasSeenPrivacyNoticeFor(m_config.appName), false))
        return true;
    // Remembers the kind of capture for acknowledgePrivacyNotice; on false the caller must stop.
    m_pending = type;
    setShowPrivacyNotice(true);
    return false;
}

void PrivacyKitCapture::acknowledgePrivacyNotice(bool dontShowAgain)
{
    if (dontShowAgain)
        UserDefaults::standard().setValue(SettingsKeys::hasSeenPrivacyNoticeFor(m_config.appName), true);
    setShowPrivacyNotice(false);
    // Copied now, since another request may change the pending kind during the wait. The start
    // methods do not ask the gate again, so the capture goes ahead even if the notice is to be
    // shown next time.
    const CaptureType type = m_pending;
    QPointer<PrivacyKitCapture> self(this);
    // At scale 1 a window is grabbed about 900 ms after this call (500 here, 400 in
    // startAppWindowCapture); a selection starts after about 600.
    QTimer::singleShot(int(500 * m_delayScale), this, [self, type] {
        if (!self)
            return;
        if (type == CaptureType::selection)
            self->startSelectionCapture();
        else
            self->startAppWindowCapture();
    });
}

QQuickWindow* PrivacyKitCapture::mainWindow()
{
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (auto* q = qobject_cast<QQuickWindow*>(w); q && q->objectName() == QLatin1String("mainWindow"))
            return q;
    return nullptr;
}

void PrivacyKitCapture::captureAppWindow()
{
    // The window is looked up first, so no notice appears when there is nothing to capture.
    if (!mainWindow() || !gate(CaptureType::window))
        return;
    startAppWindowCapture();
}

void PrivacyKitCapture::startAppWindowCapture()
{
    QPointer<QQuickWindow> window = mainWindow();
    if (!window)
        return;
    setCapturing(true);
    QPointer<PrivacyKitCapture> self(this);
    QTimer::singleShot(int(400 * m_delayScale), this, [self, window] {
        if (self)
            self->performWindowCapture(window);
    });
}

void PrivacyKitCapture::captureWindow(QQuickWindow* window)
{
    if (!gate(CaptureType::window))
        return;
    setCapturing(true);
    QPointer<QQuickWindow> target = window;
    QPointer<PrivacyKitCapture> self(this);
    QTimer::singleShot(int(100 * m_delayScale), this, [self, target] {
        if (self)
            self->performWindowCapture(target);
    });
}

void PrivacyKitCapture::captureCurrentWindow()
{
    // A floating capture button, its menu or a tooltip is never the window
    // the user means.
    const auto capturable = [](QWindow* w) {
        auto* q = qobject_cast<QQuickWindow*>(w);
        if (!q || !q->isVisible())
            return static_cast<QQuickWindow*>(nullptr);
        // Compared as whole values: these types share bits with an ordinary window, so a bit test
        // would match that too.
        const Qt::WindowType type = q->type();
        const bool helper = type == Qt::Tool || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen;
        return helper ? nullptr : q;
    };
    // Tries the focused window, then the main one, then the first that qualifies; with none,
    // nothing happens.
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

void PrivacyKitCapture::performWindowCapture(QQuickWindow* window)
{
    // The window may have closed during the wait, and the flag raised before it must drop again.
    if (!window) {
        setCapturing(false);
        return;
    }
    setCapturing(true);
    // Through the one window capture of the application: open tooltips
    // close first, and captures never overlap.
    QPointer<PrivacyKitCapture> self(this);
    m_screenshots.grabWindow(window, {}, [self](const QImage& image) {
        if (!self)
            return;
        // A failed grab delivers nothing, yet the flag still drops. On success captured() goes out
        // while the flag is still up.
        if (!image.isNull())
            self->deliver(image);
        self->setCapturing(false);
    });
}

void PrivacyKitCapture::captureSelection()
{
    if (!gate(CaptureType::selection))
        return;
    startSelectionCapture();
}

void PrivacyKitCapture::startSelectionCapture()
{
    setCapturing(true);
    QPointer<PrivacyKitCapture> self(this);
    QTimer::singleShot(int(100 * m_delayScale), this, [self] {
        if (self)
            self->performSelectionCapture();
    });
}

void PrivacyKitCapture::performSelectionCapture()
{
    QPointer<PrivacyKitCapture> self(this);
    SelectionCapture::start([self](const QString& path) {
        // If this object is gone by now, nobody takes the file, so it is deleted rather than left
        // on disk.
        if (self)
            self->finishSelection(path);
        else if (!path.isEmpty())
            QFile::remove(path);
    });
}

void PrivacyKitCapture::finishSelection(const QString& path)
{
    // Here the flag drops before captured() goes out, unlike in a window capture.
    setCapturing(false);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QImage image;
    // O_NOFOLLOW makes an open fail on a symbolic link at the end of the path. The file is removed
    // after the read even if it held no readable picture.
    image = PictureFile(path, O_NOFOLLOW).read();
    QFile::remove(path);
    if (image.isNull())
        return;
    deliver(image);
}

void PrivacyKitCapture::deliver(const QImage& image)
{
    // Stored before the signal, so a listener can already find the picture in the editor.
    m_edit.setCapturedImage(image);
    emit captured();
}

} // namespace kv
