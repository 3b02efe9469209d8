/*
 * Shows the steered view's scene shrunk into a small widget and frames the part of the scene that
 * view currently shows; a click or a drag recentres the steered view there. The constructor shares
 * the steered view's scene and registers itself as that view's companion. Unless the size is
 * fixed, fit() and paintEvent() first resize the widget with size_for() from the items' bounding
 * rectangle. Painting runs in three steps: the background and overlay, then the scene, then the
 * frame. Both setters rebuild the style sheet from `style` followed by `background_color`.
 */
#include <qv/widgets/graphics_view_navigation.h>

#include <qv/widgets/graphics_view.h>
#include <qv/widgets/view_background.h>

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace qv {

namespace {

// Bounds for size_for() and the fixed size; size_for() always gives 240 wide unless the height
// would pass 150.
constexpr int max_width = 240;
constexpr int max_height = 150;

}  // namespace

// With no steered view the scene is null, so fit() and paintEvent() return early.
graphics_view_navigation::graphics_view_navigation(graphics_view* steered, bool fixed)
    : QGraphicsView(steered != nullptr ? steered->scene() : nullptr),
      view(steered),
      background_texture(view_background_texture()),
      fixed_size(fixed) {
    if (steered != nullptr)
        steered->companion = this;
    if (fixed_size)
        setFixedSize(max_width, max_height);
}

graphics_view_navigation::~graphics_view_navigation() = default;

// Scales to 240 wide, then shrinks both sides again if the height passes 150. Example: 480 x 600
// gives 240 x 300, then t = 2 gives 120 x 150; 1000 x 200 gives 240 x 48.
QSize graphics_view_navigation::size_for(const QRectF& items) {
    // Catches zero, negative and NaN widths, which would make k zero or meaningless.
    if (!(items.width() > 0))
        return QSize(max_width, max_height);
    const float w = static_cast<float>(items.width());
    const float h = static_cast<float>(items.height());
    const float k = w / max_width;
    float width = w / k;
    float height = h / k;
    if (height > max_height) {
        const float t = height / max_height;
        width /= t;
        height /= t;
    }
    // Truncates, so a float just under a whole number loses one pixel.
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

void graphics_view_navigation::update_size() {
    const QSize size = size_for(scene()->itemsBoundingRect());
    // Also pins the size when the widget is still resizable, even if its size already matches.
    if (size != this->size() || minimumSize() != maximumSize())
        setFixedSize(size);
}

void graphics_view_navigation::fit() {
    if (scene() == nullptr)
        return;
    if (!fixed_size)
        update_size();
    // IgnoreAspectRatio stretches the items to fill the widget; with a fixed 240 x 150 size this
    // can distort the scene's shape.
    fit_without_scroll_bars(*this, scene()->itemsBoundingRect(), Qt::IgnoreAspectRatio);
}

void graphics_view_navigation::update_stylesheet() {
    // Relies on `style` ending in ';', so the colour rule stays a separate declaration, e.g.
    // "border:none;background-color: rgba(0, 0, 0, 255);".
    setStyleSheet(style + QStringLiteral("background-color: rgba(%1, %2, %3, %4);")
                              .arg(background_color.red())
                              .arg(background_color.green())
                              .arg(background_color.blue())
                              .arg(background_color.alpha()));
}

void graphics_view_navigation::set_style_sheet(const QString& sheet) {
    // Trimming first lets the ';' check see the real last character; an empty sheet becomes ";".
    style = sheet.trimmed();
    if (!style.endsWith(QLatin1Char(';')))
        style += QLatin1Char(';');
    update_stylesheet();
}

void graphics_view_navigation::set_background_color(const QColor& colour) {
    background_color = colour;
    update_stylesheet();
}

void graphics_view_navigation::centre_steered_view(QPoint position) {
    // `view` is a QPointer and reads null once the steered view is destroyed; the click point is
    // mapped from this viewport into scene coordinates.
    if (view)
        view->centerOn(mapToScene(position));
}

void graphics_view_navigation::mousePressEvent(QMouseEvent* event) {
    QGraphicsView::mousePressEvent(event);
    centre_steered_view(event->pos());
}

void graphics_view_navigation::mouseMoveEvent(QMouseEvent* event) {
    QGraphicsView::mouseMoveEvent(event);
    // Recentres only while some button is held, so hovering leaves the steered view alone.
    if ((event->buttons() & Qt::MouseButtonMask) != 0)
        centre_steered_view(event->pos());
}

QRect graphics_view_navigation::visible_area() const {
    // The steered view's viewport less its scroll bars and a small margin.
    const QRect shown(QPoint(2, 2), QPoint(view->width() - 9, view->height() - 19));
    // The rectangle is mapped through scene coordinates; boundingRect() is taken twice because a
    // rotated or sheared view turns the rectangle into a polygon.
    return mapFromScene(view->mapToScene(shown).boundingRect()).boundingRect();
}

void graphics_view_navigation::paintEvent(QPaintEvent* event) {
    if (scene() == nullptr)
        return;
    if (!fixed_size)
        update_size();
    {
        // This painter lives in its own block so that it is destroyed before the base class paints
        // the same viewport.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The steered view's hook, when set, chooses the area the background covers.
        const QRectF area = view && view->background_rect_hook ? view->background_rect_hook()
                                                               : scene()->itemsBoundingRect();
        fill_view_background(painter, viewportTransform().mapRect(area),
                             view_background_brush(background_mode, background_texture));
        // Drawn before the scene, so the overlay sits under the items.
        if (overlay != nullptr)
            painter.drawImage(0, 0, *overlay);
    }
    QGraphicsView::paintEvent(event);
    if (!view)
        return;  // nothing steered, nothing to frame
    // visible_area() dereferences `view`, so it runs only after the null check above.
    const QRect visible = visible_area();
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 150), 2));
    painter.drawRect(visible);
    painter.setPen(QPen(QColor(255, 255, 255, 150), 2));
    // A light outline 2 pixels outside the dark one.
    painter.drawRect(visible.adjusted(-2, -2, 2, 2));
}

}  // namespace qv
