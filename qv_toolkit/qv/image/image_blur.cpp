// image_unified<image_freeimage>::blur_box: a box blur of window (2 radius + 1)², rows then
// columns, on the vector body the processor allows.
#include <qv/image/image_blur.h>

#include <qv/image/cpu_features.h>
#include <qv/image/exception.h>

#include <stk/assert.h>

namespace qv {

template <>
void image_unified<image_freeimage>::blur_box(int radius) {
    // An image without pixels (one that did not load) has nothing to blur.
    if (radius <= 0 || !get_bitmap())
        return;
    if (bytes_per_pixel() != 4)
        throw qv::exception("ERROR: box blur currently only available for a bpp of 4.");
    blur_box_bpp4(*this, radius);
}

template <typename Impl>
void blur_box_bpp4(image_unified<Impl>& img, int radius) {
    STK_ASSERT(img.bytes_per_pixel()==4);
    if (radius <= 0)
        return;
    if (simd_availability::instance().avx2)
        blur_box_bpp4_avx2(img, radius);
    else
        blur_box_bpp4_sse2(img, radius);
}

template void blur_box_bpp4<image_freeimage>(image_unified<image_freeimage>&, int);

}  // namespace qv
