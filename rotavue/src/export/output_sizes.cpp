#include "export/output_sizes.h"

#include <qv/fit_into.h>
#include <qv/image_unified.h>

#include <algorithm>

namespace spin_export {

QSize measure_photo(const QString& path) {
    // Pixels only: no metadata, no turn. A failed load leaves no pixels and prints why.
    const qv::image_unified<qv::image_freeimage> photo(path, true, false, false);
    if (!photo || photo.width() < 1 || photo.height() < 1)
        return {};
    return {photo.width(), photo.height()};
}

QSize fit_box(QSize box, QSize photo) {
    int width = 0;
    int height = 0;
    qv::fit_into(photo.width(), photo.height(), box.width(), box.height(), width, height);
    // A photograph far narrower than the box would give 0: no image has that size.
    return QSize(width, height).expandedTo(QSize(1, 1));
}

QString full_size_percentage(QSize entered_full_box, QSize photo) {
    const float by_height = float(entered_full_box.height()) * 100.0f / float(photo.height());
    const float by_width = float(entered_full_box.width()) * 100.0f / float(photo.width());
    return QString::number(double(std::min(by_height, by_width)), 'f', 2) + QLatin1Char('%');
}

bool zoom_possible(QSize preview, QSize full) {
    return preview.width() < full.width() && preview.height() < full.height();
}

}  // namespace spin_export
