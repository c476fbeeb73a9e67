#include "Cleanup/CleanupService.h"

namespace kv {

CleanupService::CleanupService(QObject* parent) : QObject(parent) {}

} // namespace kv
