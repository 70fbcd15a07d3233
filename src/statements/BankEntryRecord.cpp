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
    const int year = day.year();
    if (year < 0 || year > 9999)
        return QString::asprintf("%04d%02d%02d", year, day.month(), day.day());
    // Written digit by digit: entries are hashed by this text, and formatting was a good part of reading.
    const int digits[] = {year / 1000,      year / 100 % 10,  year / 10 % 10, year % 10,
                          day.month() / 10, day.month() % 10, day.day() / 10, day.day() % 10};
    QString text(8, Qt::Uninitialized);
    for (int i = 0; i < 8; ++i)
        text[i] = QLatin1Char(char('0' + digits[i]));
    return text;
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

namespace {

// Numbers the entries in place; the groups of equal entries, each in list order, in order of their first.
std::vector<std::vector<qsizetype>> bankEntryNumberedGroups(BankEntryRecords& entries)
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
    return groups;
}

} // namespace

void numberDuplicatedBankEntries(BankEntryRecords& entries)
{
    bankEntryNumberedGroups(entries);
}

void markDuplicatedBankEntries(BankEntryRecords& entries)
{
    const auto groups = bankEntryNumberedGroups(entries);
    if (groups.size() == size_t(entries.size()))
        return;
    BankEntryRecords rebuilt;
    rebuilt.reserve(entries.size());
    for (const auto& group : groups)
        for (qsizetype index : group)
            rebuilt.append(std::move(entries[index]));
    entries = std::move(rebuilt);
}
