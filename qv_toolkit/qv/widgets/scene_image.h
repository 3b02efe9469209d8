#pragma once
// The scene item that shows one image, with an optional underlay image stretched beneath it.
// Neither image is owned; the owner sets and changes the fields directly.
#include <QGraphicsItem>
#include <QImage>
#include <QRectF>

#include <functional>
#include <vector>

class QGraphicsSceneMouseEvent;

namespace qv {

class scene_image : public QGraphicsItem {
public:
    // Either image may be null.
    scene_image(QImage* image, QImage* underlay);
    ~scene_image() override;

    // (0, 0, image width, image height), or (0, 0, 1, 1) without an image; scale and offsets
    // are not taken into account.
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Shows another image (null: nothing), telling the scene first that the bounds may change.
    // Assigning `image` directly works too, but leaves the scene's index of the item stale.
    void set_image(QImage* shown);

    // Drawn under the image, stretched to the image's size; may be null.
    QImage* underlay;
    // The shown image; null draws nothing.
    QImage* image;
    float scale = 1.0f;
    int offset_x = 0;
    int offset_y = 0;
    // Called on a mouse press on the item, before the base item's press handling.
    std::function<void(QGraphicsSceneMouseEvent*)> press_hook;
    // The image's rectangle, renewed after every paint.
    QRectF image_rect;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // The image, or a smooth copy reduced by a power of two, for drawing it `reduction` times
    // its size (below 1): at most twice the size it is drawn at, so that smooth drawing from it
    // shows no aliasing.
    const QImage& source_for(qreal reduction);

    // Reduced copies: entry k, when made, is the image at 1 / 2^k (entry 0 stays empty); made
    // when first needed, dropped when the image changes.
    std::vector<QImage> reduced_;
    qint64 reduced_from_ = 0;  // the cache key of the image they were made from
};

}  // namespace qv
