// Dates as text with Unicode date patterns ("yyyyMMdd", "dd.MM.yyyy", "hh" = 12-hour clock), always with the
// en_US_POSIX locale and the machine's time zone, so file names, stamps and bank files never follow the
// user's language or region settings. Qt's own patterns mean other things and are not used for these texts.
#pragma once

#include <QDateTime>
#include <QString>

namespace DateFormat {

// The moment written in the pattern; the empty text for an invalid moment or pattern.
QString format(const QDateTime& moment, const QString& pattern);

// format(moment, "yyyyMMdd") of the moment given in milliseconds since 1970-01-01T00:00Z: the same text,
// with the zone's offset asked of ICU directly instead of a whole formatting pass (an index of payments asks
// it of every payment).
QString formatYyyyMMdd(qint64 msecsSinceEpoch);

// The moment the text gives in the pattern (strict: the whole text must match, impossible dates such as
// 29.02.2023 are refused); an invalid QDateTime on failure.
QDateTime parse(const QString& text, const QString& pattern);

}  // namespace DateFormat
