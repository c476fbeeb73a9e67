#pragma once

#include "Files/FaultHook.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kvtest {

// Holds every file operation that reaches the fault point `point` until
// release(), counting them and noting whether one ran on the thread that
// made the gate (the window's). Each hold is bounded, so that work left on
// the window's thread cannot hang the suite; the gate then reports it.
class FaultGate {
public:
    struct State {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        std::atomic<int> reached = 0;
        std::atomic<bool> onWindowThread = false;
    };

    explicit FaultGate(const QString& point)
    {
        kv::FaultHook::install([s = state, point, window = QThread::currentThread()](const QString& at, const QString&) {
            if (at != point)
                return;
            if (QThread::currentThread() == window)
                s->onWindowThread = true;
            ++s->reached;
            std::unique_lock lock(s->mutex);
            s->opened.wait_for(lock, std::chrono::seconds(10), [&] { return s->open; });
        });
    }
    ~FaultGate()
    {
        release();
        kv::FaultHook::install({});
    }
    FaultGate(const FaultGate&) = delete;
    FaultGate& operator=(const FaultGate&) = delete;

    // Lets every held operation, and every later one, go on.
    void release()
    {
        const std::lock_guard lock(state->mutex);
        state->open = true;
        state->opened.notify_all();
    }

    std::shared_ptr<State> state = std::make_shared<State>();
};

} // namespace kvtest
