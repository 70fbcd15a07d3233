#include "connection/ZVNDatesForRequests.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNConnectionClock.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DateHelpers.h"
#include "foundation/PathUtilities.h"
#include "model/MyAccount.h"
#include "platform/DateFormat.h"
#include "platform/FileSystem.h"
#include "platform/PropertyList.h"
#include "platform/SharedFileGuard.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

constexpr qint64 datesInitialSeconds = 96000000;
constexpr qint64 datesDaySeconds = 86400;
constexpr qint64 datesTwoDaysSeconds = 172800;

ZVNData* datesCurrentData()
{
    ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument();
    return document ? &document->zvnData() : nullptr;
}

QString datesFormat(const QDateTime& date, const char* pattern)
{
    return DateFormat::format(date, QString::fromLatin1(pattern));
}

// The shared counts: day (yyyymmdd as text) -> names made that day; days before today are dropped.
PlistValue datesReadIncrements(const QString& path, qint64 today)
{
    PlistValue kept = PlistValue::dictionary();
    const std::optional<PlistValue> stored = PropertyList::readFile(path);
    if (!stored || !stored->isDictionary())
        return kept;
    for (const auto& [day, count] : stored->entries()) {
        if (day.toLongLong() >= today && count.isInteger())
            kept.insert(day, count);
    }
    return kept;
}

} // namespace

ZVNDatesForRequests::ZVNDatesForRequests(const QString& bank, const QStringList& accounts,
                                         const QString& contract)
    : bank_(bank), contract_(contract), accounts_(accounts)
{}

QStringList ZVNDatesForRequests::myIbansWantingDownload() const
{
    QStringList ibans;
    const ZVNData* data = datesCurrentData();
    if (!data)
        return ibans;
    for (const auto& account : data->myAccountsForBankContract(bank_, contract_)) {
        if (account->isInactive() || !account->wantsDownload() || account->myIBAN().isEmpty())
            continue;
        ibans << account->myIBAN();
    }
    return ibans;
}

bool ZVNDatesForRequests::folderBelongsToContract(const QString& folder) const
{
    const ZVNData* data = datesCurrentData();
    if (!data)
        return false;
    for (const auto& account : data->myAccountsForBankContract(bank_, contract_)) {
        if (accountFolderNameForAccount(account->myIBAN()) == folder)
            return true;
    }
    return false;
}

QString ZVNDatesForRequests::downloadsFolderForKind(bool forEDocuments) const
{
    const QString root = forEDocuments ? eDocumentsFolderPath() : downloadsFolderPath();
    const QString bank = plainLastPathComponent(bank_);
    return root.isNull() || bank.isNull() ? QString() : root + QLatin1Char('/') + bank;
}

void ZVNDatesForRequests::fillKind(QHash<QString, QDateTime>& kind, const QString& bankFolder)
{
    QStringList waiting = myIbansWantingDownload();
    const QDateTime distant = distantDateInThePast();
    // Links are not followed: a folder outside the database says nothing about what was downloaded here.
    const QStringList folders =
        bankFolder.isNull()
            ? QStringList()
            : QDir(bankFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& folder : folders) {
        if (!folderBelongsToContract(folder))
            continue;
        if (const ZVNData* data = datesCurrentData())
            waiting.removeAll(data->myIBANForAccountWithAnyRepresentation(folder));
        waiting.removeAll(folder);
        QStringList names =
            QDir(bankFolder + QLatin1Char('/') + folder).entryList(QDir::Files | QDir::NoSymLinks);
        std::stable_sort(names.begin(), names.end(), fileNameLessThan);
        QDateTime date = distant;
        if (!names.isEmpty()) {
            const std::optional<QDateTime> last = lastDateInFileNames(names);
            if (!last)
                continue;
            date = *last;
        }
        kind.insert(folder, date);
    }
    for (const QString& iban : waiting)
        kind.insert(iban, distant);
}

void ZVNDatesForRequests::setupFromDatesForRequestIsForEDocuments(bool forEDocuments)
{
    fillKind(forEDocuments ? eDocuments_ : abstracts_, downloadsFolderForKind(forEDocuments));
}

void ZVNDatesForRequests::setupFromDatesForRequestForAbstractsAndEDocuments()
{
    fillKind(abstracts_, downloadsFolderForKind(false));
    eDocuments_ = abstracts_;
}

bool ZVNDatesForRequests::isRequestNeededForAccount(const QString& account, bool forEDocuments,
                                                    QDateTime* fromDate, QDateTime* toDate) const
{
    const QDateTime now = ZVNConnectionClock::now();
    const QDateTime yesterday = now.addSecs(-datesDaySeconds);
    const QHash<QString, QDateTime>& kind = forEDocuments ? eDocuments_ : abstracts_;
    const auto kept = kind.constFind(account);
    if (kept != kind.constEnd() && (*kept >= yesterday || dateEqualsDate(*kept, yesterday))) {
        if (fromDate)
            *fromDate = QDateTime();
        if (toDate)
            *toDate = QDateTime();
        return false;
    }
    if (fromDate)
        *fromDate = kept != kind.constEnd() ? *kept : now.addSecs(-datesInitialSeconds);
    if (toDate)
        *toDate = yesterday;
    return true;
}

QString ZVNDatesForRequests::fromDateForRequestForAccount(const QString& account) const
{
    QDateTime from;
    return isRequestNeededForAccount(account, false, &from) ? dateStringForRequestWithDate(from) : QString();
}

QString ZVNDatesForRequests::fromDateForOFXRequestForAccount(const QString& account) const
{
    QDateTime from;
    return isRequestNeededForAccount(account, false, &from) ? dateStringForOFXRequestWithDate(from)
                                                            : QString();
}

QString ZVNDatesForRequests::fromDateForZKBRequestForAccount(const QString& account) const
{
    QDateTime from;
    return isRequestNeededForAccount(account, false, &from) ? dateStringForSoapRequestWithDate(from)
                                                            : QString();
}

QString ZVNDatesForRequests::fromDateForAVALOQRequestForAccount(const QString& account,
                                                                bool* requestNeeded) const
{
    if (!requestNeeded)
        return QString();
    QDateTime from;
    *requestNeeded = isRequestNeededForAccount(account, false, &from);
    return *requestNeeded ? avaloqDateStringForRequestWithDate(from) : QString();
}

QString ZVNDatesForRequests::eDocumentsFromDateForAVALOQRequestForAccount(const QString& account) const
{
    QDateTime from;
    return isRequestNeededForAccount(account, true, &from) ? avaloqDateStringForRequestWithDate(from)
                                                           : QString();
}

QDateTime ZVNDatesForRequests::toDate() const
{
    return ZVNConnectionClock::now().addDays(-1);
}

QDateTime ZVNDatesForRequests::toDateMinusOne() const
{
    return ZVNConnectionClock::now().addDays(-2);
}

QString ZVNDatesForRequests::toDateForRequest() const
{
    return dateStringForRequestWithDate(toDate());
}

QString ZVNDatesForRequests::toDateForAVALOQRequest() const
{
    return avaloqDateStringForRequestWithDate(toDate());
}

QString ZVNDatesForRequests::toDateForOFXRequest() const
{
    return dateStringForOFXRequestWithDate(ZVNConnectionClock::now().addSecs(-datesDaySeconds));
}

QString ZVNDatesForRequests::toDateForSoapRequest() const
{
    return dateStringForSoapRequestWithDate(ZVNConnectionClock::now().addSecs(-datesDaySeconds));
}

QString ZVNDatesForRequests::initialDateForRequest() const
{
    return dateStringForRequestWithDate(distantDateInThePast());
}

QDateTime ZVNDatesForRequests::distantDateInThePast() const
{
    return ZVNConnectionClock::now().addSecs(-datesInitialSeconds);
}

bool ZVNDatesForRequests::isDatePossible(const QDateTime& date)
{
    return std::llabs(date.secsTo(ZVNConnectionClock::now())) >= datesTwoDaysSeconds;
}

QString ZVNDatesForRequests::filenameWithFromDateForRequest(const QString& fromDate, const QString& toDate,
                                                            bool wantsCamt053)
{
    const QString from = dateWithFileRepresentationFromDateWithRequestRepresentation(fromDate);
    const QString to = dateWithFileRepresentationFromDateWithRequestRepresentation(toDate);
    // When the shared count cannot be kept, the time of day keeps the name apart from the other names.
    const std::optional<qint64> number = takeTodaysIncrement();
    const QString count =
        number ? QString::number(*number) : datesFormat(ZVNConnectionClock::now(), "HHmmssSSS");
    return QStringLiteral("%1%2-%3.%4")
        .arg(to, from, count, wantsCamt053 ? QStringLiteral("zip") : QStringLiteral("STA"));
}

void ZVNDatesForRequests::storeFromToFileNameForFromDate(const QString& fromDate, bool wantsCamt053)
{
    lastUsedFromToFileName_ = filenameWithFromDateForRequest(fromDate, toDateForRequest(), wantsCamt053);
}

QStringList ZVNDatesForRequests::accountsToDownloadAbstracts() const
{
    QStringList accounts;
    const ZVNData* data = datesCurrentData();
    for (auto it = abstracts_.constBegin(); it != abstracts_.constEnd(); ++it) {
        const auto own = data ? data->myAccountWithAnyAccountRepresentation(it.key()) : nullptr;
        if (own && !own->isInactive())
            accounts << it.key();
    }
    accounts.sort();
    return accounts;
}

void ZVNDatesForRequests::removeDateForAccount(const QString& account)
{
    abstracts_.remove(account);
}

std::optional<QDateTime> ZVNDatesForRequests::fromDateForAccount(const QString& account) const
{
    const auto it = abstracts_.constFind(account);
    return it == abstracts_.constEnd() ? std::nullopt : std::optional<QDateTime>(*it);
}

std::optional<QDateTime> ZVNDatesForRequests::eDocumentsFromDateForAccount(const QString& account) const
{
    const auto it = eDocuments_.constFind(account);
    return it == eDocuments_.constEnd() ? std::nullopt : std::optional<QDateTime>(*it);
}

namespace {

// The date of day, month and year texts; invalid unless the day exists (31.02. does not roll over).
QDateTime datesExactDay(const QString& day, const QString& month, const QString& year)
{
    if (!QDate::isValid(year.toInt(), month.toInt(), day.toInt()))
        return QDateTime();
    return dateWithDayMonthYearStrings(day, month, year);
}

} // namespace

QString ZVNDatesForRequests::dateWithFileRepresentationFromDateWithRequestRepresentation(const QString& text)
{
    QDateTime date;
    if (text.size() == 10 && text.contains(QLatin1Char('.')))
        date = datesExactDay(text.mid(0, 2), text.mid(3, 2), text.mid(6, 4));
    else if (text.size() == 19 && text.contains(QLatin1Char('-')))
        date = datesExactDay(text.mid(8, 2), text.mid(5, 2), text.mid(0, 4));
    else if (text.size() == 8 && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('-')))
        return text;
    return date.isValid() ? datesFormat(date, "yyyyMMdd") : QString();
}

std::optional<QDate> ZVNDatesForRequests::dateWithRequestRepresentation(const QString& text)
{
    if (text.size() != 10)
        return std::nullopt;
    const QDateTime date = datesExactDay(text.mid(0, 2), text.mid(3, 2), text.mid(6, 4));
    return date.isValid() ? std::optional<QDate>(date.date()) : std::nullopt;
}

QString ZVNDatesForRequests::dateWithRequestRepresentationFromDateWithFileRepresentation(const QString& text)
{
    if (text.size() != 8)
        return QString();
    const QDateTime date = dateFromYearMonthDayStrings(text.mid(0, 4), text.mid(4, 2), text.mid(6, 2));
    return date.isValid() ? datesFormat(date, "dd'.'MM'.'yyyy") : QString();
}

QString ZVNDatesForRequests::avaloqDateStringForRequestWithDate(const QDateTime& date)
{
    return datesFormat(date, "yyyy-MM-dd");
}

QString ZVNDatesForRequests::dateStringForRequestWithDate(const QDateTime& date)
{
    return datesFormat(date, "dd'.'MM'.'yyyy");
}

QString ZVNDatesForRequests::dateStringForOFXRequestWithDate(const QDateTime& date)
{
    return datesFormat(date, "yyyyMMdd");
}

QString ZVNDatesForRequests::dateStringForSoapRequestWithDate(const QDateTime& date)
{
    return datesFormat(date, "yyyy'-'MM'-'dd'T00:00:00'");
}

std::optional<QDateTime> ZVNDatesForRequests::fromDateFromFileName(const QString& name)
{
    if (name.size() < 16)
        return std::nullopt;
    const QDateTime date = dateFromYearMonthDayStrings(name.mid(0, 4), name.mid(4, 2), name.mid(6, 2));
    return date.isValid() ? std::optional<QDateTime>(date) : std::nullopt;
}

std::optional<QDateTime> ZVNDatesForRequests::lastDateInFileNames(const QStringList& names)
{
    std::optional<QDateTime> latest;
    for (const QString& name : names) {
        if (name.size() <= 15)
            continue;
        const QDateTime date = dateFromYearMonthDayStrings(name.mid(0, 4), name.mid(4, 2), name.mid(6, 2));
        if (date.isValid() && (!latest || date > *latest))
            latest = date;
    }
    return latest;
}

std::optional<QDateTime> ZVNDatesForRequests::lastToDateInFileNames(const QStringList& names)
{
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        if (it->size() < 9)
            continue;
        const QDateTime date = dateFromYearMonthDayStrings(it->mid(0, 4), it->mid(4, 2), it->mid(6, 2));
        return date.isValid() ? std::optional<QDateTime>(date) : std::nullopt;
    }
    return std::nullopt;
}

bool ZVNDatesForRequests::dateEqualsDate(const QDateTime& a, const QDateTime& b)
{
    return datesFormat(a, "yyyyMMdd") == datesFormat(b, "yyyyMMdd");
}

bool ZVNDatesForRequests::fileNameLessThan(const QString& a, const QString& b)
{
    const bool shortA = a.size() < 8;
    const bool shortB = b.size() < 8;
    if (shortA || shortB)
        return shortA && !shortB;
    return a.left(8) < b.left(8);
}

QString ZVNDatesForRequests::todaysDateStamp() const
{
    return datesFormat(ZVNConnectionClock::now(), "yyyyMMdd");
}

qint64 ZVNDatesForRequests::incrementForToday() const
{
    const QString path = datesForRequestsIncrementPath();
    const PlistValue counts = datesReadIncrements(path, todaysDateStamp().toLongLong());
    return counts.value(todaysDateStamp()).toInt64() + 1;
}

std::optional<qint64> ZVNDatesForRequests::takeTodaysIncrement()
{
    const QString path = datesForRequestsIncrementPath();
    if (path.isEmpty() || !FileSystem::makePath(QFileInfo(path).path()))
        return std::nullopt;
    SharedFileGuard guard(path);
    if (!guard.held())
        return std::nullopt;
    const QString today = todaysDateStamp();
    PlistValue counts = datesReadIncrements(path, today.toLongLong());
    const qint64 next = counts.value(today).toInt64() + 1;
    counts.insert(today, int64_t(next));
    if (!PropertyList::writeFile(path, counts, PropertyList::Format::Xml))
        return std::nullopt;
    return next;
}
