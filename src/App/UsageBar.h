#pragma once

#include <QColor>
#include <QQuickPaintedItem>

namespace kv {

// The disk card's usage bar: the used segment (a gradient), the Trash and
// the rest, one point apart, all inside one rounded outline so that only
// the bar's outer ends are rounded.
class UsageBar : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double usedBytes MEMBER m_used WRITE setUsedBytes NOTIFY changed)
    Q_PROPERTY(double trashBytes MEMBER m_trash WRITE setTrashBytes NOTIFY changed)
    Q_PROPERTY(double totalBytes MEMBER m_total WRITE setTotalBytes NOTIFY changed)
    Q_PROPERTY(QColor usedFrom MEMBER m_usedFrom NOTIFY changed)
    Q_PROPERTY(QColor usedTo MEMBER m_usedTo NOTIFY changed)
    Q_PROPERTY(QColor trashColor MEMBER m_trashColor NOTIFY changed)
    Q_PROPERTY(QColor restColor MEMBER m_restColor NOTIFY changed)
    Q_PROPERTY(double radius MEMBER m_radius NOTIFY changed)
public:
    explicit UsageBar(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    void setUsedBytes(double v);
    void setTrashBytes(double v);
    void setTotalBytes(double v);

signals:
    void changed();

private:
    void setValue(double& field, double v);
    double m_used = 0;
    double m_trash = 0;
    double m_total = 0;
    QColor m_usedFrom, m_usedTo, m_trashColor, m_restColor;
    double m_radius = 4;
};

} // namespace kv
