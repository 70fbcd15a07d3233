/*
 * Keeps a nested map of request dates in memory in step with a property list on disk. Look-ups
 * first compare the file's stamp with the one last taken in and read the file again only when it
 * differs. Changes go through one routine that loads the file's current dates, applies the
 * caller's function to them and writes the result, so a change made by another copy is not lost.
 * The date helpers turn fixed-width texts into real dates for comparison and back.
 */
#include "database/ZVNDatesForRequestsForEDocuments.h"

#include "foundation/DateExtensions.h"
#include "foundation/DateHelpers.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/PropertyList.h"
#include "platform/SharedFileChange.h"

namespace {

// The first key sits in an account's map beside its file names, the second inside each file's own
// map: {bank: {account: {latestToDate: "05.03.2024", file: {toDate: "05.03.2024"}}}}.
const QString kLatestToDate = QStringLiteral("latestToDate");
const QString kToDate = QStringLiteral("toDate");

QString requestDateText(const QDateTime& date)
{
    // The quoted dots are literal and the fields have fixed width, so 5 March 2024 gives
    // "05.03.2024", the ten characters dateWithString needs.
    return zvnDescriptionWithFormat(date, QStringLiteral("dd'.'MM'.'yyyy"));
}

// The file's dictionaries of texts, as the dates keep them; anything else in the file is left out.
QVariantMap requestDatesFromPlist(const PlistValue& value)
{
    QVariantMap map;
    // The recursion goes no deeper than the depth limit the file was read with.
    for (const auto& [key, item] : value.entries()) {
        if (item.isDictionary())
            map.insert(key, requestDatesFromPlist(item));
        else if (item.isString())
            map.insert(key, item.toString());
    }
    return map;
}

// A few dates per bank, account and file: far past that is no file of ours.
PlistLimits requestDatesLimits()
{
    PlistLimits limits;
    limits.maxBytes = 64 * 1024 * 1024;
    limits.maxObjects = 2 * 1000 * 1000;
    // The dates themselves need four nested dictionaries: root, bank, account and file.
    limits.maxDepth = 8;
    return limits;
}

const char* const kRequestDatesContext = "-[ZVNDatesForRequestsForEDocuments save]";

void requestDatesReport(const QString& description, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(description, context);
}

// The dates of the file's bytes; none, with the reason, for anything but a dictionary.
std::optional<QVariantMap> requestDatesFromData(const QByteArray& data, QString* reason)
{
    const auto value = PropertyList::read(data, reason, requestDatesLimits());
    if (!value || !value->isDictionary()) {
        // Set only when the reading worked but gave another type; otherwise the reader's own
        // reason stays.
        if (value && reason)
            *reason = QStringLiteral("not a dictionary");
        return std::nullopt;
    }
    return requestDatesFromPlist(*value);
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
    // Without a stamp the file counts as changed, so followFile reads it even if this version was
    // taken in before.
    stamp_ = {};
    followFile();
}

void ZVNDatesForRequestsForEDocuments::followFile() const
{
    const FileReading::Stamp now = FileReading::stampOf(path_);
    // With no valid stamp, as for a missing file, the dates in memory stay.
    if (!now.isValid() || now == stamp_)
        return;
    // Stamped before it is read: a version written meanwhile is read again at the next look-up.
    QByteArray data;
    // Returning before the stamp is set makes the next look-up try again.
    if (FileReading::readAtMost(path_, requestDatesLimits().maxBytes, &data) != FileReading::Outcome::Read)
        return;
    // A version that cannot be read is left for the next change, which reports and sets it aside.
    if (auto dates = requestDatesFromData(data, nullptr)) {
        dates_ = std::move(*dates);
        stamp_ = now;
    }
}

bool ZVNDatesForRequestsForEDocuments::writeFile(QString* error)
{
    if (!PropertyList::writeFile(path_, requestDatesToPlist(dates_), PropertyList::Format::Xml, error))
        return false;
    stamp_ = FileReading::stampOf(path_); // under the guard: this copy's version
    return true;
}

bool ZVNDatesForRequestsForEDocuments::save()
{
    QString error;
    const SharedFileGuard guard(path_);
    if (guard.held()) {
        const FileReading::Stamp now = FileReading::stampOf(path_);
        // A valid stamp that differs means another version is there, which is left alone and
        // counts as success; an invalid one leads to a write.
        if ((now.isValid() && now != stamp_) || writeFile(&error))
            return true;
    } else {
        error = guard.errorString();
    }
    requestDatesReport(QStringLiteral("Could not write the e-documents request dates to %1: %2").arg(path_, error),
                       kRequestDatesContext);
    return false;
}

void ZVNDatesForRequestsForEDocuments::changeDates(const std::function<bool(QVariantMap& dates)>& change)
{
    // Tells whether the change already ran on dates_, so that it is applied exactly once whether
    // or not the file could be used.
    bool made = false;
    SharedFileChange::change(
        path_, requestDatesLimits().maxBytes, {QStringLiteral("e-documents request dates"), kRequestDatesContext},
        [this](const QByteArray& data, QString* reason) {
            auto dates = requestDatesFromData(data, reason);
            if (!dates)
                return false;
            // The change must start from what the file holds now, not from this copy's possibly
            // older dates.
            dates_ = std::move(*dates);
            return true;
        },
        [&](QString* error) {
            // Set before the write: if that fails, dates_ already holds the change and the
            // fallback below must not repeat it.
            made = true;
            return !change(dates_) || writeFile(error);
        },
        &requestDatesReport);
    // Not written (reported): the change still holds for this session.
    if (!made)
        change(dates_);
}

QString ZVNDatesForRequestsForEDocuments::initialDate(const QDateTime& now)
{
    // 96,000,000 seconds are 1111 days, 2 hours and 40 minutes.
    return requestDateText(now.addSecs(-96000000));
}

QString ZVNDatesForRequestsForEDocuments::yesterday(const QDateTime& now)
{
    return requestDateText(now.addSecs(-86400));
}

QDateTime ZVNDatesForRequestsForEDocuments::dateWithString(const QString& text)
{
    // The length check makes the fixed positions below valid: "05.03.2024" splits into "2024",
    // "03" and "05". The separators themselves are not looked at.
    if (text.size() != 10)
        return QDateTime();
    return dateFromYearMonthDayStrings(text.mid(6, 4), text.mid(3, 2), text.mid(0, 2));
}

// Compares as dates because the texts sort by day first: of "31.01.2024" and "01.02.2024" the
// second is later, though it is the smaller text. An unreadable second date yields the first.
QString ZVNDatesForRequestsForEDocuments::latestDateOfDateAndDate(const QString& first, const QString& second)
{
    const QDateTime a = dateWithString(first);
    if (!a.isValid())
        return QString();
    const QDateTime b = dateWithString(second);
    return requestDateText(b.isValid() && b > a ? b : a);
}

void ZVNDatesForRequestsForEDocuments::addToDateForBankAccountFile(const QString& toDate, const QString& bank,
                                                                   const QString& account,
                                                                   const QString& file)
{
    if (toDate.size() != 10 || bank.isEmpty() || account.isEmpty() || file.isEmpty())
        return;
    changeDates([&](QVariantMap& dates) {
        // toMap gives copies, so each level is changed and then put back into the one above, from
        // the file outwards; a level not there yet starts as an empty map.
        QVariantMap ofBank = dates.value(bank).toMap();
        QVariantMap ofAccount = ofBank.value(account).toMap();
        QVariantMap ofFile = ofAccount.value(file).toMap();
        ofFile.insert(kToDate, toDate);
        ofAccount.insert(file, ofFile);
        // With "10.03.2024" stored, a new "05.03.2024" leaves it, since the later date is not the
        // new one, while "12.03.2024" replaces it. An unreadable stored text compares as null,
        // which also differs from the new date.
        const QString latest = ofAccount.value(kLatestToDate).toString();
        // A stored latest date that is later stays; one that cannot be read is never replaced.
        const bool keepLatest = !latest.isEmpty() && latestDateOfDateAndDate(latest, toDate) != toDate;
        if (!keepLatest)
            ofAccount.insert(kLatestToDate, toDate);
        ofBank.insert(account, ofAccount);
        dates.insert(bank, ofBank);
        return true;
    });
}

QString ZVNDatesForRequestsForEDocuments::latestToDateForBankAccount(const QString& bank,
                                                                     const QString& account) const
{
    followFile();
    if (!bank.isEmpty() && !account.isEmpty()) {
        // An unknown bank or account gives empty maps down the chain and ends in an empty text, so
        // the initial date is used.
        const QString latest =
            dates_.value(bank).toMap().value(account).toMap().value(kLatestToDate).toString();
        if (!latest.isEmpty())
            return latest;
    }
    return initialDate();
}

QStringList
ZVNDatesForRequestsForEDocuments::accountsToDownloadForBankAccounts(const QString& bank,
                                                                    const QStringList& accounts) const
{
    // Taken once, so that all accounts are measured against the same day even if midnight passes
    // during the loop.
    const QString day = yesterday();
    QStringList wanted;
    for (const QString& account : accounts) {
        // The texts are compared for equality only, so an account without a stored date is wanted
        // too.
        if (latestToDateForBankAccount(bank, account) != day)
            wanted << account;
    }
    return wanted;
}

void ZVNDatesForRequestsForEDocuments::removeDatesForBankAccount(const QString& bank, const QString& account)
{
    if (bank.isEmpty() || account.isEmpty())
        return;
    changeDates([&](QVariantMap& dates) {
        QVariantMap ofBank = dates.value(bank).toMap();
        // Answering false keeps changeDates from writing the file when there is nothing to remove.
        if (!ofBank.contains(account))
            return false;
        // This drops the account's files and its latest date together, so its next look-up starts
        // again from the initial date. The bank's entry stays, even if empty.
        ofBank.remove(account);
        dates.insert(bank, ofBank);
        return true;
    });
}
