/*
 * Turns preset bundle text into hotspots and per-photograph placements, and writes them back as
 * that text. Reading runs in order: the byte-order mark is removed, blank text is refused, the
 * syntax checker runs, then the utility library's reader parses and the top-level lists are
 * checked. Only a text that passes every step is read into the bundle, so a refused file changes
 * nothing. apply_preset_bundle then moves the result into the program's lists. Writing builds the
 * same two lists from those lists.
 */
#include "bundle/preset_bundle.h"

#include "bundle/json_syntax.h"

#include <qv/image/whole_file_qt.h>

#include <stk/json.h>
#include <stk/json_builder.h>
#include <stk/json_reader.h>

#include <QCoreApplication>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>

namespace bundle {

namespace {

using stk::json::kind;

// The "MainWindow" context lets these messages share their translations with the main window's.
QString translated(const char* text) {
    return QCoreApplication::translate("MainWindow", text);
}

bundle_reading refused(const QString& reason) {
    return bundle_reading{std::nullopt, reason};
}

// "id": a JSON integer within the int range, else 0 (which drops the entry).
int id_of(const stk::json::value& v) {
    // A number written with a fraction, such as 3.0, is not an integer, and 5000000000 is outside
    // int. Both give 0, and the entry is dropped.
    if (!v.is(kind::integer))
        return 0;
    const std::int64_t id = v.as_integer();
    return id >= INT_MIN && id <= INT_MAX ? static_cast<int>(id) : 0;
}

// "x" and "y": a number written with a fraction that a float can hold, else the middle.
float position_of(const stk::json::value& v) {
    // "x": 1 is an integer, not a real, so it becomes 0.5; 1e39 is finite but beyond FLT_MAX, so
    // it becomes 0.5 too.
    if (!v.is(kind::real))
        return 0.5f;
    const double number = v.as_double();
    return std::isfinite(number) && std::fabs(number) <= FLT_MAX ? static_cast<float>(number) : 0.5f;
}

QString text_of(const stk::json::value& v) {
    return v.is(kind::string) ? QString::fromStdString(v.as_string()) : QString();
}

hotspot hotspot_of(const stk::json::value& object) {
    hotspot h;
    // Members are read in file order, so a key given twice keeps its last value. Unknown keys are
    // ignored, and a "required" that is not a boolean counts as false.
    for (const stk::json::member& m : object.members()) {
        if (m.first == "id")
            h.id = id_of(m.second);
        else if (m.first == "required")
            h.required = m.second.is(kind::boolean) && m.second.as_boolean();
        else if (m.first == "name")
            h.name = text_of(m.second);
        else if (m.first == "icon")
            h.icon = text_of(m.second);
        else if (m.first == "image")
            h.image = text_of(m.second);
        else if (m.first == "html")
            h.html = text_of(m.second);
    }
    return h;
}

hotspot_placement placement_of(const stk::json::value& object) {
    // The defaults are id 0 and the middle of the image, for members that are missing.
    hotspot_placement p{0, 0.5f, 0.5f};
    for (const stk::json::member& m : object.members()) {
        if (m.first == "id")
            p.id = id_of(m.second);
        else if (m.first == "x")
            p.x = position_of(m.second);
        else if (m.first == "y")
            p.y = position_of(m.second);
    }
    return p;
}

void read_hotspots(const stk::json::value& list, std::vector<hotspot>& out) {
    for (const stk::json::value& element : list.elements()) {
        if (!element.is(kind::object))
            continue;
        hotspot h = hotspot_of(element);
        // Entries are appended, so a second "hotspots" list adds to the first instead of replacing
        // it.
        if (h.id > 0)
            out.push_back(std::move(h));
    }
}

void read_images_hotspots(const stk::json::value& list, std::vector<std::vector<hotspot_placement>>& out) {
    const stk::json::elements& photographs = list.elements();
    // Stops at the shorter of the file's list and the image list. A photograph whose element is
    // not an array keeps the placements already gathered for it.
    for (std::size_t i = 0; i < photographs.size() && i < out.size(); ++i) {
        if (!photographs[i].is(kind::array))
            continue;
        for (const stk::json::value& element : photographs[i].elements()) {
            if (!element.is(kind::object))
                continue;
            const hotspot_placement p = placement_of(element);
            if (p.id > 0)
                out[i].push_back(p);
        }
    }
}

std::string utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace

QString bundle_file_name(const QString& chosen) {
    if (chosen.isEmpty() || chosen.endsWith(QStringLiteral(".tpb"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".tpb");
}

bundle_reading read_preset_bundle(const QByteArray& file_text, std::size_t image_count) {
    QByteArray text = file_text;
    // A UTF-8 byte-order mark is removed, so a file saved with one is not refused by the syntax
    // check.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    // A file of white space only gets its own message instead of a syntax error at byte 0.
    if (text.trimmed().isEmpty())
        return refused(translated("The file is empty."));
    // The reader below takes any text: a file cut short would give part of its hotspots.
    const json_syntax_error syntax = check_json_syntax(text);
    if (!syntax.ok())
        return refused(translated("The file is not JSON: %1 at byte %2.").arg(syntax.reason).arg(syntax.offset));
    const stk::json::value root = stk::json::interpret(text.toStdString());
    if (!root.is(kind::object))
        return refused(translated("The file holds no JSON object."));

    bool has_lists = false;
    // Every occurrence of both keys is checked before anything is read, so one wrong "hotspots"
    // among several refuses the whole file.
    for (const stk::json::member& m : root.members()) {
        if (m.first != "hotspots" && m.first != "images_hotspots")
            continue;
        if (!m.second.is(kind::array))
            return refused(translated("\"%1\" in the file is not a list.").arg(QString::fromStdString(m.first)));
        has_lists = true;
    }
    if (!has_lists)
        return refused(translated("The file holds neither \"hotspots\" nor \"images_hotspots\"."));

    preset_bundle bundle;
    // Sized first, so each list's index is its photograph's index in the image list.
    bundle.placements.resize(image_count);
    // Members in file order; a key given twice is read twice.
    for (const stk::json::member& m : root.members()) {
        if (m.first == "hotspots")
            read_hotspots(m.second, bundle.hotspots);
        else if (m.first == "images_hotspots")
            read_images_hotspots(m.second, bundle.placements);
    }
    return bundle_reading{std::move(bundle), {}};
}

// Photographs beyond the bundle's lists lose their placements. Lists beyond the photographs were
// already cut off when reading.
void apply_preset_bundle(preset_bundle bundle, std::vector<hotspot>& hotspots, std::vector<image_entry>& images) {
    hotspots = std::move(bundle.hotspots);
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (i < bundle.placements.size())
            images[i].placements = std::move(bundle.placements[i]);
        else
            images[i].placements.clear();
    }
}

QByteArray write_preset_bundle(const std::vector<hotspot>& hotspots, const std::vector<image_entry>& images) {
    // Each hotspot is written with all six keys, even empty texts, in the order the reader
    // expects.
    stk::json::value hotspot_list(kind::array);
    for (const hotspot& h : hotspots) {
        stk::json::value object(kind::object);
        stk::json::make_json_object(object, "id", h.id, "required", h.required, "name", utf8(h.name), "icon",
                                    utf8(h.icon), "image", utf8(h.image), "html", utf8(h.html));
        hotspot_list.push_back(std::move(object));
    }
    stk::json::value images_hotspots(kind::array);
    // Every photograph gets one array, empty when it has no placements, so the positions in the
    // list stay aligned with the image list.
    for (const image_entry& entry : images) {
        stk::json::value placements(kind::array);
        for (const hotspot_placement& p : entry.placements) {
            stk::json::value object(kind::object);
            stk::json::make_json_object(object, "id", p.id, "x", p.x, "y", p.y);
            placements.push_back(std::move(object));
        }
        images_hotspots.push_back(std::move(placements));
    }
    stk::json::value root(kind::object);
    stk::json::make_json_object(root, "hotspots", std::move(hotspot_list), "images_hotspots",
                                std::move(images_hotspots));
    // The "%f" format writes every float with six decimals.
    return QByteArray::fromStdString(root.to_json(true, 0, "%f"));
}

// An empty failure from the writer means the file was saved, and an empty text is returned.
QString save_whole_file(const QString& path, const QByteArray& bytes) {
    const QString failure = qv::write_whole_file(path, bytes);
    if (!failure.isEmpty())
        return translated("The file \"%1\" can't be saved: %2.").arg(path, failure);
    return {};
}

}  // namespace bundle
