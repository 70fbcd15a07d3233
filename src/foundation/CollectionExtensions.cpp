#include "foundation/CollectionExtensions.h"

namespace {

bool isComparable(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}

int ownOrder(const QVariant& a, const QVariant& b)
{
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    return 0;
}

}  // namespace

int compareWithKey(const QVariantMap& receiver, const QVariantMap& other, const QString& key)
{
    const auto mine = receiver.constFind(key);
    const auto theirs = other.constFind(key);
    const bool hasMine = mine != receiver.cend() && mine->isValid();
    const bool hasTheirs = theirs != other.cend() && theirs->isValid();
    if (!hasMine || !hasTheirs)
        return hasMine ? 1 : (hasTheirs ? -1 : 0);
    const bool canMine = isComparable(*mine);
    const bool canTheirs = isComparable(*theirs);
    if (canMine && canTheirs)
        return ownOrder(*mine, *theirs);
    return canMine ? 1 : (canTheirs ? -1 : 0);
}

int compareWithAccountForMenuKey(const QVariantMap& receiver, const QVariantMap& other)
{
    return compareWithKey(receiver, other, QStringLiteral("title"));
}

int compareWithCityKey(const QVariantMap& receiver, const QVariantMap& other)
{
    return compareWithKey(receiver, other, QStringLiteral("city"));
}

int compareWithBankShortKey(const QVariantMap& receiver, const QVariantMap& other)
{
    return compareWithKey(receiver, other, QStringLiteral("bankShort"));
}

int compareOrderTitles(const QVariantList& receiver, const QVariantList& other)
{
    const QVariant mine = receiver.value(1);
    const QVariant theirs = other.value(1);
    return ownOrder(mine, theirs);
}

bool isZvnNewLine(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}
