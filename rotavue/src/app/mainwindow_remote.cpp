// MainWindow: the remote-control commands "DoAction", "SetPath" and "LoadFiles", and the export
// a controller asks for, answered with "ActionDone". Commands run in the order they came; an
// export runs when its command's turn comes, and every command behind it waits for its end, so
// the export sees no change of the list, the grid or the overrides. A controller may leave at
// any moment: its running export completes, its answer is not sent, and the commands it left
// waiting are dropped, so nothing runs or answers on its behalf once the next controller is on.
#include <app/mainwindow.h>

#include <export/export_folder.h>
#include <export/export_name.h>
#include <remote/remote_arguments.h>

#include <qv/image/unattended.h>
#include <qv/widgets/button_dark.h>
#include <qv/widgets/lineedit.h>

#include <QDebug>
#include <QGuiApplication>

#include <iostream>

namespace {

const QString remote_title_suffix = QStringLiteral(" [Remote Mode]");

// The handlers' signatures as their log lines spell them, the same with every compiler.
constexpr const char* do_action_signature = "void MainWindow::ipc_do_action(const qv::ipc::IPCFunctionArgsType &)";
constexpr const char* set_path_signature = "void MainWindow::ipc_set_path(const qv::ipc::IPCFunctionArgsType &)";
constexpr const char* load_files_signature = "void MainWindow::ipc_load_files(const qv::ipc::IPCFunctionArgsType &)";

// Why the export will not take `name` as it is, for the log at once; empty when it will.
QString output_name_problem(const QString& name) {
    const spin_export::export_name_result named = spin_export::export_name(QString(), name);
    if (!named.ok())
        return named.error;
    if (named.name != name)
        return QStringLiteral("the export uses the name \"%1\": a name is one folder name, so \"/\" and \"\\\" are "
                              "left out")
            .arg(named.name);
    return QString();
}

}  // namespace

void MainWindow::start_remote_control(const QString& server_name) {
    if (!QGuiApplication::applicationDisplayName().endsWith(remote_title_suffix))
        QGuiApplication::setApplicationDisplayName(QGuiApplication::applicationDisplayName() + remote_title_suffix);
    ipc_server.register_callback(QStringLiteral("DoAction"),
                                 [this](const qv::ipc::IPCFunctionArgsType& args) { ipc_do_action(args); });
    ipc_server.register_callback(QStringLiteral("SetPath"),
                                 [this](const qv::ipc::IPCFunctionArgsType& args) { ipc_set_path(args); });
    ipc_server.register_callback(QStringLiteral("LoadFiles"),
                                 [this](const qv::ipc::IPCFunctionArgsType& args) { ipc_load_files(args); });
    if (!ipc_server.listen(server_name)) {
        qWarning("Remote control is off: the local server \"%s\" could not be opened", qUtf8Printable(server_name));
        return;
    }
    // While a controller is connected, a box on any road a command reaches (the export's, the
    // image library's out-of-memory box, a refused marker's) is logged instead of waiting for a
    // click that nobody gives, and the reply goes out.
    qv::set_unattended_test([this] { return ipc_server.is_connected(); });
}

void MainWindow::run_remote_command(std::function<void(qv::ipc_server::peer_id from)> command) {
    if (export_running || !actions_after_export.empty())
        qDebug("IPC: the command waits until the running export has ended");
    const qv::ipc_server::peer_id from = ipc_server.current_peer();
    run_after_export([this, from, command = std::move(command)] {
        if (ipc_server.current_peer() != from) {
            qWarning("IPC: a command of a controller that has left is dropped");
            return;
        }
        command(from);
    });
}

void MainWindow::ipc_do_action(const qv::ipc::IPCFunctionArgsType& args) {
    qDebug("%s called", do_action_signature);
    run_remote_command([this, args](qv::ipc_server::peer_id from) { do_remote_action(args, from); });
}

void MainWindow::do_remote_action(const qv::ipc::IPCFunctionArgsType& args, qv::ipc_server::peer_id from) {
    if (!args.contains(QStringLiteral("Name"))) {
        qWarning("Invalid IPC message format. Does not contain \"Name\" key!");
        return;
    }
    const QString name = args.value(QStringLiteral("Name")).toString();
    if (name == QLatin1String("Reset")) {
        qDebug("IPC: Reset called");
        emit reset_button->clicked(false);
        return;
    }
    if (name != QLatin1String("Export")) {
        qWarning("Unknown action for DoAction IPC Call: \"%s\"", name.toUtf8().constData());
        return;
    }

    qDebug("IPC: Export called");
    const remote::layers_result layers = remote::export_layers(args);
    if (!layers.ok()) {
        // Nothing changes, and the controller still gets its answer instead of waiting for ever.
        qWarning("IPC: DoAction \"Export\" ignored: %s", qUtf8Printable(layers.error));
        send_action_done(remote::action_done_error(layers.error), from);
        return;
    }
    const remote::grid_split split = remote::split_into_rows(int(images.size()), layers.layers);
    QString notice;
    if (split.remainder != 0) {
        qWarning() << "num_images%vertial_layers" << ": " << split.remainder << " " << "should be 0";
        notice = remote::left_over_notice(int(images.size()), layers.layers, split.remainder);
    }
    rows_field->setText(QString::number(layers.layers));
    columns_field->setText(QString::number(split.columns));
    // Now, with the photographs, location and name as they stand when this command arrives: the
    // commands behind it wait for the export's end (run_remote_command), so a list or location
    // sent after it, even in the same write, belongs to the next export.
    export_and_reply(notice, from);
}

void MainWindow::export_and_reply(const QString& notice, qv::ipc_server::peer_id to) {
    save();
    send_action_done(remote::action_done(last_export, notice), to);
}

void MainWindow::send_action_done(const qv::ipc::IPCFunctionArgsType& args, qv::ipc_server::peer_id to) {
    // The export processes events: its controller may have left, and another come, meanwhile.
    ipc_server.call_peer(to, QStringLiteral("ActionDone"), args);
}

void MainWindow::ipc_set_path(const qv::ipc::IPCFunctionArgsType& args) {
    qDebug("%s called", set_path_signature);
    run_remote_command([this, args](qv::ipc_server::peer_id) { do_remote_set_path(args); });
}

void MainWindow::do_remote_set_path(const qv::ipc::IPCFunctionArgsType& args) {
    if (!args.contains(QStringLiteral("Name")) || !args.contains(QStringLiteral("Value"))) {
        qWarning("Invalid IPC message format. Does not contain \"Name\" and \"Value\" keys!");
        return;
    }
    const QString name = args.value(QStringLiteral("Name")).toString();
    const QString value = args.value(QStringLiteral("Value")).toString();
    // The value is kept as it came: a value the export can't take makes that export report the
    // error to the controller, instead of writing somewhere the controller did not ask for.
    if (name == QLatin1String("ExportLocation")) {
        qDebug("IPC: Setting export location");
        export_folder_override = value;
        const QString problem = spin_export::override_folder_error(value);
        if (!problem.isEmpty())
            qWarning("IPC: the next export will stop: %s", qUtf8Printable(problem));
    } else if (name == QLatin1String("OutputFolder")) {
        qDebug("IPC: Setting output folder");
        output_name_override = value;
        const QString problem = output_name_problem(value);
        if (!problem.isEmpty())
            qWarning("IPC: output name \"%s\": %s", qUtf8Printable(value), qUtf8Printable(problem));
    } else {
        qWarning("Unknown path name for SetPath IPC Call: \"%s\"", name.toUtf8().constData());
    }
}

void MainWindow::ipc_load_files(const qv::ipc::IPCFunctionArgsType& args) {
    qDebug("%s called", load_files_signature);
    const auto found = args.constFind(QStringLiteral("Files"));
    const std::optional<QStringList> files =
        found == args.constEnd() ? std::nullopt : remote::file_list(*found);
    if (!files) {
        // Past the message log, as the controller's developers know these two lines.
        std::cerr << load_files_signature
                  << " Invalid IPC message format. Does not contain \"Files\" key or value can't be converted to "
                     "QStringList"
                  << std::endl;
        const char* type = found == args.constEnd() ? "(no \"Files\" key)" : found->typeName();
        std::cerr << "Type name is " << (type != nullptr ? type : "(none)") << std::endl;
        return;
    }
    QStringList paths;
    for (const QString& path : *files) {
        if (path.isEmpty())
            qWarning("IPC: LoadFiles skips an empty path");
        else
            paths << path;
    }
    run_remote_command([this, paths](qv::ipc_server::peer_id) { add_files_or_folders(paths); });
}
