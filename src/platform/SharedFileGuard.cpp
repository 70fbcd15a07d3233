#include "platform/SharedFileGuard.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The signal that ends a wait for the lock at the time-out: a timer of the waiting thread sends it, and
// its handler does nothing but interrupt the wait.
int sharedFileGuardSignal()
{
    return SIGRTMAX - 1;
}

void sharedFileGuardInterrupt(int) {}

void sharedFileGuardInstallHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action = {};
        action.sa_handler = sharedFileGuardInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the wait must return with EINTR
        ::sigaction(sharedFileGuardSignal(), &action, nullptr);
    });
}

QString sharedFileGuardSystemError(const QByteArray& path, int error)
{
    return QStringLiteral("%1: %2").arg(QFile::decodeName(path),
                                        QString::fromLocal8Bit(std::strerror(error)));
}

QString sharedFileGuardHeldError(const QByteArray& path, std::chrono::milliseconds timeout)
{
    return QStringLiteral("%1: still held by another process after %2 s")
        .arg(QFile::decodeName(path))
        .arg(double(timeout.count()) / 1000.0);
}

timespec sharedFileGuardTimespec(std::chrono::nanoseconds span)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    return timespec{time_t(seconds.count()), long((span - seconds).count())};
}

// Waits for the lock (F_WRLCK or F_RDLCK) on the whole file until it is taken or `timeout` passed; 0 or the
// error.
int sharedFileGuardLock(int fd, std::chrono::milliseconds timeout, short type = F_WRLCK)
{
    struct flock region = {};
    region.l_type = type;
    region.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &region) == 0)
        return 0;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR)
        return errno;
    if (timeout.count() <= 0)
        return ETIMEDOUT;

    sharedFileGuardInstallHandler();
    sigevent event = {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = sharedFileGuardSignal();
#ifdef sigev_notify_thread_id
    event.sigev_notify_thread_id = ::gettid();
#else
    event._sigev_un._tid = ::gettid();
#endif
    timer_t timer;
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
        return errno;
    sigset_t signal, previous;
    sigemptyset(&signal);
    sigaddset(&signal, sharedFileGuardSignal());
    ::pthread_sigmask(SIG_UNBLOCK, &signal, &previous);
    // After the time-out the timer keeps ticking: a tick that came just before the wait began is followed
    // by one that ends it.
    itimerspec expiry = {};
    expiry.it_value = sharedFileGuardTimespec(timeout);
    expiry.it_interval = sharedFileGuardTimespec(std::chrono::milliseconds(20));
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int result = 0;
    if (::timer_settime(timer, 0, &expiry, nullptr) != 0) {
        result = errno;
    } else {
        for (;;) {
            if (::fcntl(fd, F_OFD_SETLKW, &region) == 0)
                break;
            if (errno != EINTR) {
                result = errno;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                result = ETIMEDOUT;
                break;
            }
        }
    }
    // A tick still pending is delivered here, while the signal is unblocked, and goes nowhere.
    ::timer_delete(timer);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return result;
}

// A new guard appears under its name with its permissions already set (a file created in place would
// have the creator's umask for a moment, and another user opening it then would be refused). The open
// guard, or -1 with errno; a guard another process made meanwhile is opened instead.
int sharedFileGuardCreate(const QByteArray& folder, const QByteArray& path, mode_t mode, gid_t group)
{
    constexpr int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    const auto prepare = [&](int fd) {
        ::fchmod(fd, mode);
        struct stat info = {};
        if (::fstat(fd, &info) == 0 && info.st_gid != group)
            (void)::fchown(fd, uid_t(-1), group); // where the creator may; else the folder's own rule
    };
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0) {
        prepare(fd);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0)
            return fd;
        const int reason = errno;
        ::close(fd);
        if (reason == EEXIST)
            return ::open(path.constData(), flags);
    }
    // No unnamed files here (or no /proc): the new guard is named aside first.
    const QByteArray temporary = path + ".new-" + QByteArray::number(qint64(::gettid()));
    ::unlink(temporary.constData());
    fd = ::open(temporary.constData(), flags | O_CREAT | O_EXCL, mode);
    if (fd < 0)
        return -1;
    prepare(fd);
    const int linked = ::link(temporary.constData(), path.constData());
    const int reason = errno;
    ::unlink(temporary.constData());
    if (linked == 0)
        return fd;
    ::close(fd);
    if (reason != EEXIST) {
        errno = reason;
        return -1;
    }
    return ::open(path.constData(), flags);
}

// A guard this user may not write (made by another user before the folder was opened to the group, or by
// an earlier edition with the creator's umask) is replaced by one with the folder's permissions. It is
// replaced while it is read-locked, so nobody holds it meanwhile; whoever waited for it finds it replaced
// once it has it, and takes the new one. 0 or the error.
int sharedFileGuardReplace(const QByteArray& path, mode_t mode, gid_t group,
                           std::chrono::milliseconds timeout)
{
    const int old = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (old < 0)
        return errno == ENOENT ? 0 : errno;
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{old};
    struct stat info = {}, named = {};
    if (::fstat(old, &info) != 0 || !S_ISREG(info.st_mode))
        return EACCES;
    if (const int result = sharedFileGuardLock(old, timeout, F_RDLCK))
        return result;
    if (::lstat(path.constData(), &named) != 0 || named.st_ino != info.st_ino || named.st_dev != info.st_dev)
        return 0; // replaced meanwhile by somebody else
    const QByteArray temporary = path + ".new-" + QByteArray::number(qint64(::gettid()));
    ::unlink(temporary.constData());
    const int fresh = ::open(temporary.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_CREAT | O_EXCL, mode);
    if (fresh < 0)
        return errno;
    ::fchmod(fresh, mode);
    if (::fstat(fresh, &info) == 0 && info.st_gid != group)
        (void)::fchown(fresh, uid_t(-1), group);
    ::close(fresh);
    if (::rename(temporary.constData(), path.constData()) != 0) {
        const int reason = errno;
        ::unlink(temporary.constData());
        return reason;
    }
    return 0;
}

} // namespace

QString SharedFileGuard::guardPath(const QString& guardedFilePath)
{
    return guardedFilePath + QStringLiteral(".guard");
}

SharedFileGuard::SharedFileGuard(const QString& guardedFilePath, std::chrono::milliseconds timeout)
{
    const QByteArray path = QFile::encodeName(guardPath(guardedFilePath));
    const QByteArray folder = QFile::encodeName(QFileInfo(guardedFilePath).absolutePath());
    struct stat folderInfo = {};
    if (::stat(folder.constData(), &folderInfo) != 0) {
        error_ = sharedFileGuardSystemError(folder, errno);
        return;
    }
    const mode_t mode = folderInfo.st_mode & 0666;
    for (int attempt = 0;; ++attempt) {
        // Never through a link: a link planted in a shared folder would have us create or lock another file.
        fd_ = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd_ < 0 && errno == ENOENT)
            fd_ = sharedFileGuardCreate(folder, path, mode, folderInfo.st_gid);
        if (fd_ < 0 && errno == EACCES && attempt < 3) {
            const int replaced = sharedFileGuardReplace(path, mode, folderInfo.st_gid, timeout);
            if (replaced == 0)
                continue;
            errno = replaced;
        }
        if (fd_ < 0) {
            error_ = errno == ETIMEDOUT ? sharedFileGuardHeldError(path, timeout)
                                        : sharedFileGuardSystemError(path, errno);
            return;
        }
        struct stat info = {};
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            error_ = QStringLiteral("%1: the guard is not a regular file").arg(QFile::decodeName(path));
            return;
        }
        // One left narrower by an earlier edition is widened by its owner.
        if (info.st_uid == ::geteuid() && (info.st_mode & 07777) != mode)
            ::fchmod(fd_, mode);
        const int result = sharedFileGuardLock(fd_, timeout);
        if (result != 0) {
            error_ = result == ETIMEDOUT ? sharedFileGuardHeldError(path, timeout)
                                         : sharedFileGuardSystemError(path, result);
            return;
        }
        // A guard removed while this one waited for it (all locks cleared) guards nothing any more: the
        // one now under its name is taken instead.
        struct stat named = {};
        const bool current = ::lstat(path.constData(), &named) == 0 && named.st_dev == info.st_dev &&
                             named.st_ino == info.st_ino;
        if (current || attempt == 3) {
            held_ = true;
            return;
        }
        ::close(fd_);
        fd_ = -1;
    }
}

SharedFileGuard::~SharedFileGuard()
{
    if (fd_ >= 0)
        ::close(fd_); // closing the description releases its lock
}
