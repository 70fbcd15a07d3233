// How the model reads a value that may be missing: an invalid or null variant is absent, a null text is empty.
#pragma once

#include <QString>
#include <QVariant>

namespace ValueDefaults {

inline bool isAbsent(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

// A null text as an empty one, for values that must be written even when unset.
inline QString orEmpty(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace ValueDefaults
