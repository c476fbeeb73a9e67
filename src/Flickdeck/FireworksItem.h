#pragma once

#include <QColor>
#include <QList>
#include <QQuickItem>
#include <QRandomGenerator>

namespace kv {

// One spark of the celebration's fireworks. A step is 0.02 s.
struct Particle {
    double x = 0, y = 0;     // top-left of the spark's square, points (down is positive)
    double vx = 0, vy = 0;   // points per step
    QColor color;
    double size = 2;
    double opacity = 1;
    double decay = 0.02;     // opacity lost per step
};

// The particle system: a burst of 30 sparks of one colour from a random
// point, moved one step at a time under a light gravity until they fade.
class Fireworks {
public:
    static constexpr int sparksPerBurst = 30;
    static constexpr double stepSeconds = 0.02;

    void createExplosion(QRandomGenerator& random);
    void updateParticles();
    QList<Particle> particles;
};

// Draws the fireworks. The screen adds a burst every 0.5 s and advances the
// sparks from its frame clock, so they move at the display's rate only while
// the celebration is shown.
//
// Each spark is a node of its own: a small picture of its disc, painted once
// per colour and size, that a frame only moves and fades. The software
// renderer then repaints the few small squares the sparks left and reached,
// not the whole card under them (a painted item of the card's size made every
// frame redraw all of it: the gradient, the blurred game, the texts).
class FireworksItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(int particleCount READ particleCount NOTIFY particlesChanged)
public:
    explicit FireworksItem(QQuickItem* parent = nullptr);
    int particleCount() const { return int(m_fireworks.particles.size()); }

    Q_INVOKABLE void createExplosion();
    // Advances by the steps that fit into `seconds` (the time since the last frame).
    Q_INVOKABLE void advance(double seconds);

signals:
    void particlesChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    static constexpr double drawSeconds = 1.0 / 30;
    Fireworks m_fireworks;
    double m_pending = 0;
    double m_sinceDrawn = 0;
};

} // namespace kv
