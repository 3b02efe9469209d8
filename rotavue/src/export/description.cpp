/*
 * Writes the central description of a spin export: a JSON object with the grid, image sizes, the
 * placements of every photograph, and the hotspot icons as data addresses. Hotspot images are
 * copied into the image folder under generated names. The order in write matters. Building the
 * placement records first fills the icon and image name maps, and only then are those maps walked
 * to embed icons and copy images. A missing default icon stops the export before the description
 * file is written. Other failures are gathered as messages, and the export goes on.
 */
#include "export/description.h"

#include "export/control_icons.h"
#include "export/file_writes.h"
#include "export/picture_file.h"
#include "export/source_guard.h"
#include "export/translation.h"
#include "export/unsettled_files.h"
#include "export/unique_names.h"

#include <stk/json.h>
#include <stk/json_builder.h>

#include <QFileInfo>

#include <functional>
#include <map>

namespace spin_export {

namespace {

using stk::json::kind;
using stk::json::make_json_object;
using stk::json::value;

// The first hotspot with that id, or null; a placement without one keeps only its x and y.
const hotspot* find_hotspot(const std::vector<hotspot>& hotspots, int id) {
    for (const hotspot& h : hotspots)
        if (h.id == id)
            return &h;
    return nullptr;
}

// A suffix taken over from a file name keeps to one path component.
QString plain_suffix(const QString& suffix) {
    // Drops characters below U+0020, DEL, backslash and other control characters, so "jpg\r"
    // becomes "jpg".
    QString plain;
    for (const QChar c : suffix)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f && c != QLatin1Char('\\') && c.category() != QChar::Other_Control)
            plain += c;
    return plain;
}

class description_writer {
public:
    explicit description_writer(const description_inputs& inputs) : in_(inputs) {}

    description_result write() {
        value placements(kind::array);
        // Each photograph gets an array, empty ones too, so the list's positions follow the image
        // list.
        for (const image_entry& entry : *in_.images) {
            value records(kind::array);
            for (const hotspot_placement& placement : entry.placements)
                records.push_back(record(placement));
            placements.push_back(std::move(records));
        }

        value icons(kind::object);
        // An icon that does not read as an image is replaced by the default one and named. If the
        // default is missing too, the export stops with a message, before any hotspot image is
        // copied or the description is written.
        for (const auto& [path, name] : icon_names_) {
            // Read once: the bytes checked as an image are the bytes embedded.
            picture_file icon = read_picture(path, *in_.waits);
            if (icon.size.isEmpty()) {
                const picture_file fallback =
                    read_picture(built_in_image(QStringLiteral("default_hotspot_icon.png")), *in_.waits);
                if (fallback.size.isEmpty()) {
                    result_.stop_message = translated("The default hotspot icon is missing.");
                    return std::move(result_);
                }
                result_.failures << icon_replaced(path, icon.why_unsettled);
                icon = fallback;
            }
            make_json_object(icons, name, png_data_uri(icon.bytes));
        }

        for (const auto& [path, name] : image_names_) {
            const QString target = image_target(path, name);
            // Skipped here, because writing would replace the source with its own bytes.
            if (same_file(path, target))
                continue;  // the image already lies under its name: it stays as it is
            // Read again, as one whole version, and those bytes checked and written: the file
            // is not held in memory from its check when it was named until here.
            const picture_file image = read_picture(path, *in_.waits);
            if (image.size.isEmpty()) {
                result_.failures << image_left_out(path, image);
                continue;
            }
            const QString failure = replace_with_bytes(target, image.bytes);
            if (!failure.isEmpty())
                result_.failures << failure;
        }

        // For 36 columns, start row 2 and start column 1 the index is 36 × 1 + 0 = 36, and
        // active_image_v is 36 / 36 = 1; columns must be positive. active_image_h is always 0.
        const int start_index = in_.columns * (in_.start_row - 1) + (in_.start_column - 1);
        value description(kind::object);
        make_json_object(description, "active_image_h", 0, "active_image_v", start_index / in_.columns, "images_h",
                         in_.columns, "images_v", in_.rows, "image_width", in_.full.width(), "image_height",
                         in_.full.height(), "image_suffix", in_.suffix.toStdString(), "output_width",
                         in_.preview.width(), "output_height", in_.preview.height(), "images_hotspots",
                         std::move(placements), "icons", std::move(icons));
        // Positions are written with six decimals, the same as in preset bundles.
        const std::string text = description.to_json(true, 0, "%f");
        const QString failure =
            replace_with_bytes(in_.image_folder + description_file_name, QByteArray::fromStdString(text));
        if (!failure.isEmpty())
            result_.failures << failure;
        return std::move(result_);
    }

private:
    // Text content wins over an image: a hotspot with html never names its image. An image that
    // fails the check is left out, while the placement keeps its icon and position.
    value record(const hotspot_placement& placement) {
        value out(kind::object);
        if (const hotspot* h = find_hotspot(*in_.hotspots, placement.id)) {
            if (!h->icon.isEmpty())
                make_json_object(out, "icon", name_of(icon_names_, h->icon));
            if (!h->html.isEmpty()) {
                make_json_object(out, "content", h->html.toStdString());
            } else if (!h->image.isEmpty()) {
                if (usable_image(h->image))
                    make_json_object(out, "image", image_name(h->image));
            }
        }
        make_json_object(out, "x", placement.x, "y", placement.y);
        return out;
    }

    // Where the hotspot image is copied to: its name and its source's whole suffix.
    QString image_target(const QString& path, const std::string& name) const {
        return in_.image_folder + QString::fromStdString(name) + QLatin1Char('.') +
               plain_suffix(QFileInfo(path).completeSuffix());
    }

    // The generator's name for `path`, the same each time it is asked; a name `taken` refuses is
    // passed over for the next one.
    std::string name_of(std::map<QString, std::string>& names, const QString& path,
                        const std::function<bool(const std::string&)>& taken = {}) {
        const auto found = names.find(path);
        if (found != names.end())
            return found->second;
        // The generator is asked again while taken refuses a name. The name stored is the one
        // every later call for this path returns.
        std::string name = generator_.unique_image_filename_from_filepath(path.toStdString());
        while (taken && taken(name))
            name = generator_.unique_image_filename_from_filepath(path.toStdString());
        names.emplace(path, name);
        return name;
    }

    // An image's copy never replaces a file the export reads (a photograph, an icon, another
    // hotspot's image).
    std::string image_name(const QString& path) {
        // Without the list of files the export reads, the first generated name is taken as it is.
        if (in_.read_by_export == nullptr)
            return name_of(image_names_, path);
        return name_of(image_names_, path, [&](const std::string& candidate) {
            const QString target = image_target(path, candidate);
            // A candidate is refused when its target is a file the export reads, unless that file
            // is this image's own source.
            return !same_file(path, target) && !in_.read_by_export->file_at(target).isEmpty();
        });
    }

    // A hotspot image is named only when it is a file that reads as an image; checked once.
    bool usable_image(const QString& path) {
        // The result is cached per path, so a bad image is reported once, however many placements
        // use it.
        const auto known = image_checked_.find(path);
        if (known != image_checked_.end())
            return known->second;
        const picture_file image = read_picture(path, *in_.waits);
        const bool usable = !image.size.isEmpty();
        if (!usable)
            result_.failures << image_left_out(path, image);
        image_checked_.emplace(path, usable);
        return usable;
    }

    // The message says why the icon was not read when it was still changing, and otherwise that it
    // is no image.
    static QString icon_replaced(const QString& path, qv::unsettled why_unsettled) {
        if (why_unsettled != qv::unsettled::none)
            return not_read_because(translated("The hotspot icon %1").arg(path), why_unsettled,
                                    translated("the default icon is used"));
        return translated("The hotspot icon %1 can't be read as an image; the default icon is used.").arg(path);
    }

    static QString image_left_out(const QString& path, const picture_file& image) {
        if (image.why_unsettled != qv::unsettled::none)
            return not_read_because(translated("The hotspot image %1").arg(path), image.why_unsettled,
                                    translated("it was left out"));
        return translated("The hotspot image %1 can't be read as an image; it was left out.").arg(path);
    }

    const description_inputs& in_;
    image_name_generator generator_;
    std::map<QString, std::string> icon_names_;   // in path order
    // Filled by record through image_name; write copies each entry.
    std::map<QString, std::string> image_names_;
    // Filled by usable_image, keyed by path.
    std::map<QString, bool> image_checked_;
    description_result result_;
};

}  // namespace

// A fresh writer per call, so no names or checks carry over between exports.
description_result write_central_description(const description_inputs& inputs) {
    return description_writer(inputs).write();
}

}  // namespace spin_export
