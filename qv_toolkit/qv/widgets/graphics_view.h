#pragma once
// The toolkit's image view: zooms with the mouse wheel about the point under the cursor (scale
// kept between 0.01 and 10), hands mouse moves to a pan hook while the Space key is held, keeps
// the colour under the mouse, can show a magnifying loupe beside the cursor and paints a
// checkerboard, white or black background under the scene's items.
//
//     auto* view = new qv::graphics_view(scene, true);
//     view->click_hook = [](QMouseEvent* e) { qDebug() << "clicked at" << e->pos(); };
//     view->show_loupe = true;
//
// Its owner reads and writes the public fields directly. Every hook may be left empty; an empty
// hook is never called. GUI thread only.
#include <qv/image/pixel.h>

#include <QColor>
#include <QGraphicsView>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <functional>

class QDropEvent;
class QFocusEvent;
class QMouseEvent;
class QPainter;
class QResizeEvent;

namespace qv {

// `transform` with its horizontal and vertical scale set to `scale`, all else kept.
QTransform transform_with_scale(const QTransform& transform, qreal scale);
// Schedules a repaint of what the widget shows: a scroll area's viewport, else the widget.
void repaint_later(QWidget* widget);
// QGraphicsView::fitInView into the room the view's scroll bars leave once they go: a fitted
// scene needs none, so fitting into the viewport they still take would leave bands.
void fit_without_scroll_bars(QGraphicsView& view, const QRectF& rect, Qt::AspectRatioMode mode);

class graphics_view : public QGraphicsView {
    Q_OBJECT
public:
    // `scene` may be null. The view tracks the mouse and takes the focus by click, tab and wheel.
    graphics_view(QGraphicsScene* scene, bool wheel_zoom, QWidget* parent = nullptr);
    ~graphics_view() override;

    // Hides the base operation (which is not virtual): applies the transform and emits
    // zoom_level_changed when its horizontal scale changed. The base class's own scale
    // changes (scale, fitInView) don't emit.
    void setTransform(const QTransform& matrix, bool combine = false);

    // The wheel keeps the scale within these.
    static constexpr double min_zoom = 0.01;
    static constexpr double max_zoom = 10;

    // Whether the Space key is held, shared by all views. Where the window system can say (X11)
    // the flag is first refreshed from the live key state; elsewhere the views' key events set
    // it and their focus loss clears it.
    static bool& spacebar_pressed();

    // Colour of the view's pixel under the mouse at the last press, release or non-panning move.
    pixel_argb cursor_color = argb_opaque_black;
    bool wheel_zoom;
    // Draws the loupe, and repaints at every mouse move.
    bool show_loupe = false;
    // The cursor in view coordinates at the last mouse move.
    QPoint cursor_position;
    // Supplies the loupe's pixels in place of loupe_source.
    std::function<QPixmap()> loupe_pixmap_hook;
    // Takes every drop in place of the base view.
    std::function<void(QDropEvent*)> drop_hook;
    // The 5 x 5 pixels around the cursor, taken at every mouse move.
    QPixmap loupe_source;
    // Average colour of the loupe's pixels at the last loupe paint.
    QColor loupe_color;
    // After every wheel zoom, with the new scale.
    std::function<void(float scale)> zoom_hook;
    // Mouse moves while Space is held, in scene units (a tenth of them with Shift).
    std::function<void(int dx, int dy)> pan_hook;
    // Wheel turns while Space is held, with the zoom factor the turn stands for.
    std::function<void(float factor)> space_wheel_hook;
    // Right button pressed (true) or released (false).
    std::function<void(bool down)> right_button_hook;
    // The scene area that gets the background, in place of the items' bounding rectangle.
    std::function<QRectF()> background_rect_hook;
    // After each press, release and non-panning move.
    std::function<void()> after_mouse_hook;
    // After the view took a new size, its viewport laid out.
    std::function<void()> resize_hook;
    // Viewport position of the last press.
    QPoint press_position;
    std::function<void(QMouseEvent*)> press_hook;
    std::function<void(QMouseEvent*)> release_hook;
    // A release within a Manhattan distance of 9 pixels of the press, for any button.
    std::function<void(QMouseEvent*)> click_hook;
    // After the base move handling (not while panning).
    std::function<void(QMouseEvent*)> move_hook;
    // First thing of every paint, on the viewport.
    std::function<void(QPainter&)> pre_paint_hook;
    // After the scene has been painted, on the viewport.
    std::function<void(QPainter&)> post_paint_hook;
    // Asked to repaint after every paint of this view (the navigation view); not owned, and
    // cleared by itself when that widget is destroyed.
    QPointer<QWidget> companion;
    // 0: checkerboard texture, 1: solid white, 2: solid black, any other value: no background.
    std::uint8_t background_mode = 0;
    QImage background_texture;
    // Not owned; drawn at the viewport's top-left corner under the scene.
    QImage* overlay = nullptr;
    // Position of the last press or move: the reference for panning.
    QPoint last_mouse_position;

signals:
    void zoom_level_changed(double scale);
    void focus_out(QFocusEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Sets cursor_color from the rendered pixel at a viewport position.
    void read_cursor_color(QPoint viewport_position);
    void zoom_about(QPoint viewport_position, float factor);
    // Moves the start of the base view's hand drag to a panning move's position.
    void keep_hand_drag_at(QMouseEvent* event);
    void paint_background(QPainter& painter);
    // The loupe beside cursor `c` (view coordinates), unless it lies outside `exposed`.
    void paint_loupe(QPoint c, const QRect& exposed);
};

}  // namespace qv
