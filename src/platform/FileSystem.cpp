#include "platform/FileSystem.h"

#include "platform/ErrorOut.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ErrorOut::fail;

FileSystem::FolderSharing fileModesSharing(const struct stat& folder)
{
    if ((folder.st_mode & 077) == 0)
        return FileSystem::FolderSharing::Private;
    if ((folder.st_mode & S_IWGRP) && !(folder.st_mode & S_IWOTH))
        return FileSystem::FolderSharing::Group;
    return FileSystem::FolderSharing::Ordinary;
}

bool fileModesStat(const QString& folder, struct stat* info)
{
    return ::stat(QFile::encodeName(folder).constData(), info) == 0 && S_ISDIR(info->st_mode);
}

std::optional<mode_t> fileModesForFile(const struct stat& folder)
{
    switch (fileModesSharing(folder)) {
    case FileSystem::FolderSharing::Private:
        return mode_t(0600);
    case FileSystem::FolderSharing::Group:
        return mode_t(0600 | (folder.st_mode & 0060));
    case FileSystem::FolderSharing::Ordinary:
        break;
    }
    return std::nullopt;
}

std::optional<mode_t> fileModesForFolder(const struct stat& folder)
{
    switch (fileModesSharing(folder)) {
    case FileSystem::FolderSharing::Private:
        return mode_t(0700);
    case FileSystem::FolderSharing::Group:
        return mode_t(0700 | (folder.st_mode & (0070 | S_ISGID)));
    case FileSystem::FolderSharing::Ordinary:
        break;
    }
    return std::nullopt;
}

// One new folder in `parent` with the mode its rule gives (the umask cannot narrow it, nor widen it).
// 0 or the error; a folder already there counts as made unless `mustBeNew`.
int fileModesMakeFolder(const QByteArray& path, const struct stat& parent, std::optional<mode_t> mode,
                        bool mustBeNew = false)
{
    if (!mode)
        mode = fileModesForFolder(parent);
    if (::mkdir(path.constData(), mode ? *mode : 0777) != 0) {
        const int reason = errno;
        if (mustBeNew)
            return reason;
        struct stat existing = {};
        return reason == EEXIST && ::stat(path.constData(), &existing) == 0 && S_ISDIR(existing.st_mode) ? 0
                                                                                                          : reason;
    }
    if (mode) {
        if (fileModesSharing(parent) == FileSystem::FolderSharing::Group)
            (void)::lchown(path.constData(), uid_t(-1), parent.st_gid); // where the creator may
        ::chmod(path.constData(), *mode);
    }
    return 0;
}

// Removes the group and others bits of one item below a tree being closed, when it is this user's regular
// file or folder; true when it was changed.
bool fileModesRestrictItem(const QByteArray& path)
{
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) ||
        info.st_uid != ::geteuid() || (info.st_mode & 077) == 0)
        return false;
    // Only what is still the item that was looked at is changed; a link put there meanwhile is refused.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat opened = {};
    const bool changed = ::fstat(fd, &opened) == 0 && opened.st_ino == info.st_ino &&
                         opened.st_dev == info.st_dev && ::fchmod(fd, opened.st_mode & 07700) == 0;
    ::close(fd);
    return changed;
}

bool existsOrDangling(const QFileInfo& info)
{
    return info.exists() || info.isSymLink();
}

} // namespace

namespace FileSystem {

FolderSharing sharingOfFolder(const QString& folder)
{
    struct stat info = {};
    return fileModesStat(folder, &info) ? fileModesSharing(info) : FolderSharing::Ordinary;
}

void applyNewFileMode(int fd, const QString& folder)
{
    struct stat info = {};
    if (fd < 0 || !fileModesStat(folder, &info))
        return;
    if (const std::optional<mode_t> mode = fileModesForFile(info))
        ::fchmod(fd, *mode);
    struct stat file = {};
    if (fileModesSharing(info) == FolderSharing::Group && ::fstat(fd, &file) == 0 &&
        file.st_gid != info.st_gid)
        (void)::fchown(fd, uid_t(-1), info.st_gid); // where the creator may; else the folder's own rule
}

bool makePath(const QString& path, QString* error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("no folder named"));
    const QString cleaned = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    QString existing = cleaned;
    struct stat info = {};
    while (::stat(QFile::encodeName(existing).constData(), &info) != 0) {
        if (errno != ENOENT || existing == QLatin1String("/"))
            return fail(error, QStringLiteral("%1: %2").arg(existing, qt_error_string(errno)));
        missing.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).absolutePath();
    }
    for (const QString& name : std::as_const(missing)) {
        if (!S_ISDIR(info.st_mode))
            return fail(error, QStringLiteral("%1: an item that is not a folder is in the way").arg(existing));
        existing = existing == QLatin1String("/") ? existing + name : existing + QLatin1Char('/') + name;
        const QByteArray native = QFile::encodeName(existing);
        if (const int reason = fileModesMakeFolder(native, info, std::nullopt))
            return fail(error, QStringLiteral("%1: %2").arg(existing, qt_error_string(reason)));
        if (::stat(native.constData(), &info) != 0)
            return fail(error, QStringLiteral("%1: %2").arg(existing, qt_error_string(errno)));
    }
    if (!S_ISDIR(info.st_mode))
        return fail(error, QStringLiteral("%1: an item that is not a folder is in the way").arg(existing));
    return true;
}

bool makeFolder(const QString& path, QString* error)
{
    const QString cleaned = QDir::cleanPath(QDir(path).absolutePath());
    const QString parent = QFileInfo(cleaned).absolutePath();
    struct stat parentInfo = {};
    if (!fileModesStat(parent, &parentInfo))
        return fail(error, QStringLiteral("%1: no such folder").arg(parent));
    if (const int reason = fileModesMakeFolder(QFile::encodeName(cleaned), parentInfo, std::nullopt, true))
        return fail(error, QStringLiteral("%1: %2").arg(cleaned, qt_error_string(reason)));
    return true;
}

bool makePrivateFolder(const QString& path, QString* error)
{
    const QString cleaned = QDir::cleanPath(QDir(path).absolutePath());
    const QString parent = QFileInfo(cleaned).absolutePath();
    if (!makePath(parent, error))
        return false;
    struct stat parentInfo = {};
    if (!fileModesStat(parent, &parentInfo))
        return fail(error, QStringLiteral("%1: %2").arg(parent, qt_error_string(errno)));
    const std::optional<mode_t> mode =
        fileModesSharing(parentInfo) == FolderSharing::Group ? std::nullopt : std::optional<mode_t>(0700);
    if (const int reason = fileModesMakeFolder(QFile::encodeName(cleaned), parentInfo, mode))
        return fail(error, QStringLiteral("%1: %2").arg(cleaned, qt_error_string(reason)));
    return true;
}

int restrictTreeToOwner(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat info = {};
    if (::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        ::chmod(native.constData(), info.st_mode & 07700) != 0)
        return -1;
    int changed = 0;
    // The walk never follows links; the root was changed above.
    QDirIterator items(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (items.hasNext())
        changed += fileModesRestrictItem(QFile::encodeName(items.next())) ? 1 : 0;
    return changed;
}

bool moveToTrash(const QString& path, QString* error)
{
    QFile item(path);
    if (!existsOrDangling(QFileInfo(path)))
        return fail(error, QStringLiteral("\"%1\" does not exist").arg(path));
    if (!item.moveToTrash())
        return fail(error, item.errorString().isEmpty()
                               ? QStringLiteral("no Trash is available for this item")
                               : item.errorString());
    return true;
}

bool removeItem(const QString& path, QString* error)
{
    const QFileInfo info(path);
    if (!existsOrDangling(info))
        return true;
    if (info.isDir() && !info.isSymLink()) {
        if (!QDir(path).removeRecursively())
            return fail(error, QStringLiteral("could not delete every item of \"%1\"").arg(path));
        return true;
    }
    QFile file(path);
    if (!file.remove())
        return fail(error, file.errorString());
    return true;
}

bool moveIntoFolder(const QString& path, const QString& folder, QString* error)
{
    const QFileInfo info(path);
    if (!existsOrDangling(info))
        return fail(error, QStringLiteral("\"%1\" does not exist").arg(path));
    const QString target = QDir(folder).filePath(info.fileName());
    // rename(2) would silently replace an item of that name: the move must never overwrite.
    if (existsOrDangling(QFileInfo(target)))
        return fail(error, QStringLiteral("\"%1\" exists already").arg(target));
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    if (errno != EXDEV)
        return fail(error, QString::fromLocal8Bit(std::strerror(errno)));
    // Another file system: copy a plain file, then delete the original.
    if (info.isDir())
        return fail(error, QStringLiteral("cannot move a folder to another disk"));
    if (!QFile::copy(path, target))
        return fail(error, QStringLiteral("could not copy \"%1\" to \"%2\"").arg(path, target));
    if (!QFile::remove(path))
        return fail(error, QStringLiteral("copied, but could not delete \"%1\"").arg(path));
    return true;
}

QStringList itemNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QString firstCaseInsensitiveItemFound(const QString& name, const QStringList& names)
{
    const QString wanted = name.toLower();
    for (const QString& candidate : names) {
        if (candidate.toLower() == wanted)
            return candidate;
    }
    return QString();
}

CaseLookup lookUpIgnoringCase(const QString& path)
{
    CaseLookup lookup;
    lookup.foundPath = path;
    const QFileInfo info(path);
    if (existsOrDangling(info)) {
        lookup.exists = true;
        lookup.isDirectory = info.isDir();
        return lookup;
    }
    const QString parent = info.path();
    const QString found = firstCaseInsensitiveItemFound(info.fileName(), itemNames(parent));
    if (found.isNull())
        return lookup;
    lookup.exists = true;
    lookup.wrongCase = true;
    lookup.foundPath = QDir(parent).filePath(found);
    lookup.isDirectory = QFileInfo(lookup.foundPath).isDir();
    return lookup;
}

QString moveUnreadableAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".unreadable-%1-%2").arg(stamp).arg(n);
    return QFile::rename(path, aside) ? aside : QString();
}

} // namespace FileSystem
