// The box blur's AVX2 body, compiled for AVX2 through target attributes on its functions only
// (the rest of the program keeps the baseline instruction set). It runs only where
// simd_availability says AVX2 is usable. Columns go in groups of 8 pixels: 32 channel sums in
// four registers.
#include <qv/image/image_blur.h>

#include <immintrin.h>

#include <cstdint>

#define QV_BLUR_TARGET __attribute__((target("avx2")))
#include <qv/image/image_blur_body.h>

namespace qv {

namespace {

struct avx2_lanes {
    static constexpr int group = 8;
    struct sums {
        __m256i v[4];  // pixels 0 and 1, 2 and 3, 4 and 5, 6 and 7
    };

    QV_BLUR_TARGET static __m128i widen_pixel(std::uint32_t pixel) {
        return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(pixel)));
    }
    QV_BLUR_TARGET static sums zero() {
        return {{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()}};
    }
    QV_BLUR_TARGET static __m256i widen_two(const unsigned char* p) {
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    QV_BLUR_TARGET static void add(sums& sum, const unsigned char* p) {
        for (int i = 0; i < 4; ++i)
            sum.v[i] = _mm256_add_epi32(sum.v[i], widen_two(p + 8 * i));
    }
    QV_BLUR_TARGET static void subtract(sums& sum, const unsigned char* p) {
        for (int i = 0; i < 4; ++i)
            sum.v[i] = _mm256_sub_epi32(sum.v[i], widen_two(p + 8 * i));
    }
    QV_BLUR_TARGET static void store_mean(unsigned char* out, const sums& sum, __m128 reciprocal) {
        const __m256 scale = _mm256_broadcastss_ps(reciprocal);
        __m256i mean[4];
        for (int i = 0; i < 4; ++i)
            mean[i] = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(sum.v[i]), scale));
        // The packs work within each 128-bit half: pixels come out as 0 2 4 6 1 3 5 7.
        const __m256i packed =
            _mm256_packus_epi16(_mm256_packs_epi32(mean[0], mean[1]), _mm256_packs_epi32(mean[2], mean[3]));
        const __m256i in_order = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), in_order);
    }
};

}  // namespace

void blur_box_bpp4_avx2(image_unified<image_freeimage>& image, int radius) {
    run_box_blur<avx2_lanes>(image, radius);
}

}  // namespace qv
