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
// A payment's record holds, per attribute, the number of the list it stands in, not a copy of the value: a
// binder of tens of thousands of payments keeps 28 numbers of four bytes each.
#pragma once

#include "platform/LocalTimeOffsets.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class DaySortTexts;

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
    qsizetype valueCount(int attribute) const { return qsizetype(lists_[attribute].live); }
    // Where the payment stands for the attribute: its key, or none when it is not filed.
    std::optional<Key> filedKey(const void* payment, int attribute) const;

private:
    // One list: the payments filed under one value. The value's key is kept in parts: its text, where it
    // has one, is read from the value itself (a text value is its own text), so a list holds no second copy.
    struct Bucket
    {
        Key::Type type = Key::Text;
        qint32 scale = 0;
        qint64 number = 0;
        QVariant value; // as first filed
        PaymentList payments;
    };
    // noexcept: hashing never fails, so the table keeps 32 bits of each hash and never asks twice.
    struct KeyHash
    {
        size_t operator()(const Key& key) const noexcept;
    };
    // The lists of one attribute, each known by a number it keeps while it has members (the numbers of
    // lists that emptied are given out again), and found by value through an open-addressing table of
    // those numbers: a list costs its bucket and a slot or two of eight bytes, and a record names its list
    // in four bytes.
    struct Lists
    {
        std::deque<Bucket> buckets;
        std::vector<quint32> freeNumbers;
        // Per slot: 32 bits of the key's hash above the list's number + 1; 0 empty, kRemovedSlot emptied.
        std::vector<quint64> table;
        size_t occupied = 0; // slots not empty
        size_t live = 0;     // lists with members
    };
    struct Record
    {
        std::shared_ptr<Payment> payment;
        // Per attribute: the number + 1 of the list the payment stands in; 0 when it is not filed there.
        std::array<quint32, attributeCount> filed{};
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
    // The payment's present value of the attribute, as filing reads it; `days`, when given, makes the
    // sort texts of dates once per day.
    static QVariant filedValue(const Payment& payment, const Specs& specs, int attribute,
                               LocalTimeOffsets& offsets, DaySortTexts* days = nullptr);
    // Files every payment of a bulk filing under each of the attributes, in one walk over the payments.
    // Touches those attributes' lists only, so groups of attributes can be filed side by side; answers per
    // payment and attribute (in the order given) the number + 1 of its list, for the records.
    std::vector<quint32> fileAttributesInBulk(const BulkFiling& bulk, const std::vector<int>& attributes,
                                              LocalTimeOffsets& offsets);
    // Lets the payment recompute its status when its requested fields include an indexed attribute.
    static void updateStatusBeforeFiling(Payment& payment);
    static QVariant storedValue(int attribute, const QVariant& value);
    void insert(Record& record, int attribute, const QVariant& value, std::optional<qsizetype> position);
    void insertUnderKey(Record& record, int attribute, Key wanted, const QVariant& value,
                        std::optional<qsizetype> position);
    void takeOut(Record& record, int attribute);

    // The lists' keys and their table (PaymentAttributeIndex.cpp).
    static Key keyOf(const Bucket& bucket);
    static bool bucketHasKey(const Bucket& bucket, const Key& key);
    // Whether a text value (or an absent one, when `absentIsText`) is that list's key; false when it cannot
    // tell at once (then bucketHasKey decides).
    static bool sameTextAsBucket(const Bucket& bucket, const QVariant& value, bool absentIsText);
    // The list under the key, or null.
    static const Bucket* findBucket(const Lists& lists, const Key& key);
    // The number of the list under the key; a new empty list under `value` (as stored) when there is none,
    // which `added` says.
    static quint32 bucketFor(Lists& lists, const Key& key, const QVariant& value, bool& added);
    // Forgets an emptied list; its number may be given out again.
    static void dropBucket(Lists& lists, quint32 number);
    static void rehash(Lists& lists, size_t capacity);

    std::array<Lists, attributeCount> lists_;
    // Node-based: a record (one list number per attribute) is never moved when the table grows.
    std::unordered_map<const void*, Record> records_;
    mutable QHash<const AttributeTable*, Specs> specs_;
    mutable LocalTimeOffsets offsets_;
};

size_t qHash(const PaymentAttributeIndex::Key& key, size_t seed = 0);
