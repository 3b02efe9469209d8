// MainWindow: the export (issue 16 fills it).
#include <app/mainwindow.h>

void MainWindow::save() {}
