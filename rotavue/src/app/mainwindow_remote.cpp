// MainWindow: the remote-control commands (issue 17 fills them).
#include <app/mainwindow.h>

#include <QDebug>

void MainWindow::ipc_do_action(const qv::ipc::IPCFunctionArgsType&) {
    qDebug() << Q_FUNC_INFO << "called";
}

void MainWindow::ipc_set_path(const qv::ipc::IPCFunctionArgsType&) {
    qDebug() << Q_FUNC_INFO << "called";
}

void MainWindow::ipc_load_files(const qv::ipc::IPCFunctionArgsType&) {
    qDebug() << Q_FUNC_INFO << "called";
}
