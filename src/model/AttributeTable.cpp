#include "model/AttributeTable.h"

#include "foundation/DateHelpers.h"
#include "model/ValueDefaults.h"

#include <array>
#include <atomic>
#include <cmath>
#include <limits>

AttributeTable::AttributeTable(const AttributeTable* parent, std::vector<AttributeSpec> own,
                               std::optional<QStringList> requestedFields)
{
    if (parent) {
        byName_ = parent->byName_;
        names_ = parent->names_;
        requested_ = parent->requested_;
    }
    for (AttributeSpec& spec : own) {
        const bool known = byName_.contains(spec.name);
        if (spec.listed && !(known && names_.contains(spec.name)))
            names_.append(spec.name);
        byName_.insert(spec.name, std::move(spec));
    }
    if (requestedFields)
        requested_ = *requestedFields;
    static std::atomic<quint64> serials{0};
    serial_ = ++serials;
}

const AttributeSpec* AttributeTable::find(const QString& name) const
{
    // Records are asked for the same few names again and again (a binder's status pass asks every payment
    // for each of its requested fields by name): this thread's latest answers are kept per table and name,
    // placed by where the name's characters lie (a literal's always lie in one place) and known again by
    // the characters themselves. Each slot holds its name, and the table's serial instead of its address.
    struct Recent
    {
        quint64 serial = 0;
        QString name;
        const AttributeSpec* spec = nullptr;
    };
    thread_local std::array<Recent, 64> recent;
    const auto place = quintptr(name.constData()) ^ quintptr(serial_ * 0x9E3779B97F4A7C15ull);
    Recent& slot = recent[(place >> 4 ^ place >> 11) % recent.size()];
    if (slot.serial == serial_ && slot.name == name)
        return slot.spec;
    const AttributeSpec* spec = findByHash(name);
    slot.serial = serial_;
    slot.name = name;
    slot.spec = spec;
    return spec;
}

const AttributeSpec* AttributeTable::findByHash(const QString& name) const
{
    const auto it = byName_.constFind(name);
    return it == byName_.constEnd() ? nullptr : &it.value();
}

QStringList AttributeTable::allNames() const
{
    return byName_.keys();
}

namespace AttributeValue {

namespace {

using ValueDefaults::isAbsent;

// An int attribute (a status, a type code) holds what fits 32 bits; a stored number beyond that is damage
// and reads as absent rather than as whatever its low bits happen to say.
std::optional<int> attributeSmallNumber(const std::optional<qint64>& whole)
{
    if (!whole || *whole < std::numeric_limits<int>::min() || *whole > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*whole);
}

} // namespace

void to(const QVariant& value, QString& out)
{
    if (isAbsent(value))
        out = QString();
    else if (value.metaType() == QMetaType::fromType<Decimal>())
        out = value.value<Decimal>().toString();
    else
        out = value.toString();
}

void to(const QVariant& value, bool& out)
{
    out = !isAbsent(value) && value.toBool();
}

void to(const QVariant& value, int& out)
{
    std::optional<qint64> whole;
    to(value, whole);
    out = attributeSmallNumber(whole).value_or(0);
}

void to(const QVariant& value, qint64& out)
{
    std::optional<qint64> whole;
    to(value, whole);
    out = whole.value_or(0);
}

void to(const QVariant& value, std::optional<int>& out)
{
    std::optional<qint64> whole;
    to(value, whole);
    out = attributeSmallNumber(whole);
}

void to(const QVariant& value, std::optional<qint64>& out)
{
    out.reset();
    if (isAbsent(value))
        return;
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        out = value.value<Decimal>().toInt64();
        return;
    }
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
        // Converted here: a real that is no number or lies beyond 64 bits has no whole value (the
        // conversion would be undefined); 2^63 is the first real beyond the signed range.
        const double number = value.toDouble();
        if (std::isfinite(number) && number < 0x1p63 && number >= -0x1p63)
            out = qint64(std::llround(number));
        return;
    }
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (ok)
        out = number;
}

void to(const QVariant& value, QDateTime& out)
{
    if (isAbsent(value))
        out = QDateTime();
    else if (value.metaType().id() == QMetaType::QString)
        out = dateFromPartialDateString(value.toString()); // a typed date, as earlier editions stored it
    else
        out = value.toDateTime();
}

void to(const QVariant& value, QStringList& out)
{
    out = isAbsent(value) ? QStringList() : value.toStringList();
}

void to(const QVariant& value, QVariant& out)
{
    out = value;
}

void to(const QVariant& value, std::optional<QVariantList>& out)
{
    if (isAbsent(value))
        out.reset();
    else
        out = value.toList();
}

void to(const QVariant& value, std::optional<Decimal>& out)
{
    out.reset();
    if (isAbsent(value))
        return;
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        out = Decimal::fromDouble(value.toDouble());
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        out = Decimal(int64_t(value.toLongLong()));
        break;
    case QMetaType::QString:
        out = Decimal::fromString(value.toString().trimmed());
        break;
    default:
        if (value.metaType() == QMetaType::fromType<Decimal>())
            out = value.value<Decimal>();
        break;
    }
    if (out && out->isNaN())
        out.reset();
}

} // namespace AttributeValue
