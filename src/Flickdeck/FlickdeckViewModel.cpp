/*
 * Turns a drag or a named action into a decision on the first file of the service's queue. Both
 * ways in check for a running fly-out, a pending decision, an empty queue and a refusal by the
 * service, then meet in startFlyOut(), which stores the action and file and starts a single-shot
 * timer. finishFlyOut(), run by that timer or called directly, passes the stored pair to the
 * service.
 */
#include "Flickdeck/FlickdeckViewModel.h"

#include "Platform/Paths.h"
#include "Platform/Settings.h"

namespace kv {

FlickdeckViewModel::Services FlickdeckViewModel::Services::shared() { return Services{&FlickdeckService::shared()}; }

FlickdeckViewModel::FlickdeckViewModel(QObject* parent) : FlickdeckViewModel(Services::shared(), parent) {}

FlickdeckViewModel::FlickdeckViewModel(const Services& services, QObject* parent)
    : QObject(parent), m_service(services.flickdeck)
{
    m_handOver.setSingleShot(true);
    m_handOver.setInterval(flyOutMs);
    connect(&m_handOver, &QTimer::timeout, this, &FlickdeckViewModel::finishFlyOut);
}

void FlickdeckViewModel::setServiceObject(QObject* s)
{
    // Null or an object of another type is ignored, so the current service stays.
    auto* svc = qobject_cast<FlickdeckService*>(s);
    if (!svc || svc == m_service)
        return;
    m_service = svc;
    emit serviceChanged();
}

void FlickdeckViewModel::setGameFocused(bool on)
{
    if (on == m_focused)
        return;
    m_focused = on;
    emit gameFocusedChanged();
}

bool FlickdeckViewModel::reportRefusal(FlickdeckAction a, const FlickdeckFile& f)
{
    const std::optional<QString> why = m_service->refusal(a, f);
    if (why)
        m_service->setLastActionFeedback(*why);
    return why.has_value();
}

void FlickdeckViewModel::startFlyOut(FlickdeckAction a, const FlickdeckFile& f, const QSizeF& from)
{
    // The file is held by value, so the hand-over acts on this one even if the queue changes
    // during the 300 ms.
    m_flying = std::make_pair(a, f);
    emit flyingOutChanged();
    const QSizeF to = FlickdeckRules::flyOutOffset(a, from);
    emit flyOut(to.width(), to.height());
    m_handOver.start();
}

void FlickdeckViewModel::handleSwipe(double dx, double dy)
{
    if (!m_service || m_flying)
        return;
    if (m_service->queue().isEmpty() || m_service->isDecisionPending()) {
        emit springBack();
        return;
    }
    const FlickdeckFile f = m_service->queue().first();
    const std::optional<FlickdeckAction> a = FlickdeckRules::swipeDecision(dx, dy, Settings::shared().flickdeckActionUp(),
                                                                        Settings::shared().flickdeckActionDown());
    if (!a || reportRefusal(*a, f)) {
        emit springBack();
        return;
    }
    startFlyOut(*a, f, QSizeF(dx, dy));
}

void FlickdeckViewModel::triggerAction(const QString& action)
{
    setGameFocused(true);
    const std::optional<FlickdeckAction> a = actionFromName(action);
    if (!a || !m_service || m_flying || m_service->isDecisionPending() || m_service->queue().isEmpty())
        return;
    const FlickdeckFile f = m_service->queue().first();
    if (reportRefusal(*a, f)) {
        m_service->playSound(QStringLiteral("Basso"));
        return;
    }
    startFlyOut(*a, f, QSizeF(0, 0));
}

void FlickdeckViewModel::finishFlyOut()
{
    // A second call finds m_flying empty, so the timer and a direct call can't hand over the same
    // decision twice.
    if (!m_flying)
        return;
    m_handOver.stop();
    // Copied out before the reset; with m_flying cleared before performAction(), isFlyingOut() is
    // already false for code the service runs in response.
    const auto [a, f] = *m_flying;
    m_flying.reset();
    if (m_service)
        m_service->performAction(a, f);
    emit flyingOutChanged();
    emit handedOver();
}

QString FlickdeckViewModel::downloadsFolder() const { return Paths::downloads(); }

} // namespace kv
