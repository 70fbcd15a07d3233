// The check and repair of the database's "Downloads" and "EDocuments" trees. Both must have three levels:
// one folder per bank named by an exact bank code, in it one folder per account named by the account's
// IBAN in upper case without blanks, in it the files. The documents manager checks the tree at each opening
// of the database; when it is not sound, the repair runs on a worker behind the wait panel and then posts
// "ZVNDatabaseHasBeenRebuiltNotification" on the main thread, on which start-up goes on.
//
// The repair names folders only after validated IBANs and the exact codes of the banks the program knows,
// never after other text read from a file. It never deletes a user's file: an item it cannot place (no
// readable account, an unknown bank, a same-named item with other contents at its target) is moved to the
// database's folder of unplaced files, and each such move is written to the error log. Only empty folders
// and byte-identical copies of items already at their place are removed.
#pragma once

#include "foundation/ZVNError.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

// One problem of the tree: its kind (one of the texts below), the item concerned (null when none) and, for
// a bank folder that cannot be listed, the listing error.
struct DataTreeProblem
{
    QString kind;
    QString path;
    ZVNError error;
};

// The errors of one repair pass by problem kind; a null error stands for a failure the platform gave no
// reason for. A later error of a kind replaces an earlier one.
using DataTreeRepairErrors = QMap<QString, ZVNError>;

namespace DataTreeProblemKind {
QString downloadsDirectoryDoesNotExist();   // "downloads_directory_does_not_exist"
QString downloadsDirectoryIsWrongCase();    // "downloads_directory_is_wrong_case"
QString eDocumentsDirectoryDoesNotExist();  // "edocuments_directory_does_not_exist"
QString eDocumentsDirectoryIsWrongCase();   // "edocuments_directory_is_wrong_case"
QString bankDirectoryIsWrongCase();         // "bank_directory_is_wrong_case"
QString bankDirectoryIsDeprecated();        // "bank_directory_is_deprecated"
QString bankDirectoryIsAccountDirectory();  // "bank_directory_is_accountDirectory"
QString bankDirectoryIsNotFound();          // "bank_directory_is_not_found_in_zolvan"
QString accountDirectoriesNotListable();    // "account_directories_is_not_found_with_error"
QString accountDirectoryIbanNotUppercase(); // "account_directory_iban_is_not_uppercase"
QString accountDirectoryIsNotIban();        // "account_directory_is_not_iban"
QString accountDirectoryIsNotADirectory();  // "account_directory_is_not_not_a_directory"
} // namespace DataTreeProblemKind

// --- Check ------------------------------------------------------------------------------------------------
// True when the tree is sound; false with the problems in the order found. Also removes the folders of the
// old layout of uploaded payment files (FixOldCache).
bool databaseFolderProblems(QList<DataTreeProblem>* problems);
// True when the folder exists under its exact name; else its problem.
bool checkDownloadsFolder(DataTreeProblem* problem);
bool checkEDocumentsFolder(DataTreeProblem* problem);
// True when every entry of "Downloads" or "EDocuments" is sound; else adds the entries' problems.
bool bankAndAccountFolderProblems(const QString& folder, QList<DataTreeProblem>* problems);
// Moves at most five files of the old "PAIN001/LastFivePain001Files" into "Last_Five_Payments_Uploads" and
// removes the old upload folders.
void FixOldCache();
// The bank codes a bank folder may be named by: the banks with a connection now or later and the banks whose
// e-documents may be dropped.
QStringList dataTreeKnownBankCodes();

// --- Repair -----------------------------------------------------------------------------------------------
// Shows the wait panel and repairs on a worker; posts "ZVNDatabaseHasBeenRebuiltNotification" when done
// (see checkDatabaseFoldersOnce). Main thread.
void rebuildDatabaseFolders(const QList<DataTreeProblem>& problems);
// After a pass that recorded errors: checks again and starts one more repair when problems remain, at most
// once per run. When none remain, or the second repair was spent, posts the notification so that start-up
// never stalls behind the wait panel (with the errors of the last pass when problems remain, which are
// then written to the desktop file and shown in an alert first). Main thread.
void checkDatabaseFoldersOnce(const DataTreeRepairErrors& lastErrors);
// One repair pass over the problems, on the calling thread; every problem is attempted.
DataTreeRepairErrors repairDatabaseFolders(const QList<DataTreeProblem>& problems);
// The text the wait panel shows during a repair; the application installs what opens its wait panel.
void setDataTreeWaitPanelStarter(std::function<void(const QString& message)> starter);
// The user-info key of the notification under which the errors of the last pass stand (problem kind ->
// error description; empty when the tree was repaired).
QString dataTreeRebuiltErrorsKey();
// A repair that leaves the tree broken after its second attempt is told to the user: the errors are written
// to this desktop file ("DatabaseRebuildingErrors.txt") and an alert names it ("354"; "355" with the reason
// when the file could not be written). Start-up then goes on with the tree as it is: nothing of the user's
// was removed, and the next start tries again.
QString dataTreeRepairErrorsFileName();
// The file's text: a heading with the program's version and the moment, then each problem kind with its
// error.
QString dataTreeRepairErrorsText(const DataTreeRepairErrors& errors, const QDateTime& when);
// Writes the text atomically, in UTF-8, to the desktop file; false and why when it cannot.
bool writeDataTreeRepairErrors(const DataTreeRepairErrors& errors, ZVNError* error = nullptr);

// Repair steps.
void fixFolderNameCase(const QString& expectedPath, const QString& foundPath, const QString& kind,
                       DataTreeRepairErrors* errors);
bool renameViaTemporaryName(const QString& item, const QString& target, ZVNError* error = nullptr);
bool mergeDeprecatedBankFolder(const QString& folder, ZVNError* error = nullptr);
bool moveAccountFoldersToTheirBanks(const QString& folder, ZVNError* error = nullptr);
bool fixAccountFolder(const QString& folder, ZVNError* error = nullptr);
// Moves the named account folders of `folder` into the folder of the bank code beside it (merging with
// same-named ones there).
bool mergeFolderIntoSibling(const QString& folder, const QString& bankCode, const QStringList& names);
// Files a stray file (or a file directly below "Downloads" or "EDocuments") under the bank and IBAN read
// from it; an unplaceable one is set aside.
bool placeStrayFile(const QString& path, ZVNError* error = nullptr);
bool isInDownloadsFolder(const QString& path);

// The folder of items the repair could not place ("Unplaced_Files" in the database), created on demand.
QString unplacedFilesFolderPath();
