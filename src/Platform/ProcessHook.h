#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace kv {

// One function that tests install for the whole process (FaultHook,
// MountVisibility). Reading it costs one load of a pointer; installed
// functions are kept for the life of the process, since a worker may still
// be running one when the next is installed. Constant-initialised, so it is
// usable from any static's constructor.
template <typename Fn>
class ProcessHook {
public:
    // An empty function removes the installed one.
    void install(Fn fn)
    {
        if (!fn) {
            m_current.store(nullptr, std::memory_order_release);
            return;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        m_kept.push_back(std::make_unique<Fn>(std::move(fn)));
        m_current.store(m_kept.back().get(), std::memory_order_release);
    }
    const Fn* get() const { return m_current.load(std::memory_order_acquire); }

private:
    std::atomic<const Fn*> m_current{nullptr};
    std::mutex m_lock;
    std::vector<std::unique_ptr<Fn>> m_kept;
};

} // namespace kv
