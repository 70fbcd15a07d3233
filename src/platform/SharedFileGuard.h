// The guard between processes around one read-modify-write of a file that several copies of the program,
// possibly of several users, share: the lock on the side file "<file>.guard" is taken for the guard's
// lifetime. It is an open-file-description lock, so two threads of one process exclude each other too, and
// a process that ends (or crashes) lets go of it. Taking it blocks until it is free or the time-out passes,
// so one copy that hangs on a shared disk makes the others fail with an error instead of waiting for ever.
// (The time-out interrupts the wait with a timer signal of the waiting thread, SIGRTMAX - 1, whose handler
// this class installs and which does nothing else.)
//
// The guard file is created with the permissions of the folder it lies in (a folder every user of the
// group may write gives a guard every user of the group may lock), whatever the creator's umask. A guard
// file that is no regular file, or a link, is refused.
//
// Guards do not nest: a thread that takes the guard of a file it already guards waits for itself until
// the time-out. Guards of different files may be held together when they are always taken in one order.
#pragma once

#include "platform/FileReading.h"

#include <QString>
#include <chrono>

class SharedFileGuard
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout{10000};

    explicit SharedFileGuard(const QString& guardedFilePath,
                             std::chrono::milliseconds timeout = defaultTimeout);
    ~SharedFileGuard(); // releases the guard
    SharedFileGuard(const SharedFileGuard&) = delete;
    SharedFileGuard& operator=(const SharedFileGuard&) = delete;

    bool held() const { return held_; }
    // Why the guard is not held, led by the guard file's path.
    QString errorString() const { return error_; }

    static QString guardPath(const QString& guardedFilePath);

    // Which version of a file lies under its name (FileReading::Stamp). A shared file is read with
    // FileReading::readAtMost, which never blocks on a FIFO or device planted under its name.
    using Stamp = FileReading::Stamp;
    static Stamp stampOf(const QString& path) { return FileReading::stampOf(path); }

private:
    int fd_ = -1;
    bool held_ = false;
    QString error_;
};
