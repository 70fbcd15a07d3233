// One background thread that writes and removes small files in the order they were asked for, each write
// atomic (AtomicFile). Every request gets a sequence number on the caller's thread; the writer never applies
// a request older than one it already applied to the same file, and a request still waiting is dropped
// when a newer one for its file arrives (the newer one holds everything that matters). So however slow the
// disk, the file ends as the newest request left it. Owned by the crash-backup manager; requests come from
// the main thread, the observer runs on the writer's thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class ZVNBackupWriter
{
public:
    struct Outcome
    {
        QString path;
        quint64 sequence = 0;
        bool removal = false;
        bool succeeded = false;
        QString error; // the system's reason when it failed
    };
    using Observer = std::function<void(const Outcome&)>;

    ZVNBackupWriter();
    // Finishes the requests already made, then stops the thread.
    ~ZVNBackupWriter();
    ZVNBackupWriter(const ZVNBackupWriter&) = delete;
    ZVNBackupWriter& operator=(const ZVNBackupWriter&) = delete;

    // Queues the content for the file; returns the request's sequence number.
    quint64 write(const QString& path, const QByteArray& content);
    // Queues the removal of the file (nothing to do when it is missing).
    quint64 remove(const QString& path);
    // True while a request for the file waits or is being carried out.
    bool hasPendingWork(const QString& path) const;
    // Blocks until every request made so far has been carried out.
    void waitUntilIdle() const;
    // The last sequence number handed out (0 before the first request).
    quint64 lastSequence() const;
    // Told about each request carried out, on the writer's thread; set before the first request.
    void setObserver(Observer observer);

private:
    struct State;
    quint64 enqueue(const QString& path, const QByteArray& content, bool removal);
    void run();

    std::unique_ptr<State> state_;
};
