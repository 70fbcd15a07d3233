// The check of the data tree, the old-layout clean-up and the life of a repair (wait panel, worker, second
// attempt, notification). The repair steps are in ZVNDataTreeRepair.cpp.
#include "database/ZVNDataTreeCheck.h"

#include "binder/ZVNDocumentHost.h"
#include "foundation/ApplicationIdentity.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DateExtensions.h"
#include "foundation/ErrorFactory.h"
#include "foundation/ErrorLogBridge.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/SystemServices.h"
#include "model/MyAccountBankTables.h"
#include "platform/AtomicFile.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "rules/AccountRules.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <atomic>

namespace DataTreeProblemKind {
QString downloadsDirectoryDoesNotExist()
{
    return QStringLiteral("downloads_directory_does_not_exist");
}
QString downloadsDirectoryIsWrongCase()
{
    return QStringLiteral("downloads_directory_is_wrong_case");
}
QString eDocumentsDirectoryDoesNotExist()
{
    return QStringLiteral("edocuments_directory_does_not_exist");
}
QString eDocumentsDirectoryIsWrongCase()
{
    return QStringLiteral("edocuments_directory_is_wrong_case");
}
QString bankDirectoryIsWrongCase()
{
    return QStringLiteral("bank_directory_is_wrong_case");
}
QString bankDirectoryIsDeprecated()
{
    return QStringLiteral("bank_directory_is_deprecated");
}
QString bankDirectoryIsAccountDirectory()
{
    return QStringLiteral("bank_directory_is_accountDirectory");
}
QString bankDirectoryIsNotFound()
{
    return QStringLiteral("bank_directory_is_not_found_in_zolvan");
}
QString accountDirectoriesNotListable()
{
    return QStringLiteral("account_directories_is_not_found_with_error");
}
QString accountDirectoryIbanNotUppercase()
{
    return QStringLiteral("account_directory_iban_is_not_uppercase");
}
QString accountDirectoryIsNotIban()
{
    return QStringLiteral("account_directory_is_not_iban");
}
QString accountDirectoryIsNotADirectory()
{
    return QStringLiteral("account_directory_is_not_not_a_directory");
}
} // namespace DataTreeProblemKind

namespace {

// The banks whose e-documents may be dropped, with and without the Command key held at the time: the check
// must not depend on a key the user happens to hold while the database opens.
QStringList dataTreeEDocumentBankCodes()
{
    return {QStringLiteral("BCV"), QStringLiteral("UBS"), QStringLiteral("ZKB"), QStringLiteral("PF"),
            QStringLiteral("KBTG")};
}

std::function<void(const QString&)>& dataTreeWaitPanelStarter()
{
    static std::function<void(const QString&)> starter;
    return starter;
}

// The one further repair a run may start after a pass that recorded errors.
std::atomic_bool dataTreeSecondRepairSpent{false};

QString dataTreeDatabaseItem(const QString& name)
{
    return currentDatabasePath() + QLatin1Char('/') + name;
}

// Tests one of the two top folders under its exact name; the problem kinds by `missing` and `wrongCase`.
bool dataTreeCheckTopFolder(const QString& name, const QString& missing, const QString& wrongCase,
                            DataTreeProblem* problem)
{
    bool isDirectory = false;
    bool hasWrongCase = false;
    QString found;
    const bool exists = fileExistsAtPathIsDirectoryHasWrongCaseGetFoundPath(
        dataTreeDatabaseItem(name), &isDirectory, &hasWrongCase, &found);
    // A link under the folder's name is no folder of the database: listed, it would lead the repair's
    // moves outside. The repair sets the link aside and makes the folder.
    if (exists && !hasWrongCase && QFileInfo(dataTreeDatabaseItem(name)).isSymLink())
        isDirectory = false;
    if (exists && !hasWrongCase && isDirectory)
        return true;
    if (problem) {
        if (exists && hasWrongCase && isDirectory)
            *problem = DataTreeProblem{wrongCase, found, ZVNError()};
        else
            *problem = DataTreeProblem{missing, QString(), ZVNError()};
    }
    return false;
}

// The problem of one entry of "Downloads" or "EDocuments" as a bank folder, or an empty kind.
QString dataTreeBankProblemKind(const QString& name, const QStringList& known)
{
    if (known.contains(name))
        return QString();
    const QString upper = name.toUpper();
    if (MyAccountBankTables::banksImplementedForConnectionShortNames().contains(upper) ||
        dataTreeEDocumentBankCodes().contains(upper))
        return DataTreeProblemKind::bankDirectoryIsWrongCase();
    if (deprecatedBankCodes().contains(name))
        return DataTreeProblemKind::bankDirectoryIsDeprecated();
    if (isValidIBAN(QString(name).remove(QLatin1Char(' ')).toUpper()))
        return DataTreeProblemKind::bankDirectoryIsAccountDirectory();
    return DataTreeProblemKind::bankDirectoryIsNotFound();
}

void dataTreePostRebuilt(const DataTreeRepairErrors& errors)
{
    QVariantMap described;
    for (auto it = errors.cbegin(); it != errors.cend(); ++it)
        described.insert(it.key(), it.value().isNull() ? QString() : it.value().localizedDescription());
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNDatabaseHasBeenRebuiltNotification"), nullptr,
                                             {{dataTreeRebuiltErrorsKey(), described}});
}

// The alert on the errors left after the last attempt: where they were written, or why they could not be.
void dataTreeTellUser(bool written, const ZVNError& writeError)
{
    const QString path = desktopPathForFileName(dataTreeRepairErrorsFileName());
    if (written) {
        ZVNDocumentHost::current().showAlert(localizedAlertString(QStringLiteral("354a")),
                                             localizedAlertString(QStringLiteral("354b")).arg(path));
        return;
    }
    errorLogReport(QStringLiteral("The errors of the data-tree repair could not be written to %1: %2")
                       .arg(path, writeError.localizedDescription()),
                   QStringLiteral("-[ZVNDocumentsManager displayErrorsNoThread:]"));
    ZVNDocumentHost::current().showAlert(
        localizedAlertString(QStringLiteral("355a")),
        localizedAlertString(QStringLiteral("355b")).arg(writeError.localizedDescription()));
}

void dataTreeStartRepair(const QList<DataTreeProblem>& problems)
{
    QThreadPool::globalInstance()->start([problems] {
        const DataTreeRepairErrors errors = repairDatabaseFolders(problems);
        MainThread::post([errors] {
            if (errors.isEmpty())
                dataTreePostRebuilt(errors);
            else
                checkDatabaseFoldersOnce(errors);
        });
    });
}

} // namespace

QStringList dataTreeKnownBankCodes()
{
    QStringList codes = MyAccountBankTables::banksImplementedForConnectionShortNames();
    codes += MyAccountBankTables::banksImplementedInFutureForConnectionShortNames();
    codes += dataTreeEDocumentBankCodes();
    codes.removeDuplicates();
    return codes;
}

bool checkDownloadsFolder(DataTreeProblem* problem)
{
    return dataTreeCheckTopFolder(downloadsFolderName(),
                                  DataTreeProblemKind::downloadsDirectoryDoesNotExist(),
                                  DataTreeProblemKind::downloadsDirectoryIsWrongCase(), problem);
}

bool checkEDocumentsFolder(DataTreeProblem* problem)
{
    // Made when missing; a folder in another letter case is found before and stays a problem.
    bool hasWrongCase = false;
    fileExistsAtPathIsDirectoryHasWrongCaseGetFoundPath(dataTreeDatabaseItem(eDocumentsFolderName()), nullptr,
                                                        &hasWrongCase, nullptr);
    if (!hasWrongCase)
        eDocumentsFolderPath();
    return dataTreeCheckTopFolder(eDocumentsFolderName(),
                                  DataTreeProblemKind::eDocumentsDirectoryDoesNotExist(),
                                  DataTreeProblemKind::eDocumentsDirectoryIsWrongCase(), problem);
}

bool bankAndAccountFolderProblems(const QString& folder, QList<DataTreeProblem>* problems)
{
    const QDir top(folder);
    if (!top.exists())
        return true;
    const QStringList known = dataTreeKnownBankCodes();
    // A bank's folder of kept answers that were no statement lies beside its account folders on purpose.
    const bool isDownloads = QDir::cleanPath(folder) == QDir::cleanPath(downloadsFolderPath());
    bool sound = true;
    auto add = [&](const QString& kind, const QString& path, const ZVNError& error = ZVNError()) {
        sound = false;
        if (problems)
            problems->append(DataTreeProblem{kind, path, error});
    };
    const QStringList entries =
        top.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry == QLatin1String(".DS_Store"))
            continue;
        const QString entryPath = top.filePath(entry);
        const QString bankKind = dataTreeBankProblemKind(entry, known);
        if (!bankKind.isEmpty())
            add(bankKind, entryPath);
        const QFileInfo entryInfo(entryPath);
        if (!entryInfo.isDir() || entryInfo.isSymLink() || !entryInfo.isReadable()) {
            add(DataTreeProblemKind::accountDirectoriesNotListable(), entryPath,
                errorWithCodeAndDescription(
                    0, QStringLiteral("The item %1 cannot be listed as a folder.").arg(entryPath)));
            continue;
        }
        const QStringList items = QDir(entryPath).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& item : items) {
            if (item == QLatin1String(".DS_Store"))
                continue;
            const QString itemPath = entryPath + QLatin1Char('/') + item;
            const QFileInfo itemInfo(itemPath);
            const QString upper = item.toUpper();
            if (isDownloads && isCorruptedDownloadsFolderName(item) && itemInfo.isDir() &&
                !itemInfo.isSymLink())
                continue;
            if (itemInfo.isDir() && !itemInfo.isSymLink() && isSwissIBANWithoutSpaces(upper)) {
                if (item != upper)
                    add(DataTreeProblemKind::accountDirectoryIbanNotUppercase(), itemPath);
            } else if (itemInfo.isDir() && !itemInfo.isSymLink()) {
                add(DataTreeProblemKind::accountDirectoryIsNotIban(), itemPath);
            } else {
                add(DataTreeProblemKind::accountDirectoryIsNotADirectory(), itemPath);
            }
        }
    }
    return sound;
}

void FixOldCache()
{
    static const QString context = QStringLiteral("void FixOldCache(void)");
    // A link under an old folder's name is taken away as a link: entering it would move files out of, or
    // delete, a folder outside the database.
    const auto removedLink = [&](const QString& path) {
        if (!QFileInfo(path).isSymLink())
            return false;
        if (!QFile::remove(path))
            errorLogReport(QStringLiteral("The link %1 could not be deleted.").arg(path), context);
        return true;
    };
    const QString pain001 = dataTreeDatabaseItem(QStringLiteral("PAIN001"));
    if (!removedLink(pain001) && QFileInfo(pain001).isDir()) {
        const QString lastFivePath = pain001 + QStringLiteral("/LastFivePain001Files");
        const QDir lastFive(lastFivePath);
        bool keepOldFolder = false;
        if (!QFileInfo(lastFivePath).isSymLink() && lastFive.exists()) {
            // Made inside the database only: a linked "Last_Five_Payments_Uploads" would take the files
            // out of it. Without a place for them the old folder stays for a later start.
            const QString target = lastFivePaymentsUploadsFolderPath();
            keepOldFolder = target.isNull();
            int moved = 0;
            for (const QString& name :
                 lastFive.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
                if (moved == 5 || target.isNull())
                    break;
                // A link is no upload copy of ours: moved in, it would lead later reads out of the database.
                const QString item = lastFive.filePath(name);
                if (name.size() > 2 && name.startsWith(QLatin1String("A-")) && !QFileInfo(item).isSymLink() &&
                    QDir().rename(item, target + QLatin1Char('/') + name))
                    ++moved;
            }
        }
        if (keepOldFolder)
            errorLogReport(
                QStringLiteral("The folder %1 was kept: its last files have no place to go.").arg(pain001),
                context);
        else if (!QDir(pain001).removeRecursively())
            errorLogReport(QStringLiteral("The folder %1 could not be deleted.").arg(pain001), context);
    }
    const QString dta = dataTreeDatabaseItem(QStringLiteral("DTA_EZAG_Uploads"));
    if (!removedLink(dta) && QFileInfo(dta).isDir() && !QDir(dta).removeRecursively())
        errorLogReport(QStringLiteral("The folder %1 could not be deleted.").arg(dta), context);
}

bool databaseFolderProblems(QList<DataTreeProblem>* problems)
{
    QList<DataTreeProblem> found;
    DataTreeProblem downloadsProblem;
    DataTreeProblem eDocumentsProblem;
    const bool downloadsSound = checkDownloadsFolder(&downloadsProblem);
    const bool eDocumentsSound = checkEDocumentsFolder(&eDocumentsProblem);
    FixOldCache();
    bool entriesSound = true;
    if (downloadsSound)
        entriesSound = bankAndAccountFolderProblems(downloadsFolderPath(), &found) && entriesSound;
    else
        found.append(downloadsProblem);
    if (eDocumentsSound)
        entriesSound = bankAndAccountFolderProblems(dataTreeDatabaseItem(eDocumentsFolderName()), &found) &&
                       entriesSound;
    else
        found.append(eDocumentsProblem);
    const bool sound = downloadsSound && eDocumentsSound && entriesSound;
    if (problems)
        *problems = sound ? QList<DataTreeProblem>() : found;
    return sound;
}

void setDataTreeWaitPanelStarter(std::function<void(const QString&)> starter)
{
    dataTreeWaitPanelStarter() = std::move(starter);
}

QString dataTreeRebuiltErrorsKey()
{
    return QStringLiteral("errors");
}

QString dataTreeRepairErrorsFileName()
{
    return QStringLiteral("DatabaseRebuildingErrors.txt");
}

QString dataTreeRepairErrorsText(const DataTreeRepairErrors& errors, const QDateTime& when)
{
    QString text = QStringLiteral("Errors rebuilding the Zolvan+ database | ") + applicationVersion() +
                   QLatin1Char(' ') +
                   zvnDescriptionWithFormat(when, QStringLiteral("yyyy-MM-dd HH:mm:ss Z")) +
                   QStringLiteral("\n\n\n");
    for (auto it = errors.cbegin(); it != errors.cend(); ++it)
        text += it.key() + QStringLiteral("\n\n") +
                (it.value().isNull() ? QString() : it.value().localizedDescription()) +
                QStringLiteral("\n---\n\n");
    return text;
}

bool writeDataTreeRepairErrors(const DataTreeRepairErrors& errors, ZVNError* error)
{
    const QString path = desktopPathForFileName(dataTreeRepairErrorsFileName());
    // A session without a desktop folder gets one rather than no report.
    ensureDirectoryAtPath(QFileInfo(path).absolutePath());
    AtomicFile file(path);
    if (file.open(QIODevice::WriteOnly) &&
        file.write(dataTreeRepairErrorsText(errors, QDateTime::currentDateTime()).toUtf8()) >= 0 &&
        file.commit())
        return true;
    if (error)
        *error = errorWithCodeAndDescription(0, file.errorString());
    return false;
}

void rebuildDatabaseFolders(const QList<DataTreeProblem>& problems)
{
    auto showWaitPanel = [] {
        if (dataTreeWaitPanelStarter())
            dataTreeWaitPanelStarter()(localizedStringFromTable(QStringLiteral("LocalizedMiscs"),
                                                                QStringLiteral("rebuildingDatabaseMessage")));
    };
    if (MainThread::isMainThread())
        showWaitPanel();
    else
        MainThread::post(showWaitPanel);
    dataTreeStartRepair(problems);
}

void checkDatabaseFoldersOnce(const DataTreeRepairErrors& lastErrors)
{
    QList<DataTreeProblem> problems;
    if (databaseFolderProblems(&problems)) {
        dataTreePostRebuilt(DataTreeRepairErrors());
        return;
    }
    if (!dataTreeSecondRepairSpent.exchange(true)) {
        dataTreeStartRepair(problems);
        return;
    }
    // Nothing more is tried in this run: the errors are written down before start-up goes on (the wait
    // panel closes with the notification), then the user is told where to find them.
    if (lastErrors.isEmpty()) {
        dataTreePostRebuilt(lastErrors);
        return;
    }
    ZVNError writeError;
    const bool written = writeDataTreeRepairErrors(lastErrors, &writeError);
    dataTreePostRebuilt(lastErrors);
    dataTreeTellUser(written, writeError);
}
