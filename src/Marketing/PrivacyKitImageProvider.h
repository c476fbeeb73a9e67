#pragma once

#include <QQuickImageProvider>

namespace kv {

// Serves the kit's captured image to QML: "image://privacykit/<revision>".
class PrivacyKitImageProvider : public QQuickImageProvider {
public:
    PrivacyKitImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace kv
