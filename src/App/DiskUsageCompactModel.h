#pragma once

#include "Platform/Result.h"

#include <QObject>
#include <QString>
#include <functional>

namespace kv {

class DiskService;

// The sidebar disk card's logic: the widths of the usage bar, and emptying
// the Trash (demo guard, confirmation text, the real outcome, a refresh of
// the disk figures half a second later).
class DiskUsageCompactModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(kv::DiskService* diskService READ diskService WRITE setDiskService NOTIFY diskServiceChanged)
    Q_PROPERTY(bool isEmptyingTrash READ isEmptyingTrash NOTIFY isEmptyingTrashChanged)
    Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY confirmMessageChanged)
public:
    using Emptier = std::function<Result<void, QString>()>;

    explicit DiskUsageCompactModel(QObject* parent = nullptr);

    // Width of a bar segment: `width` * part / total, at least 2 points; the
    // fraction is 0 when total is 0 or less.
    Q_INVOKABLE static double segmentWidth(double width, double part, double total);

    // The text of the confirmation before emptying the Trash.
    static QString emptyTrashMessage(bool hasDiskInfo, qint64 trashSize);
    QString confirmMessage() const;

    // The "Empty" button: asks the demo guard; true when the confirmation
    // should be shown, false (and nothing else) on demo data.
    Q_INVOKABLE bool requestEmptyTrash();
    // The confirmation's destructive button: empties the Trash on a worker,
    // then reports `trashEmptied` or `emptyTrashFailed(message)` and asks the
    // disk service for fresh figures 0.5 s later.
    Q_INVOKABLE void emptyTrash();

    DiskService* diskService() const { return m_disk; }
    void setDiskService(DiskService* disk);
    bool isEmptyingTrash() const { return m_emptying; }

    // What empties the Trash (tests replace it).
    Emptier emptier;
    // Delay of the refresh after emptying, in milliseconds.
    int refreshDelayMs = 500;

signals:
    void diskServiceChanged();
    void isEmptyingTrashChanged();
    void confirmMessageChanged();
    void trashEmptied();
    void emptyTrashFailed(const QString& message);

private:
    void setEmptying(bool on);
    DiskService* m_disk = nullptr;
    QMetaObject::Connection m_diskConnection;
    bool m_emptying = false;
};

} // namespace kv
