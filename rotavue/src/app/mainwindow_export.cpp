// MainWindow: the export. The window reads its option panel and settings into a request, checks
// it, sorts its image list and hands the request to the export road (module export); here are
// only the boxes, the folder dialog, the busy overlay and the window's own state.
#include <app/mainwindow.h>

#include <app/application_config.h>

#include <export/export_road.h>
#include <export/validation.h>

#include <qv/widgets/checkbox.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/message_box.h>
#include <qv/widgets/radio.h>
#include <stk/qt/lambda.h>
#include <stk/scoped_timer.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>

#include <iostream>

namespace {

// What the export road asks of the window.
class window_host : public spin_export::export_host {
public:
    // Keeps only a reference to the window, so a host must not outlive it; save builds one on the
    // stack just for the duration of run_export.
    explicit window_host(MainWindow& window) : window_(window) {}

    // QFileDialog returns an empty string when the user cancels, so the export road gets an empty
    // folder in that case.
    QString choose_folder(const QString& start_folder) override {
        return QFileDialog::getExistingDirectory(&window_, MainWindow::tr("choose directory to save turntable to"),
                                                 start_folder, QFileDialog::ShowDirsOnly);
    }
    void notice(const QString& text) override { window_.show_export_message(text, false); }
    // Raises the overlay above its siblings and then lets pending events run, so that the overlay
    // paints before the long work begins rather than after it.
    void busy() override {
        window_.overlay_label->setText(MainWindow::tr("Saving...\r\nPlease wait."));
        window_.overlay->show();
        window_.overlay->raise();
        QCoreApplication::processEvents();
    }
    // Each call lets clicks and remote commands through while an export runs; this is why save can
    // be entered again and must queue itself.
    void progress() override { QCoreApplication::processEvents(); }
    void store_setting(const QString& key, const QVariant& value) override { window_.settings.set_value(key, value); }
    QString update_counter(const QString& key, const std::function<QVariant(const QVariant&)>& next) override {
        return window_.settings.update_counter(key, next);
    }
    // Clears the override once the export road has used it, so a later export finds it unset.
    void folder_override_used() override { window_.export_folder_override.reset(); }

private:
    MainWindow& window_;
};

// At every way out of an export: the overlay's closing text, its hide a second later (unless
// another export shows it by then), and what waited for the export's end.
class export_exit {
public:
    // Because save creates this object only after it resets last_export, the destructor reads the
    // status of this export and not that of an earlier one.
    explicit export_exit(MainWindow& window) : window_(window) { window_.export_running = true; }
    export_exit(const export_exit&) = delete;
    export_exit& operator=(const export_exit&) = delete;
    ~export_exit() {
        // Refused (nothing was written) or failed (not everything was): either way not finished.
        const spin_export::export_status status = window_.last_export.status;
        const bool failed = status == spin_export::export_status::failed || status == spin_export::export_status::refused;
        window_.overlay_label->setText(failed ? MainWindow::tr("Export failed.") : QStringLiteral("Export finished."));
        MainWindow* window = &window_;
        stk::qt::delayed_call(1000, window, [window] {
            if (!window->export_running)
                window->overlay->hide();
        });
        // This is cleared before the queue is scheduled, because run_actions_after_export stops as
        // soon as export_running is true.
        window_.export_running = false;
        // Later, from the event loop: what waits runs after this export has returned.
        if (!window_.actions_after_export.empty())
            stk::qt::delayed_call(0, window, [window] { window->run_actions_after_export(); });
    }

private:
    MainWindow& window_;
};

// With 15 failures, the list holds the first 12 lines and then "... and 3 more (see the
// application log).". With 12 failures or fewer, every line is shown.
QString failure_list(const QStringList& failures) {
    constexpr int shown = 12;
    QStringList lines = failures.mid(0, shown);
    if (failures.size() > shown)
        lines << MainWindow::tr("... and %1 more (see the application log).").arg(failures.size() - shown);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

// Copies field texts as typed, without parsing; validate checks them later. The image list is
// taken before save sorts it, so save replaces it afterwards.
spin_export::export_request MainWindow::export_request_from_window() const {
    spin_export::export_request r;
    r.images = images;
    r.hotspots = hotspots;
    spin_export::panel_fields& p = r.panel;
    p.images_horizontal = columns_field->text();
    p.images_vertical = rows_field->text();
    p.starting_horizontal = start_column_field->text();
    p.starting_vertical = start_row_field->text();
    p.output_width = preview_width_field->text();
    p.output_height = preview_height_field->text();
    p.output_full_width = full_width_field->text();
    p.output_full_height = full_height_field->text();
    p.button_distance = button_distance_field->text();
    p.as_speed = autospin_speed_field->text();
    p.as_delay = autospin_delay_field->text();
    p.export_name = export_name_field->text();
    p.invert_rotation = invert_rotation_checkbox->isChecked();
    p.show_plus_minus = show_plus_minus_checkbox->isChecked();
    p.show_play = show_play_checkbox->isChecked();
    p.show_left_right = show_left_right_checkbox->isChecked();
    p.show_up_down = show_up_down_checkbox->isChecked();
    p.show_fullscreen = show_fullscreen_checkbox->isChecked();
    p.show_drag_to_spin = show_drag_to_spin_checkbox->isChecked();
    // Ask takes precedence over subfolder, and besides images is chosen whenever neither of those
    // two radios is checked.
    p.location = location_ask_radio->isChecked()         ? spin_export::folder_choice::ask
                 : location_subfolder_radio->isChecked() ? spin_export::folder_choice::subfolder_of_images
                                                         : spin_export::folder_choice::besides_images;
    p.spin_rotate = autospin_rotate_radio->isChecked();
    p.spin_pingpong = autospin_pingpong_radio->isChecked();
    p.spin_once = autospin_once_radio->isChecked();
    // Save calls check_image_count just before this, so this reflects the label's visibility as
    // that call leaves it.
    p.count_mismatch_shown = !mismatch_label->isHidden();

    // Each setting is looked up through the window's settings by key, whenever
    // read_export_settings asks for one.
    r.settings = spin_export::read_export_settings([this](const QString& key) { return settings.value(key); });
    const std::shared_ptr<application_config> config = application_config::instance();
    r.config.enable_use_central = config->enable_use_central;
    r.config.enable_make_js_lib = config->enable_make_js_lib;
    r.config.enable_export_html_example = config->enable_export_html_example;
    r.config.only_images_and_json = config->only_images_and_json;
    r.export_folder_override = export_folder_override;
    r.output_name_override = output_name_override;
    r.remote_connected = ipc_server.is_connected();
    return r;
}

// When no export runs and nothing waits, the action runs at once, inside this call.
void MainWindow::run_after_export(std::function<void()> action) {
    // Also behind what still waits from the last export, so everything keeps its order.
    if (export_running || !actions_after_export.empty())
        actions_after_export.push_back(std::move(action));
    else
        action();
}

void MainWindow::run_actions_after_export() {
    // One at a time: when one exports again, the rest waits for that export's end as well.
    while (!export_running && !actions_after_export.empty()) {
        // Moved out and erased before it runs, so an action that queues more through
        // run_after_export appends behind the remaining ones in first-in, first-out order.
        std::function<void()> action = std::move(actions_after_export.front());
        actions_after_export.erase(actions_after_export.begin());
        action();
    }
}

// The box has no parent window.
void MainWindow::show_export_message(const QString& text, bool critical) {
    const QString title = critical ? tr("Error") : tr("Info");
    // While a controller is connected the box logs itself instead (qv/image/unattended.h).
    if (critical)
        qv::message_box::critical(nullptr, title, text, QMessageBox::Ok, QMessageBox::Ok);
    else
        qv::message_box::information(nullptr, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void MainWindow::save() {
    if (export_running) {
        // A click or a remote command while the running export lets events through.
        std::cout << "An export was asked for while one runs: it starts when that one has ended." << std::endl;
        // The queued call re-enters save, which checks export_running again, so a second click
        // made during that later export also waits.
        run_after_export([this] { save(); });
        return;
    }
    scoped_timer timer("save", true);
    // This must come before the export_exit below: a refusal from validation returns without
    // run_export, and the destructor would otherwise read the previous export's status.
    last_export = spin_export::export_outcome();
    // Every return below passes through this object's destructor, which sets the overlay's final
    // text and starts any waiting actions.
    const export_exit exit(*this);

    check_image_count();
    spin_export::export_request request = export_request_from_window();
    const spin_export::validation_result checked = spin_export::validate(request);
    // The fields are reset whether or not the request passes validation, so the panel shows the
    // value that the next export will read.
    if (checked.reset_start_column)
        start_column_field->setText(QStringLiteral("1"));
    if (checked.reset_start_row)
        start_row_field->setText(QStringLiteral("1"));
    if (!checked.ok()) {
        last_export.status = spin_export::export_status::refused;
        last_export.message = checked.message;
        show_export_message(checked.message, true);
        return;
    }

    // The request was built from the unsorted list, so the sorted, deduplicated images are copied
    // into it before it is handed on.
    sort_and_deduplicate_images();
    update_labels();
    request.images = images;

    window_host host(*this);
    // This outcome replaces the refusal-free reset above, and the export_exit destructor judges
    // success from its status.
    last_export = spin_export::run_export(std::move(request), host);
    const spin_export::export_outcome& outcome = last_export;
    // An empty folder or file in the outcome leaves the previous path in place, so a refused or
    // failed export keeps the last good one.
    if (!outcome.output_folder.isEmpty())
        output_folder = outcome.output_folder;
    if (!outcome.output_file.isEmpty())
        output_file_path = outcome.output_file;
    // The stored icon sizes are cleared and refilled only when the outcome says they were reset;
    // otherwise the earlier record stays.
    if (outcome.icon_record_reset) {
        button_icon_sizes.clear();
        for (const auto& [name, size] : outcome.button_icon_sizes)
            button_icon_sizes[QString::fromStdString(name)] = QSize(size.width, size.height);
        max_button_height = outcome.max_button_icon_height;
    }

    // A finished export shows no box here; any notice it had reached the user through
    // window_host::notice.
    if (outcome.status == spin_export::export_status::refused) {
        show_export_message(outcome.message, true);
    } else if (outcome.status == spin_export::export_status::failed) {
        std::cerr << "Export failed:\n" << outcome.summary().toStdString() << std::endl;
        // If the message is empty, the failure text starts without blank lines. Advice is always
        // preceded by a blank line, even when it is the only text.
        QString text = outcome.message;
        if (!outcome.failures.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) +
                    tr("The export is not complete. These files could not be read or written:\n%1")
                        .arg(failure_list(outcome.failures));
        if (!outcome.advice.isEmpty())
            text += QStringLiteral("\n\n") + outcome.advice;
        show_export_message(text, true);
    }
}
