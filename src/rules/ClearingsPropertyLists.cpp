#include "rules/ClearingsPropertyLists.h"

#include "platform/PropertyList.h"

namespace {

// The directory holds a few thousand flat entries: far tighter bounds than the layer's defaults.
PlistLimits directoryLimits()
{
    PlistLimits limits;
    limits.maxBytes = 32 * 1024 * 1024;
    limits.maxObjects = 2 * 1000 * 1000;
    limits.maxDepth = 4;
    return limits;
}

// A list shared by several parents is read once but copied out for each: `budget` counts the values copied,
// so a small file of lists shared many times over cannot expand without bound.
std::optional<QVariant> toVariant(const PlistValue& value, qint64& budget)
{
    if (--budget < 0)
        return std::nullopt;
    switch (value.type()) {
    case PlistValue::Type::String:
        return QVariant(value.toString());
    case PlistValue::Type::Array: {
        QVariantList list;
        list.reserve(value.size());
        for (const PlistValue& item : value.items()) {
            std::optional<QVariant> converted = toVariant(item, budget);
            if (!converted)
                return std::nullopt;
            list.append(*converted);
        }
        return QVariant(list);
    }
    case PlistValue::Type::Dictionary: {
        QVariantMap map;
        for (const PlistValue::Entry& entry : value.entries()) {
            std::optional<QVariant> converted = toVariant(entry.second, budget);
            if (!converted)
                return std::nullopt;
            map.insert(entry.first, *converted);
        }
        return QVariant(map);
    }
    default:
        return std::nullopt;
    }
}

PlistValue toPlist(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantList: {
        PlistValue::Array items;
        const QVariantList list = value.toList();
        items.reserve(list.size());
        for (const QVariant& item : list)
            items.push_back(toPlist(item));
        return PlistValue::array(std::move(items));
    }
    case QMetaType::QVariantMap: {
        std::vector<PlistValue::Entry> entries;
        const QVariantMap map = value.toMap();
        entries.reserve(map.size());
        for (auto it = map.begin(); it != map.end(); ++it)
            entries.emplace_back(it.key(), toPlist(it.value()));
        return PlistValue::dictionary(std::move(entries));
    }
    default:
        return PlistValue(value.toString());
    }
}

std::optional<QVariant> fromPlist(std::optional<PlistValue> plist, QString* error)
{
    if (!plist)
        return std::nullopt;
    const qint64 maxValues = directoryLimits().maxObjects;
    qint64 budget = maxValues;
    std::optional<QVariant> value = toVariant(*plist, budget);
    if (!value && error)
        *error = budget < 0
                     ? QStringLiteral("property list expands to more than %1 values").arg(maxValues)
                     : QStringLiteral("property list holds values other than texts, lists and dictionaries");
    return value;
}

} // namespace

namespace ClearingsPropertyLists {

std::optional<QVariant> parse(const QByteArray& data, QString* error)
{
    return fromPlist(PropertyList::read(data, error, directoryLimits()), error);
}

std::optional<QVariant> readFile(const QString& path, QString* error)
{
    return fromPlist(PropertyList::readFile(path, error, directoryLimits()), error);
}

QByteArray binary(const QVariant& value)
{
    return PropertyList::write(toPlist(value), PropertyList::Format::Binary);
}

bool writeFile(const QString& path, const QVariant& value, QString* error)
{
    return PropertyList::writeFile(path, toPlist(value), PropertyList::Format::Binary, error);
}

} // namespace ClearingsPropertyLists
