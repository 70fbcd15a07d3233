// The statement store's set of entries: each booking once; an entry equal to one it holds
// (ZVNBankEntry::isEqual) is refused.
//
// Equality looks at the amount and both days under every rule, then at fields that depend on the rule. A
// hash of amount and days alone puts every booking of one amount on one day in one bucket, and a card paid
// daily at the same price made each new booking compare with all the earlier ones. The set holds its
// entries by identity and finds the candidates of an equal entry through keys that every equal pair shares
// under its rule:
// - two camt.053 lines: amount, days and account servicer's reference;
// - two lines of other formats: amount, days, booking text, running balance, currency and duplicate counter;
// - a camt.053 line and another format's line: amount, days, running balance and currency.
// The account, IBAN and bank stay out of the keys: the store fills them in on entries it already holds.
// Every candidate is still compared field by field, so the set refuses exactly what isEqual says.
#pragma once

#include "database/ZVNBankEntry.h"

#include <unordered_set>
#include <utility>
#include <vector>

class ZVNBankEntrySet
{
    // Entries are told apart by identity but placed by their contents, so that two stores holding the same
    // entries, added in the same order, walk them in the same order (a store read back from its file files
    // its indexes as the one that wrote it, and saves the same file again); an address would differ.
    // The key of an entry being placed by insert is known already: it is not made a second time.
    struct ContentHash
    {
        size_t operator()(const ZVNBankEntryPtr& entry) const;
    };
    using Storage = std::unordered_set<ZVNBankEntryPtr, ContentHash>;

public:
    using value_type = ZVNBankEntryPtr;
    using const_iterator = Storage::const_iterator;
    using iterator = const_iterator;
    using const_local_iterator = Storage::const_local_iterator;

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    const_iterator cbegin() const { return entries_.cbegin(); }
    const_iterator cend() const { return entries_.cend(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // The buckets of the held entries, for walking them in parts on several threads.
    size_t bucket_count() const { return entries_.bucket_count(); }
    const_local_iterator cbegin(size_t bucket) const { return entries_.cbegin(bucket); }
    const_local_iterator cend(size_t bucket) const { return entries_.cend(bucket); }

    void reserve(size_t count);
    void clear();
    // The held entry equal to `entry` (the entry itself when held), else end().
    const_iterator find(const ZVNBankEntryPtr& entry) const;
    // Holds the entry unless an equal one is held: the held one and whether the entry was added.
    std::pair<const_iterator, bool> insert(const ZVNBankEntryPtr& entry);
    // Removes the held entry equal to `entry`; the number removed (0 or 1).
    size_t erase(const ZVNBankEntryPtr& entry);

private:
    // The keys an entry is found under: its own rule's, and the ones across formats when it has a balance.
    // An entry is held under its own format's key across formats (`held`) and looks for the other
    // format's (`looking`). Made in one pass, as finding and holding an entry need them all; `across`
    // false leaves the keys across formats out (placing an entry needs its own key alone).
    struct Keys
    {
        quint64 own = 0;
        quint64 held = 0;
        quint64 looking = 0;
        bool hasAcross = false;
    };
    static Keys keysOf(const ZVNBankEntry& entry, bool across);
    // The held entry equal to `entry`, found through its keys; null when none is.
    const ZVNBankEntryPtr* heldEqual(const ZVNBankEntry& entry, const Keys& keys) const;
    void forget(const ZVNBankEntry* held);

    // The held entries by the keys they are found under, each key's newest first, in one flat table (a
    // node per key and entry cost more than the rest of holding an entry).
    class Candidates
    {
    public:
        void reserve(size_t count);
        void clear();
        void add(quint64 key, const ZVNBankEntryPtr* held);
        void remove(quint64 key, const ZVNBankEntry* held);
        // The first held under the key, newest first, that is equal to `entry`; null when none is.
        const ZVNBankEntryPtr* equalTo(quint64 key, const ZVNBankEntry& entry) const;

    private:
        static constexpr uint32_t kNone = ~0u;
        struct Slot
        {
            quint64 key = 0;
            uint32_t first = kNone; // kNone with `used`: the key's entries all went
            bool used = false;
        };
        struct Link
        {
            const ZVNBankEntryPtr* held = nullptr;
            uint32_t next = kNone;
        };
        size_t slotOf(quint64 key) const; // the key's slot, or the free one where it would go
        void grow(size_t capacity);

        std::vector<Slot> slots_;
        std::vector<Link> links_;
        uint32_t freeLinks_ = kNone;
        size_t usedSlots_ = 0;
    };

    Storage entries_;
    Candidates candidates_;
};
