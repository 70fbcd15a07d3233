#include "platform/FileSystem.h"

#include "platform/ErrorOut.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

using ErrorOut::fail;

bool existsOrDangling(const QFileInfo& info)
{
    return info.exists() || info.isSymLink();
}

} // namespace

namespace FileSystem {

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
