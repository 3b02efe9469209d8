#include "export/export_road.h"

#include "export/control_icons.h"
#include "export/description.h"
#include "export/export_folder.h"
#include "export/export_name.h"
#include "export/image_export.h"
#include "export/output_sizes.h"
#include "export/source_guard.h"
#include "export/translation.h"
#include "export/unsettled_files.h"
#include "export/validation.h"

#include "sizes/image_size.h"
#include "sizes/size_rules.h"
#include "viewer/escape.h"
#include "viewer/viewer_code.h"

#include <qv/image/allocator_tuning.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cfenv>
#include <memory>
#include <stdexcept>

namespace spin_export {

namespace {

struct modes {
    bool central = false;
    bool images_only = false;
    bool export_icons = false;
    bool library = false;
    bool example_page = false;  // the library's example page "NAME.html" beside it
};

modes modes_of(const export_request& r) {
    const config_flags& c = r.config;
    const export_settings& s = r.settings;
    modes m;
    m.central = c.only_images_and_json || (c.enable_use_central && s.central_html);
    m.images_only = c.only_images_and_json || (c.enable_use_central && s.only_export_images);
    m.export_icons = !c.only_images_and_json && !m.images_only && !s.no_button_export;
    m.library = c.enable_make_js_lib && s.javascript_library;
    m.example_page = m.library && c.enable_export_html_example && s.javascript_library_url_example_html;
    return m;
}

// The numbers of the option panel, validated before.
struct grid_numbers {
    int columns = 1;
    int rows = 1;
    int start_column = 1;
    int start_row = 1;
    QSize entered_preview;
    QSize entered_full;
    int button_distance = 0;
};

grid_numbers numbers_of(const panel_fields& p) {
    const auto number = [](const QString& text) { return text.toInt(nullptr, 10); };
    grid_numbers n;
    n.columns = number(p.images_horizontal);
    n.rows = number(p.images_vertical);
    n.start_column = number(p.starting_horizontal);
    n.start_row = number(p.starting_vertical);
    n.entered_preview = QSize(number(p.output_width), number(p.output_height));
    n.entered_full = QSize(number(p.output_full_width), number(p.output_full_height));
    n.button_distance = number(p.button_distance);
    return n;
}

// The address of the photographs relative to the viewer's page: the settings' prefix as typed
// (an address already), then, outside the central mode, the export's folder.
std::string images_prefix_of(const export_request& r, const modes& m, const QString& name) {
    std::string prefix = m.library ? std::string() : r.settings.settings_images_prefix.toStdString();
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    if (!m.central)
        prefix += viewer::url_path_segment(name.toStdString()) + "/";
    return prefix;
}

// The working values of one export, each computed once, in the order the steps need them.
struct export_plan {
    modes mode;
    QString name;
    std::string images_prefix;
    std::string icon_prefix;
    grid_numbers numbers;
    QString first_photo;
    QSize photo_size;  // the first photograph's own size
    QSize preview;     // fitted
    QSize full;        // fitted
    QString folder;    // ends in "/"
    QString image_folder;
    int id = 1;
    bool zoom = false;
    bool up_down = false;
    QString suffix;
    // What the whole export may wait for files that are being written, about as long as one file
    // may: a series of photographs held open by a tethering program costs no minutes.
    std::shared_ptr<qv::wait_allowance> waits = std::make_shared<qv::wait_allowance>();
    std::shared_ptr<qv::version_read> first_read;  // the first photograph, as it was measured
};

image_export_inputs photo_inputs(const export_request& r, const export_plan& plan) {
    image_export_inputs in;
    for (const image_entry& entry : r.images)
        in.photos.push_back(entry.path);
    in.image_folder = plan.image_folder;
    in.columns = plan.numbers.columns;
    in.start_column = plan.numbers.start_column;
    in.invert_rotation = r.panel.invert_rotation;
    in.suffix = plan.suffix;
    in.photo_size = plan.photo_size;
    in.entered_preview = plan.numbers.entered_preview;
    in.preview = plan.preview;
    in.full = plan.full;
    in.waits = plan.waits;
    in.first_read = plan.first_read;
    // The full size is the photograph's own when the option panel's percentage reads "100.00%".
    const float percent = sizes::scale_percent(plan.numbers.entered_full.width(), plan.numbers.entered_full.height(),
                                               plan.photo_size.width(), plan.photo_size.height());
    in.full_is_photo_size = sizes::scale_label_text(percent) == QLatin1String("100.00%");
    return in;
}

description_inputs description_inputs_of(const export_request& r, const export_plan& plan) {
    description_inputs in;
    in.images = &r.images;
    in.hotspots = &r.hotspots;
    in.columns = plan.numbers.columns;
    in.rows = plan.numbers.rows;
    in.start_column = plan.numbers.start_column;
    in.start_row = plan.numbers.start_row;
    in.full = plan.full;
    in.preview = plan.preview;
    in.suffix = plan.suffix;
    in.image_folder = plan.image_folder;
    in.waits = plan.waits;
    return in;
}

icon_step_inputs icon_inputs(const export_request& r, const export_plan& plan) {
    const panel_fields& p = r.panel;
    icon_step_inputs in;
    in.export_icons = plan.mode.export_icons;
    in.embed = r.settings.embed_icons;
    in.buttons_folder = buttons_folder(r.settings.settings_buttons_path, r.settings.embed_icons);
    in.target_folder = plan.mode.central ? plan.folder : plan.image_folder;
    in.icon_prefix = plan.icon_prefix;
    in.groups = {p.show_fullscreen, p.show_left_right, plan.up_down, p.show_play, plan.zoom, p.show_drag_to_spin};
    in.waits = plan.waits;
    return in;
}

// The viewer's record, without the icons (the icon step fills them in).
viewer::export_values viewer_values(const export_request& r, const export_plan& plan) {
    const panel_fields& p = r.panel;
    const export_settings& s = r.settings;
    viewer::export_values v;
    v.central_mode = plan.mode.central;
    v.library_mode = plan.mode.library;
    v.example_page = plan.mode.example_page;
    v.export_name = plan.name.toStdString();
    v.images_prefix = plan.images_prefix;
    v.icon_prefix = plan.icon_prefix;
    v.export_number = plan.id;
    v.name_suffix = plan.id + 1;
    v.columns = plan.numbers.columns;
    v.rows = plan.numbers.rows;
    v.start_column = plan.numbers.start_column;
    v.start_row = plan.numbers.start_row;
    v.loaded_images = int(r.images.size());
    v.image_suffix = plan.suffix.toStdString();
    v.image_width = plan.photo_size.width();
    v.image_height = plan.photo_size.height();
    v.entered_preview_width = plan.numbers.entered_preview.width();
    v.entered_preview_height = plan.numbers.entered_preview.height();
    v.preview_width = plan.preview.width();
    v.preview_height = plan.preview.height();
    v.zoom = plan.zoom;
    v.up_down = plan.up_down;
    v.show_play = p.show_play;
    v.show_left_right = p.show_left_right;
    v.show_fullscreen = p.show_fullscreen;
    v.show_drag_to_spin = p.show_drag_to_spin;
    v.spin_rotate = p.spin_rotate;
    v.spin_pingpong = p.spin_pingpong;
    v.spin_once = p.spin_once;
    v.spin_speed = p.as_speed.toFloat();
    v.spin_delay = p.as_delay.toFloat();
    v.button_distance = plan.numbers.button_distance;
    v.size_type = s.size_type;
    v.double_zoom_in = s.double_zoom_in;
    v.drag_hint = drag_hint_size(s.settings_buttons_path);
    return v;
}

// Every file the export writes, but the hotspot images' copies (their names pass over what the
// export reads).
QStringList export_targets(const export_request& r, const export_plan& plan, const image_export_inputs& photos) {
    QStringList targets = photograph_targets(photos);
    if (plan.mode.central)
        targets << plan.image_folder + description_file_name;
    if (!plan.mode.images_only) {
        targets << icon_targets(icon_inputs(r, plan));
        targets << plan.folder + plan.name + (plan.mode.library ? QStringLiteral(".js") : QStringLiteral(".html"));
        if (plan.mode.example_page)
            targets << plan.folder + plan.name + QStringLiteral(".html");
    }
    return targets;
}

// What the export reads: the photographs, the icons of the buttons folder and, in the central
// mode, the hotspots' icons and images.
std::vector<QString> sources_read_by(const export_request& r, const export_plan& plan) {
    std::vector<QString> sources;
    for (const image_entry& entry : r.images)
        sources.push_back(entry.path);
    if (!plan.mode.images_only)
        for (const QString& icon : icon_sources(icon_inputs(r, plan)))
            sources.push_back(icon);
    if (plan.mode.central)
        for (const hotspot& h : r.hotspots)
            sources.insert(sources.end(), {h.icon, h.image});
    return sources;
}

// The same, before the sizes tell whether the zoom and the up and down buttons have room: with the
// icons of every button the panel shows.
std::vector<QString> sources_the_export_may_read(const export_request& r, export_plan plan) {
    plan.zoom = r.panel.show_plus_minus;
    plan.up_down = r.panel.show_up_down;
    return sources_read_by(r, plan);
}

files_read files_read_by(const export_request& r, const export_plan& plan) {
    files_read read;
    read.add(sources_read_by(r, plan));
    return read;
}

// The first photograph can't be read, or read as a picture; `why`: the reason, a clause (no such
// file, a kind of picture that is not supported), or empty.
QString first_photo_unreadable(const QString& path, const QString& why) {
    if (why.isEmpty())
        return translated("The first photograph can't be read, so the output sizes can't be computed: %1").arg(path);
    return translated("The first photograph can't be read, so the output sizes can't be computed: %1 (%2)").arg(path, why);
}

// Why the first photograph, which gives the output sizes, was not read. When another program was
// writing it, every other file of `sources` (the photographs first) that another program holds
// open for writing is named too: the user can let them all go at once.
QString first_photograph_unread(const QString& path, const qv::version_read& read, const std::vector<QString>& sources,
                                std::size_t photographs) {
    if (read.why_unsettled == qv::unsettled::none)
        return first_photo_unreadable(path, read.why);
    QStringList lines{not_read_because(translated("The first photograph %1").arg(path), read.why_unsettled,
                                       translated("the output sizes can't be computed"))};
    QSet<QString> looked_at{path};
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (looked_at.contains(sources[i]))
            continue;
        looked_at.insert(sources[i]);
        if (qv::held_for_writing_now(sources[i]))
            lines << (i < photographs ? translated("The photograph %1 was held open for writing by another program too.")
                                      : translated("The file %1 was held open for writing by another program too."))
                         .arg(sources[i]);
    }
    const bool held = read.why_unsettled == qv::unsettled::held_for_writing || lines.size() > 1;
    lines << what_to_do_about(held ? qv::unsettled::held_for_writing : read.why_unsettled);
    return lines.join(QLatin1Char('\n'));
}

// Why the export must not run because it would write over a file it reads; empty when it may.
// Its lists are freed before the first photograph is loaded: small blocks that stay alive among
// the photographs' large ones split the heap the tuned allocator keeps, and the export's peak
// grew by a photograph (measured: 265 MB instead of 197 MB for the benchmark's 36 photographs).
QString refusal_to_write_over_what_it_reads(const export_request& r, const export_plan& plan,
                                            const image_export_inputs& photos) {
    const QStringList targets = export_targets(r, plan, photos);
    files_read photographs;
    photographs.add(photos.photos);
    const QString photograph = photographs.first_among(targets);
    if (!photograph.isEmpty())
        return translated("The export would write over the photograph %1, which it exports. Choose another folder "
                          "or name.")
            .arg(photograph);
    const QString file = files_read_by(r, plan).first_among(targets);
    if (!file.isEmpty())
        return translated("The export would write over %1, which it reads as an icon or a hotspot's file. Choose "
                          "another folder or name.")
            .arg(file);
    return {};
}

export_outcome& refuse(export_outcome& out, const QString& message) {
    out.status = export_status::refused;
    out.message = message;
    return out;
}

export_outcome& stop(export_outcome& out, const QString& message) {
    out.status = export_status::failed;
    out.message = message;
    return out;
}

}  // namespace

QString output_file_to_open(const export_request& request, const QString& folder) {
    const modes m = modes_of(request);
    const export_name_result name = export_name(request.panel.export_name, request.output_name_override);
    if (m.images_only || !name.ok())
        return QString();
    const bool html = !m.library || m.example_page;
    return folder + name.name + (html ? QStringLiteral(".html") : QStringLiteral(".js"));
}

export_outcome run_export(export_request request, export_host& host) {
    std::fesetround(FE_TONEAREST);
    export_outcome out;

    const validation_result checked = validate(request);
    out.reset_start_column = checked.reset_start_column;
    out.reset_start_row = checked.reset_start_row;
    if (!checked.ok())
        return refuse(out, checked.message);

    const panel_fields& p = request.panel;
    const export_settings& s = request.settings;
    export_plan plan;
    plan.mode = modes_of(request);

    const export_name_result named = export_name(p.export_name, request.output_name_override);
    if (!named.ok())
        return refuse(out, named.error);
    plan.name = named.name;
    plan.images_prefix = images_prefix_of(request, plan.mode, plan.name);
    plan.icon_prefix = plan.mode.export_icons ? plan.images_prefix : s.settings_buttons_prefix.toStdString();
    plan.numbers = numbers_of(p);

    // Sizes, from the first photograph's whole version as the image library reads it, waited for
    // like the rest; the photograph is exported from those bytes.
    plan.first_photo = request.images.front().path;
    auto first_read = std::make_shared<qv::version_read>();
    {
        // Files on a server whose clock runs ahead of this machine's are known to have settled
        // once they have stood unchanged for a while, and files of a disk that keeps whole seconds
        // must stand longer than others: looked at now, all of them wait that while at once, and
        // the export's waiting is long enough for the slowest of them.
        const std::vector<QString> sources = sources_the_export_may_read(request, plan);
        plan.waits->look_at_files(sources);
        *first_read = qv::read_whole_version(plan.first_photo, *plan.waits);
        if (!first_read->contents)
            return refuse(out, first_photograph_unread(plan.first_photo, *first_read, sources, request.images.size()));
    }
    QString unreadable;
    plan.photo_size = photo_size_of(*first_read->contents, plan.first_photo, &unreadable).value_or(QSize());
    if (plan.photo_size.isEmpty())
        return refuse(out, first_photo_unreadable(plan.first_photo, unreadable));
    plan.first_read = std::move(first_read);
    plan.preview = fit_box(plan.numbers.entered_preview, plan.photo_size);
    plan.full = fit_box(plan.numbers.entered_full, plan.photo_size);
    if (plan.full.width() < plan.preview.width() || plan.full.height() < plan.preview.height())
        return refuse(out, translated("The size of the full size images is lower than the preview size but must be "
                                      "higher or equal. Aborting."));
    const bool png = QFileInfo(plan.first_photo).suffix() == QLatin1String("png") && !s.always_export_jpeg;
    plan.suffix = png ? QStringLiteral("png") : QStringLiteral("jpg");
    // A size no picture of the format holds would be found out only once the photographs' other
    // files are written.
    const QString unwritable_size = check_picture_sizes(plan.preview, plan.full, plan.suffix);
    if (!unwritable_size.isEmpty())
        return refuse(out, unwritable_size);

    if (request.export_folder_override) {
        const QString unusable = override_folder_error(*request.export_folder_override);
        if (!unusable.isEmpty())
            return refuse(out, unusable);
    }
    folder_inputs where;
    where.location = p.location;
    where.override_folder = request.export_folder_override;
    where.path_save = s.path_save;
    where.photo_path = s.photo_path;
    where.first_photo = plan.first_photo;
    where.export_name = plan.name;
    const std::optional<chosen_folder> chosen = choose_export_folder(where, host);
    if (!chosen) {
        out.status = export_status::cancelled;
        return out;
    }
    plan.folder = chosen->folder;
    plan.image_folder = plan.folder + plan.name + QLatin1Char('/');
    plan.zoom = p.show_plus_minus && zoom_possible(plan.preview, plan.full);
    plan.up_down = p.show_up_down && (plan.numbers.rows >= 2 || plan.mode.library);

    // Nothing the export reads may be written over. Decided before anything is stored, shown or
    // created, so a refused export changes nothing.
    const image_export_inputs photos = photo_inputs(request, plan);
    const QString refusal = refusal_to_write_over_what_it_reads(request, plan, photos);
    if (!refusal.isEmpty())
        return refuse(out, refusal);

    // From here on the export changes things. First its number, read where it is stored, in one
    // step (another program may have exported since): one that can't have a number of its own is
    // refused before anything is written, rather than share one.
    const QString no_number = host.update_counter(QStringLiteral("rotavue_id"), [&plan](const QVariant& stored) {
        plan.id = export_number_from_stored(stored);
        return QVariant(static_cast<unsigned>(plan.id) + 1u);
    });
    if (!no_number.isEmpty())
        return refuse(out, translated("No number of its own could be had for this export, so nothing was exported: "
                                      "%1.")
                               .arg(no_number));
    if (chosen->override_used)
        host.folder_override_used();
    if (chosen->path_save)
        host.store_setting(QStringLiteral("path_save"), *chosen->path_save);
    host.busy();
    out.output_folder = plan.folder;
    for (const QString& needed : {plan.folder, plan.image_folder})
        if (!QDir().mkpath(needed))
            return stop(out, translated("Can't create the folder %1.").arg(needed));
    if (p.show_plus_minus && !plan.zoom)
        host.notice(translated("The size of the entered preview size is close to\r\nor equal to the entered full "
                               "size.\r\nThe zoom function has been automatically disabled."));

    const image_export_result written = export_photographs(photos, [&host] { host.progress(); });
    // The heap kept each photograph's blocks for the next one; with the last let go, they go back.
    qv::give_back_free_memory();
    out.failures << written.failures;
    out.images_written = written.written;

    // The control bar starts anew.
    out.icon_record_reset = true;

    if (plan.mode.central) {
        const files_read read = files_read_by(request, plan);
        description_inputs described = description_inputs_of(request, plan);
        described.read_by_export = &read;
        const description_result description = write_central_description(described);
        out.failures << description.failures;
        if (!description.stop_message.isEmpty())
            return stop(out, description.stop_message);
    }

    if (!plan.mode.images_only) {
        viewer::export_values v = viewer_values(request, plan);
        out.output_file = plan.folder + QString::fromStdString(viewer::viewer_file_name(v));
        host.progress();

        icon_step_result icons = export_control_icons(icon_inputs(request, plan));
        out.failures << icons.failures;
        out.button_icon_sizes = icons.sizes;
        out.max_button_icon_height = icons.max_height;
        v.icon_urls = std::move(icons.urls);
        v.button_icon_sizes = std::move(icons.sizes);
        v.max_button_icon_height = icons.max_height;

        try {
            const viewer::written_viewer viewer_files = viewer::write_viewer_files(plan.folder, v);
            if (!viewer_files.error.isEmpty())
                out.failures << viewer_files.error;
        } catch (const std::exception& not_made) {
            // Values no viewer can be made of, or a viewer template that is missing or broken.
            out.failures << translated("The viewer could not be made: %1").arg(QString::fromStdString(not_made.what()));
        }
    }
    if (plan.waits->gave_up_held_file())
        out.advice = what_to_do_about(qv::unsettled::held_for_writing);
    if (!out.failures.isEmpty())
        out.status = export_status::failed;
    return out;
}

}  // namespace spin_export
