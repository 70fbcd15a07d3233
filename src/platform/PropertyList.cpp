/*
 * Holds property list values and moves them between memory, the XML and binary forms, and
 * QVariant. Arrays and dictionaries sit behind shared pointers: copying a value shares its
 * container, and a method that changes one first takes a container of its own when others hold it
 * too. Reading tells the form from the first bytes and checks size, nesting and number of objects;
 * XML is parsed by libplist and its tree converted, while the binary form is left to
 * ArchiveBinaryPlist. Writing XML first counts the values it would produce, then builds a libplist
 * tree. Failures give an empty result with a message.
 */
#include "platform/PropertyList.h"

#include "platform/ErrorOut.h"
#include "platform/ArchiveBinaryPlist.h"
#include "platform/AtomicFile.h"
#include "platform/FileReading.h"

#include <QHash>
#include <QSet>
#include <QTimeZone>
#include <QVariant>
#include <cmath>
#include <plist/plist.h>

struct PlistArrayData
{
    PlistValue::Array items;
};

// Entries in insertion order; a hash index is built on the first look-up of a larger dictionary.
struct PlistDictionaryData
{
    std::vector<PlistValue::Entry> entries;
    // The position in `entries` for each key, meaningful only while `indexed` is true. Mutable
    // because a const look-up builds it; code that adds entries must keep it in step.
    mutable QHash<QString, qsizetype> index;
    mutable bool indexed = false;

    static constexpr size_t kIndexFrom = 48; // below, a scan is faster than building an index
    qsizetype find(QAnyStringView key) const
    {
        // Judged by the present size at each call, so a growing dictionary changes from scan to
        // index by itself at 48 entries.
        if (entries.size() < kIndexFrom) {
            for (size_t i = 0; i < entries.size(); ++i)
                if (QAnyStringView::equal(entries[i].first, key))
                    return qsizetype(i);
            return -1;
        }
        if (!indexed) {
            index.clear();
            index.reserve(qsizetype(entries.size()));
            for (size_t i = 0; i < entries.size(); ++i)
                index.insert(entries[i].first, qsizetype(i));
            indexed = true;
        }
        // The index is keyed by QString, so each look-up in a large dictionary converts its key
        // first; -1 stands for a missing key, as in the scan.
        return index.value(key.toString(), -1);
    }
};

namespace {

// The zero point of PlistDate, in UTC, so stored seconds do not depend on the machine's time zone.
const QDateTime& referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

// at() and value() return references, so a miss needs an object that outlives the call. This one
// is shared by all misses and therefore const.
const PlistValue& noneValue()
{
    static const PlistValue none;
    return none;
}

const PlistValue::Array& emptyArray()
{
    static const PlistValue::Array empty;
    return empty;
}

const std::vector<PlistValue::Entry>& emptyEntries()
{
    static const std::vector<PlistValue::Entry> empty;
    return empty;
}

} // namespace

// Keeps whole milliseconds: one minute and 500 ms after the start of 2001 gives 60.5, and moments
// before 2001 come out negative.
PlistDate PlistDate::fromDateTime(const QDateTime& moment)
{
    return PlistDate{double(referenceDate().msecsTo(moment)) / 1000.0};
}

QDateTime PlistDate::toDateTime() const
{
    // NaN and infinity have no moment. The bound keeps the product below in range: 1e13 seconds
    // are 1e16 milliseconds, well inside 64 bits.
    if (!std::isfinite(secondsSince2001) || std::fabs(secondsSince2001) > 1e13)
        return QDateTime();
    return referenceDate().addMSecs(qint64(std::llround(secondsSince2001 * 1000.0)));
}

// NaN counts as equal to NaN, against the usual rule for doubles, so two values without a readable
// date compare equal.
bool PlistDate::operator==(const PlistDate& other) const
{
    return secondsSince2001 == other.secondsSince2001 ||
           (std::isnan(secondsSince2001) && std::isnan(other.secondsSince2001));
}

PlistValue PlistValue::array(Array items)
{
    PlistValue v;
    auto data = std::make_shared<PlistArrayData>();
    data->items = std::move(items);
    v.v_ = std::move(data);
    return v;
}

// Takes the entries in the order given and does not look for repeated keys, so the caller must
// pass each key once; insert() is the way that replaces. The index is left for the first look-up
// that needs it.
PlistValue PlistValue::dictionary(std::vector<Entry> entries)
{
    PlistValue v;
    auto data = std::make_shared<PlistDictionaryData>();
    data->entries = std::move(entries);
    v.v_ = std::move(data);
    return v;
}

PlistValue::Type PlistValue::type() const
{
    // Must list the types in the same order as the alternatives of `v_`, since the variant's index
    // picks the entry. A new alternative needs its place in both.
    static constexpr Type kTypes[] = {Type::None, Type::String,  Type::Integer,   Type::UnsignedInteger,
                                      Type::Real, Type::Boolean, Type::Date,      Type::Data,
                                      Type::Uid,  Type::Array,   Type::Dictionary};
    return kTypes[v_.index()];
}

// Answers only for a stored text: a number or a date gives the fallback and is not converted.
QString PlistValue::toString(const QString& fallback) const
{
    const QString* s = std::get_if<QString>(&v_);
    return s ? *s : fallback;
}

int64_t PlistValue::toInt64(int64_t fallback) const
{
    if (const int64_t* i = std::get_if<int64_t>(&v_))
        return *i;
    // An unsigned number is given only when it fits: 9223372036854775807 is returned, one more
    // gives the fallback and does not turn negative.
    if (const Unsigned* u = std::get_if<Unsigned>(&v_))
        return u->value <= uint64_t(INT64_MAX) ? int64_t(u->value) : fallback;
    return fallback;
}

uint64_t PlistValue::toUInt64(uint64_t fallback) const
{
    // A negative number has no unsigned form and gives the fallback instead of wrapping to a huge
    // one.
    if (const int64_t* i = std::get_if<int64_t>(&v_))
        return *i >= 0 ? uint64_t(*i) : fallback;
    if (const Unsigned* u = std::get_if<Unsigned>(&v_))
        return u->value;
    return fallback;
}

double PlistValue::toDouble(double fallback) const
{
    if (const double* d = std::get_if<double>(&v_))
        return *d;
    // Integers convert as well, but above 2^53 a double cannot hold each of them, so the result
    // may be rounded.
    if (const int64_t* i = std::get_if<int64_t>(&v_))
        return double(*i);
    if (const Unsigned* u = std::get_if<Unsigned>(&v_))
        return double(u->value);
    return fallback;
}

bool PlistValue::toBool(bool fallback) const
{
    const bool* b = std::get_if<bool>(&v_);
    return b ? *b : fallback;
}

PlistDate PlistValue::toDate() const
{
    const PlistDate* d = std::get_if<PlistDate>(&v_);
    // NaN marks "no date", and toDateTime() turns it into an invalid QDateTime.
    return d ? *d : PlistDate{std::nan("")};
}

QByteArray PlistValue::toData() const
{
    const QByteArray* d = std::get_if<QByteArray>(&v_);
    return d ? *d : QByteArray();
}

std::optional<PlistUid> PlistValue::toUid() const
{
    const PlistUid* u = std::get_if<PlistUid>(&v_);
    return u ? std::optional<PlistUid>(*u) : std::nullopt;
}

// The reference lives as long as the container does; changing or dropping the value may end it.
const PlistValue::Array& PlistValue::items() const
{
    const ArrayPtr* a = std::get_if<ArrayPtr>(&v_);
    return a ? (*a)->items : emptyArray();
}

// Makes this value the only holder of an array before handing it out to be changed. Anything that
// is no array is replaced by an empty one. After b = a the container has two holders, so b copies
// the items and a keeps its own; nested containers stay shared until they are changed themselves.
// Use the reference before copying the value again, or the change shows in both.
PlistValue::Array& PlistValue::mutableItems()
{
    ArrayPtr* a = std::get_if<ArrayPtr>(&v_);
    if (!a) {
        v_ = std::make_shared<PlistArrayData>();
        a = std::get_if<ArrayPtr>(&v_);
    } else if (a->use_count() > 1) {
        *a = std::make_shared<PlistArrayData>(**a);
    }
    return (*a)->items;
}

qsizetype PlistValue::size() const
{
    if (const ArrayPtr* a = std::get_if<ArrayPtr>(&v_))
        return qsizetype((*a)->items.size());
    if (const DictionaryPtr* d = std::get_if<DictionaryPtr>(&v_))
        return qsizetype((*d)->entries.size());
    return 0;
}

// An index below 0 or past the end gives the none value, as does a value that is no array.
const PlistValue& PlistValue::at(qsizetype index) const
{
    const Array& a = items();
    return index >= 0 && size_t(index) < a.size() ? a[size_t(index)] : noneValue();
}

void PlistValue::append(PlistValue item)
{
    mutableItems().push_back(std::move(item));
}

const std::vector<PlistValue::Entry>& PlistValue::entries() const
{
    const DictionaryPtr* d = std::get_if<DictionaryPtr>(&v_);
    return d ? (*d)->entries : emptyEntries();
}

// Tells a missing key from one stored with a none value, which value() alone cannot.
bool PlistValue::contains(QAnyStringView key) const
{
    const DictionaryPtr* d = std::get_if<DictionaryPtr>(&v_);
    return d && (*d)->find(key) >= 0;
}

const PlistValue& PlistValue::value(QAnyStringView key) const
{
    const DictionaryPtr* d = std::get_if<DictionaryPtr>(&v_);
    if (!d)
        return noneValue();
    const qsizetype i = (*d)->find(key);
    return i >= 0 ? (*d)->entries[size_t(i)].second : noneValue();
}

// Changes an existing key in place, so it keeps its position, and puts a new one at the end. A
// value that is no dictionary is replaced by an empty one first.
void PlistValue::insert(const QString& key, PlistValue value)
{
    DictionaryPtr* d = std::get_if<DictionaryPtr>(&v_);
    if (!d) {
        v_ = std::make_shared<PlistDictionaryData>();
        d = std::get_if<DictionaryPtr>(&v_);
    } else if (d->use_count() > 1) {
        // Copies only the entries; the new container starts without an index and builds one when a
        // look-up needs it.
        auto copy = std::make_shared<PlistDictionaryData>();
        copy->entries = (*d)->entries;
        *d = std::move(copy);
    }
    const qsizetype i = (*d)->find(key);
    if (i >= 0) {
        (*d)->entries[size_t(i)].second = std::move(value);
        return;
    }
    (*d)->entries.emplace_back(key, std::move(value));
    // Keeps a built index complete. With 48 entries the look-up above has just built it, so the
    // new entry, the 49th, is recorded at position 48.
    if ((*d)->indexed)
        (*d)->index.insert(key, qsizetype((*d)->entries.size()) - 1);
}

void PlistValue::remove(const QString& key)
{
    DictionaryPtr* d = std::get_if<DictionaryPtr>(&v_);
    if (!d || (*d)->find(key) < 0)
        return;
    // Rebuilds the container even when nobody shares it: the entries after the removed one move
    // up, which would make the positions in an index wrong. The new one has no index, and other
    // holders keep the old container. Each removal therefore costs a pass over all entries.
    auto copy = std::make_shared<PlistDictionaryData>();
    for (const Entry& e : (*d)->entries)
        if (e.first != key)
            copy->entries.push_back(e);
    *d = std::move(copy);
}

namespace {

// The pairs of containers found equal so far. Any pair found unequal ends the whole comparison, so a pair met
// again is equal: containers shared by several parents are compared once, where 40 levels of 15 would
// otherwise take 15^39 steps.
using EqualPairs = QSet<std::pair<const void*, const void*>>;

// Declared ahead because the two functions call each other, one level of nesting at a time.
bool containersEqual(const PlistValue& a, const PlistValue& b, EqualPairs& equal);

bool valuesEqual(const PlistValue& a, const PlistValue& b, EqualPairs& equal)
{
    // Containers go on with the same set of pairs. Through operator== each level would start an
    // empty set and compare shared containers again and again.
    if ((a.isArray() && b.isArray()) || (a.isDictionary() && b.isDictionary()))
        return containersEqual(a, b, equal);
    return a == b;
}

bool containersEqual(const PlistValue& a, const PlistValue& b, EqualPairs& equal)
{
    const std::pair<const void*, const void*> pair(a.containerIdentity(), b.containerIdentity());
    // The same container on both sides is equal without a look inside, which makes comparing a
    // value with its unchanged copy quick.
    if (pair.first == pair.second || equal.contains(pair))
        return true;
    if (a.size() != b.size())
        return false;
    if (a.isArray()) {
        const PlistValue::Array& x = a.items();
        const PlistValue::Array& y = b.items();
        for (size_t i = 0; i < x.size(); ++i)
            if (!valuesEqual(x[i], y[i], equal))
                return false;
    } else {
        // Order does not matter in a dictionary. As the sizes are equal, finding each key of one
        // side in the other with an equal value is enough.
        for (const PlistValue::Entry& e : a.entries()) {
            const PlistValue& other = b.value(e.first);
            // A none result may mean a missing key or a stored none, so the second look-up is made
            // only in that case.
            if ((other.isNone() && !b.contains(e.first)) || !valuesEqual(e.second, other, equal))
                return false;
        }
    }
    equal.insert(pair);
    return true;
}

} // namespace

// Deep equality; a pair of containers shared by several parents is compared once, so sharing never makes it
// exponential.
bool PlistValue::operator==(const PlistValue& other) const
{
    // A signed 5 and an unsigned 5 are different alternatives of the variant, so a different index
    // does not yet mean unequal.
    if (v_.index() != other.v_.index()) {
        // Signed and unsigned integers of the same value are equal.
        if (isInteger() && other.isInteger())
            return toUInt64() == other.toUInt64() && toInt64() == other.toInt64() &&
                   (toInt64() >= 0) == (other.toInt64() >= 0);
        return false;
    }
    if (isArray() || isDictionary()) {
        // Lives for this one comparison only: it holds addresses, which mean nothing once the
        // containers are gone.
        EqualPairs equal;
        return containersEqual(*this, other, equal);
    }
    if (const double* d = std::get_if<double>(&v_)) // NaN equals NaN here: equal files, equal values
        return *d == std::get<double>(other.v_) || (std::isnan(*d) && std::isnan(std::get<double>(other.v_)));
    // Both sides hold the same alternative, and containers were dealt with above, so no shared
    // pointers are compared by address here.
    return v_ == other.v_;
}

// The address of the shared container, the same for two values that share it and null for one that
// is no container. It changes when a changing method takes a container of its own, so it must not
// be kept across changes.
const void* PlistValue::containerIdentity() const
{
    if (const ArrayPtr* a = std::get_if<ArrayPtr>(&v_))
        return a->get();
    if (const DictionaryPtr* d = std::get_if<DictionaryPtr>(&v_))
        return d->get();
    return nullptr;
}

// ---- XML through libplist ----------------------------------------------------------------------------

namespace {

// Frees a whole tree, so a handle may hold only a root; a node inside a tree belongs to its
// parent.
struct PlistFree
{
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

using ErrorOut::setError;

// The nesting depth of an XML property list, counted on the raw text before the library parses it (its
// parser recurses without bound). Comments, CDATA and processing instructions are skipped as the parser
// does, so nothing can hide an opening tag from this count.
bool xmlDepthWithin(const QByteArray& xml, int maxDepth, int shownLimit, QString* error)
{
    const char* p = xml.constData();
    const char* end = p + xml.size();
    int depth = 0;
    // Tests the remaining length first, so the comparison does not read past the end of the text.
    auto startsWith = [&](const char* at, const char* s) {
        const size_t n = strlen(s);
        return size_t(end - at) >= n && memcmp(at, s, n) == 0;
    };
    // Gives the position just after the terminator, or the end when there is none, which then ends
    // the count.
    auto skipPast = [&](const char* at, const char* terminator) -> const char* {
        const size_t n = strlen(terminator);
        for (const char* q = at; size_t(end - q) >= n; ++q)
            if (memcmp(q, terminator, n) == 0)
                return q + n;
        return end;
    };
    while (p < end) {
        if (*p != '<') {
            ++p;
            continue;
        }
        // A "<" as the last byte has no following character to judge, and the tests below read
        // p[1].
        if (end - p < 2)
            break;
        if (startsWith(p, "<!--")) {
            p = skipPast(p + 4, "-->");
            continue;
        }
        if (startsWith(p, "<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
            continue;
        }
        const bool closing = p + 1 < end && p[1] == '/';
        const char* tagEnd = p + 1;
        while (tagEnd < end && *tagEnd != '>')
            ++tagEnd;
        const bool selfClosing = tagEnd > p && tagEnd < end && tagEnd[-1] == '/';
        // Only a real opening tag goes a level deeper: <array> adds one and </array> takes it
        // away, while <true/>, <?xml ...?> and <!DOCTYPE ...> change nothing.
        if (!closing && !selfClosing && p[1] != '?' && p[1] != '!') {
            if (++depth > maxDepth) {
                setError(error,
                         QStringLiteral("The property list nests deeper than %1 levels.").arg(shownLimit));
                return false;
            }
        } else if (closing) {
            --depth;
        }
        // Stays on the ">", which the next round passes as ordinary text; a tag that is never
        // closed puts it at the end.
        p = tagEnd;
    }
    return true;
}

struct FromLibplist
{
    const PlistLimits& limits;
    QString* error;
    // Runs on over the whole tree, so one converter serves one document.
    qint64 count = 0;

    std::optional<PlistValue> convert(plist_t node, int depth)
    {
        // Counts containers and simple values alike, but not the keys of dictionaries.
        if (++count > limits.maxObjects) {
            setError(error,
                     QStringLiteral("The property list holds more than %1 objects.").arg(limits.maxObjects));
            return std::nullopt;
        }
        // The root has depth 0, so a value exactly at maxDepth is still taken.
        if (depth > limits.maxDepth) {
            setError(error,
                     QStringLiteral("The property list nests deeper than %1 levels.").arg(limits.maxDepth));
            return std::nullopt;
        }
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return PlistValue(b != 0);
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return PlistValue(int64_t(u)); // the library keeps negative numbers as their two's complement
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return PlistValue(d);
        }
        case PLIST_STRING: {
            uint64_t length = 0; // by pointer and length: the text may hold NUL characters
            const char* s = plist_get_string_ptr(node, &length);
            return PlistValue(QString::fromUtf8(s ? s : "", s ? qsizetype(length) : 0));
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            // The library gives seconds from the start of 2001 and microseconds: 10 and 500000
            // become 10.5.
            return PlistValue(PlistDate{double(sec) + double(usec) / 1e6});
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            // Copies the bytes, as the library's tree is freed when read() returns.
            return PlistValue(QByteArray(bytes, qsizetype(length)));
        }
        case PLIST_UID: {
            uint64_t u = 0;
            plist_get_uid_val(node, &u);
            return PlistValue(PlistUid{u});
        }
        case PLIST_ARRAY: {
            PlistValue::Array items;
            const uint32_t n = plist_array_get_size(node);
            items.reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                // The item still belongs to the array and is only read. One failed item ends the
                // conversion, so no partly filled list is returned.
                std::optional<PlistValue> item = convert(plist_array_get_item(node, i), depth + 1);
                if (!item)
                    return std::nullopt;
                items.push_back(std::move(*item));
            }
            return PlistValue::array(std::move(items));
        }
        case PLIST_DICT: {
            // The XML form writes a UID as a dictionary with the one key "CF$UID".
            plist_t uid = plist_dict_get_size(node) == 1 ? plist_dict_get_item(node, "CF$UID") : nullptr;
            if (uid && plist_get_node_type(uid) == PLIST_UINT) {
                uint64_t u = 0;
                plist_get_uint_val(uid, &u);
                return PlistValue(PlistUid{u});
            }
            PlistValue dict = PlistValue::dictionary();
            plist_dict_iter it = nullptr;
            // The library allocates the iterator, and it has to be freed on both ways out of the
            // loop.
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                // Each call hands over a newly allocated key, which is freed here, while the item
                // stays with the dictionary. A null item marks the end.
                plist_dict_next_item(node, it, &key, &item);
                if (!item) {
                    free(key);
                    break;
                }
                // The key is copied and freed before going deeper, so the early return below has
                // only the iterator left to release.
                const QString k = QString::fromUtf8(key ? key : "");
                free(key);
                std::optional<PlistValue> v = convert(item, depth + 1);
                if (!v) {
                    free(it);
                    return std::nullopt;
                }
                dict.insert(k, std::move(*v));
            }
            free(it);
            return dict;
        }
        default:
            // A node of another kind, such as a PLIST_KEY, refuses the whole list and is not
            // silently left out.
            setError(error, QStringLiteral("The property list holds an element of unknown type."));
            return std::nullopt;
        }
    }
};

// The values the XML form writes for `value`, counted up to `cap` (a container shared by several parents is
// written for each parent, but counted once).
qint64 expandedCount(const PlistValue& value, qint64 cap, QHash<const void*, qint64>& counted)
{
    if (!value.isArray() && !value.isDictionary())
        return 1;
    // A container met again adds its known count without being walked. An array of 10 numbers
    // counts 11, and an array holding it twice counts 1 + 11 + 11 = 23.
    if (const auto found = counted.constFind(value.containerIdentity()); found != counted.cend())
        return *found;
    qint64 count = 1;
    if (value.isArray()) {
        for (const PlistValue& item : value.items())
            if ((count += expandedCount(item, cap, counted)) > cap)
                break;
    } else {
        for (const PlistValue::Entry& e : value.entries())
            if ((count += expandedCount(e.second, cap, counted)) > cap)
                break;
    }
    // One above the cap is enough to say "too many", and cutting it there keeps the sums of the
    // parents small, so they cannot overflow.
    count = std::min(count, cap + 1);
    counted.insert(value.containerIdentity(), count);
    return count;
}

// Builds a new tree that the caller must free; null means failure. A shared container is built
// again for each parent, so write() checks the expanded count before calling this.
plist_t toLibplist(const PlistValue& value, QString* error)
{
    switch (value.type()) {
    case PlistValue::Type::None:
        setError(error, QStringLiteral("A property list cannot hold an empty value."));
        return nullptr;
    case PlistValue::Type::String:
        return plist_new_string(value.toString().toUtf8().constData());
    case PlistValue::Type::Integer:
        // Stores a negative number as its two's complement, the same form FromLibplist turns back
        // into a signed number.
        return plist_new_uint(uint64_t(value.toInt64()));
    case PlistValue::Type::UnsignedInteger:
        return plist_new_uint(value.toUInt64());
    case PlistValue::Type::Real:
        return plist_new_real(value.toDouble());
    case PlistValue::Type::Boolean:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case PlistValue::Type::Date: {
        const double s = value.toDate().secondsSince2001;
        // The library takes the seconds as a 32-bit number, whose largest value is 2147483647;
        // staying within 2e9 keeps the conversion below in range.
        if (!std::isfinite(s) || std::fabs(s) > 2e9) {
            setError(error, QStringLiteral("A date lies outside the range of the XML form."));
            return nullptr;
        }
        // Rounds down and not towards zero, so the fraction is not negative: -1.25 becomes -2
        // seconds and 750000 microseconds.
        const double whole = std::floor(s);
        return plist_new_date(int32_t(whole), int32_t(std::llround((s - whole) * 1e6)));
    }
    case PlistValue::Type::Data: {
        const QByteArray d = value.toData();
        return plist_new_data(d.constData(), uint64_t(d.size()));
    }
    case PlistValue::Type::Uid:
        return plist_new_uid(value.toUid()->value);
    case PlistValue::Type::Array: {
        plist_t array = plist_new_array();
        for (const PlistValue& item : value.items()) {
            plist_t child = toLibplist(item, error);
            if (!child) {
                // Also frees the children appended so far, as they belong to the array by now.
                plist_free(array);
                return nullptr;
            }
            // Passes the child to the array, so it must not be freed separately afterwards.
            plist_array_append_item(array, child);
        }
        return array;
    }
    case PlistValue::Type::Dictionary: {
        plist_t dict = plist_new_dict();
        for (const PlistValue::Entry& e : value.entries()) {
            plist_t child = toLibplist(e.second, error);
            if (!child) {
                plist_free(dict);
                return nullptr;
            }
            plist_dict_set_item(dict, e.first.toUtf8().constData(), child);
        }
        return dict;
    }
    }
    return nullptr;
}

// Passes over a byte order mark and white space and asks only for a "<". Whether it really is a
// property list is left to the parser.
bool looksLikeXml(const QByteArray& data)
{
    qsizetype i = 0;
    if (data.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return i < data.size() && data[i] == '<';
}

} // namespace

std::optional<PlistValue> PropertyList::read(const QByteArray& data, QString* error,
                                             const PlistLimits& limits, Format* detected)
{
    // Comes first, so data over the limit is refused before its form is examined.
    if (data.size() > limits.maxBytes) {
        setError(error, QStringLiteral("The property list is larger than %1 bytes.").arg(limits.maxBytes));
        return std::nullopt;
    }
    if (ArchiveBinaryPlist::looksBinary(data)) {
        // Set before parsing, so the caller learns the form even when the content turns out to be
        // broken.
        if (detected)
            *detected = Format::Binary;
        return ArchiveBinaryPlist::read(data, limits, error);
    }
    if (!looksLikeXml(data)) {
        setError(error, QStringLiteral("The data is not a property list."));
        return std::nullopt;
    }
    if (detected)
        *detected = Format::Xml;
    // A value at depth d stands at tag level d + 2, with <plist> as level 1 and the root as level
    // 2. The limit is therefore a little wider than needed; it bounds the parser's recursion, and
    // the converter then applies the exact depth.
    if (!xmlDepthWithin(data, limits.maxDepth + 3, limits.maxDepth,
                        error)) // <plist>, <key> and a leaf add levels
        return std::nullopt;
    plist_t root = nullptr;
    // A failed parse leaves `root` null, which is tested below in place of the returned code.
    plist_from_xml(data.constData(), uint32_t(data.size()), &root);
    // Takes the tree over at once, so each return from here on frees it; a null root is not passed
    // to the deleter.
    PlistHandle handle(root);
    if (!root) {
        setError(error, QStringLiteral("The XML property list cannot be parsed."));
        return std::nullopt;
    }
    FromLibplist converter{limits, error};
    return converter.convert(root, 0);
}

std::optional<PlistValue> PropertyList::readFile(const QString& path, QString* error,
                                                 const PlistLimits& limits)
{
    QByteArray data;
    // For a missing or unreadable file the message is left to readAtMost(), which is given
    // `error`; the other failures get theirs here.
    switch (FileReading::readAtMost(path, limits.maxBytes, &data, error)) {
    case FileReading::Outcome::Missing:
    case FileReading::Outcome::Unreadable:
        return std::nullopt;
    case FileReading::Outcome::TooLarge:
        setError(error,
                 QStringLiteral("%1: the file is larger than %2 bytes.").arg(path).arg(limits.maxBytes));
        return std::nullopt;
    case FileReading::Outcome::Read:
        break;
    }
    // Collected apart from `error`, so the path can be put in front of the reason.
    QString message;
    std::optional<PlistValue> value = read(data, &message, limits);
    if (!value)
        setError(error, QStringLiteral("%1: %2").arg(path, message));
    return value;
}

// The XML form has no references: a container shared by several parents is written for each parent, up to
// PlistLimits().maxObjects values in all.
QByteArray PropertyList::write(const PlistValue& value, Format format, QString* error)
{
    if (format == Format::Binary)
        return ArchiveBinaryPlist::write(value, error);
    const qint64 maxValues = PlistLimits().maxObjects;
    QHash<const void*, qint64> counted;
    // Has to come before the tree is built, which takes memory for each value written. Thirty
    // nested arrays, each holding the next one twice, are small in memory but would be written as
    // over a billion values.
    if (expandedCount(value, maxValues, counted) > maxValues) {
        setError(error, QStringLiteral("The property list expands to more than %1 values in the XML form.")
                            .arg(maxValues));
        return QByteArray();
    }
    plist_t root = toLibplist(value, error);
    if (!root)
        return QByteArray();
    PlistHandle handle(root);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    // Copies the text before the library's buffer is freed. When the library gives none, the
    // result is empty and reported below.
    QByteArray out(xml, qsizetype(length));
    free(xml);
    if (out.isEmpty())
        setError(error, QStringLiteral("The property list could not be written as XML."));
    return out;
}

bool PropertyList::writeFile(const QString& path, const PlistValue& value, Format format, QString* error)
{
    const QByteArray bytes = write(value, format, error);
    // A list written in either form has some bytes, so an empty result means failure, with the
    // reason left to write().
    if (bytes.isEmpty())
        return false;
    AtomicFile file(path);
    // Each step runs only if the one before succeeded, so commit() is not reached after a failed
    // or short write.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        file.cancelWriting();
        return false;
    }
    return true;
}

// Converts nested containers by calling itself, and turns a shared container into a separate list
// or map for each parent.
QVariant PlistValue::toVariant() const
{
    switch (type()) {
    case PlistValue::Type::String:
        return toString();
    case PlistValue::Type::Integer:
        return qlonglong(toInt64());
    case PlistValue::Type::UnsignedInteger:
        return qulonglong(toUInt64());
    case PlistValue::Type::Real:
        return toDouble();
    case PlistValue::Type::Boolean:
        return toBool();
    case PlistValue::Type::Date:
        return toDate().toDateTime();
    case PlistValue::Type::Data:
        return toData();
    case PlistValue::Type::Array: {
        QVariantList list;
        for (const PlistValue& item : items())
            list.append(item.toVariant());
        return list;
    }
    case PlistValue::Type::Dictionary: {
        // A QVariantMap is sorted by key, so the order of the entries is lost on this way.
        QVariantMap map;
        for (const auto& [key, item] : entries())
            map.insert(key, item.toVariant());
        return map;
    }
    default:
        // None and UID have no counterpart and become an invalid QVariant. Inside a list or map
        // they keep their place or key, so the number of entries stays the same.
        return QVariant();
    }
}

// The way back from toVariant(). A type not listed here gives none; inside a container such an
// entry is left out, because a none value could not be written as XML.
PlistValue PlistValue::fromVariant(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return PlistValue(value.toString());
    case QMetaType::Bool:
        return PlistValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return PlistValue(int64_t(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return PlistValue(uint64_t(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return PlistValue(value.toDouble());
    case QMetaType::QDateTime:
        return PlistValue::fromDateTime(value.toDateTime());
    case QMetaType::QByteArray:
        return PlistValue(value.toByteArray());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        PlistValue::Array array;
        // Leaving entries out moves the later ones up: a list of 1, an invalid variant and 3 gives
        // two items.
        for (const QVariant& item : value.toList())
            if (PlistValue converted = fromVariant(item); !converted.isNone())
                array.push_back(std::move(converted));
        return PlistValue::array(std::move(array));
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        PlistValue dictionary = PlistValue::dictionary();
        // A hash is turned into a map as well, so the entries are inserted in key order whatever
        // order the hash had.
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (PlistValue converted = fromVariant(it.value()); !converted.isNone())
                dictionary.insert(it.key(), std::move(converted));
        return dictionary;
    }
    default:
        return PlistValue();
    }
}
