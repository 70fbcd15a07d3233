// The "yyyyMMdd" sort texts of local dates, made once per local day while a binder's payments are filed
// instead of formatting each payment's date: a binder holds a dozen or more payments per day, and every
// one of them was formatted through the date formatter and its calendar.
//
// A day's text is taken only where it is certain to be the formatter's answer for every moment of that
// day: the day lasts exactly 24 hours from its first moment (as LocalTimeOffsets converts them), and the
// formatter's own zone starts and ends that day at the same instants (it names the day's first and last
// millisecond with one text and the milliseconds just outside with others); as LocalTimeOffsets, this
// takes it that no zone changes twice within a day. Any other date (a day when the zone changes, years far
// from today, moments not in local time, a formatter whose zone differs) is formatted as before. One cache
// serves one task; not shared between threads.
#pragma once

#include "platform/FlatHashMap.h"

#include <QString>

class LocalTimeOffsets;
class QDateTime;

class DaySortTexts
{
public:
    // What DateFormat::formatYyyyMMdd gives for the moment's instant; null for an invalid moment.
    QString sortText(const QDateTime& moment, LocalTimeOffsets& offsets);

private:
    // The day's text, or a null text when the day's moments are formatted one by one.
    QString dayText(qint64 julianDay, LocalTimeOffsets& offsets);
    FlatHashMap<qint64, QString> days_;
};
