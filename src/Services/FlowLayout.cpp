/*
 * Places the visible child items in wrapped rows and reports the height they need. The arithmetic
 * sits in place, which touches no item. Changes to spacing, padding, width or children only call
 * polish; Qt Quick then calls updatePolish before the next frame, once for a whole run of changes,
 * and that reads the children's sizes, moves them and sets the implicit height.
 */
#include "Services/FlowLayout.h"

namespace kv {

FlowLayout::FlowLayout(QQuickItem* parent) : QQuickItem(parent) {}

// With width 100, spacing 8, padding 2 and three chips of 40 by 20, the second ends at 48 + 40 + 8
// = 96 and stays; the third would end at 144 and wraps. They land at (2, 2), (50, 2) and (2, 30),
// and the height is 28 + 20 + 8 = 56.
FlowLayout::Placement FlowLayout::place(const QList<QSizeF>& sizes, qreal width, qreal spacing, qreal padding)
{
    // Each chip carries its margins: `padding` before it and `spacing -
    // padding` after it, on the right and below. A chip stays on its row
    // while its right margin ends within the width.
    Placement out;
    qreal x = 0, y = 0, rowHeight = 0;
    // Keeps a chip wider than the whole row from wrapping off an empty one, which would leave a
    // blank strip above it.
    bool rowEmpty = true;
    for (const QSizeF& s : sizes) {
        if (!rowEmpty && x + s.width() + spacing > width) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
            rowEmpty = true;
        }
        out.positions << QPointF(padding + x, padding + y);
        x += s.width() + spacing;
        rowHeight = std::max(rowHeight, s.height());
        rowEmpty = false;
    }
    out.height = sizes.isEmpty() ? 0 : y + rowHeight + spacing;
    return out;
}

void FlowLayout::setMode(Mode m)
{
    if (m == m_mode)
        return;
    m_mode = m;
    emit modeChanged();
}

void FlowLayout::setItemSpacing(qreal s)
{
    if (qFuzzyCompare(s, m_spacing))
        return;
    m_spacing = s;
    emit itemSpacingChanged();
    polish();
}

void FlowLayout::setPadding(qreal p)
{
    if (p == m_padding)
        return;
    m_padding = p;
    emit paddingChanged();
    polish();
}

void FlowLayout::watch(QQuickItem* child)
{
    // Unique connections, so a child that leaves and comes back is not connected twice.
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    connect(child, &QQuickItem::widthChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    connect(child, &QQuickItem::heightChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData& data)
{
    if (change == ItemChildAddedChange && data.item)
        watch(data.item);
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange)
        polish();
    QQuickItem::itemChange(change, data);
}

void FlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height is left out: updatePolish sets the implicit height, and reacting to that would have
    // the layout schedule itself again.
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void FlowLayout::updatePolish()
{
    QList<QQuickItem*> items;
    QList<QSizeF> sizes;
    for (QQuickItem* child : childItems()) {
        // A Repeater sits among the chips it makes; it is not one of them.
        if (!child->isVisible() || child->inherits("QQuickRepeater"))
            continue;
        items << child;
        sizes << QSizeF(child->width(), child->height());
    }
    const Placement p = place(sizes, width(), m_spacing, m_padding);
    for (qsizetype i = 0; i < items.size(); ++i)
        items.at(i)->setPosition(p.positions.at(i));
    setImplicitHeight(p.height);
}

} // namespace kv
