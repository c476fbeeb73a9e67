#pragma once

#include <QSizeF>
#include <QString>

// The zoom steps of the screenshot preview.
namespace kv::PreviewZoom {

// The factor at which the image fits the area less a 16-point margin on
// each side, never above 1; 1 while either size is unknown.
double fitScale(QSizeF image, QSizeF area);
double zoomIn(double scale);   // +0.25, at most 2
double zoomOut(double scale);  // −0.25, at least 0.25
// "15%": the factor in whole per cent, cut toward zero.
QString percentText(double scale);
// A file's display name: its name without extension, "_" shown as " ".
QString displayName(const QString& fileName);

} // namespace kv::PreviewZoom
