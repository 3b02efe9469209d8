#pragma once
// Reducing an image by a power of two for drawing it small: each new pixel is the mean of the
// block of pixels it covers, so fine detail fades to its average instead of aliasing.
//
//     QImage quarter = qv::reduced_image(photo, 2);  // 6000 x 4000 -> 1500 x 1000
#include <QImage>

namespace qv {

// The image at 1 / 2^halvings of its width and height (rounded down, at least 1 pixel), each
// pixel the mean of its 2^halvings x 2^halvings block, premultiplied ARGB32 (RGB32 from
// RGB32): transparent pixels lend no colour. Reducing a reduction further gives the whole
// reduction within rounding. The rows are spread over the image library's threads.
// Null, or halvings of 0 or less, give the image as it is; more than 30 count as 30.
QImage reduced_image(const QImage& source, int halvings);

}  // namespace qv
