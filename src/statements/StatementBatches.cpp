#include "statements/StatementBatches.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

int statementBatchCount(qsizetype size, qsizetype grain, int wanted)
{
    if (size <= 0)
        return 1;
    if (wanted > 0)
        return int(std::clamp<qsizetype>(wanted, 1, size));
    const qsizetype byGrain = grain > 0 ? size / grain : 1;
    return int(std::clamp<qsizetype>(byGrain, 1, std::max(1, QThread::idealThreadCount())));
}

namespace {

// What the calling thread and the pool's tasks share; a task that starts after everything is done still
// finds it, finds no batch left and returns.
struct StatementBatchesState
{
    std::function<void(int)> work;
    int count = 0;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    int done = 0;

    // Takes batches until none is left.
    void runSome()
    {
        for (int batch = next.fetch_add(1); batch < count; batch = next.fetch_add(1)) {
            work(batch);
            const std::lock_guard lock(mutex);
            if (++done == count)
                allDone.notify_all();
        }
    }
};

} // namespace

void runStatementBatches(int count, const std::function<void(int batch)>& work)
{
    if (count <= 1) {
        if (count == 1)
            work(0);
        return;
    }
    auto state = std::make_shared<StatementBatchesState>();
    state->work = work;
    state->count = count;
    for (int helper = 1; helper < count; ++helper)
        QThreadPool::globalInstance()->start([state] { state->runSome(); });
    state->runSome();
    std::unique_lock lock(state->mutex);
    state->allDone.wait(lock, [&state] { return state->done == state->count; });
}
