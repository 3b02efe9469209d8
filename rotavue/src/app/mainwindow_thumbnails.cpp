// MainWindow: the preview, the thumbnail band and the refresh routine.
// Issue 14 fills the preview's loading, the strip, the row arrows' actions and the column
// navigation; what stands here builds the panels at their places and runs the refresh steps
// that belong to the option panel.
#include <app/mainwindow.h>

#include <app/panel_placement.h>

#include <qv/button_dark.h>
#include <qv/graphics_view.h>
#include <qv/lineedit.h>
#include <qv/pixel.h>
#include <qv/view_widget.h>
#include <qv/widget_box_scrollable.h>

void MainWindow::build_preview() {
    auto* panel = new lfgui::qt_hybrid(nullptr);
    lfgui::qt_hybrid_child left{panel};
    left.y_px = 42;
    left.width_px = -450;
    left.width_rel = 1.0f;
    left.height_px = -192;
    left.height_rel = 1.0f;
    central->add_child(left);
    panel->paint_callbacks.emplace(0, [panel](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRect(panel->rect());
    });

    view_widget = new qv::view_widget(nullptr, false);
    lfgui::qt_hybrid_child whole{view_widget};
    whole.width_rel = 1.0f;
    whole.height_rel = 1.0f;
    panel->add_child(whole);
    // Drops on the preview reach the window.
    view_widget->setAcceptDrops(false);
    view_widget->view->setAcceptDrops(false);
    view_widget->view->viewport()->setAcceptDrops(false);
    view_widget->view->post_paint_hook = [this](QPainter& painter) { paint_preview_overlay(painter); };
}

void MainWindow::build_thumbnail_band() {
    thumbnail_band = new lfgui::qt_hybrid(nullptr);
    lfgui::qt_hybrid_child bottom{thumbnail_band};
    bottom.y_px = -150;
    bottom.y_rel = 1.0f;
    bottom.width_rel = 1.0f;
    bottom.height_px = 150;
    central->add_child(bottom);
    install_group_frame(thumbnail_band, &border_image);

    const qv::pixel_argb highlight = qv::make_argb(255, 240, 240, 240);
    const qv::pixel_argb normal = qv::make_argb(255, 129, 136, 133);
    row_up_button = place(thumbnail_band, new qv::button_dark, 4, 29, 23, 28);
    row_up_button->set_icon(QStringLiteral(":/gui/icon_arrow_up.png"), -1, 4, highlight, normal);
    row_field = place(thumbnail_band, new qv::lineedit, 4, 59, 23, 20);
    row_field->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    row_field->setTextMargins(2, 0, 0, 0);
    row_down_button = place(thumbnail_band, new qv::button_dark, 4, 81, 23, 28);
    row_down_button->set_icon(QStringLiteral(":/gui/icon_arrow_down.png"), -1, 17, highlight, normal);

    thumbnail_strip = new qv::widget_box_scrollable(true);
    thumbnail_strip->box_layout->setSpacing(4);
    lfgui::qt_hybrid_child strip{thumbnail_strip};
    strip.x_px = 30;
    strip.y_px = 5;
    strip.width_px = -35;
    strip.width_rel = 1.0f;
    strip.height_px = -10;
    strip.height_rel = 1.0f;
    thumbnail_band->add_child(strip);
}

void MainWindow::update_labels() {
    // Issue 14 adds the row buttons, the row field and the thumbnail strip before these steps.
    update_scale_labels();
}

void MainWindow::next_column() {}

void MainWindow::previous_column() {}
