#pragma once

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace kv {

// Hands callables from any thread to `receiver`'s thread, each as a queued
// call to the receiver, so sendPostedEvents(receiver, QEvent::MetaCall)
// flushes them. Nothing is delivered once the receiver is gone, and a post
// never reaches a receiver being destroyed: the destruction waits for a post
// under way and later posts see the receiver gone. Made on the receiver's
// thread; copies may post from any thread.
class Mailbox {
public:
    explicit Mailbox(QObject* receiver) : m_link(std::make_shared<Link>())
    {
        if (!receiver)
            return;
        m_link->receiver = receiver;
        m_link->alive = receiver;
        m_link->destroyed = QObject::connect(receiver, &QObject::destroyed, [weak = std::weak_ptr<Link>(m_link)] {
            if (const std::shared_ptr<Link> link = weak.lock()) {
                const QMutexLocker lock(&link->mutex);
                link->receiver = nullptr;
            }
        });
    }

    template <typename F>
    void post(F f) const
    {
        const QMutexLocker lock(&m_link->mutex);
        if (!m_link->receiver)
            return;
        QMetaObject::invokeMethod(
            m_link->receiver,
            [alive = m_link->alive, f = std::move(f)]() mutable {
                if (alive)
                    f();
            },
            Qt::QueuedConnection);
    }

private:
    struct Link {
        ~Link() { QObject::disconnect(destroyed); }
        QMutex mutex;
        QObject* receiver = nullptr;   // cleared, under the mutex, when it is destroyed
        QPointer<QObject> alive;
        QMetaObject::Connection destroyed;
    };
    std::shared_ptr<Link> m_link;
};

// Work of ours ends while the application object still stands. Qt waits for
// its global pool only deep inside the application's destructor, after the
// GUI's own parts (application fonts, palette, clipboard) are gone, and for
// other pools not at all, so work still running then (a page drawn or a
// picture read for a preview just left) ran on into what was being torn
// down, and the heap could break at exit. So as the application object
// begins to go (in a post routine, before Qt tears down anything of its
// own), the global pool and every WorkerPool are waited for, and
// applicationGoing() turns true so that long work may stop early.
bool applicationGoing();

// A thread pool of one's own (a pool other work must not queue behind, or
// one its owner waits for), waited for with the global pool as above.
class WorkerPool : public QThreadPool {
public:
    explicit WorkerPool(QObject* parent = nullptr);
    ~WorkerPool() override;
};

// Qt Gui scales and converts big pictures on Qt's global pool and waits for
// them on the thread that draws, the window's included; our own long work
// (scans, searches) runs on that pool too. With one thread per core, as Qt
// sizes it, a machine of one or two cores froze the window for as long as
// that work filled the pool. Gives the pool room for a few threads more
// than such work takes at once; called once at start.
void leaveGlobalPoolRoomForPictures();

namespace detail {
// Arranges the wait above for the application object of the moment, once.
void watchApplication();
} // namespace detail

// Runs `work` on `pool`, then hands its result to `then` on `receiver`'s
// thread, unless the receiver is gone by then (see Mailbox).
template <typename Work, typename Then>
void runInBackground(QThreadPool& pool, QObject* receiver, Work work, Then then)
{
    detail::watchApplication();
    const Mailbox mailbox(receiver);
    (void)QtConcurrent::run(&pool, [mailbox, work = std::move(work), then = std::move(then)]() mutable {
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            work();
            mailbox.post(std::move(then));
        } else {
            mailbox.post([then = std::move(then), result = work()]() mutable { then(std::move(result)); });
        }
    });
}

// The same on the global thread pool.
template <typename Work, typename Then>
void runInBackground(QObject* receiver, Work work, Then then)
{
    runInBackground(*QThreadPool::globalInstance(), receiver, std::move(work), std::move(then));
}

// For a question a drive may never answer (a stat, a directory read or a
// mount question on a stalled network or user-space file system): `work`
// runs on a thread of its own that nothing waits for, not even the exit, and
// its result, should it come, lands in `then` as above. The caller bounds its
// own wait (a timer) and asks no more of that drive while a question is out.
template <typename Work, typename Then>
void runDetached(QObject* receiver, Work work, Then then)
{
    const Mailbox mailbox(receiver);
    std::thread([mailbox, work = std::move(work), then = std::move(then)]() mutable {
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            work();
            mailbox.post(std::move(then));
        } else {
            mailbox.post([then = std::move(then), result = work()]() mutable { then(std::move(result)); });
        }
    }).detach();
}

// One question at a time to what may never answer (runDetached): while one
// is out, a new one is kept (the newest only) and asked once the first is
// answered, so threads never pile up behind a drive that stalls. An answer
// lands in `answered`; `late` runs when none came within `waitMs`, and the
// answer may still come after it. Used on its owner's thread.
template <typename Answer>
class DetachedQuestion {
public:
    DetachedQuestion(QObject* owner, int waitMs, std::function<void(const Answer&)> answered,
                     std::function<void()> late)
        : m_owner(owner), m_answered(std::move(answered))
    {
        m_limit.setSingleShot(true);
        m_limit.setInterval(waitMs);
        QObject::connect(&m_limit, &QTimer::timeout, owner, [this, late = std::move(late)] {
            m_late = true;
            late();
        });
    }

    void ask(std::function<Answer()> question)
    {
        if (m_out) {
            m_next = std::move(question);
            return;
        }
        m_out = true;
        m_limit.start();
        runDetached(m_owner, std::move(question), [this](Answer answer) {
            m_out = false;
            m_late = false;
            m_limit.stop();
            m_answered(answer);
            if (std::function<Answer()> next = std::exchange(m_next, {}))
                ask(std::move(next));
        });
    }
    // No answer came within the time limit, nor since.
    bool isLate() const { return m_late; }

private:
    QObject* m_owner;
    std::function<void(const Answer&)> m_answered;
    std::function<Answer()> m_next;
    QTimer m_limit;
    bool m_out = false;
    bool m_late = false;
};

// Runs `work` on `pool` for work that reports what it finds itself (through
// a Mailbox of its own) and is waited for by nobody.
template <typename Work>
void runInBackground(QThreadPool& pool, Work work)
{
    detail::watchApplication();
    (void)QtConcurrent::run(&pool, std::move(work));
}

// Fork and join: runs work(0) on the calling thread and work(1) …
// work(count - 1) each on a thread of its own, all at the same time (one may
// wait for another), and returns when every one has returned. Nothing
// outlives the call and nothing is posted back. The threads are its own, so
// a worker of a pool may call it without waiting on its own pool.
template <typename Work>
void forkJoin(int count, Work&& work)
{
    if (count <= 0)
        return;
    std::vector<std::thread> threads;
    threads.reserve(size_t(count - 1));
    for (int i = 1; i < count; ++i)
        threads.emplace_back([&work, i] { work(i); });
    work(0);
    for (std::thread& t : threads)
        t.join();
}

// Runs work(i) for every i in [0, count), spread over at most one thread
// per core (forkJoin), each taking the next index until none is left; returns
// when all have run.
template <typename Work>
void parallelFor(int count, Work&& work)
{
    if (count <= 0)
        return;
    const int threads = std::min(count, std::max(1, int(std::thread::hardware_concurrency())));
    std::atomic<int> next{0};
    forkJoin(threads, [&](int) {
        for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;)
            work(i);
    });
}

// Tells the newest request from those it replaced: next() starts a request
// and supersedes the one before. A ticket says whether its request is still
// the newest; the owner's thread asks isCurrent(), a worker may poll
// superseded() to stop early. The Latest itself is used on one thread.
class Latest {
public:
    class Ticket {
    public:
        bool isCurrent() const { return !m_superseded->load(); }
        const std::atomic<bool>& superseded() const { return *m_superseded; }

        // `f`, called only while this ticket's request is the newest.
        template <typename F>
        auto ifCurrent(F f) const
        {
            return [ticket = *this, f = std::move(f)](auto&&... args) mutable {
                if (ticket.isCurrent())
                    f(std::forward<decltype(args)>(args)...);
            };
        }

    private:
        friend class Latest;
        explicit Ticket(std::shared_ptr<std::atomic<bool>> flag) : m_superseded(std::move(flag)) {}
        std::shared_ptr<std::atomic<bool>> m_superseded;
    };

    Latest() = default;
    Latest(const Latest&) = delete;
    Latest& operator=(const Latest&) = delete;
    // Work still under way may stop: nobody takes its result.
    ~Latest() { m_current->store(true); }

    Ticket current() const { return Ticket(m_current); }
    Ticket next()
    {
        supersede();
        return current();
    }
    // Drops the current request without starting another.
    void supersede()
    {
        m_current->store(true);
        m_current = std::make_shared<std::atomic<bool>>(false);
    }

private:
    std::shared_ptr<std::atomic<bool>> m_current = std::make_shared<std::atomic<bool>>(false);
};

} // namespace kv
