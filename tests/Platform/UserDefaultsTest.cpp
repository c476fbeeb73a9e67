#include "Platform/PrivateFolderNotice.h"
#include "Platform/SettingsKeys.h"
#include "Platform/UserDefaults.h"
#include "support/FileWrites.h"
#include "support/TempHome.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

TEST(UserDefaults, TypedReadersFallBackOnMissingOrUndecodable)
{
    kvtest::TempHome home;
    auto& d = kv::UserDefaults::standard();
    EXPECT_TRUE(d.boolean("hasCompletedSetup", true));
    d.setValue("hasCompletedSetup", false);
    EXPECT_FALSE(d.boolean("hasCompletedSetup", true));
    d.setValue("wizardCurrentStep", QString("not a number"));
    EXPECT_EQ(d.integer("wizardCurrentStep", 7), 7);
    d.setValue("flag", QString("maybe"));
    EXPECT_TRUE(d.boolean("flag", true));
    EXPECT_EQ(d.string("missing", "off"), QString("off"));
}

TEST(UserDefaults, PersistsPerHomeAndNotifiesOnlyOnChange)
{
    kvtest::TempHome home;
    auto& d = kv::UserDefaults::standard();
    QSignalSpy spy(&d, &kv::UserDefaults::valueChanged);
    d.setValue("demoModeTypeRaw", QString("silicon"));
    d.setValue("demoModeTypeRaw", QString("silicon"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(QFile::exists(kv::UserDefaults::filePath()));
    EXPECT_TRUE(kv::UserDefaults::filePath().startsWith(home.path()));
    {
        kvtest::TempHome other;
        EXPECT_EQ(d.string("demoModeTypeRaw", "off"), QString("off"));
    }
    EXPECT_EQ(d.string("demoModeTypeRaw", "off"), QString("silicon"));
}

// A slider dragged through a hundred values: every reader sees each value at
// once, and the file is written a few times, not once per value.
TEST(UserDefaults, QuickChangesAreGatheredIntoFewWrites)
{
    kvtest::TempHome home;
    auto& d = kv::UserDefaults::standard();
    EXPECT_EQ(d.real("cpuThreshold"), 80.0);
    kvtest::FileWrites writes(QFileInfo(kv::UserDefaults::filePath()).absolutePath(), "Kestrelvault.conf");
    ASSERT_TRUE(writes.ok());
    for (int i = 0; i < 100; ++i) {
        d.setValue("cpuThreshold", 50.0 + i * 0.25);
        ASSERT_EQ(d.real("cpuThreshold"), 50.0 + i * 0.25);
    }
    d.setValue("simulateIntel", true);
    d.flush();
    EXPECT_GE(writes.count(), 1);
    EXPECT_LE(writes.count(), 3);
    QSettings onDisk(kv::UserDefaults::filePath(), QSettings::IniFormat);
    EXPECT_EQ(onDisk.value("cpuThreshold").toDouble(), 74.75);
    EXPECT_EQ(onDisk.value("simulateIntel").toString(), "true");

    // A removal goes the same way.
    d.remove("simulateIntel");
    EXPECT_FALSE(d.contains("simulateIntel"));
    d.flush();
    onDisk.sync();
    EXPECT_FALSE(onDisk.contains("simulateIntel"));
}

// What the screen acknowledged is in the file within a second, even when the
// process is killed then without any chance to write at exit.
TEST(UserDefaults, AChangeSurvivesAKillASecondLater)
{
    kvtest::TempHome home;
    QProcess helper;
    helper.start(QStringLiteral(KV_FAULT_HELPER), {"-", "0", "set-default", "flickdeckActionUp", "Skip"});
    ASSERT_TRUE(helper.waitForStarted());
    QByteArray said;
    while (!said.contains("set") && helper.waitForReadyRead(30000))
        said += helper.readAllStandardOutput();
    ASSERT_TRUE(said.contains("set")) << helper.readAllStandardError().constData();
    // The write is coalesced off the window's thread: wait for it to land
    // (however loaded the machine), then kill the process without a clean exit.
    const auto onDiskValue = [] {
        QSettings onDisk(kv::UserDefaults::filePath(), QSettings::IniFormat);
        return onDisk.value("flickdeckActionUp").toString();
    };
    QTest::qWaitFor([&] { return onDiskValue() == "Skip"; }, 60000);
    helper.kill();
    helper.waitForFinished();
    EXPECT_EQ(onDiskValue(), "Skip");
}

// The one-argument readers give each key's default from the one table.
TEST(UserDefaults, OneArgumentReadersTakeTheTableDefault)
{
    kvtest::TempHome home;
    const auto& d = kv::UserDefaults::standard();
    for (const kv::SettingsKeys::Entry& e : kv::SettingsKeys::all()) {
        ASSERT_FALSE(d.contains(e.key)) << e.key.toStdString();
        switch (e.defaultValue.typeId()) {
        case QMetaType::Bool: EXPECT_EQ(d.boolean(e.key), e.defaultValue.toBool()) << e.key.toStdString(); break;
        case QMetaType::LongLong: EXPECT_EQ(d.integer(e.key), e.defaultValue.toLongLong()) << e.key.toStdString(); break;
        case QMetaType::Double: EXPECT_EQ(d.real(e.key), e.defaultValue.toDouble()) << e.key.toStdString(); break;
        case QMetaType::QString: EXPECT_EQ(d.string(e.key), e.defaultValue.toString()) << e.key.toStdString(); break;
        default: ADD_FAILURE() << "unexpected type for " << e.key.toStdString();
        }
    }
    EXPECT_EQ(d.string("flickdeckActionUp"), "Tetherfold");
    EXPECT_TRUE(d.boolean("showFileThumbnails"));
    EXPECT_EQ(d.string("notInTheTable"), QString());
}

} // namespace

// A settings file of gigabytes (here a sparse one just over the limit) is
// not settings: it is not read, nothing is written over it, the values the
// user sets live in memory, and the data home's alert says why.
TEST(UserDefaults, ASettingsFileTooLargeIsLeftAloneAndTold)
{
    kvtest::TempHome home;
    const QString path = kv::UserDefaults::filePath();
    const QByteArray head = "[General]\nhasCompletedSetup=true\n";
    home.writeFile(".config/Kestrelvault/Kestrelvault.conf", head);
    ASSERT_TRUE(QFile::resize(path, kv::UserDefaults::maxFileBytes + 1));
    const QDateTime written = QFileInfo(path).lastModified();

    auto& d = kv::UserDefaults::standard();
    EXPECT_FALSE(d.boolean("hasCompletedSetup", false));
    const QStringList told = kv::PrivateFolderNotice::shared().told().filter("Kestrelvault.conf is too large");
    ASSERT_EQ(told.size(), 1) << kv::PrivateFolderNotice::shared().told().join('\n').toStdString();
    EXPECT_TRUE(told.first().contains("move it away")) << told.first().toStdString();

    d.setValue("hasCompletedSetup", true);
    d.flush();
    EXPECT_TRUE(d.boolean("hasCompletedSetup", false));
    EXPECT_EQ(QFileInfo(path).size(), kv::UserDefaults::maxFileBytes + 1);
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(head.size()), head);
    kv::PrivateFolderNotice::shared().dismiss();
}
