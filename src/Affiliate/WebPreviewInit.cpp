#include "Affiliate/WebPreview.h"

#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <unistd.h>

namespace kv {

void WebPreview::initializeBeforeApplication()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal")) {
        setAvailable(false, QStringLiteral("The live preview needs a display; the page's text is shown instead."));
        return;
    }
    if (::geteuid() == 0) {
        // The engine refuses to run as root with its sandbox, and running it
        // without one is not worth a preview.
        setAvailable(false, QStringLiteral("The live preview does not run as the administrator (root); the page's "
                                           "text is shown instead."));
        return;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        setAvailable(false, QStringLiteral("The live preview needs a display; the page's text is shown instead."));
        return;
    }
    QtWebEngineQuick::initialize();
    setAvailable(true);
}

} // namespace kv
