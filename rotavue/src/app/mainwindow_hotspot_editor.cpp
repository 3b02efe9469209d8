// MainWindow: the hotspot editor. The "Hotspot-ID Array" group (tile strip, placement button,
// position fields, removal) and the properties group (icon list, name, image, HTML, required,
// icon preview), the Hotspots toggle, how the editor shows a hotspot and how edits reach it,
// the icon set kept in the settings, and the strip's tiles.
#include <app/mainwindow.h>

#include <app/panel_placement.h>
#include <app/rotavue_hotspot.h>
#include <bundle/whole_file.h>
#include <hotspots/hotspot_list.h>
#include <hotspots/icon_set.h>
#include <hotspots/placement_geometry.h>

#include <qv/image/fit_into.h>
#include <qv/image/pixel.h>
#include <qv/image/unattended.h>
#include <qv/widgets/button_dark.h>
#include <qv/widgets/checkbox.h>
#include <qv/widgets/clickable_label.h>
#include <qv/widgets/combobox.h>
#include <qv/widgets/graphics_view.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/message_box.h>
#include <qv/widgets/textedit.h>
#include <qv/widgets/view_widget.h>
#include <qv/widgets/widget_box_scrollable.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QStandardPaths>

#include <algorithm>

namespace {

const char* const label_style = "font-weight:bold;";

// An icon file as an image, read only when it is a regular file of sensible size (a path from a
// bundle may name anything).
QImage load_icon(const QString& path) {
    if (path.isEmpty())
        return QImage();
    const bundle::file_content content = bundle::read_regular_file(path);
    return content.ok() ? QImage::fromData(content.bytes) : QImage();
}

// Shows `text` in the editable icon list, on its own entry when the list has one.
void show_icon_text(QComboBox* list, const QString& text) {
    list->setCurrentIndex(list->findText(text));
    list->setEditText(text);
}

}  // namespace

QString MainWindow::default_image_folder() {
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QLatin1Char('/');
}

void MainWindow::build_hotspot_editor() {
    // The preview's hooks for placing, picking and dragging markers.
    view_widget->view->press_hook = [this](QMouseEvent* e) { preview_pressed(e); };
    view_widget->view->move_hook = [this](QMouseEvent* e) { preview_dragged(e); };
    view_widget->view->release_hook = [this](QMouseEvent*) { preview_released(); };
    view_widget->view->click_hook = [this](QMouseEvent* e) { preview_clicked(e); };

    // "Hotspot-ID Array"
    auto* ids = new lfgui::qt_hybrid(nullptr);
    place(option_panel, ids, 0, 130, 0, 130, 0.f, 1.0f);
    hotspot_groups.push_back(ids);
    install_group_frame(ids, &border_image);

    place(ids, styled_label(tr("Hotspot-ID Array"), label_style), 20, 10, 120, 20);
    hotspot_strip = place(ids, new qv::widget_box_scrollable(true), 20, 30, 410, 35);
    hotspot_strip->setStyleSheet(QStringLiteral("border:1"));
    hotspot_strip->box_layout->setSpacing(4);
    hotspot_strip->box_layout->setContentsMargins(4, 4, 4, 4);
    hotspot_strip->release_callbacks.emplace(0, [this] { hotspot_strip_released(); });
    hotspot_strip->paint_hook = [this](QPaintEvent*) { paint_hotspot_strip(); };
    place(ids, styled_label(tr("Position X/Y in percent"), label_style), 20, 75, 200, 20);
    pipette_button = place(ids, small_icon_button(QStringLiteral(":/icons_for_small_Buttons_23x22or27x27/pipette.png"), 4, -1),
                           20, 95, 21, 20);
    pipette_button->setCheckable(true);
    connect(pipette_button, &QPushButton::clicked, this, [this] { placement_mode_toggled(); });
    hotspot_x_field = place(ids, new qv::lineedit, 45, 95, 51, 20);
    hotspot_x_field->setReadOnly(true);
    hotspot_y_field = place(ids, new qv::lineedit, 100, 95, 51, 20);
    hotspot_y_field->setReadOnly(true);
    remove_placement_button = place(ids, small_icon_button(QStringLiteral(":/images/trash.png"), 4, -1), 157, 95, 21, 20);
    connect(remove_placement_button, &QPushButton::clicked, this, [this] { remove_hotspot_placement(); });

    // The selected hotspot's properties
    auto* properties = new lfgui::qt_hybrid(nullptr);
    place(option_panel, properties, 0, 260, 0, 210, 0.f, 1.0f);
    hotspot_groups.push_back(properties);
    install_group_frame(properties, &border_image);

    hotspot_icon_combobox = place(properties, new qv::combobox(true), 20, 10, 150, 20);
    hotspot_icon_combobox->setEditable(true);  // shows any hotspot's icon path, chosen from the list only
    hotspot_icon_combobox->lineEdit()->setEnabled(false);
    hotspot_icon_combobox->lineEdit()->setReadOnly(true);
    hotspot_icon_combobox->lineEdit()->setAlignment(Qt::AlignRight);
    connect(hotspot_icon_combobox, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { hotspot_icon_changed(text); });
    add_icon_button =
        place(properties, small_icon_button(QStringLiteral(":/icons_for_small_Buttons_23x22or27x27/plus.png"), 5, 5), 175,
              10, 21, 20);
    connect(add_icon_button, &QPushButton::clicked, this, [this] { add_hotspot_icons(); });
    remove_icon_button = place(properties, small_icon_button(QStringLiteral(":/images/trash.png"), 4, -1), 200, 10, 21, 20);
    connect(remove_icon_button, &QPushButton::clicked, this, [this] { delete_hotspot_icon(); });
    place(properties, styled_label(tr("Name"), label_style), 20, 40, 150, 20);
    hotspot_name_field = place(properties, new qv::lineedit, 20, 60, 275, 20);
    connect(hotspot_name_field, &QLineEdit::editingFinished, this, [this] { hotspot_name_edited(); });
    place(properties, styled_label(tr("Image"), label_style), 20, 90, 150, 20);
    hotspot_image_field = place(properties, new qv::lineedit, 20, 110, 250, 20);
    hotspot_image_button = place(properties, small_icon_button(QStringLiteral(":/images/load.png"), 4, -1), 275, 110, 21, 20);
    connect(hotspot_image_button, &QPushButton::clicked, this, [this] { choose_hotspot_image(); });
    place(properties, styled_label(tr("HTML"), label_style), 20, 140, 150, 20);
    hotspot_html_field = place(properties, new qv::textedit, 20, 160, 275, 20);
    hotspot_html_field->setAcceptRichText(false);
    hotspot_html_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hotspot_html_field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(hotspot_html_field, &QTextEdit::textChanged, this, [this] { hotspot_html_changed(); });
    hotspot_required_checkbox = place(properties, new qv::checkbox(QStringLiteral("Required hotspot")), 310, 10, 150, 20);
    connect(hotspot_required_checkbox, &QCheckBox::stateChanged, this, [this] { hotspot_required_changed(); });
    place(properties, styled_label(tr("Preview"), label_style), 310, 40, 150, 20);
    hotspot_preview_label = place(properties, new qv::clickable_label(QString(), false), 310, 60, 120, 120);
    hotspot_preview_label->setFixedSize(120, 120);
    hotspot_preview_label->setStyleSheet(QStringLiteral("border:1px solid rgb(99,99,99);"));
    hotspot_icon_combobox->view()->setMinimumWidth(hotspot_icon_combobox->view()->sizeHintForColumn(0));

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

hotspot* MainWindow::edited_hotspot() {
    if (filling_editor || active_image_index() < 0 || !hotspots::valid_index(selected_hotspot, hotspots.size()))
        return nullptr;
    return &hotspots[static_cast<std::size_t>(selected_hotspot)];
}

void MainWindow::update_selected_hotspot(const hotspot* shown) {
    update();
    if (view_widget != nullptr)
        view_widget->view->viewport()->update();
    // `shown` may point into `hotspots`; nothing below changes the list.
    filling_editor = true;
    if (shown != nullptr) {
        // The position on the shown photograph; none there (or no photograph) shows none, rather
        // than the position of the hotspot shown before.
        hotspot_x_field->clear();
        hotspot_y_field->clear();
        if (const image_entry* active = active_image()) {
            for (const hotspot_placement& p : active->placements) {
                if (p.id != shown->id)
                    continue;
                hotspot_x_field->setText(hotspots::percent_text(p.x));
                hotspot_y_field->setText(hotspots::percent_text(p.y));
            }
        }
        show_icon_text(hotspot_icon_combobox, shown->icon);
        hotspot_name_field->setText(shown->name);
        hotspot_image_field->setText(shown->image);
        hotspot_html_field->setPlainText(shown->html);
        hotspot_required_checkbox->setChecked(shown->required);
    } else {
        // Nothing shown: no field, the Required box included, speaks of a hotspot.
        show_icon_text(hotspot_icon_combobox, QString());
        hotspot_x_field->clear();
        hotspot_y_field->clear();
        hotspot_name_field->clear();
        hotspot_image_field->clear();
        hotspot_html_field->setPlainText(QString());
        hotspot_required_checkbox->setChecked(false);
    }
    filling_editor = false;
    sync_hotspot_tiles();
}

void MainWindow::show_selected_hotspot() {
    if (hotspot_x_field == nullptr)
        return;  // the editor is not built yet
    update_selected_hotspot(hotspots::valid_index(selected_hotspot, hotspots.size())
                                ? &hotspots[static_cast<std::size_t>(selected_hotspot)]
                                : nullptr);
}

void MainWindow::hotspot_icon_changed(const QString& text) {
    if (text.isEmpty()) {
        hotspot_preview_label->clear();  // an emptied editor shows no icon
        return;
    }
    const QImage icon = load_icon(hotspot_icon_combobox->currentText());
    if (icon.isNull())
        return;  // the preview keeps what it shows, and no hotspot takes the file
    int width = 0;
    int height = 0;
    qv::fit_into(icon.width(), icon.height(), hotspot_preview_label->width(), hotspot_preview_label->height(), width,
                 height);
    hotspot_preview_label->setPixmap(
        QPixmap::fromImage(icon.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    if (hotspot* h = edited_hotspot())
        h->icon = text;
}

void MainWindow::hotspot_name_edited() {
    if (hotspot* h = edited_hotspot())
        h->name = hotspot_name_field->text();
}

void MainWindow::choose_hotspot_image() {
    if (edited_hotspot() == nullptr)
        return;
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Select Hotspot Image"),
                                     settings.value(QStringLiteral("image_hotspot"), default_image_folder()).toString(),
                                     tr("Image Files (*.png *.jpg *.jpeg *.bmp *.tif *.tiff)"));
    QCoreApplication::processEvents();
    if (path.isEmpty())
        return;
    settings.set_value(QStringLiteral("image_hotspot"), path);
    hotspot_image_field->setText(path);
    // Looked up again: the events processed after the dialog may have changed the selection.
    if (hotspot* h = edited_hotspot())
        h->image = hotspot_image_field->text();
}

void MainWindow::hotspot_html_changed() {
    if (hotspot* h = edited_hotspot())
        h->html = hotspot_html_field->toPlainText();
}

void MainWindow::hotspot_required_changed() {
    if (hotspot* h = edited_hotspot())
        h->required = hotspot_required_checkbox->isChecked();
}

void MainWindow::load_settings_hotspot_icons() {
    const QStringList stored = settings.value(QStringLiteral("hotspot_icons")).toStringList();
    hotspot_icons.insert(stored.begin(), stored.end());
    update_cb_hotspot_icons();
}

void MainWindow::save_settings_hotspot_icons() {
    settings.set_value(QStringLiteral("hotspot_icons"), hotspots::icon_list(hotspot_icons));
}

void MainWindow::update_cb_hotspot_icons() {
    // A refill is no choice of the user's: the list's signals stay quiet, and what it showed
    // before is shown again while it is the selected hotspot's own icon or still in the list.
    QString shown = hotspot_icon_combobox->currentText();
    const bool own_icon = hotspots::valid_index(selected_hotspot, hotspots.size()) &&
                          hotspots[static_cast<std::size_t>(selected_hotspot)].icon == shown;
    if (!own_icon && hotspot_icons.count(shown) == 0)
        shown.clear();
    {
        const QSignalBlocker quiet(hotspot_icon_combobox);
        hotspot_icon_combobox->clear();
        hotspot_icon_combobox->addItems(hotspots::icon_list(hotspot_icons));
        show_icon_text(hotspot_icon_combobox, shown);
    }
    if (shown.isEmpty())
        hotspot_preview_label->clear();
    hotspot_icon_combobox->view()->setMinimumWidth(hotspot_icon_combobox->view()->sizeHintForColumn(0));
}

void MainWindow::add_hotspot_icons() {
    const QStringList chosen = QFileDialog::getOpenFileNames(
        this, tr("Open Icons"), settings.value(QStringLiteral("path_icons"), default_image_folder()).toString(),
        tr("Image Files (*.png *.jpg *.jpeg)"));
    QCoreApplication::processEvents();
    if (chosen.isEmpty())
        return;
    settings.set_value(QStringLiteral("path_icons"), QDir(chosen.first()).path());
    hotspots::add_icon_entries(hotspot_icons, chosen);
    update_cb_hotspot_icons();
    save_settings_hotspot_icons();
}

void MainWindow::delete_hotspot_icon() {
    const qv::asked_at_screen asked;
    if (qv::message_box::question(this, tr("Are you sure?"), tr("Do you really want to delete this icon?"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
        return;
    // Hotspots that use the icon keep their path.
    hotspot_icons.erase(hotspot_icon_combobox->currentText());
    update_cb_hotspot_icons();
    save_settings_hotspot_icons();
}

namespace {

std::vector<int> ids_of(const std::vector<hotspot>& list) {
    std::vector<int> ids;
    ids.reserve(list.size());
    for (const hotspot& h : list)
        ids.push_back(h.id);
    return ids;
}

}  // namespace

bool MainWindow::tiles_in_step() const {
    // Asked at every paint of the strip and every editor refresh (each step of a drag): compared
    // in place, without a copy of the ids.
    const auto same_id = [](const hotspot& h, int id) { return h.id == id; };
    return hotspot_strip == nullptr ||
           (hotspot_strip->widgets.size() == hotspots.size() && selected_hotspot == tile_selection &&
            std::equal(hotspots.begin(), hotspots.end(), tile_ids.begin(), tile_ids.end(), same_id));
}

void MainWindow::sync_hotspot_tiles() {
    if (tiles_in_step())
        return;
    tile_ids = ids_of(hotspots);
    tile_selection = selected_hotspot;

    // Old tiles leave the layout now and are deleted from the event loop: this may run inside
    // the click handler of one of them.
    for (QWidget* tile : hotspot_strip->widgets) {
        hotspot_strip->box_layout->removeWidget(tile);
        tile->hide();
        tile->deleteLater();
    }
    hotspot_strip->widgets.clear();
    for (std::size_t i = 0; i < tile_ids.size(); ++i) {
        const int id = tile_ids[i];
        auto* tile = new rotavue_hotspot(id, static_cast<int>(i) == selected_hotspot);
        hotspot_strip->box_layout->insertWidget(hotspot_strip->box_layout->count() - 1, tile);
        hotspot_strip->widgets.push_back(tile);
        tile->click_action = [this, id] { hotspot_tile_clicked(id); };
    }
}

void MainWindow::paint_hotspot_strip() {
    // A change that reached no editor refresh still shows: the tiles follow from the event loop,
    // never from inside this paint.
    if (!tiles_in_step())
        QMetaObject::invokeMethod(this, [this] { sync_hotspot_tiles(); }, Qt::QueuedConnection);
    QPainter painter(hotspot_strip);
    painter.setPen(QPen(QColor(99, 99, 99), 1));
    painter.setBrush(QColor(38, 38, 38));
    const QRect frame(0, 0, hotspot_strip->width() - 1, hotspot_strip->height() - 1);
    painter.drawRects(&frame, 1);
}

void MainWindow::hotspot_tile_clicked(int hotspot_id) {
    const int index = hotspots::find_hotspot(hotspots, hotspot_id);
    if (index < 0)
        return;
    selected_hotspot = index;
    update_selected_hotspot(&hotspots[static_cast<std::size_t>(index)]);
}
