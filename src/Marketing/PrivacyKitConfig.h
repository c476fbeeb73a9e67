#pragma once

#include <QColor>
#include <QString>

namespace kv {

// Texts, colour and names of the privacy screenshot kit.
struct PrivacyScreenshotConfig {
    QString appName = QStringLiteral("App");
    QString privacyMessage =
        QStringLiteral("We value our partners and want to ensure personal information stays protected.");
    QString privacyTitle = QStringLiteral("Privacy-First Screenshots");
    QString filePrefix = QStringLiteral("Screenshot");
    QColor accentColor = QColor(0x00, 0x7A, 0xFF);
};

} // namespace kv
