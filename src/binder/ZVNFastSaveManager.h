// The crash backup of the open binder's current payments and bills index. A binder file is written only
// when the user saves; after every change in between, the callers hand the current payments and the bills
// index over and ask for a backup, which goes to "<binder name>-tempForBackup.zvnTemp" in the database
// package. After a crash the binder's current payments are replaced by the backup's when it is opened.
//
// The beneficiaries, their groups, the own accounts (with their menu order) and the recurring orders are
// edited between saves as well: each backup of the binder's entry takes them from the binder data provider
// as they are when the snapshot is taken, under keys of their own beside the two an earlier reader knows,
// and the restore after a crash takes them back.
//
// The backup is a snapshot: it is archived on the main thread when it is asked for, and one background
// writer puts the snapshots in place atomically, in order, so an older one never replaces a newer one and
// nothing on the writer's thread touches a payment. A removal of the file goes through the same writer, so
// it cannot be overtaken by a write asked for earlier. A backup that cannot be read restores nothing, is
// reported and moved aside. A binder name that would lead out of the package gives no backup file.
//
// One shared instance for the application (tests make their own); main thread only.
#pragma once

#include "model/Payment.h"
#include "platform/ArchiveValue.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class ArchiveClassSet;
class BenGroup;
class MyAccount;
class ZVNBackupWriter;
class ZVNData;
class ZVNRecurrenceManager;

class ZVNFastSaveManager
{
public:
    // What a user edits in a binder beside its payments ("beneficiaries", "benGroups", "myAccounts",
    // "myAccountsMenuItemsTitles", "recurrenceManager" in the entry).
    struct BinderRecords
    {
        QMap<QString, std::shared_ptr<Payment>> beneficiaries;
        QList<std::shared_ptr<BenGroup>> benGroups;
        QList<std::shared_ptr<MyAccount>> myAccounts;
        QStringList myAccountsMenuItemsTitles;
        std::shared_ptr<ZVNRecurrenceManager> recurrenceManager; // none: the binder's stay
    };
    // One binder's entry: its current payments and its bills index ("payments", "pdfBillsIndexes"), and
    // its records when they were handed over.
    struct Backup
    {
        std::optional<PaymentList> payments;
        ArchiveValue pdfBillsIndexes; // a dictionary, or nil
        std::optional<BinderRecords> records;
    };
    // The data root of the binder of that name when it is the one open, else null.
    using BinderDataProvider = std::function<ZVNData*(const QString& binderName)>;
    using BackupDictionary = QMap<QString, Backup>;

    static ZVNFastSaveManager& sharedFastSaveManager();
    ZVNFastSaveManager();
    // Writes what was asked for before it goes.
    ~ZVNFastSaveManager();
    ZVNFastSaveManager(const ZVNFastSaveManager&) = delete;
    ZVNFastSaveManager& operator=(const ZVNFastSaveManager&) = delete;

    // --- Set-up and the backup's content -----------------------------------------------------------------
    void setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
        const QString& packagePath, const QString& binderName, const std::optional<PaymentList>& payments,
        const ArchiveValue& pdfBillsIndexes);
    // Stores the payments in the current binder's entry; no payments (nullopt) or no binder name is
    // reported and changes nothing.
    void setPaymentsToSave(const std::optional<PaymentList>& payments);
    // Stores the bills index in the current binder's entry; nothing for nil or without a binder name.
    void setPdfBillsIndexes(const ArchiveValue& pdfBillsIndexes);
    // Where each snapshot of the current binder's entry takes the binder's records from (the application
    // installs the open document's). Without one, no records are backed up.
    void setBinderDataProvider(BinderDataProvider provider) { binderDataProvider_ = std::move(provider); }
    static BinderRecords binderRecordsOf(const ZVNData& data);

    // --- Writing and removing -----------------------------------------------------------------------------
    // Takes a snapshot of the whole backup dictionary now and has it written in the background. Returns
    // the snapshot's sequence number, 0 when nothing could be written (reported).
    quint64 saveDocumentFast();
    // Forgets the current binder's entry and removes the file when no entry is left; nothing while
    // shouldNotDeleteBackup, or when no file is there nor on its way.
    void deleteTemporaryBackup();
    void saveDocumentFastRemovingPreviousBackup();
    // After a full save of the binder: from now on its file holds what a restore put into it, so the
    // backup may go (saveDocumentFastRemovingPreviousBackup follows).
    void binderWasSaved();
    // Blocks until every snapshot and removal asked for so far is on disk.
    void waitUntilWritten() const;
    quint64 lastSnapshotSequence() const;
    // While the database package is copied or replaced, nothing is written into it: what is in flight is
    // waited for, and the snapshots and removals asked for meanwhile are carried out at resumeWriting (a
    // run that ends with the package replaced never resumes, so the old binder's backup never lands in
    // the new package).
    void suspendWriting();
    // With carryOutMissed false what was asked for meanwhile is dropped: it was about a package that is gone.
    void resumeWriting(bool carryOutMissed = true);
    bool writingSuspended() const { return suspended_; }
    // Told on the writer's thread about each snapshot written or removal carried out (sequence, success).
    void setWriteObserver(std::function<void(quint64, bool)> observer);

    // --- Restoring ----------------------------------------------------------------------------------------
    // Reads the file and restores the binder's current payments and bills index from it; false when
    // nothing was restored (no file, no entry for the binder, an unreadable file).
    bool checkCrashedForZvnData(ZVNData& data);
    // Restores from the backup dictionary held in memory: the current payments, the bills index and, when
    // the entry holds them, the beneficiaries, groups, own accounts and recurring orders. What is restored
    // is in no file yet: the entry stays, and deleteTemporaryBackup keeps it until binderWasSaved or
    // another binder is set up.
    bool synchronizeCurrentPaymentsAfterCrashForZvnData(ZVNData& data);
    // The backup dictionary in the file; nullopt without a file, and for a file that cannot be read (which
    // is reported and moved aside as "<name>.unreadable").
    std::optional<BackupDictionary> fastSavedPaymentsOnDisk();

    // --- Names ---------------------------------------------------------------------------------------------
    // Null without a usable binder name (or package path).
    QString fastSavedFileName() const;
    QString fastSavedFilePath() const;
    static const ArchiveClassSet& documentSecureCodingClasses();

    // --- Accessors -----------------------------------------------------------------------------------------
    QString packagePath() const { return packagePath_; }
    void setPackagePath(const QString& path) { packagePath_ = path; }
    QString currentBinderName() const { return currentBinderName_; }
    void setCurrentBinderName(const QString& name) { currentBinderName_ = name; }
    bool shouldNotDeleteBackup() const { return shouldNotDeleteBackup_; }
    void setShouldNotDeleteBackup(bool value) { shouldNotDeleteBackup_ = value; }
    const BackupDictionary& currentPaymentsBackupForCrash() const { return backup_; }
    void setCurrentPaymentsBackupForCrash(const BackupDictionary& backup) { backup_ = backup; }

private:
    QString packagePath_;
    QString currentBinderName_;
    bool shouldNotDeleteBackup_ = false;
    bool restoredNotSaved_ = false;
    bool suspended_ = false;
    bool savesMissed_ = false;
    bool deletesMissed_ = false;
    BackupDictionary backup_;
    BinderDataProvider binderDataProvider_;
    std::unique_ptr<ZVNBackupWriter> writer_;
};
