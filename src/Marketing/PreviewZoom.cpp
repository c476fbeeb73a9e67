/*
 * Stateless helpers for the preview: factors go in, factors or text come out, with 1 as full size.
 */
#include "Marketing/PreviewZoom.h"

#include <QFileInfo>
#include <cmath>

namespace kv::PreviewZoom {

double fitScale(QSizeF image, QSizeF area)
{
    if (image.width() <= 0 || image.height() <= 0 || area.width() <= 0 || area.height() <= 0)
        return 1.0;
    return std::min(1.0, std::min((area.width() - 32) / image.width(), (area.height() - 32) / image.height()));
}

double zoomIn(double scale) { return std::min(scale + 0.25, 2.0); }
double zoomOut(double scale) { return std::max(scale - 0.25, 0.25); }

// The 1e-9 keeps rounding error from losing a per cent: 0.29 * 100 gives 28.999999999999996, which
// would be cut to 28 instead of 29.
QString percentText(double scale) { return QString::number(qint64(std::trunc(scale * 100 + 1e-9))) + QLatin1Char('%'); }

QString displayName(const QString& fileName)
{
    QString base = QFileInfo(fileName).completeBaseName();
    return base.replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace kv::PreviewZoom
