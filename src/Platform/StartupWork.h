#pragma once

#include <functional>

namespace kv::StartupWork {

// The file work a start does before its first window (our folders made the
// user's alone, operations a crash cut short finished or undone) runs here,
// on a thread of its own: a folder on a drive that stops answering then
// holds that thread, never the window's. The window waits for it only a
// bounded time; whatever reads what that work repairs (the link registry,
// journals) waits for it off the window's thread.

// Starts `work` on its own thread. Once per process; later calls do nothing.
void begin(std::function<void()> work);

// Waits at most `ms` milliseconds for the work begun; true when it is done
// (or none was begun).
bool waitFor(int ms);

// Blocks until the work begun is done; at once when none was begun. For
// worker threads only.
void waitUntilDone();

} // namespace kv::StartupWork
