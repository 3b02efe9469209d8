#pragma once
// Preset bundles (".tpb"): the hotspot list and the placements of the hotspots on the image list,
// as the JSON object the other application of the maker reads and writes:
//
//   {"hotspots": [{"id", "required", "name", "icon", "image", "html"}, ...],
//    "images_hotspots": [[{"id", "x", "y"}, ...] per photograph of the list, ...]}
//
// Reading is lenient inside the object (members of another type fall back to defaults, entries
// without a positive id are dropped) but refuses a file that is no bundle at all, so a wrong pick
// never wipes the hotspots.
#include "model/hotspot.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace bundle {

// The file a bundle is saved to: every name that does not end in ".tpb" (any case) gets it, also
// one with a dot of its own ("sneaker v1.2"), so that the open dialog, which lists "*.tpb", finds
// it again.
QString bundle_file_name(const QString& chosen);

struct preset_bundle {
    std::vector<hotspot> hotspots;
    // One list per photograph of the image list the bundle was read for, in its order.
    std::vector<std::vector<hotspot_placement>> placements;
};

struct bundle_reading {
    std::optional<preset_bundle> bundle;
    QString error;  // why the text is no bundle, as a sentence; empty when it was read
};

// Reads bundle text for an image list of `image_count` photographs. Elements of
// "images_hotspots" beyond the list are ignored; photographs beyond the elements get none.
bundle_reading read_preset_bundle(const QByteArray& text, std::size_t image_count);

// Replaces the hotspot list and every photograph's placements (the image list itself stays).
void apply_preset_bundle(preset_bundle bundle, std::vector<hotspot>& hotspots, std::vector<image_entry>& images);

// The bundle text (UTF-8, pretty, positions with six decimals whatever the locale).
QByteArray write_preset_bundle(const std::vector<hotspot>& hotspots, const std::vector<image_entry>& images);

// Writes `bytes` to `path` whole (stk/whole_file.h): the old file stays until the new one is
// complete, and a link at `path` is replaced, not followed. Returns the reason as a sentence when
// the file could not be written, else an empty text.
QString save_whole_file(const QString& path, const QByteArray& bytes);

}  // namespace bundle
