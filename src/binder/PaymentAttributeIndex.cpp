#include "binder/PaymentAttributeIndex.h"

#include "binder/DaySortTexts.h"
#include "model/Payment.h"
#include "platform/Decimal.h"
#include "platform/Processors.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

namespace {

bool isAbsent(const QVariant& value)
{
    return !value.isValid() || value.isNull() || value.metaType().id() == QMetaType::Nullptr;
}

PaymentAttributeIndex::Key decimalKey(const Decimal& value)
{
    PaymentAttributeIndex::Key key;
    if (const auto whole = value.toInt64()) {
        key.type = PaymentAttributeIndex::Key::Number;
        key.number = *whole;
        return key;
    }
    key.type = PaymentAttributeIndex::Key::Fraction;
    // The compacted form is one per value (12.5 and 12.50 alike): its digits as a number when they fit,
    // else its text.
    const Decimal compact = value.compacted();
    if (!compact.isNaN() && compact.mantissa() <= Decimal::Mantissa(std::numeric_limits<qint64>::max())) {
        key.scale = compact.exponent();
        key.number = qint64(compact.mantissa());
        if (compact.isNegative())
            key.number = -key.number;
        return key;
    }
    key.text = compact.toString();
    return key;
}

} // namespace

const QStringList& PaymentAttributeIndex::indexedAttributes()
{
    static const QStringList names = {QStringLiteral("serial"),
                                      QStringLiteral("beneficiary"),
                                      QStringLiteral("benName"),
                                      QStringLiteral("amount"),
                                      QStringLiteral("currency"),
                                      QStringLiteral("myAccountName"),
                                      QStringLiteral("accAccountNumber"),
                                      QStringLiteral("orderDate"),
                                      QStringLiteral("orderNumber"),
                                      QStringLiteral("isAccExported"),
                                      QStringLiteral("status"),
                                      QStringLiteral("paymentsYear"),
                                      QStringLiteral("ordersYear"),
                                      QStringLiteral("paymentsMonth"),
                                      QStringLiteral("ordersMonth"),
                                      QStringLiteral("paymentsQuarter"),
                                      QStringLiteral("eBillTransactionID"),
                                      QStringLiteral("msgId"),
                                      QStringLiteral("pmtInfId"),
                                      QStringLiteral("endToEndId"),
                                      QStringLiteral("myIBAN"),
                                      QStringLiteral("date"),
                                      QStringLiteral("amountAsDecimalString"),
                                      QStringLiteral("dateStringForSort"),
                                      QStringLiteral("benReference"),
                                      QStringLiteral("benReferenceQr"),
                                      QStringLiteral("benIban"),
                                      QStringLiteral("benIbanQr")};
    return names;
}

int PaymentAttributeIndex::attributeNumber(const QString& attribute)
{
    static const QHash<QString, int> numbers = [] {
        QHash<QString, int> map;
        for (int i = 0; i < attributeCount; ++i)
            map.insert(indexedAttributes().at(i), i);
        return map;
    }();
    return numbers.value(attribute, -1);
}

AttributeSpec::Getter PaymentAttributeIndex::dateStringForSortGetter()
{
    static const AttributeSpec::Getter getter = [] {
        const AttributeSpec* spec = Payment::classAttributeTable().find(QStringLiteral("dateStringForSort"));
        return spec ? spec->get : nullptr;
    }();
    return getter;
}

int PaymentAttributeIndex::orderNumberAttribute()
{
    static const int number = attributeNumber(QStringLiteral("orderNumber"));
    return number;
}

PaymentAttributeIndex::Key PaymentAttributeIndex::keyForValue(const QVariant& value)
{
    // One date on its own: a day's offset learnt for it would serve nothing else.
    if (value.metaType().id() == QMetaType::QDateTime && !isAbsent(value)) {
        Key key;
        key.type = Key::Date;
        key.number = value.toDateTime().toMSecsSinceEpoch();
        return key;
    }
    LocalTimeOffsets offsets;
    return keyForValue(value, offsets);
}

PaymentAttributeIndex::Key PaymentAttributeIndex::keyForValue(const QVariant& value,
                                                              LocalTimeOffsets& offsets)
{
    Key key;
    if (isAbsent(value))
        return key; // "" like the empty text
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return decimalKey(value.value<Decimal>());
    switch (value.metaType().id()) {
    case QMetaType::QString:
        key.text = value.toString();
        if (key.text.isNull())
            key.text = QStringLiteral("");
        return key;
    case QMetaType::Bool:
        key.type = Key::Number;
        key.number = value.toBool() ? 1 : 0;
        return key;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        key.type = Key::Number;
        key.number = value.toLongLong();
        return key;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max())) {
            key.type = Key::Number;
            key.number = qint64(value.toULongLong());
            return key;
        }
        return decimalKey(Decimal::fromString(QString::number(value.toULongLong())).value_or(Decimal()));
    case QMetaType::Double:
    case QMetaType::Float:
        return decimalKey(Decimal::fromDouble(value.toDouble()));
    case QMetaType::QDateTime:
        key.type = Key::Date;
        key.number = offsets.msecsSinceEpoch(*static_cast<const QDateTime*>(value.constData()));
        return key;
    default:
        key.type = Key::Other;
        key.text = value.toString();
        return key;
    }
}

size_t qHash(const PaymentAttributeIndex::Key& key, size_t seed)
{
    return qHashMulti(seed, int(key.type), key.scale, key.number, key.text);
}

size_t PaymentAttributeIndex::KeyHash::operator()(const Key& key) const noexcept
{
    // Texts by their characters alone: the other fields of a text key are always the same.
    return key.type == Key::Text && key.scale == 0 && key.number == 0
               ? qHash(key.text, QHashSeed::globalSeed())
               : qHash(key, QHashSeed::globalSeed());
}

bool PaymentAttributeIndex::Record::filedNowhere() const
{
    for (const quint32 number : filed)
        if (number)
            return false;
    return true;
}

// --- The lists' table
// ---------------------------------------------------------------------------------------

namespace {

constexpr quint64 kRemovedSlot = ~quint64(0);

quint32 paymentIndexHashBits(size_t hash)
{
    return quint32(hash ^ (hash >> 32));
}

size_t paymentIndexSlotStart(quint32 bits, size_t mask)
{
    return size_t((quint64(bits) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

quint32 paymentIndexSlotNumber(quint64 slot)
{
    return quint32(slot & 0xffffffffu) - 1;
}

// Keys whose text is part of what they compare: texts, values of no other kind, and fractions too long
// for a number.
bool paymentIndexKeyHasText(PaymentAttributeIndex::Key::Type type, qint32 scale, qint64 number)
{
    using Key = PaymentAttributeIndex::Key;
    return type == Key::Text || type == Key::Other || (type == Key::Fraction && scale == 0 && number == 0);
}

} // namespace

PaymentAttributeIndex::Key PaymentAttributeIndex::keyOf(const Bucket& bucket)
{
    Key key;
    key.type = bucket.type;
    key.scale = bucket.scale;
    key.number = bucket.number;
    if (bucket.type == Key::Text) {
        // A text key's value is the text itself (an absent value is filed as "").
        key.text = bucket.value.metaType().id() == QMetaType::QString ? bucket.value.toString() : QString();
        if (key.text.isNull())
            key.text = QStringLiteral("");
    } else if (paymentIndexKeyHasText(bucket.type, bucket.scale, bucket.number)) {
        key.text = keyForValue(bucket.value).text;
    }
    return key;
}

bool PaymentAttributeIndex::sameTextAsBucket(const Bucket& bucket, const QVariant& value, bool absentIsText)
{
    // What keyFor and bucketHasKey answer for a text value, or an absent one where that is filed as "",
    // without making the key: a text list holds its text as its value.
    if (bucket.type != Key::Text || bucket.scale != 0 || bucket.number != 0 ||
        bucket.value.metaType().id() != QMetaType::QString)
        return false;
    const QStringView filed(*static_cast<const QString*>(bucket.value.constData()));
    if (!value.isValid())
        return absentIsText && filed.isEmpty();
    if (value.metaType().id() != QMetaType::QString)
        return false;
    return QStringView(*static_cast<const QString*>(value.constData())) == filed;
}

bool PaymentAttributeIndex::bucketHasKey(const Bucket& bucket, const Key& key)
{
    if (bucket.type != key.type || bucket.scale != key.scale || bucket.number != key.number)
        return false;
    if (bucket.type == Key::Text) {
        const QStringView text = bucket.value.metaType().id() == QMetaType::QString
                                     ? QStringView(*static_cast<const QString*>(bucket.value.constData()))
                                     : QStringView();
        return text == QStringView(key.text);
    }
    if (paymentIndexKeyHasText(bucket.type, bucket.scale, bucket.number))
        return keyForValue(bucket.value).text == key.text;
    return true;
}

const PaymentAttributeIndex::Bucket* PaymentAttributeIndex::findBucket(const Lists& lists, const Key& key)
{
    if (lists.live == 0)
        return nullptr;
    const quint32 bits = paymentIndexHashBits(KeyHash()(key));
    const size_t mask = lists.table.size() - 1;
    for (size_t i = paymentIndexSlotStart(bits, mask);; i = (i + 1) & mask) {
        const quint64 slot = lists.table[i];
        if (slot == 0)
            return nullptr;
        if (slot != kRemovedSlot && quint32(slot >> 32) == bits) {
            const Bucket& bucket = lists.buckets[paymentIndexSlotNumber(slot)];
            if (bucketHasKey(bucket, key))
                return &bucket;
        }
    }
}

void PaymentAttributeIndex::rehash(Lists& lists, size_t capacity)
{
    std::vector<quint64> fresh(capacity, 0);
    const size_t mask = capacity - 1;
    for (const quint64 slot : lists.table) {
        if (slot == 0 || slot == kRemovedSlot)
            continue;
        size_t i = paymentIndexSlotStart(quint32(slot >> 32), mask);
        while (fresh[i] != 0)
            i = (i + 1) & mask;
        fresh[i] = slot;
    }
    lists.table = std::move(fresh);
    lists.occupied = lists.live;
}

quint32 PaymentAttributeIndex::bucketFor(Lists& lists, const Key& key, const QVariant& value, bool& added)
{
    // At most three slots in four taken, counting the emptied ones; afterwards at most one in two.
    if ((lists.occupied + 1) * 4 > lists.table.size() * 3) {
        size_t capacity = 16;
        while (capacity < (lists.live + 1) * 2)
            capacity *= 2;
        rehash(lists, capacity);
    }
    const quint32 bits = paymentIndexHashBits(KeyHash()(key));
    const size_t mask = lists.table.size() - 1;
    size_t place = lists.table.size();
    size_t i = paymentIndexSlotStart(bits, mask);
    for (;; i = (i + 1) & mask) {
        const quint64 slot = lists.table[i];
        if (slot == 0)
            break;
        if (slot == kRemovedSlot) {
            if (place == lists.table.size())
                place = i;
            continue;
        }
        if (quint32(slot >> 32) == bits && bucketHasKey(lists.buckets[paymentIndexSlotNumber(slot)], key)) {
            added = false;
            return paymentIndexSlotNumber(slot);
        }
    }
    if (place == lists.table.size()) {
        place = i;
        ++lists.occupied;
    }
    quint32 number;
    if (!lists.freeNumbers.empty()) {
        number = lists.freeNumbers.back();
        lists.freeNumbers.pop_back();
    } else {
        number = quint32(lists.buckets.size());
        lists.buckets.emplace_back();
    }
    Bucket& bucket = lists.buckets[number];
    bucket.type = key.type;
    bucket.scale = key.scale;
    bucket.number = key.number;
    bucket.value = value;
    lists.table[place] = (quint64(bits) << 32) | (quint64(number) + 1);
    ++lists.live;
    added = true;
    return number;
}

void PaymentAttributeIndex::dropBucket(Lists& lists, quint32 number)
{
    if (lists.live == 1) {
        // The last list: everything goes, the table's room included.
        lists = Lists();
        return;
    }
    Bucket& bucket = lists.buckets[number];
    const quint32 bits = paymentIndexHashBits(KeyHash()(keyOf(bucket)));
    const size_t mask = lists.table.size() - 1;
    for (size_t i = paymentIndexSlotStart(bits, mask);; i = (i + 1) & mask) {
        const quint64 slot = lists.table[i];
        Q_ASSERT(slot != 0);
        if (slot == 0)
            break;
        if (slot != kRemovedSlot && paymentIndexSlotNumber(slot) == number) {
            lists.table[i] = kRemovedSlot;
            break;
        }
    }
    bucket = Bucket();
    lists.freeNumbers.push_back(number);
    --lists.live;
}

const void* PaymentAttributeIndex::addressOf(const Payment* payment)
{
    return static_cast<const Entry*>(payment);
}

PaymentAttributeIndex::PaymentAttributeIndex() = default;
PaymentAttributeIndex::~PaymentAttributeIndex() = default;

void PaymentAttributeIndex::clear()
{
    for (auto& lists : lists_)
        lists = Lists();
    records_.clear();
    offsets_.clear();
}

// A payment without order number is a current one, as the payment model counts it: it is filed under 0,
// so it shows among the current payments instead of among the done ones without being exported.
PaymentAttributeIndex::Key PaymentAttributeIndex::keyFor(int attribute, const QVariant& value) const
{
    return keyFor(attribute, value, offsets_);
}

PaymentAttributeIndex::Key PaymentAttributeIndex::keyFor(int attribute, const QVariant& value,
                                                         LocalTimeOffsets& offsets)
{
    if (attribute == orderNumberAttribute() && isAbsent(value)) {
        Key key;
        key.type = Key::Number;
        return key;
    }
    return keyForValue(value, offsets);
}

QVariant PaymentAttributeIndex::storedValue(int attribute, const QVariant& value)
{
    if (!isAbsent(value))
        return value;
    if (attribute == orderNumberAttribute())
        return QVariant(qlonglong(0));
    return QVariant(QStringLiteral(""));
}

const PaymentAttributeIndex::Specs& PaymentAttributeIndex::specsFor(const AttributeTable& table) const
{
    auto it = specs_.find(&table);
    if (it == specs_.end()) {
        Specs specs{};
        for (int i = 0; i < attributeCount; ++i)
            specs[i] = table.find(indexedAttributes().at(i));
        it = specs_.insert(&table, specs);
    }
    return *it;
}

QVariant PaymentAttributeIndex::valueOf(const Payment& payment, int attribute) const
{
    const AttributeSpec* spec = specsFor(payment.attributeTable())[attribute];
    return spec && spec->get ? spec->get(payment) : QVariant();
}

void PaymentAttributeIndex::takeOut(Record& record, int attribute)
{
    const quint32 filed = record.filed[attribute];
    if (!filed)
        return;
    record.filed[attribute] = 0;
    Lists& lists = lists_[attribute];
    PaymentList& list = lists.buckets[filed - 1].payments;
    // A payment stands once in a list: the search stops where it is found (often near the front, as the
    // oldest members move first), and taking out the first member costs nothing.
    const qsizetype at = list.indexOf(record.payment);
    if (at >= 0)
        list.removeAt(at);
    if (list.isEmpty())
        dropBucket(lists, filed - 1);
}

void PaymentAttributeIndex::insert(Record& record, int attribute, const QVariant& value,
                                   std::optional<qsizetype> position)
{
    insertUnderKey(record, attribute, keyFor(attribute, value), value, position);
}

void PaymentAttributeIndex::insertUnderKey(Record& record, int attribute, Key wanted, const QVariant& value,
                                           std::optional<qsizetype> position)
{
    takeOut(record, attribute);
    Lists& lists = lists_[attribute];
    bool added = false;
    const quint32 number = bucketFor(lists, wanted, storedValue(attribute, value), added);
    Bucket& bucket = lists.buckets[number];
    PaymentList& list = bucket.payments;
    const bool atPosition = position && *position >= 0 && *position < list.size() &&
                            attribute == orderNumberAttribute() && bucket.type == Key::Number &&
                            bucket.number == 0;
    if (atPosition)
        list.insert(*position, record.payment);
    else
        list.append(record.payment);
    record.filed[attribute] = number + 1;
}

QVariant PaymentAttributeIndex::filedValue(const Payment& payment, const Specs& specs, int attribute,
                                           LocalTimeOffsets& offsets, DaySortTexts* days)
{
    const AttributeSpec* spec = specs[attribute];
    if (!spec || !spec->get)
        return QVariant();
    if (spec->get == dateStringForSortGetter()) {
        if (days)
            return AttributeValue::from(days->sortText(payment.date(), offsets));
        return AttributeValue::from(payment.dateStringForSortWithOffsets(offsets)); // no zone file check each
    }
    return spec->get(payment);
}

void PaymentAttributeIndex::updateStatusBeforeFiling(Payment& payment)
{
    const QStringList requested = payment.requestedFields();
    for (const QString& name : requested) {
        if (attributeNumber(name) >= 0) {
            payment.updateStatus();
            return;
        }
    }
}

void PaymentAttributeIndex::fileAll(const std::shared_ptr<Payment>& payment,
                                    std::optional<qsizetype> position)
{
    if (!payment)
        return;
    // Once, before the payment is a member: the status it announces is then read with the rest below,
    // so it stands once in its status list.
    updateStatusBeforeFiling(*payment);
    Record& record = records_[addressOf(payment.get())];
    record.payment = payment;
    const Specs& specs = specsFor(payment->attributeTable());
    for (int i = 0; i < attributeCount; ++i)
        insert(record, i, filedValue(*payment, specs, i, offsets_),
               i == orderNumberAttribute() ? position : std::nullopt);
}

struct PaymentAttributeIndex::BulkFiling
{
    const PaymentList& payments;
    std::vector<Record*> records;
    std::vector<const Specs*> specs;
    // Per payment, the list of that payment alone: every list a payment stands in on its own is this one
    // list shared.
    std::vector<PaymentList> alone;
};

namespace {

// Below this many payments the attributes are filed one after the other: starting threads would cost more
// than it saves.
constexpr qsizetype kPaymentIndexParallelFrom = 256;

// The processors this process may run on (as many as it was given, when it was bound to some), at most 8.
int paymentIndexThreads()
{
    return std::clamp(usableProcessorCount(), 1, 8);
}

// The attributes in groups, each filed in one walk over the payments: a walk reads each payment once for
// all the attributes of its group while the payment is in the cache (one walk per attribute read every
// payment from memory 28 times). Two groups per thread, dealt dearest first in turn, so the threads finish
// close together; one group when there is one thread.
std::vector<std::vector<int>> paymentIndexAttributeGroups(int threads)
{
    static const std::array<int, PaymentAttributeIndex::attributeCount> order = [] {
        const QStringList dearest = {QStringLiteral("dateStringForSort"),
                                     QStringLiteral("amountAsDecimalString"),
                                     QStringLiteral("endToEndId"),
                                     QStringLiteral("paymentsQuarter"),
                                     QStringLiteral("date"),
                                     QStringLiteral("ordersYear"),
                                     QStringLiteral("beneficiary"),
                                     QStringLiteral("benName"),
                                     QStringLiteral("amount"),
                                     QStringLiteral("currency"),
                                     QStringLiteral("myAccountName"),
                                     QStringLiteral("orderDate"),
                                     QStringLiteral("paymentsYear"),
                                     QStringLiteral("serial"),
                                     QStringLiteral("status"),
                                     QStringLiteral("ordersMonth"),
                                     QStringLiteral("paymentsMonth"),
                                     QStringLiteral("orderNumber")};
        std::array<int, PaymentAttributeIndex::attributeCount> numbers{};
        int next = 0;
        for (const QString& name : dearest)
            numbers[size_t(next++)] = PaymentAttributeIndex::attributeNumber(name);
        for (int i = 0; i < PaymentAttributeIndex::attributeCount; ++i)
            if (!dearest.contains(PaymentAttributeIndex::indexedAttributes().at(i)))
                numbers[size_t(next++)] = i;
        return numbers;
    }();
    const size_t groups = threads > 1 ? size_t(threads) * 2 : 1;
    std::vector<std::vector<int>> grouped(groups);
    // Dealt back and forth (0 1 2 3 3 2 1 0 ...), so no group gets every dearer half of a pair.
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t round = k / groups, place = k % groups;
        grouped[round % 2 ? groups - 1 - place : place].push_back(order[k]);
    }
    return grouped;
}

// Runs work(group, offsets) once for every group, on up to `threads` threads (the caller's one of them),
// each thread with its own zone offsets. `meanwhile` runs on the caller's thread before it takes its share.
void paymentIndexForEachGroup(int threads, size_t groups,
                              const std::function<void(size_t, LocalTimeOffsets&)>& work,
                              const std::function<void()>& meanwhile)
{
    std::atomic<size_t> next{0};
    const auto worker = [&work, &next, groups] {
        LocalTimeOffsets offsets;
        for (size_t k = next.fetch_add(1); k < groups; k = next.fetch_add(1))
            work(k, offsets);
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(worker);
        } catch (const std::system_error&) {
            break; // fewer threads do the same work
        }
    }
    if (meanwhile)
        meanwhile();
    worker();
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace

bool PaymentAttributeIndex::fileAllInBulk(const PaymentList& payments, const std::function<void()>& meanwhile)
{
    if (!records_.empty())
        return false;
    {
        std::vector<const void*> addresses;
        addresses.reserve(size_t(payments.size()));
        for (const auto& payment : payments) {
            if (!payment)
                return false;
            addresses.push_back(addressOf(payment.get()));
        }
        std::sort(addresses.begin(), addresses.end());
        if (std::adjacent_find(addresses.begin(), addresses.end()) != addresses.end())
            return false;
    }
    // Every status first, while no payment is a member: as when they are filed one by one, what a
    // payment announces about its own status is not filed twice.
    for (const auto& payment : payments)
        updateStatusBeforeFiling(*payment);

    BulkFiling bulk{payments, {}, {}, {}};
    records_.reserve(size_t(payments.size()));
    bulk.records.reserve(size_t(payments.size()));
    bulk.specs.reserve(size_t(payments.size()));
    bulk.alone.reserve(size_t(payments.size()));
    for (const auto& payment : payments) {
        Record& record = records_[addressOf(payment.get())];
        record.payment = payment;
        bulk.records.push_back(&record);
        bulk.specs.push_back(&specsFor(payment->attributeTable()));
        bulk.alone.push_back(PaymentList{payment});
    }
    // Each attribute's lists depend on nothing but the payments, read only here: the groups of attributes
    // are filed side by side, each attribute in the payments' order, so the lists are those of filing one
    // attribute after the other. Each group notes its list numbers apart; they go into the records once
    // every group is done, so no two threads write next to each other in one record.
    const int threads = payments.size() < kPaymentIndexParallelFrom ? 1 : paymentIndexThreads();
    const std::vector<std::vector<int>> groups = paymentIndexAttributeGroups(threads);
    std::vector<std::vector<quint32>> numbers(groups.size());
    paymentIndexForEachGroup(
        threads, groups.size(),
        [this, &bulk, &groups, &numbers](size_t group, LocalTimeOffsets& offsets) {
            numbers[group] = fileAttributesInBulk(bulk, groups[group], offsets);
        },
        meanwhile);
    const size_t all = size_t(payments.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::vector<int>& attributes = groups[g];
        const quint32* filed = numbers[g].data();
        for (size_t p = 0; p < all; ++p) {
            Record& record = *bulk.records[p];
            for (const int i : attributes)
                record.filed[size_t(i)] = *filed++;
        }
    }
    return true;
}

std::vector<quint32> PaymentAttributeIndex::fileAttributesInBulk(const BulkFiling& bulk,
                                                                 const std::vector<int>& attributes,
                                                                 LocalTimeOffsets& offsets)
{
    const PaymentList& payments = bulk.payments;
    const size_t width = attributes.size();
    const qsizetype all = payments.size();
    // Per payment and attribute of the group, the number + 1 of its list.
    std::vector<quint32> filed(size_t(all) * width);
    // First the list each payment goes into, counting the members of every list (the index is empty, so
    // the lists' numbers run from 0). Payments side by side often share a value (an order's, a day's, an
    // empty one): the list of the payment before is tried first, without a search.
    struct Walk
    {
        std::vector<qsizetype> counts;
        quint32 previous = 0;                   // number + 1
        const Bucket* previousBucket = nullptr; // a deque's elements stay where they are as it grows
    };
    std::vector<Walk> walks(width);
    DaySortTexts days;
    for (qsizetype p = 0; p < all; ++p) {
        const Payment& payment = *payments.at(p);
        const Specs& specs = *bulk.specs[size_t(p)];
        quint32* numbersOfPayment = filed.data() + size_t(p) * width;
        for (size_t k = 0; k < width; ++k) {
            const int i = attributes[k];
            Walk& walk = walks[k];
            Lists& lists = lists_[size_t(i)];
            const QVariant value = filedValue(payment, specs, i, offsets, &days);
            quint32 number;
            if (walk.previousBucket &&
                sameTextAsBucket(*walk.previousBucket, value, i != orderNumberAttribute())) {
                number = walk.previous - 1;
            } else {
                const Key key = keyFor(i, value, offsets);
                if (walk.previousBucket && bucketHasKey(*walk.previousBucket, key)) {
                    number = walk.previous - 1;
                } else {
                    bool added = false;
                    number = bucketFor(lists, key, storedValue(i, value), added);
                    walk.previous = number + 1;
                    walk.previousBucket = &lists.buckets[number];
                }
            }
            if (number >= walk.counts.size())
                walk.counts.resize(size_t(number) + 1, 0);
            ++walk.counts[number];
            numbersOfPayment[k] = number + 1;
        }
    }
    // Then the payments into their lists, in their order; a list gets its room when its first member
    // comes. Lists alike are one list shared (a change to one of them later copies it first): the lists of
    // a payment alone under its values, and the lists of every payment, which are the list given (most
    // attributes are empty for most kinds).
    for (qsizetype p = 0; p < all; ++p) {
        const std::shared_ptr<Payment>& payment = payments.at(p);
        const quint32* numbersOfPayment = filed.data() + size_t(p) * width;
        for (size_t k = 0; k < width; ++k) {
            const quint32 number = numbersOfPayment[k] - 1;
            PaymentList& list = lists_[size_t(attributes[k])].buckets[number].payments;
            if (!list.isEmpty()) {
                if (list.size() < all)
                    list.append(payment);
                continue;
            }
            const qsizetype count = walks[k].counts[number];
            if (count == all)
                list = payments;
            else if (count == 1)
                list = bulk.alone[size_t(p)];
            else {
                list.reserve(count);
                list.append(payment);
            }
        }
    }
    return filed;
}

void PaymentAttributeIndex::file(const std::shared_ptr<Payment>& payment, int attribute,
                                 const QVariant& value, std::optional<qsizetype> position)
{
    if (!payment || attribute < 0 || attribute >= attributeCount)
        return;
    Record& record = records_[addressOf(payment.get())];
    record.payment = payment;
    insert(record, attribute, value, position);
    // Last, as the record may be re-filed from inside the status update.
    if (payment->requestedFields().contains(indexedAttributes().at(attribute)))
        payment->updateStatus();
}

quint32 PaymentAttributeIndex::refile(const Payment& payment)
{
    const auto it = records_.find(addressOf(&payment));
    if (it == records_.end())
        return 0;
    Record& record = it->second;
    const Specs& specs = specsFor(payment.attributeTable());
    quint32 moved = 0;
    for (int i = 0; i < attributeCount; ++i) {
        const QVariant value = filedValue(payment, specs, i, offsets_);
        Key key = keyFor(i, value, offsets_);
        const quint32 filed = record.filed[size_t(i)];
        if (filed && bucketHasKey(lists_[size_t(i)].buckets[filed - 1], key))
            continue;
        insertUnderKey(record, i, std::move(key), value, std::nullopt);
        moved |= quint32(1) << i;
    }
    return moved;
}

bool PaymentAttributeIndex::holds(const Payment& payment, int attribute, const QVariant& value) const
{
    if (attribute < 0 || attribute >= attributeCount)
        return false;
    const QVariant present = filedValue(payment, specsFor(payment.attributeTable()), attribute, offsets_);
    return keyFor(attribute, present, offsets_) == keyFor(attribute, value, offsets_);
}

bool PaymentAttributeIndex::touchesRequestedFields(const Payment& payment, quint32 attributes)
{
    if (attributes == 0)
        return false;
    const QStringList requested = payment.requestedFields();
    for (const QString& name : requested) {
        const int number = attributeNumber(name);
        if (number >= 0 && (attributes >> number) & 1u)
            return true;
    }
    return false;
}

void PaymentAttributeIndex::remove(const void* payment, int attribute)
{
    auto it = records_.find(payment);
    if (it == records_.end() || attribute < 0 || attribute >= attributeCount)
        return;
    takeOut(it->second, attribute);
    if (it->second.filedNowhere())
        records_.erase(it);
}

void PaymentAttributeIndex::removeAll(const void* payment)
{
    auto it = records_.find(payment);
    if (it == records_.end())
        return;
    for (int i = 0; i < attributeCount; ++i)
        takeOut(it->second, i);
    records_.erase(it);
}

std::shared_ptr<Payment> PaymentAttributeIndex::member(const void* payment) const
{
    const auto it = records_.find(payment);
    return it == records_.end() ? nullptr : it->second.payment;
}

const PaymentList& PaymentAttributeIndex::payments(int attribute, const QVariant& value) const
{
    static const PaymentList none;
    if (attribute < 0 || attribute >= attributeCount)
        return none;
    const Bucket* bucket = findBucket(lists_[attribute], keyFor(attribute, value));
    return bucket ? bucket->payments : none;
}

QVariantList PaymentAttributeIndex::values(int attribute) const
{
    QVariantList list;
    if (attribute < 0 || attribute >= attributeCount)
        return list;
    const Lists& lists = lists_[attribute];
    list.reserve(qsizetype(lists.live));
    for (const Bucket& bucket : lists.buckets)
        if (!bucket.payments.isEmpty())
            list.append(bucket.value);
    return list;
}

std::optional<PaymentAttributeIndex::Key> PaymentAttributeIndex::filedKey(const void* payment,
                                                                          int attribute) const
{
    const auto it = records_.find(payment);
    if (it == records_.end() || attribute < 0 || attribute >= attributeCount || !it->second.filed[attribute])
        return std::nullopt;
    return keyOf(lists_[attribute].buckets[it->second.filed[attribute] - 1]);
}
