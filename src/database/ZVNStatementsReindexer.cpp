/*
 * Finds the IBANs of a binder whose downloaded statement files have left no entries in the store's
 * index, and reads those files in the background. checkIndexForCurrentBinder lists the Downloads
 * tree, tests the binder's IBANs against that list and passes the failures to
 * createNewIndexInThreadForIBANs; a pool task parses the files into a Result, which finishRun puts
 * into the store on the main thread. The list must be set up before the checks, because an IBAN
 * without listed files passes. The stop flag and stop count are shared by the whole process, while
 * the members are used on the main thread only.
 */
#include "database/ZVNStatementsReindexer.h"

#include "database/ZVNSharedBankEntries.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/DataTreeLinks.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <utility>

namespace {

// Stays up after a stop until an allow, a start it refuses, or the end of a stopped run lowers it.
std::atomic<bool> statementsReindexerStopFlag{false};
// Counts the stops: a run ends when a stop came after it began, even one already allowed again.
std::atomic<quint64> statementsReindexerStopCount{0};

void statementsReindexerPost(const char* name)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
}

// A folder reached through a link (a linked "Downloads" or bank folder) lists nothing.
QStringList statementsReindexerItems(const QString& folder, QDir::Filters kind)
{
    // An empty path must not reach QDir, which would take it for the working directory and list
    // that.
    if (folder.isEmpty() || !isLinkFreePathInDatabase(folder))
        return {};
    // The test above covers the folder itself; NoSymLinks drops the links among its children.
    QStringList names = QDir(folder).entryList(kind | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    // The kept answers that were no statement are never read as statements.
    names.removeIf([](const QString& name) {
        return !isVisibleFileName(name) || isCorruptedDownloadsFolderName(name);
    });
    return names;
}

bool statementsReindexerIsArchive(const QString& name)
{
    // Lowered first so that "A.ZIP" counts too; "a.tar.gz" is caught by its last suffix.
    const QString lower = name.toLower();
    return lower.endsWith(QLatin1String(".zip")) || lower.endsWith(QLatin1String(".tar")) ||
           lower.endsWith(QLatin1String(".gz"));
}

// The name the store's entries of a listed file carry: PostFinance entries name the download sub-folder
// too ("<folder>/<file>").
QString statementsReindexerIndexedName(const QString& path)
{
    const QFileInfo info(path);
    // For PF, ".../D1/s.xml" gives "D1/s.xml"; for another bank it gives "s.xml".
    // isIndexCorrectForIBAN looks this text up under "fileName", so it must match what the entries
    // carry letter for letter, or indexed files would look missing.
    if (bankFolderNameOfDownloadedFile(path) == QLatin1String("PF") && !info.isDir())
        return info.dir().dirName() + QLatin1Char('/') + info.fileName();
    return info.fileName();
}

} // namespace

// Filled by the pool task alone and read on the main thread only after the task has posted it, so
// it needs no lock. When `stopped` is set, finishRun ignores the entries already gathered.
struct ZVNStatementsReindexer::Result
{
    ZVNSharedBankEntries::EntryList entries;
    bool stopped = false;
};

ZVNStatementsReindexer::ZVNStatementsReindexer(QObject* parent) : QObject(parent)
{
    // The lambdas keep a reference to the shared registry, not a copy, so each check sees its
    // present rows. setRegistry replaces all of them together and may leave some unset, which is
    // why they are tested before use.
    auto& registry = ZVNSharedMyAccountsManager::sharedMyAccountsManager();
    registry_.isAccountDefined = [&registry](const QString& account) {
        return registry.isAccountDefined(account);
    };
    registry_.allIbansForBinder = [&registry](const QString& binder) {
        return registry.allIbansForBinder(binder);
    };
    registry_.allAccountNamesForBinder = [&registry](const QString& binder) {
        return registry.allAccountNamesForBinder(binder);
    };
    registry_.currentBinderName = [&registry] { return registry.currentBinderName(); };
}

ZVNStatementsReindexer::~ZVNStatementsReindexer() = default;

ZVNSharedBankEntries& ZVNStatementsReindexer::store() const
{
    return store_ ? *store_ : ZVNSharedBankEntries::sharedBankEntries();
}

// --- Files per IBAN ----------------------------------------------------------------------------------------

void ZVNStatementsReindexer::setupCachedFilesForIbans()
{
    // Keyed by the name of the account folder (Downloads/bank/account/item), so an IBAN finds its
    // files only if the folder bears exactly that name; folders of the same name under two banks
    // share one set. Built aside and then moved in, so files deleted since the last listing drop
    // out.
    QHash<QString, QSet<QString>> files;
    const QString downloads = downloadsFolderPath();
    for (const QString& bank : statementsReindexerItems(downloads, QDir::Dirs)) {
        const QString bankFolder = downloads + QLatin1Char('/') + bank;
        for (const QString& account : statementsReindexerItems(bankFolder, QDir::Dirs)) {
            const QString accountFolder = bankFolder + QLatin1Char('/') + account;
            for (const QString& item : statementsReindexerItems(accountFolder, QDir::Files | QDir::Dirs)) {
                if (statementsReindexerIsArchive(item))
                    continue;
                const QString path = accountFolder + QLatin1Char('/') + item;
                if (bank == QLatin1String("PF")) {
                    // A download folder without its statement has nothing to index: listing the folder
                    // itself would fail the check at every opening.
                    const QString statement = QFileInfo(path).isDir() ? statementXMLFileInFolder(path) : path;
                    // A plain file passes by the second test, a folder only if a statement path
                    // other than its own was found.
                    if (statement != path || !QFileInfo(path).isDir())
                        files[account].insert(statement);
                    continue;
                }
                files[account].insert(path);
            }
        }
    }
    cachedFilesForIbans_ = std::move(files);
}

QStringList ZVNStatementsReindexer::cachedFilesForIban(const QString& iban) const
{
    // An unknown IBAN gives an empty list. Sorting is needed because a QSet has no dependable
    // order, and a run reads the files in the order given here.
    const QSet<QString> files = cachedFilesForIbans_.value(iban);
    QStringList list(files.begin(), files.end());
    list.sort();
    return list;
}

bool ZVNStatementsReindexer::hasFileToParse() const
{
    // Walks the tree itself and stops at the first match, so it does not depend on
    // setupCachedFilesForIbans.
    if (!registry_.isAccountDefined)
        return false;
    const QString downloads = downloadsFolderPath();
    if (!isLinkFreePathInDatabase(downloads))
        return false;
    QDirIterator it(downloads, QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    // Remembers the registry's answer per account folder: a folder with 200 files costs one
    // question, not 200.
    QHash<QString, bool> defined;
    while (it.hasNext()) {
        const QString path = it.next();
        if (!isVisibleFileName(it.fileName()))
            continue;
        const QString account = accountFolderNameOfDownloadedFile(path);
        // A file directly in a bank folder names its own "account": only a folder counts.
        if (account.isEmpty() || account == it.fileName() || isCorruptedDownloadsFolderName(account))
            continue;
        auto found = defined.find(account);
        if (found == defined.end())
            found = defined.insert(account, registry_.isAccountDefined(account));
        if (*found)
            return true;
    }
    return false;
}

bool ZVNStatementsReindexer::shouldParseBankEntries() const
{
    // The count comes first, so the tree is walked only when the store is empty.
    return store().count() == 0 && hasFileToParse();
}

// --- The check ---------------------------------------------------------------------------------------------

bool ZVNStatementsReindexer::isIndexCorrectForIBAN(const QString& iban) const
{
    if (iban.isEmpty())
        return true;
    const QStringList files = cachedFilesForIban(iban);
    // Nothing to read counts as correct; otherwise an IBAN without downloads would start a
    // fruitless run at every check.
    if (files.isEmpty())
        return true;
    const ZVNSharedBankEntries& entries = store();
    // An entry may carry the number only as its account, when no IBAN was found for it, so either
    // field will do.
    if (!entries.hasIndexedValue(QStringLiteral("iban"), iban) &&
        !entries.hasIndexedValue(QStringLiteral("account"), iban))
        return false;
    // One indexed file is enough: with files a, b and c and only b in the index, the IBAN passes.
    return std::any_of(files.cbegin(), files.cend(), [&entries](const QString& path) {
        return entries.hasIndexedValue(QStringLiteral("fileName"), statementsReindexerIndexedName(path));
    });
}

bool ZVNStatementsReindexer::isIndexCorrectForBinderGetIbans(const QString& binderName,
                                                             QStringList* ibans) const
{
    QStringList failed;
    if (registry_.allIbansForBinder) {
        for (const QString& iban : registry_.allIbansForBinder(binderName)) {
            // An IBAN the binder lists twice is kept once, so a run does not read its files twice.
            if (!isIndexCorrectForIBAN(iban) && !failed.contains(iban))
                failed << iban;
        }
    }
    // Overwritten on success too, with an empty list; null is allowed when only the verdict
    // matters.
    if (ibans)
        *ibans = failed;
    return failed.isEmpty();
}

bool ZVNStatementsReindexer::isIndexCorrectForCurrentBinderGetIbans(QStringList* ibans) const
{
    const QString binder = registry_.currentBinderName ? registry_.currentBinderName() : QString();
    return isIndexCorrectForBinderGetIbans(binder, ibans);
}

void ZVNStatementsReindexer::checkIndexForCurrentBinder()
{
    statementsReindexerPost("ZVNBankEntriesReparsingSpinnerShouldBeHidden");
    if (!store().hasBankEntriesIndexed())
        return;
    // Files downloaded since the last check are listed too.
    setupCachedFilesForIbans();
    QStringList ibans;
    if (isIndexCorrectForCurrentBinderGetIbans(&ibans)) {
        statementsReindexerPost("ZVNBankEntriesReparsingSpinnerShouldBeHidden");
        return;
    }
    createNewIndexInThreadForIBANs(ibans);
}

// --- The background run ------------------------------------------------------------------------------------

bool ZVNStatementsReindexer::createNewIndexInThreadForIBANs(const QStringList& ibans)
{
    // Tested before the stop flag, so a request made during a run leaves the flag up for the
    // worker to see. Only the latest request is kept: B asked after A replaces A. hasPending_ is
    // separate because an empty list is a valid request.
    if (running_) {
        pending_ = ibans;
        hasPending_ = true;
        return false;
    }
    // The refusal uses up the stop, so the next call can start. Neither runStarted nor runEnded is
    // emitted for it.
    if (statementsReindexerStopFlag.load()) {
        statementsReindexerPost("ZVNBankEntriesReparsingSpinnerShouldBeHidden");
        statementsReindexerStopFlag.store(false);
        return false;
    }
    statementsReindexerPost("ZVNBankEntriesReparsingSpinnerShouldBeDisplayed");
    // Set before the signal, so a slot that asks for another run has it queued instead of starting
    // a second one alongside.
    running_ = true;
    emit runStarted(ibans);
    // What the worker reads is listed here; it never looks at the store.
    QList<QPair<QString, QStringList>> work;
    for (const QString& iban : ibans)
        work.append({iban, cachedFilesForIban(iban)});
    // Read before the task is queued, so a stop that comes while it waits for a thread counts as
    // well. Example: 4 here, a stop makes it 5 and an allow lowers the flag; the worker finds 5
    // instead of 4 and ends.
    const quint64 stopsAtStart = statementsReindexerStopCount.load();
    QPointer<ZVNStatementsReindexer> self(this);
    QThreadPool::globalInstance()->start([self, work = std::move(work), stopsAtStart] {
        auto result = std::make_shared<Result>();
        const DatabaseServicesProvider& registry = DatabaseServicesProvider::current();
        for (const auto& [iban, files] : work) {
            // Looked at between two IBANs only, never in the middle of one.
            if (statementsReindexerStopFlag.load() || statementsReindexerStopCount.load() != stopsAtStart) {
                result->stopped = true;
                break;
            }
            // An IBAN that leads to no bank is passed over without reading its files; the run goes
            // on with the next.
            if (bankShortForIBANFolder(iban).isEmpty())
                continue;
            for (const QString& path : files) {
                for (const ZVNBankEntryPtr& entry : ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(path)) {
                    if (entry->iban().isEmpty() && !entry->account().isEmpty()) {
                        const QString found =
                            registry.myIBANForAccountWithAnyRepresentation(entry->account(), QString());
                        // An answer equal to the account brings no IBAN, so the field stays empty
                        // and the entry can still be found by its account.
                        if (!found.isEmpty() && found != entry->account())
                            entry->setIban(found);
                    }
                    result->entries.append(entry);
                }
            }
        }
        // Posted for a stopped run too, since only finishRun clears running_. The pointer is
        // tested and used on the main thread, where the object lives, so it cannot vanish in
        // between; if the object is gone, the entries are dropped.
        MainThread::post([self, result] {
            if (self)
                self->finishRun(result);
        });
    });
    return true;
}

void ZVNStatementsReindexer::finishRun(const std::shared_ptr<Result>& result)
{
    // Cleared first, or startPending below would only put the waiting request back in the queue.
    running_ = false;
    if (result->stopped) {
        // Lowered before startPending, whose run the flag would otherwise refuse.
        statementsReindexerStopFlag.store(false);
        statementsReindexerPost("ZVNBankEntriesReparsingSpinnerShouldBeHidden");
        emit runEnded(true, 0);
        startPending();
        return;
    }
    ZVNSharedBankEntries& entries = store();
    const int added = entries.addAndIndexBankEntries(result->entries);
    // A run that added nothing has nothing new to save, yet the balances are still refreshed
    // below.
    if (added > 0)
        entries.save();
    // Asked now and not at the start, so the refresh names the accounts of the binder current at
    // the end of the run.
    const QString binder = registry_.currentBinderName ? registry_.currentBinderName() : QString();
    ZVNSharedBankEntries::postAccountBalancesUpdateAndRefreshNotification(
        registry_.allAccountNamesForBinder ? registry_.allAccountNamesForBinder(binder) : QStringList());
    statementsReindexerPost("ZVNBankEntriesReparsingSpinnerShouldBeHidden");
    emit runEnded(false, added);
    startPending();
}

void ZVNStatementsReindexer::startPending()
{
    if (!std::exchange(hasPending_, false))
        return;
    // Flag and list are emptied before the call, because it may fill them again: if a slot of
    // runEnded has already started a run, this request goes back to waiting.
    createNewIndexInThreadForIBANs(std::exchange(pending_, {}));
}

// --- Switches ----------------------------------------------------------------------------------------------

void ZVNStatementsReindexer::stopIndexingBankEntries()
{
    // The flag holds back a run not yet started; the count ends one already going, even if the
    // flag is lowered before the worker looks.
    statementsReindexerStopCount.fetch_add(1);
    statementsReindexerStopFlag.store(true);
}

void ZVNStatementsReindexer::allowIndexingBankEntries()
{
    // The count is left alone, so allowing does not revive a run that was stopped earlier.
    statementsReindexerStopFlag.store(false);
}

bool ZVNStatementsReindexer::isStopRequested()
{
    // Tells only about the flag: after a stop and an allow it is false, though a run begun before
    // them still ends early.
    return statementsReindexerStopFlag.load();
}

void ZVNStatementsReindexer::observeIndexingSwitches(QObject* context)
{
    // The handlers touch only the process-wide switches and no reindexer, so one registration
    // serves every instance.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(QStringLiteral("ZVNShouldStopIndexingBankEntriesNotification"), nullptr, context,
                       [](const Notification&) { stopIndexingBankEntries(); });
    center.addObserver(QStringLiteral("ZVNShouldAllowIndexingBankEntriesNotification"), nullptr, context,
                       [](const Notification&) { allowIndexingBankEntries(); });
}
