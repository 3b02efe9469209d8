#pragma once
// How the C allocator treats the large blocks of full-size photographs.

namespace qv {

// Keeps large freed blocks in the heap, for the rest of the run, instead of giving them back to
// the system. A full-size photograph needs blocks of 70 to 100 MB and more, again for every
// photograph; glibc maps each such block anew and unmaps it when it is freed, and touching fresh
// pages is slow (on virtual machines a few milliseconds a megabyte). With the blocks kept, every
// photograph after the first reuses memory that is already mapped; the heap keeps its largest
// size until the program ends. Call it at the start of main, before other threads run. False
// when the allocator does not take the settings (a sanitizer's, for one).
bool tune_allocator_for_large_images();

}  // namespace qv
