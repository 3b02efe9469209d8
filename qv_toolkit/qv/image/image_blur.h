#pragma once
// The box blur of the FreeImage storage and its two vector bodies; image_unified::blur_box is
// the way in.
#include <qv/image/image_unified.h>

namespace qv {

// Asserts 4 bytes a pixel, then blurs with the AVX2 body where the processor and the operating
// system allow it, else with the SSE2 body. Instantiated for image_freeimage.
template <typename Impl>
void blur_box_bpp4(image_unified<Impl>& img, int radius);

// The bodies: the same pixels, except that the columns right of the last whole group (4 pixels
// for SSE2, 8 for AVX2) round their column means down.
void blur_box_bpp4_avx2(image_unified<image_freeimage>& image, int radius);
void blur_box_bpp4_sse2(image_unified<image_freeimage>& image, int radius);

}  // namespace qv
