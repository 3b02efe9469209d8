// The allocator keeps the blocks of full-size photographs in a heap on huge pages: no block is
// mapped on its own, and a freed block stays mapped for the next photograph, until the memory is
// given back once the photographs are let go.
#include "fixtures.h"

#include <qv/allocator_tuning.h>

#include <malloc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The flags of the mapping that holds `address` ("rd wr ... hg"), from /proc/self/smaps.
std::string mapping_flags(std::uintptr_t where) {
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-' && line.find(':') > line.find(' '))
            inside = start <= where && where < end;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return line.substr(8);
    }
    return "";
}

TEST(AllocatorTuning, KeepsLargeBlocksInTheHeapOnHugePages) {
    if (!qv::tune_allocator_for_large_images())
        GTEST_SKIP() << "this allocator takes no settings (a sanitizer's)";
    constexpr std::size_t photograph = 64u << 20;

    const std::size_t mapped_before = mallinfo2().hblkhd;
    auto* block = static_cast<char*>(std::malloc(photograph));
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, photograph);
    EXPECT_EQ(mallinfo2().hblkhd, mapped_before) << "the block was mapped on its own";
    const auto middle = reinterpret_cast<std::uintptr_t>(block + photograph / 2);
    EXPECT_NE(mapping_flags(middle).find(" hg"), std::string::npos) << "no huge pages advised: " << mapping_flags(middle);

    std::free(block);
    EXPECT_NE(mapping_flags(middle), "") << "the freed block went back to the system";
}

TEST(AllocatorTuning, FreedPhotographsGoBackWhenAskedAndTheHeapStaysTuned) {
    if (!qv::tune_allocator_for_large_images())
        GTEST_SKIP() << "this allocator takes no settings (a sanitizer's)";
    constexpr std::size_t photograph = 96u << 20;
    const long before = fixtures::resident_megabytes();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::size_t mapped_before = mallinfo2().hblkhd;
        auto* block = static_cast<char*>(std::malloc(photograph));
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, photograph);
        EXPECT_EQ(mallinfo2().hblkhd, mapped_before) << "the block was mapped on its own";
        const auto middle = reinterpret_cast<std::uintptr_t>(block + photograph / 2);
        EXPECT_NE(mapping_flags(middle).find(" hg"), std::string::npos) << "no huge pages advised: " << mapping_flags(middle);
        std::free(block);
        EXPECT_GT(fixtures::resident_megabytes() - before, 80) << "kept for the next photograph";

        qv::give_back_free_memory();
        EXPECT_LT(fixtures::resident_megabytes() - before, 16) << "MB still held";
    }
}

}  // namespace
