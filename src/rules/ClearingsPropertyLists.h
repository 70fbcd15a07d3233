// The directory's three property lists (texts, arrays and dictionaries only) as Qt values, read and written
// through the platform's property-list layer: binary on write, either form on read.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace ClearingsPropertyLists {

// The value of a property list held in memory; nothing when it is not one, or holds other kinds of values.
std::optional<QVariant> parse(const QByteArray& data, QString* error = nullptr);
// The value of a property-list file; nothing when it is missing, unreadable or malformed.
std::optional<QVariant> readFile(const QString& path, QString* error = nullptr);
// The binary property list of a value made of texts, lists and maps (keys in their sorted order).
QByteArray binary(const QVariant& value);
// Writes the binary form atomically: a failed write keeps the previous file.
bool writeFile(const QString& path, const QVariant& value, QString* error = nullptr);

} // namespace ClearingsPropertyLists
