#include "rules/ClearingEntry.h"

#include "foundation/LeadingInteger.h"

#include <QtGlobal>
#include <climits>

int clearingIntValue(const QString& text)
{
    return int(qBound(qint64(INT_MIN), leadingIntegerValue(text), qint64(INT_MAX)));
}

long long clearingLongLongValue(const QString& text)
{
    return leadingIntegerValue(text);
}

QString normalizedClearing(const QString& clearing)
{
    return QString::number(clearingIntValue(clearing));
}
