#include "platform/ArchiveBinaryPlist.h"

#include "platform/ErrorOut.h"
#include "platform/FlatHashMap.h"
#include "platform/LargePageAllocator.h"
#include "platform/PagedArray.h"

#include <QHash>
#include <QtEndian>
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr qint64 kHeaderSize = 8;
constexpr qint64 kTrailerSize = 32;

using ErrorOut::setError;

using BinaryPlistBytes::readBigEndian;

} // namespace

bool BinaryPlistView::open(const QByteArray& data, const PlistLimits& limits, QString* error)
{
    d_ = reinterpret_cast<const uchar*>(data.constData());
    const qint64 size = data.size();
    count_ = 0;
    if (!data.startsWith("bplist00")) {
        setError(error, QStringLiteral("The binary property list has an unknown version."));
        return false;
    }
    if (size < kHeaderSize + kTrailerSize) {
        setError(error, QStringLiteral("The binary property list is truncated (%1 bytes).").arg(size));
        return false;
    }
    const uchar* trailer = d_ + size - kTrailerSize;
    offsetSize_ = trailer[6];
    refSize_ = trailer[7];
    const uint64_t count = readBigEndian(trailer + 8, 8);
    const uint64_t top = readBigEndian(trailer + 16, 8);
    const uint64_t tableOffset = readBigEndian(trailer + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) {
        setError(error, QStringLiteral("The binary property list is truncated or its trailer is damaged."));
        return false;
    }
    const uint64_t tableEnd = uint64_t(size - kTrailerSize);
    if (count == 0 || top >= count || tableOffset < uint64_t(kHeaderSize) || tableOffset > tableEnd ||
        count > (tableEnd - tableOffset) / uint64_t(offsetSize_)) {
        setError(error,
                 QStringLiteral("The binary property list is truncated or its offset table is damaged."));
        return false;
    }
    if (count > uint64_t(limits.maxObjects)) {
        setError(error,
                 QStringLiteral("The property list holds more than %1 objects.").arg(limits.maxObjects));
        return false;
    }
    count_ = count;
    top_ = top;
    table_ = d_ + tableOffset;
    objectsEnd_ = qint64(tableOffset);
    return true;
}

inline bool BinaryPlistView::readLength(qint64& pos, int info, uint64_t* length) const
{
    if (info != 0xF) {
        *length = uint64_t(info);
        return true;
    }
    if (!has(pos, 1))
        return false;
    const int marker = d_[pos++];
    const int bytes = 1 << (marker & 0xF);
    if ((marker & 0xF0) != 0x10 || bytes > 8 || !has(pos, uint64_t(bytes)))
        return false;
    *length = readBigEndian(d_ + pos, bytes);
    pos += bytes;
    return true;
}

bool BinaryPlistView::object(uint64_t ref, Object* out, QString* error) const
{
    if (ref >= count_) {
        setError(error, QStringLiteral("The property list refers to object %1, past the last one (%2).")
                            .arg(ref)
                            .arg(qint64(count_) - 1));
        return false;
    }
    const uint64_t offset = readBigEndian(table_ + ref * uint64_t(offsetSize_), offsetSize_);
    if (offset < uint64_t(kHeaderSize) || offset >= uint64_t(objectsEnd_)) {
        setError(error, QStringLiteral("Object %1 of the property list lies outside the data.").arg(ref));
        return false;
    }
    qint64 pos = qint64(offset);
    const int marker = d_[pos++];
    const int info = marker & 0xF;
    Object& o = *out;
    o = Object();
    const auto runsPast = [&] {
        setError(error,
                 QStringLiteral("Object %1 of the property list runs past the end of the data.").arg(ref));
        return false;
    };
    // Texts, data and containers: the contents must lie inside the object area, for `unit` bytes an item.
    const auto sized = [&](Type type, uint64_t unit) {
        if (!readLength(pos, info, &o.length) || o.length > uint64_t(objectsEnd_) ||
            !has(pos, o.length * unit))
            return runsPast();
        o.type = type;
        o.pos = pos;
        return true;
    };
    switch (marker >> 4) {
    case 0x0:
        if (marker != 0x08 && marker != 0x09)
            break;
        o.type = Type::Boolean;
        o.integer = marker == 0x09;
        return true;
    case 0x1: {
        if (info > 4)
            break;
        const int bytes = 1 << info;
        if (!has(pos, uint64_t(bytes)))
            return runsPast();
        o.type = Type::Integer;
        if (bytes == 16) { // 128-bit: only the unsigned 64-bit range and the signed one are kept
            const uint64_t high = readBigEndian(d_ + pos, 8);
            const uint64_t low = readBigEndian(d_ + pos + 8, 8);
            if (high == 0 && low > uint64_t(INT64_MAX)) {
                o.type = Type::UnsignedInteger;
                o.unsignedInteger = low;
            } else if (high == 0 || (high == ~uint64_t(0) && (low >> 63))) {
                o.integer = int64_t(low);
            } else {
                setError(
                    error,
                    QStringLiteral("Object %1 of the property list is an integer beyond 64 bits.").arg(ref));
                return false;
            }
            return true;
        }
        o.integer = int64_t(readBigEndian(d_ + pos, bytes)); // 8 bytes are signed, shorter unsigned
        return true;
    }
    case 0x2:
    case 0x3: {
        const bool isDate = (marker >> 4) == 0x3;
        if (isDate ? info != 3 : (info != 2 && info != 3))
            break;
        const int bytes = 1 << info;
        if (!has(pos, uint64_t(bytes)))
            return runsPast();
        if (bytes == 4) {
            const uint32_t bits = uint32_t(readBigEndian(d_ + pos, 4));
            float f = 0;
            memcpy(&f, &bits, 4);
            o.real = f;
        } else {
            const uint64_t bits = readBigEndian(d_ + pos, 8);
            memcpy(&o.real, &bits, 8);
        }
        o.type = isDate ? Type::Date : Type::Real;
        return true;
    }
    case 0x4:
        return sized(Type::Data, 1);
    case 0x5:
        return sized(Type::Latin1String, 1);
    case 0x6:
        return sized(Type::Utf16String, 2);
    case 0x7:
        return sized(Type::Utf8String, 1);
    case 0x8:
        if (info > 7)
            break;
        if (!has(pos, uint64_t(info + 1)))
            return runsPast();
        o.type = Type::Uid;
        o.unsignedInteger = readBigEndian(d_ + pos, info + 1);
        return true;
    case 0xA:
    case 0xC: // a set is read as an array
        return sized(Type::Array, uint64_t(refSize_));
    case 0xD:
        return sized(Type::Dictionary, 2 * uint64_t(refSize_));
    default:
        break;
    }
    setError(error, QStringLiteral("Object %1 of the property list has an unknown type (0x%2).")
                        .arg(ref)
                        .arg(marker, 2, 16, QLatin1Char('0')));
    return false;
}

QString BinaryPlistView::string(const Object& text) const
{
    const char* p = reinterpret_cast<const char*>(d_ + text.pos);
    switch (text.type) {
    case Type::Latin1String:
        return QString::fromLatin1(p, qsizetype(text.length));
    case Type::Utf8String:
        return QString::fromUtf8(p, qsizetype(text.length));
    case Type::Utf16String: {
        QString s(qsizetype(text.length), Qt::Uninitialized);
        qFromBigEndian<char16_t>(p, qsizetype(text.length), s.data());
        return s;
    }
    default:
        return QString();
    }
}

QByteArray BinaryPlistView::data(const Object& bytes) const
{
    if (bytes.type != Type::Data)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(d_ + bytes.pos), qsizetype(bytes.length));
}

QByteArray BinaryPlistView::rawData(const Object& bytes) const
{
    if (bytes.type != Type::Data)
        return QByteArray();
    return QByteArray::fromRawData(reinterpret_cast<const char*>(d_ + bytes.pos), qsizetype(bytes.length));
}

bool BinaryPlistView::equals(const Object& text, QAnyStringView key) const
{
    if (text.type != Type::Latin1String)
        return text.isString() && QAnyStringView::equal(string(text), key);
    // The usual case, an ASCII text in the file, is compared where it lies.
    const uchar* p = d_ + text.pos;
    const qsizetype n = qsizetype(text.length);
    return key.visit([&](auto k) {
        using View = decltype(k);
        if constexpr (std::is_same_v<View, QStringView>) {
            return k.size() == n && k == QLatin1StringView(reinterpret_cast<const char*>(p), n);
        } else {
            // Latin-1 and UTF-8 keys: equal bytes are the same text when they are ASCII (or both Latin-1).
            if (k.size() == n && memcmp(p, k.data(), size_t(n)) == 0) {
                if constexpr (std::is_same_v<View, QLatin1StringView>)
                    return true;
                if (std::all_of(p, p + n, [](uchar c) { return c < 0x80; }))
                    return true;
            }
            return QAnyStringView::equal(QLatin1StringView(reinterpret_cast<const char*>(p), n), k);
        }
    });
}

namespace {

// Builds the value tree of a whole property list (or of one object in it), decoding an object referenced
// from many places once, refusing reference cycles and nesting past the limit.
class Reader
{
public:
    // `few`: only a few objects of a big list will be read, so the bookkeeping is kept in a hash.
    Reader(const BinaryPlistView& view, const PlistLimits& limits, QString* error, bool few)
        : view_(view), limits_(limits), error_(error), few_(few)
    {
        if (!few_) {
            cache_.resize(size_t(view_.count()));
            state_.assign(size_t(view_.count()), 0);
        }
    }

    std::optional<PlistValue> parse(uint64_t index, int depth)
    {
        if (index < view_.count() && stateOf(index) == 2)
            return cacheOf(index);
        if (index < view_.count() && stateOf(index) == 1)
            return fail(QStringLiteral("Object %1 of the property list contains itself.").arg(index));
        if (depth > limits_.maxDepth)
            return fail(
                QStringLiteral("The property list nests deeper than %1 levels.").arg(limits_.maxDepth));
        BinaryPlistView::Object o;
        if (!view_.object(index, &o, error_))
            return std::nullopt;
        stateOf(index) = 1;
        std::optional<PlistValue> value = parseObject(o, index, depth);
        if (!value)
            return std::nullopt;
        stateOf(index) = 2;
        cacheOf(index) = *value;
        return value;
    }

private:
    using Type = BinaryPlistView::Type;
    const BinaryPlistView& view_;
    const PlistLimits& limits_;
    QString* error_;
    bool few_;
    std::vector<PlistValue> cache_;
    std::vector<uint8_t> state_; // 0 not read, 1 being read (on the current path), 2 read
    QHash<uint64_t, std::pair<uint8_t, PlistValue>> sparse_;

    uint8_t& stateOf(uint64_t index) { return few_ ? sparse_[index].first : state_[index]; }
    PlistValue& cacheOf(uint64_t index) { return few_ ? sparse_[index].second : cache_[index]; }

    std::nullopt_t fail(const QString& message)
    {
        setError(error_, message);
        return std::nullopt;
    }

    std::optional<PlistValue> parseObject(const BinaryPlistView::Object& o, uint64_t index, int depth)
    {
        switch (o.type) {
        case Type::Boolean:
            return PlistValue(o.integer != 0);
        case Type::Integer:
            return PlistValue(o.integer);
        case Type::UnsignedInteger:
            return PlistValue(o.unsignedInteger);
        case Type::Real:
            return PlistValue(o.real);
        case Type::Date:
            return PlistValue(PlistDate{o.real});
        case Type::Data:
            return PlistValue(view_.data(o));
        case Type::Latin1String:
        case Type::Utf8String:
        case Type::Utf16String:
            return PlistValue(view_.string(o));
        case Type::Uid:
            return PlistValue(PlistUid{o.unsignedInteger});
        case Type::Array: {
            PlistValue::Array items;
            items.reserve(size_t(o.length));
            for (uint64_t i = 0; i < o.length; ++i) {
                std::optional<PlistValue> item = child(view_.reference(o, i), index, depth);
                if (!item)
                    return std::nullopt;
                items.push_back(std::move(*item));
            }
            return PlistValue::array(std::move(items));
        }
        case Type::Dictionary:
            break;
        }
        std::vector<PlistValue::Entry> entries;
        entries.reserve(size_t(o.length));
        for (uint64_t i = 0; i < o.length; ++i) {
            std::optional<PlistValue> key = child(view_.reference(o, i), index, depth);
            if (!key)
                return std::nullopt;
            if (!key->isString())
                return fail(QStringLiteral("Object %1 of the property list has a key that is not a text.")
                                .arg(index));
            std::optional<PlistValue> value = child(view_.reference(o, o.length + i), index, depth);
            if (!value)
                return std::nullopt;
            entries.emplace_back(key->toString(), std::move(*value));
        }
        bool repeated = false;
        for (size_t i = 1; i < entries.size() && !repeated && entries.size() <= 64; ++i)
            for (size_t j = 0; j < i && !repeated; ++j)
                repeated = entries[i].first == entries[j].first;
        if (!repeated && entries.size() <= 64)
            return PlistValue::dictionary(std::move(entries));
        PlistValue dict = PlistValue::dictionary();
        for (PlistValue::Entry& e : entries) // through insert(), so a repeated key keeps one entry
            dict.insert(e.first, std::move(e.second));
        return dict;
    }

    std::optional<PlistValue> child(uint64_t ref, uint64_t parent, int depth)
    {
        if (ref >= view_.count())
            return fail(
                QStringLiteral("Object %1 of the property list refers to object %2, past the last one.")
                    .arg(parent)
                    .arg(ref));
        return parse(ref, depth + 1);
    }
};

// An upper bound of the number of objects (containers shared by several parents counted once); false for a
// None value anywhere.
bool countObjects(const PlistValue& v, QHash<const void*, bool>& seen, uint64_t& count)
{
    ++count;
    switch (v.type()) {
    case PlistValue::Type::None:
        return false;
    case PlistValue::Type::Array:
        if (seen.contains(v.containerIdentity()))
            return true;
        seen.insert(v.containerIdentity(), true);
        for (const PlistValue& item : v.items())
            if (!countObjects(item, seen, count))
                return false;
        return true;
    case PlistValue::Type::Dictionary:
        if (seen.contains(v.containerIdentity()))
            return true;
        seen.insert(v.containerIdentity(), true);
        for (const PlistValue::Entry& e : v.entries()) {
            ++count;
            if (!countObjects(e.second, seen, count))
                return false;
        }
        return true;
    default:
        return true;
    }
}

} // namespace

namespace {

// The large output buffers written files have done with, for the next writers. Filling a fresh buffer costs
// the system zeroing every page of it first (on a virtual machine that zeroing took a fifth of a large
// store's save); a buffer kept from the write before has its pages already. Kept for a moment only: a
// thread of its own frees them once none was taken or kept for kHoldFor, so that an application that saved
// once does not hold tens of megabytes for the rest of the session. Never destroyed (its thread may still
// wait at exit).
class ReusedBuffers
{
public:
    static ReusedBuffers& instance()
    {
        static ReusedBuffers* const buffers = new ReusedBuffers;
        return *buffers;
    }
    // A kept buffer of at least `bytes` of room from its start, or a null one: of those, the one that held
    // the most (writers that expect much come first, and its pages are there).
    QByteArray take(size_t bytes)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        size_t best = count_;
        for (size_t i = 0; i < count_; ++i)
            if (size_t(kept_[i].bytes.capacity()) >= bytes && (best == count_ || kept_[i].held > kept_[best].held))
                best = i;
        if (best == count_)
            return {};
        QByteArray found = std::move(kept_[best].bytes);
        if (best != --count_)
            kept_[best] = std::move(kept_[count_]);
        lastUse_ = std::chrono::steady_clock::now();
        return found;
    }
    void keep(QByteArray&& written)
    {
        // Only a buffer of this process's writers as they leave it: large, unshared, its room from its start.
        if (size_t(written.capacity()) < kMinBytes || written.data_ptr()->needsDetach() ||
            written.data_ptr().freeSpaceAtBegin() != 0)
            return;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (count_ == kMaxBuffers)
            return; // the caller frees it
        const qsizetype held = written.size();
        written.resize(0); // keeps the room
        kept_[count_++] = {std::move(written), held};
        lastUse_ = std::chrono::steady_clock::now();
        if (!freeing_) {
            freeing_ = true;
            try {
                std::thread([this] { freeWhenIdle(); }).detach();
            } catch (const std::system_error&) { // nothing would free it: not kept
                freeing_ = false;
                written = std::move(kept_[--count_].bytes);
            }
        }
    }
    static constexpr size_t kMinBytes = size_t(1) << 20;

private:
    void freeWhenIdle()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            const auto idleUntil = lastUse_ + kHoldFor;
            if (std::chrono::steady_clock::now() < idleUntil) {
                idle_.wait_until(lock, idleUntil);
                continue;
            }
            Kept freed[kMaxBuffers];
            for (size_t i = 0; i < count_; ++i)
                freed[i] = std::move(kept_[i]);
            count_ = 0;
            freeing_ = false;
            lock.unlock();
            return; // `freed` goes back to the system here, outside the lock
        }
    }

    // A store's save hands out a few dozen, most of them small (a large one per part of its entries).
    static constexpr size_t kMaxBuffers = 48;
    static constexpr auto kHoldFor = std::chrono::seconds(2);
    struct Kept
    {
        QByteArray bytes;
        qsizetype held = 0; // what it held when kept: about how much of it has its pages
    };
    std::mutex mutex_;
    std::condition_variable idle_;
    Kept kept_[kMaxBuffers];
    size_t count_ = 0;
    std::chrono::steady_clock::time_point lastUse_;
    bool freeing_ = false;
};

} // namespace

void ArchiveBinaryPlistWriter::reuseBuffer(QByteArray&& written)
{
    ReusedBuffers::instance().keep(std::move(written));
}

struct ArchiveBinaryPlistWriter::Impl
{
    // This writer's own bytes: the first `used` bytes of `out`, which is grown by realloc (large blocks
    // move by remapping their pages, not by copying) and handed out without a copy at the end.
    QByteArray out;
    char* base = nullptr;
    size_t used = 0;
    size_t capacity = 0;
    // Joined parts keep their own buffers: in the file, each comes in where the own bytes stood at its
    // join. Offsets are positions in the file, `joinedBytes` ahead of the own bytes written since.
    struct Joined
    {
        size_t ownBefore = 0; // own bytes written before it
        size_t fileStart = 0;
        size_t size = 0;
        QByteArray bytes; // the part's, once taken
    };
    std::vector<Joined> joined;
    size_t joinedBytes = 0;
    size_t handedOwn = 0;    // own bytes handed out before finish()
    size_t handedJoined = 0; // joined parts handed out
    size_t fileSize() const { return used + joinedBytes; }
    // Where own object `ref` lies in `out`.
    size_t ownPosition(uint32_t ref) const
    {
        const size_t at = offset(ref);
        for (auto j = joined.rbegin(); j != joined.rend(); ++j)
            if (j->fileStart < at)
                return at - (j->fileStart + j->size - j->ownBefore);
        return at;
    }
    // The offset of each object. Offsets only grow, so 32 bits of each are kept and the places where the
    // upper half changes (past 4 GB) are listed aside.
    PagedArray<uint32_t> offsets;
    std::vector<std::pair<uint32_t, uint32_t>> offsetHighs; // first object and upper half of each change
    uint32_t offsetHigh = 0;
    static constexpr uint32_t kNone = ~0u;
    PagedArray<uint32_t> smallUids{kNone}; // the reference of each UID value below kSmallUids
    static constexpr uint64_t kSmallUids = 1u << 24;
    int refSize = 4;
    // A part (see the constructor) finds what its parent wrote before writing it again; its own objects
    // are numbered from refBase on, and UID values from uidBase on are its own, renumbered when it is joined
    // (written in 4 bytes whatever their value, so that renumbering keeps every object's size).
    const Impl* parent = nullptr;
    uint32_t refBase = 0;
    uint64_t uidBase = ~uint64_t(0);
    PagedArray<uint32_t> ownUids{kNone}; // the reference of each own UID, by value - uidBase
    // A text is compared with its own written form: the table holds its length and its reference only.
    FlatHashMap<uint64_t, uint32_t> strings;
    // The seed texts are hashed under, for this table and the parent's: a part takes its parent's (as
    // random as its own), so that each text it meets is hashed once for both.
    uint64_t textSeed = strings.seed();
    FlatHashMap<int64_t, uint32_t> integers; // past the small ones
    // The integers 0 to 255 (counts, flags, exponents, lengths: most integers of an archive) by value.
    static constexpr int64_t kSmallIntegers = 256;
    uint32_t smallIntegers[kSmallIntegers];
    size_t smallIntegerCount = 0;
    FlatHashMap<uint64_t, uint32_t> unsignedIntegers;
    FlatHashMap<uint64_t, uint32_t> uids;
    FlatHashMap<uint64_t, uint32_t> reals;
    FlatHashMap<uint64_t, uint32_t> dates;
    FlatHashMap<const void*, uint32_t> containers;
    int64_t booleans[2] = {-1, -1};

    Impl() { std::fill(std::begin(smallIntegers), std::end(smallIntegers), kNone); }

    // A text to look up: UTF-16 code units or one byte per code unit (Latin-1).
    struct Text
    {
        const char16_t* wide = nullptr;
        const uchar* narrow = nullptr;
        qsizetype size = 0;
        uint64_t hash(uint64_t seed) const
        {
            return wide ? FlatHash::textHash(wide, size, seed) : FlatHash::textHash(narrow, size, seed);
        }
        char16_t at(qsizetype i) const { return wide ? wide[i] : char16_t(narrow[i]); }
    };

    char* room(size_t bytes)
    {
        if (capacity - used < bytes)
            grow(bytes);
        char* p = base + used;
        used += bytes;
        return p;
    }
    // Past 1 MB the buffer takes 64 MB of address space at once: a block that large is mapped by the
    // allocator, so it grows by remapping (never by copying) and its pages are touched only as the file is
    // written. Those pages are asked for as huge pages: a file of many megabytes then costs a few page
    // faults instead of thousands, which dominate the writing time where faults are expensive.
    void grow(size_t bytes)
    {
        size_t want = std::max({capacity * 2, used + bytes, size_t(4096)});
        if (want >= kLarge) {
            want = std::max(want, kMapped);
            if (QByteArray kept = ReusedBuffers::instance().take(want); !kept.isNull()) {
                kept.resize(qsizetype(want));
                if (used > 0)
                    memcpy(kept.data(), base, used);
                out = std::move(kept);
            }
        }
        out.resize(qsizetype(want));
        out.resize(out.capacity());
        base = out.data();
        capacity = size_t(out.size());
        if (capacity >= kLarge)
            adviseHugePages(base + used, capacity - used);
    }
    static constexpr size_t kLarge = size_t(1) << 20;
    static constexpr size_t kMapped = (size_t(64) << 20) - 64; // 64 MB with the array's header
    void appendByte(int byte) { *room(1) = char(byte); }
    static char* putBigEndian(char* p, uint64_t v, int bytes)
    {
        switch (bytes) {
        case 1:
            *p = char(uint8_t(v));
            break;
        case 2:
            qToBigEndian(uint16_t(v), p);
            break;
        case 4:
            qToBigEndian(uint32_t(v), p);
            break;
        default:
            qToBigEndian(v, p);
            break;
        }
        return p + bytes;
    }
    void appendBigEndian(uint64_t v, int bytes) { putBigEndian(room(size_t(bytes)), v, bytes); }
    uint32_t begin()
    {
        const uint32_t index = nextRef();
        const size_t at = fileSize();
        if (uint32_t(at >> 32) != offsetHigh) {
            offsetHigh = uint32_t(at >> 32);
            offsetHighs.emplace_back(index, offsetHigh);
        }
        offsets.push_back(uint32_t(at));
        return index;
    }
    uint64_t offset(uint32_t ref) const
    {
        uint64_t high = 0;
        for (const auto& [first, upper] : offsetHighs)
            if (first <= ref)
                high = upper;
        return high << 32 | offsets[ref - refBase];
    }
    void appendMarker(int type, uint64_t length)
    {
        if (length < 15) {
            appendByte((type << 4) | int(length));
            return;
        }
        appendByte((type << 4) | 0xF);
        appendInteger(int64_t(length));
    }
    void appendInteger(int64_t v)
    {
        const int bytes = v >= 0 && v < 0x100           ? 1
                          : v >= 0 && v < 0x10000       ? 2
                          : v >= 0 && v < 0x100000000ll ? 4
                                                        : 8;
        char* p = room(size_t(1 + bytes));
        *p = char(0x10 | std::countr_zero(unsigned(bytes)));
        putBigEndian(p + 1, uint64_t(v), bytes);
    }
    // Room for `count` references at the end, written in place with putReference.
    char* references(size_t count) { return room(count * size_t(refSize)); }
    char* putReference(char* p, uint64_t ref) const { return putBigEndian(p, ref, refSize); }
    // The references `refOf(item)` of a container's items. Keyed archives write every reference in 4 bytes:
    // that width is written without asking for it at each one.
    template <typename Item, typename RefOf>
    char* putReferences(char* p, std::span<const Item> items, RefOf refOf) const
    {
        if (refSize == 4) {
            for (const Item& item : items) {
                qToBigEndian(uint32_t(refOf(item)), p);
                p += 4;
            }
            return p;
        }
        for (const Item& item : items)
            p = putReference(p, refOf(item));
        return p;
    }
    uint32_t nextRef() const { return refBase + uint32_t(offsets.size()); }
    template <typename Table, typename Key, typename Write>
    uint32_t unique(Table Impl::*table, Key key, Write write)
    {
        if (parent) {
            if (const uint32_t* found = (parent->*table).find(key))
                return *found;
        }
        const auto [ref, inserted] = (this->*table).insert(key, nextRef());
        if (inserted) {
            begin();
            write();
        }
        return *ref;
    }

    uint32_t string(const Text& text);
    const uint32_t* findString(const Text& text, uint64_t hash) const;
    bool isWritten(const Text& text, uint32_t ref) const;
    void renumber(char* bytes, uint32_t refShift, uint64_t uidShift) const;
    // renumber() for references of 4 bytes and a part below 4 GB (every keyed archive's part), in one pass
    // over the objects in their order that also sets their offsets in the file (`fileOffsets` from `first`
    // on, the part placed at `byteStart`); false, with nothing done, for any other part.
    bool renumberPlaced(char* bytes, uint32_t refShift, uint64_t uidShift, PagedArray<uint32_t>& fileOffsets,
                        size_t first, size_t byteStart) const;
    void writeTable(uint32_t top); // the offset table and the trailer, after the objects
    // Hands the bytes up to the last joined part (`all`: up to the end) that were not handed yet to `take`,
    // in the order of the file. Own bytes are copied (later texts are compared with them); joined parts'
    // bytes are given away.
    void handOver(const std::function<void(QByteArray&&)>& take, bool all);
    void reset();
};

bool BinaryPlistBytes::unitsEqualBytes(const char16_t* units, const uchar* bytes, size_t n)
{
    // Eight units at a time where the processor has 128-bit registers, then four, the bytes widened as the
    // text hash widens them.
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        const __m128i wide = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i widened = _mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i)), _mm_setzero_si128());
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(wide, widened)) != 0xFFFF)
            return false;
    }
#endif
    for (; i + 4 <= n; i += 4)
        if (FlatHash::fourUnits(units + i) != FlatHash::fourUnits(bytes + i))
            return false;
    for (; i < n; ++i)
        if (units[i] != bytes[i])
            return false;
    return true;
}

// Whether object `ref`, a text of the same length, holds `text`.
bool ArchiveBinaryPlistWriter::Impl::isWritten(const Text& text, uint32_t ref) const
{
    const size_t n = size_t(text.size);
    const int lengthBytes = n < 15 ? 0 : n < 0x100 ? 2 : n < 0x10000 ? 3 : n < 0x100000000ull ? 5 : 9;
    const uchar* p = reinterpret_cast<const uchar*>(base) + ownPosition(ref);
    const bool ascii = (*p >> 4) == 0x5;
    p += 1 + lengthBytes;
    if (ascii)
        return text.narrow ? memcmp(text.narrow, p, n) == 0
                           : BinaryPlistBytes::unitsEqualBytes(text.wide, p, n);
    for (size_t i = 0; i < n; ++i)
        if (text.at(qsizetype(i)) != char16_t(p[2 * i] << 8 | p[2 * i + 1]))
            return false;
    return true;
}

const uint32_t* ArchiveBinaryPlistWriter::Impl::findString(const Text& text, uint64_t hash) const
{
    const auto length = uint64_t(text.size);
    return const_cast<FlatHashMap<uint64_t, uint32_t>&>(strings).findHashed(
        hash, [&](uint64_t storedLength, uint32_t storedRef) {
            return storedLength == length && isWritten(text, storedRef);
        });
}

uint32_t ArchiveBinaryPlistWriter::Impl::string(const Text& text)
{
    const uint64_t hash = text.hash(textSeed);
    if (parent) {
        if (const uint32_t* ref = parent->findString(text, hash))
            return *ref;
    }
    const auto length = uint64_t(text.size);
    if (const uint32_t* ref = findString(text, hash))
        return *ref;
    const uint32_t index = begin();
    strings.insertHashed(hash, length, index);
    const size_t n = size_t(length);
    // ASCII is written a byte a unit, anything else as UTF-16 (big-endian).
    const size_t start = used;
    appendMarker(0x5, n);
    char* p = room(n);
    unsigned seen = 0;
    if (text.narrow) {
        memcpy(p, text.narrow, n);
        for (size_t i = 0; i < n; ++i)
            seen |= text.narrow[i];
    } else {
        size_t i = 0;
#if defined(__SSE2__)
        // Eight units at a time: their low bytes packed (saturated, which only units not written so change)
        // and their bits gathered.
        __m128i all = _mm_setzero_si128();
        for (; i + 8 <= n; i += 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.wide + i));
            all = _mm_or_si128(all, units);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(units, units));
        }
        const __m128i high = _mm_and_si128(all, _mm_set1_epi16(short(0xFF80)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF)
            seen = 0x80;
#endif
        for (; i < n; ++i) {
            p[i] = char(text.wide[i]);
            seen |= text.wide[i];
        }
    }
    if (seen >= 0x80) {
        used = start;
        appendMarker(0x6, n);
        p = room(2 * n);
        for (size_t i = 0; i < n; ++i)
            p = putBigEndian(p, text.at(qsizetype(i)), 2);
    }
    return index;
}

ArchiveBinaryPlistWriter::ArchiveBinaryPlistWriter(int refSize, qsizetype reserve)
    : d_(std::make_unique<Impl>())
{
    d_->refSize = refSize;
    if (reserve > 0)
        d_->grow(size_t(reserve) + 8);
    memcpy(d_->room(8), "bplist00", 8);
}

ArchiveBinaryPlistWriter::ArchiveBinaryPlistWriter(const ArchiveBinaryPlistWriter& parent,
                                                   uint64_t firstOwnUid, size_t bytes)
    : d_(std::make_unique<Impl>())
{
    d_->refSize = parent.d_->refSize;
    d_->parent = parent.d_.get();
    d_->textSeed = parent.d_->strings.seed();
    d_->refBase = parent.d_->nextRef();
    d_->uidBase = firstOwnUid;
    // A part expected to be large has its buffer mapped at once, so that it never grows by copying (and
    // threads growing their buffers do not wait for each other on the address space); a small one starts
    // small, as parts may be many.
    d_->grow(std::max(bytes, size_t(4096)));
}

ArchiveBinaryPlistWriter::~ArchiveBinaryPlistWriter() = default;

uint32_t ArchiveBinaryPlistWriter::objectCount() const
{
    return d_->nextRef();
}

namespace {

// The first reference of the array or dictionary at `p`, and how many follow (a dictionary's keys and values).
uchar* containerReferences(uchar* p, uint64_t* count)
{
    uint64_t n = p[0] & 0xF;
    uchar* refs = p + 1;
    if (n == 0xF) {
        const int bytesOfCount = 1 << (refs[0] & 0xF);
        n = BinaryPlistBytes::readBigEndian(refs + 1, bytesOfCount);
        refs += 1 + bytesOfCount;
    }
    *count = (p[0] >> 4) == 0xD ? 2 * n : n;
    return refs;
}

} // namespace

// Rewrites, in this part's objects at `bytes`, each reference to an own object and each own UID by their
// numbers once joined. Only containers and UIDs hold such numbers.
void ArchiveBinaryPlistWriter::Impl::renumber(char* bytes, uint32_t refShift, uint64_t uidShift) const
{
    const int width = refSize;
    for (size_t i = 0; i < offsets.size(); ++i) {
        auto* p = reinterpret_cast<uchar*>(bytes + offset(refBase + uint32_t(i)));
        const int type = p[0] >> 4;
        if (type == 0x8) {
            if ((p[0] & 0xF) == 3) {
                const uint64_t value = BinaryPlistBytes::readBigEndian(p + 1, 4);
                if (value >= uidBase)
                    putBigEndian(reinterpret_cast<char*>(p + 1), value + uidShift, 4);
            }
            continue;
        }
        if (type != 0xA && type != 0xD)
            continue;
        uint64_t count = 0;
        uchar* refs = containerReferences(p, &count);
        for (uint64_t k = 0; k < count; ++k, refs += width) {
            const uint64_t ref = BinaryPlistBytes::readBigEndian(refs, width);
            if (ref >= refBase)
                putBigEndian(reinterpret_cast<char*>(refs), ref + refShift, width);
        }
    }
}

bool ArchiveBinaryPlistWriter::Impl::renumberPlaced(char* bytes, uint32_t refShift, uint64_t uidShift,
                                                    PagedArray<uint32_t>& fileOffsets, size_t first,
                                                    size_t byteStart) const
{
    if (refSize != 4 || !offsetHighs.empty())
        return false;
    const uint32_t ownFrom = refBase;
    const size_t count = offsets.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t at = offsets[i];
        fileOffsets[first + i] = uint32_t(byteStart + at);
        auto* p = reinterpret_cast<uchar*>(bytes) + at;
        const uchar marker = p[0];
        const int type = marker >> 4;
        if (marker == 0x83) { // a UID of 4 bytes: the only width an own UID is written in
            const uint32_t value = qFromBigEndian<uint32_t>(p + 1);
            if (value >= uidBase)
                qToBigEndian(uint32_t(value + uidShift), p + 1);
            continue;
        }
        if (type != 0xA && type != 0xD)
            continue;
        uint64_t refs = 0;
        uchar* at4 = containerReferences(p, &refs);
        // Without a branch per reference: those to the parent's objects (a dictionary's keys, shared
        // values) and to the part's own are mixed about evenly.
        for (const uchar* end = at4 + refs * 4; at4 != end; at4 += 4) {
            const uint32_t ref = qFromBigEndian<uint32_t>(at4);
            qToBigEndian(ref + (ref >= ownFrom ? refShift : 0u), at4);
        }
    }
    return true;
}

std::vector<ArchiveBinaryPlistWriter::PartPlace>
ArchiveBinaryPlistWriter::reserveParts(std::span<const ArchiveBinaryPlistWriter* const> parts,
                                       std::span<const uint64_t> firstUids)
{
    Impl& d = *d_;
    Q_ASSERT(parts.size() == firstUids.size());
    Q_ASSERT(!d.parent); // parts of parts are not joined
    std::vector<PartPlace> places;
    places.reserve(parts.size());
    const size_t start = d.fileSize();
    const uint32_t firstRef = d.nextRef();
    size_t bytes = 0;
    uint64_t objects = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
        const size_t size = parts[k]->d_->used;
        places.push_back({start + bytes, uint32_t(firstRef + objects), firstUids[k], d.joined.size()});
        d.joined.push_back({d.used, start + bytes, size, QByteArray()});
        bytes += size;
        objects += parts[k]->d_->offsets.size();
    }
    d.joinedBytes += bytes;
    d.offsets.resize(d.offsets.size() + size_t(objects));
    // Room for the parts' own UIDs among the writer's, which takePart fills in (each part its own range).
    size_t uidsTo = 0;
    for (size_t k = 0; k < parts.size(); ++k)
        if (parts[k]->d_->ownUids.size() > 0)
            uidsTo = std::max(uidsTo, size_t(std::min<uint64_t>(firstUids[k] + parts[k]->d_->ownUids.size(),
                                                                Impl::kSmallUids)));
    d.smallUids.resize(uidsTo);
    // Offsets keep their lower half; where the upper half changes within the parts is listed now.
    if (uint32_t((start + bytes) >> 32) != d.offsetHigh) {
        uint32_t ref = firstRef;
        for (size_t k = 0; k < parts.size(); ++k) {
            const Impl& part = *parts[k]->d_;
            for (size_t i = 0; i < part.offsets.size(); ++i, ++ref) {
                const uint64_t at = places[k].byteStart + part.offset(part.refBase + uint32_t(i));
                if (uint32_t(at >> 32) != d.offsetHigh) {
                    d.offsetHigh = uint32_t(at >> 32);
                    d.offsetHighs.emplace_back(ref, d.offsetHigh);
                }
            }
        }
    }
    return places;
}

void ArchiveBinaryPlistWriter::takePart(ArchiveBinaryPlistWriter& part, const PartPlace& place)
{
    Impl& d = *d_;
    Impl& p = *part.d_;
    Q_ASSERT(d.joined[place.joined].size == p.used);
    if (!p.renumberPlaced(p.base, place.firstRef - p.refBase, place.firstUid - p.uidBase, d.offsets,
                          place.firstRef - d.refBase, place.byteStart)) {
        p.renumber(p.base, place.firstRef - p.refBase, place.firstUid - p.uidBase);
        for (size_t i = 0; i < p.offsets.size(); ++i)
            d.offsets[place.firstRef - d.refBase + i] =
                uint32_t(place.byteStart + p.offset(p.refBase + uint32_t(i)));
    }
    // The part's UID objects become the writer's: what is written later refers to them instead of writing
    // its own (an object a part wrote is often referred to again, from the index).
    for (size_t i = 0; i < p.ownUids.size() && place.firstUid + i < Impl::kSmallUids; ++i) {
        if (const uint32_t ref = p.ownUids[i]; ref != Impl::kNone)
            d.smallUids[size_t(place.firstUid + i)] = ref - p.refBase + place.firstRef;
    }
    // Its bytes go into the file as they are; the part is left empty.
    QByteArray bytes = std::move(p.out);
    bytes.resize(qsizetype(p.used));
    d.joined[place.joined].bytes = std::move(bytes);
    p.base = nullptr;
    p.used = p.capacity = 0;
}

uint32_t ArchiveBinaryPlistWriter::string(QAnyStringView text)
{
    return text.visit([this](auto view) {
        using View = decltype(view);
        Impl::Text t;
        t.size = view.size();
        if constexpr (std::is_same_v<View, QStringView>) {
            t.wide = view.utf16();
        } else if constexpr (std::is_same_v<View, QLatin1StringView>) {
            t.narrow = reinterpret_cast<const uchar*>(view.data());
        } else {
            // UTF-8: plain ASCII is its own Latin-1; anything else is decoded first.
            const auto* bytes = reinterpret_cast<const uchar*>(view.data());
            for (qsizetype i = 0; i < view.size(); ++i)
                if (bytes[i] >= 0x80) {
                    const QString decoded = view.toString();
                    t.wide = QStringView(decoded).utf16();
                    t.size = decoded.size();
                    return d_->string(t);
                }
            t.narrow = bytes;
        }
        return d_->string(t);
    });
}

void ArchiveBinaryPlistWriter::reserveValues(size_t values)
{
    d_->strings.reserve(values);
    d_->integers.reserve(values);
    d_->reals.reserve(values);
}

ArchiveBinaryPlistWriter::ValueCounts ArchiveBinaryPlistWriter::valueCounts() const
{
    // The small integers count too: records numbered from 0 on write their first numbers there.
    return {d_->strings.size(), d_->integers.size() + d_->smallIntegerCount, d_->reals.size()};
}

void ArchiveBinaryPlistWriter::reserveValues(const ValueCounts& counts)
{
    d_->strings.reserve(counts.texts);
    d_->integers.reserve(counts.integers);
    d_->reals.reserve(counts.reals);
}

uint32_t ArchiveBinaryPlistWriter::integer(int64_t i)
{
    Impl& d = *d_;
    if (uint64_t(i) < uint64_t(Impl::kSmallIntegers)) {
        if (d.parent && d.parent->smallIntegers[i] != Impl::kNone)
            return d.parent->smallIntegers[i];
        uint32_t& ref = d.smallIntegers[i];
        if (ref == Impl::kNone) {
            ref = d.begin();
            d.appendInteger(i);
            ++d.smallIntegerCount;
        }
        return ref;
    }
    return d.unique(&Impl::integers, i, [&] { d.appendInteger(i); });
}

uint32_t ArchiveBinaryPlistWriter::unsignedInteger(uint64_t u)
{
    if (u <= uint64_t(INT64_MAX))
        return integer(int64_t(u));
    return d_->unique(&Impl::unsignedIntegers, u, [&] {
        d_->appendByte(0x14);
        d_->appendBigEndian(0, 8);
        d_->appendBigEndian(u, 8);
    });
}

uint32_t ArchiveBinaryPlistWriter::real(double value)
{
    uint64_t bits = 0;
    memcpy(&bits, &value, 8);
    return d_->unique(&Impl::reals, bits, [&] {
        d_->appendByte(0x23);
        d_->appendBigEndian(bits, 8);
    });
}

uint32_t ArchiveBinaryPlistWriter::date(double secondsSince2001)
{
    uint64_t bits = 0;
    memcpy(&bits, &secondsSince2001, 8);
    return d_->unique(&Impl::dates, bits, [&] {
        d_->appendByte(0x33);
        d_->appendBigEndian(bits, 8);
    });
}

uint32_t ArchiveBinaryPlistWriter::boolean(bool value)
{
    const int b = value ? 1 : 0;
    if (d_->parent && d_->parent->booleans[b] >= 0)
        return uint32_t(d_->parent->booleans[b]);
    if (d_->booleans[b] < 0) {
        d_->booleans[b] = d_->begin();
        d_->appendByte(b ? 0x09 : 0x08);
    }
    return uint32_t(d_->booleans[b]);
}

uint32_t ArchiveBinaryPlistWriter::uid(uint64_t u)
{
    Impl& d = *d_;
    if (u >= d.uidBase) {
        uint32_t& ref = d.ownUids.grownTo(size_t(u - d.uidBase));
        if (ref == Impl::kNone) {
            ref = d.begin();
            d.appendByte(0x83);
            d.appendBigEndian(u, 4);
        }
        return ref;
    }
    if (d.parent) {
        const Impl& p = *d.parent;
        if (u < p.smallUids.size() && p.smallUids[size_t(u)] != Impl::kNone)
            return p.smallUids[size_t(u)];
    }
    if (u < Impl::kSmallUids && !d.parent) { // archives refer to every UID, most of them many times
        uint32_t& ref = d_->smallUids.grownTo(size_t(u));
        if (ref == Impl::kNone) {
            ref = d_->begin();
            const int bytes = u < 0x100 ? 1 : u < 0x10000 ? 2 : 4;
            d_->appendByte(0x80 | (bytes - 1));
            d_->appendBigEndian(u, bytes);
        }
        return ref;
    }
    return d_->unique(&Impl::uids, u, [&] {
        const int bytes = u < 0x100 ? 1 : u < 0x10000 ? 2 : u < 0x100000000ull ? 4 : 8;
        d_->appendByte(0x80 | (bytes - 1));
        d_->appendBigEndian(u, bytes);
    });
}

void ArchiveBinaryPlistWriter::prefetchUid(uint64_t u) const
{
    const Impl& d = *d_;
    if (u < d.uidBase && d.parent && u < d.parent->smallUids.size())
        __builtin_prefetch(&d.parent->smallUids[size_t(u)]);
}

uint32_t ArchiveBinaryPlistWriter::data(QByteArrayView bytes)
{
    const uint32_t index = d_->begin();
    d_->appendMarker(0x4, uint64_t(bytes.size()));
    if (!bytes.isEmpty())
        memcpy(d_->room(size_t(bytes.size())), bytes.data(), size_t(bytes.size()));
    return index;
}

uint32_t ArchiveBinaryPlistWriter::array(std::span<const uint32_t> refs)
{
    Impl& d = *d_;
    const uint32_t index = d.begin();
    d.appendMarker(0xA, refs.size());
    d.putReferences(d.references(refs.size()), refs, [](uint32_t ref) { return ref; });
    return index;
}

uint32_t ArchiveBinaryPlistWriter::dictionary(std::span<const std::pair<uint32_t, uint32_t>> entries)
{
    Impl& d = *d_;
    const uint32_t index = d.begin();
    d.appendMarker(0xD, entries.size());
    char* p = d.references(entries.size() * 2);
    p = d.putReferences(p, entries, [](const auto& e) { return e.first; }); // the keys
    d.putReferences(p, entries, [](const auto& e) { return e.second; });    // then the values
    return index;
}

char* ArchiveBinaryPlistWriter::objectsInPlace(std::span<const uint32_t> sizes, uint32_t* first)
{
    Impl& d = *d_;
    size_t total = 0;
    for (const uint32_t size : sizes)
        total += size;
    char* p = d.room(total); // before the offsets, which room() does not change
    d.used -= total;
    *first = d.nextRef();
    for (const uint32_t size : sizes) {
        d.begin();
        d.used += size;
    }
    return p;
}

int ArchiveBinaryPlistWriter::referenceSize() const
{
    return d_->refSize;
}

uint32_t ArchiveBinaryPlistWriter::value(const PlistValue& v)
{
    switch (v.type()) {
    case PlistValue::Type::None:
        break;
    case PlistValue::Type::String:
        return string(v.toString());
    case PlistValue::Type::Integer:
        return integer(v.toInt64());
    case PlistValue::Type::UnsignedInteger:
        return unsignedInteger(v.toUInt64());
    case PlistValue::Type::Real:
        return real(v.toDouble());
    case PlistValue::Type::Date:
        return date(v.toDate().secondsSince2001);
    case PlistValue::Type::Boolean:
        return boolean(v.toBool());
    case PlistValue::Type::Data:
        return data(v.toData());
    case PlistValue::Type::Uid:
        return uid(v.toUid()->value);
    case PlistValue::Type::Array:
    case PlistValue::Type::Dictionary: {
        if (const uint32_t* ref = d_->containers.find(v.containerIdentity()))
            return *ref;
        uint32_t index = 0;
        if (v.isArray()) {
            std::vector<uint32_t> refs;
            refs.reserve(v.items().size());
            for (const PlistValue& item : v.items())
                refs.push_back(value(item));
            index = array(refs);
        } else {
            std::vector<std::pair<uint32_t, uint32_t>> refs;
            refs.reserve(v.entries().size());
            for (const PlistValue::Entry& e : v.entries()) {
                const uint32_t key = string(e.first);
                refs.emplace_back(key, value(e.second));
            }
            index = dictionary(refs);
        }
        d_->containers.insert(v.containerIdentity(), index);
        return index;
    }
    }
    return 0;
}

void ArchiveBinaryPlistWriter::Impl::writeTable(uint32_t top)
{
    const uint64_t tableOffset = uint64_t(fileSize());
    const int offsetSize = tableOffset < 0x100            ? 1
                           : tableOffset < 0x10000        ? 2
                           : tableOffset < 0x100000000ull ? 4
                                                          : 8;
    char* p = room(offsets.size() * size_t(offsetSize) + 32);
    auto high = offsetHighs.cbegin();
    uint64_t upper = 0;
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (high != offsetHighs.cend() && high->first == i)
            upper = uint64_t((high++)->second) << 32;
        p = putBigEndian(p, upper | offsets[i], offsetSize);
    }
    memset(p, 0, 6);
    p[6] = char(offsetSize);
    p[7] = char(refSize);
    p = putBigEndian(p + 8, offsets.size(), 8);
    p = putBigEndian(p, top, 8);
    putBigEndian(p, tableOffset, 8);
}

void ArchiveBinaryPlistWriter::Impl::handOver(const std::function<void(QByteArray&&)>& take, bool all)
{
    for (; handedJoined < joined.size(); ++handedJoined) {
        Joined& part = joined[handedJoined];
        Q_ASSERT(size_t(part.bytes.size()) == part.size);
        if (part.ownBefore > handedOwn)
            take(QByteArray(base + handedOwn, qsizetype(part.ownBefore - handedOwn)));
        handedOwn = part.ownBefore;
        if (!part.bytes.isEmpty())
            take(std::move(part.bytes));
        part.bytes = QByteArray();
    }
    if (all && used > handedOwn) {
        // Nothing is compared with the own bytes any more: the rest goes out in the buffer itself, without a
        // copy (a binder's file is megabytes; after joined parts, the offset table alone is). The bytes
        // handed before are dropped from its front, which moves no byte.
        QByteArray rest = std::move(out);
        rest.resize(qsizetype(used));
        if (handedOwn > 0)
            rest.remove(0, qsizetype(handedOwn));
        base = nullptr;
        capacity = 0;
        take(std::move(rest));
        handedOwn = used;
    }
}

void ArchiveBinaryPlistWriter::Impl::reset()
{
    out = QByteArray();
    joined.clear();
    base = nullptr;
    used = capacity = joinedBytes = handedOwn = handedJoined = 0;
}

QByteArray ArchiveBinaryPlistWriter::finish(uint32_t top)
{
    Impl& d = *d_;
    d.writeTable(top);
    QByteArray bytes;
    if (d.handedOwn == 0 && d.joined.empty()) {
        bytes = std::move(d.out);
        bytes.resize(qsizetype(d.used));
        bytes.squeeze(); // realloc gives the rest back in place
    } else {
        bytes.reserve(qsizetype(d.fileSize()));
        d.handOver([&](QByteArray&& piece) { bytes.append(piece); }, true);
    }
    d.reset();
    return bytes;
}

void ArchiveBinaryPlistWriter::handOverJoined(const std::function<void(QByteArray&&)>& take)
{
    d_->handOver(take, false);
}

void ArchiveBinaryPlistWriter::finish(uint32_t top, const std::function<void(QByteArray&&)>& take)
{
    d_->writeTable(top);
    d_->handOver(take, true);
    d_->reset();
}

namespace {} // namespace

namespace ArchiveBinaryPlist {

bool looksBinary(const QByteArray& data)
{
    return data.startsWith("bplist0");
}

std::optional<PlistValue> read(const QByteArray& data, const PlistLimits& limits, QString* error)
{
    BinaryPlistView view;
    if (!view.open(data, limits, error))
        return std::nullopt;
    return Reader(view, limits, error, false).parse(view.top(), 0);
}

std::optional<PlistValue> readObject(const BinaryPlistView& view, uint64_t ref, const PlistLimits& limits,
                                     QString* error)
{
    return Reader(view, limits, error, true).parse(ref, 0);
}

QByteArray write(const PlistValue& value, QString* error)
{
    QHash<const void*, bool> seen;
    uint64_t upperBound = 0;
    if (!countObjects(value, seen, upperBound)) {
        setError(error, QStringLiteral("A property list cannot hold an empty value."));
        return QByteArray();
    }
    const int refSize = upperBound < 0x100            ? 1
                        : upperBound < 0x10000        ? 2
                        : upperBound < 0x100000000ull ? 4
                                                      : 8;
    ArchiveBinaryPlistWriter writer(refSize, qsizetype(upperBound * 4));
    return writer.finish(writer.value(value));
}

} // namespace ArchiveBinaryPlist
