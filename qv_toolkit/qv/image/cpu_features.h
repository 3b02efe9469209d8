#pragma once
// What the processor can do, read with CPUID and XGETBV, and the vector instruction sets that the
// image code may use: those the processor has and whose registers the operating system saves.
#include <string>

namespace FeatureDetector {

// Extended control register `index` (XCR0 for 0): EDX in the upper, EAX in the lower 32 bits.
// Needs the OSXSAVE bit of CPUID leaf 1.
unsigned long long xgetbv(unsigned int index);

struct cpu_x86 {
    bool vendor_amd = false;
    bool vendor_intel = false;
    bool os_x64 = false;
    bool os_avx = false;
    bool os_avx512 = false;
    bool mmx = false;
    bool x64 = false;
    bool abm = false;
    bool rdrand = false;
    bool bmi1 = false;
    bool bmi2 = false;
    bool adx = false;
    bool prefetchwt1 = false;
    bool mpx = false;
    bool sse = false;
    bool sse2 = false;
    bool sse3 = false;
    bool ssse3 = false;
    bool sse41 = false;
    bool sse42 = false;
    bool sse4a = false;
    bool aes = false;
    bool sha = false;
    bool avx = false;
    bool xop = false;
    bool fma3 = false;
    bool fma4 = false;
    bool avx2 = false;
    bool avx512_f = false;
    bool avx512_pf = false;
    bool avx512_er = false;
    bool avx512_cd = false;
    bool avx512_vl = false;
    bool avx512_bw = false;
    bool avx512_dq = false;
    bool avx512_ifma = false;
    bool avx512_vbmi = false;

    // All fields false, then detect_host().
    cpu_x86();

    // The host's features, detected on the first call.
    static const cpu_x86& instance();

    void detect_host();

    // CPUID with EAX = leaf and ECX = 0; info[0..3] = EAX, EBX, ECX, EDX.
    static void cpuid(int* info, int leaf);
    static bool detect_OS_x64();
    static bool detect_OS_AVX();
    static bool detect_OS_AVX512();
    // The twelve vendor bytes of leaf 0 (EBX, EDX, ECX), cut at the first zero byte.
    static std::string get_vendor_string();

    // The feature report on standard output.
    void print() const;
    static void print(const char* label, bool value);
    static void print_host();
};

}  // namespace FeatureDetector

// The vector instruction sets the image code may execute.
struct simd_availability {
    bool sse = false;
    bool sse2 = false;
    bool sse3 = false;
    bool ssse3 = false;
    bool sse41 = false;
    bool sse42 = false;
    bool avx = false;
    bool avx2 = false;
    bool avx512_f = false;
    bool avx512_bw = false;
    bool avx512_cd = false;
    bool avx512_dq = false;
    bool avx512_er = false;
    bool avx512_ifma = false;
    bool avx512_pf = false;
    bool avx512_vbmi = false;
    bool avx512_vl = false;
    bool avx512_vpopcntdq = false;
    bool avx512_4fmaps = false;
    bool avx512_4vnniw = false;

    // Tries each set in the order above by executing one short sequence of it under a SIGILL
    // guard (qv::sigill_guard); a set is usable when its sequence ran and gave the expected
    // value. Each set the processor lacks writes one "SIGNAL 4" line to standard output. The AVX
    // sets are tried only when `cpu` says the operating system saves their registers (os_avx),
    // the AVX-512 sets only with os_avx512; ER and PF, which no current processor runs, are
    // taken from `cpu` then. The default is the host's record.
    simd_availability();
    explicit simd_availability(const FeatureDetector::cpu_x86& cpu);

    // The process's record, made on the first call.
    static const simd_availability& instance();

    // The flags as "    AVX2             = Yes" lines on standard output.
    void print() const;
};
