#pragma once
// The pixel sizes of an export: the first photograph's own size, the entered boxes fitted to its
// shape, and the percentage the full-size box makes of the photograph.
#include <QSize>
#include <QString>

namespace spin_export {

// The photograph's own size as the image library reads it (camera RAW files included), without
// turning it by its orientation tag; an empty size when it can't be read.
QSize measure_photo(const QString& path);

// The box fitted to the shape of `photo`: the box's width when the photograph is wider than the
// box, its height otherwise; the other side follows the photograph's aspect, truncated (at least 1).
QSize fit_box(QSize box, QSize photo);

// The full-size box as a percentage of the photograph, as the option panel shows it: the smaller
// of the two sides' ratios in single precision, two decimals and "%" ("100.00%" when the box,
// fitted to the photograph, is its own size).
QString full_size_percentage(QSize entered_full_box, QSize photo);

// Whether the viewer gets zoom buttons: asked for, and the preview smaller than the full size in
// both directions.
bool zoom_possible(QSize preview, QSize full);

}  // namespace spin_export
