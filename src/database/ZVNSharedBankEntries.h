// The one store of statement entries of all binders of the database: the entries in one set (a booking
// read from several files is kept once, see ZVNBankEntry), an index by attribute value, by word of the
// booking text and by statement file, the statements view's last selection, and the file
// "SharedBankEntries" in the database package that holds it all.
//
// Ownership and threads: the shared instance belongs to the main thread, which alone changes, queries,
// archives and saves it (queries file indexes at their first use). Readers that work in the background
// hand their entries over with handOverBankEntries, which queues the adding on the main thread. Other
// threads may only wait for a running re-index to end (waitWhileIndexing, on a condition; the main thread
// never waits) and ask hasBankEntriesIndexed.
//
// The file is read against an allow-list of classes and bounds. A file that cannot be read is moved aside
// under a date-stamped name before anything new is written over it (it holds other users' entries and
// the user's flags); when it cannot be moved, the store refuses to save.
//
// Several copies of the program, of several users, share the file. Saving runs under the file's guard
// between processes and first takes in what another copy saved since this store last read or wrote it: the
// entries it added, the flags it changed and the files it read, while what this store changed itself (an
// entry removed, a flag set or cleared) stands. Entries another copy removed stay until a re-index here.
#pragma once

#include "database/ZVNBankEntrySet.h"
#include "platform/ArchiveObject.h"
#include "platform/FlatHashMap.h"
#include "platform/SharedFileGuard.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

struct ArchiveLimits;
class StatementReader;
class ZVNError;
class QObject;

class ZVNSharedBankEntries : public ArchiveObject
{
public:
    static constexpr int currentVersion = 1;
    using EntryList = QList<ZVNBankEntryPtr>;

    ZVNSharedBankEntries(); // an empty store
    ~ZVNSharedBankEntries() override;

    // The shared store, read from the database package's file at the first call (main thread).
    static ZVNSharedBankEntries& sharedBankEntries();
    // The store read from a file; null when the file is missing (`missing` set) or cannot be read (the
    // reason in `error`).
    static std::shared_ptr<ZVNSharedBankEntries>
    loadedBankEntries(const QString& path, QString* error = nullptr, bool* missing = nullptr);
    // The store an archive holds, its index rebuilt; null with the reason in `error`. Saves nothing.
    static std::shared_ptr<ZVNSharedBankEntries> bankEntriesWithArchivedData(const QByteArray& data,
                                                                             QString* error = nullptr);
    // The store of the file, or a new empty one. An unreadable file is first moved aside; its new name is
    // given in `movedAsidePath`. When it cannot be moved aside the new store does not save.
    static std::shared_ptr<ZVNSharedBankEntries> loadedOrNewBankEntries(const QString& path,
                                                                        QString* movedAsidePath = nullptr);
    static QString sharedBankEntriesPath();
    static const ArchiveClassSet& secureCodingClasses();
    static const ArchiveLimits& archiveLimits();

    // The binder whose own accounts the queries without binder argument use; by default the binder the
    // documents manager shows. Tests install their own.
    using DataProvider = std::function<const ZVNData*()>;
    static void setCurrentDataProvider(DataProvider provider);
    static const ZVNData* currentData();

    // Where save writes; set by the loaders, empty for a store that has no file.
    QString path() const { return path_; }
    void setPath(const QString& path) { path_ = path; }
    // Writes the file atomically; false (reported) when archiving or writing failed or saving is
    // suspended or refused. The file then keeps its previous contents.
    bool save(QString* error = nullptr);
    QByteArray archivedData(QString* error = nullptr) const;
    // Entries per part when the archive is encoded on several threads (0: chosen by the store's size; below
    // 0: one thread).
    void setArchivePartSize(int entries) { archivePartSize_ = entries; }
    void checkIbans();
    QString description() const;

    // --- Adding (main thread) ------------------------------------------------------------------------------
    bool containsBankEntry(const ZVNBankEntryPtr& entry) const;
    // Adds the entry unless an equal one is in the set; true when it was added. No indexing, no saving.
    bool addBankEntry(const ZVNBankEntryPtr& entry);
    void addImportedBankEntries(const EntryList& entries);
    void addBankEntriesNoIndex(const EntryList& entries);
    // From any thread: the entries are added on the main thread (queued), the index rebuilt and the store
    // saved; `done` then runs there with the number of entries added.
    static void handOverBankEntries(EntryList entries, std::function<void(int added)> done = {});
    const ZVNBankEntrySet& allBankEntries() const { return entries_; }
    qsizetype count() const { return qsizetype(entries_.size()); }
    void setAllBankEntries(const EntryList& entries);

    // --- Queries (sorted: by the entries' natural order)
    // ------------------------------------------------------
    EntryList bankEntriesForAttributeValue(const QString& attribute, const QVariant& value) const;
    EntryList bankEntriesForAccountWithAnyRepresentation(const QString& account) const;
    EntryList bankEntriesForAccountWithAnyRepresentationZvnData(const QString& account,
                                                                const ZVNData* data) const;
    // By value day, both ends included; sorted by value date.
    EntryList bankEntriesForAccountFromTo(const QString& account, const QDate& from, const QDate& to) const;
    EntryList bankEntriesForYear(const QString& year) const;
    EntryList bankEntriesForYearQuarter(const QString& year, const QString& quarter) const;
    EntryList bankEntriesForYearQuarterAccount(const QString& year, const QString& quarter,
                                               const QString& account) const;
    EntryList bankEntriesForYearMonthAccount(const QString& year, const QString& month,
                                             const QString& account) const;
    static QString allForLocalizedAllValue(const QString& text);
    QStringList allYearsInAbstracts() const;
    QString latestYearInBankEntries() const;
    QString highestUID() const;
    // Waits (off the main thread) while a re-index runs; then whether entries are in the set and index.
    bool hasBankEntriesIndexed() const;
    bool isBankAccountMatched(const QString& account);
    static ZVNBankEntryPtr searchedBankEntry(const ZVNBankEntryPtr& entry, const QString& attribute,
                                             const QVariant& value, bool strictMatch);

    // --- The statements view's selection
    // ---------------------------------------------------------------------
    void setCurrentMyAccountForBankEntriesYearQuarter(const QString& account, const QString& year,
                                                      const QString& quarter);
    QString currentMyAccountForBankEntries();
    QString currentYearInBankEntriesForMyAccount(const QString& name) const;
    QString currentQuarterInBankEntriesForMyAccount(const QString& name) const;
    QString currentYearInBankEntries();
    QString currentQuarterInBankEntries();
    void initializeDisplayedBankEntries();

    // --- Balances
    // ---------------------------------------------------------------------------------------------
    Decimal currentBalanceForAccount(const QString& account) const;
    bool getCurrentBalanceDateDateUpdatedForAccount(Decimal* balance, QDateTime* date, QDateTime* dateUpdated,
                                                    const QString& account) const;
    bool getCurrentBalanceDateDateUpdatedForAccountZvnData(Decimal* balance, QDateTime* date,
                                                           QDateTime* dateUpdated, const QString& account,
                                                           const ZVNData* data) const;

    // --- Indexes
    // ----------------------------------------------------------------------------------------------
    static const QStringList& attributes();
    void indexBankEntry(const ZVNBankEntryPtr& entry);
    void clearIndexedBankEntries();
    void reIndexBankEntries();
    void reIndexBankEntriesNoNotification();
    void indexBankEntries();
    QSet<QString> indexBankEntriesNoNotificationGetBanksToReparse();
    void indexBankEntriesOnMainThread();
    static void postAccountBalancesUpdateNotification();
    static void postAccountBalancesUpdateAndRefreshNotification(const QStringList& accountNames);
    // The files read per bank and account (or IBAN).
    const QHash<QString, QHash<QString, QSet<QString>>>& parsedFiles() const { return parsedFiles_; }
    // The entries filed under a word of the booking text (words of three characters or more).
    EntryList bankEntriesForWord(const QString& word) const;

    // The number of values of an attribute in the index; for tests and the views' pop-ups.
    QStringList indexedValuesForAttribute(const QString& attribute) const;

    // --- Switches
    // -------------------------------------------------------------------------------------------
    QString highestEntryID() const { return highestEntryID_; }
    void setHighestEntryID(const QString& value) { highestEntryID_ = value; }
    int version() const { return version_; }
    bool shouldSkipIndexingOfBankEntries() const { return shouldSkipIndexing_; }
    void setShouldSkipIndexingOfBankEntries(bool value) { shouldSkipIndexing_ = value; }
    bool skipSaving() const { return skipSaving_; }
    void setSkipSaving(bool value) { skipSaving_ = value; }
    bool hasCheckedIbans() const { return hasCheckedIbans_; }
    void setHasCheckedIbans(bool value) { hasCheckedIbans_ = value; }
    bool isIndexing() const;
    // Blocks the calling thread (never the main thread: there it answers at once) until no re-index runs
    // or the time runs out; true when no re-index runs.
    bool waitWhileIndexing(int timeoutMs = -1) const;
    // True when an unreadable file could not be moved aside: nothing may be written over it.
    bool refusesSaving() const { return refusesSaving_; }

    // --- Downloaded statement files (ZVNSharedBankEntriesDownloads.cpp, ...Cache.cpp) --------------------
    // Reading, re-reading and discarding the statement files of the Downloads tree, and the cache folder
    // that keeps a discarded account's files until its next download. Main thread unless said otherwise.
    // Whether the index files some entry under that value of the attribute (no list is made).
    bool hasIndexedValue(const QString& attribute, const QString& value) const;
    // Adds the entries not yet in the set and indexes them; the number added. No saving (main thread).
    int addAndIndexBankEntries(const EntryList& entries);
    static bool isFileBlackListed(const QString& fileName);
    // The reader for a downloaded file, chosen by its ISO type, else by its bank folder; null for none.
    static std::unique_ptr<StatementReader> mt940SwiftParserForFileAtPath(const QString& path);
    // The file's entries sorted by value date; empty (reported) for a blacklisted file or one no reader
    // takes. parsedEntriesAtPath also records the file as read; the other form touches no store (any thread).
    EntryList parsedEntriesAtPath(const QString& path);
    static EntryList parsedEntriesAtPathNoIndex(const QString& path);
    bool parseDownloadedMT940FileAtPath(const QString& path);
    QStringList mt940PathsForBankAccount(const QString& bank, const QString& account) const;
    QStringList abstractFilesPathsForBankAccount(const QString& bank, const QString& account) const;
    static bool doesFileExistForBank(const QString& fileName, const QString& bank);
    QStringList accountsInFilesForBank(const QString& bank);
    void indexParsedFileAtPath(const QString& path);
    void clearParsedFilesIndex();
    void clearParsedFilesIndexForBank(const QString& bank);
    void clearParsedFilesIndexForBankAccount(const QString& bank, const QString& account);
    void clearIsoAndNoIsoIndexForBank(const QString& bank);
    bool hasFileBeenParsedOldStyle(const QString& path) const;
    // The account's entries leave the set (those read from a file named in `keptFileNames` stay); the
    // index is cleared for the caller to rebuild.
    void removeEntriesForAccountNoIndex(const QString& account, const QSet<QString>& keptFileNames = {});
    void removeEntriesForAccount(const QString& account);
    void resetAllBankEntries();
    void reloadDeletedMT940FilesForBankAccount(const QString& bank, const QString& account);
    void reloadAbstractsFilesForIBAN(const QString& iban);
    void reloadAllBankEntries(); // queued on the main thread when called elsewhere
    void reloadAllBankEntriesNoThread();
    void reloadAllBankEntriesFromFiles();
    // The whole tree read again on the calling worker (never the main thread) behind the wait panel; the
    // entries replace the store's on the main thread, which this call waits for. Not at launch, the run
    // ends afterwards with `endRun` (the next start finds the new store).
    static void reloadAllBankEntriesInThreadIsLaunching(bool launching,
                                                        const std::function<void()>& endRun = {});
    // One account read again; where camt.053 and MT940 files of an ISO account overlap, camt.053 wins from
    // its first value day.
    void reparseForBankAccount(const QString& bank, const QString& account);
    // What a re-read of one account keeps of its files' entries (each file's list sorted by value date, in
    // the order the files were read), all in one list: where camt.053 and MT940 files of an account that
    // takes ISO statements cover the same days, the camt.053 entries alone stand from their first value day.
    static EntryList entriesKeptOfFilesRead(const QList<EntryList>& files, bool isISO);
    // Files whose statements name another account of the bank move to that account's folder (never over
    // a file of the same name); the tree is read again when one moved.
    void fixAndReparseEntriesForBank(const QString& bank);
    static void fixMisformedCSMT940FileNames();

    bool cacheDownloadedFilesForBankAccount(const QString& bank, const QString& account);
    void restoreCachedAbstractsForAccount(const QString& iban);
    static bool areAbstractsCachedForAccount(const QString& iban);
    static void dealCachedFilesWithFilesForAccount(const QStringList& fileNames, const QString& iban);
    static void removeFromCachedAbstractsAvailableFileForAccount(const QString& fileName,
                                                                 const QString& iban);
    static bool removeFromCacheFilesForBankAccount(const QString& bank, const QString& account,
                                                   ZVNError* error = nullptr);
    void addHasChachedFileForAccount(const QString& account) { cachedFilesForAccount_.insert(account); }
    void removeHasChachedFileForAccount(const QString& account) { cachedFilesForAccount_.remove(account); }
    QStringList cachedAccounts() const;

    // The statements view's two commands; the object holds "bank" and "account".
    void discardDownloadedFiles(const QVariantMap& object);
    void discardDownloadedFilesSelectively(const QVariantMap& object);
    void discardSelectivelyDownloadedFilesForBankAccount(const QString& bank, const QString& account);
    // True only when the deletion succeeded (also when there was no folder); a failed one is handed out.
    bool discardDownloadedFilesForBankAccount(const QString& bank, const QString& account,
                                              ZVNError* error = nullptr);
    static void displayMessageTitle(const QString& message, const QString& title);
    // The shared store follows the statements view's discard notifications while `context` lives.
    static void observeDownloadNotifications(QObject* context);

    // --- References lent by debit/credit notifications (camt.054) ------------------------------------------
    // Keeps each booking's references (the first kept of an account and reference stands: the same
    // notification read again adds nothing) and lends them to the entries held, each entry taking only
    // what it lacks; entries indexed later, also when their statement is read again, take them as they
    // are indexed. Saves when something new is kept. The number of entries that took some. Main thread.
    int lendCamt054References(const Camt054ReferencesList& references);
    const QHash<QString, Camt054References>& lentCamt054References() const { return lentReferences_; }

    // --- Keyed archive
    // --------------------------------------------------------------------------------------
    static QString staticArchiveClassName() { return QStringLiteral("ZVNSharedBankEntries"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

private:
    struct Displayed
    {
        QString year;
        QString quarter;
    };
public:
    // Entries under one value of an attribute, in the order they were filed. Amounts, balances and
    // identifiers have about one entry per value: a single entry is kept in place, not in a block of its own.
    class Members
    {
    public:
        ZVNBankEntry* const* begin() const { return many_.empty() ? &one_ : many_.data(); }
        ZVNBankEntry* const* end() const { return begin() + size(); }
        ZVNBankEntry* const* data() const { return begin(); }
        size_t size() const { return many_.empty() ? (one_ ? 1 : 0) : many_.size(); }
        bool empty() const { return !one_; }
        ZVNBankEntry* front() const { return one_; }
        ZVNBankEntry* operator[](size_t i) const { return begin()[i]; }
        void push_back(ZVNBankEntry* entry) // never null
        {
            if (!one_) {
                one_ = entry;
                return;
            }
            if (many_.empty())
                many_.push_back(one_);
            many_.push_back(entry);
        }
        void assign(ZVNBankEntry* const* first, size_t count)
        {
            one_ = count ? *first : nullptr;
            if (count > 1)
                many_.assign(first, first + count);
            else
                many_.clear();
        }
        void reserve(size_t count) // room for `count` entries in all
        {
            if (count > 1)
                many_.reserve(count);
        }
        std::vector<ZVNBankEntry*> toVector() const { return {begin(), end()}; }

    private:
        ZVNBankEntry* one_ = nullptr; // the first entry
        std::vector<ZVNBankEntry*> many_; // all of them, once there are two or more
    };
    using ValueIndex = QHash<QString, Members>;

private:
    // The attributes, then the words of the booking text.
    static constexpr int kIndexCount = 15;

    static QString indexKey(const QVariant& value);
    static int indexNumber(const QString& attribute); // -1 for a name the index does not know
    // The index of one attribute, filed from the indexed entries at its first use (main thread only).
    const ValueIndex& attributeIndex(int number) const;
    // The attributes the archive holds an index of.
    std::vector<int> archivedIndexNumbers() const;
    // Files every index the archive holds that no question has filed yet (before a save: the save then
    // writes them as they are, and the store keeps them).
    void fileEveryIndex();
    QString ibanForEntry(const ZVNBankEntry& entry) const;
    // Lends the entry the references kept for its booking; true when it took some.
    bool lendReferencesToEntry(ZVNBankEntry& entry) const;
    // Keeps the references not kept yet; true when some were new.
    bool keepLentReferences(const Camt054ReferencesList& references);
    void indexParsedFile(const QString& fileName, const QString& bank, const QString& account,
                         const char* context);
    // The statement files a store just read records, each file of a bank and account once (see the .cpp);
    // set only while its entries are indexed.
    struct ParsedFilesRecorded;
    ParsedFilesRecorded* parsedFilesRecorded_ = nullptr;
    const Members* indexed(const QString& attribute, const QString& key) const;
    // The entries of an attribute's value ("all": of every value), for combining.
    std::vector<ZVNBankEntry*> entriesFor(const QString& attribute, const QString& value) const;
    EntryList sortedList(const std::vector<ZVNBankEntry*>& entries) const;
    void setIndexing(bool value);
    static void report(const QString& text, const char* context);
    // The file shared with other processes (ZVNSharedBankEntriesFile.cpp). What it held when this store
    // last read or wrote it tells another process's changes from this store's own.
    struct SyncedFile;
    std::shared_ptr<SyncedFile> syncedFileNow() const; // without its stamp
    // `noted`: what syncedFileNow() gave while the file was written; taken now without it.
    void rememberSyncedFile(const SharedFileGuard::Stamp& stamp, std::shared_ptr<SyncedFile> noted = nullptr);
    // With the guard held: takes in what another process saved since; false (the reason in `error`) when
    // the file became unreadable and cannot be moved aside.
    bool mergeSavedFile(QString* error);
    void mergeSavedStore(const ZVNSharedBankEntries& saved);
    // The new name of an unreadable file moved aside; null when it could not be moved.
    static QString moveUnreadableFileAside(const QString& path);

    ZVNBankEntrySet entries_;
    // The index: the entries indexed, in the order they were, and per attribute (and "text") value ->
    // entries. An attribute's values are filed only when it is first asked for (a store just read answers
    // its first queries without filing some million values it may never be asked); from then on each entry
    // indexed is filed at once. Filing from indexedOrder_ keeps the order of filing each entry at once.
    std::vector<ZVNBankEntry*> indexedOrder_;
    // Whether an entry is indexed: one flat table (entries are only added, the whole is cleared at once),
    // since a store just read asks it for every one of its hundred thousand entries.
    FlatHashMap<const void*, bool> indexedEntries_;
    mutable std::array<ValueIndex, kIndexCount> index_;
    mutable std::array<bool, kIndexCount> indexFiled_{};
    bool accountSlotsAdded_ = false; // isBankAccountMatched remembered an account without entries
    QHash<QString, QHash<QString, QSet<QString>>> parsedFiles_;
    QSet<QString> reportedMissing_; // parsed-file records already reported as incomplete
    QString currentMyAccount_;
    QHash<QString, Displayed> displayed_;
    ArchiveValue isoAndNoIsoIndex_;       // kept as read
    QSet<QString> cachedFilesForAccount_; // accounts whose cached files were put back
    QHash<QString, Camt054References> lentReferences_; // by Camt054References::key
    QString highestEntryID_;
    QString path_;
    std::shared_ptr<const SyncedFile> synced_;
    int version_ = currentVersion;
    bool shouldSkipIndexing_ = false;
    bool skipSaving_ = false;
    int archivePartSize_ = 0;
    bool hasCheckedIbans_ = false;
    bool refusesSaving_ = false;
    bool quietIndexing_ = false; // rebuilding the index of a store just read reports nothing
    mutable std::mutex indexingMutex_;
    mutable std::condition_variable indexingEnded_;
    bool isIndexing_ = false;        // guarded by indexingMutex_
    bool hasIndexedEntries_ = false; // guarded by indexingMutex_
};
