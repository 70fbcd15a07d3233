// An insert-only hash map in one flat array (open addressing, linear probing), for the large look-up tables
// that live for one call and are filled far more often than QHash's node-per-entry layout likes: the writers'
// tables of texts, numbers, dates and object identities. No erase; destruction is one free.
//
// Each slot keeps 32 bits of its key's hash, so growing never hashes a key again and a probe compares keys
// only when those bits agree. Look-ups are heterogeneous: find() takes any type that FlatHash hashes the
// same as the key type and that compares with it by ==, so a table keyed by QString is searched with a
// QLatin1StringView or a QStringView without building a QString. findHashed()/insertHashed() serve tables
// whose keys are compared by the caller (the text lives elsewhere and the slot holds only its handle).
//
// Every table hashes with its own random seed, as QHash does, so that texts or numbers from outside cannot
// be chosen to collide and make filling a table quadratic. Nothing written depends on the seed.
//
// Pointers to values stay valid until the next insertion.
#pragma once

#include "platform/LargePageAllocator.h"

#include <QLatin1StringView>
#include <QRandomGenerator>
#include <QString>
#include <QStringView>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

// Hashes of keys under a seed. Integers, enumerations and pointers hash to themselves with the seed mixed
// in (the table mixes every hash again before use). Texts hash their UTF-16 code units, so a text hashes
// the same as a QString, a QStringView or a QLatin1StringView.
struct FlatHash
{
    template <typename T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>) uint64_t operator()(T value, uint64_t seed) const
    {
        return uint64_t(value) ^ seed;
    }
    uint64_t operator()(const void* p, uint64_t seed) const
    {
        return uint64_t(reinterpret_cast<uintptr_t>(p)) ^ seed;
    }
    uint64_t operator()(QStringView text, uint64_t seed) const
    {
        return textHash(text.utf16(), text.size(), seed);
    }
    uint64_t operator()(const QString& text, uint64_t seed) const { return (*this)(QStringView(text), seed); }
    uint64_t operator()(QLatin1StringView text, uint64_t seed) const
    {
        return textHash(reinterpret_cast<const uchar*>(text.data()), text.size(), seed);
    }

    // Four code units as one 64-bit word, the first in the lowest 16 bits, whatever their width in memory:
    // wide units are read in one load where memory holds them in that order (little-endian), narrow ones
    // spread to 16 bits each in a few operations instead of four loads.
    template <typename Unit> static uint64_t fourUnits(const Unit* units)
    {
        static_assert(sizeof(Unit) == 1 || sizeof(Unit) == 2);
        if constexpr (sizeof(Unit) == 2 && std::endian::native == std::endian::little) {
            uint64_t word;
            std::memcpy(&word, units, 8);
            return word;
        } else if constexpr (sizeof(Unit) == 1 && std::endian::native == std::endian::little) {
            uint32_t bytes;
            std::memcpy(&bytes, units, 4);
            uint64_t word = (uint64_t(bytes) | uint64_t(bytes) << 16) & 0x0000FFFF0000FFFFull;
            return (word | word << 8) & 0x00FF00FF00FF00FFull;
        } else {
            return uint64_t(units[0]) | uint64_t(units[1]) << 16 | uint64_t(units[2]) << 32 |
                   uint64_t(units[3]) << 48;
        }
    }
    // Code units taken four at a time as one 64-bit word, whatever their width in memory.
    template <typename Unit> static uint64_t textHash(const Unit* units, qsizetype size, uint64_t seed)
    {
        uint64_t h = mix(seed, uint64_t(size));
        qsizetype i = 0;
        for (; i + 4 <= size; i += 4)
            h = mix(h, fourUnits(units + i));
        uint64_t last = 0;
        for (int shift = 0; i < size; ++i, shift += 16)
            last |= uint64_t(units[i]) << shift;
        return mix(h, last);
    }
    static uint64_t mix(uint64_t h, uint64_t word)
    {
        h = (h ^ word) * 0xbf58476d1ce4e5b9ull;
        return h ^ (h >> 31);
    }
    // Every bit of the result depends on every bit of h.
    static uint64_t finish(uint64_t h)
    {
        h = (h ^ (h >> 33)) * 0xff51afd7ed558ccdull;
        h = (h ^ (h >> 33)) * 0xc4ceb9fe1a85ec53ull;
        return h ^ (h >> 33);
    }
};

template <typename Key, typename Value, typename Hash = FlatHash> class FlatHashMap
{
public:
    FlatHashMap() : seed_(QRandomGenerator::global()->generate64()) {}

    // The seed every hash of this table is taken under (for findHashed and insertHashed).
    uint64_t seed() const { return seed_; }
    template <typename K> uint64_t hashOf(const K& key) const { return Hash{}(key, seed_); }

    size_t size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }

    // Room for `count` entries without growing.
    void reserve(size_t count)
    {
        size_t capacity = kMinCapacity;
        while (capacity / 2 < count)
            capacity *= 2;
        if (capacity > slots_.size())
            rehash(capacity);
    }

    template <typename K> Value* find(const K& key)
    {
        return findHashed(hashOf(key), [&](const Key& k, const Value&) { return k == key; });
    }
    template <typename K> const Value* find(const K& key) const
    {
        return const_cast<FlatHashMap*>(this)->find(key);
    }
    // The value under `key`, inserting `value` first when the key is absent; true when it was inserted.
    std::pair<Value*, bool> insert(const Key& key, const Value& value)
    {
        const uint64_t hash = hashOf(key);
        if (Value* found = findHashed(hash, [&](const Key& k, const Value&) { return k == key; }))
            return {found, false};
        return {insertHashed(hash, key, value), true};
    }

    // The first value whose slot has the same hash bits (of a hash taken under seed()) and for which
    // matches(key, value) holds, or null.
    template <typename Matches> Value* findHashed(uint64_t hash, Matches&& matches)
    {
        if (slots_.empty())
            return nullptr;
        const uint32_t tag = tagOf(hash);
        for (size_t i = tag >> shift_;; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.tag == 0)
                return nullptr;
            if (slot.tag == tag && matches(std::as_const(slot.key), std::as_const(slot.value)))
                return &slot.value;
        }
    }
    // Adds an entry the caller knows to be absent.
    Value* insertHashed(uint64_t hash, const Key& key, const Value& value)
    {
        if ((size_ + 1) * 2 > slots_.size())
            rehash(slots_.empty() ? kMinCapacity : slots_.size() * 2);
        Slot& slot = place(tagOf(hash));
        slot.key = key;
        slot.value = value;
        ++size_;
        return &slot.value;
    }

private:
    static constexpr size_t kMinCapacity = 16;
    struct Slot
    {
        Key key{};
        uint32_t tag = 0; // 0: empty
        Value value{};
    };

    // The top bits of the mixed hash pick the slot (capacity stays below 2^31); the lowest bit is set so
    // that an occupied slot never reads as empty.
    static uint32_t tagOf(uint64_t hash) { return uint32_t(FlatHash::finish(hash) >> 32) | 1u; }

    Slot& place(uint32_t tag)
    {
        size_t i = tag >> shift_;
        while (slots_[i].tag != 0)
            i = (i + 1) & mask_;
        slots_[i].tag = tag;
        return slots_[i];
    }

    void rehash(size_t capacity)
    {
        std::vector<Slot, LargePageAllocator<Slot>> old(capacity);
        old.swap(slots_);
        mask_ = capacity - 1;
        shift_ = 32 - std::countr_zero(capacity);
        for (Slot& s : old)
            if (s.tag != 0) {
                Slot& slot = place(s.tag);
                slot.key = std::move(s.key);
                slot.value = std::move(s.value);
            }
    }

    std::vector<Slot, LargePageAllocator<Slot>> slots_;
    uint64_t seed_;
    size_t size_ = 0;
    size_t mask_ = 0;
    int shift_ = 32;
};
