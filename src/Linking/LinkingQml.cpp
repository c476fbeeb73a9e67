#include "App/QmlRegistration.h"

namespace kv {

void registerLinkingQmlTypes()
{
}

} // namespace kv
