#pragma once

#include "Platform/Result.h"

#include <QObject>
#include <QString>
#include <functional>

Q_MOC_INCLUDE("Services/DiskService.h")

namespace kv {

class DiskService;

// The sidebar disk card's logic: the widths of the usage bar, and emptying
// the Trash (demo guard, the Trash measured for the confirmation, the real
// outcome, fresh disk figures afterwards).
class DiskUsageCompactModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(kv::DiskService* diskService READ diskService WRITE setDiskService NOTIFY diskServiceChanged)
    Q_PROPERTY(bool isEmptyingTrash READ isEmptyingTrash NOTIFY isEmptyingTrashChanged)
    Q_PROPERTY(bool isMeasuringTrash READ isMeasuringTrash NOTIFY isMeasuringTrashChanged)
    Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY confirmMessageChanged)
public:
    using Emptier = std::function<Result<void, QString>()>;
    using Measurer = std::function<qint64()>;

    explicit DiskUsageCompactModel(QObject* parent = nullptr);

    // Width of a bar segment: `width` * part / total, at least 2 points; the
    // fraction is 0 when total is 0 or less.
    Q_INVOKABLE static double segmentWidth(double width, double part, double total);

    // The text of the confirmation before emptying the Trash.
    static QString emptyTrashMessage(bool hasDiskInfo, qint64 trashSize);
    QString confirmMessage() const;

    // The "Empty" button: asks the demo guard, then measures the Trash off
    // the main thread and emits `emptyTrashConfirmationReady` with the
    // confirmation naming what the Trash holds now (never an older figure).
    // False, and nothing else, on demo data.
    Q_INVOKABLE bool requestEmptyTrash();
    // The confirmation's destructive button: empties the Trash on a worker,
    // then reports `trashEmptied` or `emptyTrashFailed(message)`, posts
    // diskUsageChanged and re-enables the button 0.5 s later.
    Q_INVOKABLE void emptyTrash();

    DiskService* diskService() const { return m_disk; }
    void setDiskService(DiskService* disk);
    bool isEmptyingTrash() const { return m_emptying; }
    bool isMeasuringTrash() const { return m_measuring; }

    // What empties and what measures the Trash (tests replace them).
    Emptier emptier;
    Measurer measurer;
    // How long "Empty" stays disabled after emptying, in milliseconds.
    int refreshDelayMs = 500;

signals:
    void diskServiceChanged();
    void isEmptyingTrashChanged();
    void isMeasuringTrashChanged();
    void emptyTrashConfirmationReady();
    void confirmMessageChanged();
    void trashEmptied();
    void emptyTrashFailed(const QString& message);

private:
    void setEmptying(bool on);
    void setMeasuring(bool on);
    DiskService* m_disk = nullptr;
    bool m_emptying = false;
    bool m_measuring = false;
    std::optional<qint64> m_measuredTrash;
};

} // namespace kv
