// Property lists: the value model (PlistValue) and reading and writing it as XML or binary.
//
// PlistValue is a small value type (32 bytes) with copy-on-write containers: copying a value is cheap and a
// change through one copy never shows in another. Dictionaries keep their keys in insertion order, so
// writing is repeatable. Dates are kept as the format's own seconds since 2001-01-01 00:00 UTC; UIDs are a
// type of their own because keyed archives use them as object references.
//
// Reading detects the form by its first bytes and checks every length, reference and nesting level of the
// input against PlistLimits before anything is allocated for it; a refusal says which rule was broken. The
// binary form is read and written by our own code (the library's binary reader needs quadratic time and
// unbounded stack on deep input and cannot tell signed from unsigned integers); XML goes through libplist
// after a depth check of its own.
#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class PlistValue;
class QVariant;
struct PlistArrayData;
struct PlistDictionaryData;

// A keyed-archive object reference (the index of an object in "$objects").
struct PlistUid
{
    uint64_t value = 0;
    bool operator==(const PlistUid&) const = default;
};

// A moment in the property-list form: seconds since 2001-01-01 00:00:00 UTC.
struct PlistDate
{
    double secondsSince2001 = 0;
    static PlistDate fromDateTime(const QDateTime& moment);
    QDateTime toDateTime() const; // in UTC; milliseconds are kept; invalid for NaN or out of range
    bool operator==(const PlistDate& other) const; // NaN equals NaN: equal files give equal values
};

class PlistValue
{
public:
    enum class Type {
        None,
        String,
        Integer,
        UnsignedInteger,
        Real,
        Boolean,
        Date,
        Data,
        Uid,
        Array,
        Dictionary
    };
    using Array = std::vector<PlistValue>;
    using Entry = std::pair<QString, PlistValue>;

    PlistValue() = default;                       // None: "no value", never written
    PlistValue(const QString& text) : v_(text) {} // NOLINT: values convert freely
    PlistValue(const char* text) : v_(QString::fromUtf8(text)) {}
    PlistValue(int value) : v_(int64_t(value)) {}
    PlistValue(int64_t value) : v_(value) {}
    PlistValue(uint64_t value) : v_(Unsigned{value}) {}
    PlistValue(double value) : v_(value) {}
    PlistValue(bool value) : v_(value) {}
    PlistValue(PlistDate value) : v_(value) {}
    PlistValue(const QByteArray& data) : v_(data) {}
    PlistValue(PlistUid uid) : v_(uid) {}
    static PlistValue fromDateTime(const QDateTime& moment)
    {
        return PlistValue(PlistDate::fromDateTime(moment));
    }
    static PlistValue array(Array items = {});
    static PlistValue dictionary(std::vector<Entry> entries = {});
    // Qt's variants and back: texts, numbers, flags, dates (UTC), data, lists and maps. A uid or None gives an
    // invalid variant; a variant of another type gives None, and is left out of the containers it sits in.
    static PlistValue fromVariant(const QVariant& value);
    QVariant toVariant() const;

    Type type() const;
    bool isNone() const { return type() == Type::None; }
    bool isString() const { return type() == Type::String; }
    bool isInteger() const { return type() == Type::Integer || type() == Type::UnsignedInteger; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isUid() const { return type() == Type::Uid; }

    // Typed reads: the stored value, or the given fallback when the type differs.
    QString toString(const QString& fallback = QString()) const;
    int64_t toInt64(int64_t fallback = 0) const;    // an unsigned value above the signed range gives fallback
    uint64_t toUInt64(uint64_t fallback = 0) const; // a negative value gives fallback
    double toDouble(double fallback = 0) const;     // also from integers
    bool toBool(bool fallback = false) const;
    PlistDate toDate() const;
    QByteArray toData() const;
    std::optional<PlistUid> toUid() const;

    // Arrays. Reading an absent index gives a None value; changing detaches a shared copy first.
    const Array& items() const;
    Array& mutableItems();
    qsizetype size() const; // items of an array or entries of a dictionary, else 0
    const PlistValue& at(qsizetype index) const;
    void append(PlistValue item);

    // Dictionaries. value() of an absent key gives a None value; insert() replaces an existing key in place.
    const std::vector<Entry>& entries() const;
    bool contains(QAnyStringView key) const;
    const PlistValue& value(QAnyStringView key) const;
    void insert(const QString& key, PlistValue value);
    void remove(const QString& key);

    // Deep equality (containers compared by contents, dictionaries regardless of key order).
    bool operator==(const PlistValue& other) const;
    bool operator!=(const PlistValue& other) const { return !(*this == other); }

    // The shared container behind an array or dictionary (null otherwise): writers use it to store a
    // container that is shared by several parents once.
    const void* containerIdentity() const;

private:
    struct Unsigned
    {
        uint64_t value;
        bool operator==(const Unsigned&) const = default;
    };
    using ArrayPtr = std::shared_ptr<PlistArrayData>;
    using DictionaryPtr = std::shared_ptr<PlistDictionaryData>;
    std::variant<std::monostate, QString, int64_t, Unsigned, double, bool, PlistDate, QByteArray, PlistUid,
                 ArrayPtr, DictionaryPtr>
        v_;
};

// Bounds for input from outside. The defaults fit every file the program keeps; callers with bigger needs
// say so.
struct PlistLimits
{
    qint64 maxBytes = 256 * 1024 * 1024;
    qint64 maxObjects = 20 * 1000 * 1000;
    int maxDepth = 256;
};

class PropertyList
{
public:
    enum class Format { Xml, Binary };

    // Reads either form (detected from the content). No value, and a message in `error`, when the data is
    // not a property list or breaks a limit.
    static std::optional<PlistValue> read(const QByteArray& data, QString* error = nullptr,
                                          const PlistLimits& limits = {}, Format* detected = nullptr);
    static std::optional<PlistValue> readFile(const QString& path, QString* error = nullptr,
                                              const PlistLimits& limits = {});

    // The serialised form; an empty array and a message for a None value anywhere inside.
    static QByteArray write(const PlistValue& value, Format format, QString* error = nullptr);
    // Writes atomically: the previous file stays untouched when anything fails.
    static bool writeFile(const QString& path, const PlistValue& value, Format format,
                          QString* error = nullptr);
};
