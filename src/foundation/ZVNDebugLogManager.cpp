#include "foundation/ZVNDebugLogManager.h"

#include <QFile>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the log for appending (or emptied), as a regular file of mode 0600 that is no link.
int debugLogOpen(const QString& path, bool truncate)
{
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0600);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

ZVNDebugLogManager& ZVNDebugLogManager::sharedDebugLogManager()
{
    static ZVNDebugLogManager manager;
    return manager;
}

QString ZVNDebugLogManager::switchedFilePath()
{
    const QString fromSwitch = qEnvironmentVariable(switchVariable());
    return fromSwitch.isEmpty() ? QString() : fromSwitch;
}

void ZVNDebugLogManager::addToFileLog(const QString& text, const void* caller)
{
    Q_UNUSED(caller);
    const QString path = switchedFilePath();
    if (path.isNull())
        return;
    const int fd = debugLogOpen(path, false);
    if (fd < 0)
        return;
    const QByteArray bytes = text.toUtf8() + '\n';
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
    fileLog_ += text + QLatin1Char('\n');
}

void ZVNDebugLogManager::clearZolvanDebugLog()
{
    fileLog_ = QStringLiteral("");
    setZolvanDebugLogPath(QString());
    const QString path = switchedFilePath();
    if (path.isNull())
        return;
    const int fd = debugLogOpen(path, true);
    if (fd >= 0)
        ::close(fd);
}

void ZVNDebugLogManager::setZolvanDebugLogPath(const QString& path)
{
    zolVanDebugLogPath_ = path;
}

void logEmptyImplementation(const char* operation, const char* className)
{
    qWarning("\n\nZolvan\nMethod <%s> in class <%s> has not been implemented but called\n\n", operation,
             className);
}
