// The binary property-list form ("bplist00"), read and written by our own code so that every length,
// reference and nesting level is checked against the limits before use, and sharing inside the file stays
// sharing in memory (an object referenced from many places is decoded once). Used through PropertyList.
#pragma once

#include "platform/PropertyList.h"

#include <QAnyStringView>
#include <QByteArrayView>
#include <QtEndian>
#include <functional>
#include <span>
#include <vector>

namespace BinaryPlistBytes {

// An unsigned big-endian number of n bytes (1 to 8); the widths references and offsets take in one go.
// Always inlined: readers of large archives call it for every reference and offset.
[[gnu::always_inline]] inline uint64_t readBigEndian(const uchar* p, int n)
{
    switch (n) {
    case 1:
        return p[0];
    case 2:
        return qFromBigEndian<quint16>(p);
    case 4:
        return qFromBigEndian<quint32>(p);
    case 8:
        return qFromBigEndian<quint64>(p);
    default:
        break;
    }
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Whether `n` UTF-16 units hold the `n` bytes of an ASCII text as written in the file (each byte one unit),
// several units at a time: writers compare each text they meet again with its written form.
bool unitsEqualBytes(const char16_t* units, const uchar* bytes, size_t n);

} // namespace BinaryPlistBytes

// Random access to the objects of a binary property list, without a value tree: readers of big lists (keyed
// archives) look at the objects they need where they lie. Every access is checked against the data's bounds;
// a failure gives a message naming the object. The view keeps a pointer into the data, which must outlive it.
class BinaryPlistView
{
public:
    enum class Type : uint8_t {
        Boolean,
        Integer,
        UnsignedInteger, // above the signed 64-bit range
        Real,
        Date,
        Data,
        Latin1String,
        Utf16String,
        Utf8String,
        Uid,
        Array, // also sets
        Dictionary
    };
    struct Object
    {
        Type type = Type::Boolean;
        uint64_t length =
            0;          // bytes of data, code units of a text, items of an array, entries of a dictionary
        qint64 pos = 0; // where the contents start
        int64_t integer = 0;          // booleans (0 or 1) and integers
        uint64_t unsignedInteger = 0; // unsigned integers and UIDs
        double real = 0;              // reals and dates
        bool isString() const
        {
            return type == Type::Latin1String || type == Type::Utf16String || type == Type::Utf8String;
        }
    };

    // Checks the header, the trailer and the offset table (not the objects: object() checks each).
    bool open(const QByteArray& data, const PlistLimits& limits, QString* error);
    uint64_t count() const { return count_; }
    uint64_t top() const { return top_; }
    bool object(uint64_t ref, Object* out, QString* error) const;
    // The i-th reference of an array; of a dictionary, the i-th key (i < length) or value (length + i).
    uint64_t reference(const Object& container, uint64_t i) const
    {
        Q_ASSERT(container.type == Type::Array || container.type == Type::Dictionary);
        Q_ASSERT(i < (container.type == Type::Dictionary ? 2 * container.length : container.length));
        return BinaryPlistBytes::readBigEndian(d_ + container.pos + qint64(i) * refSize_, refSize_);
    }
    // A container's references where they lie (a dictionary's keys first), referenceSize() bytes each:
    // readers that meet the same keys in object after object compare them as bytes.
    const uchar* referenceBytes(const Object& container) const { return d_ + container.pos; }
    int referenceSize() const { return refSize_; }
    // The object `ref` when it is a UID, a boolean or an integer of up to 8 bytes (what keyed archives hold
    // in place of nearly every value), read as object() reads it without its general path; false for any
    // other object or a damaged one, which object() then reads or refuses.
    bool smallObject(uint64_t ref, Object* out) const
    {
        if (ref >= count_)
            return false;
        const uint64_t offset =
            BinaryPlistBytes::readBigEndian(table_ + ref * uint64_t(offsetSize_), offsetSize_);
        if (offset < 8 || offset >= uint64_t(objectsEnd_)) // 8: the header
            return false;
        const uchar marker = d_[offset];
        if (marker == 0x08 || marker == 0x09) {
            *out = Object();
            out->integer = marker == 0x09;
            return true;
        }
        const int kind = marker >> 4;
        const int info = marker & 0xF;
        const int bytes = kind == 0x8 ? info + 1 : 1 << info;
        if ((kind != 0x8 && (kind != 0x1 || info > 3)) || bytes > 8 ||
            !has(qint64(offset) + 1, uint64_t(bytes)))
            return false;
        *out = Object();
        const uint64_t value = BinaryPlistBytes::readBigEndian(d_ + offset + 1, bytes);
        if (kind == 0x8) {
            out->type = Type::Uid;
            out->unsignedInteger = value;
        } else {
            out->type = Type::Integer;
            out->integer = int64_t(value); // 8 bytes are signed, shorter unsigned
        }
        return true;
    }
    QString string(const Object& text) const; // a null text for other types
    QByteArray data(const Object& bytes) const;
    // The bytes where they lie in the data (no copy): valid while the data is.
    QByteArray rawData(const Object& bytes) const;
    bool equals(const Object& text, QAnyStringView key) const; // without decoding the text where it can

private:
    bool has(qint64 pos, uint64_t bytes) const
    {
        return pos <= objectsEnd_ && bytes <= uint64_t(objectsEnd_ - pos);
    }
    bool readLength(qint64& pos, int info, uint64_t* length) const;

    const uchar* d_ = nullptr;
    int offsetSize_ = 0;
    int refSize_ = 0;
    uint64_t count_ = 0;
    uint64_t top_ = 0;
    const uchar* table_ = nullptr;
    qint64 objectsEnd_ = 0;
};

namespace ArchiveBinaryPlist {

bool looksBinary(const QByteArray& data);
std::optional<PlistValue> read(const QByteArray& data, const PlistLimits& limits, QString* error);
// The value of one object and what it contains.
std::optional<PlistValue> readObject(const BinaryPlistView& view, uint64_t ref, const PlistLimits& limits,
                                     QString* error);
// Equal strings, numbers, dates and UIDs are stored once; a container shared by several parents too.
QByteArray write(const PlistValue& value, QString* error);

} // namespace ArchiveBinaryPlist

// Writes a binary property list object by object, children before their containers, for writers of large
// flat structures that need no value tree first (the keyed archiver). Each call returns the new object's
// reference (equal texts, numbers, dates and UIDs return the reference they got the first time); finish()
// takes the top object and gives the bytes. References are `refSize` bytes wide: 4 fits any object count
// this program writes.
class ArchiveBinaryPlistWriter
{
public:
    explicit ArchiveBinaryPlistWriter(int refSize = 4, qsizetype reserve = 0);
    ~ArchiveBinaryPlistWriter();
    ArchiveBinaryPlistWriter(const ArchiveBinaryPlistWriter&) = delete;
    ArchiveBinaryPlistWriter& operator=(const ArchiveBinaryPlistWriter&) = delete;

    // Room in the tables of texts and numbers for about `values` distinct ones of each, so that a large
    // archive does not grow them step by step (each step moves every entry).
    void reserveValues(size_t values);
    // The distinct texts, integers and reals written so far, and room for `texts`, `integers` and `reals`
    // of them in all.
    struct ValueCounts
    {
        size_t texts = 0;
        size_t integers = 0;
        size_t reals = 0;
    };
    ValueCounts valueCounts() const;
    void reserveValues(const ValueCounts& counts);
    uint32_t string(QAnyStringView text);
    uint32_t integer(int64_t value);
    uint32_t unsignedInteger(uint64_t value);
    uint32_t real(double value);
    uint32_t date(double secondsSince2001);
    uint32_t boolean(bool value);
    uint32_t uid(uint64_t value);
    // Asks early for where uid(value) will look (a UID another writer wrote: a wait for memory otherwise).
    void prefetchUid(uint64_t value) const;
    uint32_t data(QByteArrayView bytes);
    uint32_t array(std::span<const uint32_t> items);
    uint32_t dictionary(std::span<const std::pair<uint32_t, uint32_t>> keysAndValues);
    uint32_t value(const PlistValue& value); // any value; a container shared by identity is written once
    // Room for `count` new objects that the caller writes in the file's form (references `refSize` bytes
    // wide), of `sizes[i]` bytes each, one after the other: for writers of many objects of one fixed layout.
    // The first one's reference is `*first` (the others follow it); nothing here checks their bytes.
    char* objectsInPlace(std::span<const uint32_t> sizes, uint32_t* first);
    int referenceSize() const;
    QByteArray finish(uint32_t top);
    // The same bytes handed to `take` piece by piece, in the order of the file, without copying joined
    // parts together first. What handOverJoined gave before is not given again.
    void finish(uint32_t top, const std::function<void(QByteArray&&)>& take);

    // A part of the parent's file, written (on another thread) while the parent is left alone: it refers to
    // what the parent wrote instead of writing it again, and numbers its own objects, and the UIDs from
    // `firstOwnUid` on, as if it came next. Parts are joined into the parent in their order: reserveParts
    // says where each goes in the file; takePart then renumbers the part's objects and own UIDs and takes
    // its bytes over, without copying them (for different parts, concurrently). `bytes`: about what the
    // part will write.
    ArchiveBinaryPlistWriter(const ArchiveBinaryPlistWriter& parent, uint64_t firstOwnUid, size_t bytes = 0);
    uint32_t objectCount() const; // the parent's objects included
    struct PartPlace
    {
        size_t byteStart = 0;
        uint32_t firstRef = 0;
        uint64_t firstUid = 0; // what the part's first own UID becomes
        size_t joined = 0;
    };
    std::vector<PartPlace> reserveParts(std::span<const ArchiveBinaryPlistWriter* const> parts,
                                        std::span<const uint64_t> firstUids);
    void takePart(ArchiveBinaryPlistWriter& part, const PartPlace& place);
    // Hands the file's bytes up to the last part taken to `take` (for a file written while the rest is
    // encoded); finish(top, take) then gives the rest.
    void handOverJoined(const std::function<void(QByteArray&&)>& take);
    // A piece this writer handed out, once written and no longer needed: a large buffer is kept for the
    // next writer for a moment (saves of parts come in quick succession), so that its pages, already
    // touched, need no fresh zeroed ones; kept buffers are freed about two seconds after the last use.
    // Anything else is just freed. Any thread.
    static void reuseBuffer(QByteArray&& written);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
