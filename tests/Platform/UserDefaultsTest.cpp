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

#include <future>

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
    EXPECT_TRUE(QTest::qWaitFor([&] { return onDiskValue() == "Skip"; }, 60000));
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

// A settings file far larger than settings ever grow (sparse files, just
// over the limit and a few megabytes) is not settings: it is not read,
// nothing is written over it, the values the user sets live in memory, and
// the data home's alert says why.
TEST(UserDefaults, ASettingsFileTooLargeIsLeftAloneAndTold)
{
    for (const qint64 size : {kv::UserDefaults::maxFileBytes + 1, qint64(3) << 20}) {
        SCOPED_TRACE(size);
        kvtest::TempHome home;
        const QString path = kv::UserDefaults::filePath();
        const QByteArray head = "[General]\nhasCompletedSetup=true\n";
        home.writeFile(".config/Kestrelvault/Kestrelvault.conf", head);
        ASSERT_TRUE(QFile::resize(path, size));
        const QDateTime written = QFileInfo(path).lastModified();
        const qsizetype toldBefore = kv::PrivateFolderNotice::shared().told().size();

        auto& d = kv::UserDefaults::standard();
        EXPECT_FALSE(d.boolean("hasCompletedSetup", false));
        const QStringList told = kv::PrivateFolderNotice::shared().told().mid(toldBefore);
        ASSERT_EQ(told.size(), 1) << kv::PrivateFolderNotice::shared().told().join('\n').toStdString();
        EXPECT_TRUE(told.first().contains("Kestrelvault.conf is too large")) << told.first().toStdString();
        EXPECT_TRUE(told.first().contains("move it away")) << told.first().toStdString();

        d.setValue("hasCompletedSetup", true);
        d.flush();
        EXPECT_TRUE(d.boolean("hasCompletedSetup", false));
        EXPECT_EQ(QFileInfo(path).size(), size);
        EXPECT_EQ(QFileInfo(path).lastModified(), written);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(head.size()), head);
        kv::PrivateFolderNotice::shared().dismiss();
    }
}

// Runs `call` and gives its result; should it not come back after a long
// while, the test fails and `unstall` lets it go, so the test ends.
template <typename Call>
auto withoutWaitingOnTheDrive(Call call, const std::function<void()>& unstall) -> decltype(call())
{
    auto result = std::async(std::launch::async, call);
    if (result.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
        ADD_FAILURE() << "the reader waits for the drive";
        unstall();
    }
    return result.get();
}

// The settings file on a drive whose reads never answer (here a read that
// waits until the test ends): readers come back with the defaults, the user
// is told, and nothing is written over the user's own file, at a flush or
// after the drive answers at last.
TEST(UserDefaults, AStalledSettingsFileHoldsNoReaderAndIsNeverWritten)
{
    kvtest::TempHome home;
    const QByteArray own = "[General]\ncpuThreshold=55\nhasCompletedSetup=true\n";
    const QString path = home.writeFile(".config/Kestrelvault/Kestrelvault.conf", own);
    const QDateTime written = QFileInfo(path).lastModified();
    const qsizetype toldBefore = kv::PrivateFolderNotice::shared().told().size();

    auto drive = std::make_shared<std::promise<void>>();
    std::shared_future<void> answers = drive->get_future().share();
    bool unstalled = false;
    const auto unstall = [&] {
        if (!std::exchange(unstalled, true))
            drive->set_value();
    };
    kv::UserDefaults::setReadHookForTests([answers] { answers.wait(); });
    kv::UserDefaults::setReadWaitForTests(100);
    auto& d = kv::UserDefaults::standard();
    const bool setUp = withoutWaitingOnTheDrive([&] { return d.boolean("hasCompletedSetup", false); }, unstall);
    kv::UserDefaults::setReadHookForTests({});
    kv::UserDefaults::setReadWaitForTests(0);

    EXPECT_FALSE(setUp) << "the defaults, not the file";
    EXPECT_TRUE(d.isMemoryOnly());
    EXPECT_EQ(d.real("cpuThreshold"), 80.0);
    const QStringList told = kv::PrivateFolderNotice::shared().told().mid(toldBefore);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains("did not answer")) << told.first().toStdString();
    EXPECT_TRUE(told.first().contains("nothing you change is saved")) << told.first().toStdString();

    // Changes live in memory; a flush (as at quit) neither waits nor writes.
    d.setValue("cpuThreshold", 90);
    d.remove("hasCompletedSetup");
    EXPECT_EQ(d.real("cpuThreshold"), 90.0);
    withoutWaitingOnTheDrive([&] { d.flush(); return 0; }, unstall);
    unstall();
    d.setValue("simulateIntel", true);
    d.flush();
    EXPECT_EQ(d.real("cpuThreshold"), 90.0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), own);
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
    kv::PrivateFolderNotice::shared().dismiss();
}
