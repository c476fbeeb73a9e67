#pragma once

#include <QPointer>
#include <QQuickItem>
#include <memory>

namespace kv {

struct RoundedCornerStore;

// The software scene graph clips only to rectangles. There a rounded clip
// is two of these around its content: the first (no `keeper`) copies the
// window's pixels under the four corners before the content is painted, the
// second (its `keeper` the first) puts them back afterwards outside the
// rounded rectangle of `radius`, blended over the edge's one pixel. Both
// act only on the pixels repainted in the pass. On other renderers they
// draw nothing: a shader mask does the same there (RoundedClip.qml).
class RoundedCornerPass : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(kv::RoundedCornerPass* keeper READ keeper WRITE setKeeper NOTIFY keeperChanged)
public:
    explicit RoundedCornerPass(QQuickItem* parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    RoundedCornerPass* keeper() const { return m_keeper; }
    void setKeeper(RoundedCornerPass* keeper);

signals:
    void radiusChanged();
    void keeperChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    qreal m_radius = 0;
    QPointer<RoundedCornerPass> m_keeper;
    // Shared by a keeping pass's node and its restoring pass's node.
    std::shared_ptr<RoundedCornerStore> m_store;
};

} // namespace kv
