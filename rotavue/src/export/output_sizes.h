#pragma once
// The pixel sizes of an export: the entered boxes fitted to the first photograph's shape, and
// whether the viewer keeps its zoom buttons.
#include <QSize>

namespace spin_export {

// The box fitted to the shape of `photo` (qv::fit_into), at least 1 × 1.
QSize fit_box(QSize box, QSize photo);

// Whether the viewer gets zoom buttons: asked for, and the preview smaller than the full size in
// both directions.
bool zoom_possible(QSize preview, QSize full);

}  // namespace spin_export
