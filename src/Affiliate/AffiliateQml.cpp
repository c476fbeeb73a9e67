/*
 * Serves the portal's brand logo to Qt Quick through an image provider made by one factory
 * function. A request names the image by id, and the logo comes back scaled to the size asked for.
 */
#include "Affiliate/AffiliateQml.h"
#include "Affiliate/AffiliateAIService.h"
#include "Affiliate/AffiliateViewModel.h"
#include "Affiliate/BrandKit.h"
#include "Affiliate/ComparisonBuilderModel.h"
#include "Affiliate/HandCreatorModel.h"
#include "Affiliate/ImageItem.h"
#include "Affiliate/WebPreview.h"
#include "Platform/QmlSingleton.h"

#include <QPainter>
#include <QQmlEngine>
#include <QQuickImageProvider>

namespace kv {

namespace {

// "image://brand/BrandLogo": the brand logo drawn by BrandKit.
class BrandImageProvider : public QQuickImageProvider {
public:
    BrandImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requested) override
    {
        // Any other id gives a null image, which skips the scaling below.
        QImage image = id == QLatin1String("BrandLogo") ? BrandKit::brandLogo() : QImage();
        // The ratio is kept, so a 200x100 logo asked for at 100x100 comes back as 100x50.
        if (!image.isNull() && requested.isValid() && requested.width() > 0 && requested.height() > 0)
            image = image.scaled(requested, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (size)
            *size = image.size();
        return image;
    }
};

} // namespace

QQuickImageProvider* makeBrandImageProvider() { return new BrandImageProvider; }

} // namespace kv
