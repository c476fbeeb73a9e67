// The application started while one of its folders, or the drive a linked
// item's copy lies on, stops answering one kind of file-system call. The
// drive is stood for by the guard of support/open_guard.cpp, which never
// answers such a call (its thread waits until the program ends), so nothing
// is mounted. The window must come up and answer all the same: the copy's
// single-instance socket is served only by the window's thread once its
// event loop runs, which is after the main window was loaded and shown.
#include "Linking/LinkRegistryStore.h"
#include "Platform/SingleInstance.h"
#include "support/TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct Stall {
    const char* kind;    // the guard's kind of call
    const char* place;   // settings, data, cache, trash or drive
};

class StalledDrive : public testing::TestWithParam<Stall> {
protected:
    kvtest::TempHome home;
    QTemporaryDir driveDir;
    QString drive;
    QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");

    void SetUp() override
    {
        drive = QFileInfo(driveDir.path()).canonicalFilePath();
        const QString runtime = home.mkdir(".run");
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        home.writeFile(".config/Kestrelvault/Kestrelvault.conf", "[General]\nhasCompletedSetup=true\n");
        home.writeFile(".cache/Kestrelvault/listings/a", "x");
        home.writeFile(".local/share/Trash/files/old.txt", "old");
        home.writeFile(".local/share/Trash/info/old.txt.trashinfo",
                       "[Trash Info]\nPath=/old.txt\nDeletionDate=2024-01-01T00:00:00\n");
        // An item moved to the drive and linked back, as the registry knows it.
        QFile copy(drive + "/Film.mov");
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(QByteArray(4096, 'f'));
        copy.close();
        home.mkdir("Movies");
        ASSERT_TRUE(QFile::link(copy.fileName(), home.path() + "/Movies/Film.mov"));
        kv::LinkedFile row;
        row.id = QUuid::createUuid();
        row.fileName = "Film.mov";
        row.originalPath = home.path() + "/Movies/Film.mov";
        row.destinationPath = copy.fileName();
        row.fileSize = 4096;
        row.mediaType = "Video";
        row.setDateLinked(QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(kv::LinkRegistryStore::update([&row](QList<kv::LinkedFile>& rows) { rows << row; }).ok());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", savedRuntime); }

    QString folderOf(const QString& place) const
    {
        const QString root = QFileInfo(home.path()).canonicalFilePath();
        if (place == "settings")
            return root + "/.config/Kestrelvault";
        if (place == "data")
            return root + "/.local/share/Kestrelvault";
        if (place == "cache")
            return root + "/.cache/Kestrelvault";
        if (place == "trash")
            return root + "/.local/share/Trash";
        return drive;
    }

    // Whether the running copy's window thread answers a request on its
    // socket (a hand-over it does not expect, which it answers "no").
    static bool answers()
    {
        QLocalSocket socket;
        socket.connectToServer(kv::SingleInstance::serverName());
        if (!socket.waitForConnected(200))
            return false;
        socket.write("handover none\n");
        socket.waitForBytesWritten(200);
        while (!socket.canReadLine())
            if (!socket.waitForReadyRead(200))
                return false;
        return socket.readLine().trimmed() == "no";
    }

    struct Launch {
        qint64 answeredAfter = -1;   // ms from the start; -1 without an answer in time
        bool answersLater = false;
        QStringList held;
        QString output;
    };
    // Starts the application under the guard, holding `hold` ("kind:folder"),
    // and asks it until it answers or `limitMs` passes.
    Launch launch(const QString& hold, qint64 limitMs)
    {
        const QString log = home.path() + "/.run/guard.log";
        QFile::remove(log);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KV_OPEN_GUARD_HOLD", hold);
        env.insert("KV_OPEN_GUARD_LOG", log);
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        app.start(KV_OPEN_GUARD, {KV_APPLICATION});
        Launch out;
        if (!app.waitForStarted())
            return out;
        while (clock.elapsed() < limitMs && app.state() == QProcess::Running) {
            if (answers()) {
                out.answeredAfter = clock.elapsed();
                break;
            }
            QThread::msleep(50);
        }
        // Asked again: the thread still answers once the start's work is through.
        out.answersLater = out.answeredAfter >= 0 && answers();
        app.kill();
        app.waitForFinished();
        out.output = QString::fromLocal8Bit(app.readAll());
        QFile f(log);
        if (f.open(QIODevice::ReadOnly))
            out.held = QString::fromUtf8(f.readAll()).split('\n').filter(QRegularExpression("^held "));
        return out;
    }
};

TEST_P(StalledDrive, TheWindowComesUpAndAnswers)
{
    // The same start, watched the same way with nothing held, first: what
    // this machine's load makes of a start. The bound is for a hang only.
    const QString kind = QString::fromLatin1(GetParam().kind);
    const Launch plain = launch(kind + ":" + QFileInfo(home.path()).canonicalFilePath() + "/.nothing", 120'000);
    ASSERT_GE(plain.answeredAfter, 0) << plain.output.toStdString();
    // With every call of its kind held, the window never came up at all.
    const qint64 limit = plain.answeredAfter + 5'000 * KV_TEST_TIMEOUT_SCALE;
    const Launch stalled = launch(kind + ":" + folderOf(GetParam().place), limit);
    EXPECT_GE(stalled.answeredAfter, 0) << "no answer within " << limit << " ms; held:\n"
                                        << stalled.held.join('\n').toStdString() << "\n"
                                        << stalled.output.toStdString();
    EXPECT_TRUE(stalled.answersLater);
    std::printf("[ window ] %s under %s: answered after %lld ms (%lld ms with nothing held), %lld calls held\n",
                GetParam().kind, GetParam().place, static_cast<long long>(stalled.answeredAfter),
                static_cast<long long>(plain.answeredAfter), static_cast<long long>(stalled.held.size()));
}

std::vector<Stall> everyStall()
{
    std::vector<Stall> out;
    for (const char* kind : {"open", "stat", "readdir", "statfs"})
        for (const char* place : {"settings", "data", "cache", "trash", "drive"})
            out.push_back({kind, place});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Each, StalledDrive, testing::ValuesIn(everyStall()),
                         [](const testing::TestParamInfo<Stall>& info) {
                             return std::string(info.param.kind) + "_" + info.param.place;
                         });

} // namespace
