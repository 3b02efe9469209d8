// The processor-feature probe: its report, and the record of usable vector sets, checked against
// what the kernel says of the processor in /proc/cpuinfo (it lists a set only when the processor
// has it and the kernel saves its registers).
#include <qv/image/cpu_features.h>
#include <qv/image/sigill_guard.h>

#include <stk/stacktrace.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using FeatureDetector::cpu_x86;

// The flags of the first processor in /proc/cpuinfo, and its vendor under the key "vendor_id";
// empty when there is no such file.
struct cpuinfo {
    std::set<std::string> flags;
    std::string vendor;
    bool has(const std::string& flag) const { return flags.count(flag) != 0; }
};

cpuinfo read_cpuinfo() {
    cpuinfo info;
    std::ifstream file("/proc/cpuinfo");
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        key.erase(key.find_last_not_of(" \t") + 1);
        std::istringstream values(line.substr(colon + 1));
        if (key == "vendor_id" && info.vendor.empty()) {
            values >> info.vendor;
        } else if (key == "flags") {
            for (std::string flag; values >> flag;)
                info.flags.insert(flag);
            break;
        }
    }
    return info;
}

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

TEST(CpuFeatures, TheHostRecordAgreesWithTheKernel) {
    const cpuinfo kernel = read_cpuinfo();
    if (kernel.flags.empty())
        GTEST_SKIP() << "no /proc/cpuinfo flags";
    const cpu_x86& cpu = cpu_x86::instance();
    EXPECT_TRUE(cpu.os_x64);
    EXPECT_EQ(cpu.vendor_intel, kernel.vendor == "GenuineIntel");
    EXPECT_EQ(cpu.vendor_amd, kernel.vendor == "AuthenticAMD");
    // The SSE family has no register state beyond what every x86-64 system saves: the CPUID bits
    // as they are. (Others, such as SSE4a, a hypervisor may show in CPUID but not to the kernel.)
    const std::map<std::string, bool> raw = {
        {"mmx", cpu.mmx},     {"sse", cpu.sse},      {"sse2", cpu.sse2},     {"pni", cpu.sse3},
        {"ssse3", cpu.ssse3}, {"sse4_1", cpu.sse41}, {"sse4_2", cpu.sse42},  {"lm", cpu.x64},
    };
    for (const auto& [flag, value] : raw)
        EXPECT_EQ(value, kernel.has(flag)) << flag;
    // The kernel lists AVX and AVX-512 only where it saves their registers, as XCR0 says.
    EXPECT_EQ(cpu.os_avx, kernel.has("avx"));
    EXPECT_EQ(cpu.os_avx512, kernel.has("avx512f"));
}

// The twenty flags in their order with the names the kernel gives them.
const char* const kernel_names[] = {
    "sse",      "sse2",     "pni",        "ssse3",    "sse4_1",   "sse4_2",     "avx",
    "avx2",     "avx512f",  "avx512bw",   "avx512cd", "avx512dq", "avx512er",   "avx512ifma",
    "avx512pf", "avx512vbmi", "avx512vl", "avx512_vpopcntdq", "avx512_4fmaps", "avx512_4vnniw",
};

std::vector<bool> flags_of(const simd_availability& simd) {
    return {simd.sse,         simd.sse2,        simd.sse3,        simd.ssse3,       simd.sse41,
            simd.sse42,       simd.avx,         simd.avx2,        simd.avx512_f,    simd.avx512_bw,
            simd.avx512_cd,   simd.avx512_dq,   simd.avx512_er,   simd.avx512_ifma, simd.avx512_pf,
            simd.avx512_vbmi, simd.avx512_vl,   simd.avx512_vpopcntdq, simd.avx512_4fmaps,
            simd.avx512_4vnniw};
}

// Expects the first `count` flags to be what the kernel lists (ER and PF, which have no
// sequence, left out); returns how many of them the kernel does not list.
std::size_t expect_what_the_kernel_lists(const simd_availability& simd, const cpuinfo& kernel, std::size_t count) {
    const std::vector<bool> flags = flags_of(simd);
    std::size_t missing = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i == 12 || i == 14)
            continue;
        EXPECT_EQ(flags[i], kernel.has(kernel_names[i])) << kernel_names[i];
        missing += kernel.has(kernel_names[i]) ? 0 : 1;
    }
    return missing;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

bool sigill_handler_is_the_fatal_report() {
    struct sigaction current {};
    sigaction(SIGILL, nullptr, &current);
    return current.sa_handler == &stk::stacktrace::signal_handler_wrapper;
}

// The printed record of the process (what the qv_cpu_report tool shows) against the kernel.
TEST(SimdAvailability, TheHostRecordIsWhatTheKernelEnables) {
    const cpuinfo kernel = read_cpuinfo();
    if (kernel.flags.empty())
        GTEST_SKIP() << "no /proc/cpuinfo flags";
    testing::internal::CaptureStdout();
    simd_availability::instance().print();
    const std::string report = testing::internal::GetCapturedStdout();
    const char* const labels[] = {
        "SSE",       "SSE2",      "SSE3",      "SSSE3",     "SSE4.1",      "SSE4.2",      "AVX",
        "AVX2",      "AVX512-F",  "AVX512-BW", "AVX512-CD", "AVX512-DQ",   "AVX512-ER",   "AVX512-IFMA",
        "AVX512-PF", "AVX512-VBMI", "AVX512-VL", "AVX512-VPOPCNTDQ", "AVX512-4FMAPS", "AVX512-4VNNIW",
    };
    for (std::size_t i = 0; i < 20; ++i) {
        std::string label = std::string("    ") + labels[i];
        label.resize(21, ' ');
        const std::string line = label + "= " + (kernel.has(kernel_names[i]) ? "Yes" : "No") + "\n";
        EXPECT_NE(report.find(line), std::string::npos) << line << report;
    }
}

// Claiming that the system saves every register makes the probe try every set: those the
// processor or the kernel does not allow fault, end in the probe's handler (one "SIGNAL 4" line
// each), not in the fatal report that was installed before, and are false. ER and PF, which have
// no sequence, come from the record handed in.
TEST(SimdAvailability, EveryMissingSetEndsInTheProbesHandler) {
    const cpuinfo kernel = read_cpuinfo();
    if (kernel.flags.empty())
        GTEST_SKIP() << "no /proc/cpuinfo flags";
    stk::stacktrace::instance();
    ASSERT_TRUE(sigill_handler_is_the_fatal_report());

    cpu_x86 claimed = cpu_x86::instance();
    claimed.os_avx = claimed.os_avx512 = true;
    claimed.avx512_er = claimed.avx512_pf = true;
    testing::internal::CaptureStdout();
    const simd_availability simd(claimed);
    const std::string output = testing::internal::GetCapturedStdout();

    const std::size_t missing = expect_what_the_kernel_lists(simd, kernel, 20);
    EXPECT_TRUE(simd.avx512_er && simd.avx512_pf);
    EXPECT_EQ(count_of(output, "SIGNAL 4\n"), missing) << output;
    EXPECT_EQ(output.size(), missing * std::string("SIGNAL 4\n").size()) << output;
    EXPECT_TRUE(sigill_handler_is_the_fatal_report()) << "the probe must put the previous handler back";
}

TEST(SimdAvailability, TheWiderSetsAreNotTriedWhenTheSystemDoesNotSaveThem) {
    const cpuinfo kernel = read_cpuinfo();
    if (kernel.flags.empty())
        GTEST_SKIP() << "no /proc/cpuinfo flags";
    cpu_x86 unsaved = cpu_x86::instance();
    unsaved.os_avx = unsaved.os_avx512 = false;
    unsaved.avx512_er = unsaved.avx512_pf = true;
    testing::internal::CaptureStdout();
    const simd_availability simd(unsaved);
    const std::string output = testing::internal::GetCapturedStdout();
    const std::size_t missing = expect_what_the_kernel_lists(simd, kernel, 6);
    const std::vector<bool> flags = flags_of(simd);
    for (std::size_t i = 6; i < 20; ++i)
        EXPECT_FALSE(flags[i]) << kernel_names[i];
    EXPECT_EQ(count_of(output, "SIGNAL"), missing) << output;
}

bool illegal_instruction(unsigned char*) {
    __asm__ volatile("ud2");
    return true;
}

bool legal_sequence(unsigned char* result) {
    result[0] = 7;
    return result[0] == 7;
}

bool refusing_sequence(unsigned char*) {
    return false;
}

TEST(SigillGuard, AnIllegalInstructionReturnsFalseAndThePreviousHandlerComesBack) {
    stk::stacktrace::instance();
    unsigned char result[64] = {};
    testing::internal::CaptureStdout();
    {
        qv::sigill_guard guard;
        EXPECT_FALSE(sigill_handler_is_the_fatal_report());
        EXPECT_FALSE(guard.attempt(illegal_instruction, result));
        EXPECT_TRUE(guard.attempt(legal_sequence, result));
        EXPECT_FALSE(guard.attempt(refusing_sequence, result));
        // Caught again after the first one: the jump back unblocked the signal.
        EXPECT_FALSE(guard.attempt(illegal_instruction, result));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SIGNAL 4\nSIGNAL 4\n");
    EXPECT_TRUE(sigill_handler_is_the_fatal_report());
}

}  // namespace
