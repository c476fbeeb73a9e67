/*
 * Answers the machine facts that screens show, from the demo machine or from a reading taken once
 * in the background. shared() builds the instance and calls start(), which fills sample values or
 * goes through fetchSpecs() to publish(). Stored fields change through set(), which signals real
 * differences, and the getters ask the demo gate on every call, so a reading that arrives during a
 * demo is kept underneath and appears when the demo ends.
 */
#include "Services/SystemSpecsService.h"

#include "Demo/DemoDataService.h"
#include "Platform/Background.h"
#include "Platform/SystemFacts.h"

#include <QCoreApplication>

namespace kv {

namespace {

// Strips spaces and tabs only; a line of nothing but blanks ends with b equal to e and gives an
// empty string.
QString trimBlanks(const QString& s)
{
    int b = 0, e = s.size();
    while (b < e && (s.at(b) == QLatin1Char(' ') || s.at(b) == QLatin1Char('\t')))
        ++b;
    while (e > b && (s.at(e - 1) == QLatin1Char(' ') || s.at(e - 1) == QLatin1Char('\t')))
        --e;
    return s.mid(b, e - b);
}

// Callers check first that the line starts with the label. The replacement removes each occurrence
// of it, so " Chip: " in the middle of a value would go too.
QString valueAfter(const QString& line, const QString& label)
{
    QString v = line;
    v.replace(label, QString());
    return trimBlanks(v);
}

} // namespace

SystemSpecsService& SystemSpecsService::shared()
{
    static SystemSpecsService* instance = [] {
        // The application object becomes the parent, so it has to exist before the first call.
        auto* s = new SystemSpecsService(QCoreApplication::instance());
        s->start();
        return s;
    }();
    return *instance;
}

SystemSpecsService::SystemSpecsService(QObject* parent) : QObject(parent)
{
    DemoDataService& demo = DemoDataService::shared();
    // Switching the gate changes what the getters answer without touching a field, so set() would
    // never signal it.
    connect(&demo, &DemoDataService::demoStateChanged, this, &SystemSpecsService::shownFactsChanged);
    connect(&demo, &DemoDataService::profileChanged, this, [this] {
        if (DemoDataService::isDemoMode())
            shownFactsChanged();
    });
}

// Emits without comparing, so a screen rereads each fact even where the demo value equals the real
// one.
void SystemSpecsService::shownFactsChanged()
{
    emit modelNameChanged();
    emit chipNameChanged();
    emit serialNumberChanged();
    emit memorySizeChanged();
    emit startupDiskChanged();
    emit macosVersionNameChanged();
    emit specsPublished();
}

QString SystemSpecsService::modelName() const
{
    return DemoDataService::isDemoMode() ? DemoDataService::shared().demoMachine().model : m_modelName;
}

QString SystemSpecsService::chipName() const
{
    return DemoDataService::isDemoMode() ? DemoDataService::shared().demoMachine().chip : m_chipName;
}

QString SystemSpecsService::serialNumber() const
{
    return DemoDataService::isDemoMode() ? DemoDataService::shared().demoMachine().serial : m_serialNumber;
}

QString SystemSpecsService::memorySize() const
{
    return DemoDataService::isDemoMode() ? DemoDataService::shared().demoMachine().memory : m_memorySize;
}

QString SystemSpecsService::startupDisk() const
{
    return DemoDataService::isDemoMode() ? DemoDataService::shared().demoMachine().startupDisk : m_startupDisk;
}

QString SystemSpecsService::macosVersionName() const
{
    return DemoDataService::isDemoMode() ? DemoDataService::shared().demoMachine().osName : m_macosVersionName;
}

SystemSpecsService* SystemSpecsService::createUnstarted(QObject* parent) { return new SystemSpecsService(parent); }

bool SystemSpecsService::isPreview() { return qEnvironmentVariable("XCODE_RUNNING_FOR_PREVIEWS") == QLatin1String("1"); }

void SystemSpecsService::start()
{
    if (isPreview()) {
        set(m_modelName, QStringLiteral("Mini PC (Preview)"), &SystemSpecsService::modelNameChanged);
        set(m_chipName, QStringLiteral("AMD Ryzen 7"), &SystemSpecsService::chipNameChanged);
        set(m_serialNumber, QStringLiteral("C02XK1PRV4"), &SystemSpecsService::serialNumberChanged);
        set(m_memorySize, QStringLiteral("16 GB"), &SystemSpecsService::memorySizeChanged);
        set(m_macosVersionName, QStringLiteral("Tahoe 26.2"), &SystemSpecsService::macosVersionNameChanged);
        // Leaving here keeps a background reading from replacing the samples. The startup disk
        // keeps its initial value and specsPublished is not emitted.
        return;
    }
    fetchSpecs();
}

SystemSpecsService::HardwareInfo SystemSpecsService::parseHardwareReport(const QString& text)
{
    // The order is model, chip, memory, serial. A report without a model line leaves "Computer";
    // the others stay empty, and publish() fills in a missing chip.
    HardwareInfo info{QStringLiteral("Computer"), QString(), QString(), QString()};
    static const QString model = QStringLiteral("Model Name:");
    static const QString chip = QStringLiteral("Chip:");
    static const QString memory = QStringLiteral("Memory:");
    static const QString serial = QStringLiteral("Serial Number (system):");
    // The loop runs to the end, so of two lines with the same label the last one counts.
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        QString line = raw;
        // trimBlanks() does not count a carriage return as blank, so "Memory: 16 GB\r" would
        // otherwise keep it in the value.
        line.remove(QLatin1Char('\r'));
        line = trimBlanks(line);
        if (line.startsWith(model))
            info.model = valueAfter(line, model);
        else if (line.startsWith(chip))
            info.chip = valueAfter(line, chip);
        else if (line.startsWith(memory))
            info.memory = valueAfter(line, memory);
        else if (line.startsWith(serial))
            info.serial = valueAfter(line, serial);
    }
    return info;
}

// The first matching line wins here. The fallback stands in only for a missing label; a label with
// nothing after it gives an empty name.
QString SystemSpecsService::parseStartupDiskReport(const QString& text)
{
    static const QString label = QStringLiteral("Volume Name:");
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        QString line = raw;
        line.remove(QLatin1Char('\r'));
        line = trimBlanks(line);
        if (line.startsWith(label))
            return valueAfter(line, label);
    }
    return Volumes::startupDiskFallback;
}

void SystemSpecsService::fetchSpecs()
{
    struct Specs {
        HardwareInfo hw;
        QString disk;
        QString os;
    };
    runInBackground(
        this,
        [] {
            // Runs off the main thread, so it captures nothing and leaves the fields alone; they
            // are written in publish() on the main thread.
            return Specs{parseHardwareReport(SystemFacts::hardwareReport()),
                         parseStartupDiskReport(SystemFacts::startupDiskReport()), SystemFacts::osName()};
        },
        [this](const Specs& s) { publish(s.hw, s.disk, s.os); });
}

void SystemSpecsService::publish(const HardwareInfo& hw, const QString& startupDisk, const QString& osName)
{
    set(m_modelName, hw.model, &SystemSpecsService::modelNameChanged);
    set(m_chipName, hw.chip.isEmpty() ? QStringLiteral("Unknown Chip") : hw.chip, &SystemSpecsService::chipNameChanged);
    set(m_serialNumber, hw.serial, &SystemSpecsService::serialNumberChanged);
    set(m_memorySize, hw.memory, &SystemSpecsService::memorySizeChanged);
    set(m_startupDisk, startupDisk, &SystemSpecsService::startupDiskChanged);
    set(m_macosVersionName, osName, &SystemSpecsService::macosVersionNameChanged);
    // Comes after the last field is stored and even when none changed, so a listener can wait for
    // it and read a complete set.
    emit specsPublished();
}

void SystemSpecsService::set(QString& field, const QString& value, void (SystemSpecsService::*signal)())
{
    if (field == value)
        return;
    // Stored before the signal, because a slot may call the getter at once.
    field = value;
    emit(this->*signal)();
}

} // namespace kv
