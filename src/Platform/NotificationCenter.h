#pragma once

#include <QObject>
#include <QVariant>
#include <functional>

namespace kv {

// Process-local notifications by name. Observers run on the thread of their
// context object: directly when posted from that thread, queued otherwise.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    static NotificationCenter& defaultCenter();

    // Posts synchronously on the caller's thread.
    Q_INVOKABLE void post(const QString& name, const QVariant& object = {});

    // Calls `handler` for every notification named `name` until `context` is destroyed.
    QMetaObject::Connection addObserver(const QString& name, const QObject* context,
                                        std::function<void(const QVariant&)> handler);

signals:
    void posted(const QString& name, const QVariant& object);

private:
    NotificationCenter() = default;
};

namespace Notifications {
inline const QString demoModeChanged = QStringLiteral("demoModeChanged");
inline const QString demoActionBlocked = QStringLiteral("demoActionBlocked");
inline const QString requestLinkFolder = QStringLiteral("RequestLinkFolder");
inline const QString triggerMarketingScreenshots = QStringLiteral("TriggerMarketingScreenshots");
inline const QString screenshotsCompleted = QStringLiteral("ScreenshotsCompleted");
inline const QString goToNextMatch = QStringLiteral("goToNextMatch");
inline const QString goToPreviousMatch = QStringLiteral("goToPreviousMatch");
inline const QString triggerPreviewMatch = QStringLiteral("triggerPreviewMatch");
// Post when an action of the application that changes disk usage has ended
// (trash, clean, delete, move, link, restore, empty the Trash), from any
// thread. The disk service measures again once per burst of posts.
inline const QString diskUsageChanged = QStringLiteral("diskUsageChanged");
} // namespace Notifications

} // namespace kv
