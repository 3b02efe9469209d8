// MainWindow: the option panel's lower groups (Show Buttons, Auto Spin, name, location and
// export) and their actions.
#include <app/mainwindow.h>

#include <app/application_config.h>
#include <app/panel_placement.h>
#include <export/export_road.h>
#include <frames/group_frame.h>

#include <qv/widgets/button_dark.h>
#include <qv/widgets/checkbox.h>
#include <qv/widgets/clickable_label.h>
#include <qv/widgets/label.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/merge_stylesheet.h>
#include <qv/widgets/radio.h>

#include <QButtonGroup>
#include <QDesktopServices>
#include <QLabel>
#include <QPixmap>
#include <QUrl>

#include <iostream>

namespace {

qv::radio* radio_button(const QString& text) {
    // Every radio of these groups gets a 4 px indicator spacing, set before init() is called.
    auto* radio = new qv::radio(text);
    radio->indicator_spacing = 4;
    radio->init();
    return radio;
}

// A group of the lower panel: placed and listed unless the images-only configuration leaves it
// out (it is still built, so every member exists, but never shown).
lfgui::qt_hybrid* lower_group(lfgui::qt_hybrid* panel, std::vector<QWidget*>& groups, int y, int height,
                              bool left_out) {
    auto* group = new lfgui::qt_hybrid(nullptr);
    // A left-out group is never placed, so it stays without a parent and out of groups. The
    // widgets built in it still give their members a value, so code that writes to them needs no
    // configuration check.
    if (left_out) {
        group->hide();
        return group;
    }
    place(panel, group, 0, y, 0, height, 0.f, 1.0f);
    groups.push_back(group);
    return group;
}

}  // namespace

void MainWindow::build_show_buttons_group() {
    const bool left_out = application_config::instance()->only_images_and_json;
    // At y 200 with height 121, one pixel above the end of the size groups (90 + 111).
    auto* group = lower_group(option_panel, option_groups, 200, 121, left_out);
    // The frame and the button picture come from paint_show_buttons_group; a left-out group gets
    // no paint callback at all.
    if (!left_out)
        group->paint_callbacks.emplace(0, [this, group](QPainter& painter) { paint_show_buttons_group(painter, group); });

    place(group, styled_label(tr("Show Buttons:"), "font-size:14px;font-weight:bold;"), 20, 10, 150, 20);
    // Six 18 px checkboxes in one row at y 64, lying over the button picture that
    // paint_show_buttons_group draws at (18, 33).
    const auto check = [group](int x) { return place(group, new qv::checkbox(nullptr, true), x, 64, 18, 18); };
    show_plus_minus_checkbox = check(39);
    show_play_checkbox = check(84);
    show_left_right_checkbox = check(129);
    show_up_down_checkbox = check(189);
    show_fullscreen_checkbox = check(234);
    show_drag_to_spin_checkbox = check(275);

    // Hidden from the start. update_scale_labels shows it when the preview is at least the full
    // size in width or in height, and never touches it in the images-only configuration.
    size_warning_label = new qv::clickable_label;
    size_warning_label->setPixmap(QPixmap(QStringLiteral(":/gui/warning_yellow.png")));
    size_warning_label->setStyleSheet(QStringLiteral(
        "QLabel{background-color:rgb(47,47,47);}QToolTip{border:1px solid rgb(99,99,99);background-image:none;"
        "background-color:rgb(47,47,47);}"));
    size_warning_label->setAlignment(Qt::AlignHCenter);
    size_warning_label->setToolTip(
        QStringLiteral("The entered size of the preview is smaller or equal to the entered full size.\nThe zoom "
                       "function has been automatically disabled."));
    place(group, size_warning_label, 20, 36, 54, 53);
    size_warning_label->hide();

    place(group, styled_label(tr("Distance between buttons:"), "font-size:12px;"), 20, 90, 170, 20);
    button_distance_field = place(group, centred_field(), 160, 90, 36, 20);
    place(group, styled_label(tr("px"), "font-size:12px;"), 200, 90, 30, 20);
}

void MainWindow::build_autospin_group() {
    const bool left_out = application_config::instance()->only_images_and_json;
    // At y 320, one pixel above the end of the Show Buttons group (200 + 121).
    auto* group = lower_group(option_panel, option_groups, 320, 101, left_out);
    if (!left_out)
        install_group_frame(group, &border_image);

    place(group, styled_label(tr("Auto Spin:"), "font-size:14px;font-weight:bold;"), 20, 10, 150, 20);
    autospin_off_radio = place(group, radio_button(tr("Off")), 20, 30, 90, 20);
    autospin_rotate_radio = place(group, radio_button(tr("Rotate")), 20, 50, 90, 20);
    autospin_pingpong_radio = place(group, radio_button(tr("Pingpong")), 20, 70, 90, 20);
    // Two separate exclusive groups, although all five radios sit in the same group widget. One of
    // Off, Rotate and Pingpong and one of Once and Permanent can be checked at the same time.
    autospin_mode_group = new QButtonGroup(this);
    autospin_mode_group->addButton(autospin_off_radio);
    autospin_mode_group->addButton(autospin_rotate_radio);
    autospin_mode_group->addButton(autospin_pingpong_radio);
    autospin_mode_group->setExclusive(true);

    autospin_once_radio = place(group, radio_button(tr("Once")), 113, 30, 90, 20);
    autospin_permanent_radio = place(group, radio_button(tr("Permanent")), 113, 50, 90, 20);
    autospin_repeat_group = new QButtonGroup(this);
    autospin_repeat_group->addButton(autospin_once_radio);
    autospin_repeat_group->addButton(autospin_permanent_radio);
    autospin_repeat_group->setExclusive(true);

    // The captions are right-aligned through the style sheet's qproperty-alignment entry, so they
    // end next to their fields at x 253.
    const char* const right_aligned = "font-size:12px;qproperty-alignment:AlignRight;";
    place(group, styled_label(tr("Delay:"), right_aligned), 208, 33, 42, 20);
    place(group, styled_label(tr("Speed:"), right_aligned), 208, 53, 42, 20);
    autospin_delay_field = place(group, centred_field(), 253, 30, 36, 19);
    autospin_speed_field = place(group, centred_field(), 253, 50, 36, 19);
    place(group, styled_label(tr("sec."), "font-size:12px;"), 293, 30, 30, 20);
    place(group, styled_label(tr("fps"), "font-size:12px;"), 293, 50, 30, 20);
}

void MainWindow::build_output_group() {
    const bool images_only = application_config::instance()->only_images_and_json;
    // Never left out. In the images-only configuration it takes y 200, where the Show Buttons
    // group would be; otherwise it sits at y 420, below Auto Spin (320 + 101).
    auto* group = lower_group(option_panel, option_groups, images_only ? 200 : 420, 106, false);
    install_group_frame(group, &border_image);

    place(group, styled_label(tr("Name:"), "font-weight:bold;"), 20, 10, 40, 20);
    // take_folder_name_if_wanted in the intake and name_from_source_toggled both read this box;
    // while it is checked, the name follows the first loaded image's folder.
    name_from_source_checkbox = place(group, new qv::checkbox(QStringLiteral("Get name from source")), 230, 10, 140, 20);
    name_from_source_checkbox->setToolTip(tr("Uses the name from the folder the images have been loaded from."));
    connect(name_from_source_checkbox, &QCheckBox::toggled, this,
            [this](bool checked) { name_from_source_toggled(checked); });
    // The name starts as rotavue; get_folder_name_from_loaded_images overwrites it while the box
    // above is checked.
    export_name_field = place(group, new qv::lineedit(QStringLiteral("rotavue")), 70, 10, 150, 20);
    export_name_field->setToolTip(
        tr("Can be used to set a custom name for the exported HTML file and the folder with the images. If left "
           "empty \"rotavue\" will be used."));

    location_label = new qv::label(tr("Location:"));
    location_label->setStyleSheet(QStringLiteral("font-weight:bold;"));
    place(group, location_label, 20, 40, 60, 20);
    location_ask_radio = place(group, radio_button(tr("Ask")), 85, 40, 40, 20);
    location_ask_radio->setToolTip(tr("Asks for the location for the files when exporting."));
    location_subfolder_radio = place(group, radio_button(tr("Subfolder of images")), 135, 40, 120, 20);
    location_subfolder_radio->setToolTip(
        tr("The location for the files when exporting is a subfolder in the folder of the first loaded image."));
    location_besides_radio = place(group, radio_button(tr("Besides images")), 265, 40, 100, 20);
    location_besides_radio->setToolTip(
        tr("The location for the files when exporting is the folder of the first loaded image."));

    export_button = place(group, new qv::button_dark(tr("Export")), 20, 70, 160, 25);
    QString larger = QStringLiteral("font-size:16px;");
    qv::merge_stylesheet(export_button, larger);
    connect(export_button, &QPushButton::clicked, this, [this] { export_clicked(); });

    // Built only in the full configuration; in the images-only one this button is never created or
    // connected.
    if (!images_only) {
        open_output_file_button = place(group, new qv::button_dark(tr("Open Output file")), 190, 70, 100, 25);
        connect(open_output_file_button, &QPushButton::clicked, this, [this] { open_output_file_clicked(); });
    }
    open_folder_button = place(group, new qv::button_dark(tr("Open folder")), 300, 70, 100, images_only ? 26 : 25);
    connect(open_folder_button, &QPushButton::clicked, this, [this] { open_folder_clicked(); });
}

void MainWindow::paint_show_buttons_group(QPainter& painter, QWidget* group) {
    // The frame is drawn first and then the button picture at (18, 33), so the picture lies over
    // the frame. The checkboxes are child widgets and paint over both.
    draw_group_frame(painter, group->width(), group->height(), border_image);
    painter.drawImage(18, 33, background_show_buttons);
}

void MainWindow::name_from_source_toggled(bool checked) {
    // While the box is checked, the name can't be typed. Checking it with images loaded takes the
    // folder name at once; unchecking it leaves the taken name in the field to edit.
    export_name_field->setEnabled(!checked);
    if (!images.empty() && checked)
        get_folder_name_from_loaded_images();
}

void MainWindow::export_clicked() {
    // The same save() that the export marker in add_files_or_folders calls.
    save();
}

void MainWindow::open_output_file_clicked() {
    // The export's own rule, so the name from outside and the configuration's modes count as
    // they did for the files written.
    const QString file = spin_export::output_file_to_open(export_request_from_window(), output_folder);
    // An empty result means the export name yields no file. The message goes to standard output,
    // which the log capture collects for the log window.
    if (file.isEmpty()) {
        std::cout << "Open Output file: the export name can't name a file." << std::endl;
        return;
    }
    // A file address from the path itself: '#', '?' or '%' in a folder name stay part of the path.
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void MainWindow::open_folder_clicked() {
    // output_folder is opened as it stands; the same fromLocalFile conversion keeps '#', '?' and
    // '%' in folder names part of the path.
    QDesktopServices::openUrl(QUrl::fromLocalFile(output_folder));
}
