// The archive values of many records gathered on other threads ahead of the thread that writes them. A
// binder writes tens of thousands of records, and gathering a record's values (its fields as values, in
// the order of their keys) costs a good part of writing them. Only the gathering moves: the archive is
// still written record after record on one thread, so it is the same byte for byte.
#pragma once

#include "model/KindArchive.h"

#include <QList>
#include <memory>
#include <optional>

class Entry;
class Payment;

class PreparedArchiveValues
{
public:
    // Starts gathering the values of `records`, in their order, on up to `threads` other threads (0: as
    // many as the archive writer would use; none for a few records). While the object lives,
    // Entry::encodeWithCoder on the thread that made it takes each record's values from here. The records
    // must stay unchanged, and alive, until the object is gone.
    explicit PreparedArchiveValues(const QList<std::shared_ptr<Payment>>& records, unsigned threads = 0);
    // Stops the threads and waits for them (unless kept by keepGatheringThreads).
    ~PreparedArchiveValues();
    // The values taken here name their keys by texts their gathering threads keep: for values kept past
    // this object (a copy of records archived later on another thread), the threads stay until the handle
    // is dropped, on any thread.
    std::shared_ptr<void> keepGatheringThreads() const { return d_; }
    PreparedArchiveValues(const PreparedArchiveValues&) = delete;
    PreparedArchiveValues& operator=(const PreparedArchiveValues&) = delete;

    // The values of the record, in key order, from the gathering of this thread; gathered here when no
    // other thread started on them yet, awaited when one did. Nothing when the record is not among those
    // gathered or was taken before.
    static std::optional<KindArchive::Values> take(const Entry& record);

    // Below this many records the values are gathered where they are written: threads would cost more.
    static constexpr qsizetype kFewRecords = 1000;

private:
    struct State;
    std::shared_ptr<State> d_;
    PreparedArchiveValues* previous_ = nullptr;
};
