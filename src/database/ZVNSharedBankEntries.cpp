#include "database/ZVNSharedBankEntries.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/MyAccount.h"
#include "platform/FlatHashMap.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/LargePageAllocator.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>

namespace {

ZVNSharedBankEntries::DataProvider& sharedBankEntriesDataProvider()
{
    static ZVNSharedBankEntries::DataProvider provider;
    return provider;
}

// The attributes of the index, each with how its value is read from an entry.
enum SharedBankEntriesAttribute {
    SBEAmount,
    SBECurrency,
    SBEBalance,
    SBEDate,
    SBEDateValue,
    SBEDateOfUpdate,
    SBEAccount,
    SBEIban,
    SBEUID,
    SBEQuarter,
    SBEYear,
    SBEMonth,
    SBEFileName,
    SBEFile,
    SBEAttributeCount,
    SBEWords = SBEAttributeCount // the words of the booking text, filed after the attributes
};

// The value's plain text without trailing zeros ("-4", "0.05", "1000"). Every entry is filed under its
// amount and balance: a mantissa of 64 bits (any amount) is written in one buffer with 64-bit arithmetic,
// larger ones go through the 128-bit general form, which gives the same text.
QString sharedBankEntriesDecimalKey(const std::optional<Decimal>& value)
{
    if (!value)
        return QString(u""_qs);
    if (value->isNaN() || value->mantissa() > std::numeric_limits<uint64_t>::max())
        return value->compacted().toString();
    uint64_t mantissa = uint64_t(value->mantissa());
    if (mantissa == 0)
        return QStringLiteral("0");
    int exponent = value->exponent();
    while (mantissa % 10 == 0 && exponent < Decimal::maxExponent) {
        mantissa /= 10;
        ++exponent;
    }
    char digits[20];
    int count = 0;
    for (; mantissa != 0; mantissa /= 10)
        digits[count++] = char('0' + mantissa % 10);
    // Sign, "0." and up to 128 zeros, 20 digits: within the buffer.
    char text[160];
    int length = 0;
    if (value->isNegative())
        text[length++] = '-';
    const int fraction = -exponent;
    if (fraction <= 0) {
        while (count > 0)
            text[length++] = digits[--count];
        for (int i = 0; i < exponent; ++i)
            text[length++] = '0';
    } else if (count > fraction) {
        while (count > fraction)
            text[length++] = digits[--count];
        text[length++] = '.';
        while (count > 0)
            text[length++] = digits[--count];
    } else {
        text[length++] = '0';
        text[length++] = '.';
        for (int i = count; i < fraction; ++i)
            text[length++] = '0';
        while (count > 0)
            text[length++] = digits[--count];
    }
    return QString::fromLatin1(text, length);
}

// A moment by its local day and time of day. Taken from the local fields directly: converting every
// entry's dates to seconds since the epoch asks the C library for the time zone each time, which was most
// of the time spent loading a large store.
QString sharedBankEntriesDateKey(const QDateTime& value)
{
    if (!value.isValid())
        return QString(u""_qs);
    const QDateTime local = value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
    return QString::number(local.date().toJulianDay()) + u':' +
           QString::number(local.time().msecsSinceStartOfDay());
}

QString sharedBankEntriesTextKey(const QString& value)
{
    return value.isNull() ? QString(u""_qs) : value;
}

// The value an entry is filed under for an attribute; the empty text for an absent value.
QString sharedBankEntriesKeyOf(const ZVNBankEntry& entry, int attribute)
{
    const BankEntryRecord& r = entry.record();
    switch (attribute) {
    case SBEAmount:
        return sharedBankEntriesDecimalKey(r.amount);
    case SBECurrency:
        return sharedBankEntriesTextKey(r.currency);
    case SBEBalance:
        return sharedBankEntriesDecimalKey(r.balance);
    case SBEDate:
        return sharedBankEntriesDateKey(r.date);
    case SBEDateValue:
        return sharedBankEntriesDateKey(r.dateValue);
    case SBEDateOfUpdate:
        return sharedBankEntriesDateKey(r.dateOfUpdate);
    case SBEAccount:
        return sharedBankEntriesTextKey(r.account);
    case SBEIban:
        return sharedBankEntriesTextKey(r.iban);
    case SBEUID:
        return sharedBankEntriesTextKey(entry.uID());
    case SBEQuarter:
        return entry.bankEntryQuarter();
    case SBEYear:
        return entry.bankEntryYear();
    case SBEMonth:
        return entry.bankEntryMonth();
    case SBEFileName:
        return sharedBankEntriesTextKey(r.fileName);
    case SBEFile:
        return sharedBankEntriesTextKey(entry.file());
    default:
        return QString(u""_qs);
    }
}

// Files entries under one attribute (or the words of their booking text). Entries of a store share few
// distinct days, periods and booking texts: the key text of each is made once per filing pass.
class SharedBankEntriesFiler
{
public:
    using Values = ZVNSharedBankEntries::ValueIndex;
    explicit SharedBankEntriesFiler(int attribute) : attribute_(attribute) {}

    void file(ZVNBankEntry* entry, Values& values)
    {
        if (attribute_ == SBEWords) {
            for (const QString& word : wordsOf(entry->record().text))
                values[word].push_back(entry);
            return;
        }
        values[keyOf(*entry)].push_back(entry);
    }

private:
    QString keyOf(const ZVNBankEntry& entry)
    {
        const BankEntryRecord& r = entry.record();
        switch (attribute_) {
        case SBEDate:
            return dateKey(r.date);
        case SBEDateValue:
            return dateKey(r.dateValue);
        case SBEDateOfUpdate:
            return dateKey(r.dateOfUpdate);
        case SBEQuarter:
        case SBEYear:
        case SBEMonth: {
            const QDate day = r.date.isValid() ? r.date.date() : QDate::currentDate();
            const int period = attribute_ == SBEYear ? day.year() : day.month();
            const auto found = periods_.constFind(period);
            if (found != periods_.constEnd())
                return *found;
            return *periods_.insert(period, sharedBankEntriesKeyOf(entry, attribute_));
        }
        default:
            return sharedBankEntriesKeyOf(entry, attribute_);
        }
    }
    QString dateKey(const QDateTime& value)
    {
        // Local dates are taken by their fields, which decide the key; others are converted as the key does.
        if (!value.isValid() || value.timeSpec() != Qt::LocalTime)
            return sharedBankEntriesDateKey(value);
        const qint64 moment = value.date().toJulianDay() * 86400000 + value.time().msecsSinceStartOfDay();
        const auto found = dates_.constFind(moment);
        if (found != dates_.constEnd())
            return *found;
        return *dates_.insert(moment, sharedBankEntriesDateKey(value));
    }
    const QStringList& wordsOf(const QString& text)
    {
        const auto found = words_.constFind(text);
        if (found != words_.constEnd())
            return *found;
        // Short words say nothing; a word repeated in one text is filed once.
        QStringList words;
        for (const QString& word : text.split(QLatin1Char(' '))) {
            if (word.size() > 2 && !words.contains(word))
                words.append(word);
        }
        return *words_.insert(text, words);
    }

    int attribute_;
    QHash<qint64, QString> dates_;
    QHash<int, QString> periods_;
    QHash<QString, QStringList> words_;
};

// Where an entry keeps what an attribute's key is made from (the booking date for the periods), and the
// text member it is, if it is one.
std::pair<const void*, const QString*> sharedBankEntriesFieldOf(const ZVNBankEntry& entry, int attribute)
{
    const BankEntryRecord& r = entry.record();
    switch (attribute) {
    case SBEAmount:
        return {&r.amount, nullptr};
    case SBEBalance:
        return {&r.balance, nullptr};
    case SBEDateValue:
        return {&r.dateValue, nullptr};
    case SBEDateOfUpdate:
        return {&r.dateOfUpdate, nullptr};
    case SBECurrency:
        return {&r.currency, &r.currency};
    case SBEAccount:
        return {&r.account, &r.account};
    case SBEIban:
        return {&r.iban, &r.iban};
    case SBEFileName:
        return {&r.fileName, &r.fileName};
    case SBEWords:
        return {&r.text, &r.text};
    case SBEUID:
    case SBEFile:
        // The entry's own members, just past its record (a hint only: were they elsewhere, only the
        // early request would be lost).
        return {reinterpret_cast<const char*>(&r) + sizeof(BankEntryRecord), nullptr};
    default:
        return {&r.date, nullptr};
    }
}

// Files the entries, in the order they were indexed, under one attribute (or the words) into `values`, one
// entry at a time: for an index that holds values already, and for the attributes of about one value per
// entry (amounts, balances, identifiers), where a value is not seen again.
void sharedBankEntriesFileEachAttribute(int attribute, const std::vector<ZVNBankEntry*>& entries,
                                    SharedBankEntriesFiler::Values& values)
{
    SharedBankEntriesFiler filer(attribute);
    // Each entry lies in its own block, and a text in another: the member of the entry some places ahead
    // and the characters of the text of one half as far are asked for early, so that the waits for memory
    // overlap instead of adding up.
    constexpr size_t kAhead = 8;
    const auto file = [&](size_t i) {
        if (i + kAhead < entries.size())
            __builtin_prefetch(sharedBankEntriesFieldOf(*entries[i + kAhead], attribute).first);
        if (i + kAhead / 2 < entries.size()) {
            if (const QString* text = sharedBankEntriesFieldOf(*entries[i + kAhead / 2], attribute).second)
                __builtin_prefetch(text->constData());
        }
        filer.file(entries[i], values);
    };
    // Amounts, balances and identifiers have about one value per entry: once the first entries show it, the
    // table is made large enough at once instead of growing through every doubling.
    constexpr size_t kSample = 4096;
    const size_t sampled = values.isEmpty() ? std::min(entries.size(), kSample) : 0;
    for (size_t i = 0; i < sampled; ++i)
        file(i);
    if (sampled == kSample && size_t(values.size()) > sampled / 2)
        values.reserve(qsizetype(entries.size()));
    for (size_t i = sampled; i < entries.size(); ++i)
        file(i);
}

// Files all entries under one attribute (or the words) into an empty index. Entries share their day, account,
// file or period with many others: a value is known again by what it is made of - a text by where its
// characters lie, a moment by its local day and time, a period by its number - so that its key text is
// made and hashed once per value, not once per entry. The entries are numbered by value first and filed
// in one go, each value's in the order they were indexed. The index receives its values in the order they
// first occur, growing as it did when filed entry by entry: it walks them in the same order (the archive
// writes them in that order).
bool sharedBankEntriesHasValuePerEntry(int attribute)
{
    return attribute == SBEAmount || attribute == SBEBalance || attribute == SBEUID;
}

class SharedBankEntriesBulkFiler
{
public:
    SharedBankEntriesBulkFiler(int attribute, size_t count) : attribute_(attribute)
    {
        groups_.reserve(attribute == SBEWords ? count * 3 : count);
        if (attribute == SBEWords)
            positions_.reserve(count * 3);
    }

    void file(size_t position, const ZVNBankEntry& entry)
    {
        if (position == kSample) {
            groupsAtSample_ = keys_.size();
            // Texts made afresh for every entry (each in a place of its own) are not known again by their
            // place: once the first entries show far more places than values, the texts are hashed alone.
            byPlace_ = byValue_.size() <= kSample / 2 || byValue_.size() <= keys_.size() * 4;
        }
        const BankEntryRecord& r = entry.record();
        switch (attribute_) {
        case SBEDate:
        case SBEDateValue:
        case SBEDateOfUpdate:
            fileUnder(position, groupOfDate(attribute_ == SBEDate        ? r.date
                                            : attribute_ == SBEDateValue ? r.dateValue
                                                                         : r.dateOfUpdate));
            return;
        case SBECurrency:
        case SBEAccount:
        case SBEIban:
        case SBEFileName:
            fileUnder(position, groupOfField(attribute_ == SBECurrency  ? r.currency
                                             : attribute_ == SBEAccount ? r.account
                                             : attribute_ == SBEIban    ? r.iban
                                                                        : r.fileName));
            return;
        case SBEFile:
            fileUnder(position, groupOfField(entry.file()));
            return;
        case SBEQuarter:
        case SBEYear:
        case SBEMonth: {
            // The same period numbers as the entry-by-entry filer, which decide the key.
            const QDate day = r.date.isValid() ? r.date.date() : QDate::currentDate();
            const int period = attribute_ == SBEYear ? day.year() : day.month();
            const auto [group, added] = byValue_.insert(uint64_t(uint32_t(period)), uint32_t(keys_.size()));
            if (added)
                *group = groupOfText(sharedBankEntriesKeyOf(entry, attribute_));
            fileUnder(position, *group);
            return;
        }
        case SBEWords:
            for (const uint32_t word : wordsOf(r.text))
                fileUnder(position, word);
            return;
        default: // amounts, balances, identifiers: a value per entry, nothing to know again
            fileUnder(position, groupOfText(sharedBankEntriesKeyOf(entry, attribute_)));
        }
    }

    void finish(const std::vector<ZVNBankEntry*>& entries, ZVNSharedBankEntries::ValueIndex& values)
    {
        Q_ASSERT(values.isEmpty());
        if (entries.size() <= kSample)
            groupsAtSample_ = keys_.size();
        // Each value's entries gathered in a block of their own, in the order they were filed, each block
        // sized at once.
        std::vector<uint32_t> counts(keys_.size(), 0);
        for (const uint32_t group : groups_)
            ++counts[group];
        std::vector<ZVNSharedBankEntries::Members> members(keys_.size());
        for (size_t g = 0; g < members.size(); ++g)
            members[g].reserve(counts[g]);
        counts = {};
        // Every attribute but the words files each entry once, in position order.
        const bool positioned = !positions_.empty();
        for (size_t i = 0; i < groups_.size(); ++i)
            members[groups_[i]].push_back(entries[positioned ? positions_[i] : i]);
        groups_ = {};
        positions_ = {};
        // The entry-by-entry filer made the index large enough at once when the first entries showed about
        // one value per entry; the index must grow the same way to walk its values in the same order.
        const bool reserves = entries.size() >= kSample && groupsAtSample_ > kSample / 2;
        for (size_t g = 0; g <= keys_.size(); ++g) {
            if (reserves && g == groupsAtSample_)
                values.reserve(qsizetype(entries.size()));
            if (g == keys_.size())
                break;
            values[std::move(keys_[g])] = std::move(members[g]);
        }
        keys_.clear();
    }

private:
    static constexpr size_t kSample = 4096;

    void fileUnder(size_t position, uint32_t group)
    {
        groups_.push_back(group);
        if (attribute_ == SBEWords)
            positions_.push_back(uint32_t(position));
    }
    uint32_t groupOfText(const QString& key)
    {
        const auto [group, added] = byText_.insert(key, uint32_t(keys_.size()));
        if (added)
            keys_.push_back(key);
        return *group;
    }
    // A text by where its characters lie and its length (equal places hold equal texts while the entries
    // hold them); else by the text.
    static std::optional<uint64_t> placeOf(const QString& text)
    {
        const uint64_t at = uint64_t(reinterpret_cast<uintptr_t>(text.constData()));
        if (at >> 48 || text.size() >= (qsizetype(1) << 15))
            return std::nullopt;
        return at | uint64_t(text.size()) << 48;
    }
    uint32_t groupOfField(const QString& text)
    {
        const std::optional<uint64_t> place = byPlace_ ? placeOf(text) : std::nullopt;
        if (!place)
            return groupOfText(sharedBankEntriesTextKey(text));
        const auto [group, added] = byValue_.insert(*place, uint32_t(keys_.size()));
        if (added)
            *group = groupOfText(sharedBankEntriesTextKey(text));
        return *group;
    }
    uint32_t groupOfDate(const QDateTime& value)
    {
        // Local moments by their fields, which decide the key; others are converted as the key does.
        if (!value.isValid() || value.timeSpec() != Qt::LocalTime)
            return groupOfText(sharedBankEntriesDateKey(value));
        const qint64 moment = value.date().toJulianDay() * 86400000 + value.time().msecsSinceStartOfDay();
        const auto [group, added] = byValue_.insert(uint64_t(moment), uint32_t(keys_.size()));
        if (added)
            *group = groupOfText(sharedBankEntriesDateKey(value));
        return *group;
    }
    // The words of a booking text (three characters or more, each once), as values.
    std::span<const uint32_t> wordsOf(const QString& text)
    {
        const std::optional<uint64_t> place = byPlace_ ? placeOf(text) : std::nullopt;
        uint32_t* known = place ? byValue_.find(*place) : nullptr;
        if (!known) {
            const auto [byText, added] = wordsByText_.insert(text, uint32_t(wordLists_.size()));
            if (added) {
                std::vector<uint32_t> words;
                QStringList seen;
                for (const QString& word : text.split(QLatin1Char(' '))) {
                    if (word.size() > 2 && !seen.contains(word)) {
                        seen.append(word);
                        words.push_back(groupOfText(word));
                    }
                }
                wordLists_.push_back(std::move(words));
            }
            known = byText;
            if (place)
                byValue_.insert(*place, *byText);
        }
        return wordLists_[*known];
    }

    int attribute_;
    size_t groupsAtSample_ = 0;
    bool byPlace_ = true; // texts known again by their place first
    std::vector<QString> keys_;                    // by value, in the order first filed
    std::vector<uint32_t> groups_;    // the value of each filing, in filing order
    std::vector<uint32_t> positions_; // the entry of each filing, for the words (others: one per entry)
    FlatHashMap<QString, uint32_t> byText_;
    FlatHashMap<uint64_t, uint32_t> byValue_;       // texts' places, moments, periods; booking texts' lists
    FlatHashMap<QString, uint32_t> wordsByText_;
    std::vector<std::vector<uint32_t>> wordLists_;
};

// Files the entries, in the order they were indexed, under each attribute (or the words) of `numbers` into
// its index in `values`, walking the entries once: each entry lies in its own block, and its fields are
// read for all attributes while it is at hand.
void sharedBankEntriesFileAttributes(std::span<const int> numbers, const std::vector<ZVNBankEntry*>& entries,
                                     std::span<ZVNSharedBankEntries::ValueIndex* const> values)
{
    std::vector<SharedBankEntriesBulkFiler> filers;
    std::vector<size_t> bulk;
    for (size_t a = 0; a < numbers.size(); ++a) {
        if (values[a]->isEmpty() && !sharedBankEntriesHasValuePerEntry(numbers[a])) {
            filers.emplace_back(numbers[a], entries.size());
            bulk.push_back(a);
        } else {
            sharedBankEntriesFileEachAttribute(numbers[a], entries, *values[a]);
        }
    }
    if (filers.empty())
        return;
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i + kAhead < entries.size())
            __builtin_prefetch(&entries[i + kAhead]->record());
        for (SharedBankEntriesBulkFiler& filer : filers)
            filer.file(i, *entries[i]);
    }
    for (size_t f = 0; f < filers.size(); ++f)
        filers[f].finish(entries, *values[bulk[f]]);
}

void sharedBankEntriesFileAttribute(int attribute, const std::vector<ZVNBankEntry*>& entries,
                                    ZVNSharedBankEntries::ValueIndex& values)
{
    ZVNSharedBankEntries::ValueIndex* const into[] = {&values};
    sharedBankEntriesFileAttributes(std::span(&attribute, 1), entries, into);
}

// Files several attributes on the archiver's threads: each attribute of about one value per entry on its own,
// the others in three shares that walk the entries once each: the words, the moments and periods, the texts.
// The threads take the tasks in turn, the longest first (the texts, the identifiers, the amounts), so that
// the short ones at the end even out the threads' shares.
void sharedBankEntriesFileAttributesConcurrently(std::span<const int> numbers,
                                                 const std::vector<ZVNBankEntry*>& entries,
                                                 std::span<ZVNSharedBankEntries::ValueIndex* const> values)
{
    struct Task
    {
        std::vector<int> numbers;
        std::vector<ZVNSharedBankEntries::ValueIndex*> values;
    };
    enum { Texts, Identifiers, Amounts, Moments, Balances, Words, TaskCount };
    std::vector<Task> tasks(TaskCount);
    for (size_t a = 0; a < numbers.size(); ++a) {
        const int n = numbers[a];
        Task& task = tasks[n == SBEWords      ? Words
                           : n == SBEUID      ? Identifiers
                           : n == SBEAmount   ? Amounts
                           : n == SBEBalance  ? Balances
                           : n == SBEDate || n == SBEDateValue || n == SBEDateOfUpdate || n == SBEQuarter ||
                                   n == SBEYear || n == SBEMonth
                               ? Moments
                               : Texts];
        task.numbers.push_back(n);
        task.values.push_back(values[a]);
    }
    std::erase_if(tasks, [](const Task& task) { return task.numbers.empty(); });
    KeyedArchiver::runConcurrently(tasks.size(), [&](size_t t) {
        sharedBankEntriesFileAttributes(tasks[t].numbers, entries, tasks[t].values);
    });
}

int sharedBankEntriesAttributeNumber(const QString& attribute)
{
    const qsizetype found = ZVNSharedBankEntries::attributes().indexOf(attribute);
    return found < 0 ? -1 : int(found);
}

// The typed value an index key stands for, as the archive writes it.
ArchiveValue sharedBankEntriesArchiveKey(const ZVNBankEntry& entry, int attribute, const QString& key)
{
    const BankEntryRecord& r = entry.record();
    switch (attribute) {
    case SBEAmount:
        return r.amount ? ArchiveValue(*r.amount) : ArchiveValue(QString(u""_qs));
    case SBEBalance:
        return r.balance ? ArchiveValue(*r.balance) : ArchiveValue(QString(u""_qs));
    case SBEDate:
        return r.date.isValid() ? ArchiveValue::fromDateTime(r.date) : ArchiveValue(QString(u""_qs));
    case SBEDateValue:
        return r.dateValue.isValid() ? ArchiveValue::fromDateTime(r.dateValue)
                                     : ArchiveValue(QString(u""_qs));
    case SBEDateOfUpdate:
        return r.dateOfUpdate.isValid() ? ArchiveValue::fromDateTime(r.dateOfUpdate)
                                        : ArchiveValue(QString(u""_qs));
    default:
        return ArchiveValue(key);
    }
}

bool sharedBankEntriesOrder(const ZVNBankEntry* a, const ZVNBankEntry* b)
{
    return a->compare(*b) < 0;
}

std::vector<ZVNBankEntry*> sharedBankEntriesUnion(std::span<ZVNBankEntry* const> a,
                                                  std::span<ZVNBankEntry* const> b)
{
    std::vector<ZVNBankEntry*> result(a.begin(), a.end());
    if (b.empty())
        return result;
    QSet<const ZVNBankEntry*> seen(a.begin(), a.end());
    for (ZVNBankEntry* entry : b) {
        if (!seen.contains(entry)) {
            seen.insert(entry);
            result.push_back(entry);
        }
    }
    return result;
}

const QString& sharedBankEntriesAll()
{
    static const QString all = QStringLiteral("all");
    return all;
}

// Sorts pairs by their hash, pairs of equal hashes kept in their order (as std::stable_sort would), digit by
// digit from the lowest: a few passes over the pairs instead of a comparison sort's many.
template <typename Pairs> void sharedBankEntriesStableSortByHash(Pairs& pairs)
{
    constexpr int kBits = 11;
    constexpr size_t kDigits = size_t(1) << kBits;
    Pairs other(pairs.size());
    std::vector<uint32_t> counts(kDigits);
    for (int shift = 0; shift < int(sizeof(size_t) * 8); shift += kBits) {
        const auto digitOf = [shift](const auto& pair) { return size_t(pair.first >> shift) & (kDigits - 1); };
        std::fill(counts.begin(), counts.end(), 0);
        for (const auto& pair : pairs)
            ++counts[digitOf(pair)];
        uint32_t sum = 0;
        for (uint32_t& count : counts)
            sum += std::exchange(count, sum);
        for (const auto& pair : pairs)
            other[counts[digitOf(pair)]++] = pair;
        pairs.swap(other);
    }
}

// Attributes with at most this many values have their keys written before the entries (dates, periods,
// accounts, files: entries share them); the keys of the others (amounts, balances, uIDs) are written with the
// first entry filed under them, where they are found again instead of being written twice.
constexpr qsizetype kSharedBankEntriesFewValues = 20000;

// Writing the store's entries and its index on several threads. The entries are encoded in parts of the
// archive, each with the index keys whose first entry it holds; then the index's sets, which refer to the
// entries by the UIDs they were given, in parts again. The parts join in order, so the archive holds the
// same graph as if written one object after another: one object per entry, referred to from the set and
// from the index alike.
struct SharedBankEntriesArchivePlan
{
    struct Group
    {
        int attribute;
        bool few;
        const QString* key;
        const ZVNSharedBankEntries::Members* members;
    };
    // The arrays are large and filled once: on huge pages, they cost a few page faults instead of thousands.
    template <typename T> using Array = std::vector<T, LargePageAllocator<T>>;

    // The joined UID of each entry by its address, asked for every member of the index's sets (some fifteen
    // per entry, in no order the table's memory follows). Each look-up is a wait for memory: the slots of
    // members a few places ahead are asked for early, so that the waits overlap instead of adding up.
    class UidsByEntry
    {
    public:
        void fill(const Array<ZVNBankEntry*>& entries, const Array<uint64_t>& uids)
        {
            size_t capacity = 16;
            while (capacity < entries.size() * 2)
                capacity *= 2;
            slots_.assign(capacity, Slot{});
            mask_ = capacity - 1;
            for (size_t i = 0; i < entries.size(); ++i) {
                size_t at = slotOf(entries[i]);
                while (slots_[at].entry && slots_[at].entry != entries[i])
                    at = (at + 1) & mask_;
                slots_[at] = {entries[i], uids[i]};
            }
        }
        void prefetch(const ZVNBankEntry* entry) const { __builtin_prefetch(&slots_[slotOf(entry)]); }
        // 0 for an entry that was not written (every indexed entry is).
        uint64_t uidOf(const ZVNBankEntry* entry) const
        {
            for (size_t at = slotOf(entry);; at = (at + 1) & mask_) {
                if (slots_[at].entry == entry)
                    return slots_[at].uid;
                if (!slots_[at].entry)
                    return 0;
            }
        }

    private:
        struct Slot
        {
            const ZVNBankEntry* entry = nullptr;
            uint64_t uid = 0;
        };
        size_t slotOf(const ZVNBankEntry* entry) const
        {
            // Addresses of heap blocks differ in their middle bits: mixed, they spread over the table.
            uint64_t x = uint64_t(reinterpret_cast<uintptr_t>(entry));
            x = (x ^ (x >> 31)) * 0x9E3779B97F4A7C15ull;
            return size_t(x ^ (x >> 29)) & mask_;
        }
        Array<Slot> slots_;
        size_t mask_ = 0;
    };

    Array<ZVNBankEntry*> entries;
    FlatHashMap<const void*, uint32_t> positions;
    Array<Group> groups;
    Array<uint64_t> entryUids, keyUids, setUids;
    UidsByEntry uidsByEntry;

    void add(ZVNBankEntry* entry)
    {
        if (positions.insert(entry, uint32_t(entries.size())).second)
            entries.push_back(entry);
    }
    ArchiveValue keyOf(const Group& group) const
    {
        return group.attribute < SBEAttributeCount && !group.members->empty()
                   ? sharedBankEntriesArchiveKey(*group.members->front(), group.attribute, *group.key)
                   : ArchiveValue(*group.key);
    }
    static size_t partsFor(size_t count, size_t perPart)
    {
        return count == 0 ? 0 : (count + perPart - 1) / perPart;
    }

    void encode(KeyedArchiver& coder, int partSize)
    {
        const size_t threads = KeyedArchiver::encodingThreads();
        const bool sequential = partSize < 0;
        entryUids.assign(entries.size(), 0);
        keyUids.assign(groups.size(), 0);
        setUids.assign(groups.size(), 0);
        // Keys to write with the entry they were first filed with, by the entry's position. What each needs
        // is copied out of its group here, so that the threads writing the entries do not each chase it
        // through the index. Finding the first entries is itself spread over threads, in runs of groups
        // whose order is kept.
        struct KeySlot
        {
            uint32_t group;
            int attribute;
            const QString* key;
        };
        constexpr size_t kGroupsPerRun = 16384;
        std::vector<std::vector<std::pair<uint32_t, KeySlot>>> runs(partsFor(groups.size(), kGroupsPerRun));
        KeyedArchiver::runConcurrently(runs.size(), [&](size_t run) {
            const size_t end = std::min(groups.size(), (run + 1) * kGroupsPerRun);
            // The member lists, then their first members, of groups some places ahead are asked for early.
            constexpr size_t kAhead = 8;
            for (size_t g = run * kGroupsPerRun; g < end; ++g) {
                if (g + 2 * kAhead < end)
                    __builtin_prefetch(groups[g + 2 * kAhead].members);
                if (g + kAhead < end && !groups[g + kAhead].few)
                    __builtin_prefetch(groups[g + kAhead].members->data());
                const Group& group = groups[g];
                if (!group.few && !group.members->empty())
                    runs[run].push_back(
                        {*positions.find(group.members->front()), {uint32_t(g), group.attribute, group.key}});
            }
        });
        Array<uint32_t> keysFrom(entries.size() + 1, 0);
        for (const auto& run : runs)
            for (const auto& [position, slot] : run)
                ++keysFrom[position + 1];
        for (size_t i = 1; i < keysFrom.size(); ++i)
            keysFrom[i] += keysFrom[i - 1];
        Array<KeySlot> keysByEntry(keysFrom.back());
        {
            Array<uint32_t> next(keysFrom.begin(), keysFrom.end() - 1);
            for (const auto& run : runs)
                for (const auto& [position, slot] : run)
                    keysByEntry[next[position]++] = slot;
        }
        runs.clear();
        // Written first and found by every part: the classes, an entry (its class, keys and common values)
        // and the keys of the attributes of few values.
        coder.shareClass(QStringLiteral("NSMutableSet"));
        coder.shareClass(QStringLiteral("NSMutableDictionary"));
        const auto encodeEntry = [&](KeyedArchiver& to, size_t i) {
            // Each entry is met here for the first time in the save: while this one is written, the objects
            // of those some places ahead are asked for, then the characters of the longer texts of nearer
            // ones (read from their objects, which have come in by then).
            constexpr size_t kObjectsAhead = 8, kTextsAhead = 4;
            if (i + kObjectsAhead < entries.size()) {
                const auto* object = reinterpret_cast<const char*>(entries[i + kObjectsAhead]);
                for (size_t at = 0; at < sizeof(ZVNBankEntry); at += 64)
                    __builtin_prefetch(object + at);
            }
            if (i + kTextsAhead < entries.size()) {
                const BankEntryRecord& ahead = entries[i + kTextsAhead]->record();
                for (const QString* text :
                     {&ahead.detailedText, &ahead.account, &ahead.fileName, &ahead.acctSvcrRef})
                    __builtin_prefetch(text->constData());
            }
            const ZVNBankEntry& entry = *entries[i];
            entryUids[i] = to.encodedReference(ArchiveValue(entries[i]->shared_from_this()));
            for (uint32_t k = keysFrom[i]; k < keysFrom[i + 1]; ++k) {
                const KeySlot& slot = keysByEntry[k];
                keyUids[slot.group] =
                    to.encodedReference(slot.attribute < SBEAttributeCount
                                            ? sharedBankEntriesArchiveKey(entry, slot.attribute, *slot.key)
                                            : ArchiveValue(*slot.key));
            }
        };
        if (!entries.empty())
            encodeEntry(coder, 0);
        std::vector<uint64_t> sharedKeys;
        for (size_t g = 0; g < groups.size(); ++g) {
            if (groups[g].few || groups[g].members->empty()) {
                keyUids[g] = coder.encodedReference(keyOf(groups[g]));
                sharedKeys.push_back(keyUids[g]);
            }
        }
        // Every part refers to these keys (dates, accounts, files): the references too are written once.
        coder.shareReferences(sharedKeys);

        // The entries, in parts of consecutive positions.
        const size_t rest = entries.empty() ? 0 : entries.size() - 1;
        const size_t perPart =
            partSize > 0 ? size_t(partSize) : std::max<size_t>(2048, rest / (4 * threads) + 1);
        auto parts = coder.parts(sequential ? 0 : partsFor(rest, perPart), std::min(rest, perPart) * 600);
        for (size_t i = 0; sequential && i < rest; ++i)
            encodeEntry(coder, i + 1);
        KeyedArchiver::runConcurrently(parts.size(), [&](size_t p) {
            const size_t end = std::min(rest, (p + 1) * perPart);
            for (size_t i = p * perPart; i < end; ++i)
                encodeEntry(*parts[p], i + 1);
        });
        coder.joinParts(parts);
        for (size_t p = 0; p < parts.size(); ++p) {
            const size_t end = std::min(rest, (p + 1) * perPart);
            for (size_t i = p * perPart; i < end; ++i) {
                entryUids[i + 1] = parts[p]->joinedReference(entryUids[i + 1]);
                for (uint32_t k = keysFrom[i + 1]; k < keysFrom[i + 2]; ++k)
                    keyUids[keysByEntry[k].group] = parts[p]->joinedReference(keyUids[keysByEntry[k].group]);
            }
        }
        parts.clear();
        coder.shareReferences(entryUids);

        // The index's sets, in parts of about equal numbers of members.
        std::vector<size_t> firstGroups{0};
        size_t weight = 0, total = 0;
        for (const Group& group : groups)
            total += group.members->size() + 4;
        const size_t perSets =
            partSize > 0 ? size_t(partSize) * 4 : std::max<size_t>(8192, total / (4 * threads) + 1);
        for (size_t g = 0; g < groups.size(); ++g) {
            weight += groups[g].members->size() + 4;
            if (weight >= perSets && g + 1 < groups.size()) {
                firstGroups.push_back(g + 1);
                weight = 0;
            }
        }
        firstGroups.push_back(groups.size());
        uidsByEntry.fill(entries, entryUids);
        const QString setClass = QStringLiteral("NSMutableSet");
        const auto encodeSets = [&](KeyedArchiver& to, size_t first, size_t end) {
            // Most sets hold one entry (amounts, balances, identifiers): what the sets a few places ahead
            // need (their member lists, their first members' slots, then where the writer finds those
            // members' references) is asked for while this one is written. Within a large set, the slots
            // of members further on, and the references of all before the set is written.
            constexpr size_t kAhead = 8;
            const auto membersOf = [&](size_t g) -> const ZVNSharedBankEntries::Members& {
                return *groups[g].members;
            };
            std::vector<uint64_t> members;
            for (size_t g = first; g < end; ++g) {
                if (g + 3 * kAhead < end)
                    __builtin_prefetch(groups[g + 3 * kAhead].members);
                if (g + 2 * kAhead < end)
                    __builtin_prefetch(membersOf(g + 2 * kAhead).data());
                if (g + kAhead < end && !membersOf(g + kAhead).empty())
                    uidsByEntry.prefetch(membersOf(g + kAhead).front());
                if (g + kAhead / 2 < end && !membersOf(g + kAhead / 2).empty())
                    to.prefetchReference(uidsByEntry.uidOf(membersOf(g + kAhead / 2).front()));
                const std::span<ZVNBankEntry* const> of = membersOf(g);
                members.resize(of.size());
                for (size_t i = 1; i < kAhead && i < of.size(); ++i)
                    uidsByEntry.prefetch(of[i]);
                for (size_t i = 0; i < of.size(); ++i) {
                    if (i + kAhead < of.size())
                        uidsByEntry.prefetch(of[i + kAhead]);
                    members[i] = uidsByEntry.uidOf(of[i]);
                    Q_ASSERT(members[i] != 0);
                    if (i > 0)
                        to.prefetchReference(members[i]);
                }
                setUids[g] = to.encodedCollection(setClass, members);
            }
        };
        if (sequential)
            encodeSets(coder, 0, groups.size());
        parts = coder.parts(sequential || groups.empty() ? 0 : firstGroups.size() - 1,
                            std::min(total, perSets) * 16);
        KeyedArchiver::runConcurrently(
            parts.size(), [&](size_t p) { encodeSets(*parts[p], firstGroups[p], firstGroups[p + 1]); });
        coder.joinParts(parts);
        for (size_t p = 0; p < parts.size(); ++p) {
            for (size_t g = firstGroups[p]; g < firstGroups[p + 1]; ++g)
                setUids[g] = parts[p]->joinedReference(setUids[g]);
        }
    }
};

} // namespace

ZVNSharedBankEntries::ZVNSharedBankEntries() = default;
ZVNSharedBankEntries::~ZVNSharedBankEntries() = default;

// --- Creation and files ------------------------------------------------------------------------------------

QString ZVNSharedBankEntries::sharedBankEntriesPath()
{
    return sharedBankEntriesURL().toLocalFile();
}

ZVNSharedBankEntries& ZVNSharedBankEntries::sharedBankEntries()
{
    static const std::shared_ptr<ZVNSharedBankEntries> store =
        loadedOrNewBankEntries(sharedBankEntriesPath());
    return *store;
}

const ArchiveClassSet& ZVNSharedBankEntries::secureCodingClasses()
{
    static const ArchiveClassSet classes = [] {
        ArchiveClassSet set;
        set.add<ZVNSharedBankEntries>();
        set.add<ZVNBankEntry>();
        set.addFoundation({QStringLiteral("NSString"), QStringLiteral("NSMutableString"),
                           QStringLiteral("NSNumber"), QStringLiteral("NSDecimalNumber"),
                           QStringLiteral("NSDictionary"), QStringLiteral("NSMutableDictionary"),
                           QStringLiteral("NSSet"), QStringLiteral("NSMutableSet"), QStringLiteral("NSDate"),
                           QStringLiteral("NSNull")});
        return set;
    }();
    return classes;
}

const ArchiveLimits& ZVNSharedBankEntries::archiveLimits()
{
    // Hundreds of thousands of entries of some twenty values each, plus the index written beside them:
    // well inside these bounds; objects nest only a few levels (store, index, value, set, entry, value).
    static const ArchiveLimits limits{512 * 1024 * 1024, 40 * 1000 * 1000, 16};
    return limits;
}

// The statement files recorded while a store just read indexes its entries. The entries of one file share
// its name, bank and account as one text each (the archive reader decodes a stored text once), so a file
// recorded before is known by where those texts lie, without hashing them again for parsedFiles_. The
// texts are held here: a buffer found at the same place is the same text, as no held buffer is freed or
// written to while shared. Texts in other buffers take the ordinary way.
struct ZVNSharedBankEntries::ParsedFilesRecorded
{
    struct Place
    {
        const QChar* file;
        const QChar* bank;
        const QChar* account;
        bool operator==(const Place&) const = default;
    };
    struct PlaceHash
    {
        size_t operator()(const Place& p) const { return qHashMulti(0, p.file, p.bank, p.account); }
    };
    std::unordered_map<Place, std::array<QString, 3>, PlaceHash> recorded;

    static bool isOwned(const QString& text) { return text.data_ptr().isMutable(); }
    // Whether the file was recorded for the bank and account before; remembers it when not.
    bool recordedBefore(const QString& file, const QString& bank, const QString& account)
    {
        if (!isOwned(file) || !isOwned(bank) || !isOwned(account))
            return false;
        const Place place{file.constData(), bank.constData(), account.constData()};
        if (recorded.find(place) != recorded.end())
            return true;
        recorded.emplace(place, std::array<QString, 3>{file, bank, account});
        return false;
    }
};

std::shared_ptr<ZVNSharedBankEntries> ZVNSharedBankEntries::loadedBankEntries(const QString& path,
                                                                              QString* error, bool* missing)
{
    if (missing)
        *missing = false;
    QByteArray data;
    QString reason;
    SharedFileGuard::Stamp stamp;
    const auto outcome = FileReading::readAtMost(path, archiveLimits().maxBytes, &data, &reason, &stamp);
    if (outcome == FileReading::Outcome::Missing) {
        if (missing)
            *missing = true;
        if (error)
            *error = QStringLiteral("Bank entries' data at URL %1 loaded from disk was nil").arg(path);
        return nullptr;
    }
    if (outcome != FileReading::Outcome::Read) {
        if (error)
            *error = outcome == FileReading::Outcome::TooLarge
                         ? QStringLiteral("The file %1 is larger than a statement store can be.").arg(path)
                         : reason;
        return nullptr;
    }
    auto store = bankEntriesWithArchivedData(data, &reason);
    if (!store) {
        if (error)
            *error = reason;
        return nullptr;
    }
    store->path_ = path;
    store->rememberSyncedFile(stamp);
    store->checkIbans();
    return store;
}

std::shared_ptr<ZVNSharedBankEntries>
ZVNSharedBankEntries::bankEntriesWithArchivedData(const QByteArray& data, QString* error)
{
    QString reason;
    auto store = KeyedUnarchiver::unarchivedObjectOfClass<ZVNSharedBankEntries>(secureCodingClasses(), data,
                                                                                &reason, archiveLimits());
    if (!store) {
        if (error)
            *error = reason.isEmpty() ? QStringLiteral("The archive holds no statement store.") : reason;
        return nullptr;
    }
    // The stored index is not taken over: it is rebuilt from the set, so it can neither miss entries nor
    // hold entries that are not in the store. Entries of earlier editions without file name or bank were
    // reported when they were first indexed.
    store->quietIndexing_ = true;
    store->indexedOrder_.reserve(store->entries_.size());
    store->indexedEntries_.reserve(store->entries_.size());
    ParsedFilesRecorded recorded;
    store->parsedFilesRecorded_ = &recorded;
    for (const ZVNBankEntryPtr& entry : store->entries_)
        store->indexBankEntry(entry);
    store->parsedFilesRecorded_ = nullptr;
    store->quietIndexing_ = false;
    {
        std::lock_guard lock(store->indexingMutex_);
        store->hasIndexedEntries_ = !store->entries_.empty();
    }
    return store;
}

std::shared_ptr<ZVNSharedBankEntries> ZVNSharedBankEntries::loadedOrNewBankEntries(const QString& path,
                                                                                   QString* movedAsidePath)
{
    QString error;
    bool missing = false;
    auto store = loadedBankEntries(path, &error, &missing);
    if (store)
        return store;
    report(error, "+[ZVNSharedBankEntries loadedBankEntries]");
    store = std::make_shared<ZVNSharedBankEntries>();
    store->path_ = path;
    if (missing || path.isEmpty())
        return store;
    // Other users' entries and the user's flags are in the file: keep it beside under a dated name.
    const QString aside = moveUnreadableFileAside(path);
    if (!aside.isNull()) {
        if (movedAsidePath)
            *movedAsidePath = aside;
    } else {
        store->refusesSaving_ = true;
        report(QStringLiteral("The unreadable statement store %1 could not be moved aside; it is left as it "
                              "is and nothing is saved over it")
                   .arg(path),
               "+[ZVNSharedBankEntries loadedBankEntries]");
    }
    return store;
}

void ZVNSharedBankEntries::setCurrentDataProvider(DataProvider provider)
{
    sharedBankEntriesDataProvider() = std::move(provider);
}

const ZVNData* ZVNSharedBankEntries::currentData()
{
    if (const DataProvider& provider = sharedBankEntriesDataProvider())
        return provider();
    const ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument();
    return document ? &document->zvnData() : nullptr;
}

void ZVNSharedBankEntries::report(const QString& text, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(text, context);
}

QByteArray ZVNSharedBankEntries::archivedData(QString* error) const
{
    auto self = std::shared_ptr<const ZVNSharedBankEntries>(this, [](const ZVNSharedBankEntries*) {});
    return KeyedArchiver::archivedDataWithRootObject(
        ArchiveValue(std::const_pointer_cast<ZVNSharedBankEntries>(self)), error);
}

bool ZVNSharedBankEntries::save(QString* error)
{
    if (skipSaving_)
        return false;
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        report(text, "-[ZVNSharedBankEntries save]");
        return false;
    };
    if (refusesSaving_)
        return fail(QStringLiteral("The statement store is not saved: its unreadable file %1 could not be "
                                   "moved aside")
                        .arg(path_));
    if (path_.isEmpty())
        return fail(QStringLiteral("The statement store has no file to be saved to"));
    // Read, merged and written under the guard: another copy saving at the same moment waits, and what it
    // saved before is taken in instead of written over.
    const SharedFileGuard guard(path_, std::chrono::seconds(60));
    if (!guard.held())
        return fail(QStringLiteral("The statement store is not saved: %1").arg(guard.errorString()));
    QString reason;
    if (!mergeSavedFile(&reason))
        return fail(reason);
    fileEveryIndex();
    const auto writeFailed = [&fail](const QString& why) {
        return fail(
            QStringLiteral("Could not write the shared bank entries do disk, the error is:\n%1").arg(why));
    };
    auto self = std::shared_ptr<const ZVNSharedBankEntries>(this, [](const ZVNSharedBankEntries*) {});
    const auto writing = KeyedArchiver::archiveRootObjectToFileFinishingElsewhere(
        ArchiveValue(std::const_pointer_cast<ZVNSharedBankEntries>(self)), path_, nullptr, &reason);
    if (!writing)
        return writeFailed(reason);
    // What the file holds is noted while its last bytes are written and flushed on the writing thread (the
    // store is not changed meanwhile: this thread waits here); it counts once the file is in place.
    auto synced = syncedFileNow();
    if (!writing->wait(&reason))
        return writeFailed(reason);
    rememberSyncedFile(SharedFileGuard::stampOf(path_), std::move(synced));
    return true;
}

void ZVNSharedBankEntries::checkIbans()
{
    if (hasCheckedIbans_)
        return;
    bool changed = false;
    const DatabaseServicesProvider& services = DatabaseServicesProvider::current();
    for (const ZVNBankEntryPtr& entry : entries_) {
        if (!entry->iban().isEmpty() || entry->account().isNull())
            continue;
        const QString iban = services.myIBANForAccountWithAnyRepresentation(entry->account(), QString());
        if (iban.isEmpty())
            continue;
        entry->setIban(iban);
        changed = true;
    }
    hasCheckedIbans_ = true;
    if (changed)
        save();
}

QString ZVNSharedBankEntries::description() const
{
    return QStringLiteral("ZVNSharedBankEntries\nVersion:     %1\nBank entries: %2")
        .arg(version_)
        .arg(entries_.size());
}

// --- Adding ------------------------------------------------------------------------------------------------

bool ZVNSharedBankEntries::containsBankEntry(const ZVNBankEntryPtr& entry) const
{
    return entry && entries_.find(entry) != entries_.end();
}

bool ZVNSharedBankEntries::addBankEntry(const ZVNBankEntryPtr& entry)
{
    Q_ASSERT(MainThread::isMainThread() || !QCoreApplication::instance());
    if (!entry)
        return false;
    // A line of another format is matched to a camt.053 line by the account's IBAN: fill it in first.
    if (entry->iban().isEmpty() && !entry->account().isEmpty()) {
        const QString iban = DatabaseServicesProvider::current().myIBANForAccountWithAnyRepresentation(
            entry->account(), QString());
        if (!iban.isEmpty() && iban != entry->account())
            entry->setIban(iban);
    }
    return entries_.insert(entry).second;
}

void ZVNSharedBankEntries::addImportedBankEntries(const EntryList& entries)
{
    for (const ZVNBankEntryPtr& entry : entries)
        addBankEntry(entry);
    reIndexBankEntries();
    save();
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNMT94FilesHaveFinishedReloadingNotification"),
                                             this);
}

void ZVNSharedBankEntries::addBankEntriesNoIndex(const EntryList& entries)
{
    for (const ZVNBankEntryPtr& entry : entries)
        addBankEntry(entry);
    save();
}

void ZVNSharedBankEntries::handOverBankEntries(EntryList entries, std::function<void(int)> done)
{
    MainThread::post([entries = std::move(entries), done = std::move(done)] {
        ZVNSharedBankEntries& store = sharedBankEntries();
        int added = 0;
        for (const ZVNBankEntryPtr& entry : entries) {
            if (!store.addBankEntry(entry))
                continue;
            ++added;
            store.indexBankEntry(entry);
        }
        if (added > 0) {
            {
                std::lock_guard lock(store.indexingMutex_);
                store.hasIndexedEntries_ = true;
            }
            store.save();
            postAccountBalancesUpdateNotification();
        }
        if (done)
            done(added);
    });
}

void ZVNSharedBankEntries::setAllBankEntries(const EntryList& entries)
{
    entries_.clear();
    for (const ZVNBankEntryPtr& entry : entries) {
        if (entry)
            entries_.insert(entry);
    }
}

// --- Indexes
// -------------------------------------------------------------------------------------------------

const QStringList& ZVNSharedBankEntries::attributes()
{
    static const QStringList names = {QStringLiteral("amount"),        QStringLiteral("currency"),
                                      QStringLiteral("balance"),       QStringLiteral("date"),
                                      QStringLiteral("dateValue"),     QStringLiteral("dateOfUpdate"),
                                      QStringLiteral("account"),       QStringLiteral("iban"),
                                      QStringLiteral("uID"),           QStringLiteral("bankEntryQuarter"),
                                      QStringLiteral("bankEntryYear"), QStringLiteral("bankEntryMonth"),
                                      QStringLiteral("fileName"),      QStringLiteral("file")};
    return names;
}

QString ZVNSharedBankEntries::indexKey(const QVariant& value)
{
    if (!value.isValid())
        return QString(u""_qs);
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return sharedBankEntriesDecimalKey(value.value<Decimal>());
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return sharedBankEntriesDateKey(value.toDateTime());
    if (value.metaType() == QMetaType::fromType<QDate>())
        return sharedBankEntriesDateKey(value.toDate().startOfDay());
    return value.toString();
}

QString ZVNSharedBankEntries::ibanForEntry(const ZVNBankEntry& entry) const
{
    if (!entry.iban().isEmpty())
        return entry.iban();
    if (entry.account().isEmpty())
        return QString();
    return DatabaseServicesProvider::current().myIBANForAccountWithAnyRepresentation(entry.account(),
                                                                                     QString());
}

int ZVNSharedBankEntries::indexNumber(const QString& attribute)
{
    if (attribute == QLatin1String("text"))
        return SBEWords;
    return sharedBankEntriesAttributeNumber(attribute);
}

const ZVNSharedBankEntries::ValueIndex& ZVNSharedBankEntries::attributeIndex(int number) const
{
    Q_ASSERT(number >= 0 && number < kIndexCount);
    // Filed behind const at the first question: only the thread that owns the store may ask.
    Q_ASSERT(MainThread::isMainThread() || !QCoreApplication::instance());
    ValueIndex& values = index_[size_t(number)];
    if (!indexFiled_[size_t(number)]) {
        sharedBankEntriesFileAttribute(number, indexedOrder_, values);
        indexFiled_[size_t(number)] = true;
    }
    return values;
}

std::vector<int> ZVNSharedBankEntries::archivedIndexNumbers() const
{
    // Every attribute once an entry is indexed; before that only the accounts isBankAccountMatched kept.
    std::vector<int> numbers;
    for (int number = 0; number < kIndexCount; ++number) {
        if (!indexedOrder_.empty() || (number == SBEAccount && accountSlotsAdded_))
            numbers.push_back(number);
    }
    return numbers;
}

void ZVNSharedBankEntries::fileEveryIndex()
{
    Q_ASSERT(MainThread::isMainThread() || !QCoreApplication::instance());
    // The attributes shared out over threads, each into its own index; this thread waits for them all, so
    // that nothing else reaches the store meanwhile.
    std::vector<int> unfiled;
    std::vector<ValueIndex*> into;
    for (const int number : archivedIndexNumbers()) {
        if (!indexFiled_[size_t(number)]) {
            unfiled.push_back(number);
            into.push_back(&index_[size_t(number)]);
        }
    }
    sharedBankEntriesFileAttributesConcurrently(unfiled, indexedOrder_, into);
    for (const int number : unfiled)
        indexFiled_[size_t(number)] = true;
}

void ZVNSharedBankEntries::indexBankEntry(const ZVNBankEntryPtr& entry)
{
    if (!entry)
        return;
    if (!indexedEntries_.insert(entry.get(), true).second)
        return; // indexed already
    indexedOrder_.push_back(entry.get());
    const QString iban = ibanForEntry(*entry);
    if (!iban.isEmpty() && iban != entry->account() && entry->iban().isEmpty())
        entry->setIban(iban);
    // A notification read before its statement (or a statement read again) lends its references here.
    if (!lentReferences_.isEmpty())
        lendReferencesToEntry(*entry);
    // Attributes already asked for are kept up to date; the others are filed at their first use.
    for (int number = 0; number < kIndexCount; ++number) {
        if (indexFiled_[size_t(number)])
            SharedBankEntriesFiler(number).file(entry.get(), index_[size_t(number)]);
    }
    const QString& fileName = entry->record().fileName;
    const QString bank = entry->bank();
    const auto record = [&](const QString& account, const char* context) {
        if (!parsedFilesRecorded_ || !parsedFilesRecorded_->recordedBefore(fileName, bank, account))
            indexParsedFile(fileName, bank, account, context);
    };
    record(entry->record().account, "-[ZVNSharedBankEntries indexParsedFile:bank:account:]");
    // An account named by its IBAN (as most are) has its file recorded already.
    if (fileName.isNull() || bank.isNull() || entry->record().account.isNull() || iban.isNull() ||
        iban != entry->record().account)
        record(iban, "-[ZVNSharedBankEntries indexParsedFile:bank:iban:]");
}

bool ZVNSharedBankEntries::lendReferencesToEntry(ZVNBankEntry& entry) const
{
    const BankEntryRecord& record = entry.record();
    if (record.acctSvcrRef.isEmpty())
        return false;
    for (const QString& account : {record.iban, record.account}) {
        if (account.isEmpty())
            continue;
        const auto found = lentReferences_.constFind(Camt054References::keyFor(account, record.acctSvcrRef));
        if (found != lentReferences_.cend())
            return entry.takeLentReferences(*found);
    }
    return false;
}

bool ZVNSharedBankEntries::keepLentReferences(const Camt054ReferencesList& references)
{
    bool kept = false;
    for (const Camt054References& lent : references) {
        if (lent.acctSvcrRef.isEmpty() || Camt054References::normalizedAccount(lent.account).isEmpty() ||
            !lent.lendsSomething() || lentReferences_.contains(lent.key()))
            continue;
        lentReferences_.insert(lent.key(), lent);
        kept = true;
    }
    return kept;
}

int ZVNSharedBankEntries::lendCamt054References(const Camt054ReferencesList& references)
{
    if (!keepLentReferences(references))
        return 0;
    int lent = 0;
    for (const ZVNBankEntryPtr& entry : entries_)
        lent += lendReferencesToEntry(*entry) ? 1 : 0;
    save();
    if (lent > 0)
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNBankEntriesShouldBeRedisplayedNotification"));
    return lent;
}

void ZVNSharedBankEntries::indexParsedFile(const QString& fileName, const QString& bank,
                                           const QString& account, const char* context)
{
    if (fileName.isNull() || bank.isNull() || account.isNull()) {
        // One report per file and account: the entries of one statement file all lack the same value,
        // and each report saves the error log.
        if (quietIndexing_)
            return;
        const QString key = QString::fromLatin1(context) + u'\n' + fileName + u'\n' + bank + u'\n' + account;
        if (reportedMissing_.contains(key))
            return;
        reportedMissing_.insert(key);
        report(QStringLiteral("Element was nil. File: %1, Bank: %2, %3: %4")
                   .arg(fileName.isNull() ? QStringLiteral("(null)") : fileName,
                        bank.isNull() ? QStringLiteral("(null)") : bank,
                        QString::fromLatin1(
                            qstrcmp(context, "-[ZVNSharedBankEntries indexParsedFile:bank:iban:]") ? "Account"
                                                                                                   : "IBAN"),
                        account.isNull() ? QStringLiteral("(null)") : account),
               context);
        return;
    }
    parsedFiles_[bank][account].insert(fileName);
}

void ZVNSharedBankEntries::clearIndexedBankEntries()
{
    for (ValueIndex& values : index_)
        values.clear();
    indexFiled_.fill(false);
    indexedOrder_.clear();
    indexedEntries_ = {};
    accountSlotsAdded_ = false;
}

void ZVNSharedBankEntries::reIndexBankEntries()
{
    clearIndexedBankEntries();
    indexBankEntries();
}

QSet<QString> ZVNSharedBankEntries::indexBankEntriesNoNotificationGetBanksToReparse()
{
    QSet<QString> banks;
    if (shouldSkipIndexing_)
        return banks;
    const ZVNErrorsReporting::SavingDeferred oneSaveForTheWholeIndex;
    std::vector<ZVNBankEntryPtr> dropped;
    for (const ZVNBankEntryPtr& entry : entries_) {
        if (entry->hasFileOnDisk()) {
            indexBankEntry(entry);
            continue;
        }
        const QString iban = ibanForEntry(*entry);
        if (!iban.isEmpty()) {
            if (entry->iban().isEmpty())
                entry->setIban(iban);
            if (entry->hasFileOnDisk()) {
                indexBankEntry(entry);
                continue;
            }
            // The file may lie in another account folder of its bank: that bank needs re-reading.
            const QString bank = entry->bank();
            const QString bankFolder = bank.isEmpty() ? QString() : bankDownloadsFolderPath(bank, false);
            if (!bankFolder.isEmpty() && !entry->fileName().isEmpty()) {
                const QStringList accounts = QDir(bankFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
                for (const QString& folder : accounts) {
                    if (QFileInfo::exists(bankFolder + QLatin1Char('/') + folder + QLatin1Char('/') +
                                          entry->fileName())) {
                        banks.insert(bank);
                        break;
                    }
                }
            }
        }
        dropped.push_back(entry);
    }
    for (const ZVNBankEntryPtr& entry : dropped)
        entries_.erase(entry);
    {
        std::lock_guard lock(indexingMutex_);
        hasIndexedEntries_ = !entries_.empty();
    }
    return banks;
}

void ZVNSharedBankEntries::indexBankEntries()
{
    const QSet<QString> banks = indexBankEntriesNoNotificationGetBanksToReparse();
    if (!banks.isEmpty()) {
        QStringList names(banks.begin(), banks.end());
        names.sort();
        report(QStringLiteral("Banks which need reparsing: \n\n%1").arg(names.join(QStringLiteral(", "))),
               "-[ZVNSharedBankEntries indexBankEntries]");
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNAccountBalancesShouldBeParsedNotification"));
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNBankEntriesShouldBeRedisplayedNotification"));
}

void ZVNSharedBankEntries::reIndexBankEntriesNoNotification()
{
    clearIndexedBankEntries();
    const QSet<QString> banks = indexBankEntriesNoNotificationGetBanksToReparse();
    if (!banks.isEmpty()) {
        QStringList names(banks.begin(), banks.end());
        names.sort();
        report(QStringLiteral("Banks which need reparsing: \n\n%1").arg(names.join(QStringLiteral(", "))),
               "-[ZVNSharedBankEntries reIndexBankEntriesNoNotification]");
    }
}

void ZVNSharedBankEntries::setIndexing(bool value)
{
    {
        std::lock_guard lock(indexingMutex_);
        isIndexing_ = value;
        if (!value)
            hasIndexedEntries_ = !entries_.empty() && (!indexedOrder_.empty() || accountSlotsAdded_);
    }
    if (!value)
        indexingEnded_.notify_all();
}

bool ZVNSharedBankEntries::isIndexing() const
{
    std::lock_guard lock(indexingMutex_);
    return isIndexing_;
}

bool ZVNSharedBankEntries::waitWhileIndexing(int timeoutMs) const
{
    std::unique_lock lock(indexingMutex_);
    // The main thread is the one that ends a re-index: it must never wait for it.
    if (MainThread::isMainThread())
        return !isIndexing_;
    if (timeoutMs < 0) {
        indexingEnded_.wait(lock, [this] { return !isIndexing_; });
        return true;
    }
    return indexingEnded_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [this] { return !isIndexing_; });
}

void ZVNSharedBankEntries::indexBankEntriesOnMainThread()
{
    setIndexing(true);
    const std::vector<ZVNBankEntryPtr> snapshot(entries_.begin(), entries_.end());
    for (const ZVNBankEntryPtr& entry : snapshot)
        indexBankEntry(entry);
    setIndexing(false);
    postAccountBalancesUpdateNotification();
}

bool ZVNSharedBankEntries::hasBankEntriesIndexed() const
{
    if (!waitWhileIndexing())
        return false;
    std::lock_guard lock(indexingMutex_);
    return hasIndexedEntries_;
}

void ZVNSharedBankEntries::postAccountBalancesUpdateNotification()
{
    NotificationCenter::defaultCenter().post(
        QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNAccountBalancesShouldBeParsedNotification"));
}

void ZVNSharedBankEntries::postAccountBalancesUpdateAndRefreshNotification(const QStringList& accountNames)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(QStringLiteral("ZVNAccountNamesShouldBeReplaced"));
    center.post(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
    center.post(QStringLiteral("ZVNAccountBalancesShouldBeParsedNotification"), nullptr,
                {{QStringLiteral("accountNames"), accountNames}});
}

QStringList ZVNSharedBankEntries::indexedValuesForAttribute(const QString& attribute) const
{
    const int number = indexNumber(attribute);
    return number < 0 ? QStringList() : attributeIndex(number).keys();
}

// --- Queries
// -------------------------------------------------------------------------------------------------

const ZVNSharedBankEntries::Members* ZVNSharedBankEntries::indexed(const QString& attribute,
                                                                   const QString& key) const
{
    const int number = indexNumber(attribute);
    if (number < 0)
        return nullptr;
    const ValueIndex& values = attributeIndex(number);
    const auto found = values.constFind(key);
    return found == values.constEnd() ? nullptr : &*found;
}

std::vector<ZVNBankEntry*> ZVNSharedBankEntries::entriesFor(const QString& attribute,
                                                            const QString& value) const
{
    if (value != sharedBankEntriesAll()) {
        const auto* found = indexed(attribute, value);
        return found ? found->toVector() : std::vector<ZVNBankEntry*>();
    }
    std::vector<ZVNBankEntry*> all;
    const int number = indexNumber(attribute);
    if (number < 0)
        return all;
    for (const auto& list : attributeIndex(number))
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

ZVNSharedBankEntries::EntryList
ZVNSharedBankEntries::sortedList(const std::vector<ZVNBankEntry*>& entries) const
{
    std::vector<ZVNBankEntry*> sorted = entries;
    std::sort(sorted.begin(), sorted.end(), sharedBankEntriesOrder);
    EntryList list;
    list.reserve(qsizetype(sorted.size()));
    for (ZVNBankEntry* entry : sorted)
        list.append(entry->shared_from_this());
    return list;
}

QString ZVNSharedBankEntries::allForLocalizedAllValue(const QString& text)
{
    return text == localizedMiscString(QStringLiteral("everything")) ? sharedBankEntriesAll() : text;
}

ZVNSharedBankEntries::EntryList
ZVNSharedBankEntries::bankEntriesForAttributeValue(const QString& attribute, const QVariant& value) const
{
    if (attribute.isNull() || !value.isValid())
        return {};
    QString key = indexKey(value);
    if (value.metaType() == QMetaType::fromType<QString>())
        key = allForLocalizedAllValue(key);
    return sortedList(entriesFor(attribute, key));
}

ZVNSharedBankEntries::EntryList ZVNSharedBankEntries::bankEntriesForWord(const QString& word) const
{
    const auto* found = indexed(QStringLiteral("text"), word);
    return found ? sortedList(found->toVector()) : EntryList();
}

ZVNSharedBankEntries::EntryList
ZVNSharedBankEntries::bankEntriesForAccountWithAnyRepresentation(const QString& account) const
{
    return bankEntriesForAccountWithAnyRepresentationZvnData(account, currentData());
}

ZVNSharedBankEntries::EntryList
ZVNSharedBankEntries::bankEntriesForAccountWithAnyRepresentationZvnData(const QString& account,
                                                                        const ZVNData* data) const
{
    if (account.isEmpty() || !data)
        return {};
    const QString iban = data->myIBANForAccountWithAnyRepresentation(account);
    if (iban.isEmpty())
        return {};
    // Entries filed under the form asked for, under the IBAN as their IBAN, and under the IBAN as their
    // account (statements that name the account by its IBAN leave the entry's IBAN field empty).
    std::vector<ZVNBankEntry*> entries;
    for (const auto* found :
         {indexed(QStringLiteral("account"), account), indexed(QStringLiteral("iban"), iban),
          iban == account ? nullptr : indexed(QStringLiteral("account"), iban)}) {
        if (found)
            entries = sharedBankEntriesUnion(entries, *found);
    }
    EntryList list;
    list.reserve(qsizetype(entries.size()));
    for (ZVNBankEntry* entry : entries)
        list.append(entry->shared_from_this());
    return list;
}

ZVNSharedBankEntries::EntryList ZVNSharedBankEntries::bankEntriesForAccountFromTo(const QString& account,
                                                                                  const QDate& from,
                                                                                  const QDate& to) const
{
    const auto* found = indexed(QStringLiteral("account"), account);
    if (!found || !from.isValid() || !to.isValid())
        return {};
    std::vector<ZVNBankEntry*> matching;
    for (ZVNBankEntry* entry : *found) {
        const QDateTime valueDate = entry->dateValue();
        if (valueDate.isValid() && valueDate.date() >= from && valueDate.date() <= to)
            matching.push_back(entry);
    }
    std::stable_sort(matching.begin(), matching.end(), [](const ZVNBankEntry* a, const ZVNBankEntry* b) {
        return a->compareForDateValue(*b) < 0;
    });
    EntryList list;
    for (ZVNBankEntry* entry : matching)
        list.append(entry->shared_from_this());
    return list;
}

ZVNSharedBankEntries::EntryList ZVNSharedBankEntries::bankEntriesForYear(const QString& year) const
{
    return sortedList(entriesFor(QStringLiteral("bankEntryYear"), allForLocalizedAllValue(year)));
}

ZVNSharedBankEntries::EntryList ZVNSharedBankEntries::bankEntriesForYearQuarter(const QString& year,
                                                                                const QString& quarter) const
{
    const QString y = allForLocalizedAllValue(year);
    const QString q = allForLocalizedAllValue(quarter);
    std::vector<ZVNBankEntry*> result;
    for (ZVNBankEntry* entry : entriesFor(QStringLiteral("bankEntryYear"), y)) {
        if (q == sharedBankEntriesAll() || entry->bankEntryQuarter() == q)
            result.push_back(entry);
    }
    return sortedList(result);
}

ZVNSharedBankEntries::EntryList
ZVNSharedBankEntries::bankEntriesForYearQuarterAccount(const QString& year, const QString& quarter,
                                                       const QString& account) const
{
    const QString y = allForLocalizedAllValue(year);
    const QString q = allForLocalizedAllValue(quarter);
    std::vector<ZVNBankEntry*> ofAccount;
    if (account == sharedBankEntriesAll()) {
        const ZVNData* data = currentData();
        if (!data)
            return {};
        for (const auto& myAccount : data->allMyAccountsConnectingToBank()) {
            const auto* found = indexed(QStringLiteral("account"), myAccount->myIBAN());
            if (found)
                ofAccount = sharedBankEntriesUnion(ofAccount, *found);
        }
    } else {
        const auto* byAccount = indexed(QStringLiteral("account"), account);
        const auto* byIban = indexed(QStringLiteral("iban"), account);
        ofAccount = sharedBankEntriesUnion(byAccount ? std::span(*byAccount) : std::span<ZVNBankEntry* const>(),
                                           byIban ? std::span(*byIban) : std::span<ZVNBankEntry* const>());
    }
    std::vector<ZVNBankEntry*> result;
    for (ZVNBankEntry* entry : ofAccount) {
        if ((y == sharedBankEntriesAll() || entry->bankEntryYear() == y) &&
            (q == sharedBankEntriesAll() || entry->bankEntryQuarter() == q))
            result.push_back(entry);
    }
    return sortedList(result);
}

ZVNSharedBankEntries::EntryList
ZVNSharedBankEntries::bankEntriesForYearMonthAccount(const QString& year, const QString& month,
                                                     const QString& account) const
{
    struct Filter
    {
        int attribute;
        QString value;
    };
    const Filter filters[] = {{SBEYear, allForLocalizedAllValue(year)},
                              {SBEMonth, allForLocalizedAllValue(month)},
                              {SBEAccount, allForLocalizedAllValue(account)}};
    // Walk the shortest list of the values asked for; check the others on each entry.
    const Members* shortest = nullptr;
    int walked = -1;
    for (int i = 0; i < 3; ++i) {
        if (filters[i].value.isNull())
            return {};
        if (filters[i].value == sharedBankEntriesAll())
            continue;
        const auto* found = indexed(attributes()[filters[i].attribute], filters[i].value);
        if (!found)
            return {};
        if (!shortest || found->size() < shortest->size()) {
            shortest = found;
            walked = i;
        }
    }
    const std::vector<ZVNBankEntry*> all =
        shortest ? std::vector<ZVNBankEntry*>() : entriesFor(attributes()[SBEYear], sharedBankEntriesAll());
    std::vector<ZVNBankEntry*> result;
    for (ZVNBankEntry* entry : shortest ? std::span(*shortest) : std::span<ZVNBankEntry* const>(all)) {
        bool matches = true;
        for (int i = 0; i < 3 && matches; ++i) {
            if (i != walked && filters[i].value != sharedBankEntriesAll())
                matches = sharedBankEntriesKeyOf(*entry, filters[i].attribute) == filters[i].value;
        }
        if (matches)
            result.push_back(entry);
    }
    return sortedList(result);
}

QStringList ZVNSharedBankEntries::allYearsInAbstracts() const
{
    QStringList years;
    const ValueIndex& values = attributeIndex(SBEYear);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (!it->empty())
            years.append(it.key());
    }
    years.sort();
    return years;
}

QString ZVNSharedBankEntries::latestYearInBankEntries() const
{
    const QStringList years = allYearsInAbstracts();
    return years.isEmpty() ? sharedBankEntriesAll() : years.last();
}

QString ZVNSharedBankEntries::highestUID() const
{
    const ZVNBankEntry* highest = nullptr;
    for (const ZVNBankEntryPtr& entry : entries_) {
        if (!highest || highest->compare(*entry) < 0)
            highest = entry.get();
    }
    return highest ? highest->uID() : QString();
}

bool ZVNSharedBankEntries::isBankAccountMatched(const QString& account)
{
    if (account.isNull())
        return false;
    if (const auto* found = indexed(QStringLiteral("account"), account); found && !found->empty())
        return true;
    const ZVNData* data = currentData();
    if (!data)
        return false;
    const QString connection = data->myAccountForBankConnectionForAccountWithAnyRepresentation(account);
    if (connection.isEmpty())
        return false;
    attributeIndex(SBEAccount);
    ValueIndex& accounts = index_[SBEAccount];
    if (!accounts.contains(account)) {
        accounts[connection]; // an empty slot remembers the account the binder knows
        accountSlotsAdded_ = true;
    }
    return true;
}

ZVNBankEntryPtr ZVNSharedBankEntries::searchedBankEntry(const ZVNBankEntryPtr& entry,
                                                        const QString& attribute, const QVariant& value,
                                                        bool strictMatch)
{
    if (!entry || attribute.isEmpty())
        return nullptr;
    if (attribute == QLatin1String("flag") || attribute == QLatin1String("preserveLineBreaks")) {
        const bool own = attribute == QLatin1String("flag") ? entry->flag() : entry->preserveLineBreaks();
        return own == value.toBool() ? entry : nullptr;
    }
    if (attribute == QLatin1String("numberOfTextLines"))
        return entry->numberOfTextLines() == value.toLongLong() ? entry : nullptr;
    const QVariant own = entry->valueForKey(attribute);
    if (!own.isValid())
        return nullptr;
    if (own.metaType() == QMetaType::fromType<QString>()) {
        const QString text = own.toString();
        const QString wanted = value.toString();
        return (strictMatch ? text == wanted : text.contains(wanted, Qt::CaseSensitive)) ? entry : nullptr;
    }
    if (own.metaType() == QMetaType::fromType<Decimal>()) {
        std::optional<Decimal> wanted;
        if (value.metaType() == QMetaType::fromType<Decimal>())
            wanted = value.value<Decimal>();
        else if (value.canConvert<QString>())
            wanted = Decimal::fromString(value.toString());
        if (!wanted)
            return nullptr;
        const Decimal number = own.value<Decimal>();
        return number == *wanted || number.negated() == *wanted ? entry : nullptr;
    }
    if (own.metaType() == QMetaType::fromType<QDateTime>()) {
        const QDateTime wanted = value.toDateTime();
        return wanted.isValid() && wanted.toLocalTime().date() == own.toDateTime().toLocalTime().date()
                   ? entry
                   : nullptr;
    }
    return nullptr;
}

// --- The statements view's selection
// ---------------------------------------------------------------------------

void ZVNSharedBankEntries::setCurrentMyAccountForBankEntriesYearQuarter(const QString& account,
                                                                        const QString& year,
                                                                        const QString& quarter)
{
    QString name = account;
    if (name.isNull()) {
        const ZVNData* data = currentData();
        QStringList names = data ? data->myAccountNamesWantingDownload() : QStringList();
        names.sort();
        if (names.isEmpty())
            return;
        name = names.first();
    }
    QString y = year.isNull() ? QString() : allForLocalizedAllValue(year);
    if (y.isNull()) {
        const QStringList years = allYearsInAbstracts();
        y = years.isEmpty() ? sharedBankEntriesAll() : allForLocalizedAllValue(years.first());
    }
    const QString q = quarter.isNull() ? sharedBankEntriesAll() : allForLocalizedAllValue(quarter);
    currentMyAccount_ = name;
    displayed_.insert(name, Displayed{y, q});
}

QString ZVNSharedBankEntries::currentMyAccountForBankEntries()
{
    if (!currentMyAccount_.isNull())
        return currentMyAccount_;
    const ZVNData* data = currentData();
    QStringList names = data ? data->myAccountNamesWantingDownload() : QStringList();
    names.sort();
    if (names.isEmpty())
        return QString();
    currentMyAccount_ = names.first();
    return currentMyAccount_;
}

QString ZVNSharedBankEntries::currentYearInBankEntriesForMyAccount(const QString& name) const
{
    const auto found = displayed_.constFind(name);
    return found == displayed_.constEnd() || found->year.isNull() ? sharedBankEntriesAll() : found->year;
}

QString ZVNSharedBankEntries::currentQuarterInBankEntriesForMyAccount(const QString& name) const
{
    const auto found = displayed_.constFind(name);
    return found == displayed_.constEnd() || found->quarter.isNull() ? sharedBankEntriesAll()
                                                                     : found->quarter;
}

QString ZVNSharedBankEntries::currentYearInBankEntries()
{
    const QString name = currentMyAccountForBankEntries();
    return name.isNull() ? sharedBankEntriesAll() : currentYearInBankEntriesForMyAccount(name);
}

QString ZVNSharedBankEntries::currentQuarterInBankEntries()
{
    const QString name = currentMyAccountForBankEntries();
    return name.isNull() ? sharedBankEntriesAll() : currentQuarterInBankEntriesForMyAccount(name);
}

void ZVNSharedBankEntries::initializeDisplayedBankEntries()
{
    const QString latest = latestYearInBankEntries();
    for (Displayed& displayed : displayed_)
        displayed = Displayed{latest, sharedBankEntriesAll()};
}

// --- Balances
// --------------------------------------------------------------------------------------------------

Decimal ZVNSharedBankEntries::currentBalanceForAccount(const QString& account) const
{
    Decimal balance;
    if (!getCurrentBalanceDateDateUpdatedForAccount(&balance, nullptr, nullptr, account))
        return Decimal::zero();
    return balance;
}

bool ZVNSharedBankEntries::getCurrentBalanceDateDateUpdatedForAccount(Decimal* balance, QDateTime* date,
                                                                      QDateTime* dateUpdated,
                                                                      const QString& account) const
{
    return getCurrentBalanceDateDateUpdatedForAccountZvnData(balance, date, dateUpdated, account,
                                                             currentData());
}

bool ZVNSharedBankEntries::getCurrentBalanceDateDateUpdatedForAccountZvnData(Decimal* balance,
                                                                             QDateTime* date,
                                                                             QDateTime* dateUpdated,
                                                                             const QString& account,
                                                                             const ZVNData* data) const
{
    if (balance)
        *balance = Decimal::zero();
    if (date)
        *date = QDateTime();
    if (dateUpdated)
        *dateUpdated = QDateTime();
    const EntryList entries = bankEntriesForAccountWithAnyRepresentationZvnData(account, data);
    if (entries.isEmpty() || data->areExtractsForAccountLocked(account))
        return false;
    // The newest entry in natural order: one pass, no sort.
    const ZVNBankEntryPtr& newest = *std::max_element(
        entries.begin(), entries.end(),
        [](const ZVNBankEntryPtr& a, const ZVNBankEntryPtr& b) { return a->compare(*b) < 0; });
    if (balance)
        *balance = newest->balance().value_or(Decimal::zero());
    if (date)
        *date = newest->date();
    if (dateUpdated)
        *dateUpdated = newest->dateOfUpdate();
    return true;
}

// --- Keyed archive
// ---------------------------------------------------------------------------------------------

void ZVNSharedBankEntries::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeStringForKey(highestEntryID_, "highestEntryID");
    const std::vector<int> numbers = archivedIndexNumbers();
    // Encoding changes nothing in the store: attributes not filed yet (save files them first) are filed
    // for the archive alone, each on its own thread.
    std::vector<ValueIndex> filedHere(numbers.size());
    {
        std::vector<int> unfiled;
        std::vector<ValueIndex*> into;
        for (size_t i = 0; i < numbers.size(); ++i) {
            if (!indexFiled_[size_t(numbers[i])]) {
                unfiled.push_back(numbers[i]);
                into.push_back(&filedHere[i]);
            }
        }
        sharedBankEntriesFileAttributesConcurrently(unfiled, indexedOrder_, into);
    }
    const auto valuesOf = [&](size_t i) -> const ValueIndex& {
        return indexFiled_[size_t(numbers[i])] ? index_[size_t(numbers[i])] : filedHere[i];
    };

    // The entries by position: those of the set, then any indexed entry that is no longer in it.
    SharedBankEntriesArchivePlan plan;
    // Entries with the same detailed text (a standing order's, month after month) go side by side, so that
    // the part that writes them writes the text once.
    // The set is walked and the texts hashed on several threads, a run of the set's buckets each: every
    // entry and text lies in its own block, so a single thread would mostly wait for memory.
    SharedBankEntriesArchivePlan::Array<std::pair<size_t, ZVNBankEntry*>> byText;
    {
        const size_t buckets = entries_.bucket_count();
        constexpr size_t kBucketsPerRun = 16384;
        std::vector<std::vector<std::pair<size_t, ZVNBankEntry*>>> runs((buckets + kBucketsPerRun - 1) /
                                                                        kBucketsPerRun);
        KeyedArchiver::runConcurrently(runs.size(), [&](size_t run) {
            const size_t end = std::min(buckets, (run + 1) * kBucketsPerRun);
            std::vector<std::pair<size_t, ZVNBankEntry*>>& walked = runs[run];
            for (size_t bucket = run * kBucketsPerRun; bucket < end; ++bucket)
                for (auto entry = entries_.cbegin(bucket); entry != entries_.cend(bucket); ++entry)
                    walked.emplace_back(0, entry->get());
            // The entries, then their texts' characters, of some places ahead are asked for early.
            constexpr size_t kAhead = 8;
            for (size_t i = 0; i < walked.size(); ++i) {
                if (i + kAhead < walked.size())
                    __builtin_prefetch(&walked[i + kAhead].second->record().detailedText);
                if (i + kAhead / 2 < walked.size())
                    __builtin_prefetch(walked[i + kAhead / 2].second->record().detailedText.constData());
                walked[i].first = qHash(walked[i].second->record().detailedText);
            }
        });
        byText.reserve(entries_.size());
        for (const auto& run : runs)
            byText.insert(byText.end(), run.begin(), run.end());
    }
    // Entries of one text keep the order the set walks them in (their contents and the order they were
    // added): ordered by address, the same entries made another file in another run or process.
    sharedBankEntriesStableSortByHash(byText);
    plan.entries.reserve(entries_.size());
    plan.positions.reserve(entries_.size());
    for (const auto& [hash, entry] : byText)
        plan.add(entry);
    const size_t inSet = plan.entries.size();
    for (ZVNBankEntry* entry : indexedOrder_)
        plan.add(entry);
    // One group per value of each attribute, each attribute's filled on its own thread into its own slice.
    std::vector<size_t> attributeEnds;
    for (size_t i = 0; i < numbers.size(); ++i)
        attributeEnds.push_back((attributeEnds.empty() ? 0 : attributeEnds.back()) +
                                size_t(valuesOf(i).size()));
    plan.groups.resize(attributeEnds.empty() ? 0 : attributeEnds.back());
    KeyedArchiver::runConcurrently(numbers.size(), [&](size_t i) {
        const ValueIndex& values = valuesOf(i);
        const bool few = values.size() <= kSharedBankEntriesFewValues;
        auto group = plan.groups.begin() + qsizetype(i == 0 ? 0 : attributeEnds[i - 1]);
        for (auto value = values.constBegin(); value != values.constEnd(); ++value)
            *group++ = {numbers[i], few, &value.key(), &value.value()};
    });
    plan.encode(coder, archivePartSize_);

    // The set, and the index as earlier editions read it (attribute -> value -> set of the same entry
    // objects): each attribute's dictionary, and the set, in a part of its own.
    const QString dictionaryClass = QStringLiteral("NSMutableDictionary");
    std::vector<uint64_t> attributeKeys, attributeValues(numbers.size() + 1);
    const auto encodeAttribute = [&](KeyedArchiver& to, size_t i) {
        if (i == numbers.size()) {
            attributeValues[i] =
                to.encodedCollection(QStringLiteral("NSSet"), std::span(plan.entryUids).first(inSet));
            return;
        }
        const size_t first = i == 0 ? 0 : attributeEnds[i - 1];
        const size_t count = attributeEnds[i] - first;
        attributeValues[i] =
            to.encodedDictionary(dictionaryClass, std::span(plan.keyUids).subspan(first, count),
                                 std::span(plan.setUids).subspan(first, count));
    };
    if (archivePartSize_ < 0) {
        for (size_t i = 0; i < attributeValues.size(); ++i)
            encodeAttribute(coder, i);
    } else {
        auto parts = coder.parts(attributeValues.size(), plan.entries.size() * 16);
        KeyedArchiver::runConcurrently(parts.size(), [&](size_t i) { encodeAttribute(*parts[i], i); });
        coder.joinParts(parts);
        for (size_t i = 0; i < parts.size(); ++i)
            attributeValues[i] = parts[i]->joinedReference(attributeValues[i]);
    }
    coder.encodeReferenceForKey(attributeValues.back(), "allBankEntries");
    attributeValues.pop_back();
    for (const int number : numbers)
        attributeKeys.push_back(coder.encodedReference(
            ArchiveValue(number < SBEAttributeCount ? attributes()[number] : QStringLiteral("text"))));
    coder.encodeReferenceForKey(coder.encodedDictionary(dictionaryClass, attributeKeys, attributeValues),
                                "indexedBankEntries");

    auto displayed = ArchiveDictionary::make(true);
    if (!currentMyAccount_.isNull())
        displayed->insert(ArchiveValue("currentMyAccount"), ArchiveValue(currentMyAccount_));
    for (auto it = displayed_.constBegin(); it != displayed_.constEnd(); ++it) {
        auto record = ArchiveDictionary::make(false);
        record->insert(ArchiveValue("year"), ArchiveValue(it->year));
        record->insert(ArchiveValue("quarter"), ArchiveValue(it->quarter));
        displayed->insert(ArchiveValue(it.key()), ArchiveValue(record));
    }
    coder.encodeObjectForKey(ArchiveValue(displayed), "displayedBankEntries");
    coder.encodeObjectForKey(ArchiveValue(int64_t(version_)), "version");

    auto parsed = ArchiveDictionary::make(true);
    for (auto bank = parsedFiles_.constBegin(); bank != parsedFiles_.constEnd(); ++bank) {
        auto accounts = ArchiveDictionary::make(true);
        for (auto account = bank->constBegin(); account != bank->constEnd(); ++account) {
            std::vector<ArchiveValue> files;
            for (const QString& file : *account)
                files.emplace_back(file);
            accounts->entries.emplace_back(ArchiveValue(account.key()),
                                           ArchiveValue(ArchiveSet::make(std::move(files), true)));
        }
        parsed->entries.emplace_back(ArchiveValue(bank.key()), ArchiveValue(accounts));
    }
    coder.encodeObjectForKey(ArchiveValue(parsed), "parsedFiles");
    coder.encodeObjectForKey(isoAndNoIsoIndex_.toDictionary() ? isoAndNoIsoIndex_
                                                              : ArchiveValue(ArchiveDictionary::make(true)),
                             "isoAndNoIsoIndex");
    coder.encodeObjectForKey(ArchiveValue(hasCheckedIbans_), "hasCheckedIbans");

    auto lent = ArchiveDictionary::make(true);
    for (auto it = lentReferences_.constBegin(); it != lentReferences_.constEnd(); ++it) {
        auto record = ArchiveDictionary::make(false);
        const auto put = [&record](const char* key, const QString& value) {
            if (!value.isNull())
                record->insert(ArchiveValue(key), ArchiveValue(value));
        };
        put("account", it->account);
        put("acctSvcrRef", it->acctSvcrRef);
        put("amount", it->amount ? it->amount->toString() : QString());
        put("msgId", it->msgId);
        put("pmtInfId", it->pmtInfId);
        put("endToEndId", it->endToEndId);
        lent->insert(ArchiveValue(it.key()), ArchiveValue(record));
    }
    coder.encodeObjectForKey(ArchiveValue(lent), "lentReferences");
}

bool ZVNSharedBankEntries::initWithCoder(KeyedUnarchiver& coder)
{
    if (coder.containsValueForKey("allBankEntries")) {
        // Tens of thousands of entries of plain values: decoded on two threads (an entry's initWithCoder
        // keeps its caches per thread), each entry of this thread's part put in the set while the other
        // thread still decodes.
        const auto take = [this](const ArchiveValue& member, qsizetype count) {
            if (entries_.empty())
                entries_.reserve(size_t(count));
            if (auto entry = member.toObjectOfClass<ZVNBankEntry>())
                entries_.insert(std::move(entry));
        };
        const ArchiveValue stored =
            coder.decodeFlatCollectionForKey("allBankEntries", QLatin1StringView("ZVNBankEntry"), take);
        if (!stored.toSet() && !stored.toArray() && !stored.isNilOrNull()) {
            coder.failWithError(QStringLiteral("The statement store's entries are no set."));
            return false;
        }
    }
    // "indexedBankEntries" is not read: the index is rebuilt from the set.
    if (const auto displayed = coder.decodeObjectForKey("displayedBankEntries").toDictionary()) {
        for (const auto& [key, value] : displayed->entries) {
            const QString name = key.toString();
            if (name.isNull())
                continue;
            if (name == QLatin1String("currentMyAccount")) {
                currentMyAccount_ = value.toString();
                continue;
            }
            if (const auto record = value.toDictionary())
                displayed_.insert(name, Displayed{record->value(ArchiveValue("year")).toString(),
                                                  record->value(ArchiveValue("quarter")).toString()});
        }
    }
    if (const auto parsed = coder.decodeObjectForKey("parsedFiles").toDictionary()) {
        for (const auto& [bank, accounts] : parsed->entries) {
            const auto byAccount = accounts.toDictionary();
            if (bank.toString().isNull() || !byAccount)
                continue;
            for (const auto& [account, files] : byAccount->entries) {
                if (account.toString().isNull())
                    continue;
                QSet<QString>& names = parsedFiles_[bank.toString()][account.toString()];
                for (const ArchiveValue& file : files.elements()) {
                    if (!file.toString().isNull())
                        names.insert(file.toString());
                }
            }
        }
    }
    const ArchiveValue checked = coder.decodeObjectForKey("hasCheckedIbans");
    hasCheckedIbans_ = checked.toBool();
    highestEntryID_ = coder.decodeStringForKey("highestEntryID");
    const ArchiveValue version = coder.decodeObjectForKey("version");
    version_ = version.kind() == ArchiveValue::Kind::Integer
                   ? int(std::clamp<int64_t>(version.toInt64(), 0, 1000))
                   : 0;
    if (const auto lent = coder.decodeObjectForKey("lentReferences").toDictionary()) {
        Camt054ReferencesList kept;
        for (const auto& [key, value] : lent->entries) {
            const auto record = value.toDictionary();
            if (!record)
                continue;
            const auto text = [&record](const char* name) { return record->value(ArchiveValue(name)).toString(); };
            Camt054References references;
            references.account = text("account");
            references.acctSvcrRef = text("acctSvcrRef");
            const QString amount = text("amount");
            references.amount = amount.isEmpty() ? std::nullopt : Decimal::fromString(amount);
            references.msgId = text("msgId");
            references.pmtInfId = text("pmtInfId");
            references.endToEndId = text("endToEndId");
            if (!amount.isEmpty() && !references.amount)
                continue; // a damaged amount would lend to no entry or to the wrong one
            kept.append(references);
        }
        keepLentReferences(kept);
    }
    const ArchiveValue iso = coder.decodeObjectForKey("isoAndNoIsoIndex");
    isoAndNoIsoIndex_ = iso.toDictionary() ? iso : ArchiveValue(ArchiveDictionary::make(true));
    return !coder.hasFailed();
}
