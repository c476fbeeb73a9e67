/*
 * Paints disk usage as rectangles laid from left to right under one rounded clip. A byte setter
 * that changes its value emits changed, which the constructor ties to update(), so painting
 * follows from the signal.
 */
#include "App/UsageBar.h"

#include "App/DiskUsageCompactModel.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kv {

UsageBar::UsageBar(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Covers the colours and the radius too: moc's MEMBER properties without a WRITE function emit
    // their NOTIFY signal themselves.
    connect(this, &UsageBar::changed, this, [this] { update(); });
}

void UsageBar::setValue(double& field, double v)
{
    if (field == v)
        return;
    field = v;
    emit changed();
}

void UsageBar::setUsedBytes(double v) { setValue(m_used, v); }
void UsageBar::setTrashBytes(double v) { setValue(m_trash, v); }
void UsageBar::setTotalBytes(double v) { setValue(m_total, v); }

void UsageBar::paint(QPainter* painter)
{
    const double w = width(), h = height();
    if (w <= 0 || h <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, w, h), m_radius, m_radius);
    painter->setClipPath(outline);
    painter->setPen(Qt::NoPen);

    // What lies beyond the bar's width is cut off by the outline.
    double x = 0;
    const double usedWidth = DiskUsageCompactModel::segmentWidth(w, m_used, m_total);
    QLinearGradient gradient(0, 0, usedWidth, 0);
    gradient.setColorAt(0, m_usedFrom);
    gradient.setColorAt(1, m_usedTo);
    painter->fillRect(QRectF(x, 0, usedWidth, h), gradient);
    // Leaves the gap: a used width of 120 puts the next segment at 121. With no Trash, the rest
    // starts there.
    x += usedWidth + 1;
    if (m_trash > 0) {
        const double trashWidth = DiskUsageCompactModel::segmentWidth(w, m_trash, m_total);
        painter->fillRect(QRectF(x, 0, trashWidth, h), m_trashColor);
        x += trashWidth + 1;
    }
    if (x < w)
        painter->fillRect(QRectF(x, 0, w - x, h), m_restColor);
}

} // namespace kv
