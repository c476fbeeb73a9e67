#include "Flickdeck/FireworksItem.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>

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

FireworksItem::FireworksItem(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

namespace {

// The sparks' nodes, and the pictures of their discs: one per colour and
// size (in quarter points), painted when a spark first needs it.
class SparkNodes : public QSGNode {
public:
    ~SparkNodes() override { qDeleteAll(discs); }
    QHash<quint64, QSGTexture*> discs;
};

constexpr int quartersPerPoint = 4;
// Clear room round a disc, so that its smoothed edge is not cut.
constexpr int discMargin = 1;

QSGTexture* discFor(SparkNodes& nodes, QQuickWindow& window, const QColor& color, int quarters)
{
    const quint64 key = (quint64(color.rgba()) << 32) | quint32(quarters);
    if (QSGTexture* t = nodes.discs.value(key))
        return t;
    const double diameter = double(quarters) / quartersPerPoint;
    const int side = int(std::ceil(diameter)) + 2 * discMargin;
    const qreal dpr = window.effectiveDevicePixelRatio();
    QImage image(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(discMargin, discMargin, diameter, diameter));
    painter.end();
    QSGTexture* t = window.createTextureFromImage(image);
    t->setFiltering(QSGTexture::Linear);
    nodes.discs.insert(key, t);
    return t;
}

} // namespace

QSGNode* FireworksItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* root = static_cast<SparkNodes*>(old);
    if (!root)
        root = new SparkNodes;
    const QList<Particle>& sparks = m_fireworks.particles;
    // A node per spark, reused from frame to frame in list order (later
    // sparks drawn over earlier ones). A node is added whole: the renderer
    // looks at it as soon as it is in the tree.
    while (root->childCount() > int(sparks.size()))
        delete root->lastChild();
    const qreal dpr = window()->effectiveDevicePixelRatio();
    auto* fade = static_cast<QSGOpacityNode*>(root->firstChild());
    for (const Particle& p : sparks) {
        const bool added = !fade;
        if (added) {
            fade = new QSGOpacityNode;
            QSGImageNode* disc = window()->createImageNode();
            disc->setOwnsTexture(false);
            disc->setFiltering(QSGTexture::Linear);
            fade->appendChildNode(disc);
        }
        auto* disc = static_cast<QSGImageNode*>(fade->firstChild());
        const int quarters = std::max(1, int(std::lround(p.size * quartersPerPoint)));
        QSGTexture* texture = discFor(*root, *window(), p.color, quarters);
        if (disc->texture() != texture) {
            disc->setTexture(texture);
            disc->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
        }
        const qreal side = texture->textureSize().width() / dpr;
        disc->setRect(QRectF(p.x - discMargin, p.y - discMargin, side, side));
        fade->setOpacity(std::clamp(p.opacity, 0.0, 1.0));
        if (added)
            root->appendChildNode(fade);
        fade = static_cast<QSGOpacityNode*>(fade->nextSibling());
    }
    return root;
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
    // Drawn 30 times a second on average, whatever the display's rate: the
    // sparks still move in steps of 0.02 s, and each frame costs a repaint
    // of every square they touch.
    m_sinceDrawn = std::min(m_sinceDrawn + seconds, 2 * drawSeconds);
    if (steps == 0)
        return;
    emit particlesChanged();
    if (m_sinceDrawn >= drawSeconds || m_fireworks.particles.isEmpty()) {
        m_sinceDrawn = std::max(0.0, m_sinceDrawn - drawSeconds);
        update();
    }
}

} // namespace kv
