// The thumbnail's and the preview's roads through the image library.
#include "thumbnails/thumbnail_image.h"

#include <qv/image/fit_into.h>
#include <qv/image/image_load_reduced.h>
#include <qv/image/image_unified.h>

#include <algorithm>

namespace {

using photo = qv::image_unified<qv::image_freeimage>;

QImage qimage_of(const photo& image) {
    const qv::image_unified<qv::image_crossbreed> pixels = image.to_qimage();
    return static_cast<const QImage&>(pixels);
}

bool has_pixels(const photo& image) {
    return image.storage() && image.width() >= 1 && image.height() >= 1;
}

}  // namespace

QSize thumbnail_size(QSize source) {
    int width = 0, height = 0;
    qv::fit_into(source.width(), source.height(), thumbnail_width, thumbnail_height, width, height);
    // A photograph far wider than high (or the reverse) fits with a side below one pixel, which
    // would scale to no picture at all: it keeps a line of one pixel.
    if (source.width() >= 1 && source.height() >= 1)
        return {std::max(width, 1), std::max(height, 1)};
    return {width, height};
}

QImage no_preview_image() {
    qv::image_freeimage::init();  // registers the library's resources
    const qv::image_unified<qv::image_crossbreed> picture(QStringLiteral(":/images/no_preview.png"), true, false, true);
    return static_cast<const QImage&>(picture);
}

thumbnail make_thumbnail(const QString& path) {
    // The long edge of the box is enough: the picture's other edge is its share of it.
    const photo source = qv::load_reduced(path, thumbnail_width);
    if (!has_pixels(source))
        return {no_preview_image(), false};
    const QSize size = thumbnail_size(QSize(source.width(), source.height()));
    // Nearest neighbour on this thread: the library's scaled_fast starts a thread for every
    // processor on each call, which for some thousand pixels costs more than the scaling (and,
    // on a busy machine, more than the reduced decode).
    return {qimage_of(source).scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation), true};
}

QImage load_preview(const QString& path) {
    photo image;
    image.load_to_show(path);
    if (!has_pixels(image))
        return QImage();
    return qimage_of(image);
}
