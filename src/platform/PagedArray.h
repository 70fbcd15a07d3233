// An array of plain values kept in fixed blocks, for the large index arrays the writers fill one entry at a
// time: growing never moves or copies the entries already there (std::vector would copy them at each
// doubling and touch twice the memory), and blocks stay small enough to be reused by the allocator.
#pragma once

#include <cstddef>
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
    // Grows to `size` entries (never shrinks).
    void resize(size_t size)
    {
        if (size <= size_)
            return;
        while (blocks_.size() << kShift < size) {
            blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlock));
            std::fill_n(blocks_.back().get(), kBlock, fill_);
        }
        size_ = size;
    }

private:
    static constexpr int kShift = 13;
    static constexpr size_t kBlock = size_t(1) << kShift;
    static constexpr size_t kMask = kBlock - 1;
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t size_ = 0;
    T fill_;
};
