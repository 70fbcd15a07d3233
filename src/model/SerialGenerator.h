// Serials of payment records: the creation time as "yyyyMMddhhmmssSSS" (local time, hour on the 12-hour
// clock) followed by a two-digit counter that runs 01 ... 99, 00, 01 ..., read as one 19-digit number.
//
// The text alone repeats: within one millisecond after a hundred serials, and twelve hours apart because
// the hour is on the 12-hour clock (01:05 and 13:05 both write "01"). The generator therefore remembers
// every serial it issued; a candidate already issued takes the next counter values, and when all hundred of
// a millisecond's text are taken, the next millisecond. A call never starts before the moment (on the local
// wall clock) of the last serial issued, so a clock that has not moved since, a fixed time or a clock set
// back costs no search through used milliseconds. Serials stay in the stored form and are unique in
// the process. The shared generator (Entry::sharedSerialGenerator) is used under a lock: records are also
// made and renumbered on other threads (binders of earlier layouts read to check or import them).
#pragma once

#include <QDateTime>
#include <bitset>
#include <limits>
#include <unordered_map>

class SerialGenerator
{
public:
    SerialGenerator() = default;
    // Not copied: a copy would share the set the cache points into.
    SerialGenerator(const SerialGenerator&) = delete;
    SerialGenerator& operator=(const SerialGenerator&) = delete;

    qint64 next();
    qint64 next(const QDateTime& now);
    // The counter of the last serial issued (0 before the first).
    int counter() const { return counter_; }
    qsizetype issuedCount() const { return issuedCount_; }

private:
    int advanceCounter();
    // The next serial at the local wall-clock time `wallClock` (milliseconds after 1970-01-01 00:00).
    qint64 nextAt(qint64 wallClock);

    int counter_ = 0;
    // The counters issued under each time part (a serial without its two counter digits): a record is made
    // in well under a millisecond, so most serials share their time part with the one before. Node-based,
    // so the set of the time part in use stays where it is while others are added.
    std::unordered_map<qint64, std::bitset<100>> issued_;
    qsizetype issuedCount_ = 0;
    // The time part of the last wall-clock moment asked, and its set of issued counters.
    qint64 cachedWallClock_ = std::numeric_limits<qint64>::min();
    qint64 cachedTimePart_ = 0;
    std::bitset<100>* cachedIssued_ = nullptr;
    qint64 lastWallClock_ = 0; // the moment of the last serial issued
    // The local offset from UTC of the clock's current minute.
    qint64 offsetMinute_ = std::numeric_limits<qint64>::min();
    qint64 offsetMSecs_ = 0;
};
