#include "rules/ClearingsPropertyLists.h"

#include <QFile>
#include <QSaveFile>
#include <plist/plist.h>

#include <cstdlib>
#include <limits>

namespace {

// The directory holds at most a few thousand flat entries: anything deeper is not ours.
constexpr int maximumDepth = 8;
constexpr qint64 maximumFileSize = 64 * 1024 * 1024;

std::optional<QVariant> toVariant(plist_t node, int depth)
{
    if (!node || depth > maximumDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        char* text = nullptr;
        plist_get_string_val(node, &text);
        QString value = QString::fromUtf8(text ? text : "");
        std::free(text);
        return QVariant(value);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant(static_cast<qulonglong>(value));
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        list.reserve(static_cast<qsizetype>(count));
        for (uint32_t i = 0; i < count; ++i) {
            std::optional<QVariant> item = toVariant(plist_array_get_item(node, i), depth + 1);
            if (!item)
                return std::nullopt;
            list.append(*item);
        }
        return QVariant(list);
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &key, &value);
            if (!key)
                break;
            const QString name = QString::fromUtf8(key);
            std::free(key);
            std::optional<QVariant> item = toVariant(value, depth + 1);
            if (!item) {
                std::free(iterator);
                return std::nullopt;
            }
            map.insert(name, *item);
        }
        std::free(iterator);
        return QVariant(map);
    }
    default:
        return std::nullopt;
    }
}

plist_t toNode(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList())
            plist_array_append_item(array, toNode(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), toNode(it.value()));
        return dict;
    }
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return plist_new_uint(value.toULongLong());
    default:
        return plist_new_string(value.toString().toUtf8().constData());
    }
}

} // namespace

namespace ClearingsPropertyLists {

std::optional<QVariant> parse(const QByteArray& data, QString* error)
{
    if (data.isEmpty() || data.size() > maximumFileSize) {
        if (error)
            *error = QStringLiteral("property list is empty or too large (%1 bytes)").arg(data.size());
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_memory(data.constData(), static_cast<uint32_t>(data.size()), &root);
    if (!root) {
        if (error)
            *error = QStringLiteral("not a property list");
        return std::nullopt;
    }
    std::optional<QVariant> value = toVariant(root, 0);
    plist_free(root);
    if (!value && error)
        *error = QStringLiteral("property list holds values other than texts, lists and dictionaries");
    return value;
}

std::optional<QVariant> readFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    if (file.size() > maximumFileSize) {
        if (error)
            *error = QStringLiteral("%1 is too large").arg(path);
        return std::nullopt;
    }
    QString reason;
    std::optional<QVariant> value = parse(file.readAll(), &reason);
    if (!value && error)
        *error = QStringLiteral("%1: %2").arg(path, reason);
    return value;
}

QByteArray binary(const QVariant& value)
{
    plist_t root = toNode(value);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    QByteArray data(bytes, static_cast<qsizetype>(length));
    std::free(bytes);
    plist_free(root);
    return data;
}

bool writeFile(const QString& path, const QVariant& value, QString* error)
{
    const QByteArray data = binary(value);
    QSaveFile file(path);
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size() ||
        !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace ClearingsPropertyLists
