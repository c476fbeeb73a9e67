#include "Marketing/PrivacyKitImageProvider.h"

#include "Marketing/PrivacyScreenshotKit.h"

namespace kv {

QImage PrivacyKitImageProvider::requestImage(const QString&, QSize* size, const QSize& requestedSize)
{
    QImage image = PrivacyScreenshotKit::shared().edit().capturedImage();
    if (size)
        *size = image.size();
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace kv
