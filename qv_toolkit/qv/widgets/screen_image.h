#pragma once
// Pictures for the screens the program shows them on: on a screen at 200%, "name@2x.png" beside
// "name.png" (the same picture at twice the pixels) is read in its place, with the device pixel
// ratio 2 that Qt takes from the name, so a painter draws it at the picture's 100% size.
#include <QImage>
#include <QSize>
#include <QString>

namespace qv {

// The picture `path`, or its twin for the application's device pixel ratio when there is one;
// a null image when neither can be read.
QImage load_screen_image(const QString& path);

// A picture's size in the logical pixels a painter draws it at (its pixels over its ratio).
QSize logical_size(const QImage& image);

}  // namespace qv
