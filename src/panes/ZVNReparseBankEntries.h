// Reading the downloaded statement files of one own account again, for the statements tab's "Read Again".
// The files are read first, on the thread pool, from their paths alone (the store is not touched there);
// then, in one step on the main thread, the account's entries in the shared store are replaced by what the
// files gave, the store is indexed again and saved. So until that step the store holds the account's old
// entries, after it the new ones, and the saved file is the one or the other (the store writes atomically).
// A cancelled run, or an account without files, changes nothing; a file that gives nothing (unreadable, no
// reader for it) keeps the entries it gave before. Where camt.053 and MT940 files of an ISO account
// overlap, the store's one rule decides (ZVNSharedBankEntries::entriesKeptOfFilesRead).
#pragma once

#include "database/ZVNSharedBankEntries.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QObject;
class ZVNData;

class ZVNReparseBankEntries
{
public:
    using EntryList = ZVNSharedBankEntries::EntryList;

    // What a run reads: taken on the main thread from the store and the binder.
    struct Plan
    {
        QString bank;    // the bank's folder in Downloads
        QString account; // the account's IBAN (its folder)
        QStringList paths;
        bool isISO = false; // the account takes camt.053 statements
    };

    // What the files gave.
    struct Reading
    {
        EntryList entries;       // after the overlap rule
        QStringList readPaths;   // files that gave entries
        QStringList unreadPaths; // files that gave nothing: their earlier entries stay
        bool cancelled = false;
    };

    enum class Stage { reading, adding, reindexing };

    struct Outcome
    {
        bool cancelled = false; // nothing was changed
        bool changed = false;   // the account's entries were swapped in
        bool saved = false;
        QString error;          // why the store could not be saved
        int files = 0;
        QStringList unreadPaths;
        qsizetype entries = 0;  // the account's entries after the run
    };

    struct Callbacks
    {
        std::function<void(Stage)> stage;
        std::function<void(int percent)> progress; // 0 to 100, by files read
        std::function<void(const Outcome&)> done;
    };

    // Main thread.
    static Plan planForBankAccount(const ZVNSharedBankEntries& store, const ZVNData* data, const QString& bank,
                                   const QString& account);
    // Any thread; touches no store. `progress` after each file with the files done and their number; the
    // reading stops between two files once `cancelled` is set.
    static Reading readFiles(const Plan& plan, const std::function<void(int done, int total)>& progress = {},
                             const std::atomic<bool>* cancelled = nullptr);
    // Main thread, one step: the account's entries replaced by those read (the entries of unread files,
    // and of files that came after the plan, stay), the files recorded as read, the index rebuilt. Not
    // saved. The account's entries after it.
    static qsizetype swapIn(ZVNSharedBankEntries& store, const Plan& plan, const Reading& reading);
    // The bar's value after `done` of `total` files.
    static int progressPercent(int done, int total);

    // One run under way; cancel() (main thread) keeps the store as it was unless the swap already ran.
    class Run
    {
    public:
        void cancel() { cancelled_ = true; }
        bool isCancelled() const { return cancelled_; }
        bool isFinished() const { return finished_; }

    private:
        friend class ZVNReparseBankEntries;
        std::atomic<bool> cancelled_{false};
        std::atomic<bool> finished_{false};
    };

    // The whole run from the main thread: planned at once, read on the thread pool, swapped in and saved
    // on the main thread. The callbacks run on the main thread, and not at all once `context` is gone (the
    // store then stays as it was).
    static std::shared_ptr<Run> start(ZVNSharedBankEntries& store, const ZVNData* data, const QString& bank,
                                      const QString& account, QObject* context, Callbacks callbacks);
};
