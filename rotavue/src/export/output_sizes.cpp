#include "export/output_sizes.h"

#include <qv/image/fit_into.h>

namespace spin_export {

QSize fit_box(QSize box, QSize photo) {
    int width = 0;
    int height = 0;
    qv::fit_into(photo.width(), photo.height(), box.width(), box.height(), width, height);
    // A photograph far narrower than the box would give 0: no image has that size.
    return QSize(width, height).expandedTo(QSize(1, 1));
}

bool zoom_possible(QSize preview, QSize full) {
    return preview.width() < full.width() && preview.height() < full.height();
}

}  // namespace spin_export
