// The allocator keeps the blocks of full-size photographs in a heap on huge pages: no block is
// mapped on its own, and a freed block stays mapped for the next photograph, until the memory is
// given back once the photographs are let go.
#include "fixtures.h"

#include <qv/image/allocator_tuning.h>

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

// A block the size of a photograph's, and the address of its middle (for its mapping's flags).
struct photograph_block {
    char* start = nullptr;
    std::uintptr_t middle = 0;
};

// Allocates a block of `bytes` as a photograph's and checks that the heap cuts it from its huge
// pages instead of mapping it on its own.
photograph_block allocate_photograph(std::size_t bytes) {
    const std::size_t mapped_before = mallinfo2().hblkhd;
    photograph_block block;
    block.start = static_cast<char*>(std::malloc(bytes));
    if (block.start == nullptr) {
        ADD_FAILURE() << "no memory for " << bytes << " bytes";
        return block;
    }
    std::memset(block.start, 1, bytes);
    EXPECT_EQ(mallinfo2().hblkhd, mapped_before) << "the block was mapped on its own";
    block.middle = reinterpret_cast<std::uintptr_t>(block.start + bytes / 2);
    EXPECT_NE(mapping_flags(block.middle).find(" hg"), std::string::npos)
        << "no huge pages advised: " << mapping_flags(block.middle);
    return block;
}

TEST(AllocatorTuning, KeepsLargeBlocksInTheHeapOnHugePages) {
    if (!qv::tune_allocator_for_large_images())
        GTEST_SKIP() << "this allocator takes no settings (a sanitizer's)";
    const photograph_block block = allocate_photograph(64u << 20);
    ASSERT_NE(block.start, nullptr);
    std::free(block.start);
    EXPECT_NE(mapping_flags(block.middle), "") << "the freed block went back to the system";
}

TEST(AllocatorTuning, FreedPhotographsGoBackWhenAskedAndTheHeapStaysTuned) {
    if (!qv::tune_allocator_for_large_images())
        GTEST_SKIP() << "this allocator takes no settings (a sanitizer's)";
    const long before = fixtures::resident_megabytes();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const photograph_block block = allocate_photograph(96u << 20);
        ASSERT_NE(block.start, nullptr);
        std::free(block.start);
        EXPECT_GT(fixtures::resident_megabytes() - before, 80) << "kept for the next photograph";

        qv::give_back_free_memory();
        EXPECT_LT(fixtures::resident_megabytes() - before, 16) << "MB still held";
    }
}

}  // namespace
