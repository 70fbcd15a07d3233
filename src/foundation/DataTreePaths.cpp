/*
 * Composes the paths of folders and files in the database package, makes many of those folders on
 * request, and reads bank, account and date back from paths and names. Paths start from
 * currentDatabasePath() at the moment of the call, so none is kept here when the database changes.
 * inDatabase() only joins text, while createdInDatabase() goes through
 * ensureDirectoryInDatabase(), which gives null on failure. Bank, account and binder names pass
 * through component() before they enter a path. Account folders are named by IBAN; an account
 * without one is marked in the error log, so that it is reported once while the mark stands.
 */
#include "foundation/DataTreePaths.h"

#include "foundation/AccountRulesProvider.h"
#include "foundation/AppPreferencesProvider.h"
#include "foundation/DataTreeLinks.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/DateExtensions.h"
#include "foundation/DateHelpers.h"
#include "foundation/ErrorLogBridge.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/StringExtensions.h"
#include "platform/FileSystem.h"
#include "platform/MainThread.h"
#include "platform/StandardFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// Only joins text: the item may be missing, and links on the way are not looked for.
QString inDatabase(const QString& name)
{
    return currentDatabasePath() + QLatin1Char('/') + name;
}

// Callers must test the result for null before they append a name: null plus "/x" would be "/x", a
// path at the root of the disk.
QString createdInDatabase(const QString& name)
{
    return ensureDirectoryInDatabase(inDatabase(name));
}

// An outside name as one path component; a null text when nothing usable is left.
QString component(const QString& name)
{
    const QString safe = pathSavyString(name.trimmed());
    return safe.isEmpty() ? QString() : safe;
}

QString withoutBlanksUpperCase(const QString& text)
{
    // Only the space character is removed, other white space stays: "ch12 34ab" becomes
    // "CH1234AB".
    return QString(text).remove(QLatin1Char(' ')).toUpper();
}

QStringList pathComponents(const QString& path)
{
    // Cleaning first resolves ".." and doubled slashes, so that positions counted in the list are
    // real ones: "/d/Downloads/x/../B1" gives "d", "Downloads", "B1".
    return QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

// --- Folders and files ------------------------------------------------------------------------------------

QString stringByExpandingTildeInPath(const QString& path)
{
    // mid(1) keeps the slash, so "~/Bills" becomes the home path plus "/Bills". A form such as
    // "~name" is no match and comes back unchanged.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        return QDir::cleanPath(StandardFolders::homePath() + path.mid(1));
    return path;
}

// For folders that may lie anywhere: links are followed here, since isDir() looks at a link's
// target. Paths below the database belong to ensureDirectoryInDatabase(). The result is the
// expanded path, which callers should use instead of the one they passed.
QString ensureDirectoryAtPath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QString expanded = stringByExpandingTildeInPath(path);
    const QFileInfo info(expanded);
    if (info.isDir())
        return expanded;
    if (!info.exists() && FileSystem::makePath(expanded))
        return expanded;
    const QString reason = info.exists()
                               ? QStringLiteral("an item that is not a folder is in the way")
                               : QStringLiteral("the folder could not be made (missing rights or space)");
    errorLogReport(QStringLiteral("Zolvan error: could not create the directory (%1). The error is:\n%2")
                       .arg(expanded, reason));
    return QString();
}

// Tests the path as text first, then walks it from the package downwards and makes one missing
// folder at a time, so a link is noticed before anything is made behind it. Folders made before a
// refusal further down are left in place.
QString ensureDirectoryInDatabase(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QString database = QDir::cleanPath(currentDatabasePath());
    // Cleaning must come before the prefix test below: "/d/Base/../x" starts with "/d/Base/" as
    // text but becomes "/d/x", which is refused.
    const QString cleaned = QDir::cleanPath(stringByExpandingTildeInPath(path));
    const auto refuse = [&cleaned](const QString& reason) {
        errorLogReport(QStringLiteral("Zolvan error: could not create the directory (%1). The error is:\n%2")
                           .arg(cleaned, reason));
        return QString();
    };
    // The added slash keeps out neighbours: with the database at "/d/Base", the path "/d/Base2/x"
    // does not start with "/d/Base/". The package's own path is refused too.
    if (database.isEmpty() || !cleaned.startsWith(database + QLatin1Char('/')))
        return refuse(QStringLiteral("it is not inside the database folder"));
    if (!QFileInfo(database).isDir() && !FileSystem::makePrivateFolder(database))
        return refuse(QStringLiteral("the database folder could not be made (missing rights or space)"));
    // The package itself may be a link (a database moved to another disk); below it, nothing is followed.
    QString walked = database;
    // Skips the database path and its slash: "/d/Base/Downloads/B1" is checked as
    // "/d/Base/Downloads" and then as "/d/Base/Downloads/B1".
    for (const QString& name : cleaned.mid(database.size() + 1).split(QLatin1Char('/'))) {
        walked += QLatin1Char('/') + name;
        const QFileInfo info(walked);
        // Must stand before isDir(), which is also true for a link to a folder. It catches a link
        // without a target as well, for which exists() is false.
        if (info.isSymLink())
            return refuse(QStringLiteral("%1 is a link").arg(walked));
        if (info.isDir())
            continue;
        if (info.exists())
            return refuse(QStringLiteral("an item that is not a folder is in the way"));
        // Another process may make the same folder at the same moment: a real folder then is as good.
        if (!FileSystem::makePath(walked) || !QFileInfo(walked).isDir() || QFileInfo(walked).isSymLink())
            return refuse(QStringLiteral("the folder could not be made (missing rights or space)"));
    }
    return cleaned;
}

// Applies the same text test and the same walk as ensureDirectoryInDatabase() but makes nothing. A
// change to the rules of one belongs in the other too, or a path refused for making could pass for
// listing or deleting.
bool isLinkFreePathInDatabase(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString database = QDir::cleanPath(currentDatabasePath());
    const QString cleaned = QDir::cleanPath(stringByExpandingTildeInPath(path));
    if (database.isEmpty() || !cleaned.startsWith(database + QLatin1Char('/')))
        return false;
    QString walked = database;
    for (const QString& name : cleaned.mid(database.size() + 1).split(QLatin1Char('/'))) {
        walked += QLatin1Char('/') + name;
        const QFileInfo info(walked);
        if (info.isSymLink())
            return false;
        // Nothing can exist below a missing part, so the walk may end here. A link without a
        // target also counts as not existing and has to be caught by the test above.
        if (!info.exists())
            return true;
    }
    return true;
}

bool directoryExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(stringByExpandingTildeInPath(path)).isDir();
}

bool fileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(stringByExpandingTildeInPath(path));
    // exists() asks about a link's target; the second test makes a link whose target is gone count
    // as present, because its name is still taken.
    return info.exists() || info.isSymLink();
}

// True only when permissions were changed. False covers several cases: no folder, already private,
// deliberately shared with the group, or a failed change.
bool closeDatabaseFolderToOthers()
{
    const QString database = currentDatabasePath();
    const QFileInfo info(database);
    // A single right for the group or for others is enough to go on: on Unix a folder with mode
    // 0750 passes, one with 0700 ends here.
    if (!info.isDir() || !(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                 QFile::ReadOther | QFile::WriteOther | QFile::ExeOther)))
        return false;
    // Only a chosen location can be shared: the default one lies in the user's own data folder.
    const bool chosen = QDir::cleanPath(database) != QDir::cleanPath(defaultDatabasePath());
    if (chosen && FileSystem::sharingOfFolder(database) == FileSystem::FolderSharing::Group)
        return false;
    const int changed = FileSystem::restrictTreeToOwner(database);
    // A negative count stands for failure; 0 still counts as success and is reported.
    if (changed < 0)
        return false;
    errorLogReport(QStringLiteral("Zolvan: the database folder (%1) could be read by other users of this "
                                  "computer; it and %2 items in it are now private to their owner.")
                       .arg(database)
                       .arg(changed));
    return true;
}

// Accepts the package itself or a folder that holds it, and makes nothing. The name is compared
// first, since an existing package is a folder too and would otherwise get the package name
// appended a second time. A path that ends in the package name is accepted even when nothing
// exists there.
QString databasePathInFolder(const QString& chosenPath)
{
    if (chosenPath.isEmpty())
        return QString();
    const QString expanded = QDir::cleanPath(stringByExpandingTildeInPath(chosenPath));
    if (QFileInfo(expanded).fileName() == databasePackageName())
        return expanded;
    if (QFileInfo(expanded).isDir())
        return expanded + QLatin1Char('/') + databasePackageName();
    return QString();
}

QString downloadsFolderName()
{
    return QStringLiteral("Downloads");
}

QString downloadsFolderPath()
{
    return inDatabase(downloadsFolderName());
}

QString bankDownloadsFolderPath(const QString& bankCode, bool create)
{
    const QString bank = component(bankCode);
    if (bank.isNull())
        return QString();
    const QString path = downloadsFolderPath() + QLatin1Char('/') + bank;
    if (create)
        return ensureDirectoryInDatabase(path);
    // Parts that do not exist are no links, so the path may be given although the folder is
    // missing. Null here means a link on the way, not an absent folder.
    return isLinkFreePathInDatabase(path) ? path : QString();
}

QString accountDownloadsFolderPath(const QString& bankCode, const QString& account)
{
    const QString bank = component(bankCode);
    if (bank.isNull())
        return QString();
    // For "PF" the folder name comes from the postal account through the rules provider; for other
    // banks it comes from the IBAN lookup, which gives null for an account without IBAN.
    const QString folderName =
        bankCode == QLatin1String("PF")
            ? withoutBlanksUpperCase(AccountRulesProvider::current().ibanForPostalAccount(account))
            : accountFolderNameForAccountInBank(account, bankCode);
    const QString folder = component(folderName);
    // Without this test an empty name would lead to the bank's own folder, and files of several
    // accounts would mix there.
    if (folder.isNull())
        return QString();
    return ensureDirectoryInDatabase(downloadsFolderPath() + QLatin1Char('/') + bank + QLatin1Char('/') +
                                     folder);
}

QString corruptedDownloadsFolderName()
{
    return QStringLiteral("CorruptedDownloads");
}

bool isCorruptedDownloadsFolderName(const QString& name)
{
    return name == corruptedDownloadsFolderName();
}

QString downloadsCachePath()
{
    return inDatabase(QStringLiteral("Downloads_cached"));
}

QString eDocumentsFolderName()
{
    return QStringLiteral("EDocuments");
}

// Asking for the path makes the folder, unlike downloadsFolderPath(), which only names it.
QString eDocumentsFolderPath()
{
    return createdInDatabase(eDocumentsFolderName());
}

QString eDocumentsAccountFolderPath(const QString& bankCode, const QString& accountFolderName)
{
    const QString bank = component(bankCode);
    const QString account = component(accountFolderName);
    // Both names are required: with one of them empty, the path would end a level too high or mix
    // up bank and account.
    if (bank.isNull() || account.isNull())
        return QString();
    return createdInDatabase(eDocumentsFolderName() + QLatin1Char('/') + bank + QLatin1Char('/') + account);
}

QString eDocumentsCacheFolderPath()
{
    return createdInDatabase(QStringLiteral("EDocuments_cached"));
}

QString sharedEDocumentsPath()
{
    return inDatabase(QStringLiteral("SharedEDocuments"));
}

QUrl sharedBankEntriesURL()
{
    return QUrl::fromLocalFile(inDatabase(QStringLiteral("SharedBankEntries")));
}

QString sharedBankLogsPath()
{
    return inDatabase(QStringLiteral("SharedBankLogs.plist"));
}

QString passwordManagerPath()
{
    return inDatabase(QStringLiteral("PWM"));
}

QString datesForRequestsIncrementPath()
{
    return inDatabase(QStringLiteral("DatesForRequestsIncrement"));
}

QString locksFolderPath()
{
    return inDatabase(QStringLiteral("Locks"));
}

QString hiddenBindersFolderPath()
{
    return inDatabase(QStringLiteral("Hidden Binders"));
}

QString pdfReferenceClipboardPath()
{
    return inDatabase(QStringLiteral("PDFRefClipboard"));
}

QString transferredPaymentsFolderPath()
{
    return inDatabase(QStringLiteral("Transferred_Payments"));
}

QString billsPDFFolderName()
{
    return QStringLiteral("Bills-PDF");
}

QString billsPDFFolderPath()
{
    return createdInDatabase(billsPDFFolderName());
}

QUrl billsPDFFolderURL()
{
    const QString path = billsPDFFolderPath();
    // The closing slash marks the URL as a folder, so a relative name resolves below "Bills-PDF"
    // instead of replacing it. Null is tested first because the slash alone would mean the root of
    // the disk.
    return path.isNull() ? QUrl() : QUrl::fromLocalFile(path + QLatin1Char('/'));
}

QString temporaryBillsFolderName()
{
    return QStringLiteral("Temporary_Bills");
}

QString temporaryBillsFolderPath()
{
    return createdInDatabase(temporaryBillsFolderName());
}

QString eBillsFolderName()
{
    return QStringLiteral("EBills");
}

QString deletedEBillsFolderName()
{
    return QStringLiteral("Deleted_EBills");
}

QString deletedEBillsFolderPath()
{
    return inDatabase(deletedEBillsFolderName());
}

QString temporaryPaymentsUploadsFolderPath()
{
    return createdInDatabase(QStringLiteral("Temporary_Payments_Uploads"));
}

QString paymentsUploadedNotValidatedFolderPath()
{
    return createdInDatabase(QStringLiteral("Payments_Uploaded_Not_Validated"));
}

QString failedPain001ValidationUploadsFolderPath()
{
    return createdInDatabase(QStringLiteral("Failed_Payments_Pain001_Schema_Validation_Uploads"));
}

QString pain002FilesFolderPath()
{
    return createdInDatabase(QStringLiteral("Pain002_Files"));
}

QString rejectedPaymentsFilesFolderPath()
{
    return createdInDatabase(QStringLiteral("Rejected_Payments_Files"));
}

QString temporaryDownloadsFolderPath()
{
    return createdInDatabase(QStringLiteral("Temporary_Downloads"));
}

void removeTemporaryDownloadsFolder()
{
    // A link under the folder's name goes as a link: what it points to is not the database's.
    const QString path = inDatabase(QStringLiteral("Temporary_Downloads"));
    // A missing folder needs no test, since removeRecursively() then has nothing to do. The next
    // call of temporaryDownloadsFolderPath() makes the folder anew.
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    else
        QDir(path).removeRecursively();
}

QString pain002IndexFolderPath()
{
    // The index of received status reports is one file of this name, not a folder: making a folder here
    // would keep the index from ever being saved.
    return inDatabase(QStringLiteral("PAIN002_Index"));
}

QString camtPDFFolderPath()
{
    return createdInDatabase(QStringLiteral("CAMT-PDF"));
}

QString lastFivePaymentsUploadsFolderPath()
{
    return createdInDatabase(QStringLiteral("Last_Five_Payments_Uploads"));
}

// This getter can write: the chosen folder is made when missing, and when that fails, or none is
// chosen, the desktop is stored as the new preference. The earlier choice is then replaced for
// later calls as well.
QString paymentsExportDirectory()
{
    const AppPreferencesProvider& preferences = AppPreferencesProvider::current();
    const QString chosen = preferences.paymentsExportDirectory();
    if (!chosen.isEmpty()) {
        const QString folder = ensureDirectoryAtPath(chosen);
        if (!folder.isNull())
            return folder;
    }
    const QString desktop = desktopPath();
    preferences.setPaymentsExportDirectory(desktop);
    return desktop;
}

// Only composes the path; the caller has to make the folder. A part without a usable name is left
// out: documents "/h/Docs", no downloads text and a binder "Home" give "/h/Docs/Home".
QString defaultBinderDocumentsPath()
{
    const QString documents = stringByExpandingTildeInPath(localizedStringFromTable(
        QStringLiteral("UnlocalizedMiscStrings"), QStringLiteral("defaultDocumentsPath")));
    const QString downloads = component(localizedAccessString(QStringLiteral("downloads")));
    const QString binder = component(
        DatabaseServicesProvider::current().currentDocumentNameDefinedInMainWindowWithoutExtension());
    QString path = documents;
    if (!downloads.isNull())
        path += QLatin1Char('/') + downloads;
    if (!binder.isNull())
        path += QLatin1Char('/') + binder;
    return QDir::cleanPath(path);
}

// --- Bank codes and account folders ----------------------------------------------------------------------

const QHash<QString, QString>& deprecatedBankCodes()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QHash<QString, QString> codes{{QStringLiteral("GKB"), QStringLiteral("GRKB")},
                                               {QStringLiteral("TKB"), QStringLiteral("KBTG")}};
    return codes;
}

// Replaces one step only: "GKB" gives "GRKB", and a code that is not in the table comes back
// unchanged.
QString currentBankCode(const QString& bankCode)
{
    return deprecatedBankCodes().value(bankCode, bankCode);
}

QString myIBANForAccount(const QString& account, const QString& bankCode)
{
    if (account.isEmpty())
        return QString();
    const DatabaseServicesProvider& database = DatabaseServicesProvider::current();
    // The current binder is asked only on the main thread and then takes precedence. On other
    // threads only the wider lookup runs, so the answer can depend on the calling thread.
    if (MainThread::isMainThread()) {
        const QString iban = database.myIBANForAccountInCurrentBinder(account);
        if (!iban.isEmpty())
            return iban;
    }
    const QString iban = database.myIBANForAccountWithAnyRepresentation(account, bankCode);
    return iban.isEmpty() ? QString() : iban;
}

QString accountFolderNameForAccountInBank(const QString& account, const QString& bankCode)
{
    // An account marked as having no IBAN is turned away before any lookup, which avoids repeated
    // searches and reports. While the mark stands, it gets no folder name even if an IBAN has been
    // added since.
    if (account.isEmpty() || errorLogHasMissingIbanMark(account))
        return QString();
    if (AccountRulesProvider::current().isSwissIBAN(account))
        return withoutBlanksUpperCase(account);
    const QString iban = myIBANForAccount(account, bankCode);
    if (!iban.isEmpty())
        return withoutBlanksUpperCase(iban);
    errorLogReport(
        QStringLiteral("Zolvan error in ZVNPathUtilities: no IBAN found for account %1").arg(account));
    errorLogMarkMissingIban(account);
    return QString();
}

QString accountFolderNameForAccount(const QString& account)
{
    return accountFolderNameForAccountInBank(account, QString());
}

// Unlike accountFolderNameForAccountInBank(), this looks the account up even when it is marked, so
// an IBAN added later is found. The mark only holds back a second report. The current binder is
// not asked separately.
QString uppercaseIBANForAccount(const QString& account)
{
    if (account.isEmpty())
        return QString();
    if (AccountRulesProvider::current().isSwissIBAN(account))
        return withoutBlanksUpperCase(account);
    const QString iban =
        DatabaseServicesProvider::current().myIBANForAccountWithAnyRepresentation(account, QString());
    if (!iban.isEmpty())
        return withoutBlanksUpperCase(iban);
    if (!errorLogHasMissingIbanMark(account)) {
        errorLogReport(
            QStringLiteral("Zolvan error in ZVNPathUtilities: no IBAN found for account %1").arg(account));
        errorLogMarkMissingIban(account);
    }
    return QString();
}

QString bankShortForIBANFolder(const QString& folderName)
{
    const AccountRulesProvider& rules = AccountRulesProvider::current();
    if (folderName.isEmpty() || !rules.isSwissIBAN(folderName))
        return QString();
    const QString bank = rules.bankShortForIBAN(folderName);
    return bank.isEmpty() ? QString() : bank;
}

// --- Positions below "Downloads" --------------------------------------------------------------------------

QString folderNameBelow(const QString& path, const QString& ancestorName)
{
    if (path.isEmpty() || ancestorName.isEmpty())
        return QString();
    const QStringList parts = pathComponents(path);
    // The last match counts, because a folder further up may have the same name:
    // "/h/Downloads/Base/Downloads/B1/f.xml" gives "B1", not "Base". The part found may also be a
    // file lying directly in the ancestor.
    const qsizetype at = parts.lastIndexOf(ancestorName);
    if (at < 0 || at + 1 >= parts.size())
        return QString();
    return parts.at(at + 1);
}

QString bankFolderNameOfDownloadedFile(const QString& path)
{
    return folderNameBelow(path, downloadsFolderName());
}

QString accountFolderNameOfDownloadedFile(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QStringList parts = pathComponents(path);
    const qsizetype at = parts.lastIndexOf(downloadsFolderName());
    // The account is two steps below "Downloads": "/d/Downloads/B1/CH12/f.xml" gives "CH12", while
    // a path that ends at "B1" gives null.
    if (at < 0 || at + 2 >= parts.size())
        return QString();
    return parts.at(at + 2);
}

// Gives the containing folder relative to "Downloads", so "B1/CH12" for a file in that account
// folder and "." for one directly in "Downloads". Folders and hidden items match by name too. With
// several matches the first one visited wins, and that order is not defined.
QString downloadsFolderContainingFile(const QString& name)
{
    if (name.isEmpty())
        return QString();
    const QDir downloads(downloadsFolderPath());
    QDirIterator it(downloads.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName() == name)
            return downloads.relativeFilePath(it.fileInfo().path());
    }
    return QString();
}

// --- Bills -----------------------------------------------------------------------------------------------

QString newBillFilePath()
{
    const QString folder = billsPDFFolderPath();
    if (folder.isNull())
        return QString();
    // The stamp begins with year, month and day, which dateStampOfBillFileName() cuts out again; a
    // change of the format here must be matched there.
    QString name =
        QStringLiteral("Bill-%1.pdf")
            .arg(zvnDescriptionWithFormat(QDateTime::currentDateTime(), QStringLiteral("yyyyMMddhhmmssSSS")));
    if (QFileInfo::exists(folder + QLatin1Char('/') + name))
        name = uniqueFileNameInFolder(name, folder);
    return folder + QLatin1Char('/') + name;
}

QString dateStampOfBillFileName(const QString& fileName)
{
    // "Bill-" takes 5 characters and the date 8, hence at least 13. The eight characters are
    // returned without a check that they are digits.
    if (fileName.size() >= 13 && fileName.startsWith(QLatin1String("Bill-")))
        return fileName.mid(5, 8);
    if (fileName.size() >= 8) {
        const QString year = fileName.left(4);
        const int value = year.toInt();
        // Other names count only when they start with a year from 2003 to next year:
        // "2010-rent.pdf" gives "2010", "1999-rent.pdf" gives null. Callers therefore have to
        // handle results of eight characters, four characters or none.
        if (isInteger(year) && value >= 2003 && value <= yearOfDate(QDateTime::currentDateTime()) + 1)
            return year;
    }
    return QString();
}

// --- File names --------------------------------------------------------------------------------------------

QString uniqueFileNameInFolder(const QString& name, const QString& folder)
{
    if (name.isNull() || folder.isNull())
        return QString();
    // The name is chosen from a listing taken at this moment and is not reserved, so the caller
    // must write its file before asking for another name.
    const QStringList listing = FileSystem::itemNames(folder);
    return listing.contains(name) ? incrementedStringForStringsInArray(name, listing) : name;
}

QString statementFileForDownloadPath(const QString& path)
{
    // A "PF" download is treated as a folder that is searched for its statement; other paths are
    // taken as the statement itself.
    if (bankFolderNameOfDownloadedFile(path) == QLatin1String("PF"))
        return statementXMLFileInFolder(path);
    return path;
}

QString statementXMLFileInFolder(const QString& folder)
{
    // Sorted by name, so that of several XML files the same one is picked at each call.
    const QStringList names = QDir(folder).entryList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : names) {
        if (isVisibleFileName(name) && name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) &&
            name != QLatin1String("digitalSignature.xml"))
            return folder + QLatin1Char('/') + name;
    }
    // Without a matching file the folder itself comes back, so a result that is not empty does not
    // prove that a statement was found.
    return folder;
}

QStringList xmlFilesInFolder(const QString& folder)
{
    QStringList files;
    if (folder.isEmpty())
        return files;
    // The results are relative to this folder, such as "sub/a.xml", and callers must put the
    // folder in front before opening them. Hidden files are included, unlike in
    // statementXMLFileInFolder().
    const QDir base(folder);
    // Links are no files of the folder (folders behind links are not entered either).
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = base.relativeFilePath(it.next());
        if (relative.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) &&
            relative != QLatin1String("digitalSignature.xml"))
            files << relative;
    }
    // The iterator promises no order; sorting makes the result repeatable.
    files.sort();
    return files;
}

bool folderHasVisibleContents(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QStringList names =
        QDir(stringByExpandingTildeInPath(path)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The listing already leaves out what the system treats as hidden; the name test also drops
    // dot files where a leading dot does not hide a file. A missing folder gives an empty list and
    // so false.
    return std::any_of(names.cbegin(), names.cend(), isVisibleFileName);
}

bool isVisibleFileName(const QString& name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.'));
}

QString fileNameSafeString(const QString& text)
{
    if (text.isNull())
        return QString();
    QString result = text;
    for (QChar& c : result) {
        // Dots are replaced too, so the extension must be added afterwards: "a/b.pdf" becomes
        // "a-b-pdf".
        if (c == QLatin1Char('/') || c == QLatin1Char(':') || c == QLatin1Char('.'))
            c = QLatin1Char('-');
    }
    return result;
}

QString textAfterSlash(const QString& text)
{
    if (text.isNull())
        return QString();
    const QString trimmed = text.trimmed();
    // The first slash divides: " 12 / ab/c " gives "ab/c". Text without a slash comes back
    // trimmed, and "12/" gives an empty text.
    const qsizetype slash = trimmed.indexOf(QLatin1Char('/'));
    return slash < 0 ? trimmed : trimmed.mid(slash + 1).trimmed();
}
