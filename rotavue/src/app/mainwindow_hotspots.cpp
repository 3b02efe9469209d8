// MainWindow: hotspots on the preview. Placement mode, picking, dragging and removing
// placements, the markers, the drop hint and the preview's cursor. The rules themselves live in
// the hotspots module; here they meet the view's coordinates.
#include <app/mainwindow.h>

#include <grid/spin_grid.h>
#include <hotspots/hotspot_list.h>
#include <hotspots/placement_geometry.h>

#include <qv/widgets/button_dark.h>
#include <qv/widgets/graphics_view.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/scene_image.h>
#include <qv/widgets/screen_image.h>
#include <qv/widgets/view_widget.h>

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <iostream>

namespace {

// The event's position in whole pixels, halves upward.
QPoint event_position(const QMouseEvent* e) {
    const QPointF p = e->localPos();
    return QPoint(static_cast<int>(std::floor(p.x() + 0.5)), static_cast<int>(std::floor(p.y() + 0.5)));
}

// Two ellipses in rectangles given by their corners (both included), as the markers are drawn.
QRect corners(int left, int top, int right, int bottom) {
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void draw_marker(QPainter& painter, QPoint m, bool selected) {
    if (selected) {
        painter.setPen(QPen(QColor(255, 255, 255), 4));
        painter.setBrush(QColor(0, 0, 0));
        painter.drawEllipse(corners(m.x() - 11, m.y() - 11, m.x() + 10, m.y() + 10));
    } else {
        painter.setPen(QPen(QColor(224, 224, 224), 3));
        painter.setBrush(QColor(64, 64, 64));
        painter.drawEllipse(corners(m.x() - 9, m.y() - 9, m.x() + 8, m.y() + 8));
    }
    painter.drawEllipse(corners(m.x() - 3, m.y() - 3, m.x() + 2, m.y() + 2));
}

}  // namespace

int MainWindow::active_image_index() const {
    if (active_column < 0 || columns_field == nullptr)
        return -1;
    const long long index = static_cast<long long>(grid().first_of_row(current_row)) + active_column;
    return index >= 0 && index < static_cast<long long>(images.size()) ? static_cast<int>(index) : -1;
}

image_entry* MainWindow::active_image() {
    const int index = active_image_index();
    return index < 0 ? nullptr : &images[static_cast<std::size_t>(index)];
}

bool MainWindow::preview_shows_image() const {
    return view_widget != nullptr && view_widget->scene_item->image != nullptr &&
           !view_widget->scene_item->image->isNull();
}

QPoint MainWindow::marker_position(const hotspot_placement& placement) const {
    const QPoint scene = hotspots::marker_scene_point(placement, view_widget->scene_item->image->size());
    return view_widget->view->mapFromScene(QPointF(scene));
}

int MainWindow::pick_marker(QPoint viewport_position) const {
    const int index = active_image_index();
    if (index < 0 || !preview_shows_image())
        return -1;
    return hotspots::pick_hotspot(hotspots, images[static_cast<std::size_t>(index)].placements, viewport_position,
                                  [this](const hotspot_placement& p) { return marker_position(p); });
}

void MainWindow::update_preview_cursor(QPoint viewport_position) {
    if (active_image_index() < 0 || !preview_shows_image())
        return;
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (pipette_button->isChecked())
        shape = Qt::CrossCursor;  // placement mode keeps its cross over the markers too
    else if (pick_marker(viewport_position) >= 0)
        shape = QGuiApplication::mouseButtons().testFlag(Qt::LeftButton) ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
    qv::scene_image* item = view_widget->scene_item;
    if (!item->hasCursor() || item->cursor().shape() != shape)
        item->setCursor(shape);
}

void MainWindow::paint_preview_overlay(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    // The drop hint, centred, while no photograph is loaded: with photographs in the list an
    // empty preview never invites to drop them again.
    if (images.empty()) {
        static const QImage hint = load_app_image(QStringLiteral(":/images/background_drop.png"));
        const QSize size = qv::logical_size(hint);
        painter.drawImage(view_widget->width() / 2 - size.width() / 2, view_widget->height() / 2 - size.height() / 2,
                          hint);
    }
    const image_entry* active = active_image();
    if (active == nullptr || !preview_shows_image())
        return;
    // Markers of the hotspots placed on this photograph, in list order, each at its first placement.
    for (std::size_t i = 0; i < hotspots.size(); ++i) {
        const int at = hotspots::find_placement(active->placements, hotspots[i].id);
        if (at >= 0)
            draw_marker(painter, marker_position(active->placements[static_cast<std::size_t>(at)]),
                        static_cast<int>(i) == selected_hotspot);
    }
    update_preview_cursor(view_widget->view->viewport()->mapFromGlobal(QCursor::pos()));
}

void MainWindow::preview_pressed(QMouseEvent* e) {
    image_entry* active = active_image();
    if (active == nullptr || !preview_shows_image() || pipette_button->isChecked())
        return;
    view_widget->scene_item->setCursor(Qt::ArrowCursor);
    const QPoint pointer = event_position(e);
    const int hit = pick_marker(pointer);
    if (hit < 0)
        return;
    dragged_hotspot = hit;
    // The hand would scroll a magnified photograph under the marker as it follows the pointer:
    // while a marker is held, it does not.
    view_widget->view->setDragMode(QGraphicsView::NoDrag);
    const int at = hotspots::find_placement(active->placements, hotspots[static_cast<std::size_t>(hit)].id);
    drag_offset = marker_position(active->placements[static_cast<std::size_t>(at)]) - pointer;
    update_preview_cursor(pointer);
}

void MainWindow::preview_dragged(QMouseEvent* e) {
    image_entry* active = active_image();
    if (active == nullptr || !preview_shows_image())
        return;
    const QPoint pointer = event_position(e);
    if (pipette_button->isChecked()) {
        update_preview_cursor(pointer);
        return;
    }
    if (!QGuiApplication::mouseButtons().testFlag(Qt::LeftButton)) {
        dragged_hotspot = -1;
        update_preview_cursor(pointer);
        return;
    }
    if (!hotspots::valid_index(dragged_hotspot, hotspots.size()))
        return;
    const QPointF scene = view_widget->view->mapToScene(pointer + drag_offset);
    const hotspots::fraction f = hotspots::clamped_fraction_of(scene, view_widget->scene_item->image->size());
    if (!hotspots::move_placement(hotspots, active->placements, dragged_hotspot, f.x, f.y))
        return;
    // The dragged hotspot shows in the editor; the selection stays as it is.
    update_selected_hotspot(&hotspots[static_cast<std::size_t>(dragged_hotspot)]);
    view_widget->view->viewport()->update();
}

void MainWindow::preview_released() {
    view_widget->view->setDragMode(QGraphicsView::ScrollHandDrag);
    // The editor showed the dragged hotspot while it moved, but its fields write to the selected
    // one: once the marker is let go, they show the selected hotspot again.
    if (hotspots::valid_index(dragged_hotspot, hotspots.size()) && dragged_hotspot != selected_hotspot)
        update_selected_hotspot(hotspots::valid_index(selected_hotspot, hotspots.size())
                                    ? &hotspots[static_cast<std::size_t>(selected_hotspot)]
                                    : nullptr);
}

void MainWindow::preview_clicked(QMouseEvent* e) {
    image_entry* active = active_image();
    if (active == nullptr || !preview_shows_image())
        return;
    const QPoint pointer = event_position(e);
    if (pipette_button->isChecked()) {
        const QPointF scene = view_widget->view->mapToScene(pointer);
        const hotspots::fraction f = hotspots::fraction_of(scene, view_widget->scene_item->image->size());
        // A click beside the photograph (on the band around it) places nothing; placement mode
        // stays on for a click on the photograph.
        if (!hotspots::on_photograph(f))
            return;
        selected_hotspot = hotspots::place_hotspot(hotspots, images, static_cast<std::size_t>(active_image_index()),
                                                   selected_hotspot, f.x, f.y);
        pipette_button->click();  // leaves placement mode
        update_selected_hotspot(&hotspots[static_cast<std::size_t>(selected_hotspot)]);
    } else {
        view_widget->scene_item->setCursor(Qt::ArrowCursor);
        const int hit = pick_marker(pointer);
        selected_hotspot = hit;
        update_selected_hotspot(hit < 0 ? nullptr : &hotspots[static_cast<std::size_t>(hit)]);
    }
    view_widget->view->viewport()->update();
}

void MainWindow::placement_mode_toggled() {
    if (pipette_button->isChecked())
        view_widget->scene_item->setCursor(Qt::CrossCursor);
    else
        view_widget->scene_item->unsetCursor();
}

void MainWindow::remove_hotspot_placement() {
    const hotspots::removal result =
        hotspots::remove_placement(hotspots, images, active_image_index(), selected_hotspot);
    if (result == hotspots::removal::placement_removed) {
        update_selected_hotspot(&hotspots[static_cast<std::size_t>(selected_hotspot)]);
    } else if (result == hotspots::removal::hotspot_removed) {
        // Indices behind the removed hotspot moved up: a drag in progress ends here.
        dragged_hotspot = -1;
        selected_hotspot = -1;
        update_selected_hotspot(nullptr);
    }
    view_widget->view->viewport()->update();
}

int MainWindow::get_hotspot_id() const {
    return hotspots::next_hotspot_id(hotspots, images);
}

void MainWindow::hotspot_strip_released() {
    std::cout << "###TRACE " << __FILE__ << ":" << __LINE__ << "\t" << __PRETTY_FUNCTION__ << std::endl;
    selected_hotspot = -1;
    update_selected_hotspot(nullptr);
}
