// The instants of local-time moments with one time-zone look-up per local day instead of one per moment.
// The C library checks the zone file again on every local-time conversion (when TZ is unset), which made
// reading, indexing and writing a binder of thousands of dated payments slow.
//
// A day whose offset from UTC is the same at noon the day before and at noon the day after keeps that one
// offset all day (no zone changes twice within two days); the moments of any other day (the changes to and
// from summer time), of years far from today and of other kinds than local time are converted by Qt. So the
// answer is always that of QDateTime::toMSecsSinceEpoch. One cache serves one task (an archive written, an
// index built): a change of the system's zone shows from the next task on. Not shared between threads.
#pragma once

#include <QHash>
#include <QtGlobal>
#include <limits>

class QDateTime;

class LocalTimeOffsets
{
public:
    // Milliseconds since 1970-01-01T00:00Z, as QDateTime::toMSecsSinceEpoch gives them.
    qint64 msecsSinceEpoch(const QDateTime& moment);
    // Forgets the days learnt so far.
    void clear() { days_.clear(); }

private:
    static constexpr int kChanging = std::numeric_limits<int>::min();
    // Local day (Julian day number) -> offset from UTC in seconds, or kChanging.
    QHash<qint64, int> days_;
};
