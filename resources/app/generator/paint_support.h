#pragma once
// Small drawing helpers shared by the painters of the application's images.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace app_images {

// The colour of glyphs that a qv::button_dark recolours: only their alpha counts.
inline const QColor glyph_light(240, 240, 240);
// The panel grey of the main window.
inline const QColor panel_grey(47, 47, 47);

// An image of `width` x `height` pixels at 100%, `ratio` times as many on each side, with that
// device pixel ratio: a painter on it draws in the 100% coordinates, so one painter function
// paints the picture for every screen. Filled with `fill`.
QImage canvas(int width, int height, qreal ratio, QImage::Format format, const QColor& fill);

// A fully transparent 32-bit image (saved as an RGBA PNG), of `ratio` as canvas says.
QImage transparent_image(int width, int height, qreal ratio = 1);

// A painter with antialiasing on, for the common case.
class smooth_painter : public QPainter {
public:
    explicit smooth_painter(QImage* image);
};

// A fixed pseudo-random sequence, so every build paints the same pixels.
class noise {
public:
    explicit noise(unsigned long long seed) : state(seed) {}
    // The next value in [0, 1).
    double next();

private:
    unsigned long long state;
};

// The font families registered by the generator's main (FreeSans, bold with `bold`).
QFont app_font(double pixel_size, bool bold);

// The outline of `text` in `font`, scaled and moved so that its ink fills `box` as far as the
// aspect ratio allows, centred in it: for glyphs that must fill a few pixels exactly.
QPainterPath text_fitted_into(const QString& text, const QFont& font, const QRectF& box);

// The product's mark: an open ring with an arrow head (the spin) around a dot, filling `box`
// (a square) in `colour`.
void paint_spin_mark(QPainter& painter, const QRectF& box, const QColor& colour);

}  // namespace app_images
