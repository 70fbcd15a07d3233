// Serials of payment records: the creation time as "yyyyMMddhhmmssSSS" (local time, hour on the 12-hour
// clock) followed by a two-digit counter that runs 01 ... 99, 00, 01 ..., read as one 19-digit number.
//
// The text alone repeats: within one millisecond after a hundred serials, and twelve hours apart because
// the hour is on the 12-hour clock (01:05 and 13:05 both write "01"). The generator therefore remembers
// every serial it issued; a candidate already issued takes the next counter values, and when all hundred of
// a millisecond's text are taken, the next millisecond. Serials stay in the stored form and are unique in
// the process. The shared generator belongs to the main thread, as the records do.
#pragma once

#include <QDateTime>
#include <QSet>

class SerialGenerator
{
public:
    qint64 next();
    qint64 next(const QDateTime& now);
    // The counter of the last serial issued (0 before the first).
    int counter() const { return counter_; }
    qsizetype issuedCount() const { return issued_.size(); }

private:
    int advanceCounter();

    int counter_ = 0;
    QSet<qint64> issued_;
};
