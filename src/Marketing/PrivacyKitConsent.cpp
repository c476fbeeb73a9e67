#include "Marketing/PrivacyScreenshotKit.h"

#include "Platform/SettingsKeys.h"
#include "Platform/UserDefaults.h"

#include <QPointer>
#include <QTimer>

namespace kv {

// The configuration and the privacy notice a first capture waits on.

void PrivacyScreenshotKit::configure(const QString& appName, const QColor& accentColor, const QString& privacyMessage)
{
    m_config.appName = appName;
    m_config.filePrefix = appName + QStringLiteral("_Screenshot");
    m_config.accentColor = accentColor;
    if (!privacyMessage.isEmpty())
        m_config.privacyMessage = privacyMessage;
    emit configChanged();
    const bool enabled = UserDefaults::standard().boolean(SettingsKeys::screenshotEnabledFor(appName), false);
    if (enabled != m_enabled) {
        m_enabled = enabled;
        emit isEnabledChanged();
    }
}

void PrivacyScreenshotKit::configureForApp()
{
    configure(QStringLiteral("Kestrelvault"), QColor::fromRgbF(0.0f, 122.0f / 255.0f, 1.0f, 1.0f),
              QStringLiteral("We value our partners and affiliates. This tool helps ensure personal information stays "
                             "protected in your marketing materials."));
}

void PrivacyScreenshotKit::setEnabled(bool enabled)
{
    UserDefaults::standard().setValue(SettingsKeys::screenshotEnabledFor(m_config.appName), enabled);
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit isEnabledChanged();
}

bool PrivacyScreenshotKit::gate(CaptureType type)
{
    if (UserDefaults::standard().boolean(SettingsKeys::hasSeenPrivacyNoticeFor(m_config.appName), false))
        return true;
    m_pending = type;
    setShowPrivacyNotice(true);
    return false;
}

void PrivacyScreenshotKit::acknowledgePrivacyNotice(bool dontShowAgain)
{
    if (dontShowAgain)
        UserDefaults::standard().setValue(SettingsKeys::hasSeenPrivacyNoticeFor(m_config.appName), true);
    setShowPrivacyNotice(false);
    const CaptureType type = m_pending;
    QPointer<PrivacyScreenshotKit> self(this);
    QTimer::singleShot(int(500 * m_delayScale), this, [self, type] {
        if (!self)
            return;
        if (type == CaptureType::selection)
            self->startSelectionCapture();
        else
            self->startAppWindowCapture();
    });
}

} // namespace kv
