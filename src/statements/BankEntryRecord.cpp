#include "statements/BankEntryRecord.h"

#include "platform/FlatHashMap.h"
#include "statements/StatementBatches.h"

#include <QHash>
#include <QtEndian>
#include <cstring>
#include <new>
#include <type_traits>
#include <unordered_map>

namespace {

// The day of a date time; invalid for an invalid one.
QDate bankEntryDay(const QDateTime& date)
{
    return date.isValid() ? date.date() : QDate();
}

// "yyyyMMdd" of a day in eight digits, written digit by digit: entries are hashed by this text, and
// formatting was a good part of reading. False for an invalid day or a year outside 0 to 9999.
bool bankEntryEightDigits(QDate day, char16_t (&digits)[8])
{
    if (!day.isValid())
        return false;
    int year = 0;
    int month = 0;
    int dayOfMonth = 0;
    day.getDate(&year, &month, &dayOfMonth);
    if (year < 0 || year > 9999)
        return false;
    const int values[] = {year / 1000, year / 100 % 10, year / 10 % 10,  year % 10,
                          month / 10,  month % 10,      dayOfMonth / 10, dayOfMonth % 10};
    for (int i = 0; i < 8; ++i)
        digits[i] = char16_t(u'0' + values[i]);
    return true;
}

QString bankEntryCompactDate(QDate day)
{
    char16_t digits[8];
    if (bankEntryEightDigits(day, digits))
        return QString(reinterpret_cast<const QChar*>(digits), 8);
    if (!day.isValid())
        return QString();
    return QString::asprintf("%04d%02d%02d", day.year(), day.month(), day.day());
}

// The hash of a text's characters (the writers' table hash, finished so that every bit of the input
// reaches every bit of the result). The hashes only find equal entries of one reading (they are never
// stored), so they need no random seed; Qt's qHash with its fixed seed is SipHash, which took a tenth of
// reading a large statement file. Each step of the table hash waits for the multiplication before it, so
// the characters go through two such chains at once, eight of them a step (every statement entry's text
// is hashed; one chain of four characters a step was a tenth of reading a statement file).
quint64 bankEntryTextHash(QStringView text)
{
    if (text.isNull())
        return 0;
    const char16_t* const units = text.utf16();
    const qsizetype size = text.size();
    const auto word = [units](qsizetype at) {
        quint64 value;
        std::memcpy(&value, units + at, sizeof value);
        return qFromLittleEndian(value); // the four characters in the same order on every processor
    };
    quint64 first = FlatHash::mix(0x9E3779B97F4A7C15ull, quint64(size));
    quint64 second = FlatHash::mix(0xC2B2AE3D27D4EB4Full, quint64(size));
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        first = FlatHash::mix(first, word(i));
        second = FlatHash::mix(second, word(i + 4));
    }
    if (i + 4 <= size) {
        first = FlatHash::mix(first, word(i));
        i += 4;
    }
    quint64 last = 0;
    for (int shift = 0; i < size; ++i, shift += 16)
        last |= quint64(units[i]) << shift;
    second = FlatHash::mix(second, last);
    return FlatHash::finish(first ^ (second << 29 | second >> 35));
}

// The hash of the day's "yyyyMMdd" text (made on the stack where it has eight digits); 0 for an invalid
// day, as for an absent text.
quint64 bankEntryDateHash(QDate day)
{
    char16_t digits[8];
    if (bankEntryEightDigits(day, digits))
        return bankEntryTextHash(QStringView(digits, 8));
    return bankEntryTextHash(bankEntryCompactDate(day));
}

quint64 bankEntryDecimalHash(const std::optional<Decimal>& value)
{
    return value ? quint64(value->hash()) : 0;
}

} // namespace

QString BankEntryRecord::dateString() const
{
    return bankEntryCompactDate(bankEntryDay(date));
}

QString BankEntryRecord::dateValueString() const
{
    return bankEntryCompactDate(bankEntryDay(dateValue));
}

quint64 BankEntryRecord::hash() const
{
    quint64 h = hashWithoutCounter();
    if (duplicated && acctSvcrRef.isNull())
        h ^= quint64(qHash(*duplicated));
    return h;
}

BankEntryRecord::Hashes BankEntryRecord::hashes() const
{
    return hashes(sharedHashes(account, bank, currency));
}

BankEntryRecord::SharedHashes BankEntryRecord::sharedHashes(const QString& account, const QString& bank,
                                                            const QString& currency)
{
    SharedHashes shared;
    shared.account = bankEntryTextHash(account);
    shared.bank = bankEntryTextHash(bank);
    shared.currency = bankEntryTextHash(currency);
    return shared;
}

namespace {

// The hashes of an entry's amount and its two days.
struct BankEntryDayHashes
{
    quint64 amount;
    quint64 date;
    quint64 dateValue;
};

BankEntryDayHashes bankEntryDayHashes(const std::optional<Decimal>& amount, const QDateTime& date,
                                      const QDateTime& dateValue, const BankEntryRecord::SharedHashes& shared)
{
    const auto dayHash = [&shared](QDate day) {
        if (day != shared.lastDay || !day.isValid()) {
            shared.lastDay = day;
            shared.lastDayHash = bankEntryDateHash(day);
        }
        return shared.lastDayHash;
    };
    const QDate day = bankEntryDay(date);
    const QDate valueDay = bankEntryDay(dateValue);
    BankEntryDayHashes result;
    result.amount = bankEntryDecimalHash(amount);
    result.date = dayHash(day);
    // Booking and value date are mostly the same day.
    result.dateValue = valueDay == day ? result.date : dayHash(valueDay);
    return result;
}

} // namespace

quint64 BankEntryRecord::textHash(QStringView text)
{
    return bankEntryTextHash(text);
}

BankEntryRecord::Hashes BankEntryRecord::hashesOf(const std::optional<Decimal>& amount, const QDateTime& date,
                                                  const QDateTime& dateValue, const QString& text,
                                                  const std::optional<Decimal>& balance,
                                                  const SharedHashes& shared)
{
    return hashesOf(amount, date, dateValue, bankEntryTextHash(text), balance, shared);
}

BankEntryRecord::Hashes BankEntryRecord::hashesOf(const std::optional<Decimal>& amount, const QDateTime& date,
                                                  const QDateTime& dateValue, quint64 textHash,
                                                  const std::optional<Decimal>& balance,
                                                  const SharedHashes& shared)
{
    const BankEntryDayHashes days = bankEntryDayHashes(amount, date, dateValue, shared);
    Hashes result;
    result.simple = days.amount ^ days.date ^ shared.account;
    result.withoutCounter = days.amount ^ days.date ^ days.dateValue ^ shared.account ^ textHash ^
                            bankEntryDecimalHash(balance) ^ shared.bank ^ shared.currency;
    return result;
}

BankEntryRecord::Hashes BankEntryRecord::hashes(const SharedHashes& shared) const
{
    if (acctSvcrRef.isNull())
        return hashesOf(amount, date, dateValue, text, balance, shared);
    const BankEntryDayHashes days = bankEntryDayHashes(amount, date, dateValue, shared);
    const quint64 referenceHash = bankEntryTextHash(acctSvcrRef);
    Hashes result;
    result.simple = days.amount ^ days.date ^ shared.account ^ referenceHash;
    result.withoutCounter = days.amount ^ days.date ^ days.dateValue ^ shared.account ^
                            bankEntryTextHash(detailedText) ^ referenceHash;
    return result;
}

quint64 bankEntryDuplicateKey(const BankEntryRecord::Hashes& hashes)
{
    return hashes.withoutCounter * 1099511628211ull ^ hashes.simple;
}

quint64 BankEntryRecord::hashWithoutCounter() const
{
    return hashes().withoutCounter;
}

quint64 BankEntryRecord::simpleHash() const
{
    return hashes().simple;
}

void markDuplicatedBankEntries(BankEntryRecords& entries)
{
    QList<quint64> keys;
    keys.reserve(entries.size());
    for (const BankEntryRecord& entry : entries)
        keys.append(bankEntryDuplicateKey(entry.hashes()));
    markDuplicatedBankEntries(entries, keys);
}

void numberDuplicatedBankEntries(BankEntryRecords& entries)
{
    std::unordered_map<quint64, qsizetype> lastOfKey;
    lastOfKey.reserve(size_t(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto [found, added] = lastOfKey.try_emplace(bankEntryDuplicateKey(entries[i].hashes()), i);
        if (added)
            continue;
        entries[i].duplicated = entries[found->second].duplicated.value_or(0) + 1;
        found->second = i;
    }
}

QList<qsizetype> bankEntryDuplicatePlaces(const QList<quint64>& duplicateKeys,
                                          QList<std::optional<qint64>>& counters)
{
    Q_ASSERT(duplicateKeys.size() == counters.size());
    const qsizetype count = duplicateKeys.size();
    // Each entry's group (numbered in order of first appearance) and each group's latest member so far.
    // Groups are found by key in a table open to probing, twice as large as the entries: a node per
    // entry made the table a good part of reading a large file.
    qsizetype tableSize = 16;
    while (tableSize < 2 * count)
        tableSize *= 2;
    // The tables are walked through plain pointers: a list's checks for sharing at every index were a
    // good part of this loop.
    QList<qsizetype> groupOfSlotList(tableSize, -1);
    QList<quint64> keyOfSlotList(tableSize);
    QList<qsizetype> groupOfEntry(count);
    QList<qsizetype> lastOfGroupList(count);
    QList<qsizetype> groupSizeList(count);
    qsizetype* const groupOfSlot = groupOfSlotList.data();
    quint64* const keyOfSlot = keyOfSlotList.data();
    qsizetype* const groupOf = groupOfEntry.data();
    qsizetype* const lastOfGroup = lastOfGroupList.data();
    qsizetype* const groupSize = groupSizeList.data();
    const quint64* const keys = duplicateKeys.constData();
    std::optional<qint64>* const counter = counters.data();
    qsizetype groups = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const quint64 key = keys[i];
        qsizetype slot = qsizetype((key * 0x9E3779B97F4A7C15ull) >> 20) & (tableSize - 1);
        while (groupOfSlot[slot] >= 0 && keyOfSlot[slot] != key)
            slot = (slot + 1) & (tableSize - 1);
        const bool added = groupOfSlot[slot] < 0;
        if (added) {
            groupOfSlot[slot] = groups;
            keyOfSlot[slot] = key;
        }
        const qsizetype group = groupOfSlot[slot];
        groupOf[i] = group;
        if (added) {
            lastOfGroup[groups] = i;
            groupSize[groups] = 1;
            ++groups;
            continue;
        }
        counter[i] = counter[lastOfGroup[group]].value_or(0) + 1;
        lastOfGroup[group] = i;
        ++groupSize[group];
    }
    if (groups == count)
        return {};
    // Group after group, members in their order: each entry's place is its group's start plus the
    // members of its group before it (each group's size becomes the next place of its members).
    qsizetype* const nextPlace = groupSize;
    qsizetype start = 0;
    for (qsizetype group = 0; group < groups; ++group) {
        const qsizetype size = groupSize[group];
        nextPlace[group] = start;
        start += size;
    }
    for (qsizetype i = 0; i < count; ++i)
        groupOf[i] = nextPlace[groupOf[i]]++; // each entry's group becomes its place
    return groupOfEntry;
}

void markDuplicatedBankEntries(BankEntryRecords& entries, const QList<quint64>& duplicateKeys)
{
    Q_ASSERT(duplicateKeys.size() == entries.size());
    const qsizetype count = entries.size();
    QList<std::optional<qint64>> counters(count);
    for (qsizetype i = 0; i < count; ++i)
        counters[i] = entries[i].duplicated;
    QList<qsizetype> place = bankEntryDuplicatePlaces(duplicateKeys, counters);
    if (place.isEmpty())
        return;
    for (qsizetype i = 0; i < count; ++i)
        entries[i].duplicated = counters[i];
    // Moved within the list, each swap putting one entry where it belongs: a second list of records as
    // large as the first would double the memory of a large file and fault in all its pages.
    for (qsizetype i = 0; i < count; ++i) {
        while (place[i] != i) {
            const qsizetype target = place[i];
            std::swap(entries[i], entries[target]);
            std::swap(place[i], place[target]);
        }
    }
}

namespace {

// Records let go of on a thread of their own, at least.
constexpr qsizetype releaseBatchRecords = 4096;

// References to one text's characters taken over from a run of records, given back at once.
class BankEntryTextRun
{
public:
    BankEntryTextRun() = default;
    BankEntryTextRun(const BankEntryTextRun&) = delete;
    BankEntryTextRun& operator=(const BankEntryTextRun&) = delete;
    ~BankEntryTextRun() { giveBack(); }

    // Takes the text's reference over, leaving the text null.
    void takeOver(QString& text)
    {
        QString::DataPointer& held = text.data_ptr();
        QTypedArrayData<char16_t>* const data = held.d_ptr();
        if (!data)
            return; // null, or characters without a count: nothing to give back
        if (data != data_) {
            giveBack();
            data_ = data;
        }
        ++count_;
        // The text's pointer is moved into storage that is never destroyed: its reference is counted in
        // the run instead.
        alignas(QString::DataPointer) unsigned char storage[sizeof(QString::DataPointer)];
        held.swap(*new (storage) QString::DataPointer());
    }

private:
    void giveBack()
    {
        if (count_ > 0 && data_->ref_.fetchAndSubOrdered(count_) == count_)
            QTypedArrayData<char16_t>::deallocate(data_);
        data_ = nullptr;
        count_ = 0;
    }

    QTypedArrayData<char16_t>* data_ = nullptr;
    int count_ = 0;
};

// The texts of a record, each with a run of its own: neighbouring records share them field by field.
constexpr QString BankEntryRecord::*bankEntryTexts[] = {
    &BankEntryRecord::currency,     &BankEntryRecord::text,
    &BankEntryRecord::detailedText, &BankEntryRecord::account,
    &BankEntryRecord::iban,         &BankEntryRecord::fileName,
    &BankEntryRecord::bank,         &BankEntryRecord::attachementName,
    &BankEntryRecord::ntryRef,      &BankEntryRecord::pmtInfId,
    &BankEntryRecord::msgId,        &BankEntryRecord::endToEndId,
    &BankEntryRecord::acctSvcrRef,
};

} // namespace

void releaseBankEntryRecords(BankEntryRecords& entries, int threadCount)
{
    // The list is its storage pointer and nothing else (a standard-layout class whose only member is
    // that pointer, so both have one address): its records can be let go of here on several threads,
    // and the storage then without them.
    static_assert(std::is_standard_layout_v<BankEntryRecords> &&
                  sizeof(BankEntryRecords) == sizeof(QArrayDataPointer<BankEntryRecord>));
    QArrayDataPointer<BankEntryRecord>& list =
        *reinterpret_cast<QArrayDataPointer<BankEntryRecord>*>(&entries);
    const qsizetype count = list.size;
    if (!list.needsDetach() && count >= 2 * releaseBatchRecords) {
        BankEntryRecord* const records = list.data();
        const int batches = statementBatchCount(count, releaseBatchRecords, threadCount);
        runStatementBatches(batches, [&](int batch) {
            BankEntryTextRun runs[std::size(bankEntryTexts)];
            for (qsizetype i = count * batch / batches, end = count * (batch + 1) / batches; i < end; ++i) {
                BankEntryRecord& record = records[i];
                for (size_t field = 0; field < std::size(bankEntryTexts); ++field)
                    runs[field].takeOver(record.*bankEntryTexts[field]);
                record.~BankEntryRecord();
            }
        });
        // Every record is gone: the storage goes without them.
        list.size = 0;
    }
    entries = BankEntryRecords();
}
