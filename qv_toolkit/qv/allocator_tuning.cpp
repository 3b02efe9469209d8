#include <qv/allocator_tuning.h>

#include <climits>
#include <malloc.h>

namespace qv {

bool tune_allocator_for_large_images() {
    const bool from_the_heap = mallopt(M_MMAP_MAX, 0) == 1;          // no block gets a mapping of its own
    const bool kept = mallopt(M_TRIM_THRESHOLD, INT_MAX) == 1;       // the heap never shrinks
    return from_the_heap && kept;
}

}  // namespace qv
