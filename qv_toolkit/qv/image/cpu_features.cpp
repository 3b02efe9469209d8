/*
 * Fills cpu_x86's flags from CPUID leaves 0, 1, 7, 0x80000000 and 0x80000001 and from XCR0, and
 * prints them as a report. detect_host, run once by the constructor, reads the highest leaf
 * numbers first and sets a feature only when its leaf exists, so the others stay false. The AVX
 * and AVX-512 states count only when leaf 1 reports the operating system's XSAVE use and XCR0 has
 * every bit of the needed mask. instance keeps one record for the process, built on its first
 * call.
 */
#include <qv/image/cpu_features.h>

#include <cpuid.h>

#include <cstdio>
#include <cstring>

namespace FeatureDetector {

namespace {

// The register is taken as unsigned so bit 31 reads like the others, e.g. bit(INT_MIN, 31) is
// true.
bool bit(int reg, int index) {
    return (static_cast<unsigned int>(reg) >> index) & 1u;
}

// Bits 27 (the operating system uses XSAVE) and 28 (AVX) of leaf 1 ECX.
bool os_saves_avx_state(int leaf1_ecx) {
    // Tested before xcr0_has in every caller: && stops early, so xgetbv only runs once bit 27 says
    // the operating system uses XSAVE.
    return bit(leaf1_ecx, 27) && bit(leaf1_ecx, 28);
}

bool xcr0_has(unsigned long long mask) {
    // True only when every bit of mask is set: with XCR0 = 0x7, 0x7 & 0x6 = 0x6 holds; with XCR0 =
    // 0x3 it gives 0x2 and fails.
    return (xgetbv(0) & mask) == mask;
}

}  // namespace

unsigned long long xgetbv(unsigned int index) {
    unsigned int eax = 0, edx = 0;
    // XGETBV takes the register number in ECX and returns its value split over EDX and EAX.
    __asm__ __volatile__("xgetbv" : "=a"(eax), "=d"(edx) : "c"(index));
    return (static_cast<unsigned long long>(edx) << 32) | eax;
}

cpu_x86::cpu_x86() {
    detect_host();
}

const cpu_x86& cpu_x86::instance() {
    // A function-local static: built once, with C++ guarding its first initialisation against
    // concurrent calls.
    static const cpu_x86 host;
    return host;
}

void cpu_x86::cpuid(int* info, int leaf) {
    unsigned int a = 0, b = 0, c = 0, d = 0;
    // Subleaf 0 in ECX, which leaf 7 needs for the flags read from it here.
    __cpuid_count(static_cast<unsigned int>(leaf), 0u, a, b, c, d);
    info[0] = static_cast<int>(a);
    info[1] = static_cast<int>(b);
    info[2] = static_cast<int>(c);
    info[3] = static_cast<int>(d);
}

bool cpu_x86::detect_OS_x64() {
    return true;  // this build is 64-bit only
}

bool cpu_x86::detect_OS_AVX() {
    int info[4];
    cpuid(info, 1);
    return os_saves_avx_state(info[2]) && xcr0_has(0x6);
}

bool cpu_x86::detect_OS_AVX512() {
    // The AVX-512 state needs the AVX state too, and then the wider 0xE6 mask.
    return detect_OS_AVX() && xcr0_has(0xE6);
}

std::string cpu_x86::get_vendor_string() {
    int info[4];
    cpuid(info, 0);
    // Thirteen zero bytes: the twelve vendor bytes and a terminator; std::string stops at the
    // first zero.
    char name[13] = {};
    std::memcpy(name + 0, &info[1], 4);
    std::memcpy(name + 4, &info[3], 4);
    std::memcpy(name + 8, &info[2], 4);
    return std::string(name);
}

void cpu_x86::detect_host() {
    os_x64 = detect_OS_x64();

    int leaf1[4];
    cpuid(leaf1, 1);
    // The same tests as detect_OS_AVX and detect_OS_AVX512, made with the leaf 1 result already in
    // hand.
    os_avx = os_saves_avx_state(leaf1[2]) && xcr0_has(0x6);
    os_avx512 = os_avx && xcr0_has(0xE6);

    int leaf0[4];
    cpuid(leaf0, 0);
    const int highest = leaf0[0];
    const std::string vendor = get_vendor_string();
    // Any other vendor leaves both flags false.
    if (vendor.size() == 12 && vendor == "GenuineIntel")
        vendor_intel = true;
    else if (vendor.size() == 12 && vendor == "AuthenticAMD")
        vendor_amd = true;

    int extended[4];
    // EAX of leaf 0x80000000 is the highest extended leaf; 0x80000001 is read below only when it
    // is at least that.
    cpuid(extended, static_cast<int>(0x80000000u));
    const auto highest_extended = static_cast<unsigned int>(extended[0]);

    // Feature leaves are read only up to the highest one leaf 0 reports; the flags of a missing
    // leaf stay false.
    if (highest >= 1) {
        const int ecx = leaf1[2], edx = leaf1[3];
        mmx = bit(edx, 23);
        sse = bit(edx, 25);
        sse2 = bit(edx, 26);
        sse3 = bit(ecx, 0);
        ssse3 = bit(ecx, 9);
        fma3 = bit(ecx, 12);
        sse41 = bit(ecx, 19);
        sse42 = bit(ecx, 20);
        aes = bit(ecx, 25);
        avx = bit(ecx, 28);
        rdrand = bit(ecx, 30);
        if (highest >= 7) {
            int leaf7[4];
            cpuid(leaf7, 7);
            const int ebx = leaf7[1], ecx7 = leaf7[2];
            bmi1 = bit(ebx, 3);
            avx2 = bit(ebx, 5);
            bmi2 = bit(ebx, 8);
            mpx = bit(ebx, 14);
            avx512_f = bit(ebx, 16);
            avx512_dq = bit(ebx, 17);
            adx = bit(ebx, 19);
            avx512_ifma = bit(ebx, 21);
            avx512_pf = bit(ebx, 26);
            avx512_er = bit(ebx, 27);
            avx512_cd = bit(ebx, 28);
            sha = bit(ebx, 29);
            avx512_bw = bit(ebx, 30);
            avx512_vl = bit(ebx, 31);
            prefetchwt1 = bit(ecx7, 0);
            avx512_vbmi = bit(ecx7, 1);
        }
    }
    if (highest_extended >= 0x80000001u) {
        int leaf[4];
        cpuid(leaf, static_cast<int>(0x80000001u));
        const int ecx = leaf[2], edx = leaf[3];
        // x64 comes from the extended leaf, while os_x64 is fixed true by detect_OS_x64.
        x64 = bit(edx, 29);
        abm = bit(ecx, 5);
        sse4a = bit(ecx, 6);
        xop = bit(ecx, 11);
        fma4 = bit(ecx, 16);
    }
}

void cpu_x86::print(const char* label, bool value) {
    std::printf("%s%s\n", label, value ? "Yes" : "No");
    // Flushed after each line, so every line reaches standard output at once, also when it goes to
    // a pipe or file.
    std::fflush(stdout);
}

void cpu_x86::print() const {
    const auto line = [](const char* text) {
        std::printf("%s\n", text);
        std::fflush(stdout);
    };
    line("CPU Vendor:");
    print("    AMD         = ", vendor_amd);
    print("    Intel       = ", vendor_intel);
    line("");
    line("OS Features:");
    print("    OS AVX      = ", os_avx);
    print("    OS AVX512   = ", os_avx512);
    line("");
    line("Hardware Features:");
    print("    MMX         = ", mmx);
    print("    x64         = ", x64);
    print("    ABM         = ", abm);
    print("    RDRAND      = ", rdrand);
    print("    BMI1        = ", bmi1);
    print("    BMI2        = ", bmi2);
    print("    ADX         = ", adx);
    print("    MPX         = ", mpx);
    print("    PREFETCHWT1 = ", prefetchwt1);
    line("");
    line("SIMD: 128-bit");
    print("    SSE         = ", sse);
    print("    SSE2        = ", sse2);
    print("    SSE3        = ", sse3);
    print("    SSSE3       = ", ssse3);
    print("    SSE4a       = ", sse4a);
    print("    SSE4.1      = ", sse41);
    print("    SSE4.2      = ", sse42);
    print("    AES-NI      = ", aes);
    print("    SHA         = ", sha);
    line("");
    line("SIMD: 256-bit");
    print("    AVX         = ", avx);
    print("    XOP         = ", xop);
    print("    FMA3        = ", fma3);
    print("    FMA4        = ", fma4);
    print("    AVX2        = ", avx2);
    line("");
    line("SIMD: 512-bit");
    print("    AVX512-F    = ", avx512_f);
    print("    AVX512-CD   = ", avx512_cd);
    print("    AVX512-PF   = ", avx512_pf);
    print("    AVX512-ER   = ", avx512_er);
    print("    AVX512-VL   = ", avx512_vl);
    print("    AVX512-BW   = ", avx512_bw);
    print("    AVX512-DQ   = ", avx512_dq);
    print("    AVX512-IFMA = ", avx512_ifma);
    print("    AVX512-VBMI = ", avx512_vbmi);
    line("");
    line("Summary:");
    // A set counts as usable only when the processor has it and the operating system saves its
    // registers.
    print("    Safe to use AVX:     ", avx && os_avx);
    print("    Safe to use AVX512:  ", avx512_f && os_avx512);
    line("");
}

void cpu_x86::print_host() {
    // Prints the shared record, so the detection runs at most once per process.
    instance().print();
}

}  // namespace FeatureDetector
