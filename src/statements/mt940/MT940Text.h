// Character tests the MT940 readers share: statement fields count only ASCII digits as digits.
#pragma once

#include <QChar>
#include <QStringView>

namespace MT940Text {

inline bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

inline bool allDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!isDigit(c))
            return false;
    return true;
}

} // namespace MT940Text
