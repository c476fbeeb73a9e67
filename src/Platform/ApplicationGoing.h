#pragma once

namespace kv {

// A descriptor that turns readable (and stays so) once the application
// begins to go (Background.h's applicationGoing()), for a wait in poll()
// that must end then.
int applicationGoingFd();

} // namespace kv
