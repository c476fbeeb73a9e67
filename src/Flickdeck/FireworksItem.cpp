#include "Flickdeck/FireworksItem.h"

#include <QPainter>
#include <algorithm>

namespace kv {

namespace {
double uniform(QRandomGenerator& r, double lo, double hi) { return lo + r.generateDouble() * (hi - lo); }
} // namespace

void Fireworks::createExplosion(QRandomGenerator& random)
{
    // The named colours of the dark palette (Theme.qml): red, yellow, blue,
    // green, purple, orange and white.
    static const QList<QColor> colors = {QColor("#FF453A"), QColor("#FFD60A"), QColor("#0A84FF"), QColor("#30D158"),
                                         QColor("#BF5AF2"), QColor("#FF9F0A"), Qt::white};
    const double cx = uniform(random, 100, 700);
    const double cy = uniform(random, 100, 500);
    const QColor color = colors[random.bounded(int(colors.size()))];
    for (int i = 0; i < sparksPerBurst; ++i) {
        Particle p;
        p.x = cx;
        p.y = cy;
        p.vx = uniform(random, -3, 3);
        p.vy = uniform(random, -3, 3);
        p.color = color;
        p.size = uniform(random, 2, 6);
        p.opacity = 1.0;
        p.decay = uniform(random, 0.01, 0.03);
        particles << p;
    }
}

void Fireworks::updateParticles()
{
    for (Particle& p : particles) {
        p.x += p.vx;
        p.y += p.vy;
        p.vy += 0.05;
        p.opacity -= p.decay;
    }
    particles.erase(std::remove_if(particles.begin(), particles.end(), [](const Particle& p) { return p.opacity <= 0; }),
                    particles.end());
}

FireworksItem::FireworksItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void FireworksItem::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (const Particle& p : std::as_const(m_fireworks.particles)) {
        painter->setOpacity(std::clamp(p.opacity, 0.0, 1.0));
        painter->setBrush(p.color);
        painter->drawEllipse(QRectF(p.x, p.y, p.size, p.size));
    }
}

void FireworksItem::createExplosion()
{
    m_fireworks.createExplosion(*QRandomGenerator::global());
    emit particlesChanged();
    update();
}

void FireworksItem::advance(double seconds)
{
    // A long pause (the window hidden) does not replay every step it missed.
    m_pending = std::min(m_pending + seconds, 0.5);
    int steps = 0;
    while (m_pending >= Fireworks::stepSeconds) {
        m_pending -= Fireworks::stepSeconds;
        m_fireworks.updateParticles();
        ++steps;
    }
    if (steps > 0) {
        emit particlesChanged();
        update();
    }
}

} // namespace kv
