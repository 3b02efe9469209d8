#pragma once
// The seven parts of the viewer that depend on the export's options, as the export writes them
// into the template's placeholders of the same names.
#include "viewer/export_values.h"

#include <string>

namespace viewer {

// The lightbox's buttons: double-quoted string parts, each followed by "+".
std::string fullscreen_buttons(const export_values& values);
// The drag hint image inside the overlay, or nothing.
std::string drag_to_spin(const export_values& values);
// The opening tag of the sizing element.
std::string html_start(const export_values& values);
// Statements in the layout pass that keep the sizing element's aspect ratio, or nothing.
std::string parent_resizer(const export_values& values);
// The last statements of qv_rotavue_init: listeners, autoplay start, gestures.
std::string script_end(const export_values& values);
// The inline buttons, the closing tags and the preload container.
std::string html_end(const export_values& values);
// The statements of qv_rotavue_init that show the first image, directly or after the description.
std::string central_html(const export_values& values);

}  // namespace viewer
