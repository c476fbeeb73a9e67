/*
 * Saves a Quick window as a time-stamped PNG and keeps the screenshot kit's state for QML, each in
 * its own process-wide object. captureCurrentScreen picks the window and reports the outcome on
 * the console; captureWindow does the grab and the save, and tells of failure only by an empty
 * path. The kit has no application name or file prefix until configure has run. Its other setters
 * return early on an unchanged value, so bindings are not evaluated again for nothing.
 */
#include "App/ScreenshotService.h"

#include "Platform/Console.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>

namespace kv {

ScreenshotService& ScreenshotService::shared()
{
    static ScreenshotService instance;
    return instance;
}

QString ScreenshotService::captureWindow(QQuickWindow* window)
{
    if (!window)
        return {};
    const QImage image = window->grabWindow();
    if (image.isNull())
        return {};
    const QString folder = Paths::desktop();
    QDir().mkpath(folder);
    const QString name = QStringLiteral("Kestrelvault_Screenshot_%1.png")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
    const QString path = Paths::join(folder, name);
    return image.save(path, "PNG") ? path : QString();
}

QString ScreenshotService::captureCurrentScreen()
{
    // The cast gives null both when no window has the focus and when the focused one is not a
    // Quick window; either way the search below takes over.
    QQuickWindow* target = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow());
    if (!target) {
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (auto* q = qobject_cast<QQuickWindow*>(w); q && q->isVisible()) {
                target = q;
                break;
            }
        }
    }
    if (!target) {
        Console::line(QStringLiteral("❌ No window to capture"));
        return {};
    }
    const QString path = captureWindow(target);
    Console::line(path.isEmpty() ? QStringLiteral("❌ Could not save the screenshot")
                                 : QStringLiteral("📸 Screenshot saved: ") + path);
    return path;
}

PrivacyScreenshotKit& PrivacyScreenshotKit::shared()
{
    static PrivacyScreenshotKit instance;
    return instance;
}

void PrivacyScreenshotKit::configure(const QString& appName, const QColor&, const QString& privacyMessage)
{
    m_appName = appName;
    m_prefix = appName + QStringLiteral("_Screenshot");
    // An empty message keeps the one set earlier, so a repeated call may leave the argument out.
    if (!privacyMessage.isEmpty())
        m_privacyMessage = privacyMessage;
    // The key is built from the name: "Kestrelvault" reads "Kestrelvault_screenshotEnabled", and a
    // key never stored counts as off.
    m_enabled = UserDefaults::standard().boolean(appName + QStringLiteral("_screenshotEnabled"), false);
    emit changed();
}

void PrivacyScreenshotKit::configureForApp()
{
    configure(QStringLiteral("Kestrelvault"), QColor::fromRgbF(0.0f, 122.0f / 255.0f, 1.0f, 1.0f),
              QStringLiteral("We value our partners and affiliates. This tool helps ensure personal information stays "
                             "protected in your marketing materials."));
}

void PrivacyScreenshotKit::setEditorOpen(bool on)
{
    if (on == m_editorOpen)
        return;
    m_editorOpen = on;
    // The property notifies through its own signal, so a listener can follow the editor alone;
    // changed still goes out for those that watch the kit as a whole.
    emit isEditorOpenChanged();
    emit changed();
}

void PrivacyScreenshotKit::setSelectedScreenType(const QString& type)
{
    if (type == m_screenType)
        return;
    m_screenType = type;
    emit changed();
}

QString PrivacyScreenshotKit::screenTypeForTab(int tab)
{
    // The order is the tab order, with tab 1 at index 0: tab 8 reads types[7], "diskExplorer". A
    // new entry must also raise the upper bound of 13 in the check below, which keeps the index
    // inside the table.
    static const char* const types[] = {
        "systemJunk",   "bigFiles",      "dashboard", "duplicates", "tetherfold",    "performance",   "appManager",
        "diskExplorer", "externalDrives", "diskBreakdown", "flickdeck", "systemHygiene", "farsift",
    };
    if (tab < 1 || tab > 13)
        return QStringLiteral("dashboard");
    return QString::fromLatin1(types[tab - 1]);
}

void PrivacyScreenshotKit::setFlickdeckActive(bool on)
{
    if (on == m_flickdeckActive)
        return;
    m_flickdeckActive = on;
    emit changed();
}

} // namespace kv
