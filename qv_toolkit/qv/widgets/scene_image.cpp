#include <qv/widgets/scene_image.h>

#include <qv/widgets/reduced_image.h>
#include <qv/widgets/view_background.h>

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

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
    reduced_.clear();
}

void scene_image::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (image == nullptr)
        return;
    const int width = image->width();
    const int height = image->height();
    if (underlay != nullptr && !underlay->isNull())
        painter->drawImage(QRect(0, 0, width, height), *underlay);
    // On whole device pixels, as the view's background beneath: a fitted photograph rarely ends
    // on a pixel boundary, and a device pixel half covered would show the background through it.
    const QRectF target = on_device_pixels(
        *painter, QRectF(offset_x, offset_y, static_cast<int>(static_cast<float>(width) * scale),
                         static_cast<int>(static_cast<float>(height) * scale)));
    // Device pixels per image pixel. Magnified, the pixels are drawn as they are (square);
    // reduced, a smooth copy near the drawn size is drawn smoothly, as nearest-neighbour
    // sampling of a large photo would alias.
    const qreal reduction =
        QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->deviceTransform()) * qreal(scale);
    if (reduction > 0 && reduction < 1 && image->width() > 1 && image->height() > 1) {
        const bool smooth = painter->testRenderHint(QPainter::SmoothPixmapTransform);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(target, source_for(reduction));
        painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    } else {
        painter->drawImage(target, *image);
    }
    image_rect = rect_of(image);
}

const QImage& scene_image::source_for(qreal reduction) {
    // Level k = floor(log2(1 / reduction)): 1 / 2^k lies in [reduction, 2 x reduction).
    int level = 0;
    while (level < 30 && reduction * qreal(1 << (level + 1)) <= 1)
        ++level;
    if (level == 0)
        return *image;
    if (reduced_from_ != image->cacheKey()) {
        reduced_.clear();
        reduced_from_ = image->cacheKey();
    }
    if (reduced_.size() <= std::size_t(level))
        reduced_.resize(std::size_t(level) + 1);
    QImage& wanted = reduced_[std::size_t(level)];
    if (wanted.isNull()) {
        // From the nearest finer copy already made, else from the image: the same pixels, for
        // less work. Levels in between are not made: the first paint of a fitted photo costs one
        // pass over it and one small copy.
        int finer = level - 1;
        while (finer > 0 && reduced_[std::size_t(finer)].isNull())
            --finer;
        wanted = reduced_image(finer > 0 ? reduced_[std::size_t(finer)] : *image, level - finer);
    }
    return wanted;
}

void scene_image::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (press_hook)
        press_hook(event);
    QGraphicsItem::mousePressEvent(event);
}

}  // namespace qv
