// MainWindow: the preview, the thumbnail band with its row arrows, the refresh routine, and the
// moves through rows and columns. The image list is read as the spin's grid: with C columns,
// entry k is column k mod C of row k div C.
#include <app/mainwindow.h>

#include <app/panel_placement.h>
#include <grid/spin_grid.h>
#include <sizes/size_rules.h>
#include <thumbnails/thumbnail_image.h>

#include <qv/image/allocator_tuning.h>
#include <qv/image/pixel.h>
#include <qv/widgets/button_dark.h>
#include <qv/widgets/clickable_label.h>
#include <qv/widgets/graphics_view.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/view_widget.h>
#include <qv/widgets/widget_box_scrollable.h>
#include <qv/widgets/widget_thumbnail.h>
#include <stk/scoped_timer.h>

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include <mutex>

namespace {

constexpr int tile_size = 120;
constexpr int tile_name_width = 110;

const QString unselected_tile_style = QStringLiteral("*{background:none;} #widget_thumbnail{border:none;}");
const QString selected_tile_style =
    QStringLiteral("*{background:none;} #widget_thumbnail{border:2px solid white;border-radius:10px;}");

// The number a row button shows, in the rectangle below (up) or above (down) its arrow.
void paint_row_button(qv::button_dark* button, QPainter& painter, const spin_grid::button_state& state,
                      const QRect& number_area) {
    if (state.kind == spin_grid::button_state::unchanged)
        return;
    const bool enabled = state.kind == spin_grid::button_state::enabled;
    if (button->isEnabled() != enabled)
        button->setEnabled(enabled);
    if (!enabled)
        return;
    painter.setPen(QColor(184, 196, 191));
    painter.drawText(number_area, Qt::AlignHCenter | Qt::AlignVCenter, QString::number(state.row_number));
}

// Tiles put into a shown strip are each shown later by a queued call that lays the whole row out
// again: a row of n tiles cost n layout passes over up to n tiles (minutes for 10,000 missing
// photographs). Hidden while its tiles are replaced, the strip is laid out once as it shows again.
class hidden_while_rebuilt {
public:
    explicit hidden_while_rebuilt(QWidget* content) : content_(content) { content_->hide(); }
    ~hidden_while_rebuilt() { content_->show(); }
    hidden_while_rebuilt(const hidden_while_rebuilt&) = delete;
    hidden_while_rebuilt& operator=(const hidden_while_rebuilt&) = delete;

private:
    QWidget* content_;
};

}  // namespace

void MainWindow::build_preview() {
    auto* panel = new lfgui::qt_hybrid(nullptr);
    lfgui::qt_hybrid_child left{panel};
    left.y_px = 42;
    left.width_px = -450;
    left.width_rel = 1.0f;
    left.height_px = -192;
    left.height_rel = 1.0f;
    central->add_child(left);
    panel->paint_callbacks.emplace(0, [panel](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRect(panel->rect());
    });

    view_widget = new qv::view_widget(nullptr, false);
    lfgui::qt_hybrid_child whole{view_widget};
    whole.width_rel = 1.0f;
    whole.height_rel = 1.0f;
    panel->add_child(whole);
    // Drops on the preview reach the window.
    view_widget->setAcceptDrops(false);
    view_widget->view->setAcceptDrops(false);
    view_widget->view->viewport()->setAcceptDrops(false);
    view_widget->view->post_paint_hook = [this](QPainter& painter) { paint_preview_overlay(painter); };
}

void MainWindow::build_thumbnail_band() {
    thumbnail_band = new lfgui::qt_hybrid(nullptr);
    lfgui::qt_hybrid_child bottom{thumbnail_band};
    bottom.y_px = -150;
    bottom.y_rel = 1.0f;
    bottom.width_rel = 1.0f;
    bottom.height_px = 150;
    central->add_child(bottom);
    install_group_frame(thumbnail_band, &border_image);

    const qv::pixel_argb highlight = qv::make_argb(255, 240, 240, 240);
    const qv::pixel_argb normal = qv::make_argb(255, 129, 136, 133);
    row_up_button = place(thumbnail_band, new qv::button_dark, 4, 29, 23, 28);
    row_up_button->set_icon(QStringLiteral(":/gui/icon_arrow_up.png"), -1, 4, highlight, normal);
    row_up_button->paint_hook = [this](QPainter& painter) { paint_row_up_button(painter); };
    connect(row_up_button, &QPushButton::clicked, this, [this] { row_up_clicked(); });

    row_field = place(thumbnail_band, new qv::lineedit, 4, 59, 23, 20);
    row_field->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    row_field->setTextMargins(2, 0, 0, 0);
    connect(row_field, &QLineEdit::editingFinished, this, [this] { row_field_edited(); });

    row_down_button = place(thumbnail_band, new qv::button_dark, 4, 81, 23, 28);
    row_down_button->set_icon(QStringLiteral(":/gui/icon_arrow_down.png"), -1, 17, highlight, normal);
    row_down_button->paint_hook = [this](QPainter& painter) { paint_row_down_button(painter); };
    connect(row_down_button, &QPushButton::clicked, this, [this] { row_down_clicked(); });

    thumbnail_strip = new qv::widget_box_scrollable(true);
    thumbnail_strip->box_layout->setSpacing(4);
    lfgui::qt_hybrid_child strip{thumbnail_strip};
    strip.x_px = 30;
    strip.y_px = 5;
    strip.width_px = -35;
    strip.width_rel = 1.0f;
    strip.height_px = -10;
    strip.height_rel = 1.0f;
    thumbnail_band->add_child(strip);
}

spin_grid MainWindow::grid() const {
    const int count = static_cast<int>(images.size());
    const int columns = columns_field != nullptr ? sizes::read_integer(columns_field->text()).value_or(0) : 0;
    return spin_grid(strip_columns(columns, count), count);
}

void MainWindow::update_labels() {
    // Every road that changes the list or a count field passes here: the warning follows both.
    update_count_warning();
    if (row_up_button != nullptr) {
        row_up_button->update();
        row_down_button->update();
        const int row_number = current_row + 1;
        row_field->setText(QString::number(row_number));
        row_field->setTextMargins(row_number > 9 ? 1 : 2, 0, 0, 0);
        update_thumbnails();
    }
    update_scale_labels();
    // The list, the row or the columns may have changed the active photograph.
    show_selected_hotspot();
}

void MainWindow::update_thumbnails() {
    scoped_timer timer("update_thumbnails", true);
    const spin_grid shape = grid();
    current_row = shape.clamp_row(current_row);
    const int first = shape.first_of_row(current_row);
    const int end = shape.end_of_row(current_row);
    std::vector<QWidget*>& tiles = thumbnail_strip->widgets;

    if (static_cast<int>(tiles.size()) == end - first) {
        if (tiles.empty())
            return;
        bool in_step = true;
        for (std::size_t i = 0; i < tiles.size() && in_step; ++i)
            in_step = static_cast<qv::widget_thumbnail*>(tiles[i])->path == images[std::size_t(first) + i].path;
        if (in_step)
            return;
    }

    // The tile to select once the lock is given back: showing it loads a photograph, and
    // whatever runs an event loop meanwhile must not find the queue's mutex held.
    qv::widget_thumbnail* to_select = nullptr;
    int to_select_column = -1;
    {
        const std::lock_guard<std::mutex> lock(task_queue.mutex);
        const hidden_while_rebuilt hidden(thumbnail_strip->scroll_area->widget());
        for (QWidget* tile : tiles) {
            thumbnail_strip->box_layout->removeWidget(tile);
            delete tile;
        }
        tiles.clear();
        tile_by_path.clear();
        preview_image = QImage();
        view_widget->set_image(nullptr, true);
        view_widget->update();
        if (!shape.has_columns())
            return;

        // With nothing chosen yet, the row's first photograph is shown, so the preview is never
        // empty beside a row of tiles at the start.
        if (active_column < 0 && first < end)
            active_column = 0;
        for (int i = 0; first + i < shape.end_of_row(current_row); ++i) {
            scoped_timer adding("adding thumbnail", true);
            auto* tile = new qv::widget_thumbnail(tile_size, tile_size);
            tile->setStyleSheet(unselected_tile_style);
            QBoxLayout* layout = thumbnail_strip->box_layout;
            layout->insertWidget(layout->count() - 1, tile);
            tiles.push_back(tile);
            const QString& path = images[std::size_t(first + i)].path;
            tile->top_label->setText(QString::number(i + 1));
            const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
            tile->bottom_label->ensurePolished();  // the window's style sheet sets the font size
            tile->bottom_label->setText(
                QFontMetrics(tile->bottom_label->font()).elidedText(name, Qt::ElideLeft, tile_name_width));
            tile->path = path;
            if (!tile_by_path.contains(path))
                tile_by_path.insert(path, tile);
            connect(tile->image_label, &qv::clickable_label::clicked, this,
                    [this, i, tile] { thumbnail_clicked(i, tile); });
            if (i == active_column) {
                to_select = tile;
                to_select_column = i;
            }
        }

        for (const image_entry& entry : images) {
            const auto cached = thumbnail_cache.find(entry.path);
            if (cached != thumbnail_cache.end()) {
                if (qv::widget_thumbnail* tile = tile_of(entry.path))
                    tile->image_label->setPixmap(QPixmap::fromImage(cached->second));
            } else {
                queue_thumbnail(entry.path);
            }
        }
    }
    if (to_select != nullptr)
        thumbnail_clicked(to_select_column, to_select);
}

qv::widget_thumbnail* MainWindow::tile_of(const QString& path) const {
    return tile_by_path.value(path, nullptr);
}

void MainWindow::queue_thumbnail(const QString& path) {
    if (thumbnails_queued.insert(path).second)
        worker_pool.add([this, path](stk::thread&) { load_thumbnail(path); });
}

void MainWindow::load_thumbnail(const QString& path) {
    // A file known not to load is not tried, nor reported, again until it changes.
    thumbnail made = unreadable.attempt(
        path, [&path] { return make_thumbnail(path); }, [](const thumbnail& t) { return t.loaded; },
        [] { return thumbnail{no_preview_image(), false}; });
    task_queue.post([this, path, loaded = made.loaded, image = std::move(made.image)] {
        apply_thumbnail(path, image, loaded);
    });
}

void MainWindow::apply_thumbnail(const QString& path, const QImage& image, bool loaded) {
    // The first result for a path stays in the cache; later ones still reach the strip.
    thumbnails_queued.erase(path);
    if (loaded)
        thumbnail_cache.emplace(path, image);
    if (qv::widget_thumbnail* tile = tile_of(path))
        tile->image_label->setPixmap(QPixmap::fromImage(image));
}

void MainWindow::thumbnail_clicked(int column, qv::widget_thumbnail* tile) {
    active_column = column;
    show_preview(tile->path);
    // Only the tile highlighted before changes: restyling every tile of a row of thousands posts
    // events to each, and Qt's queue of posted events is searched on every post.
    for (QWidget* other : thumbnail_strip->widgets)
        if (other != tile && other->styleSheet() != unselected_tile_style)
            other->setStyleSheet(unselected_tile_style);
    tile->setStyleSheet(selected_tile_style);
    show_selected_hotspot();  // its placement on this photograph
}

void MainWindow::show_preview(const QString& path) {
    preview_image = unreadable.attempt(
        path, [&path] { return load_preview(path); }, [](const QImage& image) { return !image.isNull(); },
        [] { return QImage(); });
    view_widget->set_image(&preview_image, true);
    view_widget->update();
    // The photograph shown before, and the blocks this one was decoded in, are let go. Taken
    // afresh, the heap's huge pages make the next decode about as fast as reused blocks would.
    qv::give_back_free_memory();
    // A file that did not load before (still being copied then) and loads now gets its tile's
    // picture too.
    if (!preview_image.isNull() && thumbnail_cache.count(path) == 0 && tile_of(path) != nullptr)
        queue_thumbnail(path);
}

void MainWindow::row_up_clicked() {
    move_row(&spin_grid::row_up);
}

void MainWindow::row_down_clicked() {
    move_row(&spin_grid::row_down);
}

void MainWindow::move_row(int (spin_grid::*move)(int) const) {
    const spin_grid shape = grid();
    if (!shape.has_columns())
        return;
    current_row = (shape.*move)(current_row);
    update_labels();
}

void MainWindow::row_field_edited() {
    current_row = grid().row_from_field(row_field->text(), current_row);
    row_field->setText(QString::number(current_row + 1));
    update_labels();
}

void MainWindow::paint_row_up_button(QPainter& painter) {
    paint_row_button(row_up_button, painter, grid().up_button(current_row), QRect(0, 11, 23, 20));
}

void MainWindow::paint_row_down_button(QPainter& painter) {
    paint_row_button(row_down_button, painter, grid().down_button(current_row), QRect(0, 3, 23, 20));
}

void MainWindow::next_column() {
    move_column(&spin_grid::next_column);
}

void MainWindow::previous_column() {
    move_column(&spin_grid::previous_column);
}

void MainWindow::move_column(int (spin_grid::*move)(int, int) const) {
    const spin_grid shape = grid();
    if (!shape.has_columns())
        return;
    active_column = (shape.*move)(active_column, current_row);
    update_labels();
    const std::vector<QWidget*>& tiles = thumbnail_strip->widgets;
    if (active_column >= 0 && active_column < static_cast<int>(tiles.size()))
        emit static_cast<qv::widget_thumbnail*>(tiles[std::size_t(active_column)])->image_label->clicked();
}
