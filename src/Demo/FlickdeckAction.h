#pragma once

namespace kv {

// A decision of the swipe review game. In demo mode the game reports each
// decision to DemoDataService::simulateAction instead of touching files.
enum class FlickdeckAction { keep, trash, tetherfold, tidyloom };

} // namespace kv
