// The processor-feature probe: its report, and the record of usable vector sets.
#include <qv/cpu_features.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using FeatureDetector::cpu_x86;

std::string report_of(const cpu_x86& cpu) {
    testing::internal::CaptureStdout();
    cpu.print();
    return testing::internal::GetCapturedStdout();
}

TEST(CpuFeatures, TheReportSaysYesOrNoAfterEachLabel) {
    cpu_x86 cpu = cpu_x86::instance();
    cpu.sse2 = true;
    cpu.xop = false;
    const std::string report = report_of(cpu);
    EXPECT_NE(report.find("CPU Vendor:\n"), std::string::npos);
    EXPECT_NE(report.find("    SSE2        = Yes\n"), std::string::npos);
    EXPECT_NE(report.find("    XOP         = No\n"), std::string::npos);
    EXPECT_LT(report.find("    MPX         = "), report.find("    PREFETCHWT1 = "));
    EXPECT_LT(report.find("    SSE4a       = "), report.find("    SSE4.1      = "));
    EXPECT_LT(report.find("    AVX512-CD   = "), report.find("    AVX512-PF   = "));
}

TEST(CpuFeatures, SummaryNeedsBothTheInstructionsAndTheOperatingSystem) {
    struct summary_case {
        bool instructions, os;
        const char* avx_line;
        const char* avx512_line;
    };
    const summary_case cases[] = {
        {true, true, "    Safe to use AVX:     Yes\n", "    Safe to use AVX512:  Yes\n"},
        {true, false, "    Safe to use AVX:     No\n", "    Safe to use AVX512:  No\n"},
        {false, true, "    Safe to use AVX:     No\n", "    Safe to use AVX512:  No\n"},
    };
    for (const summary_case& c : cases) {
        cpu_x86 cpu = cpu_x86::instance();
        cpu.avx = cpu.avx512_f = c.instructions;
        cpu.os_avx = cpu.os_avx512 = c.os;
        const std::string report = report_of(cpu);
        EXPECT_NE(report.find(c.avx_line), std::string::npos) << report;
        EXPECT_NE(report.find(c.avx512_line), std::string::npos) << report;
    }
}

TEST(CpuFeatures, TheHostRecordIsConsistent) {
    const cpu_x86& cpu = cpu_x86::instance();
    EXPECT_TRUE(cpu.os_x64);
    EXPECT_TRUE(cpu.sse2) << "every 64-bit x86 processor has SSE2";
    EXPECT_TRUE(cpu.x64);
    const std::string vendor = cpu_x86::get_vendor_string();
    EXPECT_EQ(cpu.vendor_amd, vendor == "AuthenticAMD");
    EXPECT_EQ(cpu.vendor_intel, vendor == "GenuineIntel");
    EXPECT_EQ(cpu.os_avx, cpu_x86::detect_OS_AVX());
    EXPECT_EQ(cpu.os_avx512, cpu_x86::detect_OS_AVX512());
    if (cpu.os_avx) {
        EXPECT_EQ(FeatureDetector::xgetbv(0) & 0x6, 0x6u);
    }
}

TEST(SimdAvailability, TakesOnlyWhatTheOperatingSystemSaves) {
    const cpu_x86& cpu = cpu_x86::instance();
    const simd_availability& simd = simd_availability::instance();
    EXPECT_EQ(simd.sse2, cpu.sse2);
    EXPECT_EQ(simd.sse41, cpu.sse41);
    EXPECT_EQ(simd.avx2, cpu.avx2 && cpu.os_avx);
    EXPECT_EQ(simd.avx512_f, cpu.avx512_f && cpu.os_avx512);
    EXPECT_FALSE(simd.avx512_vpopcntdq || simd.avx512_4fmaps || simd.avx512_4vnniw);
    EXPECT_EQ(&simd, &simd_availability::instance());
}

}  // namespace
