// An array of plain values kept in fixed blocks, for the large index arrays the writers fill one entry at a
// time: growing never moves or copies the entries already there (std::vector would copy them at each
// doubling and touch twice the memory). The first blocks come from the ordinary allocator, so small arrays
// stay small; once an array is large, its further blocks are cut from 2 MB runs asked for as huge pages,
// so that filling them costs a page fault per run instead of one per 4 KB page (where faults are expensive,
// virtual machines, those faults otherwise take much of a large archive's writing time).
#pragma once

#include "platform/LargePageAllocator.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <vector>

template <typename T> class PagedArray
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    // Entries that growing adds hold `fill`.
    explicit PagedArray(T fill = T{}) : fill_(fill) {}

    size_t size() const { return size_; }
    T& operator[](size_t i) { return blocks_[i >> kShift][i & kMask]; }
    const T& operator[](size_t i) const { return blocks_[i >> kShift][i & kMask]; }
    // Entry i, growing the array to hold it first.
    T& grownTo(size_t i)
    {
        if (i >= size_)
            resize(i + 1);
        return (*this)[i];
    }
    void push_back(T value) { grownTo(size_) = value; }
    // Grows to `size` entries (never shrinks). Entries of the blocks already there hold `fill` from the
    // start, so growing within them only moves the end: writers call this for nearly every object.
    void resize(size_t size)
    {
        if (size <= size_)
            return;
        if (size > blocks_.size() << kShift)
            addBlocks(size);
        size_ = size;
    }

private:
    static constexpr int kShift = 13;
    static constexpr size_t kBlock = size_t(1) << kShift;
    static constexpr size_t kMask = kBlock - 1;
    // Blocks of their own before runs are cut: 256 KB of entries of 4 bytes.
    static constexpr size_t kOwnBlocks = 8;
    static constexpr size_t kRunEntries = kHugePageSize / sizeof(T);
    static constexpr size_t kBlocksPerRun = kRunEntries / kBlock;
    static_assert(kBlocksPerRun >= 1 && kRunEntries % kBlock == 0);

    struct Free
    {
        void operator()(T* p) const { LargePageAllocator<T>().deallocate(p, kRunEntries); }
    };

    [[gnu::noinline]] void addBlocks(size_t size)
    {
        while (blocks_.size() << kShift < size) {
            T* block = nullptr;
            if (blocks_.size() < kOwnBlocks) {
                own_.push_back(std::make_unique_for_overwrite<T[]>(kBlock));
                block = own_.back().get();
            } else {
                if (cut_ == kBlocksPerRun) {
                    runs_.emplace_back(LargePageAllocator<T>().allocate(kRunEntries));
                    cut_ = 0;
                }
                block = runs_.back().get() + cut_++ * kBlock;
            }
            std::fill_n(block, kBlock, fill_);
            blocks_.push_back(block);
        }
    }

    std::vector<T*> blocks_;
    std::vector<std::unique_ptr<T[]>> own_;
    std::vector<std::unique_ptr<T, Free>> runs_;
    size_t cut_ = kBlocksPerRun; // blocks cut from the last run
    size_t size_ = 0;
    T fill_;
};
