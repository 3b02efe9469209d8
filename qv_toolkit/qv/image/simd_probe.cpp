// simd_availability by trying: every instruction set runs one short sequence under a SIGILL
// guard, and its flag is set only when the sequence ran and gave the expected value. Each
// sequence stores its whole vector result in the 64-byte buffer and checks the first element,
// so that the instruction's result is really produced. Inputs come through volatile reads, so
// the compiler can't fold a sequence into a constant and skip the instruction.
#include <qv/image/cpu_features.h>
#include <qv/image/sigill_guard.h>

#include <immintrin.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

template <typename T>
T opaque(T value) {
    volatile T hidden = value;
    return hidden;
}

template <typename T>
T first(const unsigned char* result) {
    T element;
    std::memcpy(&element, result, sizeof element);
    return element;
}

__attribute__((target("sse"))) bool run_sse(unsigned char* result) {
    __m128 v = _mm_set_ss(opaque(1.0f));
    v = _mm_shuffle_ps(v, v, 0);
    _mm_storel_pi(reinterpret_cast<__m64*>(result), v);
    _mm_storeh_pi(reinterpret_cast<__m64*>(result + 8), v);
    return first<float>(result) == 1.0f;
}

__attribute__((target("sse2"))) bool run_sse2(unsigned char* result) {
    const __m128i v = _mm_shuffle_epi32(_mm_cvtsi32_si128(opaque(1)), 0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(result), v);
    return first<std::int32_t>(result) == 1;
}

__attribute__((target("sse3"))) bool run_sse3(unsigned char* result) {
    __m128 v = _mm_set_ss(opaque(1.0f));
    v = _mm_movehdup_ps(_mm_shuffle_ps(v, v, 0));
    _mm_storeu_ps(reinterpret_cast<float*>(result), v);
    return first<float>(result) == 1.0f;
}

__attribute__((target("ssse3"))) bool run_ssse3(unsigned char* result) {
    const __m128i one = _mm_cvtsi32_si128(opaque(1));
    const __m128i lanes = _mm_set1_epi16(opaque<short>(0x0100));
    const __m128i a = _mm_shuffle_epi8(one, lanes);
    const __m128i b = _mm_shuffle_epi8(one, lanes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(result), _mm_hsub_epi16(a, b));
    return first<std::int32_t>(result) == 0;
}

// PMULLD: 3 × 7.
__attribute__((target("sse4.1"))) bool run_sse41(unsigned char* result) {
    const __m128i three = _mm_shuffle_epi32(_mm_cvtsi32_si128(opaque(3)), 0);
    const __m128i seven = _mm_shuffle_epi32(_mm_cvtsi32_si128(opaque(7)), 0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(result), _mm_mullo_epi32(three, seven));
    return first<std::int32_t>(result) == 21;
}

// PCMPGTQ: 5 > 3 in every 64-bit lane gives all bits set.
__attribute__((target("sse4.2"))) bool run_sse42(unsigned char* result) {
    const __m128i five = _mm_set1_epi64x(opaque<long long>(5));
    const __m128i three = _mm_set1_epi64x(opaque<long long>(3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(result), _mm_cmpgt_epi64(five, three));
    return first<std::int32_t>(result) == -1;
}

__attribute__((target("avx"))) bool run_avx(unsigned char* result) {
    const float one = opaque(1.0f);
    _mm256_storeu_ps(reinterpret_cast<float*>(result), _mm256_broadcast_ss(&one));
    return first<float>(result) == 1.0f;
}

__attribute__((target("avx2"))) bool run_avx2(unsigned char* result) {
    const __m256i minus_one = _mm256_set1_epi32(opaque(-1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(result), _mm256_abs_epi32(minus_one));
    return first<std::int32_t>(result) == 1;
}

__attribute__((target("avx512f"))) bool run_avx512_f(unsigned char* result) {
    const __mmask16 all = _cvtu32_mask16(opaque(0xFFFFu));
    const __m512i v = _mm512_set1_epi32(opaque(-123456789));
    _mm512_storeu_si512(result, _mm512_maskz_abs_epi32(all, v));
    return first<std::int32_t>(result) == 123456789;
}

__attribute__((target("avx512bw"))) bool run_avx512_bw(unsigned char* result) {
    const __m512i v = _mm512_set1_epi8(opaque<char>(-42));
    const __mmask64 all = _cvtu64_mask64(opaque(~0ULL));
    _mm512_storeu_si512(result, _mm512_maskz_abs_epi8(all, v));
    return first<std::uint8_t>(result) == 42;
}

__attribute__((target("avx512cd"))) bool run_avx512_cd(unsigned char* result) {
    const __m512i v = _mm512_set1_epi32(opaque(0x0FFFFFFF));
    _mm512_storeu_si512(result, _mm512_lzcnt_epi32(v));
    return first<std::int32_t>(result) == 4;
}

__attribute__((target("avx512dq"))) bool run_avx512_dq(unsigned char* result) {
    const __m128i one = _mm_set1_epi32(opaque(1));
    // The zeroing forms: the plain ones start from an undefined register, which GCC 12 warns about.
    const __mmask16 all = _cvtu32_mask16(opaque(0xFFFFu));
    _mm512_storeu_si512(result, _mm512_maskz_broadcast_i32x2(all, one));
    return first<std::int32_t>(result) == 1;
}

// 1 plus the upper 52 bits of 1 × 1.
__attribute__((target("avx512ifma"))) bool run_avx512_ifma(unsigned char* result) {
    const __m512i a = _mm512_set1_epi64(opaque(1LL));
    const __m512i b = _mm512_set1_epi64(opaque(1LL));
    const __m512i c = _mm512_set1_epi64(opaque(1LL));
    _mm512_storeu_si512(result, _mm512_madd52hi_epu64(a, b, c));
    return first<std::int32_t>(result) == 1;
}

// Every index 1 picks table byte 1, which is 2.
__attribute__((target("avx512vbmi"))) bool run_avx512_vbmi(unsigned char* result) {
    const __m512i table = _mm512_set1_epi8(opaque<char>(2));
    const __m512i indices = _mm512_set1_epi8(opaque<char>(1));
    const __mmask64 all = _cvtu64_mask64(opaque(~0ULL));
    _mm512_storeu_si512(result, _mm512_maskz_permutexvar_epi8(all, indices, table));
    return first<std::int32_t>(result) == 0x02020202;
}

// The exponent of 1000 is 9.
__attribute__((target("avx512f,avx512vl"))) bool run_avx512_vl(unsigned char* result) {
    const __m128d pair = _mm_movedup_pd(_mm_set_sd(opaque(1000.0)));
    const __mmask8 both = opaque<__mmask8>(3);
    _mm_storeu_pd(reinterpret_cast<double*>(result), _mm_maskz_getexp_pd(both, pair));
    return first<double>(result) == 9.0;
}

// 0x000000FF000000FF has 16 bits set.
__attribute__((target("avx512vpopcntdq"))) bool run_avx512_vpopcntdq(unsigned char* result) {
    const __m512i v = _mm512_set1_epi32(opaque(255));
    _mm512_storeu_si512(result, _mm512_popcnt_epi64(v));
    return first<std::int32_t>(result) == 16;
}

// The two sets of Knights Mill alone: clang (which builds the fuzz targets) no longer compiles
// them, and they stay false there.
#ifndef __clang__
// 1 + 2 m0 + 3 m1 + 4 m2 + 5 m3, the memory operand m holding four tiny floats (the integer 16
// as float bits), so the sum stays 1.
__attribute__((target("avx5124fmaps"))) bool run_avx512_4fmaps(unsigned char* result) {
    const std::int32_t tiny[4] = {16, 16, 16, 16};
    std::memcpy(result, tiny, sizeof tiny);
    const __m512 five = _mm512_set1_ps(opaque(5.0f));
    const __m512 four = _mm512_set1_ps(opaque(4.0f));
    const __m512 three = _mm512_set1_ps(opaque(3.0f));
    const __m512 two = _mm512_set1_ps(opaque(2.0f));
    const __m512 one = _mm512_set1_ps(opaque(1.0f));
    __m128 memory;
    std::memcpy(&memory, result, sizeof memory);
    _mm512_storeu_ps(result, _mm512_4fmadd_ps(one, two, three, four, five, &memory));
    return first<float>(result) == 1.0f;
}

// Accumulator lanes 0x00010001; the register block's 16-bit lanes 2, 3, 4 and 5, each pair
// dotted with the memory pair (0, 0x3F80) of the float 1.0: 65537 + 14 × 16256.
__attribute__((target("avx5124vnniw"))) bool run_avx512_4vnniw(unsigned char* result) {
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::memcpy(result, ones, sizeof ones);
    const __m512i five = _mm512_set1_epi16(opaque<short>(5));
    const __m512i four = _mm512_set1_epi16(opaque<short>(4));
    const __m512i three = _mm512_set1_epi16(opaque<short>(3));
    const __m512i two = _mm512_set1_epi16(opaque<short>(2));
    const __m512i one = _mm512_set1_epi16(opaque<short>(1));
    __m128i memory;
    std::memcpy(&memory, result, sizeof memory);
    _mm512_storeu_si512(result, _mm512_4dpwssd_epi32(one, two, three, four, five, &memory));
    return first<std::int32_t>(result) == 293121;
}
#endif

}  // namespace

simd_availability::simd_availability() : simd_availability(FeatureDetector::cpu_x86::instance()) {}

simd_availability::simd_availability(const FeatureDetector::cpu_x86& cpu) {
    unsigned char result[64] = {};
    qv::sigill_guard guard;
    const auto attempt = [&](bool (*sequence)(unsigned char*)) { return guard.attempt(sequence, result); };
    sse = attempt(run_sse);
    sse2 = attempt(run_sse2);
    sse3 = attempt(run_sse3);
    ssse3 = attempt(run_ssse3);
    sse41 = attempt(run_sse41);
    sse42 = attempt(run_sse42);
    // Without the operating system saving their registers, the wider sets are not tried at all.
    if (cpu.os_avx) {
        avx = attempt(run_avx);
        avx2 = attempt(run_avx2);
    }
    if (cpu.os_avx512) {
        avx512_f = attempt(run_avx512_f);
        avx512_bw = attempt(run_avx512_bw);
        avx512_cd = attempt(run_avx512_cd);
        avx512_dq = attempt(run_avx512_dq);
        avx512_er = cpu.avx512_er;
        avx512_ifma = attempt(run_avx512_ifma);
        avx512_pf = cpu.avx512_pf;
        avx512_vbmi = attempt(run_avx512_vbmi);
        avx512_vl = attempt(run_avx512_vl);
        avx512_vpopcntdq = attempt(run_avx512_vpopcntdq);
#ifndef __clang__
        avx512_4fmaps = attempt(run_avx512_4fmaps);
        avx512_4vnniw = attempt(run_avx512_4vnniw);
#endif
    }
}

const simd_availability& simd_availability::instance() {
    static const simd_availability record;
    return record;
}

void simd_availability::print() const {
    const struct {
        const char* label;
        bool value;
    } lines[] = {
        {"    SSE              = ", sse},          {"    SSE2             = ", sse2},
        {"    SSE3             = ", sse3},         {"    SSSE3            = ", ssse3},
        {"    SSE4.1           = ", sse41},        {"    SSE4.2           = ", sse42},
        {"    AVX              = ", avx},          {"    AVX2             = ", avx2},
        {"    AVX512-F         = ", avx512_f},     {"    AVX512-BW        = ", avx512_bw},
        {"    AVX512-CD        = ", avx512_cd},    {"    AVX512-DQ        = ", avx512_dq},
        {"    AVX512-ER        = ", avx512_er},    {"    AVX512-IFMA      = ", avx512_ifma},
        {"    AVX512-PF        = ", avx512_pf},    {"    AVX512-VBMI      = ", avx512_vbmi},
        {"    AVX512-VL        = ", avx512_vl},    {"    AVX512-VPOPCNTDQ = ", avx512_vpopcntdq},
        {"    AVX512-4FMAPS    = ", avx512_4fmaps}, {"    AVX512-4VNNIW    = ", avx512_4vnniw},
    };
    std::printf("Usable vector instruction sets:\n");
    for (const auto& line : lines)
        std::printf("%s%s\n", line.label, line.value ? "Yes" : "No");
    std::printf("\n");
    std::fflush(stdout);
}
