// MainWindow: the preset bundle and settings file group. Opening a bundle replaces the hotspots
// and every photograph's placements; saving writes them; the other application's settings file
// is only read and its path shown. Files that are no bundle, or can't be read or written, are
// said in a box and change nothing.
#include <app/mainwindow.h>

#include <app/panel_placement.h>
#include <bundle/preset_bundle.h>
#include <bundle/whole_file.h>

#include <qv/image/unattended.h>
#include <qv/widgets/button_dark.h>
#include <qv/widgets/graphics_view.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/message_box.h>
#include <qv/widgets/view_widget.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const char* const label_style = "font-weight:bold;";

// An open-file dialog that starts where the settings key says; the choice is remembered there
// and shown in the path field. Empty when cancelled.
QString choose_tetherix_file(MainWindow& window, const QString& key, const QString& title, const QString& filter) {
    const QString start = window.settings.value(key, MainWindow::default_documents_folder()).toString();
    const QString path = QFileDialog::getOpenFileName(&window, title, start, filter);
    QCoreApplication::processEvents();
    if (path.isEmpty())
        return path;
    window.settings.set_value(key, path);
    window.tetherix_settings_file_field->setText(path);
    return path;
}

// The whole content of a chosen file; nothing, after a box that says why, when it can't be read.
std::optional<QByteArray> read_chosen_file(MainWindow& window, const QString& path) {
    bundle::file_content content = bundle::read_regular_file(path);
    if (!content.ok()) {
        const qv::asked_at_screen asked;
        qv::message_box::critical(&window, MainWindow::tr("Error"), content.error, QMessageBox::Ok, QMessageBox::Ok);
        return std::nullopt;
    }
    return std::move(content.bytes);
}

}  // namespace

QString MainWindow::default_documents_folder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/');
}

void MainWindow::build_bundle_group() {
    auto* group = new lfgui::qt_hybrid(nullptr);
    place(option_panel, group, 0, 0, 0, 130, 0.f, 1.0f);
    hotspot_groups.push_back(group);
    install_group_frame(group, &border_image);

    place(group, styled_label(tr("Tetherix\nPreset Bundle"), label_style), 20, 10, 120, 40);
    bundle_import_button = place(group, small_icon_button(QStringLiteral(":/images/load.png"), 4, -1), 20, 50, 21, 20);
    connect(bundle_import_button, &QPushButton::clicked, this, [this] { import_preset_bundle(); });
    bundle_export_button = place(
        group, small_icon_button(QStringLiteral(":/icons_for_small_Buttons_23x22or27x27/diskette.png"), 4, -1), 45, 50,
        21, 20);
    connect(bundle_export_button, &QPushButton::clicked, this, [this] { export_preset_bundle(); });
    place(group, styled_label(tr("Tetherix Settings File"), label_style), 160, 10, 220, 20);
    tetherix_settings_file_field = place(group, new qv::lineedit, 154, 30, 244, 20);
    tetherix_settings_file_button =
        place(group, small_icon_button(QStringLiteral(":/images/load.png"), 4, -1), 415, 30, 21, 20);
    connect(tetherix_settings_file_button, &QPushButton::clicked, this, [this] { import_settings_file(); });
}

void MainWindow::import_preset_bundle() {
    const QString path = choose_tetherix_file(*this, QStringLiteral("path_tetherix_preset_bundle"),
                                              tr("Open Tetherix Preset Bundle"), tr("TPB (*.tpb)"));
    if (path.isEmpty())
        return;
    std::optional<QByteArray> content = read_chosen_file(*this, path);
    if (!content)
        return;
    file_buffer = std::move(*content);
    bundle::bundle_reading reading = bundle::read_preset_bundle(file_buffer, images.size());
    if (!reading.bundle) {
        const qv::asked_at_screen asked;
        qv::message_box::critical(this, tr("Error"),
                                  tr("\"%1\" is no preset bundle; the hotspots stay as they were.\n%2")
                                      .arg(path, reading.error),
                                  QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    bundle::apply_preset_bundle(std::move(*reading.bundle), hotspots, images);
    selected_hotspot = -1;
    dragged_hotspot = -1;
    update_selected_hotspot(nullptr);
}

void MainWindow::export_preset_bundle() {
    // The folder of the last bundle opened (or the default start folder).
    const QString remembered =
        settings.value(QStringLiteral("path_tetherix_preset_bundle"), default_documents_folder()).toString();
    QString folder = remembered.endsWith(QLatin1Char('/')) ? remembered : QFileInfo(remembered).path();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QFileDialog dialog(this, tr("Save as"), folder + QStringLiteral("tetherix preset bundle.tpb"),
                       QStringLiteral("TPB (*.tpb)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without any suffix gets ".tpb" before the dialog asks whether to replace a file.
    dialog.setDefaultSuffix(QStringLiteral("tpb"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString chosen = dialog.selectedFiles().first();
    const QString path = bundle::bundle_file_name(chosen);
    if (path.isEmpty())
        return;
    // The dialog asked before replacing the name it was given, not the one with ".tpb" added.
    if (path != chosen && QFileInfo::exists(path)) {
        const qv::asked_at_screen asked;
        if (qv::message_box::question(this, tr("Save as"),
                                      tr("\"%1\" already exists.\nDo you want to replace it?").arg(path),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    const QString error = bundle::save_whole_file(path, bundle::write_preset_bundle(hotspots, images));
    if (!error.isEmpty()) {
        const qv::asked_at_screen asked;
        qv::message_box::critical(this, tr("Error"), error, QMessageBox::Ok, QMessageBox::Ok);
    }
}

void MainWindow::import_settings_file() {
    const QString path = choose_tetherix_file(*this, QStringLiteral("path_tetherix_settings_file"),
                                              tr("Open Tetherix Settings File"), tr("DAT (*.dat)"));
    if (path.isEmpty())
        return;
    // Read whole and kept; nothing here interprets it.
    if (std::optional<QByteArray> content = read_chosen_file(*this, path))
        file_buffer = std::move(*content);
}
