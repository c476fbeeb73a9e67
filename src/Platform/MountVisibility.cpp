#include "Platform/MountVisibility.h"

#include <memory>
#include <mutex>
#include <vector>

namespace kv::MountVisibility {

namespace internal {
std::atomic<const Fn*> current{nullptr};
}

void install(Fn fn)
{
    // Kept for the life of the process: a worker may be listing through the
    // previous one.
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

} // namespace kv::MountVisibility
