#pragma once
// The program's one window and the owner of the application's state: the image list, the
// hotspots, the thumbnail cache, the worker pool, the GUI task queue, the settings store, the
// remote-control server, the log capture and every widget another part of the window touches.
//
// The data members are declared in their documented order (construction runs down the list,
// destruction up it, except the worker pool, which the destructor stops first). The methods are
// grouped by the file that defines them.
#include <export/export_outcome.h>
#include <export/export_request.h>
#include <log/log_capture_buffer.h>
#include <model/hotspot.h>
#include <sizes/image_size.h>
#include <tasks/gui_task_queue.h>
#include <thumbnails/unreadable_files.h>

#include <lfgui/qt_hybrid.h>
#include <qv/services/app_nap.h>
#include <qv/services/ipc_server.h>
#include <qv/services/settings/settings_store.h>
#include <stk/thread_pool.h>

#include <QFont>
#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <streambuf>
#include <vector>

class QButtonGroup;
class QLabel;
class QMouseEvent;
class QPainter;
class QTextEdit;
class output_capture;
class spin_grid;

namespace qv {
class button_dark;
class checkbox;
class clickable_label;
class combobox;
class label;
class lineedit;
class radio;
class textedit;
class view_widget;
class widget_box_scrollable;
class widget_thumbnail;
}  // namespace qv

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    bool event(QEvent* e) override;

public slots:
    // Opens the text as a URL (tolerant mode). Nothing in the program connects to it.
    void link_clicked(const QString& text);

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

public:
    // ---- Construction and shutdown: mainwindow.cpp ----
    // Whether the interface was built (the configuration loaded); closing saves only then.
    bool interface_built() const { return built; }
    // The builders of construction step 12, one per panel, in their order.
    void build_central_widget();
    void build_preview();          // mainwindow_thumbnails.cpp: the preview and its hooks
    void build_option_panel();     // mainwindow_panel_grid.cpp
    void build_bundle_group();     // the preset-bundle and settings-file group
    void build_hotspot_editor();   // the hotspot editor's groups and the preview's mouse hooks
    void build_thumbnail_band();   // mainwindow_thumbnails.cpp: the row arrows and the thumbnail strip
    void build_overlay();
    // Construction step 9's size, shrunk to the screen's free area when it does not fit there
    // (never below the minimum size), and then placed on that area.
    void fit_to_screen();
    // The program's arguments (the first names the program): folders and files join the list.
    void add_command_line_paths(const QStringList& arguments);

    // ---- Log, task queue and shortcuts: mainwindow_log.cpp ----
    // The log window keeps this many of the newest lines: a program that runs for days does not
    // grow with every command it logs.
    static constexpr int log_line_limit = 5000;
    void start_log_capture();
    void create_log_window();
    void create_editing_shortcuts();     // Esc, F1, Delete
    void create_navigation_shortcuts();  // Up, Down, Right, Left
    void run_gui_tasks();
    void pump_log();
    void show_log();
    void leave_full_screen_and_deselect();

    // ---- Header bar, help and about: mainwindow_header.cpp ----
    void build_header();
    void paint_central_background(QPainter& painter);
    void paint_header(QPainter& painter, QWidget* header);
    void settings_clicked();
    void about_clicked();
    void help_clicked();
    void update_central_mode_label();
    // Centres a dialog on this window when the result lies on the window's screen.
    void center_on_window(QWidget* dialog) const;

    // ---- Panel frames and backgrounds: mainwindow_frames.cpp ----
    void paint_option_panel_background(QPainter& painter, QWidget* panel);
    // Gives `group` the frame painter with `image` (border_image or border_topflat_image).
    void install_group_frame(lfgui::qt_hybrid* group, const QImage* image);

    // ---- Option panel, grid and size groups: mainwindow_panel_grid.cpp ----
    lfgui::qt_hybrid* option_panel = nullptr;
    void build_grid_group();
    void build_size_group(bool full_size);
    void current_clicked();
    // The refresh, which shows or hides the count warning first (kept for its callers: the count
    // fields and the export).
    void check_image_count();
    // Shows the count warning exactly while photographs are loaded and the count fields do not
    // make a grid of as many cells; update_labels runs it, so every road keeps it current.
    void update_count_warning();

    // ---- Size actions: mainwindow_panel_sizes.cpp ----
    void size_field_edited(qv::lineedit* field, bool width);
    void adapt_width_clicked(qv::lineedit* width_field, qv::lineedit* height_field);
    void adapt_height_clicked(qv::lineedit* width_field, qv::lineedit* height_field);
    void size_from_image_clicked(qv::lineedit* width_field, qv::lineedit* height_field);
    // The first photograph's size, nothing when the list is empty or it can't be read.
    std::optional<QSize> first_image_size();
    // The same for a size action: shows `no_image_message`, or that the photograph can't be
    // loaded, when there is no size.
    std::optional<QSize> first_image_size_for_action(const QString& no_image_message);
    // Steps of update_labels that belong to the size groups: the two scale labels and the size
    // warning icon.
    void update_scale_labels();

    // ---- Viewer controls, auto spin and output: mainwindow_panel_output.cpp ----
    void build_show_buttons_group();
    void build_autospin_group();
    void build_output_group();
    void paint_show_buttons_group(QPainter& painter, QWidget* group);
    void name_from_source_toggled(bool checked);
    void export_clicked();
    void open_output_file_clicked();
    void open_folder_clicked();

    // ---- Option persistence: mainwindow_settings.cpp ----
    void load_settings();
    void save_settings();

    // ---- Intake: mainwindow_intake.cpp ----
    void add_files_or_folders(const QStringList& paths);
    void get_folder_name_from_loaded_images();
    void open_photos_clicked();
    void reset_clicked();
    void append_image(const QString& path);
    // Sorts the list in natural order, drops repeated paths and empties the thumbnail cache.
    void sort_and_deduplicate_images();
    // A folder adds what scan_dir finds in it, anything else is added as it is.
    void append_folder_or_file(const QString& path);
    // The export name from the first photograph's folder, when "Get name from source" is on.
    void take_folder_name_if_wanted();
    // Logs, and unless a remote peer is connected shows, why an export-folder marker is ignored.
    void report_refused_export_folder(const QString& marker);

    // ---- Thumbnails, preview and navigation: mainwindow_thumbnails.cpp ----
    void update_labels();
    void next_column();
    void previous_column();
    // Brings the strip in step with the current row; rebuilt only when its tiles differ.
    void update_thumbnails();
    void thumbnail_clicked(int column, qv::widget_thumbnail* tile);
    void show_preview(const QString& path);
    // The worker's job for one path; it posts apply_thumbnail into the task queue.
    void load_thumbnail(const QString& path);
    // Queues that job unless it waits already (GUI thread).
    void queue_thumbnail(const QString& path);
    // GUI thread, inside the queue's drain. Only a picture of the file (`loaded`) is cached; a file
    // that did not load shows the no-preview picture and is asked for again by the next rebuild,
    // which tries it again once it has changed (unreadable).
    void apply_thumbnail(const QString& path, const QImage& image, bool loaded);
    void row_up_clicked();
    void row_down_clicked();
    void row_field_edited();
    void paint_row_up_button(QPainter& painter);
    void paint_row_down_button(QPainter& painter);
    // The image list as a grid of the columns field's count.
    spin_grid grid() const;
    // The first tile of the strip that stands for `path`, or null.
    qv::widget_thumbnail* tile_of(const QString& path) const;
    // A row button's move (spin_grid::row_up or row_down), then the refresh.
    void move_row(int (spin_grid::*move)(int) const);
    // An arrow key's move within the row (spin_grid::next_column or previous_column), the
    // refresh, then the selection of the new column's tile if the row has one.
    void move_column(int (spin_grid::*move)(int, int) const);

    // ---- Export: mainwindow_export.cpp ----
    // The export: reads the option panel and the settings into a request, checks it, sorts the
    // image list and hands the request to the export road; shows its boxes, the folder dialog and
    // the busy overlay. Asked for while an export runs, it starts once that one has ended.
    void save();
    // The option panel, the settings, the configuration and the lists as the export reads them.
    spin_export::export_request export_request_from_window() const;
    // Runs `action` now when no export runs, else right after the running one has ended (a
    // remote command, a reset or new photographs never interleave with an export).
    void run_after_export(std::function<void()> action);
    // Runs what waited for the last export, in order (from the event loop after its end).
    void run_actions_after_export();
    // A box the export shows; logged instead while a remote peer is connected, so nothing modal
    // stands between a command and its reply.
    void show_export_message(const QString& text, bool critical);

    // ---- Remote commands: mainwindow_remote.cpp ----
    // Remote mode (construction step 6): the title's " [Remote Mode]", the three commands, and
    // the server listening on `server_name`.
    void start_remote_control(const QString& server_name);
    // The handlers the server calls; each command waits while an export runs.
    void ipc_do_action(const qv::ipc::IPCFunctionArgsType& args);
    void ipc_set_path(const qv::ipc::IPCFunctionArgsType& args);
    void ipc_load_files(const qv::ipc::IPCFunctionArgsType& args);
    // Their bodies, run once no export runs; `from` is the controller that sent the command.
    void do_remote_action(const qv::ipc::IPCFunctionArgsType& args, qv::ipc_server::peer_id from);
    void do_remote_set_path(const qv::ipc::IPCFunctionArgsType& args);
    // Runs `command` now, or after the running export and the commands already waiting for it,
    // with the controller that sent it; dropped if that controller has left by then.
    void run_remote_command(std::function<void(qv::ipc_server::peer_id from)> command);
    // The export of "DoAction" "Export": save(), then "ActionDone" with its outcome and `notice`,
    // to `to` if it is still connected.
    void export_and_reply(const QString& notice, qv::ipc_server::peer_id to);
    void send_action_done(const qv::ipc::IPCFunctionArgsType& args, qv::ipc_server::peer_id to);

    // ---- Hotspots on the preview: mainwindow_hotspots.cpp ----
    // Hooks of the preview's view: markers and the drop hint, marker press, drag and click.
    void paint_preview_overlay(QPainter& painter);
    void preview_pressed(QMouseEvent* e);
    void preview_dragged(QMouseEvent* e);
    void preview_clicked(QMouseEvent* e);
    // Every release: the hand scrolls again after a marker was held.
    void preview_released();
    void placement_mode_toggled();
    void remove_hotspot_placement();
    // The id a new hotspot gets.
    int get_hotspot_id() const;
    // A release on the tile strip beside the tiles: nothing selected.
    void hotspot_strip_released();
    // The photograph the preview shows: the shown row's first entry plus active_column; -1 (or
    // null) when there is none.
    int active_image_index() const;
    image_entry* active_image();
    // Whether the preview's image item holds a photograph.
    bool preview_shows_image() const;
    // A placement's marker on the active photograph, in the view's viewport coordinates.
    QPoint marker_position(const hotspot_placement& placement) const;
    // The hotspot whose marker lies within reach of a viewport position; -1 when none.
    int pick_marker(QPoint viewport_position) const;
    // The preview's cursor for a pointer at a viewport position: cross in placement mode, a hand
    // over a marker, else the arrow.
    void update_preview_cursor(QPoint viewport_position);

    // ---- Hotspot editor: mainwindow_hotspot_editor.cpp ----
    void hotspots_toggled();
    // Shows `shown` in the editor's fields (null empties them) without storing anything back.
    void update_selected_hotspot(const hotspot* shown);
    // The editor after a change of photograph, list or selection: the selected hotspot and its
    // placement on the active photograph, or nothing.
    void show_selected_hotspot();
    void hotspot_icon_changed(const QString& text);
    void hotspot_name_edited();
    void choose_hotspot_image();
    void hotspot_html_changed();
    void hotspot_required_changed();
    void add_hotspot_icons();
    void delete_hotspot_icon();
    void load_settings_hotspot_icons();
    void save_settings_hotspot_icons();
    void update_cb_hotspot_icons();
    // The hotspot the editor's fields write to: the selected one, while a photograph is active
    // and the editor is not being filled; null otherwise.
    hotspot* edited_hotspot();
    // Where the icon and hotspot image dialogs start when nothing is remembered.
    static QString default_image_folder();

    // ---- Hotspot tiles: mainwindow_hotspot_editor.cpp, widget in rotavue_hotspot.h ----
    void paint_hotspot_strip();
    void hotspot_tile_clicked(int hotspot_id);
    // Brings the tiles in step with the hotspot ids and the selection; old tiles are deleted
    // later, so this is safe from a tile's own click and never runs inside a paint.
    void sync_hotspot_tiles();
    bool tiles_in_step() const;

    // ---- Preset bundles and settings files: mainwindow_bundles.cpp ----
    void import_preset_bundle();
    void export_preset_bundle();
    void import_settings_file();
    static QString default_documents_folder();

    // An image of the application's resources (registered first), its "@2x" twin on a screen at
    // 200%; null when it is missing.
    static QImage load_app_image(const QString& path);

    // ---- Data members, in their documented order ----
    log_capture_buffer log_buffer;  // receives std::cout, std::cerr and descriptors 1 and 2
    std::streambuf* saved_cout_buffer = nullptr;
    std::streambuf* saved_cerr_buffer = nullptr;
    QString output_file_path;
    std::map<QString, QSize> button_icon_sizes;
    int max_button_height = 0;
    stk::thread_pool<void> worker_pool = stk::thread_pool_or_exit(1);
    gui_task_queue task_queue;
    // Opened once the log captures the output, so that what it finds about its file is logged.
    qv::settings_store settings{qv::settings_store::opened_later{}};
    qv::app_nap_manager app_nap;
    QTextEdit* log_window = nullptr;
    QTimer log_timer;
    qv::view_widget* view_widget = nullptr;
    QImage preview_image;
    qv::button_dark* load_button = nullptr;
    qv::button_dark* reset_button = nullptr;
    qv::button_dark* hotspots_button = nullptr;
    std::vector<QWidget*> option_groups;
    std::vector<QWidget*> hotspot_groups;
    qv::lineedit* columns_field = nullptr;
    qv::lineedit* rows_field = nullptr;
    int current_row = 0;
    QLabel* mismatch_label = nullptr;
    qv::lineedit* start_column_field = nullptr;
    qv::lineedit* start_row_field = nullptr;
    qv::lineedit* preview_width_field = nullptr;
    qv::lineedit* preview_height_field = nullptr;
    qv::lineedit* full_width_field = nullptr;
    qv::lineedit* full_height_field = nullptr;
    qv::checkbox* invert_rotation_checkbox = nullptr;
    qv::checkbox* show_plus_minus_checkbox = nullptr;
    qv::checkbox* show_play_checkbox = nullptr;
    qv::checkbox* show_left_right_checkbox = nullptr;
    qv::checkbox* show_up_down_checkbox = nullptr;
    qv::checkbox* show_fullscreen_checkbox = nullptr;
    qv::checkbox* show_drag_to_spin_checkbox = nullptr;
    qv::lineedit* button_distance_field = nullptr;
    QLabel* preview_scale_label = nullptr;
    QLabel* full_scale_label = nullptr;
    qv::button_dark* export_button = nullptr;
    qv::radio* autospin_off_radio = nullptr;
    qv::radio* autospin_rotate_radio = nullptr;
    qv::radio* autospin_pingpong_radio = nullptr;
    QButtonGroup* autospin_mode_group = nullptr;
    qv::radio* autospin_once_radio = nullptr;
    qv::radio* autospin_permanent_radio = nullptr;
    QButtonGroup* autospin_repeat_group = nullptr;
    qv::lineedit* autospin_delay_field = nullptr;
    qv::lineedit* autospin_speed_field = nullptr;
    qv::checkbox* name_from_source_checkbox = nullptr;
    qv::lineedit* export_name_field = nullptr;
    qv::label* location_label = nullptr;
    qv::radio* location_ask_radio = nullptr;
    qv::radio* location_subfolder_radio = nullptr;
    qv::radio* location_besides_radio = nullptr;
    qv::label* central_mode_label = nullptr;
    qv::button_dark* open_output_file_button = nullptr;
    qv::button_dark* open_folder_button = nullptr;
    qv::button_dark* row_up_button = nullptr;
    qv::lineedit* row_field = nullptr;
    qv::button_dark* row_down_button = nullptr;
    qv::lineedit* tetherix_settings_file_field = nullptr;
    qv::button_dark* bundle_import_button = nullptr;
    qv::button_dark* bundle_export_button = nullptr;
    qv::button_dark* tetherix_settings_file_button = nullptr;
    QByteArray file_buffer;  // the content of the last preset bundle or settings file read
    qv::button_dark* pipette_button = nullptr;
    qv::lineedit* hotspot_x_field = nullptr;
    qv::lineedit* hotspot_y_field = nullptr;
    qv::button_dark* remove_placement_button = nullptr;
    qv::combobox* hotspot_icon_combobox = nullptr;
    qv::button_dark* add_icon_button = nullptr;
    qv::button_dark* remove_icon_button = nullptr;
    qv::lineedit* hotspot_name_field = nullptr;
    qv::lineedit* hotspot_image_field = nullptr;
    qv::button_dark* hotspot_image_button = nullptr;
    qv::textedit* hotspot_html_field = nullptr;
    qv::clickable_label* hotspot_preview_label = nullptr;
    qv::checkbox* hotspot_required_checkbox = nullptr;
    int active_column = -1;
    int selected_hotspot = -1;
    int dragged_hotspot = -1;
    std::map<QString, QImage> thumbnail_cache;
    // Paths whose thumbnail job waits on the worker (GUI thread only): every sort empties the
    // cache, and a list handed over file by file would otherwise queue each photograph again.
    std::set<QString> thumbnails_queued;
    // The strip's tile for each path it shows (the first, when a path is there twice): a thumbnail
    // that arrives finds its tile without a walk along a row of thousands.
    QHash<QString, qv::widget_thumbnail*> tile_by_path;
    qv::widget_box_scrollable* thumbnail_strip = nullptr;
    QString output_folder;
    QImage background_show_buttons = load_app_image(QStringLiteral(":/images/background_show_buttons.png"));
    QImage background_drop = load_app_image(QStringLiteral(":/images/background_drop.png"));
    QImage border_image = load_app_image(QStringLiteral(":/images/border.png"));
    QImage border_topflat_image = load_app_image(QStringLiteral(":/images/border_topflat.png"));
    std::vector<image_entry> images;
    std::vector<hotspot> hotspots;
    std::set<QString> hotspot_icons;
    qv::clickable_label* size_warning_label = nullptr;
    lfgui::qt_hybrid* overlay = nullptr;
    QLabel* overlay_label = nullptr;
    qv::ipc_server ipc_server;
    QFont bold_font;
    std::optional<QString> export_folder_override;  // folder of the next export only
    std::optional<QString> output_name_override;    // lasting replacement of the export name

    // ---- Beyond the documented members ----
    // The central widget and the thumbnail band, for the panels placed in them.
    lfgui::qt_hybrid* central = nullptr;
    lfgui::qt_hybrid* thumbnail_band = nullptr;
    // The descriptor-level half of the log capture (C stdio and children), null when not captured.
    std::unique_ptr<output_capture> descriptor_capture;
    // Reads the first photograph's size for the size actions and the scale labels.
    image_size_reader first_image_reader;
    // The export: whether one runs, what waits for its end, and how the last one ended (ok, or
    // an error and its message, for a remote peer's reply).
    bool export_running = false;
    std::vector<std::function<void()>> actions_after_export;
    spin_export::export_outcome last_export;
    // Files that did not load: tried and reported once, until the list is reset.
    unreadable_files unreadable;
    // The hotspot editor: its tile strip, the ids and selection the tiles show, whether the
    // fields are being filled (their handlers then store nothing), and where the pointer held a
    // dragged marker (the marker keeps that offset instead of jumping under the pointer).
    qv::widget_box_scrollable* hotspot_strip = nullptr;
    std::vector<int> tile_ids;
    int tile_selection = -1;
    bool filling_editor = false;
    QPoint drag_offset;

private:
    bool built = false;
    bool streams_captured = false;
};
