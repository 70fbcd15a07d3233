// The names of every folder and file of the database package, composed from its root (PathUtilities.h),
// and the few file-name functions the tree needs. Functions marked "created" make the folder (with the
// folders above it) when it is missing and give a null text when they cannot. Names that come from outside
// (bank codes, account folder names, binder names) are reduced to one safe path component before use.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

// --- Folders and files ------------------------------------------------------------------------------------
// A leading "~" (alone or before "/") replaced by the home folder.
QString stringByExpandingTildeInPath(const QString& path);
// The tilde-expanded path when it is a folder or could be created; else a null text (reported).
QString ensureDirectoryAtPath(const QString& path);
bool directoryExists(const QString& path);
bool fileExists(const QString& path);
// The database path for a location the user picked: the path itself when it names the package, the package
// inside it when it is a folder; else a null text.
QString databasePathInFolder(const QString& chosenPath);
// The database holds logins, logs and statements: it is private to its owner (0700, files 0600) unless it
// was shared with a group on purpose (a folder of a chosen location that its group may write). A private
// database found open to others (made by an earlier edition under the default umask) is closed at start,
// with everything of this user below it, and the error log says so. True when it was changed.
bool closeDatabaseFolderToOthers();

QString downloadsFolderName();
QString downloadsFolderPath();
// Downloads/<bank code>, created when `create` is set.
QString bankDownloadsFolderPath(const QString& bankCode, bool create);
// Downloads/<bank code>/<account folder> (created): the account folder is the account's IBAN.
QString accountDownloadsFolderPath(const QString& bankCode, const QString& account);
// "CorruptedDownloads": the folder beside a bank's account folders where answers that were no statement
// are kept for inspection. It is no account folder: the tree check leaves it alone, and no statement is
// read from it.
QString corruptedDownloadsFolderName();
bool isCorruptedDownloadsFolderName(const QString& name);
QString downloadsCachePath();
QString eDocumentsFolderName();
QString eDocumentsFolderPath(); // created
// EDocuments/<bank code>/<account folder name> (created).
QString eDocumentsAccountFolderPath(const QString& bankCode, const QString& accountFolderName);
QString eDocumentsCacheFolderPath(); // created
QString sharedEDocumentsPath();
QUrl sharedBankEntriesURL();
QString sharedBankLogsPath();
QString passwordManagerPath();
QString datesForRequestsIncrementPath();
QString locksFolderPath();
QString hiddenBindersFolderPath();
QString pdfReferenceClipboardPath();
QString transferredPaymentsFolderPath();
QString billsPDFFolderName();
QString billsPDFFolderPath(); // created
QUrl billsPDFFolderURL();     // created
QString temporaryBillsFolderName();
QString temporaryBillsFolderPath(); // created
QString eBillsFolderName();
QString deletedEBillsFolderName();
QString deletedEBillsFolderPath();
QString temporaryPaymentsUploadsFolderPath();       // created
QString paymentsUploadedNotValidatedFolderPath();   // created
QString failedPain001ValidationUploadsFolderPath(); // created
QString pain002FilesFolderPath();                   // created
QString rejectedPaymentsFilesFolderPath();          // created
QString temporaryDownloadsFolderPath();             // created
void removeTemporaryDownloadsFolder();
QString pain002IndexFolderPath();            // the index file (not created)
QString camtPDFFolderPath();                 // created
QString lastFivePaymentsUploadsFolderPath(); // created

// The folder for exported payment files: the preferences' choice (created), else the Desktop, which is
// then stored as the choice.
QString paymentsExportDirectory();
// The default documents folder of the current binder (not created).
QString defaultBinderDocumentsPath();

// --- Bank codes and account folders ----------------------------------------------------------------------
// "GKB" -> "GRKB", "TKB" -> "KBTG".
const QHash<QString, QString>& deprecatedBankCodes();
QString currentBankCode(const QString& bankCode);
// The account folder name (an upper-case IBAN without blanks), or a null text; a miss is reported once.
QString accountFolderNameForAccountInBank(const QString& account, const QString& bankCode);
QString accountFolderNameForAccount(const QString& account);
QString uppercaseIBANForAccount(const QString& account);
// The IBAN of an own account given in any representation: the current binder's (main thread), else the
// shared registry's.
QString myIBANForAccount(const QString& account, const QString& bankCode);
// The bank code of a folder named by a Swiss IBAN; a null text for any other name.
QString bankShortForIBANFolder(const QString& folderName);

// --- Positions below "Downloads" --------------------------------------------------------------------------
// The component directly below the nearest ancestor of that name.
QString folderNameBelow(const QString& path, const QString& ancestorName);
QString bankFolderNameOfDownloadedFile(const QString& path);
QString accountFolderNameOfDownloadedFile(const QString& path);
// The folder, relative to Downloads, holding an item of that name; a null text when none does.
QString downloadsFolderContainingFile(const QString& name);

// --- Bills -----------------------------------------------------------------------------------------------
// A new path "Bill-<yyyyMMddhhmmssSSS>.pdf" in Bills-PDF.
QString newBillFilePath();
// The "yyyyMMdd" of a bill name, or the year a name starts with; a null text otherwise.
QString dateStampOfBillFileName(const QString& fileName);

// --- File names --------------------------------------------------------------------------------------------
// The name itself when the folder does not list it, else a numbered variant.
QString uniqueFileNameInFolder(const QString& name, const QString& folder);
// For a download of the postal bank ("PF"), its statement file; any other path unchanged.
QString statementFileForDownloadPath(const QString& path);
// The folder's first visible "*.xml" item other than "digitalSignature.xml"; the folder itself when none.
QString statementXMLFileInFolder(const QString& folder);
// Relative paths of every "*.xml" below the folder, except a top-level "digitalSignature.xml".
QStringList xmlFilesInFolder(const QString& folder);
bool folderHasVisibleContents(const QString& path);
bool isVisibleFileName(const QString& name);
// "/", ":" and "." replaced by "-".
QString fileNameSafeString(const QString& text);
// The text after the first "/", trimmed; the whole trimmed text without one.
QString textAfterSlash(const QString& text);
