// Freed memory kept in the process for the next large piece of work instead of going back to the system.
// A save of a large binder fills hash tables, value lists and an output buffer of several megabytes and frees
// them again; asked of the system afresh each time, every 4 KB page of them costs a page fault, which on a
// virtual machine took about 40 % of a 20,000-payment save. The resident size stays near its high-water mark
// (a few tens of megabytes for the largest binders) and allocations above 32 MB still go straight to the
// system.
#pragma once

#include <cstddef>

// Once, at start, before other threads run. Without glibc's allocator (or under a sanitizer's) it does
// nothing.
void keepFreedMemoryForReuse();

// The blocks of whole huge pages that large arrays (LargePageAllocator) free. The allocator does not reuse
// them: an aligned block needs a free run larger than itself, which the heap seldom has once the arrays of
// the last archive were freed in between, so each archive faulted in (and the system zeroed) fresh pages.
// Kept here, up to 64 MB in all, they serve the next array of the same size as they are. Any thread.
namespace KeptLargeBlocks {
// A kept block of exactly `bytes`, or null.
void* take(size_t bytes);
// Keeps the block for reuse; false when the store is full (the caller frees it).
bool keep(void* block, size_t bytes);
} // namespace KeptLargeBlocks
