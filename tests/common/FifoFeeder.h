// A FIFO in a folder of the test with a writer behind it that hands the same bytes to every reader that
// opens it, for as long as the feeder lives. Code that opens the FIFO as if it were a file gets the bytes
// (and so reads a FIFO "successfully") instead of waiting for ever: a test shows whether a FIFO was
// refused by what was read, never by how long anything took.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class FifoFeeder
{
public:
    FifoFeeder(const QString& path, const QByteArray& bytes) : path_(QFile::encodeName(path)), bytes_(bytes)
    {
        made_ = ::mkfifo(path_.constData(), 0600) == 0;
        if (made_)
            writer_ = std::thread([this] { feed(); });
    }
    ~FifoFeeder()
    {
        if (!made_)
            return;
        stop_ = true;
        // A writer waiting for a reader is let go by one that opens without waiting.
        const int release = ::open(path_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer_.join();
        if (release >= 0)
            ::close(release);
        ::unlink(path_.constData());
    }
    FifoFeeder(const FifoFeeder&) = delete;
    FifoFeeder& operator=(const FifoFeeder&) = delete;

    bool made() const { return made_; }

private:
    void feed()
    {
        // A reader that stops early must not end the test process with SIGPIPE: the write fails instead.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        while (!stop_) {
            const int fd = ::open(path_.constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            // Never waits for room: a reader that opened the FIFO without reading it (as a refusal does,
            // or the release in the destructor) would hold a full pipe and the writer for ever.
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            if (!stop_) {
                [[maybe_unused]] const ssize_t written =
                    ::write(fd, bytes_.constData(), size_t(bytes_.size()));
            }
            ::close(fd);
        }
    }

    QByteArray path_;
    QByteArray bytes_;
    bool made_ = false;
    std::atomic<bool> stop_{false};
    std::thread writer_;
};
