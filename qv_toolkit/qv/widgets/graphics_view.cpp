#include <qv/widgets/graphics_view.h>

#include <qv/image/image_unified.h>
#include <qv/widgets/key_state.h>
#include <qv/widgets/view_background.h>

#include <QCursor>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <cstdlib>

namespace qv {

namespace {

// The loupe: a 74-pixel black rounded square, 10 pixels beside the cursor, flipped to the other
// side when it would come within 100 pixels of the right or bottom edge; inside it a ring of the
// average colour and the 5 x 5 pixels magnified to 11 x 11 each, with a grid between them.
constexpr int loupe_gap = 10;
constexpr int loupe_flip_margin = 100;
constexpr int loupe_flip_offset = 90;
constexpr int loupe_size = 74;
constexpr int loupe_cells = 5;
constexpr int loupe_cell = 11;
constexpr int loupe_inset = 10;

// One notch (120) zooms by 1.2, one back by 0.8; turns beyond the range zoom by one notch.
float wheel_factor(int angle_delta) {
    float factor = static_cast<float>(angle_delta / 600.0 + 1.0);
    if (factor > 10)
        factor = 1.2f;
    else if (factor < 0.1)
        factor = 0.8f;
    return factor;
}

// The loupe's pixels as an image of the library, for its average colour.
image_unified<image_crossbreed> loupe_image(const QPixmap& pixels) {
    image_unified<image_crossbreed> image;
    static_cast<QImage&>(image.storage()) = pixels.toImage().convertToFormat(QImage::Format_ARGB32);
    return image;
}

}  // namespace

void repaint_later(QWidget* widget) {
    // A scroll area paints its content on its viewport; updating the area itself repaints
    // only its frame.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        area->viewport()->update();
    else
        widget->update();
}

void fit_without_scroll_bars(QGraphicsView& view, const QRectF& rect, Qt::AspectRatioMode mode) {
    // Switching a bar off lays the view out at once; only bars shown as needed are touched.
    const Qt::ScrollBarPolicy across = view.horizontalScrollBarPolicy();
    const Qt::ScrollBarPolicy down = view.verticalScrollBarPolicy();
    if (across == Qt::ScrollBarAsNeeded)
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (down == Qt::ScrollBarAsNeeded)
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.fitInView(rect, mode);
    view.setHorizontalScrollBarPolicy(across);
    view.setVerticalScrollBarPolicy(down);
}

QTransform transform_with_scale(const QTransform& t, qreal scale) {
    return QTransform(scale, t.m12(), t.m13(), t.m21(), scale, t.m23(), t.m31(), t.m32(), t.m33());
}

graphics_view::graphics_view(QGraphicsScene* scene, bool wheel_zoom_on, QWidget* parent)
    : QGraphicsView(scene, parent), wheel_zoom(wheel_zoom_on), background_texture(view_background_texture()) {
    setFocusPolicy(Qt::WheelFocus);
    setAttribute(Qt::WA_MouseTracking);
}

graphics_view::~graphics_view() = default;

void graphics_view::setTransform(const QTransform& matrix, bool combine) {
    const qreal before = transform().m11();
    QGraphicsView::setTransform(matrix, combine);
    const qreal after = transform().m11();
    if (after != before)
        emit zoom_level_changed(after);
}

bool& graphics_view::spacebar_pressed() {
    static bool pressed = false;
    if (const std::optional<bool> live = live_space_key_down())
        pressed = *live;
    return pressed;
}

void graphics_view::read_cursor_color(QPoint viewport_position) {
    const QPoint at = viewport()->mapTo(this, viewport_position);
    const QImage pixel = grab(QRect(at, at)).toImage();
    if (pixel.isNull())
        return;  // outside the view: nothing to read
    const QRgb rgb = pixel.pixel(0, 0);
    cursor_color = make_argb(255, qRed(rgb), qGreen(rgb), qBlue(rgb));
}

void graphics_view::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->pos();
    read_cursor_color(p);
    last_mouse_position = p;
    if (event->button() == Qt::RightButton && right_button_hook)
        right_button_hook(true);
    QGraphicsView::mousePressEvent(event);
    if (press_hook)
        press_hook(event);
    if (after_mouse_hook)
        after_mouse_hook();
    press_position = p;
}

void graphics_view::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->pos();
    read_cursor_color(p);
    if (event->button() == Qt::RightButton && right_button_hook)
        right_button_hook(false);
    QGraphicsView::mouseReleaseEvent(event);
    if (release_hook)
        release_hook(event);
    const int distance = std::abs(press_position.x() - p.x()) + std::abs(press_position.y() - p.y());
    if (click_hook && distance <= 9)
        click_hook(event);
    if (after_mouse_hook)
        after_mouse_hook();
}

void graphics_view::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->pos();
    cursor_position = mapFromGlobal(QCursor::pos());
    loupe_source = grab(QRect(cursor_position - QPoint(2, 2), cursor_position + QPoint(2, 2)));
    if (show_loupe)
        viewport()->update();

    if (spacebar_pressed()) {
        const float scale = static_cast<float>(transform().m11());
        float dx = (last_mouse_position.x() - p.x()) / scale;
        float dy = (last_mouse_position.y() - p.y()) / scale;
        if (QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier)) {
            dx /= 10;
            dy /= 10;
        }
        if (pan_hook)
            pan_hook(static_cast<int>(dx), static_cast<int>(dy));
        keep_hand_drag_at(event);
        viewport()->update();
        last_mouse_position = p;
        return;
    }

    read_cursor_color(p);
    QGraphicsView::mouseMoveEvent(event);
    if (move_hook)
        move_hook(event);
    if (after_mouse_hook)
        after_mouse_hook();
    last_mouse_position = p;
}

void graphics_view::keep_hand_drag_at(QMouseEvent* event) {
    // The base view's hand drag scrolls by the distance from the last move it saw. Without
    // seeing the moves that pan, the first move after Space is let go would scroll by the
    // whole pan; so the base sees each of them, with its scroll bars held still and no scene
    // interaction, and only takes the position as its new start.
    if (dragMode() != ScrollHandDrag)
        return;
    QScrollBar* const across = horizontalScrollBar();
    QScrollBar* const down = verticalScrollBar();
    const int across_value = across->value();
    const int down_value = down->value();
    const QSignalBlocker hold_across(across);
    const QSignalBlocker hold_down(down);
    const bool interactive = isInteractive();
    setInteractive(false);
    QGraphicsView::mouseMoveEvent(event);
    setInteractive(interactive);
    across->setValue(across_value);
    down->setValue(down_value);
}

void graphics_view::wheelEvent(QWheelEvent* event) {
    // Never passed to the base view: the wheel zooms or does nothing, it never scrolls.
    const float factor = wheel_factor(event->angleDelta().y());
    if (spacebar_pressed()) {
        if (space_wheel_hook)
            space_wheel_hook(factor);
        return;
    }
    if (!wheel_zoom)
        return;
    zoom_about(event->position().toPoint(), factor);
}

void graphics_view::zoom_about(QPoint p, float factor) {
    const QPointF s = mapToScene(p);
    scale(factor, factor);
    // Centre on the point that brings s back under the cursor. The 5 pixels stand for half of
    // an 11-pixel scroll bar, by which the viewport's centre lies left of or above the view's.
    const QPoint q = mapFromScene(s);
    const int cx = width() / 2 + (q.x() - p.x()) - (verticalScrollBar()->isVisible() ? 5 : 0);
    const int cy = height() / 2 + (q.y() - p.y()) - (horizontalScrollBar()->isVisible() ? 5 : 0);
    centerOn(mapToScene(QPoint(cx, cy)));

    const QTransform current = transform();
    const float m = static_cast<float>(current.m11());
    if (m < 0)
        setTransform(QTransform());  // mirrored: start again from the identity
    else if (m < min_zoom)
        setTransform(transform_with_scale(current, min_zoom));
    else if (m > max_zoom)
        setTransform(transform_with_scale(current, max_zoom));
    if (zoom_hook)
        zoom_hook(static_cast<float>(transform().m11()));
}

void graphics_view::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        spacebar_pressed() = true;
    QGraphicsView::keyPressEvent(event);
}

void graphics_view::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        spacebar_pressed() = false;
    QGraphicsView::keyReleaseEvent(event);
}

void graphics_view::focusOutEvent(QFocusEvent* event) {
    // A release made while another window has the focus never reaches this view; without the
    // live key state the flag would stay set and every later move would pan.
    spacebar_pressed() = false;
    emit focus_out(event);
}

void graphics_view::leaveEvent(QEvent* event) {
    QGraphicsView::leaveEvent(event);
    viewport()->update();  // the loupe goes with the cursor
}

void graphics_view::dropEvent(QDropEvent* event) {
    if (drop_hook)
        drop_hook(event);
    else
        QGraphicsView::dropEvent(event);
}

void graphics_view::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    if (resize_hook)
        resize_hook();
}

void graphics_view::paint_background(QPainter& painter) {
    const QRectF area = background_rect_hook ? background_rect_hook() : scene()->itemsBoundingRect();
    fill_view_background(painter, viewportTransform().mapRect(area),
                         view_background_brush(background_mode, background_texture));
}

void graphics_view::paintEvent(QPaintEvent* event) {
    if (scene() == nullptr)
        return;
    // This painter stays open to the end; the base view, the post-paint hook and the loupe
    // paint on the viewport with painters of their own meanwhile.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    if (pre_paint_hook)
        pre_paint_hook(painter);
    painter.setPen(Qt::NoPen);
    paint_background(painter);
    if (overlay != nullptr)
        painter.drawImage(0, 0, *overlay);

    QGraphicsView::paintEvent(event);
    if (post_paint_hook) {
        QPainter post(viewport());
        post_paint_hook(post);
    }
    if (show_loupe)
        paint_loupe(mapFromGlobal(QCursor::pos()), event->rect());
    if (companion)
        repaint_later(companion);
}

void graphics_view::paint_loupe(QPoint c, const QRect& exposed) {
    const int w = width();
    const int h = height();
    if (c.x() < 0 || c.x() > w || c.y() < 0 || c.y() > h)
        return;
    const QPoint corner(c.x() + loupe_gap > w - loupe_flip_margin ? c.x() - loupe_flip_offset : c.x() + loupe_gap,
                        c.y() + loupe_gap > h - loupe_flip_margin ? c.y() - loupe_flip_offset : c.y() + loupe_gap);
    // The small renders of the mouse handlers never reach the loupe; they needn't compute it.
    if (!exposed.intersects(QRect(corner, QSize(loupe_size + 1, loupe_size + 1))))
        return;

    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 255));
    painter.drawRoundedRect(QRect(corner, QSize(loupe_size, loupe_size)), 10, 10, Qt::AbsoluteSize);

    const QPixmap pixels = loupe_pixmap_hook ? loupe_pixmap_hook() : loupe_source;
    const pixel_argb average = loupe_image(pixels).average_color();
    loupe_color = QColor(int(argb_red(average)), int(argb_green(average)), int(argb_blue(average)), 255);

    const int x = corner.x();
    const int y = corner.y();
    const int inner = loupe_cells * loupe_cell;  // 55
    painter.setPen(QPen(loupe_color, 5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRect(x + 5, y + 5, 64, 64), 5, 5, Qt::AbsoluteSize);
    painter.drawPixmap(QRect(x + loupe_inset, y + loupe_inset, inner, inner), pixels);

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QColor(0, 0, 0, 255));
    const int grid_start = loupe_inset;            // 10
    const int grid_end = loupe_inset + inner - 1;  // 64
    for (int line = 1; line <= loupe_cells; ++line) {
        const int offset = loupe_inset + line * loupe_cell - 1;  // 20, 31, 42, 53, 64
        painter.drawLine(x + offset, y + grid_start, x + offset, y + grid_end);
        painter.drawLine(x + grid_start, y + offset, x + grid_end, y + offset);
    }
}

}  // namespace qv
