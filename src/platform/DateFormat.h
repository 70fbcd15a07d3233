// Dates as text with Unicode date patterns ("yyyyMMdd", "dd.MM.yyyy", "hh" = 12-hour clock), always with the
// en_US_POSIX locale and the machine's time zone, so file names, stamps and bank files never follow the
// user's language or region settings. Qt's own patterns mean other things and are not used for these texts.
#pragma once

#include <QDateTime>
#include <QString>

namespace DateFormat {

// The moment written in the pattern; the empty text for an invalid moment or pattern.
QString format(const QDateTime& moment, const QString& pattern);

// The moment the text gives in the pattern (strict: the whole text must match, impossible dates such as
// 29.02.2023 are refused); an invalid QDateTime on failure.
QDateTime parse(const QString& text, const QString& pattern);

}  // namespace DateFormat
