// MainWindow: the option panel's background and the group frames.
#include <app/mainwindow.h>

#include <frames/group_frame.h>

// Fills the whole panel with dark grey and draws no outline.
void MainWindow::paint_option_panel_background(QPainter& painter, QWidget* panel) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(47, 47, 47));
    painter.drawRect(0, 0, panel->width(), panel->height());
}

void MainWindow::install_group_frame(lfgui::qt_hybrid* group, const QImage* image) {
    // The image is dereferenced at every paint, so it must outlive the group; the frame takes the
    // group's current size at each paint.
    group->paint_callbacks.emplace(0, [group, image](QPainter& painter) {
        draw_group_frame(painter, group->width(), group->height(), *image);
    });
}
