#pragma once

#include <QQuickImageProvider>

namespace kv {

// "image://hand/<revision>/<percent-encoded image path>": the picture of an
// installed hand, loaded afresh on each request (the revision changes with
// every reload of the store, so views ask again) and decoded at the view's
// source size when it sets one. Paths that belong to no installed hand give
// nothing.
class HandImageProvider : public QQuickImageProvider {
public:
    HandImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace kv
