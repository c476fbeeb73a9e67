#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

namespace kvtest {

// Stands for a drive that stops answering: wait() blocks its caller (a
// listing or probe handed to the code under test) until release(). Copies
// share one state, so a copy taken into a worker's callable stays valid
// after the test; the last test-side copy going releases the callers.
class HeldCall {
public:
    HeldCall() = default;
    HeldCall(const HeldCall&) = default;

    void wait() const
    {
        std::unique_lock lock(m_state->mutex);
        m_state->opened.wait(lock, [this] { return m_state->open; });
    }
    void release() const
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->open = true;
        m_state->opened.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Releases `held` when the scope ends, however a test ends.
class ReleaseAtEnd {
public:
    explicit ReleaseAtEnd(HeldCall held) : m_held(std::move(held)) {}
    ~ReleaseAtEnd() { m_held.release(); }
    ReleaseAtEnd(const ReleaseAtEnd&) = delete;
    ReleaseAtEnd& operator=(const ReleaseAtEnd&) = delete;

private:
    HeldCall m_held;
};

} // namespace kvtest
