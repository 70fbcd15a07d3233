#include "connection/ZVNDatesForRequests2.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNConnectionClock.h"
#include "connection/ZVNDatesForRequests.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/DataTreePaths.h"
#include "model/MyAccount.h"
#include "platform/DateFormat.h"
#include "platform/FileSystem.h"

#include <QDir>

namespace {

constexpr qint64 dates2InitialSeconds = 96000000;
constexpr qint64 dates2DaySeconds = 86400;
constexpr qint64 dates2TwoDaysSeconds = 172800;

} // namespace

ZVNDatesForRequests2::ZVNDatesForRequests2(const QString& bank, const QStringList& accounts,
                                           const QString& contract, const QString& requestDateFormat)
    : bank_(bank), contract_(contract), requestDateFormat_(requestDateFormat), accounts_(accounts)
{
    setup();
}

QString ZVNDatesForRequests2::bankFolder(bool create) const
{
    return bankDownloadsFolderPath(bank_, create);
}

bool ZVNDatesForRequests2::folderBelongsToContract(const QString& folder) const
{
    ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument();
    if (!document)
        return false;
    for (const auto& account : document->zvnData().myAccountsForBankContract(bank_, contract_)) {
        if (accountFolderNameForAccount(account->myIBAN()) == folder)
            return true;
    }
    return false;
}

void ZVNDatesForRequests2::setup()
{
    const QString folder = bankFolder(true);
    if (folder.isNull())
        return;
    for (const QString& account : accounts_) {
        const QString name = accountFolderNameForAccount(account);
        if (!name.isNull())
            FileSystem::makePath(folder + QLatin1Char('/') + name);
    }
    const QDateTime now = ZVNConnectionClock::now();
    for (const QString& entry : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!folderBelongsToContract(entry))
            continue;
        const QStringList files = QDir(folder + QLatin1Char('/') + entry).entryList(QDir::Files, QDir::Name);
        QDateTime date = distantDateInThePast();
        if (!files.isEmpty()) {
            const std::optional<QDateTime> last = ZVNDatesForRequests::fromDateFromFileName(files.last());
            if (!last || std::llabs(last->secsTo(now)) < dates2TwoDaysSeconds)
                continue;
            date = *last;
        }
        dates_.insert(entry, date);
        fileNames_.insert(entry, toDateForFile() + fileFormattedDate(date) + QStringLiteral(".STA"));
    }
}

void ZVNDatesForRequests2::addAccountForBankConnection(const QString& account)
{
    if (account.isNull())
        return;
    accounts_.append(account);
    setup();
}

void ZVNDatesForRequests2::addAccountsToDownload(const QVariantList& accounts)
{
    const QString folder = bankFolder(true);
    if (folder.isNull())
        return;
    for (const QVariant& value : accounts) {
        const QString account = value.toMap().value(QStringLiteral("account")).toString();
        const QString name = accountFolderNameForAccount(account);
        if (name.isNull() || QDir(folder + QLatin1Char('/') + name).exists())
            continue;
        FileSystem::makePath(folder + QLatin1Char('/') + name);
        dates_.insert(account, distantDateInThePast());
        fileNames_.insert(account, toDateForFile() + fileFormattedDate(distantDateInThePast()) +
                                       QStringLiteral(".STA"));
    }
}

QString ZVNDatesForRequests2::fromDateForRequestForAccount(const QString& account) const
{
    const auto it = dates_.constFind(accountFolderNameForAccount(account));
    return requestFormattedDate(it != dates_.constEnd() ? *it : initialDate());
}

QString ZVNDatesForRequests2::filenameForRequestForAccount(const QString& account) const
{
    return fileNames_.value(accountFolderNameForAccount(account));
}

bool ZVNDatesForRequests2::isRequestNeededForAccount(const QString& account) const
{
    return ZVNSharedMyAccountsManager::sharedMyAccountsManager().isAccountDefined(account);
}

QStringList ZVNDatesForRequests2::accountsToDownload() const
{
    QStringList keys = dates_.keys();
    keys.sort();
    return keys;
}

QDateTime ZVNDatesForRequests2::toDate() const
{
    return ZVNConnectionClock::now().addSecs(-dates2DaySeconds);
}

QString ZVNDatesForRequests2::toDateForRequest() const
{
    return requestFormattedDate(toDate());
}

QString ZVNDatesForRequests2::toDateForFile() const
{
    return fileFormattedDate(toDate());
}

QDateTime ZVNDatesForRequests2::initialDate() const
{
    return ZVNConnectionClock::now().addSecs(-dates2InitialSeconds);
}

QString ZVNDatesForRequests2::fileFormattedDate(const QDateTime& date) const
{
    return DateFormat::format(date, QStringLiteral("yyyyMMdd"));
}

QString ZVNDatesForRequests2::requestFormattedDate(const QDateTime& date) const
{
    return DateFormat::format(date, requestDateFormat_);
}
