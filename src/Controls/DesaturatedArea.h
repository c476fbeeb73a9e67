#pragma once

#include <QQuickItem>

namespace kv {

// On the software scene graph, which has no shader effects: takes the colour
// out of what the items below it have painted inside its bounds (the
// window's pixels, in place). On other renderers it draws nothing; there a
// shader on the item's layer does the same (DesaturateEffect.qml).
class DesaturatedArea : public QQuickItem {
    Q_OBJECT
public:
    explicit DesaturatedArea(QQuickItem* parent = nullptr);

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
};

} // namespace kv
