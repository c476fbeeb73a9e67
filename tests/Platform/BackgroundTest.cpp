#include "Platform/Background.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QProcess>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <thread>
#include <vector>

using namespace kv;

TEST(Background, ResultReachesTheReceiversThreadAsAQueuedCall)
{
    // A receiver on a thread of its own: the result lands there, not on the
    // main thread nor on the worker.
    QThread other;
    other.start();
    QObject receiver;
    receiver.moveToThread(&other);

    QThreadPool pool;
    std::atomic<QThread*> workThread = nullptr;
    std::atomic<QThread*> thenThread = nullptr;
    std::atomic<int> got = 0;
    runInBackground(
        pool, &receiver,
        [&] {
            workThread = QThread::currentThread();
            return 42;
        },
        [&](int value) {
            thenThread = QThread::currentThread();
            got = value;
        });
    pool.waitForDone();
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.load() != 0; }, 20000));
    EXPECT_EQ(got.load(), 42);
    EXPECT_EQ(thenThread.load(), &other);
    EXPECT_NE(workThread.load(), &other);
    EXPECT_NE(workThread.load(), QThread::currentThread());
    other.quit();
    other.wait();
}

TEST(Background, CustomPoolIsWaitedForAndItsResultFlushedWithTheReceiversMetaCalls)
{
    QObject receiver;
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore release;
    QList<int> order;
    runInBackground(
        pool, &receiver,
        [&] {
            release.acquire();
            return 1;
        },
        [&](int v) { order << v; });
    // Work that returns nothing still hands `then` over.
    runInBackground(pool, &receiver, [] {}, [&] { order << 2; });
    EXPECT_EQ(pool.activeThreadCount(), 1);   // the work is on this pool, not the global one
    EXPECT_TRUE(order.isEmpty());
    release.release();
    pool.waitForDone();
    // What a service's wait-for-idle does: its own metacalls, in order.
    QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
    EXPECT_EQ(order, (QList<int>{1, 2}));
}

TEST(Background, NothingReachesAReceiverDestroyedWhileTheWorkRan)
{
    auto receiver = std::make_unique<QObject>();
    QThreadPool pool;
    QSemaphore release;
    QSemaphore posted;
    bool delivered = false;
    const Mailbox mailbox(receiver.get());
    runInBackground(
        pool, receiver.get(),
        [&, mailbox] {
            mailbox.post([&] { delivered = true; });   // progress sent before the end
            posted.release();
            release.acquire();
            mailbox.post([&] { delivered = true; });
            return 1;
        },
        [&](int) { delivered = true; });
    posted.acquire();
    receiver.reset();
    release.release();
    pool.waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);

    // A receiver that never was gets nothing either.
    Mailbox(nullptr).post([&] { delivered = true; });
    runInBackground(pool, nullptr, [] { return 0; }, [&](int) { delivered = true; });
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

TEST(Background, OnlyTheNewestRequestLands)
{
    QObject receiver;
    Latest latest;
    QThreadPool pool;
    QSemaphore firstMayEnd;
    std::atomic<bool> firstSawSuperseded = false;
    QStringList landed;

    const Latest::Ticket first = latest.next();
    runInBackground(
        pool, &receiver,
        [&, first] {
            firstMayEnd.acquire();
            firstSawSuperseded = first.superseded().load();
            return QStringLiteral("first");
        },
        first.ifCurrent([&](const QString& s) { landed << s; }));
    const Latest::Ticket second = latest.next();
    EXPECT_FALSE(first.isCurrent());
    EXPECT_TRUE(second.isCurrent());
    EXPECT_TRUE(latest.current().isCurrent());
    runInBackground(
        pool, &receiver, [] { return QStringLiteral("second"); },
        second.ifCurrent([&](const QString& s) { landed << s; }));
    firstMayEnd.release();
    pool.waitForDone();
    QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
    EXPECT_EQ(landed, QStringList{QStringLiteral("second")});
    EXPECT_TRUE(firstSawSuperseded);   // the worker could have stopped early

    // Superseding without a new request drops the one under way.
    const Latest::Ticket third = latest.next();
    runInBackground(pool, &receiver, [] { return QStringLiteral("third"); },
                    third.ifCurrent([&](const QString& s) { landed << s; }));
    latest.supersede();
    pool.waitForDone();
    QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
    EXPECT_EQ(landed, QStringList{QStringLiteral("second")});
    EXPECT_TRUE(latest.current().isCurrent());
}

TEST(Background, AGoneOwnerSupersedesItsRequest)
{
    auto latest = std::make_unique<Latest>();
    const Latest::Ticket ticket = latest->next();
    latest.reset();
    EXPECT_FALSE(ticket.isCurrent());
    EXPECT_TRUE(ticket.superseded().load());
}

// A question that hangs (a drive that stops answering) is told late after
// the time limit; questions asked meanwhile wait, only the newest is asked
// once the first answers, and its answer clears the late state.
TEST(Background, AHangingDetachedQuestionIsLateAndNothingPilesBehindIt)
{
    QObject owner;
    QSemaphore drive;
    std::atomic<int> asked = 0;
    QList<int> answers;
    int late = 0;
    DetachedQuestion<int> question(
        &owner, 50, [&](const int& answer) { answers << answer; }, [&] { ++late; });
    question.ask([&] {
        ++asked;
        drive.acquire();
        return 1;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return question.isLate(); }, 20000));
    EXPECT_EQ(late, 1);
    for (int n : {2, 3})
        question.ask([&asked, n] {
            ++asked;
            return n;
        });
    QTest::qWait(100);
    EXPECT_EQ(asked.load(), 1) << "no second thread waits on the same drive";
    drive.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 20000));
    EXPECT_EQ(answers, (QList<int>{1, 3}));
    EXPECT_EQ(asked.load(), 2);
    EXPECT_FALSE(question.isLate());
}

TEST(Background, ForkJoinRunsEveryIndexAtOnceAndReturnsAfterAll)
{
    // Each worker waits for all the others to have started: this ends only
    // when every index runs on a thread of its own at the same time.
    constexpr int count = 6;
    QSemaphore started;
    std::vector<std::atomic<int>> ran(count);
    forkJoin(count, [&](int i) {
        started.release();
        started.acquire(count);
        started.release(count);
        ran[size_t(i)]++;
    });
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(ran[size_t(i)].load(), 1) << i;
}

TEST(Background, ParallelForRunsEveryIndexOnceAlsoWhenNested)
{
    std::vector<std::atomic<int>> hits(500);
    parallelFor(50, [&](int outer) {
        parallelFor(10, [&](int inner) { hits[size_t(outer * 10 + inner)]++; });
    });
    for (size_t i = 0; i < hits.size(); ++i)
        ASSERT_EQ(hits[i].load(), 1) << i;
    parallelFor(0, [&](int) { hits[0]++; });
    EXPECT_EQ(hits[0].load(), 1);
}

// Long work of ours fills Qt's global pool, sized as Qt sizes it for one
// core, while a picture is scaled smoothly (as a window draws an icon or a
// thumbnail): Qt Gui splits that over the same pool and waits for it, so
// it must find room there rather than wait for the work to end.
TEST(Background, APictureIsScaledWhileLongWorkFillsTheGlobalPoolOfOneCore)
{
    QThreadPool* const pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    leaveGlobalPoolRoomForPictures();
    QSemaphore workMayEnd;
    runInBackground(*pool, [&] { workMayEnd.acquire(); });
    std::promise<QSize> scaledPromise;
    std::future<QSize> scaled = scaledPromise.get_future();
    std::thread drawing([&] {
        QImage picture(1600, 1600, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::darkCyan);
        scaledPromise.set_value(picture.scaled(900, 700, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).size());
    });
    // Bounded only so that a wait fails the test: the work then ends and
    // the scaling with it.
    const bool whileWorkRan = scaled.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
    workMayEnd.release();
    drawing.join();
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    EXPECT_TRUE(whileWorkRan);
    EXPECT_EQ(scaled.get(), QSize(900, 700));
}

// Work still running when the application object goes (a page drawn, a text
// read for a preview the user just left) ends while the application stands:
// once Qt has begun to tear it down, such work corrupted the heap at exit.
// The helper leaves work on each kind of pool holding on until the
// application goes, and says when each ended (a process ends only once).
TEST(Background, WorkStillRunningAtExitEndsWhileTheApplicationStands)
{
    QProcess helper;
    helper.start(QStringLiteral(KV_BACKGROUND_EXIT_HELPER), {});
    // Bounded only so that a hang fails instead of holding the run.
    ASSERT_TRUE(helper.waitForFinished(120'000));
    const QByteArray out = helper.readAllStandardOutput();
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit) << helper.readAllStandardError().toStdString();
    EXPECT_EQ(helper.exitCode(), 0);
    for (const char* pool : {"the global pool", "a pool of its own", "a picture provider's pool"})
        EXPECT_TRUE(out.contains(QByteArray(pool) + ": ended while the application stood")) << out.toStdString();
}

// Quitting while an administrator's password prompt is up: the prompt
// (pkexec, standing in here for root's own /bin/sh that waits for ever) is
// ended with the application instead of holding its going for up to half an
// hour, whether it ends when asked or only when killed.
TEST(Background, QuittingEndsAnAdministratorPromptStillUp)
{
    struct Case {
        const char* name;
        const char* before;
    };
    for (const Case& c : {Case{"ends when asked", ""}, Case{"ignores the request", "trap '' TERM; "}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString started = dir.filePath("started");
        ASSERT_EQ(::mkfifo(QFile::encodeName(started).constData(), 0600), 0);
        QProcess helper;
        helper.start(QStringLiteral(KV_BACKGROUND_EXIT_HELPER),
                     {"admin", "/bin/sh", "-c", QString::fromLatin1(c.before) + "echo $$ > \"$1\"; exec sleep 100000",
                      "sh", started});
        auto pid = std::async(std::launch::async, [&] {
            QFile f(started);
            return f.open(QIODevice::ReadOnly) ? f.readLine().trimmed().toInt() : 0;
        });
        if (pid.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            const int unblock = ::open(QFile::encodeName(started).constData(), O_WRONLY | O_NONBLOCK);
            if (unblock >= 0)
                ::close(unblock);
            helper.kill();
            helper.waitForFinished();
            FAIL() << "the prompt never started";
        }
        const pid_t prompt = pid.get();
        ASSERT_GT(prompt, 0);
        helper.write("quit\n");
        // Bounded only so that a hang fails instead of holding the run.
        const bool went = helper.waitForFinished(60'000);
        if (!went) {
            ::kill(prompt, SIGKILL);
            helper.kill();
            helper.waitForFinished();
        }
        EXPECT_TRUE(went) << "quitting waited on the prompt";
        EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit) << helper.readAllStandardError().toStdString();
        EXPECT_EQ(helper.exitCode(), 0);
        EXPECT_NE(::kill(prompt, 0), 0) << "the prompt outlived the application";
        EXPECT_EQ(errno, ESRCH);
    }
}
