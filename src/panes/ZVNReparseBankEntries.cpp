/*
 * Reads the downloaded statement files of one bank account again and replaces the account's
 * entries in the store with the result. start() makes a plan from store and binder on the main
 * thread, a pool thread parses the files from that plan, and a finishing step back on the main
 * thread swaps the entries in, saves and notifies. The store changes in that last step alone, so a
 * cancelled run, or one that read nothing, leaves the account as it was.
 */
#include "panes/ZVNReparseBankEntries.h"

#include "binder/ZVNData.h"
#include "foundation/DataTreePaths.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <algorithm>

namespace {

// The names an entry of the downloaded item may carry as its file: the item's own, alone and behind its
// folder (the postal bank's reader names its entries' file so), and for a bank that keeps each statement
// in a folder the statement file's, alone and behind its folder.
void reparseFileNamesOf(const QString& path, QSet<QString>& names)
{
    const QFileInfo item(path);
    names.insert(item.fileName());
    names.insert(item.dir().dirName() + QLatin1Char('/') + item.fileName());
    // An unchanged path means the item is the statement file itself. For an item A/B holding S the
    // set gets B, A/B, S and B/S.
    const QString statement = statementFileForDownloadPath(path);
    if (statement != path) {
        const QFileInfo file(statement);
        names.insert(file.fileName());
        names.insert(item.fileName() + QLatin1Char('/') + file.fileName());
    }
}

} // namespace

// Collects what the reading needs from store and binder, so the pool thread asks neither object.
// Without a binder isISO is false, and an empty bank or account gives no paths.
ZVNReparseBankEntries::Plan ZVNReparseBankEntries::planForBankAccount(const ZVNSharedBankEntries& store,
                                                                      const ZVNData* data,
                                                                      const QString& bank,
                                                                      const QString& account)
{
    Plan plan;
    plan.bank = bank;
    plan.account = account;
    plan.isISO = data && data->doesMyAccountWithAnyRepresentationWantISO20022(account);
    if (!bank.isEmpty() && !account.isEmpty())
        plan.paths = store.abstractFilesPathsForBankAccount(bank, account);
    return plan;
}

ZVNReparseBankEntries::Reading ZVNReparseBankEntries::readFiles(
    const Plan& plan, const std::function<void(int done, int total)>& progress, const std::atomic<bool>* cancelled)
{
    Reading reading;
    QList<EntryList> files;
    const int total = int(plan.paths.size());
    int done = 0;
    for (const QString& path : plan.paths) {
        // Cancelling takes effect between files: the one being parsed is finished first. The test
        // after the loop catches a cancel during the last file; in both cases the entries stay
        // empty.
        if (cancelled && cancelled->load()) {
            reading.cancelled = true;
            return reading;
        }
        EntryList entries =
            ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(statementFileForDownloadPath(path));
        if (entries.isEmpty()) {
            reading.unreadPaths << path;
        } else {
            reading.readPaths << path;
            files.append(std::move(entries));
        }
        ++done;
        if (progress)
            progress(done, total);
    }
    if (cancelled && cancelled->load()) {
        reading.cancelled = true;
        return reading;
    }
    reading.entries = ZVNSharedBankEntries::entriesKeptOfFilesRead(files, plan.isISO);
    return reading;
}

qsizetype ZVNReparseBankEntries::swapIn(ZVNSharedBankEntries& store, const Plan& plan, const Reading& reading)
{
    Q_ASSERT(MainThread::isMainThread());
    // Files that gave nothing, and files that came while the others were read (a download meanwhile),
    // keep their entries; those the store had recorded as read stay recorded.
    QStringList untouched = reading.unreadPaths;
    QSet<QString> planned;
    for (const QString& path : plan.paths)
        planned.insert(QFileInfo(path).fileName());
    for (const QString& path : store.abstractFilesPathsForBankAccount(plan.bank, plan.account))
        if (!planned.contains(QFileInfo(path).fileName()))
            untouched << path;
    // Must be gathered before the index is cleared below, since it asks that index which of the
    // untouched files were recorded.
    QStringList stillRecorded;
    QSet<QString> keptNames;
    for (const QString& path : std::as_const(untouched)) {
        reparseFileNamesOf(path, keptNames);
        const QString name = QFileInfo(path).fileName();
        if (store.parsedFiles()
                .value(bankFolderNameOfDownloadedFile(path))
                .value(accountFolderNameOfDownloadedFile(path))
                .contains(name))
            stillRecorded << path;
    }
    // Index and old entries go first, then the new entries come in: added earlier, they could be
    // removed with the old ones. keptNames spares the entries of the untouched files.
    store.clearParsedFilesIndexForBankAccount(plan.bank, plan.account);
    store.removeEntriesForAccountNoIndex(plan.account, keptNames);
    for (const ZVNBankEntryPtr& entry : reading.entries)
        store.addBankEntry(entry);
    for (const QString& path : reading.readPaths)
        store.indexParsedFileAtPath(path);
    for (const QString& path : std::as_const(stillRecorded))
        store.indexParsedFileAtPath(path);
    // start() posts the notifications itself once the save was tried; the count returned covers
    // the account's kept entries as well as the new ones.
    store.reIndexBankEntriesNoNotification();
    return store.bankEntriesForAccountWithAnyRepresentation(plan.account).size();
}

int ZVNReparseBankEntries::progressPercent(int done, int total)
{
    if (total <= 0)
        return 100;
    // Whole percents, rounded down: 1 of 3 gives 33. The product is formed in 64 bits because done
    // times 100 can exceed an int.
    return int(qint64(std::clamp(done, 0, total)) * 100 / total);
}

std::shared_ptr<ZVNReparseBankEntries::Run> ZVNReparseBankEntries::start(ZVNSharedBankEntries& store,
                                                                         const ZVNData* data,
                                                                         const QString& bank,
                                                                         const QString& account,
                                                                         QObject* context, Callbacks callbacks)
{
    Q_ASSERT(MainThread::isMainThread());
    auto run = std::make_shared<Run>();
    auto shared = std::make_shared<Callbacks>(std::move(callbacks));
    const Plan plan = planForBankAccount(store, data, bank, account);
    QPointer<QObject> guard(context);
    // A plain pointer: the guard watches the context alone, so the store has to live as long as
    // the context does while a run is under way.
    ZVNSharedBankEntries* target = &store;

    // On the main thread, after the reading: the one step that changes the store.
    auto finish = [run, shared, plan, guard, target](std::shared_ptr<Reading> reading) {
        if (!guard) {
            run->finished_ = true;
            return;
        }
        Outcome outcome;
        outcome.files = int(plan.paths.size());
        outcome.unreadPaths = reading->unreadPaths;
        // Looks at the run's flag again, as a cancel can come after the last file was read and
        // before this step; beyond this point it is not asked any more.
        if (reading->cancelled || run->isCancelled() || reading->readPaths.isEmpty()) {
            // Nothing read (no files, none readable) or cancelled: the account keeps what it has.
            outcome.cancelled = reading->cancelled || run->isCancelled();
            outcome.entries = target->bankEntriesForAccountWithAnyRepresentation(plan.account).size();
            run->finished_ = true;
            if (shared->done)
                shared->done(outcome);
            return;
        }
        if (shared->stage)
            shared->stage(Stage::adding);
        outcome.entries = swapIn(*target, plan, *reading);
        outcome.changed = true;
        if (shared->stage)
            shared->stage(Stage::reindexing);
        outcome.saved = target->save(&outcome.error);
        run->finished_ = true;
        NotificationCenter& center = NotificationCenter::defaultCenter();
        center.post(QStringLiteral("ZVNAccountBalancesShouldBeParsedNotification"));
        center.post(QStringLiteral("ZVNBankEntriesShouldBeRedisplayedNotification"));
        if (guard && shared->done)
            shared->done(outcome);
    };

    if (shared->stage)
        shared->stage(Stage::reading);
    if (shared->progress)
        shared->progress(0);
    if (plan.paths.isEmpty()) {
        // Posted rather than called, so an account without files ends by the same path as a
        // reading; the empty Reading changes nothing in the store.
        MainThread::post([finish] { finish(std::make_shared<Reading>()); });
        return run;
    }
    // The lambda holds run, which keeps the cancel flag passed to readFiles() alive even when the
    // caller drops its handle.
    QThreadPool::globalInstance()->start([run, shared, plan, guard, finish] {
        auto lastShown = std::make_shared<std::atomic<int>>(0);
        auto reading = std::make_shared<Reading>(readFiles(
            plan,
            [shared, guard, lastShown](int done, int total) {
                const int percent = progressPercent(done, total);
                // One post per new percent rather than per file: with 1000 files the first nine
                // stay at 0, already shown by start(), and the tenth posts 1.
                if (percent == lastShown->exchange(percent))
                    return;
                // The guard is read on the main thread only: the context may go there at any moment.
                MainThread::post([shared, guard, percent] {
                    if (guard && shared->progress)
                        shared->progress(percent);
                });
            },
            &run->cancelled_));
        MainThread::post([finish, reading] { finish(reading); });
    });
    return run;
}
