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
    if (!path.isEmpty() && service.isInstalledImagePath(path))
        image = service.getHandImage(HandAsset{QString(), QString(), path, QString(), std::nullopt});
    if (!image.isNull() && requestedSize.isValid() && requestedSize.width() > 0 && requestedSize.height() > 0)
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = image.size();
    return image;
}

void registerHandsQmlTypes()
{
    registerSharedSingleton("HandPackService", HandPackService::shared());
    qmlRegisterType<HandPackPickerModel>("Kestrelvault.Core", 1, 0, "HandPackPickerModel");
}

} // namespace kv
