/*
 * Keeps and restores the window pixels under a rounded clip's corners, directly in the software
 * renderer's backing image. Each item publishes a CornerNode through updatePaintNode, and the
 * node's render either fills the RoundedCornerStore or writes it back. The two nodes of a pair
 * hold the same store, so the keeping node has to render before the restoring one in a pass.
 * Restoring uses up the saved region, so a second restore without a new keep changes nothing.
 */
#include "Controls/RoundedCornerPass.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>

namespace kv {

// The corners of one rounded clip as the keeping pass last saw them, in the
// window's device pixels.
struct RoundedCornerStore {
    QRectF box;
    qreal radius = 0;
    std::array<QRect, 4> squares;
    // One copy for each square, in the same order; pixels outside `saved` may date from earlier
    // passes.
    std::array<QImage, 4> pixels;
    // What the keeping pass copied in the pass under way; the restoring pass
    // puts back only these and then forgets them.
    QRegion saved;
};

namespace {

// The window's backing image while the software renderer paints, else null.
QImage* softwareTarget(QQuickWindow* window)
{
    QSGRendererInterface* rif = window ? window->rendererInterface() : nullptr;
    if (!rif || rif->graphicsApi() != QSGRendererInterface::Software)
        return nullptr;
    auto* painter = static_cast<QPainter*>(rif->getResource(window, QSGRendererInterface::PainterResource));
    auto* image = painter ? dynamic_cast<QImage*>(painter->device()) : nullptr;
    // A depth of 32 bits is required because the scan lines are read and written as QRgb.
    return image && !image->isNull() && image->depth() == 32 ? image : nullptr;
}

QRect toDevice(const QRect& logical, qreal dpr)
{
    // Rounds outwards so that partly covered device pixels count. At a ratio of 1.5, logical
    // columns 1 to 2 become device columns 1 to 4.
    return QRect(QPoint(qFloor(logical.left() * dpr), qFloor(logical.top() * dpr)),
                 QPoint(qCeil((logical.right() + 1) * dpr) - 1, qCeil((logical.bottom() + 1) * dpr) - 1));
}

// How much of the pixel at (x, y) lies inside the rounded box: 1 inside, 0
// outside, in between over the edge's one pixel (as the shader does).
qreal coverage(const RoundedCornerStore& s, int x, int y)
{
    const QPointF centre = s.box.center();
    // Signed distance from the pixel's centre to the rounded edge. For a 100 by 100 box at the
    // origin with radius 10, pixel (0, 0) has qx = qy = 9.5, lies about 3.4 outside and gets 0;
    // pixel (10, 0) lies 0.5 inside and gets 1.
    const qreal qx = std::abs(x + 0.5 - centre.x()) - (s.box.width() / 2 - s.radius);
    const qreal qy = std::abs(y + 0.5 - centre.y()) - (s.box.height() / 2 - s.radius);
    const qreal outside =
        std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - s.radius;
    return std::clamp(0.5 - outside, 0.0, 1.0);
}

class CornerNode : public QSGRenderNode {
public:
    QRectF area;
    qreal radius = 0;
    // Chooses the half of the work that render does: false fills the store, true writes it back.
    bool restoring = false;
    QQuickWindow* window = nullptr;
    std::shared_ptr<RoundedCornerStore> store;

    // render writes to the image's memory and leaves the painter's state alone, so there is
    // nothing to report.
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return area; }

    void render(const RenderState* state) override
    {
        QImage* image = softwareTarget(window);
        if (!image || !store)
            return;
        const qreal dpr = image->devicePixelRatio();
        const QTransform toWindow = matrix() ? matrix()->toTransform() : QTransform();
        QRegion logical = toWindow.mapRect(area).toAlignedRect();
        if (state && state->clipRegion())
            logical &= *state->clipRegion();
        QRegion region;
        // Cutting to the image keeps the scan-line access below within its bounds.
        for (const QRect& r : logical)
            region += toDevice(r, dpr).intersected(image->rect());
        if (restoring)
            restore(*image, region);
        else
            keep(*image, region, toWindow, dpr);
    }

private:
    void keep(const QImage& image, const QRegion& region, const QTransform& toWindow, qreal dpr)
    {
        RoundedCornerStore& s = *store;
        const QRectF box = toWindow.mapRect(area);
        s.box = QRectF(box.topLeft() * dpr, box.size() * dpr);
        // At most half the shorter side: a radius of 20 on a 30 by 10 box becomes 5. The
        // horizontal scale stands for both directions.
        s.radius = std::clamp(radius * toWindow.m11() * dpr, 0.0, std::min(s.box.width(), s.box.height()) / 2);
        // Cleared before the early return, so that the restoring pass finds nothing to put back
        // when there is no radius.
        s.saved = QRegion();
        if (s.radius <= 0)
            return;
        // One pixel more than the radius, for a box that starts or ends between pixels: 7.2 gives
        // squares of 9.
        const int n = qCeil(s.radius) + 1;
        const int left = qFloor(s.box.left()), top = qFloor(s.box.top());
        const int right = qCeil(s.box.right()), bottom = qCeil(s.box.bottom());
        s.squares = {QRect(left, top, n, n), QRect(right - n, top, n, n), QRect(left, bottom - n, n, n),
                     QRect(right - n, bottom - n, n, n)};
        for (size_t i = 0; i < s.squares.size(); ++i) {
            const QRect square = s.squares[i];
            // The copies are allocated again only when size or format changes.
            if (s.pixels[i].size() != square.size() || s.pixels[i].format() != image.format())
                s.pixels[i] = QImage(square.size(), image.format());
            for (const QRect& r : region.intersected(square)) {
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + r.left();
                    auto* to = reinterpret_cast<QRgb*>(s.pixels[i].scanLine(y - square.top())) + (r.left() - square.left());
                    std::copy(from, from + r.width(), to);
                }
                s.saved += r;
            }
        }
    }

    void restore(QImage& image, const QRegion& region)
    {
        RoundedCornerStore& s = *store;
        // Pixels not copied in this pass are left out, as their stored values may be old.
        const QRegion todo = region.intersected(s.saved);
        s.saved = QRegion();
        for (size_t i = 0; i < s.squares.size(); ++i) {
            const QRect square = s.squares[i];
            for (const QRect& r : todo.intersected(square)) {
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                    const auto* kept = reinterpret_cast<const QRgb*>(s.pixels[i].constScanLine(y - square.top()));
                    for (int x = r.left(); x <= r.right(); ++x) {
                        const qreal inside = coverage(s, x, y);
                        // Fully inside: the content painted between the two passes stays as it is.
                        if (inside >= 1)
                            continue;
                        const QRgb under = kept[x - square.left()];
                        const QRgb over = line[x];
                        // Weights by coverage: with 0.25 inside, 200 under and 100 over give 175.
                        const auto mix = [inside](int a, int b) { return int(std::lround(a * (1 - inside) + b * inside)); };
                        line[x] = qRgba(mix(qRed(under), qRed(over)), mix(qGreen(under), qGreen(over)),
                                        mix(qBlue(under), qBlue(over)), mix(qAlpha(under), qAlpha(over)));
                    }
                }
            }
        }
    }
};

} // namespace

RoundedCornerPass::RoundedCornerPass(QQuickItem* parent)
    : QQuickItem(parent), m_store(std::make_shared<RoundedCornerStore>())
{
    // Without this flag the scene graph does not call updatePaintNode.
    setFlag(ItemHasContents, true);
    connect(this, &QQuickItem::visibleChanged, this, &QQuickItem::update);
    connect(this, &QQuickItem::widthChanged, this, &QQuickItem::update);
    connect(this, &QQuickItem::heightChanged, this, &QQuickItem::update);
}

void RoundedCornerPass::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    update();
    emit radiusChanged();
}

void RoundedCornerPass::setKeeper(RoundedCornerPass* keeper)
{
    if (keeper == m_keeper)
        return;
    m_keeper = keeper;
    update();
    emit keeperChanged();
}

QSGNode* RoundedCornerPass::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<CornerNode*>(old);
    if (!node)
        node = new CornerNode;
    node->area = QRectF(0, 0, width(), height());
    node->radius = m_radius;
    node->restoring = m_keeper != nullptr;
    // The node shares ownership of the store, so it outlives either item. When the keeper is
    // destroyed, the next update makes this a keeping pass with its own store.
    node->store = m_keeper ? m_keeper->m_store : m_store;
    node->window = window();
    // Tells the scene graph that the node has to be painted again after its fields changed.
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}

} // namespace kv
