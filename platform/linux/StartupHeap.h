#pragma once
// Anonymous memory comes in page by page as it is first touched, and on a
// virtual machine each such page fault can cost 10 µs or more, while one
// call that populates a whole range costs about 1 µs a page. The program's
// start-up (the window's layout, pictures and pixel buffers) allocates a
// few hundred KiB; populating that much of the heap up front saves it the
// faults.

#include <cstddef>

namespace platform {

// Has the threads started from now on allocate in the main arena, the one
// PopulateStartupHeap fills, rather than each in an arena of its own whose
// pages come in fault by fault. Called before the first thread starts.
void ShareOneHeapArena();

// Grows the heap by `bytes`, populated at once, and keeps them at its top
// for the allocations to come, the start-up threads' among them. Costs
// only time where the kernel cannot populate a range (before Linux 5.14):
// the pages then come in as usual.
void PopulateStartupHeap(std::size_t bytes);

}  // namespace platform
