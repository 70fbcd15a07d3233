// The one fixed way of writing a date as text, and the same-day test.
#pragma once

#include <QDateTime>
#include <QString>

// The moment written in a Unicode date pattern ("dd.MM.yyyy", "yyyyMMddhhmmss") with the POSIX locale and
// the local time zone: the same digits and English names whatever the user's settings. Used for every date
// that goes into a file name, a stamp, a payment file or a log.
QString zvnDescriptionWithFormat(const QDateTime& date, const QString& format);

// False when either date is invalid; otherwise true when both fall on the same local calendar day.
bool isSameDayAsDate(const QDateTime& date, const QDateTime& other);
