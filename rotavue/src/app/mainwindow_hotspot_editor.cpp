// MainWindow: the hotspot editor panel (issue 18 fills its groups and actions). What stands
// here builds the two buttons the F1 and Delete shortcuts click, in the "Hotspot-ID Array"
// group at their places, hidden with the other hotspot groups.
#include <app/mainwindow.h>

#include <app/panel_placement.h>

#include <qv/button_dark.h>
#include <qv/pixel.h>

void MainWindow::build_hotspot_editor() {
    auto* group = new lfgui::qt_hybrid(nullptr);
    place(option_panel, group, 0, 130, 0, 130, 0.f, 1.0f);
    hotspot_groups.push_back(group);
    install_group_frame(group, &border_image);

    const qv::pixel_argb highlight = qv::make_argb(255, 240, 240, 240);
    const qv::pixel_argb normal = qv::make_argb(255, 129, 136, 133);
    pipette_button = place(group, new qv::button_dark, 20, 95, 21, 20);
    pipette_button->setCheckable(true);
    pipette_button->set_icon(QStringLiteral(":/icons_for_small_Buttons_23x22or27x27/pipette.png"), 4, -1, highlight,
                             normal);
    remove_placement_button = place(group, new qv::button_dark, 157, 95, 21, 20);
    remove_placement_button->set_icon(QStringLiteral(":/images/trash.png"), 4, -1, highlight, normal);

    for (QWidget* option_group : option_groups)
        option_group->show();
    for (QWidget* hotspot_group : hotspot_groups)
        hotspot_group->hide();
}

void MainWindow::hotspots_toggled() {
    const bool editing = hotspots_button != nullptr && hotspots_button->isChecked();
    for (QWidget* group : option_groups)
        group->setVisible(!editing);
    for (QWidget* group : hotspot_groups)
        group->setVisible(editing);
    update_labels();
}

void MainWindow::update_selected_hotspot(const hotspot* shown) {
    (void)shown;
    update();
}

void MainWindow::load_settings_hotspot_icons() {}
