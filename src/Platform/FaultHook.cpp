#include "Platform/FaultHook.h"

#include <memory>
#include <mutex>
#include <vector>

namespace kv::FaultHook {

namespace internal {
std::atomic<const Fn*> current{nullptr};
}

void install(Fn fn)
{
    // Installed functions are kept for the life of the process: a worker may
    // still be running one when the next is installed. Only tests install.
    static std::mutex lock;
    static std::vector<std::unique_ptr<Fn>> kept;
    if (!fn) {
        internal::current.store(nullptr, std::memory_order_release);
        return;
    }
    std::lock_guard<std::mutex> guard(lock);
    kept.push_back(std::make_unique<Fn>(std::move(fn)));
    internal::current.store(kept.back().get(), std::memory_order_release);
}

} // namespace kv::FaultHook
