#include "Platform/Settings.h"
#include "Platform/SettingsKeys.h"
#include "Platform/UserDefaults.h"
#include "support/TempHome.h"

#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace {

using kv::Settings;

// A value unlike the default of each type, so a write is a change.
template <typename T> T otherThan(const T& v);
template <> bool otherThan(const bool& v) { return !v; }
template <> qint64 otherThan(const qint64& v) { return v + 3; }
template <> double otherThan(const double& v) { return v + 12.5; }
// Commas and quotes: the settings file must give the text back as one string.
template <> QString otherThan(const QString& v) { return v + QStringLiteral(" \"x\", y=1"); }

struct Row {
    QString key;
    QVariant defaultValue;                                // as the typed getter gives it on a fresh home
    std::function<QVariant()> get;
    std::function<QVariant()> changedValue;               // sets a value unlike the default; gives it back
    std::function<QMetaObject::Connection(int*)> countChanges;
};

std::vector<Row> rows()
{
    std::vector<Row> out;
#define KV_ROW(name, setter, type, value)                                                                              \
    static_assert(std::is_same_v<decltype(Settings::shared().name()), type>);                                         \
    out.push_back(Row{                                                                                                 \
        kv::SettingsKeys::name, QVariant::fromValue<type>(kv::SettingsKeys::Default::name),                            \
        [] { return QVariant::fromValue<type>(Settings::shared().name()); },                                           \
        [] {                                                                                                           \
            const type v = otherThan<type>(kv::SettingsKeys::Default::name);                                         \
            Settings::shared().setter(v);                                                                              \
            return QVariant::fromValue<type>(v);                                                                       \
        },                                                                                                             \
        [](int* n) { return QObject::connect(&Settings::shared(), &Settings::name##Changed, [n] { ++*n; }); }});
    KV_SETTINGS_KEYS(KV_ROW)
#undef KV_ROW
    return out;
}

// Every typed getter gives the key table's default on a fresh home (the value
// untyped readers and the views take), and gives back what its setter wrote,
// both at once and after the values were read again from the file.
TEST(Settings, EveryKeyReadsItsDefaultAndRoundTripsThroughTheFile)
{
    const std::vector<Row> table = rows();
    ASSERT_EQ(table.size(), size_t(kv::SettingsKeys::all().size()));
    kvtest::TempHome home;
    QList<QVariant> written;
    for (const Row& r : table) {
        SCOPED_TRACE(r.key.toStdString());
        EXPECT_EQ(r.get(), kv::SettingsKeys::defaultFor(r.key));
        EXPECT_EQ(r.get(), r.defaultValue);
        written.append(r.changedValue());
        EXPECT_EQ(r.get(), written.last());
        EXPECT_NE(r.get(), r.defaultValue);
    }
    kv::UserDefaults::standard().flush();
    {
        // Another home: every key reads its default again...
        kvtest::TempHome other;
        for (const Row& r : table)
            EXPECT_EQ(r.get(), r.defaultValue) << r.key.toStdString();
    }
    // ...and back home the values come from the file.
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i].get(), written[int(i)]) << table[i].key.toStdString();
}

// A key that holds something of the wrong kind reads as its default.
TEST(Settings, UnreadableValuesReadAsTheDefault)
{
    kvtest::TempHome home;
    auto& d = kv::UserDefaults::standard();
    d.setValue(kv::SettingsKeys::tetherfoldEnabled, QStringLiteral("maybe"));
    d.setValue(kv::SettingsKeys::cpuThreshold, QStringLiteral("eighty"));
    d.setValue(kv::SettingsKeys::wizardCurrentStep, QStringLiteral("2nd"));
    EXPECT_TRUE(Settings::shared().tetherfoldEnabled());
    EXPECT_EQ(Settings::shared().cpuThreshold(), 80.0);
    EXPECT_EQ(Settings::shared().wizardCurrentStep(), 0);
}

// Each change of a key emits that key's signal once and no other key's, by
// whichever path the value was written; writing the same value again or
// touching a key outside the table emits nothing.
TEST(Settings, ChangeSignalFiresOncePerChangeOfItsOwnKey)
{
    const std::vector<Row> table = rows();
    kvtest::TempHome home;
    std::vector<int> counts(table.size(), 0);
    std::vector<QMetaObject::Connection> connections;
    for (size_t i = 0; i < table.size(); ++i)
        connections.push_back(table[i].countChanges(&counts[i]));

    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].key.toStdString());
        const QVariant v = table[i].changedValue();
        kv::UserDefaults::standard().setValue(table[i].key, v);   // the same value, untyped
        for (size_t j = 0; j < table.size(); ++j)
            EXPECT_EQ(counts[j], j <= i ? 1 : 0) << table[j].key.toStdString();
    }
    kv::UserDefaults::standard().setValue(QStringLiteral("notInTheTable"), true);
    kv::UserDefaults::standard().setValue(kv::SettingsKeys::routingRules, QStringLiteral("[]"));
    // Removing a key is a change too; writing through UserDefaults is seen.
    kv::UserDefaults::standard().remove(kv::SettingsKeys::cpuThreshold);
    kv::UserDefaults::standard().setValue(kv::SettingsKeys::tetherfoldTarget, QStringLiteral("/elsewhere"));
    for (size_t j = 0; j < table.size(); ++j) {
        const bool touched = table[j].key == kv::SettingsKeys::cpuThreshold ||
                             table[j].key == kv::SettingsKeys::tetherfoldTarget;
        EXPECT_EQ(counts[j], touched ? 2 : 1) << table[j].key.toStdString();
    }
    for (const auto& c : connections)
        QObject::disconnect(c);
}

TEST(Settings, ChangeSignalIsFoundByKey)
{
    EXPECT_EQ(Settings::changeSignal(kv::SettingsKeys::smartRenameFormat),
              QMetaMethod::fromSignal(&Settings::smartRenameFormatChanged));
    EXPECT_FALSE(Settings::changeSignal(kv::SettingsKeys::routingRules).isValid());
    EXPECT_FALSE(Settings::changeSignal(QStringLiteral("nonsense")).isValid());
}

// A write from a worker thread reaches every receiver on the main thread
// through its event loop, even one connected directly (as QML's bindings
// are): none runs on the writing thread.
TEST(Settings, ChangeFromAnotherThreadReachesTheReceiversThread)
{
    kvtest::TempHome home;
    QObject receiver;
    Qt::HANDLE seenOn = nullptr;
    Qt::HANDLE directSeenOn = nullptr;
    const auto queued = QObject::connect(&Settings::shared(), &Settings::monitoringEnabledChanged, &receiver,
                                         [&] { seenOn = QThread::currentThreadId(); });
    const auto direct = QObject::connect(&Settings::shared(), &Settings::monitoringEnabledChanged,
                                         [&] { directSeenOn = QThread::currentThreadId(); });
    std::unique_ptr<QThread> worker(QThread::create([] { Settings::shared().setMonitoringEnabled(false); }));
    worker->start();
    worker->wait();
    EXPECT_EQ(seenOn, nullptr);
    EXPECT_EQ(directSeenOn, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(seenOn, QThread::currentThreadId());
    EXPECT_EQ(directSeenOn, QThread::currentThreadId());
    QObject::disconnect(queued);
    QObject::disconnect(direct);
}

} // namespace
