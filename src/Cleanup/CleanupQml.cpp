#include "App/QmlRegistration.h"

namespace kv {

void registerCleanupQmlTypes()
{
}

} // namespace kv
