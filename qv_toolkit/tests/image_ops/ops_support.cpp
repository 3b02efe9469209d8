/*
 * Builds an 8-bit grey FreeImage image row by row, keeping only the low byte of each value as the
 * pixel.
 */
#include "ops_support.h"

namespace ops_test {

freeimage make_grey_freeimage(int width, int height, const value_function& value) {
    freeimage image(qv::image_freeimage(width, height, qv::pixel_w(0)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.data_row(y)[x] = static_cast<unsigned char>(value(x, y));
    return image;
}

}  // namespace ops_test
