#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace kv {

// One screen of the marketing capture list, with the further captures of the
// same screen taken after an action.
struct ScreenshotTarget {
    struct SubScreen {
        QString id;
        QString filename;
        QString displayName;
        std::optional<QString> setupAction;
        bool isEnabled = true;
    };

    QString id;
    int tabIndex = 0;
    QString filename;
    QString displayName;
    QString tagline;
    std::optional<QString> setupAction;
    QList<SubScreen> subScreens;
    bool isEnabled = true;

    // Rows shown by opening the setup wizard at a step instead of a tab.
    bool isSetupRow() const { return setupAction && setupAction->startsWith(QStringLiteral("setup_")); }
    // The caption: "<displayName> — <tagline>", or the name alone.
    QString feature() const;

    // The seventeen screens in capture order.
    static const QList<ScreenshotTarget>& allTargets();
    // Every file name the list can produce (rows and sub-screens).
    static QStringList allFilenames();
};

} // namespace kv
