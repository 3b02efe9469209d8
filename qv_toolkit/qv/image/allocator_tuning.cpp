#include <qv/image/allocator_tuning.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace qv {

namespace {

constexpr std::size_t huge_page_heap = std::size_t(1) << 30;

std::atomic<bool> tuned{false};

// Grows the heap once and marks the new part for huge pages; freed, it stays the heap's free top,
// from which the photographs' blocks are cut later. glibc does the same on every growth when it
// is told so by GLIBC_TUNABLES=glibc.malloc.hugetlb=1, which a program can't set for itself.
void advise_huge_pages_for_the_heap() {
    void* block = std::malloc(huge_page_heap);
    if (!block)
        return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + huge_page_heap) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    std::free(block);
}

}  // namespace

bool tune_allocator_for_large_images() {
    if (mallopt(M_MMAP_MAX, 0) != 1 ||                 // no block gets a mapping of its own
        mallopt(M_TRIM_THRESHOLD, INT_MAX) != 1)       // and the heap never shrinks
        return false;
    advise_huge_pages_for_the_heap();
    tuned = true;
    return true;
}

void give_back_free_memory() {
    ::malloc_trim(0);
    // The trim gave the heap's top back, huge-page advice and all.
    if (tuned)
        advise_huge_pages_for_the_heap();
}

}  // namespace qv
