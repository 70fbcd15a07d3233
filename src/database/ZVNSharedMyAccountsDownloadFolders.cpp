// Which account a bank's download folder holds statements of, the identifiers proposed for the
// account-matching sheet of a bank connection, and the identifiers a connection to one bank has to cover.
// Each account folder is judged by one statement file; the statement store reads it.
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/CollectionExtensions.h"
#include "foundation/DataTreeLinks.h"
#include "foundation/DataTreePaths.h"
#include "foundation/StringExtensions.h"
#include "model/MyAccountBankTables.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <algorithm>

namespace {

// An absent key and a value without a text form both come back as an empty string, so callers only
// need to test isEmpty().
QString downloadFoldersText(const QVariantMap& row, const char* key)
{
    return row.value(QString::fromLatin1(key)).toString();
}

// Visible entries of a folder in name order: hidden items (".DS_Store") are never statements, and a link
// is none either (what it points to may lie outside the database), nor is a folder reached through one.
QStringList downloadFoldersEntries(const QString& folder, QDir::Filters kind)
{
    // An empty path has to be caught here, because QDir would take it for the current working
    // directory and list that.
    if (folder.isEmpty() || !isLinkFreePathInDatabase(folder))
        return {};
    return QDir(folder).entryList(kind | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
}

// A name from a row as one component below its parent folder.
QString downloadFoldersChild(const QString& folder, const QString& name)
{
    const QString component = pathSavyString(name);
    // An empty component would leave the parent folder plus a slash, which passes an isDir() test
    // as if it were the account's own folder.
    if (folder.isEmpty() || component.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + component;
}

// The title doubles as the key under which callers sort and merge their infos, so two infos with
// equal titles become one. A bank without a known name is left out of the title, which is then the
// account alone.
QVariantMap downloadFoldersMatchInfo(const QString& account, const QString& bank, bool withBank)
{
    const QString bankName = MyAccountBankTables::bankNameForBankIdentifier(bank);
    QVariantMap info;
    info.insert(QStringLiteral("account"), account);
    if (withBank)
        info.insert(QStringLiteral("bank"), bank);
    info.insert(QStringLiteral("title"),
                bankName.isEmpty() ? account : QStringLiteral("%1: %2").arg(bankName, account));
    return info;
}

// Two forms count as having no identifier: nothing stored, and the marker for an account the bank
// does not have.
bool downloadFoldersHasNoIdentifier(const QString& identifier)
{
    return identifier.isEmpty() || identifier == QLatin1String("ZVN_NOT_FOUND");
}

// Keeps the order of first appearance: a value already in the list stays where it is, and empty
// values are dropped.
void downloadFoldersAppendDistinct(QStringList& list, const QString& value)
{
    if (!value.isEmpty() && !list.contains(value))
        list << value;
}

} // namespace

// Replaces all callbacks at once under the lock, so a reader copying them never gets a mixture of
// old and new ones.
void ZVNSharedMyAccountsManager::setStatementFilesAccess(const StatementFilesAccess& access)
{
    QMutexLocker lock(&mutex_);
    statementFilesAccess_ = access;
}

QStringList ZVNSharedMyAccountsManager::banksUsingAccountInAbstractForBankConnection()
{
    return {QStringLiteral("CS")};
}

// The first entry in name order that is not black-listed decides alone: with "a", "b" and "c"
// where "a" is black-listed, "b" is read and "c" is not looked at, even when "b" names no account.
QString
ZVNSharedMyAccountsManager::myAccountForBankConnectionDownloadedAtAccountPath(const QString& folderPath) const
{
    // The callbacks are copied under the lock and called after it is released, so reading a
    // statement does not hold up other users of mutex_.
    StatementFilesAccess access;
    {
        QMutexLocker lock(&mutex_);
        access = statementFilesAccess_;
    }
    if (!access.accountInStatementFile)
        return QString();
    for (const QString& name : downloadFoldersEntries(folderPath, QDir::Files | QDir::Dirs)) {
        if (access.isFileBlackListed && access.isFileBlackListed(name))
            continue;
        // Only the first statement file is read.
        const QString account =
            access.accountInStatementFile(folderPath, folderPath + QLatin1Char('/') + name);
        return account.isEmpty() ? QString() : account;
    }
    return QString();
}

// Looks for the row's folder below the bank's download folder, first under the IBAN, then under
// the name accountFolderNameForAccount gives. The result is what the statement in that folder
// says, not what the row holds.
QString ZVNSharedMyAccountsManager::myAccountForBankConnectionForSharedMyAccount(const Row& row) const
{
    if (row.isEmpty())
        return QString();
    const QString bankFolder = bankDownloadsFolderPath(downloadFoldersText(row, "bankID"), false);
    const QString iban = downloadFoldersText(row, "myIBAN");
    QString folder = downloadFoldersChild(bankFolder, iban);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        QString number = downloadFoldersText(row, "myAccount");
        const QString compact = QString(number).remove(u' ');
        // When the number is only the IBAN written with spaces, the IBAN itself is used to get the
        // name: "AB 12" with myIBAN "AB12" is looked up as "AB12".
        const QString name = accountFolderNameForAccount(!iban.isEmpty() && compact == iban ? iban : number);
        if (name.isEmpty())
            return QString();
        folder = downloadFoldersChild(bankFolder, name);
    }
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QString();
    return myAccountForBankConnectionDownloadedAtAccountPath(folder);
}

// Walks the bank folders and the account folders inside them; a folder whose statement names no
// account yields nothing. The infos come back in title order because QMap sorts its keys, and of
// two folders with the same title the later one stays.
QList<QVariantMap> ZVNSharedMyAccountsManager::allAccountsDirectoriesAsMenuInfos() const
{
    QMap<QString, QVariantMap> byTitle;
    const QString downloads = downloadsFolderPath();
    for (const QString& bank : downloadFoldersEntries(downloads, QDir::Dirs)) {
        const QString bankFolder = downloads + QLatin1Char('/') + bank;
        for (const QString& accountFolder : downloadFoldersEntries(bankFolder, QDir::Dirs)) {
            const QString account = myAccountForBankConnectionDownloadedAtAccountPath(
                bankFolder + QLatin1Char('/') + accountFolder);
            if (account.isEmpty())
                continue;
            const QVariantMap info = downloadFoldersMatchInfo(account, bank, false);
            byTitle.insert(info.value(QStringLiteral("title")).toString(), info);
        }
    }
    return byTitle.values();
}

// Merges two sources: the rows, with their stored or newly found identifiers, and the download
// folders that no row covers. As a side effect, identifiers found on the way are written back into
// the rows.
QList<QVariantMap> ZVNSharedMyAccountsManager::accountsInfosWithDirectoryRepresentationForMatchProposal()
{
    struct Learned
    {
        Row row;
        QString identifier;
        QString folder;
    };
    // Finds are collected first and written later under the lock, since looking them up reads
    // files and takes mutex_ on its own.
    QList<Learned> learned;
    QMap<QString, QVariantMap> collected;
    for (const Row& row : rowsSnapshot()) {
        const QString bank = downloadFoldersText(row, "bankID");
        if (bank == QLatin1String("PF"))
            continue;
        const QString identifier = downloadFoldersText(row, "myAccountForBankConnection");
        QString proposed = identifier;
        // A row marked "ZVN_NOT_FOUND" is tried again as well, so a statement that has arrived
        // since can replace the marker.
        if (downloadFoldersHasNoIdentifier(identifier)) {
            const QString found = myAccountForBankConnectionForSharedMyAccount(row);
            // A find counts only if it also gives a folder name, because both fields are written
            // together further down.
            const QString folder = found.isEmpty() ? QString() : accountFolderNameForAccount(found);
            if (folder.isEmpty())
                continue;
            learned << Learned{row, found, folder};
            proposed = found;
        }
        const QVariantMap info = downloadFoldersMatchInfo(proposed, bank, true);
        collected.insert(info.value(QStringLiteral("title")).toString(), info);
    }
    if (!learned.isEmpty()) {
        QMutexLocker lock(&mutex_);
        for (const Learned& item : std::as_const(learned)) {
            // The snapshot row is found again by comparing its whole content. Of two identical
            // rows, the first is changed by its own item and no longer matches, so the second item
            // reaches the second row.
            const qsizetype at = sharedMyAccounts_.indexOf(item.row);
            if (at < 0)
                continue; // the row changed meanwhile: it keeps what it has
            sharedMyAccounts_[at].insert(QStringLiteral("myAccountForBankConnection"), item.identifier);
            sharedMyAccounts_[at].insert(QStringLiteral("myAccountForBankConnectionAsDirectory"),
                                         item.folder);
        }
        rowsChangedLocked();
    }

    // A folder whose account is already proposed is not proposed again, whether its statements name the
    // account by its IBAN (the folder name) or by the same identifier in another form.
    QList<QVariantMap> proposals = collected.values();
    // Holds each account and its folder name. If a row proposes A with folder name F, a folder
    // whose statement says F is dropped by the first test below, and one that says B, also with
    // folder name F, by the second.
    QStringList proposedAccounts;
    for (const QVariantMap& info : std::as_const(proposals)) {
        const QString account = info.value(QStringLiteral("account")).toString();
        proposedAccounts << account;
        downloadFoldersAppendDistinct(proposedAccounts, accountFolderNameForAccount(account));
    }
    for (const QVariantMap& info : allAccountsDirectoriesAsMenuInfos()) {
        const QString account = info.value(QStringLiteral("account")).toString();
        if (proposedAccounts.contains(account) || proposals.contains(info))
            continue;
        const QString folder = accountFolderNameForAccount(account);
        if (!folder.isEmpty() && proposedAccounts.contains(folder))
            continue;
        proposals << info;
    }
    // A stable sort keeps entries that compare equal in their earlier order, those from rows
    // before those from folders.
    std::stable_sort(proposals.begin(), proposals.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return compareWithAccountForMenuKey(a, b) < 0;
    });
    return proposals;
}

// Copies the matched identifiers into the rows with the same "myAccount". Each row with that
// number is updated, and when several matches name it, later ones overwrite earlier ones because
// the inner loop runs on.
void ZVNSharedMyAccountsManager::updateSharedMyAccountsWithMatchDictionaries(
    const QList<QVariantMap>& matches)
{
    // Folder names are found through the registry itself: looked up before the rows are locked.
    QList<QString> folders;
    // Built in step with matches, with an empty string where there is no identifier, so
    // folders.at(i) belongs to matches.at(i).
    for (const QVariantMap& match : matches) {
        const QString identifier = downloadFoldersText(match, "myAccountForBankConnection");
        folders << (identifier.isEmpty() ? QString() : accountFolderNameForAccount(identifier));
    }
    QMutexLocker lock(&mutex_);
    for (Row& row : sharedMyAccounts_) {
        const QString number = downloadFoldersText(row, "myAccount");
        for (qsizetype i = 0; i < matches.size(); ++i) {
            const QVariantMap& match = matches.at(i);
            // The key has to be present: without this test a match lacking "myAccount" would read
            // as empty text and hit rows that have no number.
            if (!match.contains(QStringLiteral("myAccount")) ||
                downloadFoldersText(match, "myAccount") != number)
                continue;
            if (match.contains(QStringLiteral("myAccountForBankConnection")))
                row.insert(QStringLiteral("myAccountForBankConnection"),
                           match.value(QStringLiteral("myAccountForBankConnection")));
            if (!folders.at(i).isEmpty())
                row.insert(QStringLiteral("myAccountForBankConnectionAsDirectory"), folders.at(i));
        }
    }
    rowsChangedLocked();
}

// Gives an empty list as long as no callback is set; the callback itself runs without the lock.
QStringList ZVNSharedMyAccountsManager::accountsInAbstractsForBank(const QString& bank) const
{
    std::function<QStringList(const QString&)> accountsInFiles;
    {
        QMutexLocker lock(&mutex_);
        accountsInFiles = statementFilesAccess_.accountsInFilesForBank;
    }
    return accountsInFiles ? accountsInFiles(bank) : QStringList();
}

QStringList ZVNSharedMyAccountsManager::allAccountsForBankConnectionForBank(const QString& bank) const
{
    QStringList accounts;
    for (const Row& row : rowsSnapshot()) {
        // "ZVN_NOT_FOUND" says the bank has no such account: nothing to fetch for it.
        const QString identifier = downloadFoldersText(row, "myAccountForBankConnection");
        if (downloadFoldersText(row, "bankID") == bank && !downloadFoldersHasNoIdentifier(identifier))
            downloadFoldersAppendDistinct(accounts, identifier);
    }
    // For the banks listed there, accounts found in files count too; they are added behind those
    // of the rows, without repeats.
    if (banksUsingAccountInAbstractForBankConnection().contains(bank)) {
        for (const QString& account : accountsInAbstractsForBank(bank))
            downloadFoldersAppendDistinct(accounts, account);
    }
    return accounts;
}

// Unlike allAccountsForBankConnectionForBank, this asks the files whatever the bank is. For a bank
// that was already asked there, the second pass only adds accounts not yet in the list.
QStringList
ZVNSharedMyAccountsManager::allAccountsForBankConnectionForBankCheckingAbstracts(const QString& bank) const
{
    QStringList accounts = allAccountsForBankConnectionForBank(bank);
    for (const QString& account : accountsInAbstractsForBank(bank))
        downloadFoldersAppendDistinct(accounts, account);
    return accounts;
}
