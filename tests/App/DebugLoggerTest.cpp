#include "Platform/DebugLogger.h"
#include "Platform/Paths.h"
#include "Platform/SystemSound.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QRegularExpression>
#include <QTime>
#include <gtest/gtest.h>
#include <chrono>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QStringList logLines()
{
    QFile f(kv::DebugLogger::logPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.endsWith('\n'));
    text.chop(1);
    return text.split('\n');
}

TEST(DebugLogger, LivesOnTheDesktop)
{
    kvtest::TempHome home;
    EXPECT_EQ(kv::DebugLogger::logPath(), home.path() + "/Desktop/Kestrelvault_Debug_Log.txt");
}

TEST(DebugLogger, CreatesTheFileAndAppendsInCallOrder)
{
    kvtest::TempHome home;
    home.mkdir("Desktop");
    kv::DebugLogger::log("first");
    EXPECT_EQ(logLines().size(), 1);
    kv::DebugLogger::log("second");
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    const QRegularExpression stamped("^\\[[^\\]]+\\] first$");
    EXPECT_TRUE(stamped.match(lines.at(0)).hasMatch()) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).endsWith("] second"));

    // Deleted by the user: the next line starts a new file.
    QFile::remove(kv::DebugLogger::logPath());
    kv::DebugLogger::log("again");
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines().first().endsWith("] again"));
}

TEST(DebugLogger, NothingButARequestWritesTheLog)
{
    // A sound with no audio output to play it on, as on most servers and
    // in many sessions: it says so on standard output, never in a file on
    // the user's Desktop.
    kvtest::TempHome home;
    home.mkdir("Desktop");
    if (!QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "this machine has an audio output, so the sound plays";
    testing::internal::CaptureStdout();
    kv::SystemSound::play("Tink");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(QFile::exists(kv::DebugLogger::logPath()));
    EXPECT_NE(out.find("no audio output"), std::string::npos) << out;
}

TEST(DebugLogger, LineFormat)
{
    const QString line = kv::DebugLogger::formatLine("", QTime(15, 4, 5));
    EXPECT_TRUE(line.startsWith('['));
    EXPECT_TRUE(line.endsWith("] \n"));   // empty message: time, one blank, line feed
    EXPECT_TRUE(line.contains("04") && line.contains("05")) << line.toStdString();
    EXPECT_EQ(kv::DebugLogger::formatLine("a\nb", QTime(1, 2, 3)).count('\n'), 2);
}

TEST(DebugLogger, MissingDesktopLosesTheLineQuietly)
{
    kvtest::TempHome home;
    kv::DebugLogger::log("nowhere to go");
    EXPECT_FALSE(QFile::exists(kv::DebugLogger::logPath()));
}

// A link at the log's name (to another file of the user, or to nothing) is
// never written through: standard error says so once and the lines are
// lost; a named pipe there never holds the caller.
TEST(DebugLogger, ALinkOrAPipeAtTheLogsNameIsNeverWrittenTo)
{
    kvtest::TempHome home;
    home.mkdir("Desktop");
    const QString target = home.writeFile("notes.txt", QByteArray("mine\n"));
    const QString missing = home.path() + "/missing.txt";
    const QString log = kv::DebugLogger::logPath();

    testing::internal::CaptureStderr();
    ASSERT_TRUE(QFile::link(target, log));
    kv::DebugLogger::log("first");
    kv::DebugLogger::log("second");
    QFile::remove(log);
    ASSERT_TRUE(QFile::link(missing, log));
    kv::DebugLogger::log("third");
    const std::string err = testing::internal::GetCapturedStderr();

    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("mine\n"));
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_TRUE(QFileInfo(log).isSymLink());
    const std::string said = "Kestrelvault_Debug_Log.txt is a symbolic link";
    const auto first = err.find(said);
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(said, first + 1), std::string::npos) << "said more than once: " << err;

    // A named pipe, with a reader (it would get the line) and without (the open would wait).
    QFile::remove(log);
    ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
    for (const bool withReader : {false, true}) {
        const int reader = withReader ? ::open(QFile::encodeName(log).constData(), O_RDONLY | O_NONBLOCK) : -1;
        auto logged = std::async(std::launch::async, [] { kv::DebugLogger::log("into a pipe"); });
        if (logged.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
            ADD_FAILURE() << "the log waits on the named pipe";
            const int release = ::open(QFile::encodeName(log).constData(), O_RDONLY | O_NONBLOCK);
            logged.wait();
            ::close(release);
        }
        if (reader >= 0) {
            char buf[64];
            EXPECT_LE(::read(reader, buf, sizeof buf), 0) << "a line went into the pipe";
            ::close(reader);
        }
    }
}

TEST(DebugLogger, LinesFromManyThreadsStayWhole)
{
    kvtest::TempHome home;
    home.mkdir("Desktop");
    const int threads = 8, perThread = 200;
    const QString payload(300, 'x');
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t, &payload] {
            for (int i = 0; i < perThread; ++i)
                kv::DebugLogger::log(QStringLiteral("t%1 n%2 ").arg(t).arg(i) + payload);
        });
    for (auto& w : workers)
        w.join();
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), threads * perThread);
    const QRegularExpression whole("^\\[[^\\]]+\\] t\\d n\\d+ x{300}$");
    for (const QString& l : lines)
        ASSERT_TRUE(whole.match(l).hasMatch()) << l.left(80).toStdString();
}

} // namespace
