#include "Marketing/RunSettings.h"

#include "Files/PermanentDelete.h"
#include "Files/SafeFile.h"
#include "Files/TreeCopy.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Platform/SettingsKeys.h"
#include "Platform/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <sys/stat.h>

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

namespace {

// Whether `value` can stand as `key`'s value: a key of the settings table
// takes only a value of its own type (one that reads back as the default
// would put a set-up user in the setup wizard).
bool fitsKey(const QString& key, const RunSettings::Value& value)
{
    if (!value)
        return true;
    const QVariant kind = SettingsKeys::defaultFor(key);
    if (!kind.isValid())
        return true;
    const int have = value->typeId();
    switch (kind.typeId()) {
    case QMetaType::Bool: return have == QMetaType::Bool;
    case QMetaType::QString: return have == QMetaType::QString;
    case QMetaType::LongLong:
    case QMetaType::Double:
        return have == QMetaType::Double || have == QMetaType::LongLong || have == QMetaType::Int;
    default: return true;
    }
}

// Why a record cannot be trusted at all, or nothing; `settings` gets its
// entries when it can.
QString readRecord(const QString& recordPath, QJsonObject& settings)
{
    struct stat st {};
    if (::lstat(Paths::toNative(recordPath).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return QStringLiteral("it had been replaced by a link");
    QFile f;
    QString error;
    if (!PrivateFiles::openForReading(f, recordPath, &error))
        return QStringLiteral("it couldn’t be read: %1").arg(error);
    if (f.size() > maxRecordBytes)
        return QStringLiteral("it is far larger than such a record can be");
    QJsonParseError parsed{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(maxRecordBytes), &parsed);
    const QJsonValue entries = doc.object().value(kSettings);
    if (parsed.error != QJsonParseError::NoError || !doc.isObject() || !entries.isObject())
        return QStringLiteral("it is incomplete or damaged");
    settings = entries.toObject();
    return {};
}

// Where the record cannot say what a key was, the values a run gives that
// must never outlive it go back to what is safe: demo data off, and setup
// done (a run takes the wizard's pictures by marking setup undone). Acts on
// those of `keys`; gives what it changed, for the user.
QString safeDefaults(const QStringList& keys)
{
    QStringList done;
    UserDefaults& d = UserDefaults::standard();
    if (keys.contains(SettingsKeys::demoModeTypeRaw) &&
        d.value(SettingsKeys::demoModeTypeRaw).toString() != SettingsKeys::Default::demoModeTypeRaw) {
        store(SettingsKeys::demoModeTypeRaw, QVariant(SettingsKeys::Default::demoModeTypeRaw));
        done << QStringLiteral("demo data is turned off");
    }
    if (keys.contains(SettingsKeys::hasCompletedSetup) && !d.value(SettingsKeys::hasCompletedSetup).toBool()) {
        store(SettingsKeys::hasCompletedSetup, QVariant(true));
        done << QStringLiteral("setup is marked as done (“Re-run Setup Wizard” in Settings opens the wizard again)");
    }
    return done.isEmpty() ? QString() : QStringLiteral(" To be safe, %1.").arg(done.join(QStringLiteral(", and ")));
}

} // namespace

QStringList RunSettings::recoverInterrupted(const QString& recordPath)
{
    // A link counts: it stands where the record is, whatever it leads to.
    if (!TreeCopy::entryExists(recordPath))
        return {};
    UserDefaults& d = UserDefaults::standard();
    // Settings that cannot be saved now are put back at a later start.
    if (d.isMemoryOnly())
        return {};
    QJsonObject settings;
    const QString damage = readRecord(recordPath, settings);
    int putBack = 0;
    QStringList notBack;
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        const QJsonObject change = it.value().toObject();
        const Value before = takeFrom(change, kBefore);
        if (!it.value().isObject() || !fitsKey(it.key(), before)) {
            notBack << it.key();
            continue;
        }
        const Value now = currentValue(it.key());
        if (comparable(now) != comparable(takeFrom(change, kRun)) || comparable(now) == comparable(before))
            continue;
        store(it.key(), before);
        ++putBack;
    }
    QStringList lines;
    if (!damage.isEmpty()) {
        lines << QStringLiteral("A screenshot run had been cut short, and its record of your settings could not be "
                                "used (%1), so the settings it had changed could not be put back as they were.")
                         .arg(damage) +
                     safeDefaults({SettingsKeys::demoModeTypeRaw, SettingsKeys::hasCompletedSetup}) +
                     QStringLiteral(" Any other setting the run changed may still hold the run’s value: please "
                                    "check your settings.");
    } else if (!notBack.isEmpty()) {
        lines << QStringLiteral("A screenshot run had been cut short, and the record of some settings it had changed "
                                "is damaged, so these could not be put back: %1.")
                         .arg(notBack.join(QStringLiteral(", "))) +
                     safeDefaults(notBack) + QStringLiteral(" Please check them in Settings.");
    } else if (putBack > 0) {
        lines << QStringLiteral("A screenshot run had been cut short; the settings it had changed are back as they "
                                "were.");
    }
    d.flush();
    // Told once: the record goes whatever it was (a link goes, not what it
    // leads to).
    const PermanentDelete::Report removed = PermanentDelete::remove(recordPath);
    if (!removed.gone())
        Console::line(QStringLiteral("[Screenshots] ") + removed.describe(Paths::fileName(recordPath)));
    for (const QString& line : std::as_const(lines))
        Console::line(QStringLiteral("[Screenshots] ") + line);
    return lines;
}

} // namespace kv
