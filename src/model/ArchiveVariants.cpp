#include "model/ArchiveVariants.h"

namespace ArchiveVariants {

ArchiveValue toArchiveValue(const QVariant& value, bool mutableForm, const OwnToArchive& own)
{
    if (own) {
        if (std::optional<ArchiveValue> converted = own(value))
            return std::move(*converted);
    }
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return ArchiveValue(value.toString(), mutableForm);
    case QMetaType::Bool:
        return ArchiveValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return ArchiveValue(int64_t(value.toLongLong()));
    case QMetaType::Double:
        return ArchiveValue(value.toDouble());
    case QMetaType::QDateTime:
        return ArchiveValue::fromDateTime(value.toDateTime());
    case QMetaType::QByteArray:
        return ArchiveValue::data(value.toByteArray());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        std::vector<ArchiveValue> items;
        for (const QVariant& item : value.toList())
            items.push_back(toArchiveValue(item, mutableForm, own));
        return ArchiveValue(ArchiveArray::make(std::move(items), mutableForm));
    }
    case QMetaType::QVariantMap: {
        auto dictionary = ArchiveDictionary::make(mutableForm);
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            dictionary->insert(ArchiveValue(it.key()), toArchiveValue(it.value(), mutableForm, own));
        return ArchiveValue(dictionary);
    }
    default:
        return ArchiveValue::null();
    }
}

namespace {

constexpr qint64 kMaxVariantValues = 1000 * 1000;

// A collection shared by several parents is read once but copied out for each: `budget` counts the values
// copied, so a small archive of collections shared many times over cannot expand without bound.
QVariant toVariant(const ArchiveValue& value, const OwnToVariant& own, qint64& budget)
{
    if (--budget < 0)
        return QVariant();
    if (own) {
        if (std::optional<QVariant> converted = own(value))
            return std::move(*converted);
    }
    switch (value.kind()) {
    case ArchiveValue::Kind::String:
        return value.toString();
    case ArchiveValue::Kind::Integer:
        return qlonglong(value.toInt64());
    case ArchiveValue::Kind::Real:
    case ArchiveValue::Kind::Decimal:
        return value.toDouble();
    case ArchiveValue::Kind::Boolean:
        return value.toBool();
    case ArchiveValue::Kind::Date:
        return value.toDateTime().toLocalTime();
    case ArchiveValue::Kind::Data:
        return value.toData();
    case ArchiveValue::Kind::Array:
    case ArchiveValue::Kind::Set: {
        QVariantList items;
        for (const ArchiveValue& item : value.elements())
            items.append(toVariant(item, own, budget));
        return items;
    }
    case ArchiveValue::Kind::Dictionary: {
        QVariantMap map;
        for (const auto& [key, item] : value.toDictionary()->entries) {
            if (key.kind() == ArchiveValue::Kind::String)
                map.insert(key.toString(), toVariant(item, own, budget));
        }
        return map;
    }
    case ArchiveValue::Kind::Nil:
    case ArchiveValue::Kind::Null:
    case ArchiveValue::Kind::Object:
        break;
    }
    return QVariant();
}

} // namespace

QVariant toVariant(const ArchiveValue& value, const OwnToVariant& own)
{
    qint64 budget = kMaxVariantValues;
    QVariant converted = toVariant(value, own, budget);
    return budget < 0 ? QVariant() : converted;
}

} // namespace ArchiveVariants
