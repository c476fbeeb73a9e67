// The settings key table as QML sees it: a DefaultsKey without a default of
// its own reads what the C++ readers read, and no QML file writes a default
// of a key the table holds.
#include "App/QmlRegistration.h"
#include "Platform/SettingsKeys.h"
#include "Platform/UserDefaults.h"
#include "support/TempHome.h"

#include <QDirIterator>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Walks the whole table with a new DefaultsKey per entry, so nothing read for one key can carry
// over to the next.
TEST(DefaultsKeyQml, ReadsTheTableDefaultAsCppDoes)
{
    kvtest::TempHome home;
    // Comes before setData, which compiles text that imports Kestrelvault.Core.
    kv::registerQmlTypes();
    QQmlEngine engine;
    QQmlComponent c(&engine);
    c.setData("import QtQuick\nimport Kestrelvault.Core\nDefaultsKey {}\n", QUrl("qrc:/test/DefaultsKey.qml"));
    auto& d = kv::UserDefaults::standard();
    for (const kv::SettingsKeys::Entry& e : kv::SettingsKeys::all()) {
        std::unique_ptr<QObject> key(c.create());
        ASSERT_TRUE(key) << c.errorString().toStdString();
        key->setProperty("key", e.key);
        const QVariant qml = key->property("value");
        // The type of the table's default picks the C++ reader to compare with. A plain Int is not
        // LongLong and would be compared as text.
        switch (e.defaultValue.typeId()) {
        case QMetaType::Bool: EXPECT_EQ(qml.toBool(), d.boolean(e.key)) << e.key.toStdString(); break;
        case QMetaType::LongLong: EXPECT_EQ(qml.toLongLong(), d.integer(e.key)) << e.key.toStdString(); break;
        case QMetaType::Double: EXPECT_EQ(qml.toDouble(), d.real(e.key)) << e.key.toStdString(); break;
        default: EXPECT_EQ(qml.toString(), d.string(e.key)) << e.key.toStdString(); break;
        }
        // The conversions above are lenient: a string "1" also reads as true. This demands the
        // same type as well as an equal value.
        EXPECT_EQ(qml.typeId(), e.defaultValue.typeId()) << e.key.toStdString();
    }
    // A write from C++ reaches the QML side at once.
    std::unique_ptr<QObject> up(c.create());
    up->setProperty("key", QStringLiteral("flickdeckActionUp"));
    EXPECT_EQ(up->property("value").toString(), "Tetherfold");
    d.setValue("flickdeckActionUp", QStringLiteral("Skip"));
    EXPECT_EQ(up->property("value").toString(), "Skip");
    // Given another key, it follows that key alone.
    up->setProperty("key", QStringLiteral("flickdeckActionDown"));
    // Attached after the key has changed, so that change is not counted. The counts are read with
    // no event loop in between, so valueChanged has to come within setValue.
    QSignalSpy changes(up.get(), SIGNAL(valueChanged()));
    d.setValue("flickdeckActionUp", QStringLiteral("Tidyloom"));
    EXPECT_EQ(changes.count(), 0);
    d.setValue("flickdeckActionDown", QStringLiteral("Skip"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(up->property("value").toString(), "Skip");
}

// Searches the text of the embedded QML files instead of running them.
TEST(DefaultsKeyQml, NoViewRepeatsATableDefault)
{
    kv::registerQmlTypes();
    const QRegularExpression block(R"re(DefaultsKey\s*\{([^}]*)\})re");
    const QRegularExpression keyName(R"re(key:\s*SettingsKey\.(\w+))re");
    int files = 0;
    QDirIterator it(":/Kestrelvault", {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ++files;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = block.globalMatch(text); m.hasNext();) {
            const QString body = m.next().captured(1);
            const QString key = keyName.match(body).captured(1);
            // A key the table does not hold may bring its own default.
            if (kv::SettingsKeys::defaultFor(key).isValid())
                EXPECT_FALSE(body.contains("defaultValue")) << f.fileName().toStdString() << ": " << key.toStdString();
        }
    }
    // A wrong resource path would give no files and no failures, so a minimum count is required.
    EXPECT_GT(files, 50);
}

} // namespace
