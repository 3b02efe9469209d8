#pragma once
// How the C allocator treats the large blocks of full-size photographs.

namespace qv {

// Keeps large freed blocks in the heap instead of giving them back to the system, until
// give_back_free_memory is called, and backs the heap with huge pages. A full-size photograph needs blocks of 70 to
// 100 MB and more, again for every photograph. glibc maps each such block anew and unmaps it when
// it is freed, and first touching fresh pages is slow (on virtual machines a few milliseconds a
// megabyte): with the blocks kept, every photograph after the first reuses memory that is already
// mapped, and with 2 MB pages (transparent huge pages in "madvise" mode) the first photograph
// takes some hundred page faults instead of some forty thousand. It reserves 1 GiB of address
// space, of which only what is used takes memory. Call it at the start of main, before other
// threads run. False when the allocator does not take the settings (a sanitizer's, for one).
bool tune_allocator_for_large_images();

// Gives the heap's free memory back to the system: call it once photographs are let go (after an
// export, when the list is emptied), or a single large photograph would leave the process at
// gigabytes for the rest of its life. A tuned heap is prepared for the next photograph again
// (huge pages). Safe from any thread; without the tuning it trims the heap all the same.
void give_back_free_memory();

}  // namespace qv
