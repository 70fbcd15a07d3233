// The payment attribute indexes of one binder: for each of 28 attributes, a map from every value in use to
// the payments that carry it, in the order they were filed. The lists answer the main window's lists and
// every look-up by identifier at once; they are never stored, only built when a binder is read and kept in
// step as payments are added, changed and removed.
//
// The index remembers under which value it filed each payment for each attribute, so a payment stands in
// exactly one list per attribute: filing it anew takes it out of the list it stood in, and taking it out
// needs no knowledge of its present values. So no list keeps a payment that left the binder, and a payment
// whose value changed is found under the new value only, even when the change was announced with a wrong
// former value. Values compare as values: texts by characters, numbers numerically (12 and 12.00 alike),
// dates by instant; an absent value is filed under "". Owned by the binder's data root; main thread only.
//
// A payment's record holds, per attribute, the address of the list it stands in (the map's nodes never
// move), not a copy of the value: a binder of tens of thousands of payments keeps 28 pointers each.
#pragma once

#include "platform/LocalTimeOffsets.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class AttributeTable;
class Entry;
struct AttributeSpec;
class Payment;
using PaymentList = QList<std::shared_ptr<Payment>>;

class PaymentAttributeIndex
{
public:
    static constexpr int attributeCount = 28;
    static_assert(attributeCount <= 32, "refile answers the attributes as the bits of 32");
    // The indexed attributes in their fixed order.
    static const QStringList& indexedAttributes();
    // The attribute's place in that list; -1 when it is not indexed.
    static int attributeNumber(const QString& attribute);
    static int orderNumberAttribute();

    // A value as the index compares it.
    struct Key
    {
        enum Type : quint8 { Text, Number, Fraction, Date, Other };
        Type type = Text;
        // The power of ten of a fraction held as a whole number of its last digits (text then empty).
        qint32 scale = 0;
        qint64 number = 0;
        QString text;
        bool operator==(const Key& other) const
        {
            return type == other.type && scale == other.scale && number == other.number && text == other.text;
        }
    };
    static Key keyForValue(const QVariant& value);
    // The same, with the instants of local-time dates taken from `offsets` (the same answer, faster).
    static Key keyForValue(const QVariant& value, LocalTimeOffsets& offsets);

    PaymentAttributeIndex();
    ~PaymentAttributeIndex();
    PaymentAttributeIndex(const PaymentAttributeIndex&) = delete;
    PaymentAttributeIndex& operator=(const PaymentAttributeIndex&) = delete;

    // Forgets every payment; one empty value map per attribute remains.
    void clear();

    // The payment's value of the attribute; invalid when absent or when its kind has no such attribute.
    QVariant valueOf(const Payment& payment, int attribute) const;

    // Files the payment under its present value of every attribute (appended), after letting it recompute
    // its status once when the attributes touch its requested fields. Under "orderNumber" a current payment
    // is inserted at `position` when that lies inside the current list.
    void fileAll(const std::shared_ptr<Payment>& payment, std::optional<qsizetype> position = std::nullopt);
    // Files a whole binder's payments into an empty index at once: the same lists, in the same order, as
    // filing them one by one with fileAll, but each list is sized once to its final length (no list
    // regrows, none keeps spare room) and lists alike share their storage. False, with nothing changed,
    // when the index is not empty or the list holds a null or the same payment twice: such lists are filed
    // one by one. `meanwhile`, when given, runs on the calling thread while the lists are filled (only
    // when the list is filed in bulk): it may read the payments but must neither change them nor use the
    // index.
    bool fileAllInBulk(const PaymentList& payments, const std::function<void()>& meanwhile = {});
    // Files the payment under one value of one attribute, taking it out of the list it stood in for that
    // attribute. When the attribute is one of the payment's requested fields it recomputes its status (the
    // change is announced and re-filed by the data root).
    void file(const std::shared_ptr<Payment>& payment, int attribute, const QVariant& value,
              std::optional<qsizetype> position = std::nullopt);
    // Files a member anew under each attribute whose present value is not the one it stands under (the
    // attributes worked out from others included); under the others it keeps its place. Answers the
    // attributes it moved, one bit per attribute number; 0 for a payment that is no member. Does not let
    // the payment recompute its status.
    quint32 refile(const Payment& payment);
    // Whether the payment's present value of the attribute is that value, as the index compares values.
    bool holds(const Payment& payment, int attribute, const QVariant& value) const;
    // Whether one of the attributes (bits by number, as refile answers them) is a requested field of the
    // payment, so that its status may have changed with them.
    static bool touchesRequestedFields(const Payment& payment, quint32 attributes);
    // Takes the payment out of the list it stands in for the attribute (wherever that is).
    void remove(const void* payment, int attribute);
    // Takes the payment out of every list; it is no longer a member.
    void removeAll(const void* payment);

    // The address a payment is known by: the one its notifications name as their sender.
    static const void* addressOf(const Payment* payment);

    // The payment filed at that address (as a notification names its sender), or null.
    std::shared_ptr<Payment> member(const void* payment) const;
    bool contains(const void* payment) const { return records_.contains(payment); }
    qsizetype memberCount() const { return qsizetype(records_.size()); }
    // Room for that many members, so filing a whole binder never regrows the member table.
    void reserve(qsizetype count) { records_.reserve(size_t(count)); }

    // The list under the value, as held (empty when none): read it, never keep it across changes.
    const PaymentList& payments(int attribute, const QVariant& value) const;
    // The values in use for the attribute, in no particular order.
    QVariantList values(int attribute) const;
    qsizetype valueCount(int attribute) const { return qsizetype(maps_[attribute].size()); }
    // Where the payment stands for the attribute: its key, or none when it is not filed.
    std::optional<Key> filedKey(const void* payment, int attribute) const;

private:
    struct Bucket
    {
        QVariant value;
        PaymentList payments;
    };
    // noexcept, so the maps keep no hash per entry: a binder has one entry per payment for the attributes
    // whose values are all different (serial, amount, end-to-end identifier, date).
    struct KeyHash
    {
        size_t operator()(const Key& key) const noexcept;
    };
    using Map = std::unordered_map<Key, Bucket, KeyHash>;
    using Node = Map::value_type;
    struct Record
    {
        std::shared_ptr<Payment> payment;
        // Where the payment stands per attribute; null when it is not filed under that attribute.
        std::array<Node*, attributeCount> filed{};
        bool filedNowhere() const;
    };
    using Specs = std::array<const AttributeSpec*, attributeCount>;
    // What the filing of a whole binder shares between the attributes, each filed on its own.
    struct BulkFiling;

    const Specs& specsFor(const AttributeTable& table) const;
    // The getter of Payment::dateStringForSort, which the index asks with its own zone offsets.
    static QVariant (*dateStringForSortGetter())(const Entry&);
    Key keyFor(int attribute, const QVariant& value) const;
    static Key keyFor(int attribute, const QVariant& value, LocalTimeOffsets& offsets);
    // The payment's present value of the attribute, as filing reads it.
    static QVariant filedValue(const Payment& payment, const Specs& specs, int attribute,
                               LocalTimeOffsets& offsets);
    // Files every payment of a bulk filing under one attribute. Touches that attribute's map and place in
    // the records only, so the attributes can be filed side by side.
    void fileAttributeInBulk(const BulkFiling& bulk, int attribute, LocalTimeOffsets& offsets);
    // Lets the payment recompute its status when its requested fields include an indexed attribute.
    static void updateStatusBeforeFiling(Payment& payment);
    static QVariant storedValue(int attribute, const QVariant& value);
    void insert(Record& record, int attribute, const QVariant& value, std::optional<qsizetype> position);
    void insertUnderKey(Record& record, int attribute, Key wanted, const QVariant& value,
                        std::optional<qsizetype> position);
    void takeOut(Record& record, int attribute);

    std::array<Map, attributeCount> maps_;
    // Node-based: a record (one key per attribute) is never moved when the table grows.
    std::unordered_map<const void*, Record> records_;
    mutable QHash<const AttributeTable*, Specs> specs_;
    mutable LocalTimeOffsets offsets_;
};

size_t qHash(const PaymentAttributeIndex::Key& key, size_t seed = 0);
