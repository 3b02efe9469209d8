// MainWindow: the option panel's container and its upper groups (image grid, preview size,
// full image size), the "Current" action and the image-count check.
#include <app/mainwindow.h>

#include <app/application_config.h>
#include <app/panel_placement.h>
#include <grid/spin_grid.h>

#include <qv/widgets/button_dark.h>
#include <qv/widgets/checkbox.h>
#include <qv/widgets/dark_scrollbars.h>
#include <qv/widgets/lineedit.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace {

const char* const title_style = "font-size:14px;font-weight:bold;";
const char* const text_style = "font-size:12px;";

}  // namespace

// Builds the right-hand option panel once: a painted container inside a scroll area, hung on the
// central widget, and then its groups from top to bottom. The groups come after option_panel
// exists, since each is placed into it. They also fill the member pointers (fields, labels,
// checkboxes) that the refresh and the intake code read.
void MainWindow::build_option_panel() {
    const auto config = application_config::instance();
    option_panel = new lfgui::qt_hybrid(nullptr);
    option_panel->paint_callbacks.emplace(
        0, [this](QPainter& painter) { paint_option_panel_background(painter, option_panel); });

    // The panel has a fixed height and the scroll area follows only its width (widget resizable,
    // no horizontal bar), so a window lower than the panel scrolls it vertically.
    auto* scroll = new QScrollArea;
    scroll->setStyleSheet(QStringLiteral("border-style:none;background-color:rgb(47,47,47);"));
    scroll->setContentsMargins(0, 0, 0, 0);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->horizontalScrollBar()->setEnabled(false);
    qv::set_dark_scrollbars(scroll);
    // 305 and 525 match the bottom of the last group, less one pixel: the output group ends at 200
    // + 106 in the images-only configuration and at 420 + 106 otherwise.
    option_panel->setFixedHeight(config->only_images_and_json ? 305 : 525);
    scroll->setWidget(option_panel);

    // A column 450 px wide and 42 px down. Its height pairs height_rel 1 with -192 px, so it
    // follows the central widget's height and not the panel's fixed one.
    lfgui::qt_hybrid_child right{scroll};
    right.x_rel = 1.0f;
    right.anchor_x = -1.0f;
    right.y_px = 42;
    right.width_px = 450;
    right.height_px = -192;
    right.height_rel = 1.0f;
    central->add_child(right);

    // Each build_* call appends its group to option_groups in this order. The lower groups read
    // application_config themselves to decide whether they are left out.
    build_grid_group();
    build_size_group(false);
    build_size_group(true);
    build_show_buttons_group();
    build_autospin_group();
    build_output_group();
}

// The top group spans the panel's width and uses the flat-topped frame image, unlike the groups
// below it.
void MainWindow::build_grid_group() {
    auto* group = new lfgui::qt_hybrid(nullptr);
    place(option_panel, group, 0, 0, 0, 91, 0.f, 1.0f);
    option_groups.push_back(group);
    install_group_frame(group, &border_topflat_image);

    place(group, styled_label(tr("Image Count:"), title_style), 20, 10, 200, 20);
    place(group, styled_label(tr("Horizontal:"), text_style), 150, 11, 77, 20);
    // columns_field holds the horizontal count and rows_field the vertical one. An export marker
    // in add_files_or_folders writes 1 row and one column per image into them.
    columns_field = place(group, centred_field(), 210, 10, 36, 20);
    place(group, styled_label(tr("Vertical:"), text_style), 255, 11, 67, 20);
    rows_field = place(group, centred_field(), 305, 10, 36, 20);
    place(group, styled_label(tr("Starting Image:"), title_style), 20, 35, 200, 20);
    place(group, styled_label(tr("Horizontal:"), text_style), 150, 36, 87, 20);
    start_column_field = place(group, centred_field(), 210, 35, 36, 20);
    place(group, styled_label(tr("Vertical:"), text_style), 255, 36, 67, 20);
    start_row_field = place(group, centred_field(), 305, 35, 36, 20);
    auto* current = place(group, new qv::button_dark(tr("Current")), 350, 35, 50, 20);
    invert_rotation_checkbox = place(group, new qv::checkbox(tr("Invert rotation direction")), 20, 57, 180, 25);
    // Shown or hidden only by update_count_warning, from the two count fields and the number of
    // loaded images.
    mismatch_label = styled_label(tr("Number of loaded images doesn´t match."), "font-size:12px;color:#ff4040;");
    place(group, mismatch_label, 180, 60, 0, 20, 0.f, 1.0f);

    // textChanged fires on every keystroke and on setText too, so the warning also follows counts
    // written by code, such as the export marker's.
    connect(columns_field, &QLineEdit::textChanged, this, [this] { check_image_count(); });
    connect(rows_field, &QLineEdit::textChanged, this, [this] { check_image_count(); });
    connect(current, &QPushButton::clicked, this, [this] { current_clicked(); });
}

void MainWindow::build_size_group(bool full_size) {
    auto* group = new lfgui::qt_hybrid(nullptr);
    place(option_panel, group, 0, 90, 0, 111, full_size ? 0.5f : 0.f, 0.5f);
    option_groups.push_back(group);
    install_group_frame(group, &border_image);

    auto* scale_label = place(group, styled_label(QString(), text_style), 70, 80, 60, 20);
    scale_label->setAlignment(Qt::AlignCenter);
    place(group, styled_label(full_size ? tr("Full Image Size:") : tr("Preview Size:"), title_style), 20, 10, 200,
          20);
    place(group, styled_label(tr("Width:"), text_style), 20, 35, 87, 20);
    auto* width_field = place(group, centred_field(), 20, 55, 50, 20);
    place(group, styled_label(tr("px"), text_style), 75, 55, 30, 20);
    place(group, styled_label(tr("Height:"), text_style), 130, 35, 67, 20);
    auto* height_field = place(group, centred_field(), 130, 55, 50, 20);
    place(group, styled_label(tr("px"), text_style), 185, 55, 30, 20);
    auto* adapt_width = place(group, new qv::button_dark(tr("Adapt")), 20, 80, 50, 20);
    adapt_width->setToolTip(
        tr("Sets the width to fit to the given height and the aspect ratio of the first loaded image."));
    auto* adapt_height = place(group, new qv::button_dark(tr("Adapt")), 130, 80, 50, 20);
    adapt_height->setToolTip(
        tr("Sets the height to fit to the given width and the aspect ratio of the first loaded image."));
    auto* from_image = place(group, new qv::button_dark(tr("Image")), 130, 10, 50, 20);
    from_image->setToolTip(tr("Sets the width and height from the dimensions of the first loaded image."));

    // Only the member pointers differ between the two groups. The connections below capture this
    // call's own fields, so each group's buttons act on its own width and height.
    if (full_size) {
        full_scale_label = scale_label;
        full_width_field = width_field;
        full_height_field = height_field;
    } else {
        preview_scale_label = scale_label;
        preview_width_field = width_field;
        preview_height_field = height_field;
    }
    // editingFinished, not textChanged: the entry is read and rewritten once, on Return or when
    // the field loses focus, not on each keystroke.
    connect(width_field, &QLineEdit::editingFinished, this,
            [this, width_field] { size_field_edited(width_field, true); });
    connect(height_field, &QLineEdit::editingFinished, this,
            [this, height_field] { size_field_edited(height_field, false); });
    connect(adapt_width, &QPushButton::clicked, this,
            [this, width_field, height_field] { adapt_width_clicked(width_field, height_field); });
    connect(adapt_height, &QPushButton::clicked, this,
            [this, width_field, height_field] { adapt_height_clicked(width_field, height_field); });
    connect(from_image, &QPushButton::clicked, this,
            [this, width_field, height_field] { size_from_image_clicked(width_field, height_field); });
}

// The fields count from 1 and the positions from 0. A negative active_column means no column, and
// then the column field keeps its text; the row is always written.
void MainWindow::current_clicked() {
    if (active_column >= 0)
        start_column_field->setText(QString::number(active_column + 1));
    start_row_field->setText(QString::number(current_row + 1));
}

void MainWindow::check_image_count() {
    update_labels();
}

void MainWindow::update_count_warning() {
    // mismatch_label is null until build_grid_group has run, so a refresh before the panel exists
    // does nothing here.
    if (mismatch_label == nullptr)
        return;
    mismatch_label->setVisible(image_count_mismatch(field_number(columns_field->text()),
                                                    field_number(rows_field->text()),
                                                    static_cast<int>(images.size())));
}
