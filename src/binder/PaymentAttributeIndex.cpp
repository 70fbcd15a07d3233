#include "binder/PaymentAttributeIndex.h"

#include "model/Payment.h"
#include "platform/Decimal.h"

#include <QDateTime>

#include <algorithm>
#include <limits>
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
    if (attribute == orderNumberAttribute() && isAbsent(value)) {
        Key key;
        key.type = Key::Number;
        return key;
    }
    return keyForValue(value, offsets_);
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
    list.removeAll(record.payment);
    if (list.isEmpty())
        maps_[attribute].erase(node->first);
}

void PaymentAttributeIndex::insert(Record& record, int attribute, const QVariant& value,
                                   std::optional<qsizetype> position)
{
    takeOut(record, attribute);
    auto [it, added] = maps_[attribute].try_emplace(keyFor(attribute, value));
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

QVariant PaymentAttributeIndex::filedValue(const Payment& payment, const Specs& specs, int attribute) const
{
    const AttributeSpec* spec = specs[attribute];
    if (!spec || !spec->get)
        return QVariant();
    if (spec->get == dateStringForSortGetter())
        return AttributeValue::from(
            payment.dateStringForSortWithOffsets(offsets_)); // no zone file check each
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
        insert(record, i, filedValue(*payment, specs, i),
               i == orderNumberAttribute() ? position : std::nullopt);
}

bool PaymentAttributeIndex::fileAllInBulk(const PaymentList& payments)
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

    records_.reserve(size_t(payments.size()));
    std::vector<Record*> records;
    records.reserve(size_t(payments.size()));
    std::vector<const Specs*> specs;
    specs.reserve(size_t(payments.size()));
    // First the list each payment goes into, counting the members of every list. While the lists are
    // counted their value slot holds the count; the value itself is set from the first member below.
    // Payments side by side often share a value (an order's, a day's, an empty one): the list of the
    // payment before is tried first, without a search.
    std::array<Node*, attributeCount> previous{};
    for (const auto& payment : payments) {
        Record& record = records_[addressOf(payment.get())];
        record.payment = payment;
        records.push_back(&record);
        specs.push_back(&specsFor(payment->attributeTable()));
        for (int i = 0; i < attributeCount; ++i) {
            Key key = keyFor(i, filedValue(*payment, *specs.back(), i));
            Node* node = previous[i];
            if (node && node->first == key) {
                ++*static_cast<qlonglong*>(node->second.value.data());
            } else {
                auto [it, added] = maps_[i].try_emplace(std::move(key));
                if (added)
                    it->second.value = QVariant(qlonglong(1));
                else
                    ++*static_cast<qlonglong*>(it->second.value.data());
                node = &*it;
                previous[i] = node;
            }
            record.filed[i] = node;
        }
    }
    // Then the payments into their lists, in their order; a list gets its room and its value when its
    // first member comes. Lists alike are one list shared (a change to one of them later copies it first):
    // the lists of a payment alone under its values, and the lists of every payment, which are the list
    // given (most attributes are empty for most kinds).
    const qsizetype all = payments.size();
    for (qsizetype p = 0; p < all; ++p) {
        const std::shared_ptr<Payment>& payment = payments.at(p);
        PaymentList alone;
        for (int i = 0; i < attributeCount; ++i) {
            Bucket& bucket = records[size_t(p)]->filed[i]->second;
            if (!bucket.payments.isEmpty()) {
                if (bucket.payments.size() < all)
                    bucket.payments.append(payment);
                continue;
            }
            const qsizetype count = qsizetype(*static_cast<const qlonglong*>(bucket.value.constData()));
            bucket.value = storedValue(i, filedValue(*payment, *specs[size_t(p)], i));
            if (count == all) {
                bucket.payments = payments;
            } else if (count == 1) {
                if (alone.isEmpty())
                    alone = PaymentList{payment};
                bucket.payments = alone;
            } else {
                bucket.payments.reserve(count);
                bucket.payments.append(payment);
            }
        }
    }
    return true;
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
