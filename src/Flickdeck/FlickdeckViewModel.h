#pragma once

#include "Flickdeck/FlickdeckService.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QTimer>

namespace kv {

// The swipe game screen's input: a released drag, an arrow key, an on-screen
// key or the joystick becomes a decision on the top card. The card flies out
// for 0.3 s and is then handed to the engine; input during the fly-out, and
// while the engine still carries out a decision, is ignored, so a file is
// never handed to two actions.
class FlickdeckViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* service READ serviceObject WRITE setServiceObject NOTIFY serviceChanged)
    Q_PROPERTY(bool isGameFocused READ isGameFocused WRITE setGameFocused NOTIFY gameFocusedChanged)
    Q_PROPERTY(bool isFlyingOut READ isFlyingOut NOTIFY flyingOutChanged)
    // The screen's fly-out animation lasts as long as the hand-over waits.
    Q_PROPERTY(int flyOutMs READ flyOutDuration CONSTANT)
public:
    static constexpr int flyOutMs = 300;

    // The engine the screen drives, not owned.
    struct Services {
        FlickdeckService* flickdeck = nullptr;
        // The process-wide instance, as the window's screen uses it.
        static Services shared();
    };
    explicit FlickdeckViewModel(QObject* parent = nullptr);
    FlickdeckViewModel(const Services& services, QObject* parent);

    FlickdeckService* service() const { return m_service; }
    QObject* serviceObject() const { return m_service; }
    void setServiceObject(QObject* s);
    bool isGameFocused() const { return m_focused; }
    void setGameFocused(bool on);
    bool isFlyingOut() const { return m_flying.has_value(); }
    int flyOutDuration() const { return flyOutMs; }

    // A card drag ended at (dx, dy): a decision beyond the swipe threshold,
    // else the card springs back. Up and down do what the settings
    // "flickdeckActionUp" and "flickdeckActionDown" say at the time.
    Q_INVOKABLE void handleSwipe(double dx, double dy);
    // An arrow key, on-screen key or the joystick chose `action` ("keep", …).
    Q_INVOKABLE void triggerAction(const QString& action);
    // Finishes a fly-out at once (the screen goes away meanwhile).
    Q_INVOKABLE void finishFlyOut();
    // Where "Scan Downloads" looks first.
    Q_INVOKABLE QString downloadsFolder() const;

signals:
    void serviceChanged();
    void gameFocusedChanged();
    void flyingOutChanged();
    // The screen animates the top card to (x, y) over flyOutMs, ease-out.
    void flyOut(double x, double y);
    // The screen springs the card back to the centre.
    void springBack();
    // The engine has the decision: the next card starts centred.
    void handedOver();

private:
    // Says on the result line why `a` may not be taken on `f`; true when it said so.
    bool reportRefusal(FlickdeckAction a, const FlickdeckFile& f);
    void startFlyOut(FlickdeckAction a, const FlickdeckFile& f, const QSizeF& from);

    QPointer<FlickdeckService> m_service;
    bool m_focused = false;
    std::optional<std::pair<FlickdeckAction, FlickdeckFile>> m_flying;
    QTimer m_handOver;
};

} // namespace kv
