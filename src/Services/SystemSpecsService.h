#pragma once

#include "Platform/Volumes.h"

#include <QObject>
#include <QString>

namespace kv {

// Facts about the machine that screens show as text, read once per process
// off the main thread. Until the reading is published the initial values
// stand ("Computer", "Unknown Processor", "Startup Disk").
class SystemSpecsService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString modelName READ modelName NOTIFY modelNameChanged)
    Q_PROPERTY(QString chipName READ chipName NOTIFY chipNameChanged)
    Q_PROPERTY(QString serialNumber READ serialNumber NOTIFY serialNumberChanged)
    Q_PROPERTY(QString memorySize READ memorySize NOTIFY memorySizeChanged)
    Q_PROPERTY(QString startupDisk READ startupDisk NOTIFY startupDiskChanged)
    Q_PROPERTY(QString macosVersionName READ macosVersionName NOTIFY macosVersionNameChanged)
public:
    static SystemSpecsService& shared();

    struct HardwareInfo {
        QString model;
        QString chip;
        QString memory;
        QString serial;
    };

    // Readers of the "Label: value" reports (see SystemFacts).
    static HardwareInfo parseHardwareReport(const QString& text);
    static QString parseStartupDiskReport(const QString& text);
    // True when the environment asks for the fixed sample values.
    static bool isPreview();

    // While demo data is shown each answers the demo machine's fact (the
    // gate asked on every read), and each change of the gate or the persona
    // is told through the change signals as a reading is.
    QString modelName() const;
    QString chipName() const;
    QString serialNumber() const;
    QString memorySize() const;
    QString startupDisk() const;
    QString macosVersionName() const;

    // For tests: a service that has not started a reading yet.
    static SystemSpecsService* createUnstarted(QObject* parent = nullptr);
    // Fills the sample values when previewing, else starts the reading.
    void start();
    // Publishes one reading, as the background reading does on the main thread.
    void publish(const HardwareInfo& hw, const QString& startupDisk, const QString& osName);

signals:
    void modelNameChanged();
    void chipNameChanged();
    void serialNumberChanged();
    void memorySizeChanged();
    void startupDiskChanged();
    void macosVersionNameChanged();
    // After a reading was published, or when the facts shown changed with
    // the demo gate or the persona.
    void specsPublished();

private:
    explicit SystemSpecsService(QObject* parent = nullptr);
    void fetchSpecs();
    void set(QString& field, const QString& value, void (SystemSpecsService::*signal)());
    void shownFactsChanged();

    QString m_modelName = QStringLiteral("Computer");
    QString m_chipName = QStringLiteral("Unknown Processor");
    QString m_serialNumber;
    QString m_memorySize;
    QString m_startupDisk = Volumes::startupDiskFallback;
    QString m_macosVersionName;
};

} // namespace kv
