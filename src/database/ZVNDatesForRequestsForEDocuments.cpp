#include "database/ZVNDatesForRequestsForEDocuments.h"

#include "foundation/DateExtensions.h"
#include "foundation/DateHelpers.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/PropertyList.h"

namespace {

const QString kLatestToDate = QStringLiteral("latestToDate");
const QString kToDate = QStringLiteral("toDate");

QString requestDateText(const QDateTime& date)
{
    return zvnDescriptionWithFormat(date, QStringLiteral("dd'.'MM'.'yyyy"));
}

// The file's dictionaries of texts, as the dates keep them; anything else in the file is left out.
QVariantMap requestDatesFromPlist(const PlistValue& value)
{
    QVariantMap map;
    for (const auto& [key, item] : value.entries()) {
        if (item.isDictionary())
            map.insert(key, requestDatesFromPlist(item));
        else if (item.isString())
            map.insert(key, item.toString());
    }
    return map;
}

PlistValue requestDatesToPlist(const QVariantMap& map)
{
    PlistValue dictionary = PlistValue::dictionary();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() == QMetaType::QVariantMap)
            dictionary.insert(it.key(), requestDatesToPlist(it.value().toMap()));
        else
            dictionary.insert(it.key(), it.value().toString());
    }
    return dictionary;
}

} // namespace

ZVNDatesForRequestsForEDocuments::ZVNDatesForRequestsForEDocuments(const QString& path)
    : path_(path.isEmpty() ? defaultPath() : path)
{
    load();
}

QString ZVNDatesForRequestsForEDocuments::defaultPath()
{
    return databaseFolderPath() + QStringLiteral("/DatesForRequestsForEDocuments");
}

void ZVNDatesForRequestsForEDocuments::load()
{
    const auto value = PropertyList::readFile(path_);
    if (value && value->isDictionary())
        dates_ = requestDatesFromPlist(*value);
}

bool ZVNDatesForRequestsForEDocuments::save()
{
    QString error;
    if (PropertyList::writeFile(path_, requestDatesToPlist(dates_), PropertyList::Format::Xml, &error))
        return true;
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
        QStringLiteral("Could not write the e-documents request dates to %1: %2").arg(path_, error),
        "-[ZVNDatesForRequestsForEDocuments save]");
    return false;
}

QString ZVNDatesForRequestsForEDocuments::initialDate(const QDateTime& now)
{
    return requestDateText(now.addSecs(-96000000));
}

QString ZVNDatesForRequestsForEDocuments::yesterday(const QDateTime& now)
{
    return requestDateText(now.addSecs(-86400));
}

QDateTime ZVNDatesForRequestsForEDocuments::dateWithString(const QString& text)
{
    if (text.size() != 10)
        return QDateTime();
    return dateFromYearMonthDayStrings(text.mid(6, 4), text.mid(3, 2), text.mid(0, 2));
}

QString ZVNDatesForRequestsForEDocuments::latestDateOfDateAndDate(const QString& first, const QString& second)
{
    const QDateTime a = dateWithString(first);
    if (!a.isValid())
        return QString();
    const QDateTime b = dateWithString(second);
    return requestDateText(b.isValid() && b > a ? b : a);
}

void ZVNDatesForRequestsForEDocuments::addToDateForBankAccountFile(const QString& toDate, const QString& bank,
                                                                   const QString& account, const QString& file)
{
    if (toDate.size() != 10 || bank.isEmpty() || account.isEmpty() || file.isEmpty())
        return;
    QVariantMap ofBank = dates_.value(bank).toMap();
    QVariantMap ofAccount = ofBank.value(account).toMap();
    QVariantMap ofFile = ofAccount.value(file).toMap();
    ofFile.insert(kToDate, toDate);
    ofAccount.insert(file, ofFile);
    const QString latest = ofAccount.value(kLatestToDate).toString();
    // A stored latest date that is later stays; one that cannot be read is never replaced.
    const bool keepLatest = !latest.isEmpty() && latestDateOfDateAndDate(latest, toDate) != toDate;
    if (!keepLatest)
        ofAccount.insert(kLatestToDate, toDate);
    ofBank.insert(account, ofAccount);
    dates_.insert(bank, ofBank);
    save();
}

QString ZVNDatesForRequestsForEDocuments::latestToDateForBankAccount(const QString& bank,
                                                                     const QString& account) const
{
    if (!bank.isEmpty() && !account.isEmpty()) {
        const QString latest = dates_.value(bank).toMap().value(account).toMap().value(kLatestToDate).toString();
        if (!latest.isEmpty())
            return latest;
    }
    return initialDate();
}

QStringList ZVNDatesForRequestsForEDocuments::accountsToDownloadForBankAccounts(const QString& bank,
                                                                                const QStringList& accounts) const
{
    const QString day = yesterday();
    QStringList wanted;
    for (const QString& account : accounts) {
        if (latestToDateForBankAccount(bank, account) != day)
            wanted << account;
    }
    return wanted;
}

void ZVNDatesForRequestsForEDocuments::removeDatesForBankAccount(const QString& bank, const QString& account)
{
    if (bank.isEmpty() || account.isEmpty())
        return;
    QVariantMap ofBank = dates_.value(bank).toMap();
    if (!ofBank.contains(account))
        return;
    ofBank.remove(account);
    dates_.insert(bank, ofBank);
    save();
}
