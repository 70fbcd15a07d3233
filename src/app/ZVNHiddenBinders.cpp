#include "app/ZVNHiddenBinders.h"

#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ZVNHiddenBinders {

namespace {

QString hiddenBindersFileName(const QString& binder)
{
    return binder + QLatin1Char('.') + ZVNDocument::fileExtension();
}

QStringList hiddenBindersNamesIn(const QString& folder)
{
    QStringList names;
    const QFileInfo info(folder);
    if (!info.isDir())
        return names;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.") + ZVNDocument::fileExtension()},
                                                     QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString& file : files)
        names << QFileInfo(file).completeBaseName();
    return names;
}

void hiddenBindersReport(const QString& text)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
        text, "-[ZVNPreferencesWindowController validateBindersHidden]");
}

} // namespace

QList<Row> rowsOnDisk(const QString& packagePath, const QString& hiddenFolder)
{
    QList<Row> rows;
    for (const QString& name : hiddenBindersNamesIn(packagePath))
        rows << Row{name, true};
    for (const QString& name : hiddenBindersNamesIn(hiddenFolder))
        rows << Row{name, false};
    return rows;
}

bool moveWithoutReplacing(const QString& from, const QString& to, QString* error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // One step that refuses an existing target, so a file that appears meanwhile is never replaced.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    int failure = errno;
    if (failure == EINVAL || failure == ENOSYS) {
        // A file system without that rename: a hard link is refused as well when the target exists.
        if (::link(source.constData(), target.constData()) == 0) {
            if (::unlink(source.constData()) == 0)
                return true;
            failure = errno;
            ::unlink(target.constData());
        } else {
            failure = errno;
        }
    }
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(failure));
    return false;
}

Outcome applyVisibility(const QList<Row>& wanted, const QString& packagePath, const QString& hiddenFolder,
                        const QString& currentBinder,
                        const std::function<bool(const QString& binder)>& usedBySomebodyElse)
{
    Outcome outcome;
    const auto fail = [&outcome](const QString& key, const QString& binder,
                                 const QString& reason = QString()) {
        QString line = localizedMiscString(key).arg(binder);
        if (!reason.isEmpty())
            line = line.arg(reason);
        outcome.failures << line;
        hiddenBindersReport(line);
    };
    bool anyToHide = false;
    for (const Row& row : wanted)
        anyToHide = anyToHide || !row.visible;
    if (anyToHide && !QFileInfo(hiddenFolder).isDir() && !FileSystem::makePath(hiddenFolder)) {
        const QString line =
            localizedMiscString(QStringLiteral("hiddenBindersFolderFailed")).arg(hiddenFolder);
        outcome.failures << line;
        hiddenBindersReport(line);
        return outcome;
    }
    for (const Row& row : wanted) {
        const QString shown = QDir(packagePath).filePath(hiddenBindersFileName(row.binder));
        const QString hidden = QDir(hiddenFolder).filePath(hiddenBindersFileName(row.binder));
        const bool inPackage = QFileInfo::exists(shown);
        const bool inHidden = QFileInfo::exists(hidden);
        QString reason;
        if (row.visible) {
            if (inHidden && !inPackage) {
                if (moveWithoutReplacing(hidden, shown, &reason))
                    outcome.moved << row.binder;
                else
                    fail(QStringLiteral("showBinderFailed"), row.binder, reason);
            }
            continue;
        }
        if (!inPackage)
            continue; // hidden already
        if (row.binder == currentBinder)
            fail(QStringLiteral("hideBinderShown"), row.binder);
        else if (inHidden)
            fail(QStringLiteral("hideBinderNameTaken"), row.binder);
        else if (usedBySomebodyElse && usedBySomebodyElse(row.binder))
            fail(QStringLiteral("hideBinderInUse"), row.binder);
        else if (moveWithoutReplacing(shown, hidden, &reason))
            outcome.moved << row.binder;
        else
            fail(QStringLiteral("hideBinderFailed"), row.binder, reason);
    }
    return outcome;
}

} // namespace ZVNHiddenBinders
