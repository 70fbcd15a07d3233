// The repair steps of the data tree. Every step moves items; only empty folders and byte-identical copies of
// items already at their target are removed. What cannot be placed is set aside in the folder of unplaced
// files and written to the error log, so no file of the user is lost whatever the tree looked like.
#include "database/ZVNDataTreeCheck.h"

#include "foundation/DataTreeLinks.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DateExtensions.h"
#include "foundation/ErrorFactory.h"
#include "foundation/ErrorLogBridge.h"
#include "foundation/PathUtilities.h"
#include "model/MyAccountBankTables.h"
#include "platform/FileSystem.h"
#include "rules/AccountRules.h"
#include "rules/ZVNClearingsManager.h"
#include "statements/DownloadedFileAccounts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

enum class DataTreeMove { Moved, TargetExists, Failed };

QString dataTreeParentPath(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

QString dataTreeName(const QString& path)
{
    return QFileInfo(path).fileName();
}

bool dataTreeIsFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// A file of its own: a link is never taken for the file it points to (a copy "identical" to what lies
// outside the database is no copy of the user's file).
bool dataTreeIsPlainFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

bool dataTreeExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QStringList dataTreeItems(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

ZVNError dataTreePlatformError(const QString& description)
{
    return errorWithCodeAndDescription(0, description);
}

void dataTreeSetError(ZVNError* error, const ZVNError& value)
{
    if (error)
        *error = value;
}

// A rename that never replaces anything: an existing target is reported, not overwritten.
DataTreeMove dataTreeMoveItem(const QString& from, const QString& to, ZVNError* error = nullptr)
{
    if (dataTreeExists(to)) {
        dataTreeSetError(error, dataTreePlatformError(QStringLiteral("%1 exists already.").arg(to)));
        return DataTreeMove::TargetExists;
    }
    if (QDir().rename(from, to))
        return DataTreeMove::Moved;
    dataTreeSetError(error,
                     dataTreePlatformError(QStringLiteral("%1 could not be moved to %2.").arg(from, to)));
    return DataTreeMove::Failed;
}

bool dataTreeSameFileContents(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) ||
        !second.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 chunk = 1 << 16;
    while (!first.atEnd()) {
        if (first.read(chunk) != second.read(chunk))
            return false;
    }
    return second.atEnd();
}

// A folder name read from outside the tree's own rules is used only when it is one plain component.
bool dataTreeIsSafeName(const QString& name)
{
    return isPlainFileName(name) && name != QLatin1String(".") && name != QLatin1String("..");
}

// A bank code that may name a folder: one of the codes the check accepts, nothing else.
bool dataTreeIsKnownBankCode(const QString& code)
{
    return !code.isEmpty() && dataTreeIsSafeName(code) && dataTreeKnownBankCodes().contains(code);
}

// A validated IBAN as a folder name: blanks removed, upper case; a null text for anything else.
QString dataTreeIBANFolderName(const QString& text)
{
    const QString iban = QString(text).remove(QLatin1Char(' ')).toUpper();
    return !iban.isEmpty() && isValidIBAN(iban) && dataTreeIsSafeName(iban) ? iban : QString();
}

// The bank code of a Swiss IBAN among the known codes, else a null text.
QString dataTreeKnownBankOfSwissIBAN(const QString& iban)
{
    if (!isSwissIBAN(iban))
        return QString();
    const QString code = MyAccountBankTables::bankShortForIBAN(iban);
    return dataTreeIsKnownBankCode(code) ? code : QString();
}

// Moves the item into the folder of unplaced files, keeping where it came from below the database (a
// numbered name when that place is taken). Written to the error log either way.
bool dataTreeSetAside(const QString& path, const QString& reason, ZVNError* error = nullptr)
{
    static const QString context = QStringLiteral("-[ZVNDataTreeCheck setAside:]");
    const QString unplaced = unplacedFilesFolderPath();
    const QString database = QDir::cleanPath(currentDatabasePath());
    QString relativeParent = QDir(database).relativeFilePath(dataTreeParentPath(path));
    if (relativeParent.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relativeParent))
        relativeParent = QString();
    const QString targetFolder =
        unplaced.isNull() ? QString()
                          : (relativeParent.isEmpty() || relativeParent == QLatin1String(".")
                                 ? unplaced
                                 : ensureDirectoryInDatabase(unplaced + QLatin1Char('/') + relativeParent));
    if (targetFolder.isNull()) {
        errorLogReport(
            QStringLiteral("The data-tree repair could not place %1 (%2) and could not set it aside; "
                           "it was left where it is.")
                .arg(path, reason),
            context);
        dataTreeSetError(error,
                         dataTreePlatformError(QStringLiteral("%1 could not be set aside.").arg(path)));
        return false;
    }
    const QString name = uniqueFileNameInFolder(dataTreeName(path), targetFolder);
    const QString target = targetFolder + QLatin1Char('/') + name;
    if (dataTreeMoveItem(path, target, error) != DataTreeMove::Moved) {
        errorLogReport(
            QStringLiteral("The data-tree repair could not place %1 (%2) and could not set it aside; "
                           "it was left where it is.")
                .arg(path, reason),
            context);
        return false;
    }
    errorLogReport(QStringLiteral("The data-tree repair could not place %1 (%2); it was kept as %3.")
                       .arg(path, reason, target),
                   context);
    return true;
}

// Moves everything of `source` into the folder `target` (which exists), level by level: a name the target
// lacks is moved, folders of the same name are merged, an identical file is dropped as a copy, a different
// one is set aside. The source is removed when nothing is left in it. True when the source is gone.
bool dataTreeMergeInto(const QString& source, const QString& target, ZVNError* error = nullptr)
{
    for (const QString& name : dataTreeItems(source)) {
        const QString from = source + QLatin1Char('/') + name;
        const QString to = target + QLatin1Char('/') + name;
        if (!dataTreeExists(to)) {
            if (dataTreeMoveItem(from, to, error) != DataTreeMove::Moved)
                dataTreeSetAside(from, QStringLiteral("it could not be moved to %1").arg(to), error);
        } else if (dataTreeIsFolder(from) && dataTreeIsFolder(to)) {
            dataTreeMergeInto(from, to, error);
        } else if (dataTreeIsPlainFile(from) && dataTreeIsPlainFile(to) &&
                   dataTreeSameFileContents(from, to)) {
            if (!QFile::remove(from))
                dataTreeSetError(error,
                                 dataTreePlatformError(QStringLiteral("%1 could not be deleted.").arg(from)));
        } else {
            dataTreeSetAside(from, QStringLiteral("%1 holds another item of that name").arg(target), error);
        }
    }
    return QDir().rmdir(source) || !dataTreeExists(source);
}

// Moves the folder to `target`, or merges it into an existing folder there.
bool dataTreeMoveOrMerge(const QString& folder, const QString& target, ZVNError* error = nullptr)
{
    if (!dataTreeExists(target))
        return dataTreeMoveItem(folder, target, error) == DataTreeMove::Moved;
    if (!dataTreeIsFolder(target)) {
        dataTreeSetError(error, dataTreePlatformError(QStringLiteral("%1 is no folder.").arg(target)));
        return false;
    }
    return dataTreeMergeInto(folder, target, error);
}

void dataTreeRecord(DataTreeRepairErrors* errors, const QString& kind, const ZVNError& error)
{
    errors->insert(kind, error);
}

// Creates a top folder; an item of that name that is no folder is set aside first.
void dataTreeCreateTopFolder(const QString& name, const QString& kind, DataTreeRepairErrors* errors)
{
    const QString path = currentDatabasePath() + QLatin1Char('/') + name;
    if (dataTreeExists(path) && !dataTreeIsFolder(path))
        dataTreeSetAside(path, QStringLiteral("the folder %1 belongs at its place").arg(name));
    if (!FileSystem::makePath(path) && !dataTreeIsFolder(path))
        dataTreeRecord(
            errors, kind,
            dataTreePlatformError(QStringLiteral("The folder %1 could not be created.").arg(path)));
}

void dataTreeRepairAccountDirectoryAtTop(const QString& folder)
{
    if (dataTreeItems(folder).isEmpty()) {
        QDir().rmdir(folder);
        return;
    }
    const QString iban = dataTreeIBANFolderName(dataTreeName(folder));
    const QString bank = dataTreeKnownBankOfSwissIBAN(iban);
    if (iban.isNull() || bank.isNull()) {
        dataTreeSetAside(folder, QStringLiteral("no bank known to the program has the account %1").arg(iban));
        return;
    }
    const QString bankFolder = dataTreeParentPath(folder) + QLatin1Char('/') + bank;
    if (!dataTreeIsFolder(bankFolder) && !FileSystem::makePath(bankFolder))
        return;
    dataTreeMoveOrMerge(folder, bankFolder + QLatin1Char('/') + iban);
}

} // namespace

QString unplacedFilesFolderPath()
{
    return ensureDirectoryInDatabase(currentDatabasePath() + QStringLiteral("/Unplaced_Files"));
}

bool isInDownloadsFolder(const QString& path)
{
    return QDir::cleanPath(path).startsWith(QDir::cleanPath(downloadsFolderPath()) + QLatin1Char('/'));
}

bool renameViaTemporaryName(const QString& item, const QString& target, ZVNError* error)
{
    const QString stamp =
        zvnDescriptionWithFormat(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd HH-mm-ss-SSS"));
    const QString temporary = dataTreeParentPath(target) + QLatin1Char('/') +
                              uniqueFileNameInFolder(stamp, dataTreeParentPath(target));
    if (dataTreeMoveItem(item, temporary, error) != DataTreeMove::Moved)
        return false;
    return dataTreeMoveItem(temporary, target, error) == DataTreeMove::Moved;
}

void fixFolderNameCase(const QString& expectedPath, const QString& foundPath, const QString& kind,
                       DataTreeRepairErrors* errors)
{
    if (foundPath.isEmpty()) {
        dataTreeRecord(
            errors, kind,
            errorWithCodeAndDescription(
                1000, QStringLiteral("Directory %1 not found in database").arg(dataTreeName(expectedPath))));
        return;
    }
    ZVNError error;
    bool done = false;
    if (dataTreeExists(expectedPath)) {
        // Both spellings exist side by side (letter case counts here): one folder is made of the two.
        done = dataTreeMoveOrMerge(foundPath, expectedPath, &error);
    } else if (dataTreeName(expectedPath).compare(dataTreeName(foundPath), Qt::CaseInsensitive) == 0) {
        done = renameViaTemporaryName(foundPath, expectedPath, &error);
    } else {
        done = dataTreeMoveItem(foundPath, expectedPath, &error) == DataTreeMove::Moved;
    }
    if (!done)
        dataTreeRecord(
            errors, kind,
            error.isNull()
                ? errorWithCodeAndDescription(
                      1001, QStringLiteral("Directory %1 could not be renamed").arg(dataTreeName(foundPath)))
                : error);
}

bool mergeDeprecatedBankFolder(const QString& folder, ZVNError* error)
{
    const QString name = folder.isEmpty() ? QString() : dataTreeName(folder);
    if (name.isEmpty()) {
        dataTreeSetError(error,
                         errorWithCodeAndDescription(
                             1004, QStringLiteral("Deprecated bank directory unknown could not be renamed")));
        return false;
    }
    if (!deprecatedBankCodes().contains(name)) {
        dataTreeSetError(
            error, errorWithCodeAndDescription(
                       1005, QStringLiteral("Deprecated bank directory %1 could not be renamed").arg(name)));
        return false;
    }
    const QString current = dataTreeParentPath(folder) + QLatin1Char('/') + currentBankCode(name);
    ZVNError failure;
    if (dataTreeMoveOrMerge(folder, current, &failure))
        return true;
    dataTreeSetError(
        error,
        failure.isNull()
            ? errorWithCodeAndDescription(
                  1006,
                  QStringLiteral("Items could not be moved from Deprecated bank directory %1").arg(name))
            : failure);
    return false;
}

bool mergeFolderIntoSibling(const QString& folder, const QString& bankCode, const QStringList& names)
{
    if (!dataTreeIsKnownBankCode(bankCode))
        return false;
    const QString sibling = dataTreeParentPath(folder) + QLatin1Char('/') + bankCode;
    if (!dataTreeIsFolder(sibling) && !FileSystem::makePath(sibling))
        return false;
    bool done = true;
    for (const QString& name : names) {
        const QString iban = dataTreeIBANFolderName(name);
        if (iban.isNull())
            continue;
        done =
            dataTreeMoveOrMerge(folder + QLatin1Char('/') + name, sibling + QLatin1Char('/') + iban) && done;
    }
    return done;
}

bool placeStrayFile(const QString& path, ZVNError* error)
{
    // A link is not read to find its account: it is set aside as it is, and what it points to stays.
    if (QFileInfo(path).isSymLink())
        return dataTreeSetAside(path, QStringLiteral("it is a link"), error);
    const bool inDownloads = isInDownloadsFolder(path);
    const QString iban =
        dataTreeIBANFolderName(inDownloads ? ibanOfStatementFile(path) : ibanInEDocumentPDF(path));
    const QString bank =
        iban.isNull() ? QString()
                      : ZVNClearingsManager::sharedClearingsManager().bankNameShortForIbanAsDirectory(iban);
    if (iban.isNull() || !dataTreeIsKnownBankCode(bank))
        return dataTreeSetAside(
            path,
            iban.isNull() ? QStringLiteral("no account could be read from it")
                          : QStringLiteral("no bank known to the program has the account %1").arg(iban),
            error);
    const QString root = inDownloads ? downloadsFolderPath()
                                     : currentDatabasePath() + QLatin1Char('/') + eDocumentsFolderName();
    const QString bankFolder = root + QLatin1Char('/') + bank;
    const QString name = dataTreeName(path);
    QString source = path;
    // A file that itself stands where its bank folder belongs (a statement saved as "Downloads/UBS") steps
    // aside under a temporary name first.
    if (QDir::cleanPath(source) == QDir::cleanPath(bankFolder)) {
        source = dataTreeParentPath(path) + QLatin1Char('/') +
                 uniqueFileNameInFolder(name + QStringLiteral(".placing"), dataTreeParentPath(path));
        if (dataTreeMoveItem(path, source, error) != DataTreeMove::Moved)
            return false;
    }
    const QString folder = ensureDirectoryInDatabase(bankFolder + QLatin1Char('/') + iban);
    if (folder.isNull()) {
        dataTreeSetError(
            error, dataTreePlatformError(QStringLiteral("The folder for %1 could not be made.").arg(path)));
        return false;
    }
    const QString target = folder + QLatin1Char('/') + name;
    if (QDir::cleanPath(target) == QDir::cleanPath(source))
        return true;
    if (dataTreeExists(target)) {
        if (dataTreeIsPlainFile(target) && dataTreeSameFileContents(source, target)) {
            if (QFile::remove(source))
                return true;
            dataTreeSetError(error,
                             dataTreePlatformError(QStringLiteral("%1 could not be deleted.").arg(source)));
            return false;
        }
        return dataTreeSetAside(source, QStringLiteral("%1 holds another item of that name").arg(folder),
                                error);
    }
    return dataTreeMoveItem(source, target, error) == DataTreeMove::Moved;
}

bool moveAccountFoldersToTheirBanks(const QString& folder, ZVNError* error)
{
    if (!dataTreeIsFolder(folder))
        return placeStrayFile(folder, error);
    const QString ownName = dataTreeName(folder);
    QMap<QString, QStringList> groups;
    for (const QString& name : dataTreeItems(folder)) {
        const QString path = folder + QLatin1Char('/') + name;
        if (!dataTreeIsFolder(path))
            continue;
        const QString bank = dataTreeKnownBankOfSwissIBAN(dataTreeIBANFolderName(name));
        if (!bank.isNull() && bank != ownName)
            groups[bank].append(name);
    }
    bool done = true;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        done = mergeFolderIntoSibling(folder, it.key(), it.value()) && done;
    // What no bank took: files are filed by the account read from them, anything else is set aside.
    for (const QString& name : dataTreeItems(folder)) {
        const QString path = folder + QLatin1Char('/') + name;
        if (QFileInfo(path).isFile())
            placeStrayFile(path);
        else
            dataTreeSetAside(path,
                             QStringLiteral("%1 is no folder of a bank known to the program").arg(folder));
    }
    if ((!QDir().rmdir(folder) && dataTreeExists(folder)) || !done) {
        dataTreeSetError(
            error, errorWithCodeAndDescription(
                       1009, QStringLiteral("Wrong bank directory %1 could not be fixed").arg(ownName)));
        return false;
    }
    return true;
}

bool fixAccountFolder(const QString& folder, ZVNError* error)
{
    const QString bank = dataTreeName(dataTreeParentPath(folder));
    QString iban = dataTreeIBANFolderName(myIBANForAccount(dataTreeName(folder), bank));
    if (iban.isNull())
        iban = dataTreeIBANFolderName(ibanFromAccountFolderFiles(folder));
    if (iban.isNull())
        return dataTreeSetAside(folder, QStringLiteral("no account could be found for it"), error);
    ZVNError failure;
    if (dataTreeMoveOrMerge(folder, dataTreeParentPath(folder) + QLatin1Char('/') + iban, &failure))
        return true;
    dataTreeSetError(error,
                     errorWithCodeAndDescription(
                         1007, QStringLiteral("Account directory %1 could not be renamed").arg(folder)));
    return false;
}

namespace {

// One pass over a list of problems; every problem is attempted, failures are recorded by kind.
void dataTreeRepairPass(const QList<DataTreeProblem>& problems, DataTreeRepairErrors& errors)
{
    namespace Kind = DataTreeProblemKind;
    for (const DataTreeProblem& problem : problems) {
        const QString& kind = problem.kind;
        ZVNError error;
        if (kind == Kind::downloadsDirectoryDoesNotExist()) {
            dataTreeCreateTopFolder(downloadsFolderName(), kind, &errors);
        } else if (kind == Kind::eDocumentsDirectoryDoesNotExist()) {
            dataTreeCreateTopFolder(eDocumentsFolderName(), kind, &errors);
        } else if (kind == Kind::downloadsDirectoryIsWrongCase()) {
            fixFolderNameCase(currentDatabasePath() + QLatin1Char('/') + downloadsFolderName(), problem.path,
                              kind, &errors);
        } else if (kind == Kind::eDocumentsDirectoryIsWrongCase()) {
            fixFolderNameCase(currentDatabasePath() + QLatin1Char('/') + eDocumentsFolderName(), problem.path,
                              kind, &errors);
        } else if (kind == Kind::bankDirectoryIsWrongCase()) {
            if (problem.path.isEmpty())
                dataTreeRecord(&errors, kind,
                               errorWithCodeAndDescription(
                                   1003, QStringLiteral("Directory unknown could not be renamed")));
            else if (!dataTreeIsFolder(problem.path))
                placeStrayFile(problem.path);
            else
                fixFolderNameCase(dataTreeParentPath(problem.path) + QLatin1Char('/') +
                                      dataTreeName(problem.path).toUpper(),
                                  problem.path, kind, &errors);
        } else if (kind == Kind::bankDirectoryIsDeprecated()) {
            if (!dataTreeIsFolder(problem.path) && dataTreeExists(problem.path))
                placeStrayFile(problem.path);
            else if (!mergeDeprecatedBankFolder(problem.path, &error))
                dataTreeRecord(&errors, kind, error);
        } else if (kind == Kind::bankDirectoryIsNotFound()) {
            if (dataTreeExists(problem.path) && !moveAccountFoldersToTheirBanks(problem.path, &error))
                dataTreeRecord(&errors, kind, error);
        } else if (kind == Kind::bankDirectoryIsAccountDirectory()) {
            if (!dataTreeIsFolder(problem.path))
                placeStrayFile(problem.path);
            else
                dataTreeRepairAccountDirectoryAtTop(problem.path);
        } else if (kind == Kind::accountDirectoriesNotListable()) {
            // An item that is a known bank code by name but no folder: filed like any stray file. (Other such
            // items are handled by their bank problem.)
            if (!problem.path.isEmpty() && QFileInfo(problem.path).isSymLink())
                dataTreeSetAside(problem.path, QStringLiteral("a link is no folder of a bank"));
            else if (!problem.path.isEmpty() && QFileInfo(problem.path).isFile() &&
                     dataTreeKnownBankCodes().contains(dataTreeName(problem.path)))
                placeStrayFile(problem.path);
        } else if (kind == Kind::accountDirectoryIsNotIban()) {
            if (dataTreeIsFolder(problem.path) && !fixAccountFolder(problem.path, &error))
                dataTreeRecord(&errors, kind, error);
        } else if (kind == Kind::accountDirectoryIbanNotUppercase()) {
            const QString target =
                dataTreeParentPath(problem.path) + QLatin1Char('/') + dataTreeName(problem.path).toUpper();
            if (dataTreeIsFolder(problem.path) && !dataTreeMoveOrMerge(problem.path, target))
                dataTreeRecord(
                    &errors, kind,
                    errorWithCodeAndDescription(
                        1007, QStringLiteral("Account directory %1 could not be renamed").arg(problem.path)));
        } else if (kind == Kind::accountDirectoryIsNotADirectory()) {
            if (dataTreeExists(problem.path) && !placeStrayFile(problem.path, &error))
                dataTreeRecord(&errors, kind, error);
        }
    }
}

} // namespace

DataTreeRepairErrors repairDatabaseFolders(const QList<DataTreeProblem>& problems)
{
    // A repaired bank folder changes the paths of the problems found inside it, and a folder set right may
    // show the next level's problems: the tree is checked again after each pass, a few times at most.
    constexpr int maximumPasses = 4;
    DataTreeRepairErrors errors;
    QList<DataTreeProblem> pending = problems;
    for (int pass = 0; pass < maximumPasses && !pending.isEmpty(); ++pass) {
        dataTreeRepairPass(pending, errors);
        QList<DataTreeProblem> remaining;
        if (databaseFolderProblems(&remaining))
            break;
        pending = remaining;
    }
    return errors;
}
