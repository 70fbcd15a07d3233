// The one owner of the database package, of its list of binders and of the binder the main window shows:
// creating the package and binders, renaming, deleting to the Trash, closing, opening and switching binders
// (the record of this user's binder, the locks handed over, the old binder saved and closed, the
// recurring-orders timer moved to the new one), and taking in the payments another binder sent to the shown
// one ("Transferred_Payments").
//
// Everything runs on the main thread. Operations that change the package's structure (new, renamed or
// deleted binders) refuse while the locks say somebody else uses the database, also when the locks cannot
// be read: an unreadable lock file may hold another person's lock. A binder opens only when nobody else
// holds it; whatever stops an opening leaves the binder shown before open, locked and recorded, and the
// caller gets the reason as an error object (also sent with openingFailed for the windows to show).
//
// The windows follow the manager through its signals and the notifications it posts; nothing here knows a
// widget.
#pragma once

#include "database/ZVNBinderLists.h"
#include "database/ZVNPackageCopier.h"
#include "foundation/ZVNError.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class Payment;
class ZVNData;
class ZVNDocument;
class ZVNRecurrenceTimer;
using PaymentList = QList<std::shared_ptr<Payment>>;

class ZVNDocumentsManager : public QObject
{
    Q_OBJECT

public:
    // The codes of the errors the opening and switching operations hand out (domain errorDomain()).
    enum ErrorCode {
        NotABinderNameError = 1, // not one plain binder file name of the package
        BinderMissingError = 2,  // no such binder file
        BinderUsedBySomebodyElseError = 3,
        LocksCannotBeReadError = 4, // the lock file cannot be read: nobody can tell who holds what
        LockNotTakenError = 5,      // the lock could not be written (or was taken meanwhile)
        BinderUnreadableError = 6,  // the file is no binder this program can read
        PreviousBinderNotSavedError = 7,
        RecordNotWrittenError = 8, // this user's current-binder record could not be written
    };
    static QString errorDomain() { return QStringLiteral("ZVNDocumentsManagerErrorDomain"); }
    // What the lock panel's "continue" ends in.
    enum class ContinueOutcome { Opened, Failed, RecordedForRelaunch };

    static ZVNDocumentsManager& sharedDocumentsManager();
    ~ZVNDocumentsManager();
    ZVNDocumentsManager(const ZVNDocumentsManager&) = delete;
    ZVNDocumentsManager& operator=(const ZVNDocumentsManager&) = delete;

    static QString packagePath();
    static QString transferredPaymentsFileName() { return QStringLiteral("Transferred_Payments"); }
    static QString transferredPaymentsPath();
    // Only the exact extension "ZVda" is removed.
    static QString documentsNameWithoutExtension(const QString& fileName);
    // A name typed by the user or read from a file as one safe file-name component without extension:
    // separators become "|", leading dots "_", blanks around it go; a null text when nothing usable is left.
    static QString safeBinderName(const QString& name);
    QStringList binderNames() const;

    // A new package at the default path (one already there is renamed aside with the date) with its first
    // binder named `firstBinderName` (the default title when null), which becomes current.
    bool createEmptyDatabase(const QString& firstBinderName = QString());

    // A new empty binder, its name made safe and unique against the binders and the hidden binders; it
    // becomes current. `createdName` receives the name given.
    bool createDocumentNamed(const QString& name, QString* createdName = nullptr);
    // The same keeping the beneficiaries, groups and own accounts of the binder file `sourceFileName`.
    bool createNewDocumentNamedWithPartialDataFrom(const QString& name, const QString& sourceFileName,
                                                   QString* createdName = nullptr);
    // Moves the shown binder to the Trash (deleted when there is none), releases its lock, announces it
    // (binderDeleted: its own accounts leave the shared registry) and shows the first binder nobody else
    // holds, or a new one when it was the last. When the file cannot go, the binder stays shown as it was.
    bool deleteCurrentDocument();
    // Renames the shown binder's file and opens it again under the new name, so later changes are saved
    // there, its lock is held and this user's record kept under that name (binderRenamed). A name equal to
    // the old one changes nothing. Should the renamed file not open, it gets its old name back and is shown.
    bool renameCurrentDocument(const QString& newName, QString* givenName = nullptr);

    // Opens a binder of the package (its file name; the extension is added when missing) and shows it: its
    // lock is taken, the lock of the binder shown before released once that binder is saved and closed, and
    // it is recorded as this user's current binder. Nothing happens when it is shown already. On failure the
    // binder shown before stays open, locked and recorded, and `error` says why.
    bool defineDocumentNamedAsCurrent(const QString& fileName, ZVNError* error = nullptr);
    // The same also when the binder is shown (its lock and record are made sure of), for the binder menus.
    bool defineLockedDocumentNamedAsCurrent(const QString& name, ZVNError* error = nullptr);
    // The search for a binder to show after a deletion.
    bool defineDocumentNamedAsCurrentAfterDeletion(const QString& name, ZVNError* error = nullptr);
    // A binder item of the binder menu or pop-up (its title; a pop-up title when `fromPopup`) was chosen.
    // The switch runs on the next turn of the event loop; false when nothing is to be done (the binder is
    // shown and held by nobody else, or the title names no binder).
    bool defineCurrentDocument(const QString& itemTitle, bool fromPopup = false);
    // The password prompt leaves its binder for `name`; false (the caller beeps, the prompt stays) when
    // `name` is the binder shown.
    bool defineCurrentDocumentFromPasswordSheet(const QString& name, ZVNError* error = nullptr);
    // The lock panel's "continue with another binder": opens it when a binder is shown; at launch (nothing
    // shown) records it and asks for a restart (quitAndRelaunchRequested).
    ContinueOutcome defineCurrentDocumentIfCurrentIsUsed(const QString& selectedBinder,
                                                         ZVNError* error = nullptr);
    bool openDocumentInDatabaseUsedBySomebodyElse(const QString& fileName, ZVNError* error = nullptr);
    // Opens the binder recorded for this user (at launch and after the define operations). A recorded binder
    // that is missing leads to the first binder nobody else holds; none recorded, or none that can be
    // opened, to resetCurrentDocument.
    bool openCurrentDocument(ZVNError* error = nullptr);
    bool displayCurrentDocument(ZVNError* error = nullptr) { return openCurrentDocument(error); }
    // Falls back to the first binder of the package listing; asks for the first-binder window
    // (firstDocumentWindowRequested) when none can be shown.
    bool resetCurrentDocument();
    // The first binder of the sorted list (the first-binder window when there is none).
    bool displayFirstDocument();
    // The first binder of the sorted list that nobody else holds.
    bool displayFirstDocumentNotUsed();
    bool checkCurrentDocumentExists() const;
    // The name with the extension "ZVda" (added when missing).
    static QString documentsNameWithExtension(const QString& name);
    // The binder's path in the package (extension added when missing); null for a null, empty or unsafe name.
    static QString fullPathOfDocument(const QString& name);
    // The first binder file of the package listing; null when there is none.
    static QString firstDocumentPathInBundle();
    // Saves (with a fresh crash backup) and closes; false, the document staying open, when saving failed.
    // Closing the binder shown also releases its lock.
    bool closeDocument(ZVNDocument* document);
    bool closeCurrentDocument();
    bool closeAllDocuments();

    // Sends payments of the shown binder to another binder: they leave the shown binder only once the
    // transfer file holding them was written.
    bool transferPaymentsToBinder(const PaymentList& payments, const QString& binderName);
    // Takes in the payments waiting for the shown binder; answers how many were added.
    int importTransferredPayments();
    // Payments of this binder whose copies wait in the transfer file or were taken in by their receiving
    // binder (a transfer interrupted before this binder was written) leave it now, and the binder is
    // written; answers how many. Run on opening. What the receivers took in is recorded beside the transfer
    // file ("Transferred_Payments_Taken") until its source binder was opened again.
    int finishTransfersFromCurrentBinder();
    // Removes the crash backups ("*.zvnTemp") at the top of the package at quit.
    void cleanupTemporaryBackups();

    // --- Menus, alerts and forwards
    // ------------------------------------------------------------------------- Whether the manager's menu
    // item with this action ("newDocument:", "renameDocument:", "deleteDocument:", ...) is enabled: never
    // while the main window is not key; rename and delete of a protected binder only for its administrator.
    bool validateMenuItem(const QString& action, bool mainWindowIsKey) const;
    // The binder menu, pop-up and merge submenu of the binder shown, and the transfer targets.
    ZVNBinderLists::BinderMenus binderMenus() const;
    QStringList paymentsTransferTargets() const;
    // Rebuilds the binder and transfer menus (documentsMenusChanged); also on
    // "ZVNDocumentsMenusShouldBeRefreshedNotification".
    void refreshDocumentsMenus();
    // After a binder change: "ZVNMyAccountsListHasChangedNotification" and every own-account menu.
    void updateMyAccountsMenus();
    void mergeBinder(const QString& sourceFileName) { emit mergeBinderRequested(sourceFileName); }
    // Merges the binder `name` of the package into the binder shown and saves that; only then the merged
    // binder's file goes to the Trash. A binder somebody else holds or that is protected is refused; a
    // failed save puts the binder shown back as it was and keeps both files. `message` gets the text for
    // the wait panel.
    enum class MergeOutcome { Merged, SameBinder, Unreadable, Locked, Protected, NotSaved };
    MergeOutcome importAndMergeBinder(const QString& name, QString* message = nullptr);
    void protectDocument() { emit protectionSheetRequested(); }
    // Sets the shown binder's current user (binder protection).
    void setCurrentUser(const QString& user);
    // Run at the end of every opening: a protected binder asks for a password (protectionCheckRequested),
    // except the binder reopened by its own rename, which stays unlocked (protectedBinderStaysUnlocked).
    enum class ProtectionCheck { NotProtected, PasswordAsked, SkippedAfterRename };
    ProtectionCheck checkProtection();
    void checkMyAccountsAreComplete() { emit myAccountsCompletenessCheckRequested(); }
    void dealPermissionsAtPath(const QString& path) { Q_UNUSED(path); }
    // Whether the package is at the default place (the delete confirmation's wording depends on it).
    static bool isAtDefaultLocation();
    bool documentIsOpening() const { return documentIsOpening_; }
    bool shouldPreventTableViewsUpdate() const { return shouldPreventTableViewsUpdate_; }
    void reEnableDisplayedTableView() { shouldPreventTableViewsUpdate_ = false; }
    // The repeating check of the shown binder's recurring orders.
    const ZVNRecurrenceTimer& recurrenceTimer() const { return *recurrenceTimer_; }

    // --- Backup, restore and move of the package; earlier editions (ZVNDocumentsManagerBackup.cpp) -----
    // Each copy runs on a worker behind the copy sheet (packageCopySheetRequested) and ends on the main
    // thread with packageOperationFinished. The package in use is replaced only by a copy proven complete
    // (ZVNPackageCopier); the stores pause their saving during the copy and save again after a backup or a
    // failed restore or move. A restore, move or import that succeeded ends the run
    // (quitAndRelaunchRequested) and nothing is saved into the package any more. Only one operation at a
    // time: a second one is refused (false) while one runs.
    enum class PackageOperation { Backup, Restore, Move, Define, ImportEdition4 };
    Q_ENUM(PackageOperation)
    // "defaultDatabaseName" with today's date, and the package extension.
    static QString defaultDatabaseNameDateStamped();
    // The path chosen for a backup with its extension replaced by the package's.
    static QString backupPathForChosenPath(const QString& chosenPath);
    // Saves the binder shown, then copies the package to `chosenPath` (extension forced), with or without
    // the PDF folders.
    bool saveDatabaseTo(const QString& chosenPath, bool withoutPDFs);
    // Replaces the package by the backup at `backupPath` once its binders read; the package in use waits
    // beside it as "<name>-backup" until the backup is in place. False when somebody else uses the database.
    bool restoreDatabaseAtURL(const QString& backupPath);
    // The three changes of location the preferences ask for ("ZVNDatabaseShouldBeMovedNotification").
    // A package chosen under the database's own name is adopted where it lies once its binders read, which
    // they do on a worker: the outcome comes with packageOperationFinished (Define).
    bool defineDatabaseLocation(const QString& packagePath);
    // A package at the destination is replaced only with `replacing` (after the question "66"); without it
    // the manager asks for the question (moveConfirmationRequested) and does nothing.
    bool moveDatabaseToLocation(const QString& destinationPackagePath, bool replacing = false);
    // The operation a "ZVNDatabaseShouldBeMovedNotification" names ("defineDatabaseLocation:",
    // "moveDatabaseToLocation:", "moveDatabaseToDefaultLocationFromPath:"), run 0.1 s later; another name
    // is reported and nothing happens (false).
    bool shouldMoveDatabaseToLocation(const QString& selectorString, const QString& path);
    bool moveDatabaseToDefaultLocationFromPath(const QString& path);
    // Edition 4 ran only on macOS: its preferences never exist here, so the start-up never finds its
    // custom place; its own place is still looked at.
    static bool hasPreferencesFromPreviousZolvanVersion() { return false; }
    static bool hasZV4DatabaseGetURL(QString* path = nullptr);
    // Copies an edition-4 package into this edition's place (beside it when it lies at a custom place,
    // which then becomes the location) once its binders read.
    bool importZV4DatabaseAtPath(const QString& path);
    // What a new run starts with after a replaced package, for a process that goes on (tests, tools):
    // saving allowed again.
    void resetAfterPackageReplaced();
    // The cancel of the copy running (a move's progress window).
    void cancelPackageCopy() { copyCanceled_ = true; }
    bool databaseIsBeingSaved() const { return databaseIsBeingSaved_; }
    // Every binder file of a package (top level and "Hidden Binders"; a lower-case extension repaired
    // first) reads as a binder; with `needsBinder` at least one must be there. Any thread.
    static bool checkBindersOfPackage(const QString& packagePath, bool needsBinder, QString* error);
    // Finishes or undoes a package swap a killed run left, before anything opens the package.
    static bool recoverInterruptedPackageSwap(QString* error = nullptr);
    static QString packageSwapJournalPath();
    // Items below the package, for the move's progress window.
    static double elementsCountInDatabaseAtPath(const QString& path);
    static bool isDatabasePathDefault(const QString& path);

    // Edition-3 binder files: read first (a file that is no binder is refused), copied under a name not
    // yet taken and made current. A single file whose name is taken answers NeedsConfirmation with the
    // name it would get; copyZV3FileFromTo does it after the question. Reads on the calling thread.
    enum class ZV3Import { Imported, NeedsConfirmation, Refused };
    ZV3Import importZV3DocumentAtPath(const QString& path, bool isUnique, QString* destination = nullptr);
    bool copyZV3FileFromTo(const QString& from, const QString& to);
    // Imports the files in order: all of them are read on a worker first, so the main thread keeps
    // answering however large they are; then the readable ones are copied and the last one taken is shown.
    // Ends with zv3ImportFinished (how many were taken; a single clash takes none and asks through
    // zv3ImportConfirmationRequested). A quit meanwhile waits as for a copy (databaseIsBeingSaved). False,
    // and nothing started, without paths or while another operation on the package runs.
    bool importZV3Documents(const QStringList& paths);
    QString checkedNameForName(const QString& fileName) const;

    ZVNDocument* currentDocument() const { return current_.get(); }
    QString currentBinderName() const { return currentBinderName_; }
    // The bill file names the other binders of the database index (each read from its file).
    QSet<QString> allPdfFileNamesNotInCurrentBinder() const;
    bool databaseIsBeingRestored() const { return databaseIsBeingRestored_; }
    bool shouldNotDeleteBackup() const { return shouldNotDeleteBackup_; }
    void setShouldNotDeleteBackup(bool value) { shouldNotDeleteBackup_ = value; }

signals:
    // The binder shown changed (null: none is shown).
    void currentDocumentChanged(ZVNDocument* document, const QString& binderName);
    void documentIsOpeningChanged(bool opening);
    // An opening or switch was refused or failed; the binder shown before (if any) is still shown.
    void openingFailed(const ZVNError& error);
    // The lock panel is to come up for a binder held by somebody else.
    void lockPanelRequested(const QString& binderName);
    void firstDocumentWindowRequested();
    void quitAndRelaunchRequested();
    void documentsMenusChanged();
    void documentsPopupSelectionRequested(const QString& popupTitle);
    // A binder file left the package: its own accounts leave the shared registry.
    void binderDeleted(const QString& binderName);
    void binderRenamed(const QString& oldName, const QString& newName);
    void mergeBinderRequested(const QString& sourceFileName);
    void protectionSheetRequested();
    // The binder is shown: a protected one asks for its password now.
    void protectionCheckRequested(ZVNDocument* document);
    // The protected binder shown was reopened by its rename: it stays unlocked.
    void protectedBinderStaysUnlocked(ZVNDocument* document);
    void myAccountsCompletenessCheckRequested();
    // The copying wait sheet is to be shown (true) or taken down (false).
    void packageCopySheetRequested(bool shown, ZVNDocumentsManager::PackageOperation operation);
    // A move's progress: items copied of the total (queued from the copying thread).
    void packageCopyProgress(qint64 done, qint64 total);
    // A backup, restore, move, definition or import ended; `error` is the alert's information text.
    void packageOperationFinished(ZVNDocumentsManager::PackageOperation operation, bool ok,
                                  const QString& error);
    // A move's destination holds a package: the question "66" decides (then moveDatabaseToLocation again
    // with `replacing`).
    void moveConfirmationRequested(const QString& destination);
    // A single edition-3 file's name is taken: the question "62" comes with the names.
    void zv3ImportConfirmationRequested(const QString& from, const QString& to);
    // An edition-3 import ended: how many files were taken.
    void zv3ImportFinished(int imported);

private:
    ZVNDocumentsManager();
    bool databaseUsedBySomebodyElse(const char* context) const;
    QStringList takenNames() const;
    QString uniqueBinderName(const QString& name) const;
    bool showFirstDocumentNotUsed() { return displayFirstDocumentNotUsed(); }
    void releaseCurrent(bool save);
    // Opens and shows the binder file: the one way a binder becomes the shown one.
    // With `evenWhenShown`, a binder already shown has its lock and record made sure of.
    // `readElsewhere`, when given, is the binder already read from that file on another thread: it is
    // shown as read instead of being read again here.
    bool switchToBinder(const QString& fileName, bool evenWhenShown, ZVNError* error,
                        std::shared_ptr<ZVNData> readElsewhere = nullptr);
    bool failOpening(ZVNError* error, int code, const QString& description);
    void beginOpening();
    void endOpening();
    bool closePreviousDocument(ZVNDocument* document);
    void didShowDocument();
    // The common frame of every package copy: stores paused, the copy on a worker, the end on the main
    // thread.
    bool startPackageCopy(PackageOperation operation, const QString& source, const QString& destination,
                          bool withoutPDFs);
    // What the copy of an operation leaves out, checks and tells (made on this thread).
    ZVNPackageCopier::Options packageCopyOptions(PackageOperation operation, const QString& source,
                                                 bool withoutPDFs);
    // The copy itself on a worker, started from any thread once the binder shown is in its file.
    void copyPackageOnWorker(PackageOperation operation, const QString& source, const QString& destination,
                             const ZVNPackageCopier::Options& options);
    void finishPackageCopy(PackageOperation operation, const QString& source, const QString& destination,
                           bool ok, const QString& error);
    // The end of every operation on the package, once nothing of it is left to do off the main thread.
    void concludePackageCopy(PackageOperation operation, bool ok, bool endsRun, const QString& information);
    void adoptDefinedPackage(const QString& packagePath, bool readable, const QString& error);
    // An edition-3 file the import takes (it read as a binder): its name made free, then copied.
    ZV3Import takeZV3DocumentAtPath(const QString& path, bool isUnique, QString* destination);
    struct ZV3ReadBinder;
    void finishZV3Import(const QStringList& paths, const QList<bool>& readable,
                         const std::shared_ptr<ZV3ReadBinder>& lastRead);
    void pauseSharedStores();
    void resumeSharedStores(bool packageKept = true);

    std::unique_ptr<ZVNDocument> current_;
    std::unique_ptr<ZVNRecurrenceTimer> recurrenceTimer_;
    QString currentBinderName_;
    std::atomic<bool> databaseIsBeingRestored_ = false;
    std::atomic<bool> databaseIsBeingSaved_ = false;
    std::atomic<bool> copyCanceled_ = false;
    bool bankEntriesSkippedSavingBefore_ = false;
    bool shouldNotDeleteBackup_ = false;
    bool documentIsOpening_ = false;
    bool shouldPreventTableViewsUpdate_ = false;
    // The name the binder being renamed is reopened under, while it is.
    QString renamedBinderSkippingCheck_;
};
