// The cache folder of discarded accounts ("Downloads_cached/<bank>/<IBAN>/") and the discarding of an
// account's downloads at the user's request. A selective discard keeps a copy in the cache, so that the
// statement files the bank no longer offers come back at the account's next download; the bank connection
// first takes out of the cache what the bank still offers.
//
// Bank codes and account names reach the file system only as checked single components (an IBAN that the
// rules accept, a bank code reduced to one safe component); file names from a bank's list are refused when
// they are not one plain name.
#include "database/ZVNSharedBankEntries.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocumentHost.h"
#include "foundation/DataTreeLinks.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/ErrorFactory.h"
#include "foundation/Localization.h"
#include "foundation/ZVNError.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/FileSystem.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void sbeCacheReport(const QString& text, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(text, context);
}

bool sbeCacheIsPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// The cache folder's bank level: the bank code as the one component the Downloads tree uses for it.
// Null when a link is on the way: the cache is written, read and deleted inside the database only.
QString sbeCacheBankFolder(const QString& bank)
{
    const QString bankFolder = bankDownloadsFolderPath(bank, false);
    if (bankFolder.isEmpty())
        return QString();
    const QString folder = downloadsCachePath() + QLatin1Char('/') + QFileInfo(bankFolder).fileName();
    return isLinkFreePathInDatabase(folder) ? folder : QString();
}

// An IBAN as its folder name; a null text unless the rules know its bank.
QString sbeCacheIbanFolderName(const QString& iban, QString* bank = nullptr)
{
    const QString compact = QString(iban).remove(QLatin1Char(' ')).toUpper();
    const QString code = bankShortForIBANFolder(compact);
    if (code.isEmpty())
        return QString();
    if (bank)
        *bank = code;
    return compact;
}

// Items of a folder other than the platform's ".DS_Store"; links are not followed.
QStringList sbeCacheItems(const QString& folder, bool* listed = nullptr)
{
    const QDir dir(folder);
    if (listed)
        *listed = dir.exists();
    QStringList names = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    names.removeAll(QStringLiteral(".DS_Store"));
    return names;
}

// Copies a file, or a folder with everything in it; nothing is overwritten.
bool sbeCacheCopy(const QString& source, const QString& target, QString* error)
{
    const QFileInfo info(source);
    if (info.isSymLink()) {
        *error = QStringLiteral("%1 is a link").arg(source);
        return false;
    }
    if (!info.isDir()) {
        QFile file(source);
        if (file.copy(target))
            return true;
        *error = file.errorString();
        return false;
    }
    if (!FileSystem::makePath(target)) {
        *error = QStringLiteral("the folder %1 could not be made").arg(target);
        return false;
    }
    for (const QString& name : sbeCacheItems(source)) {
        if (!sbeCacheCopy(source + QLatin1Char('/') + name, target + QLatin1Char('/') + name, error))
            return false;
    }
    return true;
}

QString sbeCacheIbanOfAccount(const QString& account, const ZVNData* data)
{
    QString iban = data ? data->myIBANForAccountWithAnyRepresentation(account) : QString();
    if (iban.isEmpty())
        iban = DatabaseServicesProvider::current().myIBANForAccountWithAnyRepresentation(account, QString());
    if (iban.isEmpty() && !bankShortForIBANFolder(account).isEmpty())
        iban = account;
    return iban;
}

} // namespace

// --- The cache ---------------------------------------------------------------------------------------------

bool ZVNSharedBankEntries::cacheDownloadedFilesForBankAccount(const QString& bank, const QString& account)
{
    static const char* const context = "-[ZVNSharedBankEntries cacheDownloadedFilesForBank:account:]";
    const QString downloads = accountDownloadsFolderPath(bank, account);
    if (downloads.isEmpty() || !QFileInfo(downloads).isDir())
        return true; // nothing to keep
    const QString bankCache = sbeCacheBankFolder(bank);
    const QString cache =
        bankCache.isEmpty() ? QString() : bankCache + QLatin1Char('/') + QFileInfo(downloads).fileName();
    // A copy behind a link is no copy: the downloads must not be deleted on its word.
    if (cache.isEmpty() || !isLinkFreePathInDatabase(cache)) {
        sbeCacheReport(QStringLiteral("The cache of %1 cannot be kept: a link is on its way").arg(downloads),
                       context);
        return false;
    }
    // An earlier selective discard's copy is kept as it is.
    if (QFileInfo(cache).isDir())
        return true;
    if (ensureDirectoryInDatabase(cache).isNull()) {
        sbeCacheReport(QStringLiteral("Could not create the directory %1, the error is %2")
                           .arg(cache, QStringLiteral("the folder could not be made")),
                       context);
        return false;
    }
    bool listed = false;
    const QStringList items = sbeCacheItems(downloads, &listed);
    if (!listed) {
        sbeCacheReport(QStringLiteral("Could not get %1 directory's content , the error is %2")
                           .arg(downloads, QStringLiteral("the folder could not be listed")),
                       context);
        return false;
    }
    for (const QString& name : items) {
        const QString source = downloads + QLatin1Char('/') + name;
        const QString target = cache + QLatin1Char('/') + name;
        if (QFileInfo::exists(target))
            continue;
        QString reason;
        if (!sbeCacheCopy(source, target, &reason)) {
            sbeCacheReport(
                QStringLiteral("Could not copy %1 to %2 , the error is %3").arg(source, target, reason),
                context);
            return false;
        }
    }
    return true;
}

void ZVNSharedBankEntries::restoreCachedAbstractsForAccount(const QString& iban)
{
    static const char* const context = "-[ZVNSharedBankEntries restoreCachedAbstractsForAccount:]";
    QString bank;
    const QString folderName = sbeCacheIbanFolderName(iban, &bank);
    const QString bankCache = folderName.isEmpty() ? QString() : sbeCacheBankFolder(bank);
    if (bankCache.isEmpty())
        return;
    const QString cache = bankCache + QLatin1Char('/') + folderName;
    if (!QFileInfo(cache).isDir() || !isLinkFreePathInDatabase(cache))
        return;
    bool listed = false;
    const QStringList items = sbeCacheItems(cache, &listed);
    if (!listed) {
        sbeCacheReport(QStringLiteral("Could not get the files list. The error is %1")
                           .arg(QStringLiteral("unreadable folder")),
                       context);
        return;
    }
    if (!items.isEmpty())
        addHasChachedFileForAccount(folderName);
    const QString downloads = accountDownloadsFolderPath(bank, folderName);
    if (downloads.isEmpty()) {
        sbeCacheReport(QStringLiteral("Could not create the %1 directory. The error is %2")
                           .arg(folderName, QStringLiteral("the folder could not be made")),
                       context);
        return;
    }
    bool copiedAll = true;
    for (const QString& name : items) {
        const QString target = downloads + QLatin1Char('/') + name;
        if (QFileInfo::exists(target))
            continue; // downloaded again: the newer file stays
        QString reason;
        if (!sbeCacheCopy(cache + QLatin1Char('/') + name, target, &reason)) {
            copiedAll = false;
            sbeCacheReport(QStringLiteral("Could not copy the %1 file. The error is %2").arg(name, reason),
                           context);
        }
    }
    // A file that could not be put back stays in the cache rather than being lost with it.
    if (!copiedAll)
        return;
    QString reason;
    if (!FileSystem::removeItem(cache, &reason))
        sbeCacheReport(
            QStringLiteral("Could not remove the %1 directory. The error is %2").arg(cache, reason), context);
}

bool ZVNSharedBankEntries::areAbstractsCachedForAccount(const QString& iban)
{
    QString bank;
    const QString folderName = sbeCacheIbanFolderName(iban, &bank);
    const QString bankCache = folderName.isEmpty() ? QString() : sbeCacheBankFolder(bank);
    return !bankCache.isEmpty() && QFileInfo(bankCache + QLatin1Char('/') + folderName).isDir();
}

void ZVNSharedBankEntries::dealCachedFilesWithFilesForAccount(const QStringList& fileNames,
                                                              const QString& iban)
{
    if (iban.isEmpty())
        return;
    for (const QString& name : fileNames)
        removeFromCachedAbstractsAvailableFileForAccount(name, iban);
}

void ZVNSharedBankEntries::removeFromCachedAbstractsAvailableFileForAccount(const QString& fileName,
                                                                            const QString& iban)
{
    if (!sbeCacheIsPlainName(fileName))
        return;
    QString bank;
    const QString folderName = sbeCacheIbanFolderName(iban, &bank);
    const QString bankCache = folderName.isEmpty() ? QString() : sbeCacheBankFolder(bank);
    if (bankCache.isEmpty())
        return;
    const QString cache = bankCache + QLatin1Char('/') + folderName;
    const QString path = cache + QLatin1Char('/') + fileName;
    if (!QFileInfo(cache).isDir() || !isLinkFreePathInDatabase(cache) || !QFileInfo::exists(path))
        return;
    QString reason;
    if (!FileSystem::removeItem(path, &reason))
        sbeCacheReport(
            QStringLiteral("Could not delete the files at path %1.\nThe error is %2").arg(path, reason),
            "-[ZVNSharedBankEntries removeFromCachedAbstractsAvailableFile:forAccount:]");
}

bool ZVNSharedBankEntries::removeFromCacheFilesForBankAccount(const QString& bank, const QString& account,
                                                              ZVNError* error)
{
    const QString folderName = sbeCacheIbanFolderName(sbeCacheIbanOfAccount(account, currentData()));
    const QString bankCache = sbeCacheBankFolder(bank);
    if (folderName.isEmpty() || bankCache.isEmpty()) {
        setErrorWithCodeAndDescription(
            error, -1,
            QStringLiteral("Path for the cached downloads is nil, bank: %1 | account: %2")
                .arg(bank, account));
        return false;
    }
    const QString cache = bankCache + QLatin1Char('/') + folderName;
    if (!QFileInfo::exists(cache)) {
        setErrorWithCodeAndDescription(error, -1, QStringLiteral("No cached downloads at %1").arg(cache));
        return false;
    }
    QString reason;
    if (FileSystem::removeItem(cache, &reason))
        return true;
    setErrorWithCodeAndDescription(
        error, -1, QStringLiteral("Could not delete the cached downloads at %1: %2").arg(cache, reason));
    return false;
}

QStringList ZVNSharedBankEntries::cachedAccounts() const
{
    QStringList accounts(cachedFilesForAccount_.begin(), cachedFilesForAccount_.end());
    accounts.sort();
    return accounts;
}

// --- Discarding --------------------------------------------------------------------------------------------

bool ZVNSharedBankEntries::discardDownloadedFilesForBankAccount(const QString& bank, const QString& account,
                                                                ZVNError* error)
{
    const QString folder = accountDownloadsFolderPath(bank, account);
    if (folder.isEmpty()) {
        setErrorWithCodeAndDescription(
            error, -1,
            QStringLiteral("Path for downloads is nil, bank: %1 | account: %2").arg(bank, account));
        return false;
    }
    if (!QFileInfo::exists(folder))
        return true;
    QString reason;
    const bool deleted = FileSystem::removeItem(folder, &reason);
    // Also after a partial deletion the store is made to hold what is left on disk.
    reloadDeletedMT940FilesForBankAccount(bank, account);
    NotificationCenter::defaultCenter().post(
        QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
    if (deleted)
        return true;
    setErrorWithCodeAndDescription(
        error, -2,
        QStringLiteral("Could not delete the downloads at %1. The error is %2").arg(folder, reason));
    return false;
}

void ZVNSharedBankEntries::discardDownloadedFiles(const QVariantMap& object)
{
    static const char* const context = "-[ZVNSharedBankEntries discardDownloadedFiles:]";
    const QString bank = object.value(QStringLiteral("bank")).toString();
    const QString account = object.value(QStringLiteral("account")).toString();
    ZVNError error;
    if (!removeFromCacheFilesForBankAccount(bank, account, &error))
        sbeCacheReport(error.localizedDescription(), context);
    error = ZVNError();
    if (!discardDownloadedFilesForBankAccount(bank, account, &error))
        sbeCacheReport(error.localizedDescription(), context);
}

void ZVNSharedBankEntries::discardDownloadedFilesSelectively(const QVariantMap& object)
{
    discardSelectivelyDownloadedFilesForBankAccount(object.value(QStringLiteral("bank")).toString(),
                                                    object.value(QStringLiteral("account")).toString());
}

void ZVNSharedBankEntries::discardSelectivelyDownloadedFilesForBankAccount(const QString& bank,
                                                                           const QString& account)
{
    const QString title = localizedAlertString(QStringLiteral("544a"));
    const QString message = localizedAlertString(QStringLiteral("544b"));
    // Nothing is deleted unless its copy is safe in the cache.
    if (!cacheDownloadedFilesForBankAccount(bank, account)) {
        displayMessageTitle(message, title);
        return;
    }
    ZVNError error;
    if (!discardDownloadedFilesForBankAccount(bank, account, &error)) {
        sbeCacheReport(error.localizedDescription(),
                       "-[ZVNSharedBankEntries discardSelectivelyDownloadedFilesForBank:account:]");
        displayMessageTitle(message, title);
    }
}

void ZVNSharedBankEntries::displayMessageTitle(const QString& message, const QString& title)
{
    ZVNDocumentHost::current().showAlert(title, message);
}

void ZVNSharedBankEntries::observeDownloadNotifications(QObject* context)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The statements view names the account and the bank in the user info.
    center.addObserver(QStringLiteral("ZVNDownloadedFilesShouldBeDiscardedNotification"), nullptr, context,
                       [](const Notification& notification) {
                           sharedBankEntries().discardDownloadedFiles(notification.userInfo);
                       });
    center.addObserver(QStringLiteral("ZVNDownloadedFilesShouldBeDiscardeSelectivelydNotification"), nullptr,
                       context, [](const Notification& notification) {
                           sharedBankEntries().discardDownloadedFilesSelectively(notification.userInfo);
                       });
}
