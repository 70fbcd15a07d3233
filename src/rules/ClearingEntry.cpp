#include "rules/ClearingEntry.h"

#include <limits>

namespace {
template <typename Integer> Integer integerValue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Accumulate towards the sign so that the most negative value needs no special case.
    Integer value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        const int digit = text.at(i).unicode() - '0';
        if (negative) {
            if (value < (std::numeric_limits<Integer>::min() + digit) / 10)
                return std::numeric_limits<Integer>::min();
            value = value * 10 - digit;
        } else {
            if (value > (std::numeric_limits<Integer>::max() - digit) / 10)
                return std::numeric_limits<Integer>::max();
            value = value * 10 + digit;
        }
    }
    return value;
}
} // namespace

int clearingIntValue(const QString& text)
{
    return integerValue<int>(text);
}

long long clearingLongLongValue(const QString& text)
{
    return integerValue<long long>(text);
}

QString normalizedClearing(const QString& clearing)
{
    return QString::number(clearingIntValue(clearing));
}
