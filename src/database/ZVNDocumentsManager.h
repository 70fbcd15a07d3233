// The one owner of the database package, of its list of binders and of the binder the main window shows:
// creating the package and binders, renaming, deleting to the Trash, closing, and taking in the payments
// another binder sent to the shown one ("Transferred_Payments").
//
// Everything runs on the main thread. Operations that change the package's structure (new, renamed or
// deleted binders) refuse while the locks say somebody else uses the database, also when the locks cannot
// be read: an unreadable lock file may hold another person's lock.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class Payment;
class ZVNDocument;
using PaymentList = QList<std::shared_ptr<Payment>>;

class ZVNDocumentsManager
{
public:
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
    // Moves the shown binder to the Trash (deleted when there is none), releases its lock and shows the
    // first binder nobody else holds, or a new one when it was the last.
    bool deleteCurrentDocument();
    // Renames the shown binder's file and opens it again under the new name, so later changes are saved
    // there and its lock is held under that name. A name equal to the old one changes nothing.
    bool renameCurrentDocument(const QString& newName, QString* givenName = nullptr);

    // Opens a binder file name of the package and shows it: its lock is taken and it is recorded as this
    // user's current binder. On failure the previous record stays (or is put back) and nothing changes.
    bool defineDocumentNamedAsCurrent(const QString& fileName);
    // Saves (with a fresh crash backup) and closes; false, the document staying open, when saving failed.
    bool closeDocument(ZVNDocument* document);
    bool closeCurrentDocument();
    bool closeAllDocuments();

    // Sends payments of the shown binder to another binder: they leave the shown binder only once the
    // transfer file holding them was written.
    bool transferPaymentsToBinder(const PaymentList& payments, const QString& binderName);
    // Takes in the payments waiting for the shown binder; answers how many were added.
    int importTransferredPayments();
    // Removes the crash backups ("*.zvnTemp") at the top of the package at quit.
    void cleanupTemporaryBackups();

    ZVNDocument* currentDocument() const { return current_.get(); }
    QString currentBinderName() const { return currentBinderName_; }
    bool databaseIsBeingRestored() const { return databaseIsBeingRestored_; }
    bool shouldNotDeleteBackup() const { return shouldNotDeleteBackup_; }
    void setShouldNotDeleteBackup(bool value) { shouldNotDeleteBackup_ = value; }

private:
    ZVNDocumentsManager();
    bool databaseUsedBySomebodyElse(const char* context) const;
    QStringList takenNames() const;
    QString uniqueBinderName(const QString& name) const;
    bool showFirstDocumentNotUsed();
    void releaseCurrent(bool save);

    std::unique_ptr<ZVNDocument> current_;
    QString currentBinderName_;
    bool databaseIsBeingRestored_ = false;
    bool shouldNotDeleteBackup_ = false;
};
