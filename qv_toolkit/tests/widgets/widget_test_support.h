#pragma once
// Small helpers of the widget tests: rendering, colour checks and temporary icon files. The
// program's QApplication and wait_until come from the stk Qt tests' header.
#include <qt_application.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <functional>

namespace widget_test {

// The widget as it paints itself, at its current size (no device-pixel scaling offscreen).
inline QImage render(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// True when every channel of `actual` is within `tolerance` of `expected` (anti-aliasing).
inline bool near(const QColor& actual, const QColor& expected, int tolerance = 12) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Whether some pixel of `image` is near `colour`.
inline bool contains_colour(const QImage& image, const QColor& colour, int tolerance = 12) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), colour, tolerance))
                return true;
    return false;
}

using stk_test::wait_until;

// Writes `image` as a PNG into `folder` and returns its path.
inline QString write_png(const QTemporaryDir& folder, const QString& name, const QImage& image) {
    const QString path = folder.filePath(name);
    image.save(path, "PNG");
    return path;
}

}  // namespace widget_test
