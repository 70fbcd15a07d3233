// Fills the optional error text the platform's functions take; a null pointer means the caller wants none.
#pragma once

#include <QString>

namespace ErrorOut {

inline void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Sets the text and answers false, for `return fail(error, ...)`.
inline bool fail(QString* error, const QString& text)
{
    setError(error, text);
    return false;
}

} // namespace ErrorOut
