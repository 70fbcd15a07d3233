/*
 * Implements a tagged value over one variant, plus the collections it can share. Constructors
 * choose the variant's alternative, kind() maps that alternative to an enum, and the typed reads
 * test for an alternative and fall back to a neutral result instead of failing. Collections and
 * objects sit behind shared pointers, so == compares them by address, while deepEquals walks their
 * contents and remembers the pairs it has met. Look-ups in sets and dictionaries go through ==, so
 * its rules decide which members and keys count as the same.
 */
#include "platform/ArchiveValue.h"

#include "platform/ArchiveObject.h"

#include <QSet>
#include <cmath>

namespace {
// elements() returns a reference, so the empty result needs storage that outlives the call.
const std::vector<ArchiveValue>& noElements()
{
    static const std::vector<ArchiveValue> empty;
    return empty;
}
} // namespace

ArchiveValue ArchiveValue::null()
{
    ArchiveValue v;
    v.v_ = NullTag{};
    return v;
}

// Only a null QString leaves the value nil; an empty but non-null text is stored as a text of
// length zero.
ArchiveValue::ArchiveValue(const QString& text, bool isMutable)
{
    if (!text.isNull())
        v_ = Text{text, isMutable};
}

ArchiveValue ArchiveValue::fromDateTime(const QDateTime& moment)
{
    return moment.isValid() ? ArchiveValue(PlistDate::fromDateTime(moment)) : ArchiveValue();
}

ArchiveValue ArchiveValue::data(const QByteArray& bytes, bool isMutable)
{
    ArchiveValue v;
    // As with texts, null bytes give nil, while an empty non-null array stays a Data value.
    if (!bytes.isNull())
        v.v_ = Bytes{bytes, isMutable};
    return v;
}

// A null pointer leaves the value nil rather than an Array holding nothing. elements() and
// isMutable() rely on this, as they dereference the stored pointer without a check; the set,
// dictionary and object constructors keep the same rule.
ArchiveValue::ArchiveValue(std::shared_ptr<ArchiveArray> array)
{
    if (array)
        v_ = std::move(array);
}

ArchiveValue::ArchiveValue(std::shared_ptr<ArchiveSet> set)
{
    if (set)
        v_ = std::move(set);
}

ArchiveValue::ArchiveValue(std::shared_ptr<ArchiveDictionary> dictionary)
{
    if (dictionary)
        v_ = std::move(dictionary);
}

// The unused int keeps this private overload apart from the public template. Without it, a
// caller's shared_ptr<ArchiveObject> would match this non-template constructor first and be
// refused as private.
ArchiveValue::ArchiveValue(std::shared_ptr<ArchiveObject> object, int)
{
    if (object)
        v_ = std::move(object);
}

ArchiveValue::Kind ArchiveValue::kind() const
{
    // Indexed by the variant's alternative number, so the order here must match the type list of
    // v_ in the header: int64_t is alternative 3 and entry 3 is Integer. An alternative added or
    // moved there has to be added or moved here too.
    static constexpr Kind kKinds[] = {
        Kind::Nil,  Kind::Null,    Kind::String, Kind::Integer, Kind::Real,       Kind::Boolean, Kind::Date,
        Kind::Data, Kind::Decimal, Kind::Array,  Kind::Set,     Kind::Dictionary, Kind::Object};
    return kKinds[v_.index()];
}

bool ArchiveValue::isMutable() const
{
    if (const Text* t = std::get_if<Text>(&v_))
        return t->isMutable;
    if (const Bytes* b = std::get_if<Bytes>(&v_))
        return b->isMutable;
    if (auto a = toArray())
        return a->isMutable;
    if (auto s = toSet())
        return s->isMutable;
    if (auto d = toDictionary())
        return d->isMutable;
    return false;
}

QString ArchiveValue::toString() const
{
    const Text* t = std::get_if<Text>(&v_);
    return t ? t->text : QString();
}

int64_t ArchiveValue::toInt64() const
{
    if (const int64_t* i = std::get_if<int64_t>(&v_))
        return *i;
    if (const bool* b = std::get_if<bool>(&v_))
        return *b ? 1 : 0;
    // Truncates toward zero: 2.7 gives 2 and -2.7 gives -2. NaN, infinities and magnitudes from
    // 9.2e18 up give 0, because converting a double outside the int64 range is undefined; the
    // limit lies just under 2^63, about 9.223e18.
    if (const double* d = std::get_if<double>(&v_))
        return std::isfinite(*d) && std::fabs(*d) < 9.2e18 ? int64_t(*d) : 0;
    if (const Decimal* d = std::get_if<Decimal>(&v_))
        return d->toInt64().value_or(0);
    return 0;
}

double ArchiveValue::toDouble() const
{
    if (const double* d = std::get_if<double>(&v_))
        return *d;
    if (const int64_t* i = std::get_if<int64_t>(&v_))
        return double(*i);
    if (const bool* b = std::get_if<bool>(&v_))
        return *b ? 1 : 0;
    if (const Decimal* d = std::get_if<Decimal>(&v_))
        return d->toDouble();
    return 0;
}

bool ArchiveValue::toBool() const
{
    if (const bool* b = std::get_if<bool>(&v_))
        return *b;
    if (const int64_t* i = std::get_if<int64_t>(&v_))
        return *i != 0;
    // Reals and decimals end up here as well, so a Real 1.0 reads as false although an Integer 1
    // reads as true.
    return false;
}

QDateTime ArchiveValue::toDateTime() const
{
    const PlistDate* d = std::get_if<PlistDate>(&v_);
    return d ? d->toDateTime() : QDateTime();
}

PlistDate ArchiveValue::toDate() const
{
    const PlistDate* d = std::get_if<PlistDate>(&v_);
    // The NaN stands for "no date": it compares unequal to everything, itself included, so two
    // such results never look like the same moment.
    return d ? *d : PlistDate{std::nan("")};
}

QByteArray ArchiveValue::toData() const
{
    const Bytes* b = std::get_if<Bytes>(&v_);
    return b ? b->bytes : QByteArray();
}

std::optional<Decimal> ArchiveValue::toDecimal() const
{
    if (const Decimal* d = std::get_if<Decimal>(&v_))
        return *d;
    if (const int64_t* i = std::get_if<int64_t>(&v_))
        return Decimal(*i);
    return std::nullopt;
}

// The caller becomes a further owner of the same array, not of a copy: changes made through the
// pointer show in every value that refers to it.
std::shared_ptr<ArchiveArray> ArchiveValue::toArray() const
{
    const auto* p = std::get_if<std::shared_ptr<ArchiveArray>>(&v_);
    return p ? *p : nullptr;
}

std::shared_ptr<ArchiveSet> ArchiveValue::toSet() const
{
    const auto* p = std::get_if<std::shared_ptr<ArchiveSet>>(&v_);
    return p ? *p : nullptr;
}

std::shared_ptr<ArchiveDictionary> ArchiveValue::toDictionary() const
{
    const auto* p = std::get_if<std::shared_ptr<ArchiveDictionary>>(&v_);
    return p ? *p : nullptr;
}

std::shared_ptr<ArchiveObject> ArchiveValue::toObject() const
{
    const auto* p = std::get_if<std::shared_ptr<ArchiveObject>>(&v_);
    return p ? *p : nullptr;
}

// The reference points into the shared collection itself, so it is good only while something still
// holds that collection and its items are not changed.
const std::vector<ArchiveValue>& ArchiveValue::elements() const
{
    if (const auto* a = std::get_if<std::shared_ptr<ArchiveArray>>(&v_))
        return (*a)->items;
    if (const auto* s = std::get_if<std::shared_ptr<ArchiveSet>>(&v_))
        return (*s)->items;
    return noElements();
}

bool ArchiveValue::operator==(const ArchiveValue& other) const
{
    const Kind a = kind();
    const Kind b = other.kind();
    const auto isNumber = [](Kind k) { return k == Kind::Integer || k == Kind::Real; };
    // Integer and Real are the only kinds that compare across kinds: 2 equals 2.0, but Boolean
    // true does not equal Integer 1. Two integers are compared as int64, since as doubles
    // 9007199254740992 and 9007199254740993 would become equal.
    if (isNumber(a) && isNumber(b))
        return a == Kind::Integer && b == Kind::Integer ? toInt64() == other.toInt64()
                                                        : toDouble() == other.toDouble();
    if (a != b)
        return false;
    switch (a) {
    case Kind::String:
        return toString() == other.toString();
    case Kind::Data:
        return toData() == other.toData();
    case Kind::Date:
        return toDate().secondsSince2001 == other.toDate().secondsSince2001;
    case Kind::Decimal:
        return std::get<Decimal>(v_) == std::get<Decimal>(other.v_);
    case Kind::Boolean:
        return toBool() == other.toBool();
    case Kind::Nil:
    case Kind::Null:
        return true;
    case Kind::Array:
        // Compares the pointers: two separately made empty arrays are unequal.
        return toArray() == other.toArray();
    case Kind::Set:
        return toSet() == other.toSet();
    case Kind::Dictionary:
        return toDictionary() == other.toDictionary();
    case Kind::Object:
        return toObject() == other.toObject();
    default:
        return false;
    }
}

namespace {

// Walks both graphs in step. The assumed set holds the address pairs already under comparison or
// done; meeting one again counts as equal, which ends cycles. For two arrays that each contain
// only themselves, the pair is noted, their sizes match, the inner comparison finds the pair and
// the result is true. A pair that proves different needs no removal, because the first false ends
// the whole comparison.
bool deepEqualsImpl(const ArchiveValue& a, const ArchiveValue& b,
                    QSet<QPair<const void*, const void*>>& assumed)
{
    // Leaves mixed numbers to ==, so Integer 1 and Real 1.0 match here too; other differing kinds
    // are unequal.
    if (a.kind() != b.kind())
        return a == b;
    const auto seen = [&](const void* x, const void* y) {
        const QPair<const void*, const void*> key(x, y);
        if (assumed.contains(key))
            return true;
        assumed.insert(key);
        return false;
    };
    switch (a.kind()) {
    case ArchiveValue::Kind::Array:
    case ArchiveValue::Kind::Set: {
        const void* x = a.kind() == ArchiveValue::Kind::Array ? static_cast<const void*>(a.toArray().get())
                                                              : static_cast<const void*>(a.toSet().get());
        const void* y = b.kind() == ArchiveValue::Kind::Array ? static_cast<const void*>(b.toArray().get())
                                                              : static_cast<const void*>(b.toSet().get());
        if (x == y || seen(x, y))
            return true;
        if (a.isMutable() != b.isMutable() || a.elements().size() != b.elements().size())
            return false;
        // Members are matched by position, for sets as well: {1, 2} and {2, 1} differ. Dictionary
        // entries below are also compared in order.
        for (size_t i = 0; i < a.elements().size(); ++i)
            if (!deepEqualsImpl(a.elements()[i], b.elements()[i], assumed))
                return false;
        return true;
    }
    case ArchiveValue::Kind::Dictionary: {
        const auto x = a.toDictionary();
        const auto y = b.toDictionary();
        if (x == y || seen(x.get(), y.get()))
            return true;
        if (x->isMutable != y->isMutable || x->entries.size() != y->entries.size())
            return false;
        for (size_t i = 0; i < x->entries.size(); ++i)
            if (!deepEqualsImpl(x->entries[i].first, y->entries[i].first, assumed) ||
                !deepEqualsImpl(x->entries[i].second, y->entries[i].second, assumed))
                return false;
        return true;
    }
    case ArchiveValue::Kind::Object: {
        const auto x = a.toObject();
        const auto y = b.toObject();
        if (x == y || seen(x.get(), y.get()))
            return true;
        if (x->archiveClassName() != y->archiveClassName())
            return false;
        const auto px = std::dynamic_pointer_cast<ArchivePlaceholder>(x);
        const auto py = std::dynamic_pointer_cast<ArchivePlaceholder>(y);
        // Stored values are compared only when both sides are placeholders; for other pairs the
        // class name alone decides.
        if (px && py) {
            if (px->plainValues.size() != py->plainValues.size())
                return false;
            for (size_t i = 0; i < px->plainValues.size(); ++i)
                if (px->plainValues[i].first != py->plainValues[i].first ||
                    !deepEqualsImpl(px->plainValues[i].second, py->plainValues[i].second, assumed))
                    return false;
        }
        return true;
    }
    case ArchiveValue::Kind::String:
    case ArchiveValue::Kind::Data:
        // Mutability is checked separately because == ignores it for texts and data.
        return a == b && a.isMutable() == b.isMutable();
    default:
        return a == b;
    }
}

} // namespace

bool ArchiveValue::deepEquals(const ArchiveValue& a, const ArchiveValue& b)
{
    QSet<QPair<const void*, const void*>> assumed;
    return deepEqualsImpl(a, b, assumed);
}

// The address identifies the object only while something owns it; once freed, it may be reused for
// another. Code that keeps it as a key must hold the value too.
const void* ArchiveValue::sharedIdentity() const
{
    if (const auto* a = std::get_if<std::shared_ptr<ArchiveArray>>(&v_))
        return a->get();
    if (const auto* s = std::get_if<std::shared_ptr<ArchiveSet>>(&v_))
        return s->get();
    if (const auto* d = std::get_if<std::shared_ptr<ArchiveDictionary>>(&v_))
        return d->get();
    if (const auto* o = std::get_if<std::shared_ptr<ArchiveObject>>(&v_))
        return o->get();
    return nullptr;
}

QString ArchiveValue::archiveClassName() const
{
    switch (kind()) {
    case Kind::Nil:
        return QString();
    case Kind::Null:
        return QStringLiteral("NSNull");
    case Kind::String:
        return isMutable() ? QStringLiteral("NSMutableString") : QStringLiteral("NSString");
    // The three number kinds share one class name, so the name alone cannot tell them apart.
    case Kind::Integer:
    case Kind::Real:
    case Kind::Boolean:
        return QStringLiteral("NSNumber");
    case Kind::Date:
        return QStringLiteral("NSDate");
    case Kind::Data:
        return isMutable() ? QStringLiteral("NSMutableData") : QStringLiteral("NSData");
    case Kind::Decimal:
        return QStringLiteral("NSDecimalNumber");
    case Kind::Array:
        return isMutable() ? QStringLiteral("NSMutableArray") : QStringLiteral("NSArray");
    case Kind::Set:
        return isMutable() ? QStringLiteral("NSMutableSet") : QStringLiteral("NSSet");
    case Kind::Dictionary:
        return isMutable() ? QStringLiteral("NSMutableDictionary") : QStringLiteral("NSDictionary");
    case Kind::Object:
        return toObject()->archiveClassName();
    }
    return QString();
}

// Each call makes a new object with its own identity, so two arrays made from the same items are
// unequal under ==.
std::shared_ptr<ArchiveArray> ArchiveArray::make(std::vector<ArchiveValue> items, bool isMutable)
{
    auto a = std::make_shared<ArchiveArray>();
    a->items = std::move(items);
    a->isMutable = isMutable;
    return a;
}

std::shared_ptr<ArchiveSet> ArchiveSet::make(std::vector<ArchiveValue> items, bool isMutable)
{
    auto s = std::make_shared<ArchiveSet>();
    s->items = std::move(items);
    s->isMutable = isMutable;
    return s;
}

// Nested collections and objects are found by identity, plain values by content.
bool ArchiveSet::contains(const ArchiveValue& value) const
{
    return std::find(items.begin(), items.end(), value) != items.end();
}

std::shared_ptr<ArchiveDictionary> ArchiveDictionary::make(bool isMutable)
{
    auto d = std::make_shared<ArchiveDictionary>();
    d->isMutable = isMutable;
    return d;
}

// A nil result can also mean that nil is stored under the key; contains() tells the two apart.
ArchiveValue ArchiveDictionary::value(const ArchiveValue& key) const
{
    for (const auto& e : entries)
        if (e.first == key)
            return e.second;
    return ArchiveValue();
}

bool ArchiveDictionary::contains(const ArchiveValue& key) const
{
    for (const auto& e : entries)
        if (e.first == key)
            return true;
    return false;
}

void ArchiveDictionary::insert(const ArchiveValue& key, ArchiveValue value)
{
    for (auto& e : entries)
        if (e.first == key) {
            // The entry keeps its position and its first key: inserting Real 1.0 over Integer 1
            // replaces the value but leaves the Integer key.
            e.second = std::move(value);
            return;
        }
    entries.emplace_back(key, std::move(value));
}

// Drops every entry with an equal key, not just the first, and keeps the order of the rest; an
// absent key changes nothing.
void ArchiveDictionary::remove(const ArchiveValue& key)
{
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; }),
        entries.end());
}
