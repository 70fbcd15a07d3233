#include "database/ZVNBankEntrySet.h"

#include <QHash>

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
        h = bankEntrySetMix(h, record.duplicated ? quint64(*record.duplicated) * 2 + 1 : 0);
        keys.own = h;
    }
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

void ZVNBankEntrySet::reserve(size_t count)
{
    entries_.reserve(count);
    candidates_.reserve(count * 2);
}

void ZVNBankEntrySet::clear()
{
    candidates_.clear();
    entries_.clear();
}

const ZVNBankEntryPtr* ZVNBankEntrySet::heldEqual(const ZVNBankEntry& entry, const Keys& keys) const
{
    const auto search = [&](quint64 key) -> const ZVNBankEntryPtr* {
        const auto [first, last] = candidates_.equal_range(key);
        for (auto it = first; it != last; ++it) {
            if (entry.isEqual(**it->second))
                return it->second;
        }
        return nullptr;
    };
    const ZVNBankEntryPtr* held = search(keys.own);
    if (!held && keys.hasAcross)
        held = search(keys.looking);
    return held;
}

ZVNBankEntrySet::const_iterator ZVNBankEntrySet::find(const ZVNBankEntryPtr& entry) const
{
    if (!entry)
        return entries_.end();
    const ZVNBankEntryPtr* held = heldEqual(*entry, keysOf(*entry, true));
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
    const auto added = entries_.insert(entry).first;
    bankEntrySetPlacing = {};
    candidates_.emplace(keys.own, &*added);
    if (keys.hasAcross)
        candidates_.emplace(keys.held, &*added);
    return {added, true};
}

void ZVNBankEntrySet::forget(const ZVNBankEntry* held)
{
    const Keys keys = keysOf(*held, true);
    const auto drop = [&](quint64 key) {
        const auto [first, last] = candidates_.equal_range(key);
        for (auto it = first; it != last; ++it) {
            if (it->second->get() == held) {
                candidates_.erase(it);
                return;
            }
        }
    };
    drop(keys.own);
    if (keys.hasAcross)
        drop(keys.held);
}

size_t ZVNBankEntrySet::erase(const ZVNBankEntryPtr& entry)
{
    const auto held = find(entry);
    if (held == entries_.end())
        return 0;
    forget(held->get());
    entries_.erase(held);
    return 1;
}
