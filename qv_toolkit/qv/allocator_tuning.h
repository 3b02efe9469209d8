#pragma once
// How the C allocator treats the large blocks of full-size photographs.

namespace qv {

// Keeps large freed blocks in the heap, for the rest of the run, instead of giving them back to
// the system, and backs the heap with huge pages. A full-size photograph needs blocks of 70 to
// 100 MB and more, again for every photograph. glibc maps each such block anew and unmaps it when
// it is freed, and first touching fresh pages is slow (on virtual machines a few milliseconds a
// megabyte): with the blocks kept, every photograph after the first reuses memory that is already
// mapped, and with 2 MB pages (transparent huge pages in "madvise" mode) the first photograph
// takes some hundred page faults instead of some forty thousand. The heap keeps its largest size
// until the program ends; it reserves 1 GiB of address space, of which only what is used takes
// memory. Call it at the start of main, before other threads run. False when the allocator does
// not take the settings (a sanitizer's, for one).
bool tune_allocator_for_large_images();

}  // namespace qv
