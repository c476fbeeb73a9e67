/*
 * Runs one job on a detached thread and lets other threads wait for its end. One shared state
 * links them: the starter sets begun, the job's thread sets done and wakes the waiters. Both waits
 * pass at once when nothing was begun.
 */
#include "Platform/StartupWork.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kv::StartupWork {

namespace {

struct State {
    std::mutex mutex;
    std::condition_variable finished;
    bool begun = false;
    bool done = false;
};

// Never destroyed: the thread may still run as the process exits.
State& state()
{
    static auto* s = new State;
    return *s;
}

} // namespace

void begin(std::function<void()> work)
{
    State& s = state();
    {
        const std::lock_guard lock(s.mutex);
        if (s.begun)
            return;
        // Set before the thread exists, so a waiter arriving now blocks instead of passing as if
        // nothing was begun.
        s.begun = true;
    }
    std::thread([&s, work = std::move(work)] {
        if (work)
            work();
        // Locked only after the job returns; held during it, the lock would keep waitFor() past
        // its limit.
        const std::lock_guard lock(s.mutex);
        s.done = true;
        s.finished.notify_all();
    }).detach();
}

bool waitFor(int ms)
{
    State& s = state();
    std::unique_lock lock(s.mutex);
    return s.finished.wait_for(lock, std::chrono::milliseconds(ms), [&s] { return !s.begun || s.done; });
}

void waitUntilDone()
{
    State& s = state();
    std::unique_lock lock(s.mutex);
    s.finished.wait(lock, [&s] { return !s.begun || s.done; });
}

} // namespace kv::StartupWork
