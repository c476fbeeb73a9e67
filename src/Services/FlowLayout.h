#pragma once

#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QSizeF>

namespace kv {

// Lays its child items out left to right, wrapping onto a new row when the
// next one would not fit the width, like words in a paragraph, and takes
// the height of its rows. Chips such as match reasons use it.
class FlowLayout : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(qreal itemSpacing READ itemSpacing WRITE setItemSpacing NOTIFY itemSpacingChanged)
    // Room kept clear around the chips on all four sides (a chip's own
    // margin, which the first and last of a row keep at the edges too).
    Q_PROPERTY(qreal padding READ padding WRITE setPadding NOTIFY paddingChanged)
public:
    enum Mode { Scrollable, VStack };
    Q_ENUM(Mode)

    explicit FlowLayout(QQuickItem* parent = nullptr);

    struct Placement {
        QList<QPointF> positions;
        qreal height = 0;
    };
    // Positions for items of the given sizes in a row of `width`: `spacing`
    // between neighbours and between rows. Each item keeps `padding` before
    // it (left and above) and the rest of `spacing` after it (right and
    // below), so its padded box is as wide as it plus `spacing`: an item
    // whose padded box ends exactly at the width stays on its row, a
    // fraction more wraps; an item wider than the whole width starts a row
    // of its own (and overflows it). The height takes the last row's margin
    // below it; nothing to place takes no height at all.
    static Placement place(const QList<QSizeF>& sizes, qreal width, qreal spacing, qreal padding = 0);

    Mode mode() const { return m_mode; }
    void setMode(Mode m);
    qreal itemSpacing() const { return m_spacing; }
    void setItemSpacing(qreal s);
    qreal padding() const { return m_padding; }
    void setPadding(qreal p);

signals:
    void modeChanged();
    void itemSpacingChanged();
    void paddingChanged();

protected:
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void watch(QQuickItem* child);
    Mode m_mode = VStack;
    qreal m_spacing = 8;
    qreal m_padding = 0;
};

} // namespace kv
