#pragma once

#include "Platform/ProcessHook.h"

#include <QString>
#include <functional>

// Named points inside the file operations at which tests inject a fault:
// kill the process, edit the item being copied, pull the drive. The
// application installs nothing, so a point costs one load of a pointer.
namespace kv::FaultHook {

using Fn = std::function<void(const QString& point, const QString& subject)>;

// Installs `fn` for the whole process; an empty function removes it. Install
// before starting the operations it should see.
void install(Fn fn);

namespace internal {
extern ProcessHook<Fn> hook;
}

inline bool active() { return internal::hook.get() != nullptr; }

inline void hit(const QString& point, const QString& subject = {})
{
    if (const Fn* fn = internal::hook.get()) [[unlikely]]
        (*fn)(point, subject);
}

} // namespace kv::FaultHook
