// Reading and writing of the directory's three property lists (texts, arrays and dictionaries only),
// binary on write, binary or XML on read. Kept apart so the directory can move to the shared
// property-list layer without touching its callers.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace ClearingsPropertyLists {

// The value of a property list held in memory; nothing when it is not a property list of the kinds above.
std::optional<QVariant> parse(const QByteArray& data, QString* error = nullptr);
// The value of a property-list file; nothing when it is missing, unreadable or malformed.
std::optional<QVariant> readFile(const QString& path, QString* error = nullptr);
// The binary property list of a value made of texts, lists and maps (keys kept in order).
QByteArray binary(const QVariant& value);
// Writes the binary form atomically: a failed write keeps the previous file.
bool writeFile(const QString& path, const QVariant& value, QString* error = nullptr);

} // namespace ClearingsPropertyLists
