// The one store of e-documents of the database, whatever binder they belong to: the records (one per bank
// document id), an index by bank, account folder, year, quarter and type that every query reads, the ids
// already known (so that nothing is downloaded twice), the ids the user does not want, the records set
// aside while an account's e-documents are rebuilt, and the request dates. It is kept in the keyed archive
// "SharedEDocuments" of the database package and each PDF as <database>/EDocuments/<bank>/<account>/<file>.
//
// Ownership and threads: the shared instance lives as long as the process and belongs to the main thread,
// which alone adds, deletes, indexes and queries. addEDocument from another thread queues its work to the
// main thread; save from another thread archives a copy of the store taken on the main thread.
//
// Notifications (object nil): "ZVNUnseenEDocumentsCountChangedNotification" after every record added and
// after deletions; "ZVNEDocumentsListDidChangeNotification" after bulk deletions and rebuilds (and when an
// import refreshed the store in place).
//
// A file that cannot be read is kept beside as "SharedEDocuments.unreadable-<date>" and the store starts
// empty; a store that could not move it aside refuses to save, so the file is never written over.
//
// Several copies of the program (of several users) may share the database: each save takes the file's guard
// between processes, takes in what another copy saved since this store last read or wrote the file, then
// writes. What the file held then tells who changed what: a record in the file that the store never saw was
// added by the other copy and is taken; one the store saw that is gone from the file was deleted there and
// goes here too (its PDF went with it); one this store deleted stays deleted; a seen mark or type this store
// left as it was takes the other's.
#pragma once

#include "database/ZVNEDocument.h"
#include "platform/ArchiveObject.h"
#include "platform/SharedFileGuard.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

class ZVNData;
class ZVNDatesForRequestsForEDocuments;
class ZVNError;
class FinishingArchiveWrite;
class PdfDocument;

class ZVNEDocumentsManager : public ArchiveObject
{
public:
    using EDocumentList = QList<ZVNEDocumentPtr>;
    using EDocumentSet = QSet<ZVNEDocument*>; // members owned by the store's records

    static int currentVersion() { return 1; }

    // An empty store (version 1) whose request dates are read from the database package.
    ZVNEDocumentsManager();
    ~ZVNEDocumentsManager() override;

    // --- Shared instance and persistence
    // -------------------------------------------------------------------- The store of the current database,
    // read at the first call (main thread); never released.
    static ZVNEDocumentsManager& sharedEDocumentsManager();
    // The shared store when it was read in this run, else null (nothing of it to save).
    static ZVNEDocumentsManager* sharedEDocumentsManagerIfRead();
    // Set by the application: every change of the shared store (a record added, deleted, marked, filed, a
    // document not to download) saves it soon after on the main thread, several changes of one turn of
    // the event loop with one save. Off, changes wait for the next explicit save.
    static void setSharedStoreSavesWhenChanged(bool saves);
    // The store of the file: null when it is missing (`missing` set) or cannot be read (reason in `error`).
    static std::shared_ptr<ZVNEDocumentsManager>
    loadedEDocumentsManager(const QString& path, QString* error = nullptr, bool* missing = nullptr);
    // The store of the file, or a new empty one; an unreadable file is first moved aside (its new name in
    // `movedAsidePath`), and when that fails the new store refuses to save.
    static std::shared_ptr<ZVNEDocumentsManager>
    loadedOrNewEDocumentsManager(const QString& path, QString* movedAsidePath = nullptr);
    // The binder whose own accounts the queries use; by default the binder shown (tests install theirs).
    using DataProvider = std::function<const ZVNData*()>;
    static void setCurrentDataProvider(DataProvider provider);
    static const ZVNData* currentData();

    QString path() const { return path_; }
    void setPath(const QString& path) { path_ = path; }
    // Writes "SharedEDocuments" atomically; false (reported, previous file kept) when saving is suspended
    // or refused, or archiving or writing failed. From another thread, the store is copied on the main
    // thread first (the caller waits for that copy, then archives and writes it itself).
    // Never call it from another thread while the main thread waits for that thread: use
    // saveFinishingElsewhere on the main thread instead.
    bool save(QString* error = nullptr);
    // On the main thread: copies the store now and archives and writes the copy on other threads, so the
    // main thread goes on at once (a binder switch); `finished` is called there with the outcome. Null,
    // with the reason, when nothing is written (saving suspended or refused, or the copy failed).
    std::unique_ptr<FinishingArchiveWrite>
    saveFinishingElsewhere(std::function<void(bool ok, const QString& error)> finished,
                           QString* error = nullptr);
    bool skipSaving() const { return skipSaving_; }
    void setSkipSaving(bool skip) { skipSaving_ = skip; }
    bool refusesSaving() const { return refusesSaving_; }
    int version() const { return version_; }
    void setVersion(int version) { version_ = version; }
    QByteArray archivedData(QString* error = nullptr) const;

    // --- Adding (none of them saves)
    // ------------------------------------------------------------------------- Writes the PDF to the
    // record's path and adds the record; false (reported) when the record could not be indexed (no bank
    // document id, date, bank or account: it would be lost at the next start), there is no path or the PDF
    // could not be written (the record is then not added, nothing written). A different document whose file
    // name is taken in the account folder is written under a unique name (the record's file follows).
    bool addEDocumentPdfData(const ZVNEDocumentPtr& document, const QByteArray& pdfData);
    bool addEDocumentPdfAtPath(const ZVNEDocumentPtr& document, const QString& path);
    bool addEDocumentPdfDocument(const ZVNEDocumentPtr& document, const PdfDocument& pdfDocument);
    // Adds a record whose PDF is in place; from another thread the work is queued to the main thread. A
    // record that cannot be indexed leaves its id known and is dropped at the next indexing (reported).
    void addEDocument(const ZVNEDocumentPtr& document);
    // Why the record cannot be indexed (and so would not survive a reload); a null text when it can.
    static QString whyNotIndexable(const ZVNEDocument& document);
    // Records of another database whose PDFs are in place here: those whose bank document id this store
    // does not hold are added, then the store is saved. The number added; `saveError` set when the save
    // failed (the records stay in memory until a later save).
    int addEDocumentsTakenIn(const EDocumentList& documents, QString* saveError = nullptr);
    // The records of a store's archive (another database's "SharedEDocuments"), read against the store's
    // allow-list; null with the reason when it cannot be read.
    static std::optional<EDocumentList> eDocumentsInArchivedData(const QByteArray& data,
                                                                 QString* error = nullptr);

    // --- Known ids and documents not to download
    // --------------------------------------------------------------- YES for an id stored, marked not to
    // download, or asked about before in this run; a new id is recorded as known for the rest of the run (not
    // in the file, so that a failed download is retried).
    bool doesEDocumentExistForBankID(const QString& uniqueID);
    QStringList allEDocumentsNotToDownload() const;
    void toEDocumentsNotToDownloadAddIBANForBankID(const QString& iban, const QString& uniqueID);
    void fromEDocumentsNotToDownloadRemoveIBAN(const QString& iban);

    // --- Queries (main thread)
    // ------------------------------------------------------------------------------- A bank with an account
    // (or "all" without bank); year and quarter texts, "all" or null; a type or 100. Type 0 lists messages
    // and tax documents too. In no particular order.
    EDocumentList eDocumentsForBankAccountYearQuarterType(const QString& bank, const QString& account,
                                                          const QString& year, const QString& quarter,
                                                          int type) const;
    // The statements of the quarter and of the following one, by date.
    EDocumentList extractsForBankAccountYearQuarter(const QString& bank, const QString& account,
                                                    const QString& year, const QString& quarter) const;
    // The records of the current binder's own accounts (inactive ones too), and how many are unseen.
    EDocumentList eDocumentsInCurrentDocument() const;
    int unseenEDocumentsCount() const;
    QStringList allYearsInEDocuments() const; // ascending
    bool hasEDocuments() const { return !eDocuments_.empty(); }
    // Every record (by id).
    const std::unordered_map<QString, ZVNEDocumentPtr>& eDocuments() const { return eDocuments_; }
    EDocumentList allEDocuments() const;
    // The record of that bank document id, or null.
    ZVNEDocumentPtr eDocumentForUniqueID(const QString& uniqueID) const;
    QString bankForAccount(const QString& account) const;
    static QString localizedEDocumentTitleForType(int type)
    {
        return ZVNEDocument::localizedEDocumentTitleForType(type);
    }

    // --- Index
    // -------------------------------------------------------------------------------------------------
    void indexEDocument(const ZVNEDocumentPtr& document);
    void indexEDocuments();
    // After the caller set the record's new type.
    void reIndexEDocumentOldType(const ZVNEDocumentPtr& document, int oldType);
    // A record's seen mark changed: tells the badge (posts the unseen-count notification).
    void eDocumentSeenChanged(const ZVNEDocumentPtr& document);

    // --- Request dates (owned by the store)
    // ------------------------------------------------------------------------
    ZVNDatesForRequestsForEDocuments& datesForEDocumentsRequestManager() { return *dates_; }
    QString initialDate() const;
    QString yesterday() const;
    QStringList accountsToDownloadForBankAccounts(const QString& bank, const QStringList& accounts) const;
    void addToDateForBankAccountFile(const QString& toDate, const QString& bank, const QString& account,
                                     const QString& file);
    QString latestToDateForBankAccount(const QString& bank, const QString& account) const;
    void removeDatesForBankAccount(const QString& bank, const QString& account);

    // --- Deleting, caching and restoring (ZVNEDocumentsManagerDeletion.cpp)
    // ------------------------------------ Records chosen by the user: the records leave the store, the
    // store is saved, and only then do their PDFs go to the Trash (then one unseen-count notification): a
    // stop in between never leaves a saved record without its PDF. When the save fails, the PDFs wait for
    // the next save that succeeds.
    void deleteEDocuments(const EDocumentList& documents);
    void deleteEDocument(const ZVNEDocumentPtr& document);
    // Every record and PDF of an own account; false (with the reason, nothing deleted) when its bank or
    // account is unknown.
    bool deleteAllEDocumentsForAccount(const QString& account, ZVNError* error = nullptr);
    // Bulk deletion: an account of a bank, a whole bank, or (no bank, `everything` set by the command that
    // confirmed it) the whole store. Folders are removed only inside EDocuments, and only once the store
    // is saved without the records (a failed save keeps the folder, reported). False (reported, nothing
    // deleted) for a bank or account that cannot name a folder, or no bank without `everything`.
    bool deleteEDocumentsForBankAccountRemovePDFs(const QString& bank, const QString& account,
                                                  bool removePDFs, bool everything = false);
    // Rebuild step one: the account's PDFs copied to its cache folder, its records remembered, then deleted.
    bool cacheAndDeleteEDocumentsForIBAN(const QString& account, ZVNError* error = nullptr);
    bool cacheEDocumentsPDFsForAccountBeforeDeletion(const QString& account, ZVNError* error = nullptr);
    bool areEDocumentsCachedForAccount(const QString& account) const;
    // Rebuild step two: the cached records the download did not deliver again are put back.
    void restoreCachedEdocumentsForAccount(const QString& account);
    void checkAndHandleRemainingPDFsInCacheDirectoryWithAccount(const QString& account);
    void resetAlreadyDownloadedList();
    // The cached records of an account (rebuild in progress).
    EDocumentList cachedEDocumentsForAccount(const QString& account) const;

    // --- Direct access for the import and tests
    // -------------------------------------------------------------
    const QSet<QString>& allEdocumentsUniqueIDs() const { return allIDs_; }
    bool isUniqueIDKnown(const QString& uniqueID) const
    {
        return allIDs_.contains(uniqueID) || askedIDs_.contains(uniqueID);
    }

    // --- Archive
    // ---------------------------------------------------------------------------------------------
    static QString staticArchiveClassName() { return QStringLiteral("ZVNEDocumentsManager"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;
    static const ArchiveClassSet& secureCodingClasses();

    // The index of one account folder.
    struct AccountIndex
    {
        QHash<QString, ZVNEDocument*> byID;
        QHash<QString, EDocumentSet> years;    // "2024", ..., "all"
        QHash<QString, EDocumentSet> quarters; // "Q1" ... "Q4", "all"
        QHash<int, EDocumentSet> types;        // type, 100
    };

private:
    // EDocuments[/bank[/account]] when each part is one plain name and the folder lies inside EDocuments
    // (no link leads out); else a null text (reported).
    QString eDocumentsFolderInside(const QString& bank, const QString& account) const;
    QString cacheFolderForBankAccount(const QString& bank, const QString& account) const;
    static void report(const QString& text, const char* context);
    EDocumentSet selectionInAccount(const AccountIndex& index, const QString& year, const QString& quarter,
                                    int type) const;
    const AccountIndex* accountIndex(const QString& bank, const QString& account) const;
    void unindexEDocument(const ZVNEDocument& document);
    void reIndexQuietly(const ZVNEDocumentPtr& document, int oldType);
    // A change the file does not hold yet: the shared store saves it soon (when the application asks so).
    void noteChanged();
    // PDFs of deleted records, trashed once a save without those records succeeded.
    struct PdfToTrash
    {
        QString bank;
        QString account;
        QString file;
        QString path;
    };
    bool removeRecordKeepingPdf(const ZVNEDocumentPtr& document);
    void saveThenTrashPdfs();
    void trashPdfs(const QList<PdfToTrash>& pdfs);
    void addEDocumentOnMainThread(const ZVNEDocumentPtr& document);
    EDocumentList takeRecords(const EDocumentSet& set) const;
    QString moveUnreadableFileAside(const QString& path);
    bool saveOnThisThread(const ArchiveValue& root, QString* error);

    // What the file held when this store last read or wrote it (ZVNEDocumentsManagerFile.cpp). Main thread.
    struct SyncedFile;
    struct SyncState;
    std::shared_ptr<const SyncedFile> syncedFileNow() const;
    void rememberSyncedFile(const SharedFileGuard::Stamp& stamp);
    // After a write elsewhere: the record of the write (`pending`) gets the file's stamp, or, when nothing
    // was written, the one before it (`previous`) comes back; taken while the guard is held.
    static void settleSyncedFile(const std::shared_ptr<SyncState>& sync,
                                 const std::shared_ptr<const SyncedFile>& pending,
                                 const std::shared_ptr<const SyncedFile>& previous, bool written,
                                 const QString& path);
    // The guard taken and what another copy saved merged in: the guard to hold until the file is written,
    // or null with the reason.
    std::unique_ptr<SharedFileGuard> guardAndMergeSavedFile(QString* error);
    bool mergeSavedFile(QString* error);
    void mergeSavedStore(const ZVNEDocumentsManager& saved);

    int version_ = 1;
    std::unordered_map<QString, ZVNEDocumentPtr> eDocuments_; // by bank document id
    QHash<QString, EDocumentList> eDocumentsCached_;          // account -> records
    std::unordered_set<ZVNEDocumentPtr> eDocumentsToDelete_;
    QHash<QString, QString> eDocumentsNotToDownload_;    // id -> IBAN
    QHash<QString, QHash<QString, AccountIndex>> index_; // bank -> account -> index
    QSet<QString> allIDs_;                               // stored or wanted by no one: archived
    QSet<QString> askedIDs_; // asked about in this run (a failed download is asked for again next run)
    QSet<QString> allIDsCached_;
    mutable QHash<QString, QString> bankForAccount_; // a cache
    QSet<QString> allYears_;
    std::unique_ptr<ZVNDatesForRequestsForEDocuments> dates_;
    QString path_;
    bool skipSaving_ = false;
    bool refusesSaving_ = false;
    bool saveQueued_ = false;
    QList<PdfToTrash> pdfsToTrash_;
    std::shared_ptr<SyncState> sync_;
};
