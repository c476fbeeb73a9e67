#pragma once

#include "Affiliate/ComparisonTable.h"

#include <QImage>

namespace kv {

// The comparison table drawn as a picture for the PNG export: a white card
// with a grey header and one row per feature on a light margin, laid out in
// points for `size`'s column widths and drawn at `scale` pixels per point.
// The picture is the size's target width wide (times `scale`); content wider
// than that is scaled down to fit, so nothing is cut off.
QImage renderTableSnapshot(const ComparisonTableData& data, ExportSize size, qreal scale = 2.0);

} // namespace kv
