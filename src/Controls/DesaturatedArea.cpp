/*
 * Grays pixels that are already painted, directly in the window's image, instead of drawing
 * anything new. The item copies its size and window into a render node in updatePaintNode(), and
 * the node reads them back in render(). Since only earlier painting can be changed, stacking order
 * decides what turns gray: items drawn after this one keep their colour.
 */
#include "Controls/DesaturatedArea.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QtMath>

namespace kv {

namespace {

class DesaturateNode : public QSGRenderNode {
public:
    QRectF area;
    QQuickWindow* window = nullptr;

    StateFlags changedStates() const override { return {}; }
    // Promises the renderer that render() stays within rect(), so area has to cover every pixel
    // the node changes.
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return area; }

    void render(const RenderState* state) override
    {
        QSGRendererInterface* rif = window ? window->rendererInterface() : nullptr;
        if (!rif || rif->graphicsApi() != QSGRendererInterface::Software)
            return;
        auto* painter = static_cast<QPainter*>(rif->getResource(window, QSGRendererInterface::PainterResource));
        auto* image = painter ? dynamic_cast<QImage*>(painter->device()) : nullptr;
        // The loop below reads each scan line as 32-bit QRgb values, so an image of another depth
        // must not get there.
        if (!image || image->isNull() || image->depth() != 32)
            return;
        // Only the pixels repainted in this pass: those outside it were
        // grayed before, or belong to items drawn above this one since.
        const qreal dpr = image->devicePixelRatio();
        const QTransform toWindow = matrix() ? matrix()->toTransform() : QTransform();
        QRegion region = toWindow.mapRect(area).toAlignedRect();
        if (state && state->clipRegion())
            region &= *state->clipRegion();
        for (const QRect& logical : region) {
            // Rounds outwards to whole device pixels. QRect's right and bottom are inclusive,
            // hence the + 1 and - 1: at a ratio of 1.5, logical column 1 covers device columns 1
            // to 2.
            const QRect px = QRect(QPoint(qFloor(logical.left() * dpr), qFloor(logical.top() * dpr)),
                                   QPoint(qCeil((logical.right() + 1) * dpr) - 1, qCeil((logical.bottom() + 1) * dpr) - 1))
                                 .intersected(image->rect());
            for (int y = px.top(); y <= px.bottom(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image->scanLine(y));
                for (int x = px.left(); x <= px.right(); ++x) {
                    const QRgb c = line[x];
                    // Rec. 709 luminance, in integers; works on premultiplied pixels too.
                    const int l = (54 * qRed(c) + 183 * qGreen(c) + 19 * qBlue(c)) >> 8;
                    // The weights add up to 256, so white stays 255 and pure red becomes 53. A
                    // gray pixel comes out unchanged, so rectangles that overlap after rounding do
                    // no harm.
                    line[x] = qRgba(l, l, l, qAlpha(c));
                }
            }
        }
    }
};

} // namespace

DesaturatedArea::DesaturatedArea(QQuickItem* parent) : QQuickItem(parent)
{
    // Without this flag Qt Quick never calls updatePaintNode().
    setFlag(ItemHasContents, true);
    // The node must know its bounds and window whenever it is drawn.
    connect(this, &QQuickItem::visibleChanged, this, &QQuickItem::update);
    connect(this, &QQuickItem::widthChanged, this, &QQuickItem::update);
    connect(this, &QQuickItem::heightChanged, this, &QQuickItem::update);
}

QSGNode* DesaturatedArea::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<DesaturateNode*>(old);
    // There is no node on the first call; later calls reuse the one returned before, which the
    // scene graph owns.
    if (!node)
        node = new DesaturateNode;
    node->area = QRectF(0, 0, width(), height());
    node->window = window();
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}

} // namespace kv
