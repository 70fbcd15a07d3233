// The model's loosely typed values (QVariant: texts, numbers, Booleans, dates, data, and lists and maps of
// them) in the keyed archive's types and back: what records keep under their keys.
#pragma once

#include "platform/ArchiveValue.h"

#include <QVariant>
#include <functional>
#include <optional>

namespace ArchiveVariants {

// A conversion for the caller's own types, tried first at every level: a value when it applies.
using OwnToArchive = std::function<std::optional<ArchiveValue>(const QVariant&)>;
using OwnToVariant = std::function<std::optional<QVariant>(const ArchiveValue&)>;

// `mutableForm`: texts and collections are written under the mutable class names. A type without an
// archive form is written as the null object.
ArchiveValue toArchiveValue(const QVariant& value, bool mutableForm = false, const OwnToArchive& own = {});
// Decimals come back as doubles, sets as lists; dictionaries keep their text keys only; nil, null and
// stored objects give an invalid QVariant. So does a value that expands to more than a million values
// (collections shared many times over), as a whole.
QVariant toVariant(const ArchiveValue& value, const OwnToVariant& own = {});

} // namespace ArchiveVariants
