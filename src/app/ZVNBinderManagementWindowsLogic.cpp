/*
 * Makes the decisions behind the binder and database windows without touching a widget: which
 * binders may be edited, whether a typed name is usable, and what a pressed button means. Most
 * functions turn plain input into a value or an outcome for the caller to act on. Two have lasting
 * effects: one puts a chosen database folder under the expected package name, the other stores a
 * custom location in the preferences.
 */
#include "app/ZVNBinderManagementWindowsLogic.h"

#include "database/ZVNBinderLists.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNLock.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "platform/FileSystem.h"
#include "preferences/ZVNAppsPreferences.h"
#include "rules/AccountRules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// Copies a folder tree; links are not followed nor copied (a package holds none of its own).
bool binderWindowsCopyTree(const QString& source, const QString& target, QString* error)
{
    // A failure here or below returns at once and leaves what was already copied; the caller
    // removes the partial tree. The error pointer is written unchecked, so it must not be null.
    if (!FileSystem::makePath(target)) {
        *error = QStringLiteral("Could not create %1").arg(target);
        return false;
    }
    QDirIterator it(source, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir from(source);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        // The path relative to the source is rebuilt under the target: with source /a/db, the file
        // /a/db/x/y lands at target/x/y.
        const QString copy = QDir(target).filePath(from.relativeFilePath(path));
        if (info.isDir() ? !FileSystem::makePath(copy) : !QFile::copy(path, copy)) {
            *error = QStringLiteral("Could not copy %1").arg(path);
            return false;
        }
    }
    return true;
}

} // namespace

namespace ZVNBinderManagementWindows {

QStringList editableDocumentsNamesForMenu()
{
    QStringList names;
    // One set of locks serves the whole loop, so the names are all judged against the same object.
    auto locks = ZVNLock::locks();
    for (const QString& name : ZVNBinderLists::documentsNamesForMenu())
        if (!locks->isBinderUsedBySomebodyElse(name))
            names << name;
    return names;
}

bool isAcceptedFirstBinderName(const QString& typed)
{
    return isNonBlankString(typed);
}

bool hasPathSeparator(const QString& typed)
{
    return typed.contains(QLatin1Char('/')) || typed.contains(QLatin1Char('\\'));
}

RenameOutcome renameOutcome(const QString& typed, const QString& oldFileName, const QStringList& allNames,
                            QString* novelName)
{
    const QString novel = ZVNDocumentsManager::documentsNameWithoutExtension(typed);
    const QString old = ZVNDocumentsManager::documentsNameWithoutExtension(oldFileName);
    if (novelName)
        *novelName = novel;
    // Comes before the other tests because the binder's own name is normally among the existing
    // ones: keeping "Home" as "Home" must give Unchanged, not NameTaken.
    if (novel == old)
        return RenameOutcome::Unchanged;
    if (novel.isEmpty())
        return RenameOutcome::EmptyName;
    if (hasPathSeparator(novel))
        return RenameOutcome::NameWithSeparator;
    if (allNames.contains(novel))
        return RenameOutcome::NameTaken;
    return RenameOutcome::Rename;
}

QString renameMessageForFileName(const QString& fileName)
{
    return localizedMiscString(QStringLiteral("messageRenameDocument"))
        .arg(ZVNDocumentsManager::documentsNameWithoutExtension(fileName));
}

NewBinderChoice newBinderChoice(const QString& typed, bool importChecked, const QString& selectedTitle)
{
    // A title still selected in the list is ignored once the import box is unticked; an empty
    // title stands for no import.
    return {typed, importChecked ? selectedTitle : QString()};
}

QString databaseNotFoundMessage(const QString& path)
{
    return localizedMiscString(QStringLiteral("databaseNotFoundAtPathMessage")).arg(path);
}

NotFoundAction notFoundActionForTag(int tag)
{
    switch (tag) {
    case 2:
        return NotFoundAction::SelectOtherDatabase;
    case 3:
        return NotFoundAction::ResetSettings;
    // Any tag other than 2 or 3 quits.
    default:
        return NotFoundAction::Quit;
    }
}

bool renameToLegitDatabaseNameGetNewPath(const QString& chosenPath, QString* newPath, QString* error)
{
    QString reason;
    const QFileInfo chosen(chosenPath);
    if (newPath)
        newPath->clear();
    // isDir() follows links, so a link to a folder needs its own test to be refused.
    if (!chosen.isDir() || chosen.isSymLink()) {
        reason = QStringLiteral("Not a database package: %1").arg(chosenPath);
    } else if (chosen.fileName() == databasePackageName()) {
        // Already under the right name: the folder is used where it is and nothing is copied.
        if (newPath)
            *newPath = chosen.absoluteFilePath();
        return true;
    } else {
        const QDir folder = chosen.absoluteDir();
        const QString target = folder.filePath(databasePackageName());
        // The copy grows under a temporary name beside the target, so an interrupted copy never
        // carries the real package name.
        const QString partial = folder.filePath(databasePackageName() + QStringLiteral(".copying"));
        // Leftovers of an earlier attempt go first, since QFile::copy does not overwrite an
        // existing file.
        FileSystem::removeItem(partial);
        if (binderWindowsCopyTree(chosen.absoluteFilePath(), partial, &reason)) {
            // An existing package is moved to the trash only after the copy is complete, so a
            // failed copy leaves it in place. The chosen folder itself is not changed.
            if (QFileInfo::exists(target) && !FileSystem::moveToTrash(target, &reason)) {
                FileSystem::removeItem(partial);
            } else if (!QDir().rename(partial, target)) {
                reason = QStringLiteral("Could not rename %1 to %2").arg(partial, target);
                FileSystem::removeItem(partial);
            } else {
                if (newPath)
                    *newPath = target;
                return true;
            }
        } else {
            FileSystem::removeItem(partial);
        }
    }
    if (error)
        *error = reason;
    return false;
}

bool storePreferencesForCustomLocation(const QString& path)
{
    auto& preferences = ZVNAppsPreferences::sharedAppsPreferences();
    preferences.setCustomDatabaseLocation(path);
    // False means the save failed, though the location has already been set on the shared
    // preferences object.
    return preferences.savePreferencesToDisk();
}

} // namespace ZVNBinderManagementWindows
