/*
 * Holds the process-wide hook that install() sets and hit() calls.
 */
#include "Files/FaultHook.h"

namespace kv::FaultHook {

namespace internal {
constinit ProcessHook<Fn> hook;
}

void install(Fn fn) { internal::hook.install(std::move(fn)); }

} // namespace kv::FaultHook
