#include "Platform/QmlSingleton.h"

#include "Flickdeck/FlickdeckService.h"

namespace kv {

void registerFlickdeckQmlTypes() { registerSharedSingleton("FlickdeckService", FlickdeckService::shared()); }

} // namespace kv
