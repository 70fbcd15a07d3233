#include "connection/ZVNDownloadedFiles.h"

#include "foundation/DataTreePaths.h"
#include "foundation/PathUtilities.h"
#include "platform/Archive.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1String downloadsStoringPrefix(".zvstoring-");

// Cuts the name to the byte limit, keeping a short extension.
QString downloadsCutName(const QString& name)
{
    if (name.toUtf8().size() <= ZVNDownloadedFiles::maximumNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 && name.size() - dot <= 10 ? name.mid(dot) : QString();
    QString stem = name.left(name.size() - extension.size());
    while (!stem.isEmpty() && (stem + extension).toUtf8().size() > ZVNDownloadedFiles::maximumNameBytes)
        stem.chop(1);
    if (!stem.isEmpty() && stem.back().isHighSurrogate())
        stem.chop(1);
    return stem + extension;
}

// The name with a number before its extension: "a.STA" -> "a-2.STA".
QString downloadsNumberedName(const QString& name, int number)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QStringLiteral("%1-%2").arg(name).arg(number);
    return QStringLiteral("%1-%2%3").arg(name.left(dot)).arg(number).arg(name.mid(dot));
}

// Removes what interrupted stores left in the folder (their writer is gone once a minute passed).
void downloadsRemoveLeftovers(const QString& folder)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QStringList names = QDir(folder).entryList({downloadsStoringPrefix + QLatin1Char('*')},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QFileInfo info(folder + QLatin1Char('/') + name);
        if (info.lastModified().toUTC().secsTo(now) > 60)
            QFile::remove(info.filePath());
    }
}

// Whether the file at the path holds exactly these bytes (a link to a folder or device never does).
bool downloadsHoldsSameBytes(const QString& path, const QByteArray& data)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || info.size() != data.size())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == data;
}

QString downloadsFail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return QString();
}

} // namespace

namespace ZVNDownloadedFiles {

bool isStoringName(const QString& fileName)
{
    return fileName.startsWith(downloadsStoringPrefix) || AtomicFile::isTemporaryName(fileName.toUtf8());
}

QString plainDownloadName(const QString& proposed, const QString& fallback)
{
    QString name = plainLastPathComponent(proposed);
    if (!name.isNull()) {
        for (QChar& c : name) {
            if (c.category() == QChar::Other_Control || c == QLatin1Char(':'))
                c = QLatin1Char('_');
        }
        // A hidden name would be taken for a leftover and never read as a statement. Dots and spaces go
        // together: ". .x" stripped of its dot, then trimmed, would begin with a dot again.
        name = name.trimmed();
        qsizetype lead = 0;
        while (lead < name.size() && (name.at(lead) == QLatin1Char('.') || name.at(lead).isSpace()))
            ++lead;
        name = downloadsCutName(name.mid(lead));
    }
    if (!isPlainFileName(name))
        return fallback;
    return name;
}

QString store(const QByteArray& data, const QString& folder, const QString& proposedName, QString* error,
              NameInUse inUse, bool* kept)
{
    if (kept)
        *kept = false;
    if (folder.isEmpty() || !FileSystem::makePath(folder))
        return downloadsFail(error, QStringLiteral("the folder %1 cannot be made").arg(folder));
    downloadsRemoveLeftovers(folder);
    const QString name = plainDownloadName(
        proposedName, QStringLiteral("download-%1").arg(QDateTime::currentMSecsSinceEpoch()));

    // The whole content first, under a hidden name of its own.
    const QString hidden = folder + QLatin1Char('/') + downloadsStoringPrefix +
                           QString::number(QRandomGenerator::global()->generate64(), 16);
    AtomicFile file(hidden);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return downloadsFail(error, QStringLiteral("%1 cannot be written: %2").arg(name, file.errorString()));

    // Then linked in under a free name: link() never replaces an existing file.
    for (int number = 1; number < 10000; ++number) {
        const QString candidate = number == 1 ? name : downloadsNumberedName(name, number);
        const QString target = folder + QLatin1Char('/') + candidate;
        if (::link(QFile::encodeName(hidden).constData(), QFile::encodeName(target).constData()) == 0) {
            QFile::remove(hidden);
            return target;
        }
        const int linkError = errno;
        if (linkError == EEXIST && inUse == NameInUse::KeepSameBytes && downloadsHoldsSameBytes(target, data)) {
            // The same file served again: what is stored stays as it is.
            QFile::remove(hidden);
            if (kept)
                *kept = true;
            return target;
        }
        if (linkError != EEXIST) {
            const QString reason = QString::fromLocal8Bit(std::strerror(linkError));
            QFile::remove(hidden);
            return downloadsFail(error, QStringLiteral("%1 cannot be stored: %2").arg(candidate, reason));
        }
    }
    QFile::remove(hidden);
    return downloadsFail(error, QStringLiteral("no free name for %1").arg(name));
}

QStringList storeZipMembers(const QByteArray& zipData, const QString& folder, QString* error)
{
    const QString scratchParent = temporaryDownloadsFolderPath();
    QTemporaryDir scratch((scratchParent.isEmpty() ? QDir::tempPath() : scratchParent) +
                          QStringLiteral("/unpack-XXXXXX"));
    if (!scratch.isValid()) {
        downloadsFail(error, QStringLiteral("no temporary folder for unpacking"));
        return {};
    }
    const QString archivePath = scratch.filePath(QStringLiteral("download.zip"));
    QFile archive(archivePath);
    if (!archive.open(QIODevice::WriteOnly) || archive.write(zipData) != zipData.size()) {
        downloadsFail(error, QStringLiteral("the archive cannot be written for unpacking"));
        return {};
    }
    archive.close();
    QString reason;
    const std::optional<QString> unpacked = Archive::extractToNewFolder(archivePath, scratch.path(), &reason);
    if (!unpacked) {
        downloadsFail(error, QStringLiteral("the archive cannot be unpacked: %1").arg(reason));
        return {};
    }
    QStringList members;
    QDirIterator it(*unpacked, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        members << it.next();
    members.sort();
    if (members.isEmpty()) {
        downloadsFail(error, QStringLiteral("the archive holds no file"));
        return {};
    }
    // The archive is one download: when a member cannot be stored, the members stored before it go again
    // (each under a name this call linked in, so nothing that was there before is touched) and the
    // download fails with the member's name and reason.
    QStringList stored;
    for (const QString& member : members) {
        const QString memberName = QFileInfo(member).fileName();
        QFile file(member);
        QString reason;
        const QString path = file.open(QIODevice::ReadOnly)
                                 ? store(file.readAll(), folder, memberName, &reason)
                                 : downloadsFail(&reason, file.errorString());
        if (path.isNull()) {
            for (const QString& done : std::as_const(stored))
                QFile::remove(done);
            downloadsFail(error, QStringLiteral("the archive's member %1 cannot be stored, so none of its %2 "
                                                "members is kept: %3")
                                     .arg(memberName)
                                     .arg(members.size())
                                     .arg(reason));
            return {};
        }
        stored << path;
    }
    return stored;
}

QString storeGunzipped(const QByteArray& gzipData, const QString& folder, const QString& proposedName,
                       QString* error, NameInUse inUse, bool* kept)
{
    if (kept)
        *kept = false;
    const QString scratchParent = temporaryDownloadsFolderPath();
    QTemporaryDir scratch((scratchParent.isEmpty() ? QDir::tempPath() : scratchParent) +
                          QStringLiteral("/gunzip-XXXXXX"));
    if (!scratch.isValid())
        return downloadsFail(error, QStringLiteral("no temporary folder for unpacking"));
    const QString gzipPath = scratch.filePath(QStringLiteral("download.gz"));
    QFile gzip(gzipPath);
    if (!gzip.open(QIODevice::WriteOnly) || gzip.write(gzipData) != gzipData.size())
        return downloadsFail(error, QStringLiteral("the archive cannot be written for unpacking"));
    gzip.close();
    const QString outputPath = scratch.filePath(QStringLiteral("content"));
    QString reason;
    if (!Archive::gunzipFile(gzipPath, outputPath, &reason))
        return downloadsFail(error, QStringLiteral("the archive cannot be unpacked: %1").arg(reason));
    QFile output(outputPath);
    if (!output.open(QIODevice::ReadOnly))
        return downloadsFail(error, QStringLiteral("the unpacked file cannot be read"));
    QString name = proposedName;
    for (const QLatin1String suffix : {QLatin1String(".gz"), QLatin1String(".gzip")}) {
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            name.chop(suffix.size());
    }
    return store(output.readAll(), folder, name, error, inUse, kept);
}

} // namespace ZVNDownloadedFiles
