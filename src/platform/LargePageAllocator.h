// Memory for the large arrays that writers fill once and drop (hash-table slots, output buffers): an array of
// 2 MB or more is aligned to 2 MB and asked of the system as huge pages, so filling it costs a few page
// faults instead of one per 4 KB page. Where page faults are expensive (virtual machines) those faults, not
// the writing, otherwise set the time. Freed, such an array is kept for the next one of its size
// (KeptLargeBlocks), whose pages then fault no more. Smaller arrays come from the ordinary allocator.
#pragma once

#include "platform/MemoryReuse.h"

#include <QtGlobal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sys/mman.h>

constexpr size_t kHugePageSize = size_t(2) << 20;

// Advice only (a system without huge pages ignores it): the whole 2 MB pages inside [from, from + size).
inline void adviseHugePages(void* from, size_t size)
{
#ifdef MADV_HUGEPAGE
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(from) + kHugePageSize - 1) & ~(kHugePageSize - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(from) + size) & ~(kHugePageSize - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(from);
    Q_UNUSED(size);
#endif
}

template <typename T> struct LargePageAllocator
{
    using value_type = T;
    LargePageAllocator() = default;
    template <typename U> LargePageAllocator(const LargePageAllocator<U>&) {}

    T* allocate(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < kHugePageSize)
            return std::allocator<T>().allocate(n);
        const size_t rounded = roundedToHugePages(bytes);
        if (void* kept = KeptLargeBlocks::take(rounded))
            return static_cast<T*>(kept);
        void* p = std::aligned_alloc(kHugePageSize, rounded);
        if (!p)
            qBadAlloc();
        adviseHugePages(p, rounded);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n)
    {
        if (n * sizeof(T) < kHugePageSize)
            std::allocator<T>().deallocate(p, n);
        else if (!KeptLargeBlocks::keep(p, roundedToHugePages(n * sizeof(T))))
            std::free(p);
    }
    template <typename U> bool operator==(const LargePageAllocator<U>&) const { return true; }

private:
    static size_t roundedToHugePages(size_t bytes)
    {
        return (bytes + kHugePageSize - 1) & ~(kHugePageSize - 1);
    }
};
