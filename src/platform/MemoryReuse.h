// Freed memory kept in the process for the next large piece of work instead of going back to the system.
// A save of a large binder fills hash tables, value lists and an output buffer of several megabytes and frees
// them again; asked of the system afresh each time, every 4 KB page of them costs a page fault, which on a
// virtual machine took about 40 % of a 20,000-payment save. The resident size stays near its high-water mark
// (a few tens of megabytes for the largest binders) and allocations above 32 MB still go straight to the
// system.
#pragma once

// Once, at start, before other threads run. Without glibc's allocator (or under a sanitizer's) it does
// nothing.
void keepFreedMemoryForReuse();
