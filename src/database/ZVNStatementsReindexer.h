// The re-indexing of statement entries at launch: whether the statement store must be filled from the
// Downloads tree, which IBANs of the binder shown have statement files the store's index lacks, and the
// background run that reads those files and hands their entries to the store.
//
// Threads: made and used on the main thread. A run reads files on the thread pool into entries of its
// own and touches nothing of the store; its entries are handed over on the main thread by a queued call,
// where the store adds, indexes and saves them. A switch of binder stops a run between two IBANs (the
// documents manager posts "ZVNShouldStopIndexingBankEntriesNotification"); a stopped run hands nothing
// over, so the store stays as it was. Nobody waits for a run: its end is the `runEnded` signal and the
// spinner notification.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <functional>

class ZVNSharedBankEntries;

class ZVNStatementsReindexer : public QObject
{
    Q_OBJECT

public:
    explicit ZVNStatementsReindexer(QObject* parent = nullptr);
    ~ZVNStatementsReindexer() override;

    // The store the runs fill; the shared store unless a test gives its own (not owned, main thread).
    void setStore(ZVNSharedBankEntries* store) { store_ = store; }
    ZVNSharedBankEntries& store() const;
    // What the checks need of the registry of own accounts; by default the shared registry.
    struct Registry
    {
        std::function<bool(const QString& account)> isAccountDefined;
        std::function<QStringList(const QString& binderName)> allIbansForBinder;
        std::function<QStringList(const QString& binderName)> allAccountNamesForBinder;
        std::function<QString()> currentBinderName;
    };
    void setRegistry(const Registry& registry) { registry_ = registry; }

    // The statement files of each IBAN's download folder (PostFinance: the statement of each download
    // sub-folder), read from the tree now; archives are never listed.
    void setupCachedFilesForIbans();
    QStringList cachedFilesForIban(const QString& iban) const;

    // Some statement file lies in the folder of an account that a binder defines.
    bool hasFileToParse() const;
    // The store holds no entry and there are files to read: the whole tree is read again.
    bool shouldParseBankEntries() const;

    // Whether the index holds entries of one of the IBAN's listed files (true without files or IBAN).
    bool isIndexCorrectForIBAN(const QString& iban) const;
    // The same for every IBAN of the binder; those that fail in `ibans`, in order.
    bool isIndexCorrectForBinderGetIbans(const QString& binderName, QStringList* ibans) const;
    bool isIndexCorrectForCurrentBinderGetIbans(QStringList* ibans) const;

    // The background run for those IBANs. False when none was started: the stop flag was up (it is then
    // lowered as after a stopped run), or a run is going on (the IBANs follow when it ends).
    bool createNewIndexInThreadForIBANs(const QStringList& ibans);
    // What the documents manager does when it refreshes the balances: the current binder's IBANs that
    // fail the check are read in the background; with none, the spinner is hidden.
    void checkIndexForCurrentBinder();
    bool isRunning() const { return running_; }

    // The switches around a binder's opening (any thread). A stop also ends a run that began before it,
    // even when the allow comes before the run looks again.
    static void stopIndexingBankEntries();
    static void allowIndexingBankEntries();
    static bool isStopRequested();
    // The two notifications drive the switches while `context` lives.
    static void observeIndexingSwitches(QObject* context);

signals:
    void runStarted(const QStringList& ibans);
    // On the main thread: `stopped` runs hand nothing over; `added` entries joined the store.
    void runEnded(bool stopped, int added);

private:
    struct Result;
    void finishRun(const std::shared_ptr<Result>& result);
    void startPending();

    ZVNSharedBankEntries* store_ = nullptr;
    Registry registry_;
    QHash<QString, QSet<QString>> cachedFilesForIbans_;
    bool running_ = false;
    QStringList pending_; // asked for while a run was going on: started when it ends
    bool hasPending_ = false;
};
