#include "Hands/HandImageProvider.h"
#include "Hands/HandPackPickerModel.h"
#include "Hands/HandPackService.h"
#include "Platform/QmlSingleton.h"

#include <QUrl>

namespace kv {

QImage HandImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QString path = QUrl::fromPercentEncoding(id.mid(slash + 1).toLatin1());
    const HandPackService& service = HandPackService::shared();
    QImage image;
    // Decoded at the size the view shows, not at the size of the file.
    if (!path.isEmpty() && service.isInstalledImagePath(path))
        image = service.getHandImage(HandAsset{QString(), QString(), path, QString(), std::nullopt}, requestedSize);
    if (size)
        *size = image.size();
    return image;
}

} // namespace kv
