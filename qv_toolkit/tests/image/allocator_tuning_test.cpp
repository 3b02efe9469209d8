// The allocator keeps the blocks of full-size photographs: a freed block of one photograph
// serves the next, the heap does not shrink, and no block is mapped on its own.
#include <qv/allocator_tuning.h>

#include <malloc.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(AllocatorTuning, KeepsLargeBlocksInTheHeapForTheNextPhotograph) {
    if (!qv::tune_allocator_for_large_images())
        GTEST_SKIP() << "this allocator takes no settings (a sanitizer's)";
    constexpr std::size_t photograph = 64u << 20;

    const std::size_t mapped_before = mallinfo2().hblkhd;
    auto* first = static_cast<char*>(std::malloc(photograph));
    ASSERT_NE(first, nullptr);
    std::memset(first, 1, photograph);
    EXPECT_EQ(mallinfo2().hblkhd, mapped_before) << "the block was mapped on its own";
    std::free(first);
    const std::size_t heap = mallinfo2().arena;
    EXPECT_GE(heap, photograph) << "the freed block went back to the system";

    auto* second = static_cast<char*>(std::malloc(photograph));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(mallinfo2().arena, heap) << "the heap grew instead of serving the freed block";
    std::free(second);
}

}  // namespace
