#include "model/PreparedArchiveValues.h"

#include "model/Payment.h"
#include "platform/FlatHashMap.h"
#include "platform/KeyedArchiver.h"

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace {

thread_local PreparedArchiveValues* preparedValuesOfThisThread = nullptr;

// Gathering threads take records in batches (one count shared by all per batch) and claim each record on
// its own, as the writer does when it comes to a record nobody took yet: the writer waits only for a record
// another thread is gathering at that moment, never for a batch of a thread the system has put aside.
constexpr uint32_t kBatch = 16;
// How far the gatherers may be ahead of the writer, in records: what waits costs memory (some 2 KB each).
constexpr uint32_t kAhead = 2048;
// The writer tells how far it is every so many records (a wake-up of the gatherers each time).
constexpr uint32_t kProgressStep = 256;

enum RecordState : uint8_t { Free, Claimed, Ready };

} // namespace

struct PreparedArchiveValues::State
{
    std::vector<const Entry*> records;
    FlatHashMap<const void*, uint32_t> places;
    std::unique_ptr<std::atomic<uint8_t>[]> states;
    // Each record's values, written by the thread that claimed it and read by the writer once it is Ready.
    std::unique_ptr<std::optional<KindArchive::Values>[]> values;
    std::atomic<uint32_t> next{0};      // the next batch's first record
    std::atomic<uint32_t> writersAt{0}; // about where the writer is; raised past all to stop
    std::atomic<bool> stopping{false};
    std::vector<std::thread> threads;

    bool claim(uint32_t i)
    {
        uint8_t expected = Free;
        return states[i].compare_exchange_strong(expected, Claimed, std::memory_order_acq_rel);
    }

    void gather(uint32_t i)
    {
        // Gathered where the room of the records before is reused; kept in room of their own size.
        thread_local KindArchive::Values gathering;
        records[i]->archiveValuesInto(gathering);
        values[i].emplace(gathering.takeInKeyOrder());
        states[i].store(Ready, std::memory_order_release);
        states[i].notify_all();
    }

    void gatherAhead()
    {
        const auto count = uint32_t(records.size());
        for (;;) {
            const uint32_t first = next.fetch_add(kBatch, std::memory_order_relaxed);
            if (first >= count)
                return;
            for (uint32_t i = first; i < std::min(first + kBatch, count); ++i) {
                for (uint32_t at = writersAt.load(std::memory_order_acquire); i >= uint64_t(at) + kAhead;
                     at = writersAt.load(std::memory_order_acquire)) {
                    if (stopping.load(std::memory_order_acquire))
                        return;
                    writersAt.wait(at, std::memory_order_acquire);
                }
                if (stopping.load(std::memory_order_acquire))
                    return;
                if (claim(i))
                    gather(i);
            }
        }
    }

    // A gathering thread's values name their keys by what the thread keeps of them: it stays until the
    // writer is done.
    void gatherAndStay()
    {
        gatherAhead();
        stopping.wait(false, std::memory_order_acquire);
    }

    // Nothing is left to gather past the writer's end: threads waiting to be let ahead go on, and stay.
    void writerDone()
    {
        writersAt.store(UINT32_MAX, std::memory_order_release);
        writersAt.notify_all();
    }

    ~State()
    {
        stopping.store(true, std::memory_order_release);
        stopping.notify_all();
        writerDone();
        for (std::thread& thread : threads)
            thread.join();
    }
};

PreparedArchiveValues::PreparedArchiveValues(const QList<std::shared_ptr<Payment>>& records, unsigned threads)
{
    if (threads == 0)
        threads = records.size() < kFewRecords ? 0 : std::min(KeyedArchiver::encodingThreads() - 1, 3u);
    if (threads == 0 || records.isEmpty())
        return;
    d_ = std::make_shared<State>();
    State& d = *d_;
    d.records.reserve(size_t(records.size()));
    d.places.reserve(size_t(records.size()));
    for (const auto& record : records) {
        if (record && d.places.insert(record.get(), uint32_t(d.records.size())).second)
            d.records.push_back(record.get());
    }
    d.states = std::make_unique<std::atomic<uint8_t>[]>(d.records.size());
    for (size_t i = 0; i < d.records.size(); ++i)
        d.states[i].store(Free, std::memory_order_relaxed);
    d.values = std::make_unique<std::optional<KindArchive::Values>[]>(d.records.size());
    try {
        for (unsigned t = 0; t < threads; ++t)
            d.threads.emplace_back([&d] { d.gatherAndStay(); });
    } catch (const std::system_error&) {
        // Fewer threads, or none: the writer gathers what nobody took.
    }
    previous_ = preparedValuesOfThisThread;
    preparedValuesOfThisThread = this;
}

PreparedArchiveValues::~PreparedArchiveValues()
{
    if (!d_)
        return;
    // The threads stop with the state: here, or where the last handle of keepGatheringThreads goes.
    preparedValuesOfThisThread = previous_;
}

std::optional<KindArchive::Values> PreparedArchiveValues::take(const Entry& record)
{
    PreparedArchiveValues* current = preparedValuesOfThisThread;
    if (!current)
        return std::nullopt;
    State& d = *current->d_;
    const uint32_t* place = d.places.find(static_cast<const void*>(&record));
    if (!place)
        return std::nullopt;
    const uint32_t i = *place;
    if (i >= d.writersAt.load(std::memory_order_relaxed) + kProgressStep) {
        d.writersAt.store(i, std::memory_order_release);
        d.writersAt.notify_all();
    }
    if (d.claim(i)) {
        d.gather(i);
    } else {
        for (uint8_t state = d.states[i].load(std::memory_order_acquire); state != Ready;
             state = d.states[i].load(std::memory_order_acquire))
            d.states[i].wait(state, std::memory_order_acquire);
    }
    // Taken once: the next time the record is gathered where it is written.
    std::optional<KindArchive::Values> taken = std::move(d.values[i]);
    d.values[i].reset();
    return taken;
}
