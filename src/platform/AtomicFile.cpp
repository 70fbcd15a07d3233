#include "platform/AtomicFile.h"

#include "platform/FileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

constexpr char kTemporaryMark[] = ".zvsave-";
constexpr int kMarkLength = sizeof(kTemporaryMark) - 1;
constexpr int kRandomLength = 8;
// Room for the mark, the random part and the leading dot within the 255 bytes of a name.
constexpr int kLongestKeptName = 200;
constexpr int kNameAttempts = 16;

bool isAlphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

thread_local AtomicFile::FolderSyncBatch* atomicFileFolderSyncBatch = nullptr;

void atomicFileSyncFolder(const QByteArray& folder)
{
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

// Replacing a file frees its blocks inside the rename: for a file of tens of MB that takes as long as
// writing several MB. A large replaced file is held open across the rename and let go on a thread of its
// own, where its blocks are freed, so that the save does not wait for them.
constexpr off_t kLetGoElsewhereBytes = off_t(4) << 20;

int holdReplacedFile(const QByteArray& target)
{
    // Not followed, not waited for: a link or a pipe in the file's place is left alone.
    const int fd = ::open(target.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 ||
        status.st_size < kLetGoElsewhereBytes) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void letGoElsewhere(int fd)
{
    if (fd < 0)
        return;
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error&) {
        ::close(fd);
    }
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray(slash == 0 ? "/" : ".") : path.left(slash);
}

QByteArray temporaryPathFor(const QByteArray& target)
{
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const qsizetype slash = target.lastIndexOf('/');
    QByteArray path = target.left(slash + 1);
    path += '.';
    path += target.mid(slash + 1).left(kLongestKeptName);
    path += kTemporaryMark;
    for (int i = 0; i < kRandomLength; ++i)
        path += alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))];
    return path;
}

int closeKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
}

} // namespace

AtomicFile::AtomicFile(const QString& path, QObject* parent) : QIODevice(parent), path_(path) {}

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::isTemporaryName(const QByteArray& fileName)
{
    const qsizetype markAt = fileName.size() - kRandomLength - kMarkLength;
    if (markAt < 2 || fileName.front() != '.' || fileName.mid(markAt, kMarkLength) != kTemporaryMark)
        return false;
    for (qsizetype i = markAt + kMarkLength; i < fileName.size(); ++i) {
        if (!isAlphanumeric(fileName.at(i)))
            return false;
    }
    return true;
}

int AtomicFile::removeStaleTemporaries(const QString& folder, int minimumAgeSecs)
{
    DIR* listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing)
        return 0;
    const int folderFd = ::dirfd(listing);
    const time_t now = ::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (!isTemporaryName(QByteArray::fromRawData(entry->d_name, qsizetype(strlen(entry->d_name)))))
            continue;
        const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat opened = {};
        struct stat named = {};
        // A writer holds its lock until its temporary is renamed or removed: a free lock means the
        // writer is gone. The age also spares writers on file systems where locks do not reach.
        const bool stale = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                           now - opened.st_mtime >= minimumAgeSecs && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        // The name must still be the file that was checked (a writer may have renamed it meanwhile).
        if (stale && ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
            ::unlinkat(folderFd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(listing);
    return removed;
}

bool AtomicFile::open(OpenMode mode)
{
    if (isOpen()) {
        setErrorString(QStringLiteral("the file is already open"));
        return false;
    }
    if ((mode & ~(WriteOnly | Text | Unbuffered | Truncate)) != NotOpen || !(mode & WriteOnly)) {
        setErrorString(QStringLiteral("a file is saved in write-only mode"));
        return false;
    }
    writeErrno_ = 0;
    const QFileInfo info(path_);
    QString resolved = info.absoluteFilePath();
    if (info.isSymLink())
        resolved = info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
    target_ = QFile::encodeName(resolved);
    const QByteArray folder = folderOf(target_);
    removeStaleTemporaries(QFile::decodeName(folder));

    struct stat existing = {};
    const bool exists = ::stat(target_.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return failWith(EISDIR);

    fd_ = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    unnamed_ = fd_ >= 0;
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // This file system has no unnamed files: the temporary is named from the start.
        for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
            temporary_ = temporaryPathFor(target_);
            fd_ = ::open(temporary_.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
    }
    if (fd_ < 0) {
        const int reason = errno;
        temporary_.clear();
        return failWith(reason);
    }
    ::flock(fd_, LOCK_EX); // not every file system has locks; the age check then protects the writer
    const QString folderName = QFile::decodeName(folder);
    if (!exists) {
        FileSystem::applyNewFileMode(fd_, folderName);
    } else {
        // Keeps the file's permissions, as far as we may set them; in a folder private to its owner a file
        // left open by an earlier edition is closed as it is saved.
        const bool privateFolder = FileSystem::sharingOfFolder(folderName) == FileSystem::FolderSharing::Private;
        ::fchmod(fd_, existing.st_mode & (privateFolder ? 07700 : 07777));
    }
    QIODevice::open(WriteOnly | Unbuffered);
    return true;
}

qint64 AtomicFile::readData(char*, qint64)
{
    return -1;
}

qint64 AtomicFile::writeData(const char* data, qint64 size)
{
    if (fd_ < 0 || writeErrno_ != 0)
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t count = ::write(fd_, data + done, size_t(size - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            writeErrno_ = count < 0 ? errno : EIO;
            setErrorString(qt_error_string(writeErrno_));
            return -1;
        }
        done += count;
    }
    // Large files are handed to the disk as they are written, so that commit() waits only for the rest.
    notHandedOver_ += done;
    notSynced_ += done;
    if (notHandedOver_ >= kHandOverBytes) {
        ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE); // only starts the writing; a hint
        notHandedOver_ = 0;
    }
    return done;
}

void AtomicFile::syncWrittenIfMany()
{
    if (fd_ < 0 || writeErrno_ != 0 || notSynced_ < kHandOverBytes)
        return;
    if (::fdatasync(fd_) != 0) {
        writeErrno_ = errno;
        setErrorString(qt_error_string(writeErrno_));
        return;
    }
    notSynced_ = 0;
}

bool AtomicFile::seek(qint64 position)
{
    if (fd_ < 0 || ::lseek(fd_, off_t(position), SEEK_SET) < 0)
        return false;
    return QIODevice::seek(position);
}

qint64 AtomicFile::size() const
{
    struct stat status = {};
    return fd_ >= 0 && ::fstat(fd_, &status) == 0 ? qint64(status.st_size) : 0;
}

bool AtomicFile::commit()
{
    if (!isOpen() || fd_ < 0) {
        setErrorString(QStringLiteral("the file is not open for saving"));
        return false;
    }
    if (writeErrno_ != 0)
        return failWith(writeErrno_);
    // Data reaches the disk before the name does: a crash after the rename never shows an empty file.
    if (::fsync(fd_) != 0)
        return failWith(errno);
    if (unnamed_) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
        int result = -1;
        for (int attempt = 0; attempt < kNameAttempts && result != 0; ++attempt) {
            temporary_ = temporaryPathFor(target_);
            result =
                ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temporary_.constData(), AT_SYMLINK_FOLLOW);
            if (result != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
                result = ::linkat(fd_, "", AT_FDCWD, temporary_.constData(), AT_EMPTY_PATH);
            if (result != 0 && errno != EEXIST)
                break;
        }
        if (result != 0) {
            temporary_.clear();
            return failWith(errno);
        }
    }
    const int replaced = holdReplacedFile(target_);
    if (::rename(temporary_.constData(), target_.constData()) != 0) {
        const int failure = errno;
        if (replaced >= 0)
            ::close(replaced);
        return failWith(failure);
    }
    temporary_.clear();
    // The rename is only durable once the folder is.
    const QByteArray folder = folderOf(target_);
    if (atomicFileFolderSyncBatch) {
        if (!atomicFileFolderSyncBatch->folders_.contains(folder))
            atomicFileFolderSyncBatch->folders_.append(folder);
    } else {
        atomicFileSyncFolder(folder);
    }
    // After the folder's sync, which would otherwise wait for the freeing.
    letGoElsewhere(replaced);
    ::close(fd_);
    fd_ = -1;
    QIODevice::close();
    return true;
}

void AtomicFile::cancelWriting()
{
    discard();
}

bool AtomicFile::failWith(int errorNumber)
{
    discard();
    setErrorString(qt_error_string(errorNumber));
    return false;
}

void AtomicFile::discard()
{
    if (fd_ >= 0) {
        if (!temporary_.isEmpty())
            ::unlink(temporary_.constData());
        closeKeepingErrno(fd_);
        fd_ = -1;
    }
    temporary_.clear();
    if (isOpen())
        QIODevice::close();
}

AtomicFile::FolderSyncBatch::FolderSyncBatch() : outer_(atomicFileFolderSyncBatch)
{
    atomicFileFolderSyncBatch = this;
}

AtomicFile::FolderSyncBatch::~FolderSyncBatch()
{
    atomicFileFolderSyncBatch = outer_;
    for (const QByteArray& folder : std::as_const(folders_))
        atomicFileSyncFolder(folder);
}
