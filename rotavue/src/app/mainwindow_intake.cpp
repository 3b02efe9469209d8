// MainWindow: photographs entering the image list (issue 14 fills these roads).
#include <app/mainwindow.h>

#include <QDropEvent>

void MainWindow::dropEvent(QDropEvent* e) {
    (void)e;
}

void MainWindow::add_files_or_folders(const QStringList& paths) {
    (void)paths;
}

void MainWindow::get_folder_name_from_loaded_images() {}

void MainWindow::open_photos_clicked() {}

void MainWindow::reset_clicked() {}
