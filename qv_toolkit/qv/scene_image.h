#pragma once
// The scene item that shows one image, with an optional underlay image stretched beneath it.
// Neither image is owned; the owner sets and changes the fields directly.
#include <QGraphicsItem>
#include <QImage>
#include <QRectF>

#include <functional>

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
};

}  // namespace qv
