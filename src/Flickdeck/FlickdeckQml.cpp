#include "App/QmlRegistration.h"

#include "Flickdeck/FlickdeckService.h"

namespace kv {

void registerFlickdeckQmlTypes() { registerSharedSingleton("FlickdeckService", FlickdeckService::shared()); }

} // namespace kv
