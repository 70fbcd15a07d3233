#include "model/AttributeOrder.h"

#include "foundation/DateHelpers.h"
#include "model/Entry.h"
#include "model/Payment.h"
#include "model/ValueDefaults.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

namespace {

// A chain of flattened comparisons longer than this is a fault in a table, not a real chain.
constexpr int kMaxFlattenedHops = 8;

using ValueDefaults::isAbsent;

Decimal decimalOf(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::Bool)
        return Decimal(value.toBool() ? 1 : 0);
    std::optional<Decimal> number;
    AttributeValue::to(value, number);
    return number.value_or(Decimal());
}

int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int compareDecimals(const Decimal& a, const Decimal& b)
{
    const auto order = a <=> b;
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int compareWholes(qint64 a, qint64 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// A rank per kind of value, so that values of different kinds still have one consistent order.
quint8 valueRank(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return 1;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return 1;
    case QMetaType::QString:
        return 2;
    case QMetaType::QDateTime:
        return 3;
    default:
        return 4;
    }
}

// An invalid day (an unreadable typed date) sorts before every real one.
qint64 dayNumber(const QDate& day)
{
    return day.isValid() ? day.toJulianDay() : std::numeric_limits<qint64>::min();
}

// The local day of a date column, a missing date counting as 1 January 2000.
QDate sortableDay(const QVariant& date)
{
    if (isAbsent(date))
        return QDate(2000, 1, 1);
    return date.toDateTime().toLocalTime().date();
}

// A typed accounting date completed into its day; an empty one counts as 1 January 2000, one that cannot be
// read sorts first.
QDate sortableAccountingDay(const QVariant& value)
{
    const QString text = value.toString();
    if (isAbsent(value) || text.isEmpty())
        return QDate(2000, 1, 1);
    return dateFromPartialDateString(text).date();
}

// The text lower-cased when it is ASCII only: case-insensitive comparison of such texts is a plain comparison
// of their lower-cased bytes. Empty for any other text.
QByteArray foldedAscii(const QString& text)
{
    QByteArray folded(text.size(), Qt::Uninitialized);
    char* out = folded.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return QByteArray();
        *out++ = char(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u);
    }
    return folded;
}

int compareTexts(const AttributeOrder::Key& a, const AttributeOrder::Key& b)
{
    if (!a.folded.isNull() && !b.folded.isNull()) {
        const qsizetype common = std::min(a.folded.size(), b.folded.size());
        if (const int order = std::memcmp(a.folded.constData(), b.folded.constData(), size_t(common)))
            return sign(order);
        return compareWholes(a.folded.size(), b.folded.size());
    }
    return sign(QString::compare(a.text, b.text, Qt::CaseInsensitive));
}

// Two texts compared as compareTexts() compares them without folded forms (QString::compare, case
// insensitive), without its set-up per call: ASCII characters are folded here as they are met, and at the
// first character beyond ASCII the rest is left to QString::compare from the start.
int compareTextsCaseInsensitive(const QString& a, const QString& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    for (qsizetype i = 0; i < common; ++i) {
        char16_t ca = pa[i].unicode();
        char16_t cb = pb[i].unicode();
        if (ca == cb)
            continue;
        if (ca >= 0x80 || cb >= 0x80)
            return sign(QString::compare(a, b, Qt::CaseInsensitive));
        if (ca >= 'A' && ca <= 'Z')
            ca = char16_t(ca + ('a' - 'A'));
        if (cb >= 'A' && cb <= 'Z')
            cb = char16_t(cb + ('a' - 'A'));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return compareWholes(a.size(), b.size());
}

// The typed comparisons of the payment model's own attributes, read through their accessors instead of the
// table's QVariant getter: the same value, without making a QVariant (an amount does not fit in a QVariant's
// own room, so each one was a heap block). Found by the getter, so a kind that gives an attribute another
// getter is still read through its table.
using KeyReader = void (*)(const Entry&, AttributeOrder::Key&);

struct TypedReader
{
    AttributeSpec::Getter getter;
    KeyReader read;
};

const Payment& asPayment(const Entry& record)
{
    return static_cast<const Payment&>(record);
}

void readAmount(const Entry& record, AttributeOrder::Key& key)
{
    const std::optional<Decimal> amount = record.amount();
    key.number = amount && !amount->isNaN() ? *amount : Decimal();
}

void readAmountAsDecimal(const Entry& record, AttributeOrder::Key& key)
{
    const Decimal amount = asPayment(record).amountAsDecimal();
    key.number = amount.isNaN() ? Decimal() : amount;
}

void readStatus(const Entry& record, AttributeOrder::Key& key)
{
    key.whole = asPayment(record).status().value_or(0);
}

void readCalculatedStatus(const Entry& record, AttributeOrder::Key& key)
{
    key.whole = asPayment(record).calculatedStatus();
}

void readOrderNumber(const Entry& record, AttributeOrder::Key& key)
{
    key.whole = asPayment(record).orderNumber().value_or(0);
}

qint64 sortableDayNumber(const QDateTime& date)
{
    return dayNumber(date.isValid() ? date.toLocalTime().date() : QDate(2000, 1, 1));
}

void readDate(const Entry& record, AttributeOrder::Key& key)
{
    key.whole = sortableDayNumber(asPayment(record).date());
}

void readOrderDate(const Entry& record, AttributeOrder::Key& key)
{
    key.whole = sortableDayNumber(asPayment(record).orderDate());
}

// The reader of a getter with a typed comparison; null for any other getter.
KeyReader typedReader(AttributeSpec::Getter getter)
{
    static const std::vector<TypedReader> readers = [] {
        const std::pair<const char*, KeyReader> named[] = {
            {"amount", &readAmount},           {"amountAsDecimal", &readAmountAsDecimal},
            {"status", &readStatus},           {"calculatedStatus", &readCalculatedStatus},
            {"orderNumber", &readOrderNumber}, {"date", &readDate},
            {"orderDate", &readOrderDate},
        };
        std::vector<TypedReader> list;
        for (const auto& [name, read] : named) {
            const AttributeSpec* spec = Payment::classAttributeTable().find(QString::fromLatin1(name));
            if (spec && spec->get)
                list.push_back({spec->get, read});
        }
        return list;
    }();
    for (const TypedReader& reader : readers) {
        if (reader.getter == getter)
            return reader.read;
    }
    return nullptr;
}

// The attributes a record's table resolved to lately on this thread: comparing pair by pair asks the same
// few (table, attribute) pairs again at every comparison. Every table is a class's static one, so an
// address never comes to mean another table.
struct ResolvedAttribute
{
    const AttributeTable* table = nullptr;
    QString attribute;
    const AttributeSpec* spec = nullptr;
};
constexpr int kResolvedKept = 8;
thread_local std::array<ResolvedAttribute, kResolvedKept> recentlyResolved;
thread_local int nextResolvedSlot = 0;

// The amount in hundredths when that is exact and fits in 64 bits: what nearly every amount is.
std::optional<qint64> exactHundredths(const Decimal& amount)
{
    if (amount.isNaN())
        return std::nullopt;
    using Mantissa = Decimal::Mantissa;
    Mantissa mantissa = amount.mantissa();
    int exponent = amount.exponent() + 2;
    for (; exponent < 0; ++exponent) {
        if (mantissa % 10 != 0)
            return std::nullopt;
        mantissa /= 10;
    }
    const Mantissa limit = Mantissa(std::numeric_limits<qint64>::max());
    for (; exponent > 0; --exponent) {
        if (mantissa > limit / 10)
            return std::nullopt;
        mantissa *= 10;
    }
    if (mantissa > limit)
        return std::nullopt;
    const auto whole = qint64(mantissa);
    return amount.isNegative() ? -whole : whole;
}

// The positions of sorted keys, each of which carries the position of its record.
template <class Sortable> std::vector<qsizetype> positionsOf(const std::vector<Sortable>& sortable)
{
    std::vector<qsizetype> positions;
    positions.reserve(sortable.size());
    for (const Sortable& item : sortable)
        positions.push_back(qsizetype(item.position));
    return positions;
}

} // namespace

AttributeOrder::AttributeOrder(QString attribute) : attribute_(std::move(attribute)) {}

std::optional<AttributeOrder> AttributeOrder::forColumn(const QString& column)
{
    if (!Entry::comparatorForAttribute(column))
        return std::nullopt;
    // The status column shows the status as calculated for the day.
    if (column == QLatin1String("status"))
        return AttributeOrder(QStringLiteral("calculatedStatus"));
    return AttributeOrder(column);
}

const AttributeSpec* AttributeOrder::resolveUncached(const AttributeTable& table, const QString& attribute)
{
    const AttributeSpec* spec = table.find(attribute);
    for (int hop = 0; spec && spec->get && spec->comparison == AttributeComparison::BillFlattened; ++hop) {
        if (hop == kMaxFlattenedHops)
            return nullptr;
        spec = table.find(spec->flattenedName);
    }
    return spec && spec->get ? spec : nullptr;
}

const AttributeSpec* AttributeOrder::resolve(const AttributeTable& table) const
{
    for (const auto& [known, spec] : resolved_) {
        if (known == &table)
            return spec;
    }
    const AttributeSpec* spec = resolveUncached(table, attribute_);
    resolved_.emplace_back(&table, spec);
    return spec;
}

AttributeOrder::Key AttributeOrder::keyOf(const Entry& record) const
{
    return keyFor(record, resolve(record.attributeTable()), true);
}

const AttributeSpec* AttributeOrder::resolveRecently(const AttributeTable& table, const QString& attribute)
{
    for (const ResolvedAttribute& resolved : recentlyResolved) {
        if (resolved.table == &table && resolved.attribute == attribute)
            return resolved.spec;
    }
    const AttributeSpec* spec = resolveUncached(table, attribute);
    recentlyResolved[size_t(nextResolvedSlot)] = {&table, attribute, spec};
    nextResolvedSlot = (nextResolvedSlot + 1) % kResolvedKept;
    return spec;
}

AttributeOrder::Key AttributeOrder::keyOf(const Entry& record, const QString& attribute)
{
    // Compared once: folding the text first would cost more than it saves.
    return keyFor(record, resolveRecently(record.attributeTable(), attribute), false);
}

int AttributeOrder::compare(const Entry& a, const Entry& b, const QString& attribute)
{
    const AttributeSpec* specA = resolveRecently(a.attributeTable(), attribute);
    const AttributeSpec* specB = resolveRecently(b.attributeTable(), attribute);
    // Two present texts of a generic attribute (names, memos, references: what a list is sorted by most):
    // compared as their keys would be, without making the keys.
    if (specA && specB && specA->comparison == AttributeComparison::Generic &&
        specB->comparison == AttributeComparison::Generic) {
        const QVariant valueA = specA->get(a);
        const QVariant valueB = specB->get(b);
        if (valueA.metaType().id() == QMetaType::QString && valueB.metaType().id() == QMetaType::QString &&
            !isAbsent(valueA) && !isAbsent(valueB))
            return compareTextsCaseInsensitive(*static_cast<const QString*>(valueA.constData()),
                                               *static_cast<const QString*>(valueB.constData()));
    }
    return compare(keyFor(a, specA, false), keyFor(b, specB, false));
}

AttributeOrder::Key AttributeOrder::keyFor(const Entry& record, const AttributeSpec* spec, bool foldTexts)
{
    Key key;
    if (!spec)
        return key;
    key.presence = Key::Presence::Present;
    key.comparison = spec->comparison;
    switch (spec->comparison) {
    case AttributeComparison::Amount:
    case AttributeComparison::Status:
    case AttributeComparison::Date:
        if (const KeyReader read = typedReader(spec->get)) {
            read(record, key);
            return key;
        }
        break;
    default:
        break;
    }
    const QVariant value = spec->get(record);
    switch (spec->comparison) {
    case AttributeComparison::Amount:
        key.number = decimalOf(value);
        break;
    case AttributeComparison::Status: {
        std::optional<qint64> number;
        AttributeValue::to(value, number);
        key.whole = number.value_or(0);
        break;
    }
    case AttributeComparison::Date:
    case AttributeComparison::BillDate:
        key.whole = dayNumber(sortableDay(value));
        break;
    case AttributeComparison::AccDate:
        key.whole = dayNumber(sortableAccountingDay(value));
        break;
    case AttributeComparison::BillFlattened: // resolved to the flattened attribute
    case AttributeComparison::Generic:
        if (isAbsent(value)) {
            key.presence = Key::Presence::Missing;
            break;
        }
        key.rank = valueRank(value);
        switch (key.rank) {
        case 1:
            key.number = decimalOf(value);
            break;
        case 2:
            key.text = value.toString();
            if (foldTexts)
                key.folded = foldedAscii(key.text);
            break;
        case 3:
            key.moment = value.toDateTime();
            break;
        default:
            key.text = value.toString();
            break;
        }
        break;
    }
    return key;
}

int AttributeOrder::compare(const Key& a, const Key& b)
{
    if (a.presence != b.presence)
        return a.presence < b.presence ? -1 : 1;
    if (a.presence != Key::Presence::Present)
        return 0;
    switch (a.comparison) {
    case AttributeComparison::Amount:
        return compareDecimals(a.number, b.number);
    case AttributeComparison::Status:
    case AttributeComparison::Date:
    case AttributeComparison::BillDate:
    case AttributeComparison::AccDate:
        return compareWholes(a.whole, b.whole);
    case AttributeComparison::BillFlattened:
    case AttributeComparison::Generic:
        break;
    }
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    switch (a.rank) {
    case 1:
        return compareDecimals(a.number, b.number);
    case 2:
        return compareTexts(a, b);
    case 3:
        return a.moment < b.moment ? -1 : (b.moment < a.moment ? 1 : 0);
    default:
        return sign(QString::compare(a.text, b.text));
    }
}

std::vector<qsizetype> AttributeOrder::sortedPositions(const std::vector<const Entry*>& records) const
{
    if (std::optional<std::vector<qsizetype>> positions = sortedByWholeNumbers(records))
        return std::move(*positions);
    if (std::optional<std::vector<qsizetype>> positions = sortedByTexts(records))
        return std::move(*positions);
    std::vector<Key> keys;
    keys.reserve(records.size());
    for (const Entry* record : records)
        keys.push_back(keyOf(*record));
    std::vector<qsizetype> positions(records.size());
    std::iota(positions.begin(), positions.end(), qsizetype(0));
    std::stable_sort(positions.begin(), positions.end(), [&keys](qsizetype a, qsizetype b) {
        return compare(keys[size_t(a)], keys[size_t(b)]) < 0;
    });
    return positions;
}

// Amounts, statuses and days sort as whole numbers: a key of 16 bytes compared by two integers instead of a
// decimal or a record of texts per comparison, which is what sorting a long list by amount spent its time on.
// Nothing when a key needs more than that (an amount finer than a hundredth or beyond 64 bits, a text); the
// order is the one compare() gives, ties kept in their first order.
std::optional<std::vector<qsizetype>>
AttributeOrder::sortedByWholeNumbers(const std::vector<const Entry*>& records) const
{
    struct Sortable
    {
        qint64 value;
        quint32 presence;
        quint32 position;
    };
    if (records.size() > size_t(std::numeric_limits<quint32>::max()))
        return std::nullopt;
    std::optional<AttributeComparison> comparison;
    std::vector<Sortable> sortable;
    sortable.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        // Made and dropped here: a whole number keeps nothing on the heap.
        const Key key = keyOf(*records[i]);
        Sortable item{0, quint32(key.presence), quint32(i)};
        if (key.presence == Key::Presence::Present) {
            // Keys of different comparisons compare by the first one's rule: left to compare().
            if (comparison && *comparison != key.comparison)
                return std::nullopt;
            comparison = key.comparison;
            switch (key.comparison) {
            case AttributeComparison::Amount:
                if (const std::optional<qint64> hundredths = exactHundredths(key.number))
                    item.value = *hundredths;
                else
                    return std::nullopt;
                break;
            case AttributeComparison::Status:
            case AttributeComparison::Date:
            case AttributeComparison::BillDate:
            case AttributeComparison::AccDate:
                item.value = key.whole;
                break;
            default:
                return std::nullopt;
            }
        }
        sortable.push_back(item);
    }
    std::sort(sortable.begin(), sortable.end(), [](const Sortable& a, const Sortable& b) {
        if (a.presence != b.presence)
            return a.presence < b.presence;
        if (a.value != b.value)
            return a.value < b.value;
        return a.position < b.position;
    });
    return positionsOf(sortable);
}

// Names, memos, references: texts compared case-insensitively (QString::compare), which compares the texts'
// UTF-16 units one by one after simple case folding and then their lengths. Each text is folded once into
// one shared buffer; the units that every text shares at its start decide nothing, and the four after them
// are packed into a number that settles most comparisons. The sort moves keys of 24 bytes instead of records
// of texts, a decimal and a moment. Nothing when a value is not a text, a present key follows another
// comparison, or a text holds a surrogate pair (whose folding QString::compare applies to the whole code
// point): those are left to compare().
std::optional<std::vector<qsizetype>> AttributeOrder::sortedByTexts(const std::vector<const Entry*>& records) const
{
    struct Sortable
    {
        quint64 prefix;   // four folded units after the shared start, the first in the highest bits; zeros
                          // after the end
        quint32 offset;   // of the folded text in `folded`
        quint32 length;
        quint32 position;
        quint32 presence;
    };
    if (records.size() > size_t(std::numeric_limits<quint32>::max()))
        return std::nullopt;
    std::vector<Sortable> sortable;
    sortable.reserve(records.size());
    std::vector<char16_t> folded;
    for (size_t i = 0; i < records.size(); ++i) {
        const AttributeSpec* spec = resolve(records[i]->attributeTable());
        Sortable item{0, 0, 0, quint32(i), quint32(Key::Presence::Lacking)};
        if (spec) {
            if (spec->comparison != AttributeComparison::Generic &&
                spec->comparison != AttributeComparison::BillFlattened)
                return std::nullopt;
            const QVariant value = spec->get(*records[i]);
            if (isAbsent(value)) {
                item.presence = quint32(Key::Presence::Missing);
            } else {
                if (valueRank(value) != 2)
                    return std::nullopt;
                const QString& text = *static_cast<const QString*>(value.constData());
                if (size_t(text.size()) > std::numeric_limits<quint32>::max() - folded.size())
                    return std::nullopt;
                item.presence = quint32(Key::Presence::Present);
                item.offset = quint32(folded.size());
                item.length = quint32(text.size());
                for (const QChar c : text) {
                    const char16_t unit = c.unicode();
                    char16_t fold = unit;
                    if (unit >= 'A' && unit <= 'Z') {
                        fold = char16_t(unit + ('a' - 'A'));
                    } else if (unit >= 0x80) {
                        if (QChar::isSurrogate(unit))
                            return std::nullopt;
                        const char32_t caseFolded = QChar::toCaseFolded(char32_t(unit));
                        if (caseFolded > 0xFFFF)
                            return std::nullopt;
                        fold = char16_t(caseFolded);
                    }
                    folded.push_back(fold);
                }
            }
        }
        sortable.push_back(item);
    }
    const char16_t* units = folded.data();
    const Sortable* first = nullptr;
    quint32 shared = 0;
    for (const Sortable& item : sortable) {
        if (item.presence != quint32(Key::Presence::Present))
            continue;
        if (!first) {
            first = &item;
            shared = item.length;
            continue;
        }
        const quint32 common = std::min(shared, item.length);
        quint32 alike = 0;
        while (alike < common && units[first->offset + alike] == units[item.offset + alike])
            ++alike;
        shared = alike;
    }
    for (Sortable& item : sortable) {
        if (item.presence != quint32(Key::Presence::Present))
            continue;
        const quint32 end = std::min(item.length, shared + 4);
        for (quint32 at = shared; at < end; ++at)
            item.prefix |= quint64(units[item.offset + at]) << (48 - 16 * (at - shared));
    }
    std::sort(sortable.begin(), sortable.end(), [units, shared](const Sortable& a, const Sortable& b) {
        if (a.presence != b.presence)
            return a.presence < b.presence;
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        if (a.presence == quint32(Key::Presence::Present)) {
            // Alike up to four units after the shared start (or both texts ended within them).
            const quint32 common = std::min(a.length, b.length);
            const char16_t* x = units + a.offset;
            const char16_t* y = units + b.offset;
            for (quint32 at = std::min(common, shared + 4); at < common; ++at) {
                if (x[at] != y[at])
                    return x[at] < y[at];
            }
            if (a.length != b.length)
                return a.length < b.length;
        }
        return a.position < b.position;
    });
    return positionsOf(sortable);
}
