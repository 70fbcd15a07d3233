/*
 * Carries out file writes and removals on a worker thread while callers only queue them. write()
 * and remove() meet in enqueue(), which numbers the request and wakes run(); run() takes requests
 * from the front and does the disk work with the lock released. One mutex guards the queue and the
 * progress fields, `wake` signals the worker, and `idle` signals those in waitUntilIdle().
 */
#include "binder/ZVNBackupWriter.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

struct BackupWriterRequest
{
    QString path;
    QByteArray content;
    quint64 sequence = 0;
    bool removal = false;
};

// Touches nothing shared, which is what lets run() call it without holding the mutex.
ZVNBackupWriter::Outcome backupWriterCarryOut(const BackupWriterRequest& request)
{
    ZVNBackupWriter::Outcome outcome{request.path, request.sequence, request.removal, false, QString()};
    if (request.removal) {
        QFile file(request.path);
        // A file that is already missing counts as removed, so repeating a removal succeeds.
        outcome.succeeded = !file.exists() || file.remove();
        if (!outcome.succeeded)
            outcome.error = file.errorString();
        return outcome;
    }
    AtomicFile file(request.path);
    // A failed open only skips the write; the outcome rests on commit().
    if (file.open(QIODevice::WriteOnly))
        file.write(request.content);
    outcome.succeeded = file.commit();
    if (!outcome.succeeded)
        outcome.error = file.errorString();
    return outcome;
}

} // namespace

struct ZVNBackupWriter::State
{
    mutable std::mutex mutex;
    std::condition_variable wake;
    mutable std::condition_variable idle;
    std::deque<BackupWriterRequest> queue;
    // Entered after failures too, so a failed request is not tried again.
    QHash<QString, quint64> applied; // the newest sequence carried out per file
    QString busyPath;                // the file of the request being carried out
    // Covers the time when a request has left the queue but is unfinished; without it
    // waitUntilIdle() could return in the middle of a write.
    bool busy = false;
    bool stopping = false;
    quint64 lastSequence = 0;
    Observer observer;
    std::thread thread;
};

ZVNBackupWriter::ZVNBackupWriter() : state_(std::make_unique<State>())
{
    // Started in the body, once state_ exists, because run() uses it immediately.
    state_->thread = std::thread([this] { run(); });
}

ZVNBackupWriter::~ZVNBackupWriter()
{
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the worker's
        // check and its sleep, which would leave join() waiting forever.
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    state_->thread.join();
}

quint64 ZVNBackupWriter::write(const QString& path, const QByteArray& content)
{
    return enqueue(path, content, false);
}

quint64 ZVNBackupWriter::remove(const QString& path)
{
    return enqueue(path, QByteArray(), true);
}

quint64 ZVNBackupWriter::enqueue(const QString& path, const QByteArray& content, bool removal)
{
    quint64 sequence = 0;
    {
        std::lock_guard lock(state_->mutex);
        // Numbering and queueing share one lock, so queue order is sequence order. Writes to A, B
        // and A again get 1, 2 and 3, and if none has started the queue ends as 2, 3. The dropped
        // request 1 is never reported to the observer.
        sequence = ++state_->lastSequence;
        // A request still waiting for the same file is superseded: only the newest decides its content.
        std::erase_if(state_->queue,
                      [&](const BackupWriterRequest& waiting) { return waiting.path == path; });
        state_->queue.push_back(BackupWriterRequest{path, content, sequence, removal});
    }
    state_->wake.notify_one();
    return sequence;
}

bool ZVNBackupWriter::hasPendingWork(const QString& path) const
{
    std::lock_guard lock(state_->mutex);
    if (state_->busy && state_->busyPath == path)
        return true;
    return std::any_of(state_->queue.cbegin(), state_->queue.cend(),
                       [&](const BackupWriterRequest& waiting) { return waiting.path == path; });
}

void ZVNBackupWriter::waitUntilIdle() const
{
    std::unique_lock lock(state_->mutex);
    // Requests added during the wait are waited for as well. Calling this from the observer would
    // never return, since `busy` stays set until the observer is done.
    state_->idle.wait(lock, [this] { return state_->queue.empty() && !state_->busy; });
}

quint64 ZVNBackupWriter::lastSequence() const
{
    std::lock_guard lock(state_->mutex);
    return state_->lastSequence;
}

void ZVNBackupWriter::setObserver(Observer observer)
{
    std::lock_guard lock(state_->mutex);
    state_->observer = std::move(observer);
}

void ZVNBackupWriter::run()
{
    std::unique_lock lock(state_->mutex);
    for (;;) {
        state_->wake.wait(lock, [this] { return state_->stopping || !state_->queue.empty(); });
        // With requests left, the loop goes on even when stopping, which is how the destructor
        // drains the queue.
        if (state_->queue.empty())
            return; // stopping, with nothing left to write
        BackupWriterRequest request = std::move(state_->queue.front());
        state_->queue.pop_front();
        // Sequence numbers only grow: an older request for a file never follows a newer one.
        if (request.sequence <= state_->applied.value(request.path, 0)) {
            // This path skips the notification at the end of the loop, so waiters must be told
            // here.
            if (state_->queue.empty())
                state_->idle.notify_all();
            continue;
        }
        // Set before unlocking, so hasPendingWork() sees no gap between queue and disk.
        state_->busy = true;
        state_->busyPath = request.path;
        // A copy, so that setObserver() may replace the original while this one runs unlocked.
        const Observer observer = state_->observer;
        lock.unlock();
        const Outcome outcome = backupWriterCarryOut(request);
        if (observer)
            observer(outcome);
        lock.lock();
        state_->applied.insert(request.path, request.sequence);
        state_->busy = false;
        state_->busyPath.clear();
        if (state_->queue.empty())
            state_->idle.notify_all();
    }
}
