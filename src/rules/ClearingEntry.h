// One bank of the clearing directory: a dictionary of trimmed texts under the keys below. A key that an
// entry lacks answers a null text, which callers tell apart from an empty value.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

using ClearingEntry = QMap<QString, QString>;
using ClearingEntries = QList<ClearingEntry>;

namespace ClearingKeys {
inline const QString bankGroup = QStringLiteral("bankGroup");
inline const QString clearing = QStringLiteral("clearing");
inline const QString clearingHead = QStringLiteral("clearingHead");
inline const QString bank = QStringLiteral("bank");
inline const QString bankShort = QStringLiteral("bankShort");
inline const QString address = QStringLiteral("address");
inline const QString zip = QStringLiteral("zip");
inline const QString city = QStringLiteral("city");
inline const QString postAccount = QStringLiteral("postAccount");
inline const QString bic = QStringLiteral("bic");
} // namespace ClearingKeys

// The integer value of a text as the directory reads clearing numbers: leading white space, an optional
// sign, then digits up to the first other character; 0 without digits; saturated at the type's limits.
int clearingIntValue(const QString& text);
long long clearingLongLongValue(const QString& text);
// The clearing number written in decimal from its integer value ("00762" -> "762"); "0" for a null text.
QString normalizedClearing(const QString& clearing);
