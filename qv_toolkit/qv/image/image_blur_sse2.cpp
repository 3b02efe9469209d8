// The box blur's SSE2 body: SSE2 instructions only, so it runs on every 64-bit x86 processor.
// Columns go in groups of 4 pixels: 16 channel sums in four registers.
#include <qv/image/image_blur.h>

#include <emmintrin.h>

#include <cstdint>

#define QV_BLUR_TARGET
#include <qv/image/image_blur_body.h>

namespace qv {

namespace {

// The lanes type that run_box_blur drives for the SSE2 body: each group is 4 pixels, 16 bytes of a
// row, with one register of sums per pixel.
struct sse2_lanes {
    static constexpr int group = 4;
    struct sums {
        // v[i] holds pixel i of the group as four 32-bit channel sums, in the order of its bytes.
        __m128i v[4];
    };

    // Zero-extends the pixel's four bytes to 32-bit lanes by unpacking with zero twice, first to
    // words and then to double words, because the one-step widening needs SSE4.1.
    static __m128i widen_pixel(std::uint32_t pixel) {
        const __m128i zero = _mm_setzero_si128();
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(pixel)), zero), zero);
    }
    static sums zero() { return {{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()}}; }

    // The four pixels at p as 16 channel values.
    static sums widen(const unsigned char* p) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i low = _mm_unpacklo_epi8(bytes, zero);
        const __m128i high = _mm_unpackhi_epi8(bytes, zero);
        // The low and high halves of low give pixels 0 and 1, and those of high give pixels 2 and
        // 3, matching the order of v.
        return {{_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero), _mm_unpacklo_epi16(high, zero),
                 _mm_unpackhi_epi16(high, zero)}};
    }
    static void add(sums& sum, const unsigned char* p) {
        const sums values = widen(p);
        for (int i = 0; i < 4; ++i)
            sum.v[i] = _mm_add_epi32(sum.v[i], values.v[i]);
    }
    static void subtract(sums& sum, const unsigned char* p) {
        const sums values = widen(p);
        for (int i = 0; i < 4; ++i)
            sum.v[i] = _mm_sub_epi32(sum.v[i], values.v[i]);
    }
    // Pixels 0 and 1 pack into the first eight words and pixels 2 and 3 into the next eight, then
    // into bytes 0 … 15 in pixel order, so no permute is needed here as it is in the AVX2 body.
    // Both packs saturate into 0 … 255.
    static void store_mean(unsigned char* out, const sums& sum, __m128 reciprocal) {
        __m128i mean[4];
        for (int i = 0; i < 4; ++i)
            mean[i] = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sum.v[i]), reciprocal));
        const __m128i bytes =
            _mm_packus_epi16(_mm_packs_epi32(mean[0], mean[1]), _mm_packs_epi32(mean[2], mean[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    }
};

}  // namespace

void blur_box_bpp4_sse2(image_unified<image_freeimage>& image, int radius) {
    run_box_blur<sse2_lanes>(image, radius);
}

}  // namespace qv
