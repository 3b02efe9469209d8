// MainWindow: hotspots on the preview (issue 18 adds placement, picking, dragging and markers).
#include <app/mainwindow.h>

#include <qv/view_widget.h>

#include <QPainter>

void MainWindow::paint_preview_overlay(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    // The drop hint, centred, while no photograph is shown.
    if (preview_image.isNull()) {
        static const QImage hint = load_app_image(QStringLiteral(":/images/background_drop.png"));
        painter.drawImage(view_widget->width() / 2 - hint.width() / 2, view_widget->height() / 2 - hint.height() / 2,
                          hint);
    }
}
