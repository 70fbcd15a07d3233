#include "statements/BankEntryRecord.h"

#include <QHash>
#include <unordered_map>
#include <vector>

namespace {

QString compactDate(const QDateTime& date)
{
    if (!date.isValid())
        return QString();
    const QDate day = date.date();
    return QString::asprintf("%04d%02d%02d", day.year(), day.month(), day.day());
}

quint64 textHash(const QString& text)
{
    return text.isNull() ? 0 : quint64(qHash(text));
}

quint64 decimalHash(const std::optional<Decimal>& value)
{
    return value ? quint64(value->hash()) : 0;
}

} // namespace

QString BankEntryRecord::dateString() const
{
    return compactDate(date);
}

QString BankEntryRecord::dateValueString() const
{
    return compactDate(dateValue);
}

quint64 BankEntryRecord::hash() const
{
    quint64 h = hashWithoutCounter();
    if (duplicated && acctSvcrRef.isNull())
        h ^= quint64(qHash(*duplicated));
    return h;
}

quint64 BankEntryRecord::hashWithoutCounter() const
{
    quint64 h = decimalHash(amount) ^ textHash(dateString()) ^ textHash(dateValueString());
    if (!acctSvcrRef.isNull())
        return h ^ textHash(detailedText) ^ textHash(account) ^ textHash(acctSvcrRef);
    return h ^ textHash(text) ^ textHash(account) ^ decimalHash(balance) ^ textHash(bank) ^
           textHash(currency);
}

quint64 BankEntryRecord::simpleHash() const
{
    quint64 h = decimalHash(amount) ^ textHash(dateString()) ^ textHash(account);
    if (!acctSvcrRef.isNull())
        h ^= textHash(acctSvcrRef);
    return h;
}

void markDuplicatedBankEntries(BankEntryRecords& entries)
{
    std::unordered_map<quint64, size_t> groupOfHash;
    std::vector<std::vector<qsizetype>> groups;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const quint64 key = entries[i].hashWithoutCounter();
        const auto found = groupOfHash.find(key);
        if (found == groupOfHash.end()) {
            groupOfHash.emplace(key, groups.size());
            groups.push_back({i});
            continue;
        }
        std::vector<qsizetype>& group = groups[found->second];
        entries[i].duplicated = entries[group.back()].duplicated.value_or(0) + 1;
        group.push_back(i);
    }
    if (groups.size() == size_t(entries.size()))
        return;
    BankEntryRecords rebuilt;
    rebuilt.reserve(entries.size());
    for (const auto& group : groups)
        for (qsizetype index : group)
            rebuilt.append(std::move(entries[index]));
    entries = std::move(rebuilt);
}
