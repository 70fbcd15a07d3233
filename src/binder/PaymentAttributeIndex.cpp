#include "binder/PaymentAttributeIndex.h"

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
    for (const Node* node : filed)
        if (node)
            return false;
    return true;
}

const void* PaymentAttributeIndex::addressOf(const Payment* payment)
{
    return static_cast<const Entry*>(payment);
}

PaymentAttributeIndex::PaymentAttributeIndex() = default;
PaymentAttributeIndex::~PaymentAttributeIndex() = default;

void PaymentAttributeIndex::clear()
{
    for (auto& map : maps_)
        map.clear();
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
    Node* node = record.filed[attribute];
    if (!node)
        return;
    record.filed[attribute] = nullptr;
    PaymentList& list = node->second.payments;
    // A payment stands once in a list: the search stops where it is found (often near the front, as the
    // oldest members move first), and taking out the first member costs nothing.
    const qsizetype at = list.indexOf(record.payment);
    if (at >= 0)
        list.removeAt(at);
    if (list.isEmpty())
        maps_[attribute].erase(node->first);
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
    auto [it, added] = maps_[attribute].try_emplace(std::move(wanted));
    Node& node = *it;
    if (added)
        node.second.value = storedValue(attribute, value);
    const Key& key = node.first;
    PaymentList& list = node.second.payments;
    const bool atPosition = position && *position >= 0 && *position < list.size() &&
                            attribute == orderNumberAttribute() && key.type == Key::Number && key.number == 0;
    if (atPosition)
        list.insert(*position, record.payment);
    else
        list.append(record.payment);
    record.filed[attribute] = &node;
}

QVariant PaymentAttributeIndex::filedValue(const Payment& payment, const Specs& specs, int attribute,
                                           LocalTimeOffsets& offsets)
{
    const AttributeSpec* spec = specs[attribute];
    if (!spec || !spec->get)
        return QVariant();
    if (spec->get == dateStringForSortGetter())
        return AttributeValue::from(payment.dateStringForSortWithOffsets(offsets)); // no zone file check each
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

// Runs work(attribute, offsets) once for every attribute, on up to `threads` threads (the caller's one of
// them), each thread with its own zone offsets. The attributes are handed out dearest first: those whose
// values are all different or made anew for each payment. `meanwhile` runs on the caller's thread before
// it takes its share.
void paymentIndexForEachAttribute(int threads, const std::function<void(int, LocalTimeOffsets&)>& work,
                                  const std::function<void()>& meanwhile)
{
    static const std::array<int, PaymentAttributeIndex::attributeCount> order = [] {
        const QStringList dearest = {QStringLiteral("dateStringForSort"),
                                     QStringLiteral("amountAsDecimalString"),
                                     QStringLiteral("serial"),
                                     QStringLiteral("amount"),
                                     QStringLiteral("date"),
                                     QStringLiteral("endToEndId"),
                                     QStringLiteral("paymentsQuarter"),
                                     QStringLiteral("paymentsMonth"),
                                     QStringLiteral("paymentsYear"),
                                     QStringLiteral("ordersMonth"),
                                     QStringLiteral("ordersYear")};
        std::array<int, PaymentAttributeIndex::attributeCount> numbers{};
        int next = 0;
        for (const QString& name : dearest)
            numbers[size_t(next++)] = PaymentAttributeIndex::attributeNumber(name);
        for (int i = 0; i < PaymentAttributeIndex::attributeCount; ++i)
            if (!dearest.contains(PaymentAttributeIndex::indexedAttributes().at(i)))
                numbers[size_t(next++)] = i;
        return numbers;
    }();
    std::atomic<int> next{0};
    const auto worker = [&work, &next] {
        LocalTimeOffsets offsets;
        for (int k = next.fetch_add(1); k < PaymentAttributeIndex::attributeCount; k = next.fetch_add(1))
            work(order[size_t(k)], offsets);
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
    // Each attribute's lists depend on nothing but the payments, read only here: they are filed side by
    // side, each in the payments' order, so the lists are those of filing one attribute after the other.
    const int threads = payments.size() < kPaymentIndexParallelFrom ? 1 : paymentIndexThreads();
    paymentIndexForEachAttribute(
        threads,
        [this, &bulk](int attribute, LocalTimeOffsets& offsets) {
            fileAttributeInBulk(bulk, attribute, offsets);
        },
        meanwhile);
    return true;
}

void PaymentAttributeIndex::fileAttributeInBulk(const BulkFiling& bulk, int i, LocalTimeOffsets& offsets)
{
    const PaymentList& payments = bulk.payments;
    Map& map = maps_[size_t(i)];
    // First the list each payment goes into, counting the members of every list. While the lists are
    // counted their value slot holds the count and, in its upper half, the place of the value in
    // `firstValues`; the value is set from there when the list's first member is filed below.
    // Payments side by side often share a value (an order's, a day's, an empty one): the list of the
    // payment before is tried first, without a search.
    constexpr int placeShift = 32;
    constexpr qlonglong countMask = (qlonglong(1) << placeShift) - 1;
    QVariantList firstValues;
    Node* previous = nullptr;
    const qsizetype all = payments.size();
    for (qsizetype p = 0; p < all; ++p) {
        QVariant value = filedValue(*payments.at(p), *bulk.specs[size_t(p)], i, offsets);
        Key key = keyFor(i, value, offsets);
        Node* node = previous;
        if (node && node->first == key) {
            ++*static_cast<qlonglong*>(node->second.value.data());
        } else {
            auto [it, added] = map.try_emplace(std::move(key));
            if (added) {
                it->second.value = QVariant((qlonglong(firstValues.size()) << placeShift) | 1);
                firstValues.append(std::move(value));
            } else {
                ++*static_cast<qlonglong*>(it->second.value.data());
            }
            node = &*it;
            previous = node;
        }
        bulk.records[size_t(p)]->filed[size_t(i)] = node;
    }
    // Then the payments into their lists, in their order; a list gets its room and its value when its
    // first member comes. Lists alike are one list shared (a change to one of them later copies it first):
    // the lists of a payment alone under its values, and the lists of every payment, which are the list
    // given (most attributes are empty for most kinds).
    for (qsizetype p = 0; p < all; ++p) {
        const std::shared_ptr<Payment>& payment = payments.at(p);
        Bucket& bucket = bulk.records[size_t(p)]->filed[size_t(i)]->second;
        if (!bucket.payments.isEmpty()) {
            if (bucket.payments.size() < all)
                bucket.payments.append(payment);
            continue;
        }
        const qlonglong slot = *static_cast<const qlonglong*>(bucket.value.constData());
        const qsizetype count = qsizetype(slot & countMask);
        bucket.value = storedValue(i, firstValues.at(qsizetype(slot >> placeShift)));
        if (count == all)
            bucket.payments = payments;
        else if (count == 1)
            bucket.payments = bulk.alone[size_t(p)];
        else {
            bucket.payments.reserve(count);
            bucket.payments.append(payment);
        }
    }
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
        const Node* node = record.filed[size_t(i)];
        if (node && node->first == key)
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
    const auto it = maps_[attribute].find(keyFor(attribute, value));
    return it == maps_[attribute].cend() ? none : it->second.payments;
}

QVariantList PaymentAttributeIndex::values(int attribute) const
{
    QVariantList list;
    if (attribute < 0 || attribute >= attributeCount)
        return list;
    list.reserve(qsizetype(maps_[attribute].size()));
    for (const auto& [key, bucket] : maps_[attribute])
        list.append(bucket.value);
    return list;
}

std::optional<PaymentAttributeIndex::Key> PaymentAttributeIndex::filedKey(const void* payment,
                                                                          int attribute) const
{
    const auto it = records_.find(payment);
    if (it == records_.end() || attribute < 0 || attribute >= attributeCount || !it->second.filed[attribute])
        return std::nullopt;
    return it->second.filed[attribute]->first;
}
