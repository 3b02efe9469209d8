/*
 * Turns the export options into the viewer's files. write_viewer_files checks the options first,
 * and the viewer text is then built through viewer_file_text, viewer_source and filled_template.
 * template_prototype parses the template once, and filled_template fills it with grid, speed,
 * zoom, bar and icon values and with the fragments that depend on the options. Outside library
 * mode the script is wrapped in a div whose listener starts the viewer on the page's load event,
 * and the whole text then has its names renamed. When the options ask for it, an example page that
 * takes its folder from the address is written next to the viewer.
 */
#include "viewer/viewer_code.h"

#include "viewer/escape.h"
#include "viewer/fragments.h"
#include "viewer/js_obfuscator.h"
#include "viewer/path_component.h"

#include <stk/whole_file.h>

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <stdexcept>

// Resources of a static library are registered by hand, from the global namespace.
static void register_viewer_template_resource() {
    Q_INIT_RESOURCE(viewer_template);
}

namespace viewer {

namespace {

// The control bar's numbers, from the icon sizes measured by the icon step.
struct bar_values {
    // The sum of the shown buttons' widths plus their distances, with up and down included.
    int width_controls = 0;
    // The same sum without the up and down buttons.
    int width_controls_minus_up_down = 0;
    int margin_left = 0;
    // measure_bar always replaces this with max_button_icon_height.
    int buttons_height = 24;
};

// Worked example: left and right icons 20 wide, play and fullscreen 24 wide, distance 4 and no
// zoom give 20+20+8 + 24+4 + 24+4 = 104. Up and down icons 16 wide add 40, giving 144. With an
// entered width of 600, margin_left is then 300 - 72 = 228.
bar_values measure_bar(const export_values& v) {
    const int d = v.button_distance;
    const auto w = [&](const char* file) { return button_icon_size(v, file).width; };
    bar_values bar;
    if (v.show_left_right)
        bar.width_controls_minus_up_down += w("left.png") + w("right.png") + 2 * d;
    if (v.show_play)
        bar.width_controls_minus_up_down += w("play.png") + d;
    if (v.show_fullscreen)
        bar.width_controls_minus_up_down += w("fullscreen.png") + d;
    if (v.zoom)
        bar.width_controls_minus_up_down += w("plus.png") + w("minus.png") + 2 * d;
    bar.width_controls = bar.width_controls_minus_up_down;
    if (v.up_down)
        bar.width_controls += w("up.png") + w("down.png") + 2 * d;
    // Kept at 0 or more, even when a negative distance outweighs the icon widths.
    bar.width_controls = std::max(bar.width_controls, 0);
    // Integer halves centre the bar under the entered width, and odd sizes round toward zero, so a
    // bar 145 wide counts as 72.
    bar.margin_left = v.entered_preview_width / 2 - bar.width_controls / 2;
    bar.buttons_height = v.max_button_icon_height;
    return bar;
}

// Throws std::invalid_argument on the first option that fails, with a message meant for the user.
void check_values(const export_values& v) {
    // The name becomes the viewer's and the example page's file names in the export folder.
    if (!is_path_component(v.export_name))
        throw std::invalid_argument(
            "The export name must be one file name: not empty, not \".\" or \"..\", and without \"/\", \"\\\" or "
            "control characters.");
    // Both sizes are divisors in filled_template's max_zoom, so zero is rejected here.
    if (v.entered_preview_width < 1 || v.entered_preview_height < 1)
        throw std::invalid_argument("The entered output size is invalid.");
    // columns is the divisor for the start row, and both counts bound the start position below.
    if (v.columns < 1 || v.rows < 1)
        throw std::invalid_argument("The image grid needs at least one column and one row.");
    // Keeps the zero-based start index between 0 and columns*rows-1.
    if (v.start_column < 1 || v.start_column > v.columns || v.start_row < 1 || v.start_row > v.rows)
        throw std::invalid_argument("The starting image lies outside the image grid.");
    // Written into the script as numbers: "inf" or "nan" there would be an undefined name.
    const bool speed_ok = std::isfinite(v.spin_speed) && v.spin_speed > 0.0f;
    // NaN fails the comparison. A huge delay such as 1e36 becomes infinite once it is multiplied
    // by 1000 as a float, so it is rejected as well.
    const bool delay_ok = v.spin_delay >= 0.0f && std::isfinite(v.spin_delay * 1000.0f);
    if (!speed_ok || !delay_ok)
        throw std::invalid_argument("The auto-spin speed or delay is not a valid value.");
    // A suffix that is empty or holds any other byte, '.' among them, is rejected. The suffix is
    // also written unescaped into the "image_suffix" placeholder.
    const bool plain_suffix = !v.image_suffix.empty() && std::all_of(v.image_suffix.begin(), v.image_suffix.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    if (!plain_suffix)
        throw std::invalid_argument("The image suffix must be letters and digits.");
}

// The HTML fragment's own element holds the viewer. Sized by its parent (every sizing but the
// entered box), it passes the parent's height on, so the viewer fills the element the page made
// for it; a parent without a height of its own leaves it as tall as its content.
std::string_view wrapper_start(const export_values& v) {
    return v.size_type == 0 ? "<div>\r\n<script>\r\n" : "<div style=\"height:100%;\">\r\n<script>\r\n";
}

// Runs on the page's load event with the element around the running script. The script element
// and this viewer's entry function are both taken while the script runs (a later viewer on the
// page declares qv_rotavue_init again), so two viewers on one page each start in their own element.
std::string load_listener(const export_values& v) {
    // Outside central mode the viewer gets "" as its folder.
    const std::string folder = v.central_mode ? in_script_string(url_path_segment(v.export_name)) : std::string();
    // The leading ';' keeps the function expression from being read as a call on whatever the text
    // in front of it ends with. The closing tags end the script and div that wrapper_start opened.
    return ";(function()\r\n"
           "{\r\n"
           "  var script_tag=document.currentScript;\r\n"
           "  var viewer_init=qv_rotavue_init;\r\n"
           "  window.addEventListener('load',function()\r\n"
           "  {\r\n"
           "    if(!script_tag)\r\n"
           "      script_tag=document.scripts[document.scripts.length-1];\r\n"
           "    var target_tag=script_tag.parentNode;\r\n"
           "    viewer_init(target_tag,\"" +
           folder +
           "\");\r\n"
           "  });\r\n"
           "})();\r\n"
           "</script>\r\n"
           "</div>\r\n";
}

// Lines end with CR LF in the example page, as in the viewer file.
std::string with_crlf(std::string_view text) {
    std::string out;
    // Reserves about one extra byte per 32 for the added CRs, and the string grows further if more
    // are needed.
    out.reserve(text.size() + text.size() / 32);
    for (const char c : text) {
        // Every LF gets a CR in front of it, so "a\nb" becomes "a\r\nb".
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The example page's check of the folder from its address, as a function of the page's script.
// The folder is judged as the browser reads it: "%2e%2e" is a ".." to the address parser however
// often the text was decoded before, and a server may decode an encoded slash into one. Its
// requests (images prefix, folder, file name) are then resolved as the browser resolves them.
std::string example_page_folder_guard(const export_values& v) {
    // This part ends inside the string literal of `var prefix=`, so the escaped images prefix goes
    // between its quotes.
    constexpr std::string_view start = R"(    // Only a folder below this page is taken: a relative address (no scheme, host or leading
    // slash, no blank in front and no control character, which an address drops) without a ".."
    // in any encoding, whose requests stay inside this page's folder
    function qv_is_folder_below_page(folder)
    {
      if(typeof folder!=="string"||/^[\s\/\\]|[:\\\x00-\x1f\x7f]/.test(folder))
        return false;
      try
      {
        var segments=folder.split("/");
        for(var i=0;i<segments.length;i++)
        {
          var segment=decodeURIComponent(segments[i]);
          if(segment===".."||/[\/\\]/.test(segment))
            return false;
        }
        var prefix=")";
    // Worked example: the prefix "img/" and the folder "set1" give "img/set1/qv_rotavue.json",
    // which is accepted only if it resolves under the page's folder URL.
    constexpr std::string_view end = R"("+folder;
        if(folder!==""&&folder.charAt(folder.length-1)!=="/")
          prefix+="/";
        var page_folder=new URL("./",document.baseURI).href;
        return new URL(prefix+"qv_rotavue.json",document.baseURI).href.indexOf(page_folder)===0;
      }
      catch(error)
      {
        return false;
      }
    }
)";
    // Only the literal parts go through with_crlf; the escaped prefix is inserted between them as
    // it is.
    return with_crlf(start) + escape_js_string(v.images_prefix) + with_crlf(end);
}

QString translated(const char* text) {
    // Translations are looked up in the "MainWindow" context.
    return QCoreApplication::translate("MainWindow", text);
}

// Writes `text` whole to `path` (stk/whole_file.h), or leaves whatever stood there before; a link
// there is replaced, not followed.
QString write_whole_file(const QString& path, const std::string& text) {
    // An empty failure text means the file was written. QFile::encodeName gives the path in its
    // file-system encoding.
    const std::string failure = stk::write_whole_file(QFile::encodeName(path).toStdString(), text);
    if (!failure.empty())
        return translated("Can't write output file: %1 (%2)").arg(path, QString::fromLocal8Bit(failure.c_str()));
    return {};
}

}  // namespace

// The template is loaded from the Qt resource and parsed on the first call only. If that throws,
// the static stays unset and the next call tries again. filled_template works on a copy, so the
// shared prototype keeps all its placeholders.
const text_template& template_prototype() {
    static const text_template prototype = [] {
        register_viewer_template_resource();
        QFile resource(QStringLiteral(":/images/input.js"));
        if (!resource.open(QIODevice::ReadOnly))
            throw std::runtime_error("the viewer template resource :/images/input.js is missing");
        const QByteArray bytes = resource.readAll();
        text_template parsed(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        parsed.parse();
        return parsed;
    }();
    return prototype;
}

text_template filled_template(const text_template& prototype, const export_values& v) {
    // The options are checked here as well, so every caller of filled_template gets the checks,
    // not only write_viewer_files.
    check_values(v);
    // The index is zero-based and counts row by row: 36 columns with start column 5 and row 2 give
    // 36 + 4 = 40, and active_image_v is then 40 / 36 = 1.
    const int start_index = v.columns * (v.start_row - 1) + (v.start_column - 1);
    const int mode = autoplay_mode(v);
    const float entered_w = static_cast<float>(v.entered_preview_width);
    const float entered_h = static_cast<float>(v.entered_preview_height);
    // The largest ratio of image size to entered size, but at least 1. A 3000x2000 image in a
    // 600x400 box gives 5, or 10 with double zoom, and a smaller image gives 1.
    const float max_zoom = std::max({static_cast<float>(v.image_width) / entered_w,
                                     static_cast<float>(v.image_height) / entered_h, 1.0f}) *
                           (v.double_zoom_in ? 2.0f : 1.0f);
    // This is 1000 / spin_speed, so a speed of 2 gives 500; check_values has already made sure the
    // speed is positive.
    const double image_speed = (1.0 / static_cast<double>(v.spin_speed)) * 1000.0;
    const bar_values bar = measure_bar(v);
    // The icon address is prepared for a CSS url() in markup. The drag_to_spin address goes in
    // below without that wrapping.
    const auto url = [&](const char* file) { return in_markup_css_url(icon_url(v, file)); };
    const auto width = [&](const char* file) { return button_icon_size(v, file).width; };
    const auto height = [&](const char* file) { return button_icon_size(v, file).height; };
    // The offset that centres an icon vertically in the bar: a bar 24 high and an icon 16 high
    // give 4.
    const auto top = [&](const char* file) { return (bar.buttons_height - button_icon_size(v, file).height) / 2; };

    // Each pair fills every placeholder of its name in the copy of the prototype, and a name that
    // the template lacks changes nothing.
    return text_template(
        prototype,
        "qvrt_id", static_cast<unsigned>(v.export_number),
        "active_image_h", 0,
        "active_image_v", start_index / v.columns,
        "images_h", v.columns,
        "images_v", v.rows,
        "images_prefix", in_script_string(v.images_prefix),
        "images_suffix", in_script_string(v.image_suffix),
        "as_mode", mode,
        "autoplay_enabled", std::string(mode != 0 ? "true" : "false"),
        "width", v.entered_preview_width,
        "height", v.entered_preview_height,
        "image_width", v.image_width,
        "image_height", v.image_height,
        "max_zoom", max_zoom,
        "zoom_multiplier", v.double_zoom_in ? 2 : 1,
        "as_permanent", !v.spin_once,
        "image_suffix", v.image_suffix,
        "image_speed", image_speed,
        "margin_left", bar.margin_left,
        "width_controls", bar.width_controls,
        "width_controls_minus_up_down", bar.width_controls_minus_up_down,
        "fullscreen_buttons", fullscreen_buttons(v),
        "button_distance", static_cast<float>(v.button_distance) * 0.5f,
        "output_width", v.preview_width,
        "output_height", v.preview_height,
        "drag_to_spin", drag_to_spin(v),
        "folder_name", v.export_name,
        "icon_prefix", v.icon_prefix,
        "image_prefix", v.images_prefix,
        "icon_url_drag_to_spin", icon_url(v, "drag_to_spin.png"),
        "icon_url_fullscreen", url("fullscreen.png"),
        "icon_url_smaller", url("smaller.png"),
        "icon_url_minus", url("minus.png"),
        "icon_url_plus", url("plus.png"),
        "icon_url_pause", url("pause.png"),
        "icon_url_play", url("play.png"),
        "icon_url_down", url("down.png"),
        "icon_url_up", url("up.png"),
        "icon_url_right", url("right.png"),
        "icon_url_left", url("left.png"),
        "icon_url_fullscreen_over", url("fullscreen_over.png"),
        "icon_url_smaller_over", url("smaller_over.png"),
        "icon_url_minus_over", url("minus_over.png"),
        "icon_url_plus_over", url("plus_over.png"),
        "icon_url_pause_over", url("pause_over.png"),
        "icon_url_play_over", url("play_over.png"),
        "icon_url_down_over", url("down_over.png"),
        "icon_url_up_over", url("up_over.png"),
        "icon_url_right_over", url("right_over.png"),
        "icon_url_left_over", url("left_over.png"),
        "icon_url_x", url("x.png"),
        "button_down_width", width("down.png"),
        "button_down_height", height("down.png"),
        "button_up_width", width("up.png"),
        "button_up_height", height("up.png"),
        "button_left_width", width("left.png"),
        "button_left_height", height("left.png"),
        "button_right_width", width("right.png"),
        "button_right_height", height("right.png"),
        "button_play_width", width("play.png"),
        "button_play_height", height("play.png"),
        "button_pause_width", width("pause.png"),
        "button_pause_height", height("pause.png"),
        "button_plus_width", width("plus.png"),
        "button_plus_height", height("plus.png"),
        "button_minus_width", width("minus.png"),
        "button_minus_height", height("minus.png"),
        "button_smaller_width", width("smaller.png"),
        "button_smaller_height", height("smaller.png"),
        "button_fullscreen_width", width("fullscreen.png"),
        "button_fullscreen_height", height("fullscreen.png"),
        "button_x_width", width("x.png"),
        "button_x_height", height("x.png"),
        "button_down_y", top("down.png"),
        "button_up_y", top("up.png"),
        "button_left_y", top("left.png"),
        "button_right_y", top("right.png"),
        "button_play_y", top("play.png"),
        "button_pause_y", top("pause.png"),
        "button_plus_y", top("plus.png"),
        "button_minus_y", top("minus.png"),
        "button_smaller_y", top("smaller.png"),
        "button_fullscreen_y", top("fullscreen.png"),
        "buttons_height", bar.buttons_height,
        "button_area_y", bar.buttons_height + 11,
        "parent_resizer", parent_resizer(v),
        "html_start", html_start(v),
        "html_end", html_end(v),
        "script_end", script_end(v),
        "central_html", central_html(v));
}

// Library mode yields the bare filled script. Otherwise the script is framed by wrapper_start and
// load_listener.
std::string viewer_source(const text_template& prototype, const export_values& v) {
    std::string output;
    if (!v.library_mode)
        output += wrapper_start(v);
    output += filled_template(prototype, v).text;
    if (!v.library_mode)
        output += load_listener(v);
    return output;
}

std::string viewer_file_text(const text_template& prototype, const export_values& v) {
    // name_suffix becomes the suffix of every new name. Names starting with "qv_", such as
    // qv_rotavue_init, keep their names.
    return js_obfuscator(viewer_source(prototype, v), v.name_suffix);
}

// For example, "turntable" gives "turntable.js" in library mode and "turntable.html" otherwise.
std::string viewer_file_name(const export_values& v) {
    return v.export_name + (v.library_mode ? ".js" : ".html");
}

// The page loads the script under its URL-encoded name plus ".js" and reads "id" from the address,
// using "" when it is absent. It starts the viewer in the "target" element only if
// qv_is_folder_below_page accepts that folder, and otherwise logs an error.
std::string example_page_text(const export_values& v) {
    return "<div id=\"target\">\r\n"
           "  <script src=\"" +
           escape_html_attribute(url_path_segment(v.export_name)) +
           ".js\"></script>\r\n"
           "  <script>\r\n"
           "    // a function to extract the parameters from the URL\r\n"
           "    function parse_query_string()\r\n"
           "    {\r\n"
           "      var vars=window.location.search.substring(1).split(\"&\");\r\n"
           "      var query_string={};\r\n"
           "      for(var i=0;i<vars.length;i++)\r\n"
           "      {\r\n"
           "        var pair=vars[i].split(\"=\");\r\n"
           "        var key=decodeURIComponent(pair[0]);\r\n"
           "        var value=decodeURIComponent(pair[1]);\r\n"
           "        if(typeof query_string[key]===\"undefined\")\r\n"
           "          query_string[key]=decodeURIComponent(value);\r\n"
           "        else\r\n"
           "        if(typeof query_string[key]===\"string\")\r\n"
           "        {\r\n"
           "          var arr=[query_string[key],decodeURIComponent(value)];\r\n"
           "          query_string[key]=arr;\r\n"
           "        }\r\n"
           "        else\r\n"
           "          query_string[key].push(decodeURIComponent(value));\r\n"
           "      }\r\n"
           "      return query_string;\r\n"
           "    }\r\n"
           "\r\n"
           "    // Get the \"id\" parameter and put its content into a variable\r\n"
           "    var qv_image_folder;\r\n"
           "    try\r\n"
           "    {\r\n"
           "      qv_image_folder=parse_query_string().id;\r\n"
           "    }\r\n"
           "    catch(error)\r\n"
           "    {\r\n"
           "      qv_image_folder=null;\r\n"
           "    }\r\n"
           "    if(typeof qv_image_folder===\"undefined\")\r\n"
           "      qv_image_folder=\"\";\r\n"
           "\r\n" +
           example_page_folder_guard(v) +
           "\r\n"
           "    // Initialize the turntable in the div with the ID \"target\" and give it the variable as the folder where "
           "the JSON and the images are\r\n"
           "    if(qv_is_folder_below_page(qv_image_folder))\r\n"
           "      qv_rotavue_init(\"target\",qv_image_folder);\r\n"
           "    else\r\n"
           "      console.error(\"Rotavue: the id parameter must name a folder below this page.\");\r\n"
           "  </script>\r\n"
           "</div>\r\n";
}

// export_folder is joined to the file names without a separator, so it must end with one. The
// result carries the paths it used and the first error, which stays empty on success.
written_viewer write_viewer_files(const QString& export_folder, const export_values& v) {
    check_values(v);  // before any file is touched
    written_viewer written;
    written.viewer_path = export_folder + QString::fromStdString(viewer_file_name(v));
    written.error = write_whole_file(written.viewer_path, viewer_file_text(template_prototype(), v));
    // A failed viewer write returns at once, before the example page, and the example page is
    // written only when the option asks for it.
    if (!written.error.isEmpty() || !v.example_page)
        return written;
    written.example_path = export_folder + QString::fromStdString(v.export_name) + QStringLiteral(".html");
    written.error = write_whole_file(written.example_path, example_page_text(v));
    return written;
}

}  // namespace viewer
