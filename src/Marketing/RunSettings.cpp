#include "Marketing/RunSettings.h"

#include "Files/SafeFile.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Platform/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace kv {

namespace {

const QString kBefore = QStringLiteral("before");
const QString kRun = QStringLiteral("run");
const QString kSettings = QStringLiteral("settings");

// A record is a few hundred bytes; anything far larger is not ours.
constexpr qint64 maxRecordBytes = qint64(1) << 20;

RunSettings::Value currentValue(const QString& key)
{
    UserDefaults& d = UserDefaults::standard();
    return d.contains(key) ? RunSettings::Value(d.value(key)) : std::nullopt;
}

void store(const QString& key, const RunSettings::Value& value)
{
    if (value)
        UserDefaults::standard().setValue(key, *value);
    else
        UserDefaults::standard().remove(key);
}

void putInto(QJsonObject& o, const QString& name, const RunSettings::Value& value)
{
    if (value)
        o.insert(name, QJsonValue::fromVariant(*value));
}

RunSettings::Value takeFrom(const QJsonObject& o, const QString& name)
{
    const QJsonValue v = o.value(name);
    if (v.isUndefined())
        return std::nullopt;
    return v.toVariant();
}

} // namespace

RunSettings::RunSettings(QString recordPath) : m_fixedPath(std::move(recordPath)) {}

QString RunSettings::defaultRecordPath()
{
    return Paths::join(Paths::dataFolder(), QStringLiteral("marketing_run_settings.json"));
}

QString RunSettings::comparable(const Value& value)
{
    if (!value)
        return QStringLiteral("\u0001absent");
    const int type = value->typeId();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList)
        return QStringLiteral("\u0002") + value->toStringList().join(QChar(0x1f));
    return value->toString();
}

void RunSettings::begin()
{
    m_active = true;
    m_recordPath = m_fixedPath.isEmpty() ? defaultRecordPath() : m_fixedPath;
    m_changes.clear();
    m_before.clear();
    UserDefaults& d = UserDefaults::standard();
    for (const QString& key : d.keys())
        m_before.insert(key, d.value(key));
    writeRecord();
}

void RunSettings::runSets(const QString& key, const Value& value)
{
    if (!m_active)
        return;
    auto it = m_changes.find(key);
    if (it == m_changes.end()) {
        const auto before = m_before.constFind(key);
        it = m_changes.insert(key, Change{before == m_before.cend() ? Value() : Value(*before), value});
    } else if (comparable(it->run) == comparable(value)) {
        return;   // written down already
    } else {
        it->run = value;
    }
    writeRecord();
}

void RunSettings::userSets(const QString& key, const Value& value)
{
    if (!m_active)
        return;
    if (value)
        m_before.insert(key, *value);
    else
        m_before.remove(key);
    const auto it = m_changes.find(key);
    if (it == m_changes.end())
        return;
    it->before = value;
    writeRecord();
}

QStringList RunSettings::putBack()
{
    QStringList back;
    if (!m_active)
        return back;
    m_active = false;
    for (auto it = m_changes.cbegin(); it != m_changes.cend(); ++it) {
        const Value now = currentValue(it.key());
        // Changed since by someone else: theirs stays.
        if (comparable(now) != comparable(it->run) || comparable(now) == comparable(it->before))
            continue;
        store(it.key(), it->before);
        back << it.key();
    }
    m_changes.clear();
    m_before.clear();
    // The values put back reach the file before the record goes, so that a
    // kill now still finds one or the other.
    UserDefaults::standard().flush();
    QFile::remove(m_recordPath);
    return back;
}

void RunSettings::writeRecord() const
{
    QJsonObject settings;
    for (auto it = m_changes.cbegin(); it != m_changes.cend(); ++it) {
        QJsonObject change;
        putInto(change, kBefore, it->before);
        putInto(change, kRun, it->run);
        settings.insert(it.key(), change);
    }
    const QJsonObject root{{kSettings, settings}};
    if (!PrivateFiles::ensureFolder(QFileInfo(m_recordPath).absolutePath()))
        return;
    const auto written = SafeFile::writeWhole(m_recordPath, QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (!written.ok())
        Console::line(QStringLiteral("[Screenshots] The run's settings record could not be written: ") +
                      written.error());
}

QStringList RunSettings::recoverInterrupted(const QString& recordPath)
{
    if (!QFileInfo::exists(recordPath))
        return {};
    UserDefaults& d = UserDefaults::standard();
    // Settings that cannot be saved now are put back at a later start.
    if (d.isMemoryOnly())
        return {};
    QFile f;
    QJsonObject settings;
    if (PrivateFiles::openForReading(f, recordPath) && f.size() <= maxRecordBytes)
        settings = QJsonDocument::fromJson(f.read(maxRecordBytes)).object().value(kSettings).toObject();
    f.close();
    int putBack = 0;
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        const QJsonObject change = it.value().toObject();
        const Value before = takeFrom(change, kBefore);
        const Value now = currentValue(it.key());
        if (comparable(now) != comparable(takeFrom(change, kRun)) || comparable(now) == comparable(before))
            continue;
        store(it.key(), before);
        ++putBack;
    }
    d.flush();
    QFile::remove(recordPath);
    if (putBack == 0)
        return {};
    return {QStringLiteral("A screenshot run had been cut short; the settings it had changed are back as they "
                           "were.")};
}

} // namespace kv
