/*
 * Paints the shown image with its scale and offsets over an underlay drawn at the image's own
 * size, and passes mouse presses to an optional hook before the base item handles them.
 */
#include <qv/scene_image.h>

#include <QPainter>

namespace qv {

namespace {

QRectF rect_of(const QImage* image) {
    return image != nullptr ? QRectF(0, 0, image->width(), image->height()) : QRectF();
}

}  // namespace

scene_image::scene_image(QImage* shown, QImage* underlay_image)
    : underlay(underlay_image), image(shown), image_rect(rect_of(shown)) {}

scene_image::~scene_image() = default;

QRectF scene_image::boundingRect() const { return image != nullptr ? rect_of(image) : QRectF(0, 0, 1, 1); }

void scene_image::set_image(QImage* shown) {
    prepareGeometryChange();
    image = shown;
}

void scene_image::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (image == nullptr)
        return;
    const int width = image->width();
    const int height = image->height();
    // The underlay covers the unscaled image rectangle at the origin; offsets and scale apply only
    // to the image above it.
    if (underlay != nullptr && !underlay->isNull())
        painter->drawImage(QRect(0, 0, width, height), *underlay);
    // The scaled sizes are truncated toward zero: a width of 101 at scale 0.5 is drawn 50 pixels
    // wide.
    const QRect target(offset_x, offset_y, static_cast<int>(static_cast<float>(width) * scale),
                       static_cast<int>(static_cast<float>(height) * scale));
    painter->drawImage(target, *image);
    image_rect = rect_of(image);
}

void scene_image::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (press_hook)
        press_hook(event);
    QGraphicsItem::mousePressEvent(event);
}

}  // namespace qv
