/*
 * Keeps bank entries in a hash set by identity and, beside it, a flat table leading from content
 * keys to the held entries, so that an equal entry is found among few candidates. Lookup tries the
 * key of the entry's own rule, then the one of the other format, and isEqual decides. The table
 * stores the addresses of the shared pointers inside the set, so both change together: an entry
 * joins the set first and leaves the table first. Keys are made again on removal, so a field that
 * goes into them must not change while the entry is held.
 */
#include "database/ZVNBankEntrySet.h"

#include <QHash>
#include <algorithm>

namespace {

quint64 bankEntrySetMix(quint64 seed, quint64 value)
{
    // The 64-bit finaliser of MurmurHash3 over the combination: keys differing in one field spread apart.
    quint64 h = seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB93FE53B8E87ull;
    h ^= h >> 33;
    return h;
}

quint64 bankEntrySetDecimalHash(const std::optional<Decimal>& value)
{
    // The added 1 keeps a present value whose hash is 0 apart from an absent one.
    return value ? quint64(value->hash()) + 1 : 0;
}

enum BankEntrySetTag : quint64 { IsoOwn = 1, OtherOwn = 2, IsoAcross = 3, OtherAcross = 4 };

// The entry insert is placing, with its own key: the set hashes it while insert runs, on the same thread.
struct BankEntrySetPlacing
{
    const ZVNBankEntry* entry = nullptr;
    quint64 own = 0;
};
thread_local BankEntrySetPlacing bankEntrySetPlacing;

} // namespace

size_t ZVNBankEntrySet::ContentHash::operator()(const ZVNBankEntryPtr& entry) const
{
    if (!entry)
        return 0;
    // While insert runs, the new entry's key is taken from here; any other entry the set asks
    // about has its key made from its fields.
    if (entry.get() == bankEntrySetPlacing.entry)
        return size_t(bankEntrySetPlacing.own);
    return size_t(keysOf(*entry, false).own);
}

ZVNBankEntrySet::Keys ZVNBankEntrySet::keysOf(const ZVNBankEntry& entry, bool across)
{
    const BankEntryRecord& record = entry.record();
    const quint64 storeKey = entry.storeKey();
    const bool iso = entry.isISOEntry();
    const quint64 balance = bankEntrySetDecimalHash(record.balance);
    quint64 currency = 0;
    Keys keys;
    if (iso) {
        keys.own = bankEntrySetMix(bankEntrySetMix(storeKey, IsoOwn), qHash(record.acctSvcrRef));
    } else {
        currency = qHash(record.currency);
        quint64 h = bankEntrySetMix(storeKey, OtherOwn);
        h = bankEntrySetMix(h, qHash(record.text));
        h = bankEntrySetMix(h, balance);
        h = bankEntrySetMix(h, currency);
        // An absent counter gives 0 and a present one an odd number (0 gives 1, 3 gives 7), so the
        // two never mix in the same value.
        h = bankEntrySetMix(h, record.duplicated ? quint64(*record.duplicated) * 2 + 1 : 0);
        keys.own = h;
    }
    // Without a balance hasAcross stays false, and the entry is neither held nor looked for across
    // formats.
    if (across && record.balance) {
        if (iso)
            currency = qHash(record.currency);
        const auto acrossKey = [&](quint64 side) {
            return bankEntrySetMix(bankEntrySetMix(bankEntrySetMix(storeKey, side), balance), currency);
        };
        // Held under its own format's side; an entry looks for the other side's.
        keys.held = acrossKey(iso ? IsoAcross : OtherAcross);
        keys.looking = acrossKey(iso ? OtherAcross : IsoAcross);
        keys.hasAcross = true;
    }
    return keys;
}

// Needs a table whose size is a power of two, for the mask, and at least one free slot, or the
// probing for an absent key would not end. Callers rule out the empty table first.
size_t ZVNBankEntrySet::Candidates::slotOf(quint64 key) const
{
    // Keys are mixed hashes already; linear probing from their low bits.
    const size_t mask = slots_.size() - 1;
    size_t i = size_t(key ^ (key >> 29)) & mask;
    while (slots_[i].used && slots_[i].key != key)
        i = (i + 1) & mask;
    return i;
}

void ZVNBankEntrySet::Candidates::grow(size_t capacity)
{
    // The size is doubled until the keys fill at most half of it: a capacity of 9 gives 32 slots,
    // as half of 16 is only 8.
    size_t size = 16;
    while (size / 2 < capacity)
        size *= 2;
    // Keys whose entries all went are left out, so that a set that keeps changing does not fill up.
    std::vector<Slot> old(std::max(size, slots_.size()));
    old.swap(slots_);
    usedSlots_ = 0;
    for (const Slot& slot : old) {
        if (slot.used && slot.first != kNone) {
            slots_[slotOf(slot.key)] = slot;
            ++usedSlots_;
        }
    }
}

void ZVNBankEntrySet::Candidates::reserve(size_t count)
{
    if (count > slots_.size() / 2)
        grow(count);
    links_.reserve(count);
}

void ZVNBankEntrySet::Candidates::clear()
{
    slots_.clear();
    links_.clear();
    freeLinks_ = kNone;
    usedSlots_ = 0;
}

void ZVNBankEntrySet::Candidates::add(quint64 key, const ZVNBankEntryPtr* held)
{
    // Growing comes before the slot is looked up, as it replaces the array that the reference
    // points into.
    if ((usedSlots_ + 1) * 2 > slots_.size())
        grow(usedSlots_ + 1);
    Slot& slot = slots_[slotOf(key)];
    if (!slot.used) {
        slot = {key, kNone, true};
        ++usedSlots_;
    }
    // Links given back by remove are used again before the array grows; their `next` chains the
    // free ones.
    uint32_t link = freeLinks_;
    if (link != kNone) {
        freeLinks_ = links_[link].next;
    } else {
        link = uint32_t(links_.size());
        links_.emplace_back();
    }
    links_[link] = {held, slot.first};
    slot.first = link;
}

void ZVNBankEntrySet::Candidates::remove(quint64 key, const ZVNBankEntry* held)
{
    if (slots_.empty())
        return;
    Slot& slot = slots_[slotOf(key)];
    if (!slot.used)
        return;
    // `at` points to the index that leads to the link, so the first link of a chain is taken out
    // like a later one. The slot stays marked as used even when its chain is empty: freeing it
    // would cut short the probing for keys placed behind it.
    for (uint32_t* at = &slot.first; *at != kNone; at = &links_[*at].next) {
        const uint32_t link = *at;
        if (links_[link].held->get() == held) {
            *at = links_[link].next;
            links_[link] = {nullptr, freeLinks_};
            freeLinks_ = link;
            return;
        }
    }
}

const ZVNBankEntryPtr* ZVNBankEntrySet::Candidates::equalTo(quint64 key, const ZVNBankEntry& entry) const
{
    if (slots_.empty())
        return nullptr;
    const Slot& slot = slots_[slotOf(key)];
    if (!slot.used)
        return nullptr;
    for (uint32_t link = slot.first; link != kNone; link = links_[link].next) {
        if (entry.isEqual(**links_[link].held))
            return links_[link].held;
    }
    return nullptr;
}

void ZVNBankEntrySet::reserve(size_t count)
{
    entries_.reserve(count);
    // An entry is held under up to two keys, its own and the one across formats.
    candidates_.reserve(count * 2);
}

void ZVNBankEntrySet::clear()
{
    candidates_.clear();
    entries_.clear();
}

const ZVNBankEntryPtr* ZVNBankEntrySet::heldEqual(const ZVNBankEntry& entry, const Keys& keys) const
{
    const ZVNBankEntryPtr* held = candidates_.equalTo(keys.own, entry);
    if (!held && keys.hasAcross)
        held = candidates_.equalTo(keys.looking, entry);
    return held;
}

ZVNBankEntrySet::const_iterator ZVNBankEntrySet::find(const ZVNBankEntryPtr& entry) const
{
    if (!entry)
        return entries_.end();
    const ZVNBankEntryPtr* held = heldEqual(*entry, keysOf(*entry, true));
    // The set compares by address, so the iterator is looked up with the held pointer, not with
    // the caller's equal one.
    return held ? entries_.find(*held) : entries_.end();
}

std::pair<ZVNBankEntrySet::const_iterator, bool> ZVNBankEntrySet::insert(const ZVNBankEntryPtr& entry)
{
    if (!entry)
        return {entries_.end(), false};
    const Keys keys = keysOf(*entry, true);
    if (const ZVNBankEntryPtr* held = heldEqual(*entry, keys))
        return {entries_.find(*held), false};
    bankEntrySetPlacing = {entry.get(), keys.own};
    // The address of the element stays valid when the set rehashes, which lets the table keep it
    // until the entry is erased.
    const auto added = entries_.insert(entry).first;
    bankEntrySetPlacing = {};
    candidates_.add(keys.own, &*added);
    if (keys.hasAcross)
        candidates_.add(keys.held, &*added);
    return {added, true};
}

void ZVNBankEntrySet::forget(const ZVNBankEntry* held)
{
    const Keys keys = keysOf(*held, true);
    candidates_.remove(keys.own, held);
    if (keys.hasAcross)
        candidates_.remove(keys.held, held);
}

size_t ZVNBankEntrySet::erase(const ZVNBankEntryPtr& entry)
{
    const auto held = find(entry);
    if (held == entries_.end())
        return 0;
    // Must come before the erase: the table reads through the pointer stored in the set's node.
    forget(held->get());
    entries_.erase(held);
    return 1;
}
