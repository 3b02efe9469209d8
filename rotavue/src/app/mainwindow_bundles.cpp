// MainWindow: the preset bundle and settings file group (issue 18 fills it).
#include <app/mainwindow.h>

void MainWindow::build_bundle_group() {}
