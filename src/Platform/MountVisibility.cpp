/*
 * Holds the one hook through which listings ask whether a mount shows.
 */
#include "Platform/MountVisibility.h"

namespace kv::MountVisibility {

namespace internal {
constinit ProcessHook<Fn> hook;
}

void install(Fn fn) { internal::hook.install(std::move(fn)); }

} // namespace kv::MountVisibility
