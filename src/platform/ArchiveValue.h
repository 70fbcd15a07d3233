// The values of a keyed-archive object graph: the platform's Foundation values (texts, numbers, dates, data,
// decimal numbers, null, arrays, sets, dictionaries) and the program's own stored classes (ArchiveObject).
//
// Texts, numbers, dates, data and decimals are plain values. Arrays, sets, dictionaries and stored objects
// are held by std::shared_ptr: a value that refers to one shares it, so a graph read from an archive keeps
// its sharing (one object, one pointer) and equality of such values is identity, as in the archive.
// "Mutable" marks the class name a text, data or collection is written under (NSMutableArray versus
// NSArray); it changes nothing else.
#pragma once

#include "platform/Decimal.h"
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <variant>
#include <vector>

class ArchiveObject;
struct ArchiveArray;
struct ArchiveSet;
struct ArchiveDictionary;

class ArchiveValue
{
public:
    enum class Kind {
        Nil,
        Null,
        String,
        Integer,
        Real,
        Boolean,
        Date,
        Data,
        Decimal,
        Array,
        Set,
        Dictionary,
        Object
    };

    ArchiveValue() = default;   // nil: the absent object
    static ArchiveValue null(); // the platform's null object (NSNull), a value distinct from nil
    ArchiveValue(const QString& text, bool isMutable = false); // a null QString gives nil
    ArchiveValue(const char* text) : ArchiveValue(QString::fromUtf8(text)) {}
    ArchiveValue(int value) : v_(int64_t(value)) {}
    ArchiveValue(int64_t value) : v_(value) {}
    ArchiveValue(double value) : v_(value) {}
    ArchiveValue(bool value) : v_(value) {}
    ArchiveValue(const Decimal& value) : v_(value) {}
    ArchiveValue(PlistDate date) : v_(date) {}
    static ArchiveValue fromDateTime(const QDateTime& moment); // an invalid moment gives nil
    static ArchiveValue data(const QByteArray& bytes, bool isMutable = false);
    ArchiveValue(std::shared_ptr<ArchiveArray> array);
    ArchiveValue(std::shared_ptr<ArchiveSet> set);
    ArchiveValue(std::shared_ptr<ArchiveDictionary> dictionary);
    template <typename T>
    ArchiveValue(std::shared_ptr<T> object) requires std::is_base_of_v<ArchiveObject, T>
        : ArchiveValue(std::static_pointer_cast<ArchiveObject>(std::move(object)), 0)
    {}

    Kind kind() const;
    bool isNil() const { return kind() == Kind::Nil; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isNilOrNull() const { return isNil() || isNull(); }
    bool isMutable() const; // for texts, data and collections

    // Typed reads: the value, or nil / zero / invalid when the kind differs.
    QString toString() const;     // null QString unless a text
    int64_t toInt64() const;      // integers, booleans and whole reals
    double toDouble() const;      // every number, also decimals
    bool toBool() const;          // booleans and non-zero integers
    QDateTime toDateTime() const; // in UTC
    PlistDate toDate() const;
    QByteArray toData() const;
    std::optional<Decimal> toDecimal() const; // decimals, also from integers
    std::shared_ptr<ArchiveArray> toArray() const;
    std::shared_ptr<ArchiveSet> toSet() const;
    std::shared_ptr<ArchiveDictionary> toDictionary() const;
    std::shared_ptr<ArchiveObject> toObject() const;
    template <typename T> std::shared_ptr<T> toObjectOfClass() const
    {
        return std::dynamic_pointer_cast<T>(toObject());
    }
    // The shared array, set, dictionary or object a value refers to (what makes it one archived object);
    // null for the plain values.
    const void* sharedIdentity() const;
    // The elements of an array or a set (empty for anything else).
    const std::vector<ArchiveValue>& elements() const;

    // Identity for shared values (collections, objects), value for the others: what makes two dictionary
    // keys the same key. Texts compare by content whatever their mutability; NaN never equals.
    bool operator==(const ArchiveValue& other) const;
    // Contents compared all the way down (cycles allowed); for tests and round-trip checks.
    static bool deepEquals(const ArchiveValue& a, const ArchiveValue& b);

    // The platform class name the value is archived under ("NSMutableArray", "NSDate", ...; for objects
    // their own class name; empty for nil).
    QString archiveClassName() const;

private:
    struct NullTag
    {
        bool operator==(const NullTag&) const = default;
    };
    struct Text
    {
        QString text;
        bool isMutable;
    };
    struct Bytes
    {
        QByteArray bytes;
        bool isMutable;
    };
    ArchiveValue(std::shared_ptr<ArchiveObject> object, int);
    std::variant<std::monostate, NullTag, Text, int64_t, double, bool, PlistDate, Bytes, Decimal,
                 std::shared_ptr<ArchiveArray>, std::shared_ptr<ArchiveSet>,
                 std::shared_ptr<ArchiveDictionary>, std::shared_ptr<ArchiveObject>>
        v_;
};

// NSArray / NSMutableArray.
struct ArchiveArray
{
    std::vector<ArchiveValue> items;
    bool isMutable = false;
    static std::shared_ptr<ArchiveArray> make(std::vector<ArchiveValue> items = {}, bool isMutable = false);
};

// NSSet / NSMutableSet: the members in the order they were read or added (no duplicates check).
struct ArchiveSet
{
    std::vector<ArchiveValue> items;
    bool isMutable = false;
    static std::shared_ptr<ArchiveSet> make(std::vector<ArchiveValue> items = {}, bool isMutable = false);
    bool contains(const ArchiveValue& value) const;
};

// NSDictionary / NSMutableDictionary: keys of any kind (texts, numbers, dates, null, ...), in order.
struct ArchiveDictionary
{
    std::vector<std::pair<ArchiveValue, ArchiveValue>> entries;
    bool isMutable = false;
    static std::shared_ptr<ArchiveDictionary> make(bool isMutable = false);

    // Linear look-ups (archive dictionaries are small; callers index big ones themselves).
    ArchiveValue value(const ArchiveValue& key) const; // nil when absent
    bool contains(const ArchiveValue& key) const;
    void insert(const ArchiveValue& key, ArchiveValue value); // replaces the value of an existing key
    void remove(const ArchiveValue& key);
};
