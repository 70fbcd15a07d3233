#include "model/AttributeOrder.h"

#include "foundation/DateHelpers.h"
#include "model/Entry.h"
#include "model/ValueDefaults.h"

#include <algorithm>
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

AttributeOrder::Key AttributeOrder::keyOf(const Entry& record, const QString& attribute)
{
    // Compared once: folding the text first would cost more than it saves.
    return keyFor(record, resolveUncached(record.attributeTable(), attribute), false);
}

AttributeOrder::Key AttributeOrder::keyFor(const Entry& record, const AttributeSpec* spec, bool foldTexts)
{
    Key key;
    if (!spec)
        return key;
    key.presence = Key::Presence::Present;
    key.comparison = spec->comparison;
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
    std::vector<Key> keys;
    keys.reserve(records.size());
    for (const Entry* record : records)
        keys.push_back(keyOf(*record));
    std::vector<qsizetype> positions(records.size());
    std::iota(positions.begin(), positions.end(), qsizetype(0));
    std::stable_sort(positions.begin(), positions.end(),
                     [&keys](qsizetype a, qsizetype b) { return compare(keys[size_t(a)], keys[size_t(b)]) < 0; });
    return positions;
}
