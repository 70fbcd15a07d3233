/*
 * Keeps one row per account for the accounts of all binder files, so that an account can be found
 * without opening its binder. A rebuild reads the binders, completes the rows with their IBANs and
 * then derives the IBANs by bank; later edits add, replace, remove or rename rows singly. The rows
 * and the tables beside them share one mutex: readers work on a copy, and methods ending in
 * "Locked" expect the caller to hold it. Handlers are copied under the lock and called after it is
 * released. A change to the rows ends with rowsChangedLocked().
 */
#include "database/ZVNSharedMyAccountsManager.h"

#include "binder/ZVNCommonInDocument6And7.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNBinderLists.h"
#include "foundation/DataTreePaths.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/MyAccount.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace {

QString sharedMyAccountsText(const QVariantMap& row, const char* key)
{
    return row.value(QString::fromLatin1(key)).toString();
}

// Removes the binder extension and nothing else, so a name with dots of its own stays whole. A
// file with another extension keeps its full name.
QString sharedMyAccountsBinderNameOfPath(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    const QString extension = QLatin1Char('.') + binderFileExtension();
    return fileName.endsWith(extension) ? fileName.left(fileName.size() - extension.size()) : fileName;
}

// The rows' keys in the order the summary and the error log show them.
QString sharedMyAccountsRowDescription(const QVariantMap& row)
{
    QString text = QStringLiteral("{\n");
    // The map iterates in key order, so the lines come out sorted by key. "meta" is itself a map
    // and has no text form to print.
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (it.key() == QLatin1String("meta"))
            continue;
        text += QStringLiteral("    %1 = %2;\n").arg(it.key(), it.value().toString());
    }
    return text + QLatin1Char('}');
}

} // namespace

// --- Life
// ----------------------------------------------------------------------------------------------------

ZVNSharedMyAccountsManager& ZVNSharedMyAccountsManager::sharedMyAccountsManager()
{
    // A function-local static is set up once, even when several threads arrive together. reset()
    // runs inside that set-up, so nothing it reaches may call sharedMyAccountsManager() again. It
    // also runs before a caller can install handlers, which therefore take effect from the next
    // rebuild on.
    static ZVNSharedMyAccountsManager* shared = [] {
        auto* manager = new ZVNSharedMyAccountsManager();
        manager->reset();
        return manager;
    }();
    return *shared;
}

ZVNSharedMyAccountsManager::ZVNSharedMyAccountsManager(QObject* parent) : QObject(parent)
{
    // The callback captures this, which is why the destructor has to remove the observer.
    NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("ZVNUpdateIBANInAccountNotification"), nullptr, this,
        [this](const Notification& notification) { updateIBANInAccount(notification.object); });
}

ZVNSharedMyAccountsManager::~ZVNSharedMyAccountsManager()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// As with the other setters, the new value counts for work that starts afterwards; an operation
// that has already copied the old handler finishes with it.
void ZVNSharedMyAccountsManager::setSkipIndexingOfBankEntriesHandler(std::function<void(bool)> handler)
{
    QMutexLocker lock(&mutex_);
    skipIndexingHandler_ = std::move(handler);
}

void ZVNSharedMyAccountsManager::setEDocumentsNotToDownloadRemover(
    std::function<void(const QString&)> remover)
{
    QMutexLocker lock(&mutex_);
    eDocumentsNotToDownloadRemover_ = std::move(remover);
}

void ZVNSharedMyAccountsManager::setCurrentDataProvider(std::function<ZVNData*()> provider)
{
    QMutexLocker lock(&mutex_);
    currentDataProvider_ = std::move(provider);
}

void ZVNSharedMyAccountsManager::setIBANConverterService(const ZVNIBANConverter::Service& service)
{
    QMutexLocker lock(&mutex_);
    iBANConverterService_ = service;
}

void ZVNSharedMyAccountsManager::setOutsideLookUpTimeoutMs(int milliseconds)
{
    QMutexLocker lock(&mutex_);
    // Zero and negative values bring back the default instead of meaning no time or no limit.
    outsideLookUpTimeoutMs_ = milliseconds > 0 ? milliseconds : defaultOutsideLookUpTimeoutMs;
}

void ZVNSharedMyAccountsManager::setOutsideLookUpRetryDelayMs(int milliseconds)
{
    QMutexLocker lock(&mutex_);
    // A negative delay becomes 0; here, unlike for the timeout, 0 is a valid setting.
    outsideLookUpRetryDelayMs_ = std::max(0, milliseconds);
}

// --- State
// ---------------------------------------------------------------------------------------------------

QString ZVNSharedMyAccountsManager::currentBinderName() const
{
    QMutexLocker lock(&mutex_);
    return currentBinderName_;
}

void ZVNSharedMyAccountsManager::setCurrentBinderName(const QString& name)
{
    QMutexLocker lock(&mutex_);
    currentBinderName_ = name;
}

ZVNSharedMyAccountsManager::RowList ZVNSharedMyAccountsManager::sharedMyAccounts() const
{
    return rowsSnapshot();
}

// Goes through insertRowLocked, so equal rows in the argument collapse into one. The bank
// directories and the two account tables stay as they are.
void ZVNSharedMyAccountsManager::setSharedMyAccounts(const RowList& rows)
{
    QMutexLocker lock(&mutex_);
    sharedMyAccounts_.clear();
    for (const Row& row : rows)
        insertRowLocked(row);
    rowsChangedLocked();
}

QHash<QString, QSet<QString>> ZVNSharedMyAccountsManager::allBanksAndIBANsDirectories() const
{
    QMutexLocker lock(&mutex_);
    return allBanksAndIBANsDirectories_;
}

// Replaces the table as a whole. The next setupAllBanksAndIBANsDirectories() overwrites what is
// set here.
void ZVNSharedMyAccountsManager::setAllBanksAndIBANsDirectories(
    const QHash<QString, QSet<QString>>& directories)
{
    QMutexLocker lock(&mutex_);
    allBanksAndIBANsDirectories_ = directories;
}

QHash<QString, QString> ZVNSharedMyAccountsManager::ibansForAccountsDatabase() const
{
    QMutexLocker lock(&mutex_);
    return ibansForAccountsDatabase_;
}

QHash<QString, QString> ZVNSharedMyAccountsManager::clearingDatabase() const
{
    QMutexLocker lock(&mutex_);
    return clearingDatabase_;
}

// The list is implicitly shared, so the copy is cheap and the lock is held briefly. Callers can
// loop over it and call other methods of the manager while another thread changes the rows.
ZVNSharedMyAccountsManager::RowList ZVNSharedMyAccountsManager::rowsSnapshot() const
{
    QMutexLocker lock(&mutex_);
    return sharedMyAccounts_;
}

// The rows form a set: an equal row is not added twice.
void ZVNSharedMyAccountsManager::insertRowLocked(const Row& row)
{
    // Equality covers the whole row, "documentName" included, so the same account in two binders
    // gives two rows. The caller holds mutex_.
    if (!sharedMyAccounts_.contains(row))
        sharedMyAccounts_.append(row);
}

// What the rows could not name before they may name now.
void ZVNSharedMyAccountsManager::rowsChangedLocked()
{
    // Must be called with mutex_ held after a change to the rows. The counter moves on with each
    // call, so a generation noted earlier shows whether the rows have changed since.
    missesInRows_.clear();
    ++rowsGeneration_;
}

ZVNData* ZVNSharedMyAccountsManager::currentData() const
{
    // The binder's data is handed out on the main thread alone; other threads get null and have to
    // manage with the rows.
    if (!MainThread::isMainThread())
        return nullptr;
    // The provider is copied so that it runs without the lock and may itself call the manager.
    std::function<ZVNData*()> provider;
    {
        QMutexLocker lock(&mutex_);
        provider = currentDataProvider_;
    }
    // A provider that is set has the last word, even when it returns null: the cached document is
    // not tried after it.
    if (provider)
        return provider();
    // Null when there is no cached document or it is already closed. The pointer belongs to the
    // document, so callers use it at once and do not keep it.
    ZVNDocument* document = ZVNCommonInDocument6And7::sharedCommonInDocument6And7().cachedDocument();
    return document && !document->isClosed() ? &document->zvnData() : nullptr;
}

// --- Rebuild
// -------------------------------------------------------------------------------------------------

void ZVNSharedMyAccountsManager::reset()
{
    // Reads every listed binder file again before the old rows are replaced, so readers keep
    // seeing the old rows meanwhile.
    resetWithAllMyAccounts(allMyAccountsInAllDocumentsWithDocumentsName());
}

void ZVNSharedMyAccountsManager::resetWithAllMyAccounts(const QList<BinderAccount>& accounts)
{
    // The accounts are asked outside the lock: their answers may come from the clearing directory.
    struct Read
    {
        Row row;
        QString iban, clearing, bank, number;
    };
    // The work goes in three steps: ask the accounts without the lock, store those with an IBAN in
    // one locked step, then look up the IBAN of the others one by one.
    QList<Read> read;
    for (const BinderAccount& entry : accounts) {
        const std::shared_ptr<MyAccount>& account = entry.second;
        if (!account)
            continue;
        // The account's IBAN as it answers it: a postal account's is derived from its number.
        Read item{account->dictionaryRepresentation(), account->myIBAN(), account->myClearing(),
                  account->myBank(), account->storedMyAccount()};
        // Added after the account has described itself, so the name of the file wins over a
        // "documentName" the description might contain.
        item.row.insert(QStringLiteral("documentName"), entry.first);
        read << item;
    }
    RowList aside;
    {
        QMutexLocker lock(&mutex_);
        // The rows start afresh, but clearingDatabase_ and ibansForAccountsDatabase_ are not
        // emptied: entries are added or overwritten, and older ones stay.
        sharedMyAccounts_.clear();
        rowsWithoutIBAN_.clear();
        for (Read& item : read) {
            // Set aside because the look-up for these takes place without the lock, once the rows
            // with an IBAN and both tables are filled.
            if (item.iban.isEmpty()) {
                aside << item.row;
                continue;
            }
            item.row.insert(QStringLiteral("myIBAN"), item.iban);
            insertRowLocked(item.row);
            // One clearing per bank: if two accounts of a bank differ, the later one read stays.
            if (!item.clearing.isEmpty() && !item.bank.isEmpty())
                clearingDatabase_.insert(item.bank, item.clearing);
            // Keyed by the stored number, with the IBAN in its form without spaces and in
            // capitals, while the row keeps the IBAN as the account gave it.
            if (!item.number.isEmpty())
                ibansForAccountsDatabase_.insert(item.number, isoRepresentationOfIBAN(item.iban));
        }
        rowsChangedLocked();
    }
    for (Row row : aside) {
        const QString number = sharedMyAccountsText(row, "myAccount");
        // Without a number there is nothing to look up, and the row goes straight to those without
        // an IBAN.
        const QString iban = number.isEmpty() ? QString() : myIBANForAccountWithAnyRepresentation(number);
        if (iban.isEmpty()) {
            // Kept apart: an answer of the outside service may still complete it.
            {
                // The inner block releases the lock before the error is reported, so the reporter
                // does not run under it.
                QMutexLocker lock(&mutex_);
                rowsWithoutIBAN_ << row;
            }
            ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
                QStringLiteral("The IBAN could not be found for account:\n\n%1")
                    .arg(sharedMyAccountsRowDescription(row)),
                "-[ZVNSharedMyAccountsManager resetWithAllMyAccounts:]");
            continue;
        }
        row.insert(QStringLiteral("myIBAN"), iban);
        // Locked row by row, since the look-up of the next row has to run unlocked. The change is
        // announced for each row because a reader may come in between.
        QMutexLocker lock(&mutex_);
        insertRowLocked(row);
        rowsChangedLocked();
    }
    // Has to come last, when the rows completed from the set-aside list are in as well.
    setupAllBanksAndIBANsDirectories();
}

void ZVNSharedMyAccountsManager::setupAllBanksAndIBANsDirectories()
{
    QMutexLocker lock(&mutex_);
    // Built anew and then swapped in, so banks without a fitting row disappear. Two rows of bank
    // "A" with the IBANs "X" and "Y" give "A" the set {"X", "Y"}; a third row with "X" from
    // another binder changes nothing.
    QHash<QString, QSet<QString>> directories;
    for (const Row& row : std::as_const(sharedMyAccounts_)) {
        const QString bank = sharedMyAccountsText(row, "myBank");
        const QString iban = sharedMyAccountsText(row, "myIBAN");
        if (row.value(QStringLiteral("connectionInterfaceIdentifier")).toLongLong() > 0 && !bank.isEmpty() &&
            !iban.isEmpty() && iban != QLatin1String("???"))
            directories[bank].insert(iban);
    }
    allBanksAndIBANsDirectories_ = directories;
}

// --- Maintenance
// ---------------------------------------------------------------------------------------------

void ZVNSharedMyAccountsManager::addMyAccount(const MyAccount& account)
{
    if (account.isInactive())
        return;
    // The account is asked before the lock is taken, for the same reason as in the rebuild: its
    // answer may need the clearing directory.
    const QString iban = account.myIBAN();
    Row row = account.dictionaryRepresentation();
    if (!iban.isEmpty())
        row.insert(QStringLiteral("myIBAN"), iban);
    std::function<void(const QString&)> remover;
    {
        QMutexLocker lock(&mutex_);
        // The open binder's name overrides the one in the account's description. If no name is
        // set, the description's own value stays, if it has one.
        if (!currentBinderName_.isNull())
            row.insert(QStringLiteral("documentName"), currentBinderName_);
        // One row per account of a binder: an account added again (edited, its IBAN filled in) replaces
        // its earlier row instead of leaving a stale copy beside it.
        const QString binder = sharedMyAccountsText(row, "documentName");
        const QString name = account.myAccountName();
        // Binder and name together identify the account. If one is missing, no earlier row is
        // removed and insertRowLocked merely prevents an equal copy.
        if (!binder.isEmpty() && !name.isEmpty()) {
            const auto sameAccount = [&](const Row& existing) {
                return sharedMyAccountsText(existing, "documentName") == binder &&
                       sharedMyAccountsText(existing, "myAccountName") == name;
            };
            sharedMyAccounts_.removeIf(sameAccount);
            // The earlier row may be among those without an IBAN. If it stayed there once the IBAN
            // is filled in, the account would be held twice.
            rowsWithoutIBAN_.removeIf(sameAccount);
        }
        insertRowLocked(row);
        rowsChangedLocked();
        remover = eDocumentsNotToDownloadRemover_;
    }
    // Called after the lock is released, and skipped for an account without an IBAN.
    if (remover && !iban.isEmpty())
        remover(iban);
}

// Null entries are skipped. The lock is taken anew for each account, so another thread can see the
// list half added.
void ZVNSharedMyAccountsManager::addMyAccounts(const QList<std::shared_ptr<MyAccount>>& accounts)
{
    for (const auto& account : accounts) {
        if (account)
            addMyAccount(*account);
    }
}

// The pointer arrives untyped and is cast straight back, so whoever posts the notification has to
// pass a MyAccount pointer. addMyAccount then replaces the account's earlier row.
void ZVNSharedMyAccountsManager::updateIBANInAccount(const void* account)
{
    // Posted on the main thread with the account as object, delivered at once: the account is alive here.
    if (account)
        addMyAccount(*static_cast<const MyAccount*>(account));
}

void ZVNSharedMyAccountsManager::removeMyAccount(const MyAccount& account)
{
    const QString name = account.myAccountName();
    QMutexLocker lock(&mutex_);
    // Account names are unique within a binder only: another binder's account of the same name stays.
    const QString binder = currentBinderName_;
    if (binder.isEmpty()) {
        // removeMyAccountNamed takes the same mutex, so it has to be released first or the call
        // would wait for itself.
        lock.unlock();
        removeMyAccountNamed(name);
        return;
    }
    // Both texts must match: with binder "A" open, removing "Savings" leaves the "Savings" of
    // binder "B" in place.
    sharedMyAccounts_.removeIf([&](const Row& row) {
        return sharedMyAccountsText(row, "myAccountName") == name &&
               sharedMyAccountsText(row, "documentName") == binder;
    });
    rowsChangedLocked();
}

void ZVNSharedMyAccountsManager::removeMyAccounts(const QList<std::shared_ptr<MyAccount>>& accounts)
{
    for (const auto& account : accounts) {
        if (account)
            removeMyAccount(*account);
    }
}

// Works across all binders: every row with this name goes, whichever binder it came from.
void ZVNSharedMyAccountsManager::removeMyAccountNamed(const QString& name)
{
    QMutexLocker lock(&mutex_);
    sharedMyAccounts_.removeIf(
        [&](const Row& row) { return sharedMyAccountsText(row, "myAccountName") == name; });
    rowsChangedLocked();
}

void ZVNSharedMyAccountsManager::removeMyAccountsOfBinder(const QString& binderName)
{
    QMutexLocker lock(&mutex_);
    // One test serves both lists, so the binder also disappears from the rows still waiting for an
    // IBAN.
    const auto ofBinder = [&](const Row& row) {
        return sharedMyAccountsText(row, "documentName") == binderName;
    };
    sharedMyAccounts_.removeIf(ofBinder);
    rowsWithoutIBAN_.removeIf(ofBinder);
    rowsChangedLocked();
}

void ZVNSharedMyAccountsManager::renameBinder(const QString& oldName, const QString& newName)
{
    // With equal names there is nothing to change, and the rows' generation stays the same.
    if (oldName == newName)
        return;
    QMutexLocker lock(&mutex_);
    // The rows without an IBAN are renamed too; otherwise a later removal by the new binder name
    // would miss them.
    for (RowList* rows : {&sharedMyAccounts_, &rowsWithoutIBAN_}) {
        for (Row& row : *rows) {
            if (sharedMyAccountsText(row, "documentName") == oldName)
                row.insert(QStringLiteral("documentName"), newName);
        }
    }
    // Renaming may make two rows equal: the set keeps one.
    const RowList rows = sharedMyAccounts_;
    sharedMyAccounts_.clear();
    for (const Row& row : rows)
        insertRowLocked(row);
    // The open binder's name has to follow, because addMyAccount and removeMyAccount use it to
    // find the rows just renamed.
    if (currentBinderName_ == oldName)
        currentBinderName_ = newName;
    rowsChangedLocked();
}

void ZVNSharedMyAccountsManager::replaceMyAccountsWithUpdatedMyAccounts(
    const QList<std::shared_ptr<MyAccount>>& oldAccounts,
    const QList<std::shared_ptr<MyAccount>>& newAccounts)
{
    // The order matters: an account that keeps its name has its new row added after the removal;
    // the other way round, the removal would take the new row away.
    removeMyAccounts(oldAccounts);
    addMyAccounts(newAccounts);
}

void ZVNSharedMyAccountsManager::replaceMyAccountsRepresentationsWithUpdatedRepresentations(
    const RowList& oldRows, const RowList& newRows)
{
    // Removal and insertion share one lock, so no reader sees the rows in between. An old row goes
    // if it is equal in every value; one that differs in a single key stays.
    QMutexLocker lock(&mutex_);
    for (const Row& row : oldRows)
        sharedMyAccounts_.removeAll(row);
    for (const Row& row : newRows)
        insertRowLocked(row);
    rowsChangedLocked();
}

// --- Binder files
// --------------------------------------------------------------------------------------------

QStringList ZVNSharedMyAccountsManager::documentsURLs()
{
    return ZVNBinderLists::allDocumentsPaths();
}

QStringList ZVNSharedMyAccountsManager::hiddenDocumentsURLs()
{
    return ZVNBinderLists::hiddenDocumentsPaths();
}

// Visible binders come before hidden ones, and the rebuilt rows follow that order. Look-ups that
// stop at the first match therefore meet the visible binders' rows first.
QStringList ZVNSharedMyAccountsManager::allDocumentsURLs()
{
    return documentsURLs() + hiddenDocumentsURLs();
}

QList<ZVNSharedMyAccountsManager::BinderAccount>
ZVNSharedMyAccountsManager::allMyAccountsInAllDocumentsWithDocumentsName()
{
    std::function<void(bool)> skipIndexing;
    {
        QMutexLocker lock(&mutex_);
        skipIndexing = skipIndexingHandler_;
    }
    // Switched on before the first file is read and off after the last. The loop has no early
    // return, and one added later would have to switch it off too.
    if (skipIndexing)
        skipIndexing(true);
    QList<BinderAccount> accounts;
    for (const QString& path : allDocumentsURLs()) {
        QString error;
        const std::shared_ptr<ZVNData> data = ZVNData::zvnDataWithContentsOfFile(path, &error);
        // A binder that cannot be read is reported and skipped, so the others still contribute
        // their accounts.
        if (!data) {
            ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
                QStringLiteral("Could not open document with error: %1").arg(error),
                "-[ZVNSharedMyAccountsManager allMyAccountsInAllDocumentsWithDocumentsName6]");
            continue;
        }
        const QString name = sharedMyAccountsBinderNameOfPath(path);
        for (const auto& account : data->allMyAccounts()) {
            // Null accounts are dropped here, which lets allMyAccountsInAllDocuments use the
            // pointers without a test.
            if (account)
                accounts << BinderAccount{name, account};
        }
    }
    if (skipIndexing)
        skipIndexing(false);
    return accounts;
}

QList<std::shared_ptr<MyAccount>> ZVNSharedMyAccountsManager::allMyAccountsInAllDocuments()
{
    QList<std::shared_ptr<MyAccount>> distinct;
    for (const BinderAccount& entry : allMyAccountsInAllDocumentsWithDocumentsName()) {
        // Compares by content, so the same account held in two binders is returned once, as the
        // first binder read gives it. The cost grows with the square of the number of accounts.
        const bool seen = std::any_of(distinct.cbegin(), distinct.cend(),
                                      [&](const auto& account) { return account->isEqual(*entry.second); });
        if (!seen)
            distinct << entry.second;
    }
    return distinct;
}

// --- Report
// --------------------------------------------------------------------------------------------------

QString ZVNSharedMyAccountsManager::allMyAccountsSummary() const
{
    const QString hiddenFolder = hiddenBindersFolderPath();
    const QString extension = QLatin1Char('.') + binderFileExtension();
    QStringList blocks;
    for (const Row& row : rowsSnapshot()) {
        QString binder = sharedMyAccountsText(row, "documentName");
        // A binder counts as hidden if a file of its name exists in the hidden folder at this
        // moment. This is checked on disk for each row and is not stored in it.
        if (!binder.isEmpty() && QFileInfo::exists(hiddenFolder + QLatin1Char('/') + binder + extension))
            binder = QStringLiteral("%1 (masqué)").arg(binder);
        QString bank = sharedMyAccountsText(row, "bankID");
        // The fallback asks the open binder, so the bank stays blank for an account it does not
        // know, and also when the summary is made off the main thread.
        if (bank.isEmpty())
            bank = bankForAccount(sharedMyAccountsText(row, "myIBAN"));
        QString name = sharedMyAccountsText(row, "myAccountName");
        if (row.value(QStringLiteral("isInactive")).toBool())
            name = QStringLiteral("%1 (désactivé)").arg(name);
        const QStringList lines{
            QStringLiteral("Classeur:       ") + binder,
            QStringLiteral("Banque:         ") + bank,
            QStringLiteral("Clearing:       ") + sharedMyAccountsText(row, "myClearing"),
            QStringLiteral("Nom du compte:  ") + name,
            QStringLiteral("No du compte:   ") + sharedMyAccountsText(row, "myAccount"),
            QStringLiteral("Rep. bancaire:  ") + sharedMyAccountsText(row, "myAccountForBankConnection"),
            QStringLiteral("IBAN:           ") + sharedMyAccountsText(row, "myIBAN"),
            QStringLiteral("Contrat:        ") + sharedMyAccountsText(row, "myTelebankingContract"),
            QStringLiteral("Transfert auto  ") + (row.value(QStringLiteral("wantsUpload")).toBool()
                                                      ? QStringLiteral("OUI")
                                                      : QStringLiteral("NON"))};
        // One block of lines per row; the blocks are later joined with a blank line between them.
        // Without rows the summary is an empty string.
        blocks << lines.join(QLatin1Char('\n'));
    }
    return blocks.join(QStringLiteral("\n\n"));
}

// --- Legacy file
// ---------------------------------------------------------------------------------------------

QString ZVNSharedMyAccountsManager::sharedMyAccountsPath()
{
    return stringByExpandingTildeInPath(currentDatabasePath() + QStringLiteral("/SharedMyAccounts.zvmy"));
}

void ZVNSharedMyAccountsManager::removeFile()
{
    // The result is ignored, so a file that does not exist is no error. The rows in memory are not
    // affected.
    QFile::remove(sharedMyAccountsPath());
}
