#pragma once
// The painters of the application's images, one function per picture. Sizes are those the
// windows and the exported viewer place them at; main.cpp maps them to their resource paths.
// The pictures the windows show take a device pixel ratio: `ratio` times as many pixels on each
// side, drawn at that resolution (the "@2x" pictures of high-DPI screens), the same picture.
#include <QImage>
#include <QPainter>
#include <QRectF>

namespace app_images {

// --- header bar and window (header_images.cpp) ---
QImage header_band(qreal ratio);     // 800 x 38, dark and finely textured; tiles side by side
QImage header_logo(qreal ratio);     // 307 x 27, the product's and the maker's names in light grey
QImage settings_glyph(qreal ratio);  // 14 x 13, a gear
QImage load_glyph(qreal ratio);      // 13 x 12, an open folder
QImage reset_glyph(qreal ratio);     // 14 x 12, a turning arrow
QImage info_glyph(qreal ratio);      // 5 x 11, an "i"
QImage help_glyph(qreal ratio);      // 7 x 11, a "?"
QImage window_icon();     // 256 x 256

// --- panels (panel_images.cpp) ---
QImage group_frame(bool light_top);  // 9 x 9, opaque: the nine-slice frame of the panel groups
QImage show_buttons_background(qreal ratio);    // 291 x 52: the viewer's controls above the check boxes' brackets
QImage drop_hint(qreal ratio);                  // the empty preview's invitation to drop photos

// --- the exported viewer (viewer_images.cpp) ---
enum class viewer_control { fullscreen, smaller, right, left, up, down, play, pause, plus, minus };
QImage viewer_button(viewer_control control, bool hover);  // 24 x 24
QImage viewer_close_button();                              // 26 x 26
QImage drag_to_spin_hint();                                // 95 x 50
QImage default_hotspot_icon();                             // 32 x 32
// A control button's look (the disc and its glyph) scaled into `box`, for pictures of the viewer.
void paint_viewer_button(QPainter& painter, const QRectF& box, viewer_control control, bool hover);

// --- small buttons of the hotspot editor and the bundle group (small_icons.cpp) ---
QImage pipette_glyph(qreal ratio);   // 13 x 12
QImage plus_glyph(qreal ratio);      // 10 x 10
QImage diskette_glyph(qreal ratio);  // 13 x 12
QImage trash_glyph(qreal ratio);     // 13 x 12

}  // namespace app_images
