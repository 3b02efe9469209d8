// The allocator keeps the blocks of full-size photographs: a freed block of one photograph
// serves the next, the heap does not shrink, no block is mapped on its own, and the heap is
// advised for huge pages.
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
std::string mapping_flags(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    const auto where = reinterpret_cast<std::uintptr_t>(address);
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

TEST(AllocatorTuning, KeepsLargeBlocksInTheHeapForTheNextPhotograph) {
    if (!qv::tune_allocator_for_large_images())
        GTEST_SKIP() << "this allocator takes no settings (a sanitizer's)";
    constexpr std::size_t photograph = 64u << 20;

    const std::size_t mapped_before = mallinfo2().hblkhd;
    auto* first = static_cast<char*>(std::malloc(photograph));
    ASSERT_NE(first, nullptr);
    std::memset(first, 1, photograph);
    EXPECT_EQ(mallinfo2().hblkhd, mapped_before) << "the block was mapped on its own";
    const char* middle = first + photograph / 2;
    EXPECT_NE(mapping_flags(middle).find(" hg"), std::string::npos) << "no huge pages advised: " << mapping_flags(middle);
    std::free(first);
    const std::size_t heap = mallinfo2().arena;
    EXPECT_GE(heap, photograph) << "the freed block went back to the system";

    auto* second = static_cast<char*>(std::malloc(photograph));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(mallinfo2().arena, heap) << "the heap grew instead of serving the freed block";
    std::free(second);
}

}  // namespace
