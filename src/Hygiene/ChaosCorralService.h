#pragma once

#include "Platform/Result.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace kv {

// Why a Downloads archive run did not fully succeed.
struct CorralError {
    QString domain = QStringLiteral("ChaosCorral");
    int code = 0;
    QString message;
    QStringList failedItems;  // names that stayed in Downloads
};

// Archives the whole Downloads folder in one step: every visible item at its
// top level moves into a dated folder under the link target drive
// ("tetherfoldTarget"), and one symbolic link in Downloads leads to it.
class ChaosCorralService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isCorrailing READ isCorrailing NOTIFY isCorrailingChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
public:
    using Completion = std::function<void(const Result<void, CorralError>&)>;

    static ChaosCorralService& shared();

    bool isCorrailing() const { return m_isCorrailing; }
    QString statusMessage() const { return m_statusMessage; }

    // Checks the target (set, present, mounted, writable, room enough) and the
    // demo guard, then moves the items on a worker and calls `completion` once
    // on the main thread. Nothing is ever replaced; items that cannot move stay
    // in Downloads and are named in the error. The link to the archive (or a
    // note of where it is) is left before the first item moves.
    void corralDownloads(const Completion& completion);
    // The same, answering through corralFinished, for screens.
    Q_INVOKABLE void corralDownloadsFromScreen();

    // The archive folder's name for a run started at `when`.
    static QString archiveFolderName(const QDateTime& when);
    // The link's name for an archive folder ("📂 Archived_Downloads_…").
    static QString linkName(const QString& archiveFolderName);

    // Finishes the runs a crash or a kill cut short (after the moves into
    // the archive are recovered): the way back to an archive holding
    // anything is left in Downloads. One sentence per run. Run at start-up.
    static QStringList recoverInterrupted();

signals:
    void isCorrailingChanged();
    void statusMessageChanged();
    void corralFinished(bool ok, const QString& message);

private:
    ChaosCorralService() = default;
    void setCorrailing(bool on);
    void setStatusMessage(const QString& text);

    bool m_isCorrailing = false;
    QString m_statusMessage;
};

} // namespace kv
