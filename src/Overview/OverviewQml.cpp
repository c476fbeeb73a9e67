#include "App/QmlRegistration.h"

namespace kv {

void registerOverviewQmlTypes()
{
}

} // namespace kv
