/*
 * Holds the process-wide preview state: one lazily created object over static availability and
 * reason.
 */
#include "Affiliate/WebPreview.h"

namespace kv {

WebPreview& WebPreview::shared()
{
    static WebPreview* instance = new WebPreview;
    return *instance;
}

void WebPreview::setAvailable(bool available, const QString& reason)
{
    s_available = available;
    s_reason = reason;
}

} // namespace kv
