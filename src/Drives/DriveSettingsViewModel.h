#pragma once

#include "Platform/Background.h"

#include <QObject>
#include <QString>

namespace kv {

// The Storage tab's word on the link target ("tetherfoldTarget"): "Ready for
// Migration" only while the folder is there to be written to; otherwise
// why it is not (its drive away, the folder gone). Looked at afresh when
// the target changes, when drives come and go, and when the tab is shown;
// the look runs off the window's thread, as a drive may be slow to answer.
class DriveSettingsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString targetStatus READ targetStatus NOTIFY targetStatusChanged)
    Q_PROPERTY(bool targetReady READ targetReady NOTIFY targetStatusChanged)
public:
    explicit DriveSettingsViewModel(QObject* parent = nullptr);

    // Empty while no target is set.
    QString targetStatus() const { return m_status; }
    bool targetReady() const { return m_ready; }

    Q_INVOKABLE void refresh();

    // The status of `target` (not empty): the text, and whether it is ready.
    static std::pair<QString, bool> statusOf(const QString& target);

signals:
    void targetStatusChanged();

private:
    void setStatus(const QString& status, bool ready);

    QString m_status;
    bool m_ready = false;
    Latest m_look;
};

} // namespace kv
