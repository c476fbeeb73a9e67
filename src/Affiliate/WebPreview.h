#pragma once

#include <QObject>
#include <QString>

namespace kv {

// Whether the live HTML preview can use the web engine in this process. The
// application starts the engine before it creates itself (it must) and says
// here how that went; everywhere else (tests, a headless run, root without
// the engine's sandbox) the preview shows the page's text and says why.
class WebPreview : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(QString unavailableReason READ unavailableReason CONSTANT)
public:
    static WebPreview& shared();
    bool available() const { return s_available; }
    QString unavailableReason() const { return s_reason; }
    static void setAvailable(bool available, const QString& reason = {});

    // Starts the web engine when it can run here; call before the
    // application object exists. Defined with the executable, the only
    // program that links the engine.
    static void initializeBeforeApplication();

private:
    using QObject::QObject;
    static inline bool s_available = false;
    static inline QString s_reason = QStringLiteral("The live preview is not available in this session.");
};

} // namespace kv
