#include "foundation/Compression.h"

#include "foundation/DataTreePaths.h"
#include "foundation/DateExtensions.h"
#include "foundation/ErrorFactory.h"
#include "foundation/ErrorLogBridge.h"
#include "platform/Archive.h"
#include "platform/FileSystem.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

constexpr int unzipErrorCode = 170;

void reportUnzipFailure(const QString& reason, const QString& zipPath)
{
    errorLogReport(QStringLiteral("Zolvan error unzipping file:\n%1\nAt path: %2").arg(reason, zipPath));
}

// Extracts into a private folder in `parent`; the folder's path, or a null text with the reason.
QString extractBeside(const QString& zipPath, const QString& parent, QString* reason)
{
    const auto folder = Archive::extractToNewFolder(zipPath, parent, reason);
    return folder ? *folder : QString();
}

QStringList itemPaths(const QString& folder)
{
    QStringList paths;
    for (const QString& name : FileSystem::itemNames(folder))
        paths << folder + QLatin1Char('/') + name;
    return paths;
}

} // namespace

bool unzipFileInPlace(const QString& zipPath)
{
    const QString zip = stringByExpandingTildeInPath(zipPath);
    const QString folder = QFileInfo(zip).absolutePath();
    QString reason;
    const QString extracted = extractBeside(zip, folder, &reason);
    if (extracted.isNull() ||
        !Archive::moveContents(extracted, folder, Archive::ExistingItems::Replace, &reason)) {
        reportUnzipFailure(reason, zip);
        return false;
    }
    if (!FileSystem::removeItem(zip, &reason)) {
        reportUnzipFailure(reason, zip);
        return false;
    }
    return true;
}

bool UnzipFileAtPathToDirectoryPath(const QString& zipPath, const QString& directoryPath)
{
    if (zipPath.isNull() || directoryPath.isNull()) {
        errorLogReport(
            QStringLiteral("Zolvan error: either argument for UnzipFileAtPathToDirectoryPath was nil"));
        return false;
    }
    const QString zip = stringByExpandingTildeInPath(zipPath);
    const QString directory = stringByExpandingTildeInPath(directoryPath);
    if (!FileSystem::makePath(directory)) {
        errorLogReport(
            QStringLiteral("Zolvan error: in UnzipFileAtPathToDirectoryPath could not create out directory"));
        return false;
    }
    QString reason;
    const QString extracted = extractBeside(zip, directory, &reason);
    if (extracted.isNull() ||
        !Archive::moveContents(extracted, directory, Archive::ExistingItems::Keep, &reason)) {
        reportUnzipFailure(reason, zip);
        return false;
    }
    return true;
}

std::optional<QStringList> unzipFileToUnzippedFolder(const QString& zipPath, ZVNError* error)
{
    const QString zip = stringByExpandingTildeInPath(zipPath);
    const QString unzipped = QFileInfo(zip).absolutePath() + QStringLiteral("/unzipped");
    QString reason;
    if (!QFileInfo(unzipped).isDir() && !FileSystem::makePath(unzipped))
        reason = QStringLiteral("could not create the folder \"%1\"").arg(unzipped);
    if (reason.isEmpty()) {
        const QString extracted = extractBeside(zip, unzipped, &reason);
        if (!extracted.isNull() &&
            Archive::moveContents(extracted, unzipped, Archive::ExistingItems::Replace, &reason))
            return itemPaths(unzipped);
    }
    setErrorWithCodeAndDescription(error, unzipErrorCode, reason);
    return std::nullopt;
}

std::optional<QStringList> unzipFileIntoFolderNamedAfterIt(const QString& zipPath, ZVNError* error)
{
    const QString zip = stringByExpandingTildeInPath(zipPath);
    const QFileInfo info(zip);
    const QString parent = info.absolutePath();
    const QString target = parent + QLatin1Char('/') + info.completeBaseName();
    QString reason;
    const QString extracted = extractBeside(zip, parent, &reason);
    if (!extracted.isNull()) {
        // The earlier folder goes only now that its replacement is complete.
        if (FileSystem::removeItem(target, &reason) && QDir().rename(extracted, target)) {
            FileSystem::removeItem(zip);
            return itemPaths(target);
        }
        if (reason.isEmpty())
            reason = QStringLiteral("could not move the unpacked items to \"%1\"").arg(target);
        FileSystem::removeItem(extracted);
    }
    setErrorWithCodeAndDescription(error, unzipErrorCode, reason);
    return std::nullopt;
}

bool gunzipFileAtPath(const QString& path)
{
    const QString file = stringByExpandingTildeInPath(path);
    QString output;
    if (file.endsWith(QLatin1String(".gz")))
        output = file.chopped(3);
    else if (file.endsWith(QLatin1String(".z")))
        output = file.chopped(2);
    else if (file.endsWith(QLatin1String(".tgz")))
        output = file.chopped(4) + QStringLiteral(".tar");
    QString reason = QStringLiteral("unknown suffix -- ignored");
    if (!output.isEmpty() && QFileInfo(output).fileName().size() > 0 &&
        Archive::gunzipFile(file, output, &reason)) {
        if (FileSystem::removeItem(file, &reason))
            return true;
    }
    errorLogReport(QStringLiteral("Zolvan error unzipping file:\n%1\nat path: %2 with status %3")
                       .arg(reason, file)
                       .arg(1));
    return false;
}

bool zipFileAtPath(const QString& path)
{
    const QString item = stringByExpandingTildeInPath(path);
    const QFileInfo info(item);
    const QString zip = info.absolutePath() + QLatin1Char('/') +
                        (info.isDir() ? info.fileName() : info.completeBaseName()) + QStringLiteral(".zip");
    QString reason;
    if (Archive::createZip(item, zip, &reason))
        return true;
    errorLogReport(QStringLiteral("Zolvan error zipping file:\n%1\nAt path: %2").arg(reason, item));
    return false;
}

std::optional<QByteArray> zippedData(const QByteArray& data)
{
    if (data.isEmpty())
        return std::nullopt;
    const QString name =
        QStringLiteral("ZippedData-") +
        zvnDescriptionWithFormat(QDateTime::currentDateTime(), QStringLiteral("yyyyMMddhhmmss"));
    return Archive::zipData(data, name);
}

bool zipFileToPath(const QString& sourcePath, const QString& destinationPath, ZVNError* error)
{
    QString reason;
    if (QFileInfo(destinationPath).isDir())
        reason = QStringLiteral("\"%1\" is a folder").arg(destinationPath);
    else if (Archive::createZip(stringByExpandingTildeInPath(sourcePath),
                                stringByExpandingTildeInPath(destinationPath), &reason))
        return true;
    setErrorWithCodeAndDescription(error, 0, reason);
    return false;
}
