#include "App/QmlRegistration.h"

#include <QQmlEngine>

namespace kv {

void registerAppQmlTypes()
{
}

} // namespace kv
