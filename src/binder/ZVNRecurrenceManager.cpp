/*
 * Keeps one recurrence record per beneficiary name and creates the payments that have come due
 * since the record's last date. Setting or changing a record stores it first and then runs
 * `checkRecurrencies`, which asks `paymentsToBeCreatedForInfo` for the missed occurrences of every
 * record, and that in turn steps through `nextDateForInfo` until nothing more is due. Each
 * occurrence handled moves the record's date forward, which is what keeps a later check from
 * creating it again. Records in the earlier numbering of types are converted when they are read,
 * set or merged. The check does nothing until `zvnData_` is set.
 */
#include "binder/ZVNRecurrenceManager.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"
#include "foundation/AppPreferencesProvider.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/NotificationCenter.h"

#include <cmath>
#include <limits>

namespace {

// These names are the keys inside the archive: with one changed, records already stored would read
// as lacking that field.
const QString recurrenceKeyType = QStringLiteral("type");
const QString recurrenceKeyDays = QStringLiteral("days");
const QString recurrenceKeyTrigger = QStringLiteral("trigger");
const QString recurrenceKeyDate = QStringLiteral("date");
const QString recurrenceKeyBeneficiary = QStringLiteral("beneficiary");

bool recurrenceIsNumber(const ArchiveValue& value)
{
    const auto kind = value.kind();
    return kind == ArchiveValue::Kind::Integer || kind == ArchiveValue::Kind::Real ||
           kind == ArchiveValue::Kind::Boolean || kind == ArchiveValue::Kind::Decimal;
}

// Types, days and triggers are small numbers: one beyond 32 bits (or a real that is no number) is damage
// and reads as absent, never converted (undefined) or cut to another type.
std::optional<qint64> recurrenceNumber(const ArchiveDictionary& record, const QString& key)
{
    // A real loses its fraction (7.9 reads as 7), and 3000000000 is above the 32-bit limit of
    // 2147483647 and so reads as absent. The range is tested before the cast because converting an
    // out-of-range double is undefined.
    const ArchiveValue value = record.value(ArchiveValue(key));
    if (!recurrenceIsNumber(value))
        return std::nullopt;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    if (value.kind() == ArchiveValue::Kind::Decimal || value.kind() == ArchiveValue::Kind::Real) {
        const double number = value.toDouble();
        if (!std::isfinite(number) || number < lowest || number > highest)
            return std::nullopt;
        return qint64(number);
    }
    const qint64 number = value.toInt64();
    if (number < lowest || number > highest)
        return std::nullopt;
    return number;
}

// The range takes in the earlier types too, since callers convert after this test. It relies on
// `everyNDays` being the highest type.
bool recurrenceTypeIsKnown(int type)
{
    return type >= 0 && type <= ZVNRecurrenceManager::everyNDays;
}

// The local moment of the day at the time of day. A time the clocks skip that day (the spring change) is
// read with the offset the day had before the change, so 02:30 becomes 03:30: the day is what counts.
QDateTime recurrenceMomentOnDay(const QDate& day, const QTime& time)
{
    if (!day.isValid())
        return QDateTime();
    const QDateTime moment(day, time);
    if (moment.isValid())
        return moment;
    const QDateTime dayBefore(day.addDays(-1), time);
    if (dayBefore.isValid()) {
        // Worked through for a change from UTC+1 to UTC+2: 02:30 taken as UTC less the 3600
        // seconds of the day before is 01:30 UTC, which is 03:30 local time. The date is compared
        // afterwards so that the shift can't move the payment to another day; failing that, the
        // day's start is used.
        const QDateTime shifted =
            QDateTime(day, time, Qt::UTC).addSecs(-dayBefore.offsetFromUtc()).toLocalTime();
        if (shifted.isValid() && shifted.date() == day)
            return shifted;
    }
    return day.startOfDay();
}

// The last day of the month of the day.
QDate recurrenceMonthEnd(const QDate& day)
{
    return QDate(day.year(), day.month(), day.daysInMonth());
}

} // namespace

// --- Archive ----------------------------------------------------------------------------------------------

std::shared_ptr<ZVNRecurrenceManager> ZVNRecurrenceManager::makeNew()
{
    return std::make_shared<ZVNRecurrenceManager>();
}

// A field that is not set is left out rather than stored as 0, so `initWithCoder` can tell a
// missing interval or trigger from a stored one.
void ZVNRecurrenceManager::encodeWithCoder(KeyedArchiver& coder) const
{
    auto all = ArchiveDictionary::make();
    for (auto it = records_.cbegin(); it != records_.cend(); ++it) {
        const Record& record = it.value();
        auto stored = ArchiveDictionary::make(true);
        stored->insert(ArchiveValue(recurrenceKeyType), ArchiveValue(int64_t(record.type)));
        if (record.days)
            stored->insert(ArchiveValue(recurrenceKeyDays), ArchiveValue(int64_t(*record.days)));
        if (record.trigger)
            stored->insert(ArchiveValue(recurrenceKeyTrigger), ArchiveValue(int64_t(*record.trigger)));
        if (record.date.isValid())
            stored->insert(ArchiveValue(recurrenceKeyDate), ArchiveValue::fromDateTime(record.date));
        if (!record.beneficiary.isNull())
            stored->insert(ArchiveValue(recurrenceKeyBeneficiary), ArchiveValue(record.beneficiary));
        all->insert(ArchiveValue(it.key()), ArchiveValue(stored));
    }
    coder.encodeObjectForKey(ArchiveValue(all), "recurringPayments");
}

bool ZVNRecurrenceManager::initWithCoder(KeyedUnarchiver& coder)
{
    records_.clear();
    const ArchiveValue read = coder.decodeObjectForKey("recurringPayments");
    if (coder.hasFailed())
        return false;
    // An absent list, or one that is no table, gives an empty set of records and still succeeds;
    // only a failure of the coder makes the reading fail. Inside the list, a damaged entry is
    // skipped by itself and the others are kept.
    const auto all = read.toDictionary();
    if (!all)
        return true;
    for (const auto& [key, value] : all->entries) {
        const auto stored = value.toDictionary();
        if (key.kind() != ArchiveValue::Kind::String || key.toString().isEmpty() || !stored)
            continue;
        Record record;
        // A type that is missing or out of range becomes `none`, which never comes due.
        record.type = int(recurrenceNumber(*stored, recurrenceKeyType).value_or(none));
        record.days = recurrenceNumber(*stored, recurrenceKeyDays);
        record.trigger = recurrenceNumber(*stored, recurrenceKeyTrigger);
        const ArchiveValue date = stored->value(ArchiveValue(recurrenceKeyDate));
        if (date.kind() == ArchiveValue::Kind::Date)
            record.date = date.toDateTime().toLocalTime();
        record.beneficiary = stored->value(ArchiveValue(recurrenceKeyBeneficiary)).toString();
        // An earlier edition's record is converted once here, keeping its date: the occurrences it
        // already created are not made again, and asking a payment's recurrence never writes.
        records_.insert(key.toString(), convertedRecord(record));
    }
    return true;
}

// --- Clock ------------------------------------------------------------------------------------------------

QDateTime ZVNRecurrenceManager::today() const
{
    // Every "now" in this class is taken from here, so a `clock_` that is set governs the due
    // dates and the dates given to new records alike.
    return clock_ ? clock_() : QDateTime::currentDateTime();
}

// --- Conversion -------------------------------------------------------------------------------------------

bool ZVNRecurrenceManager::convertedZv5TypeGetZv6TypeGetDaysGetTrigger(int zv5Type, int* type, qint64* days,
                                                                       qint64* trigger)
{
    // Indexed by the earlier type less one: type 1 gives 7 days, type 2 gives 14 and type 3 gives
    // 30. `isRecurrenceTypeUpToDate` must therefore answer false for 1 to 3 only, or the index
    // leaves the table.
    static constexpr qint64 earlierIntervals[] = {7, 14, 30};
    const bool earlier = !isRecurrenceTypeUpToDate(zv5Type);
    if (type)
        *type = earlier ? int(everyNDays) : zv5Type;
    if (days)
        *days = earlier ? earlierIntervals[zv5Type - 1] : defaultDays();
    if (trigger)
        *trigger = defaultTrigger();
    return earlier;
}

// A record of a current type comes back untouched, days and trigger included, so converting twice
// does no harm. For an earlier type the table's interval and the default trigger replace whatever
// the record held.
ZVNRecurrenceManager::Record ZVNRecurrenceManager::convertedRecord(Record record)
{
    int type = record.type;
    qint64 days = 0;
    qint64 trigger = 0;
    if (convertedZv5TypeGetZv6TypeGetDaysGetTrigger(record.type, &type, &days, &trigger)) {
        record.type = type;
        record.days = days;
        record.trigger = trigger;
    }
    return record;
}

// --- Reading ----------------------------------------------------------------------------------------------

int ZVNRecurrenceManager::recurrenceTypeForPayment(const Payment& payment) const
{
    return recurrenceTypeForPaymentGetDaysGetTrigger(payment, nullptr, nullptr);
}

int ZVNRecurrenceManager::recurrenceTypeForPaymentGetDaysGetTrigger(const Payment& payment, qint64* days,
                                                                    qint64* trigger) const
{
    const QString name = payment.beneficiary();
    // No record is answered as `none` with 0 days and 0 trigger, while a record that merely lacks
    // a trigger is answered with `defaultTrigger()`.
    const auto it = name.isNull() ? records_.cend() : records_.constFind(name);
    if (it == records_.cend()) {
        if (days)
            *days = 0;
        if (trigger)
            *trigger = 0;
        return none;
    }
    // Records are converted when they come in; one that slipped through is answered converted.
    const Record record = convertedRecord(it.value());
    if (days)
        *days = record.days.value_or(0);
    if (trigger)
        *trigger = record.trigger.value_or(defaultTrigger());
    return record.type;
}

// --- Setting ----------------------------------------------------------------------------------------------

bool ZVNRecurrenceManager::setRecurrenceDaysTriggerForPayment(int type, qint64 days, qint64 trigger,
                                                              Payment& payment)
{
    const QString name = payment.beneficiary();
    if (name.isEmpty() || !recurrenceTypeIsKnown(type))
        return false;
    // With an earlier type the conversion overrides the arguments: type 1 with 10 days is stored
    // as `everyNDays` with 7.
    Record record = convertedRecord(Record{type, days, trigger, QDateTime(), name});
    // A shorter interval would come due again at once, without end.
    if (record.type == everyNDays && record.days.value_or(0) < 1)
        return false;
    if (record.type == none) {
        records_.remove(name);
    } else {
        // The series starts now, and the payment is given the same date so that the two agree. The
        // first occurrence is then counted from this moment.
        record.date = today();
        payment.setDate(record.date);
        records_.insert(name, record);
    }
    checkRecurrencies();
    postUpdated();
    return true;
}

bool ZVNRecurrenceManager::setDaysTriggerForPayment(qint64 days, qint64 trigger, const Payment& payment)
{
    const auto it = payment.beneficiary().isNull() ? records_.end() : records_.find(payment.beneficiary());
    if (it == records_.end())
        return false;
    // The record's date stays, so a shorter interval can bring several payments at once: last date
    // 1 March, 30 days cut to 7 and a trigger of 0 make 8 and 15 March due on 20 March. The record
    // is stored before the check because the check reads `records_`.
    Record record = convertedRecord(it.value());
    if (record.type == everyNDays && days < 1)
        return false;
    record.days = days;
    record.trigger = trigger;
    it.value() = record;
    checkRecurrencies();
    postUpdated();
    return true;
}

bool ZVNRecurrenceManager::setRecurrenceForPayment(int type, Payment& payment)
{
    const QString name = payment.beneficiary();
    if (name.isEmpty() || !recurrenceTypeIsKnown(type))
        return false;
    Record record;
    record.type = type;
    record.beneficiary = name;
    record = convertedRecord(record);
    // No interval is passed to this method, so an `everyNDays` record gets through only when the
    // conversion supplied its days.
    if (record.type == everyNDays && record.days.value_or(0) < 1)
        return false;
    if (record.type == none) {
        records_.remove(name);
    } else {
        // Here the series starts from the payment's own date, unlike
        // `setRecurrenceDaysTriggerForPayment`, which starts it now. A date in the past therefore
        // makes the occurrences missed since then due in the check below.
        record.date = payment.date();
        if (!record.date.isValid()) {
            record.date = today();
            payment.setDate(record.date);
        }
        records_.insert(name, record);
    }
    checkRecurrencies();
    postUpdated();
    return true;
}

void ZVNRecurrenceManager::updateRecurrenceDateForPayment(Payment& payment)
{
    const QString name = payment.beneficiary();
    if (name.isEmpty())
        return;
    qint64 days = 0;
    qint64 trigger = 0;
    const int type = recurrenceTypeForPaymentGetDaysGetTrigger(payment, &days, &trigger);
    if (type == none)
        return;
    QDateTime date = payment.date();
    if (!date.isValid()) {
        date = today();
        payment.setDate(date);
    }
    // The whole record is written anew from the answered values, so a trigger that was missing is
    // now stored as the default.
    records_.insert(name, Record{type, days, trigger, date, name});
    checkRecurrencies();
}

// A record already here wins over an imported one of the same name, so its last date is not set
// back. No check runs here; imported records come due at the next one.
void ZVNRecurrenceManager::mergeRecurringPaymentsWithImportedDictionary(const QMap<QString, Record>& imported)
{
    for (auto it = imported.cbegin(); it != imported.cend(); ++it)
        if (!it.key().isEmpty() && !records_.contains(it.key()))
            records_.insert(it.key(), convertedRecord(it.value()));
}

// Records belong to the name, not to the single payment: this ends the recurrence for every
// payment to that beneficiary.
void ZVNRecurrenceManager::removePayment(const Payment& payment)
{
    if (!payment.beneficiary().isNull())
        records_.remove(payment.beneficiary());
}

// An invalid date is ignored, since a record without its last date would be counted from now. An
// unknown name creates no record.
void ZVNRecurrenceManager::updateBeneficiaryWithDate(const QString& name, const QDateTime& date)
{
    const auto it = records_.find(name);
    if (it != records_.end() && date.isValid())
        it->date = date;
}

// The setters call this after the check, so observers find the new payments already added.
void ZVNRecurrenceManager::postUpdated() const
{
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNPaymentUpdatedNotification"), this);
}

// --- Due dates --------------------------------------------------------------------------------------------

// Due dates are counted in calendar days from the last one's day and keep its time of day: adding days or
// months to a moment would land in the hour the clocks skip in spring, which no moment has.
std::optional<QDateTime> ZVNRecurrenceManager::nextDateForInfo(const Record& record) const
{
    const QDateTime now = today();
    const QDateTime last = (record.date.isValid() ? record.date : now).toLocalTime();
    const QDate lastDay = last.date();
    const QTime time = last.time();
    const qint64 trigger = record.trigger.value_or(0);
    QDate due;
    if (record.type == everyNDays) {
        // An interval below a day would never get past now: such a record never comes due.
        if (record.days.value_or(0) < 1)
            return std::nullopt;
        // With a last date of 1 March and 30 days, the payment is due on 31 March; a trigger of 5
        // lets it be created from 26 March on, at the same time of day.
        due = lastDay.addDays(*record.days);
    } else if (record.type == monthly) {
        const QDate monthEnd = recurrenceMonthEnd(lastDay);
        // A last date inside a month is first brought to that month's end: 15 January gives 31
        // January. This case returns before the trigger is looked at.
        if (monthEnd > lastDay)
            return recurrenceMomentOnDay(monthEnd, time);
        // From a month's end the next one is taken: 31 January gives 28 February (29 in a leap
        // year), then 31 March, so a short month does not pull later dates forward.
        due = recurrenceMonthEnd(QDate(lastDay.year(), lastDay.month(), 1).addMonths(1));
    } else {
        return std::nullopt;
    }
    // A day past the calendar's range (a damaged record) ends the series rather than restarting it.
    if (!due.isValid() || due <= lastDay)
        return std::nullopt;
    const QDateTime createFrom = recurrenceMomentOnDay(due.addDays(-trigger), time);
    if (!createFrom.isValid() || createFrom > now)
        return std::nullopt;
    return recurrenceMomentOnDay(due, time);
}

QList<ZVNRecurrenceManager::Record> ZVNRecurrenceManager::paymentsToBeCreatedForInfo(Record record) const
{
    QList<Record> due;
    if (!record.date.isValid())
        record.date = today();
    std::optional<QDateTime> next = nextDateForInfo(record);
    // Each occurrence is the starting point of the next, and its day is always later than the one
    // before, so the loop ends once a creation date lies past now. A weekly record last dated 1
    // March with a trigger of 0 yields 8 and 15 March on 20 March.
    while (next) {
        Record occurrence = duplicatedInfo(record);
        occurrence.date = *next;
        due.append(occurrence);
        next = nextDateForInfo(occurrence);
    }
    return due;
}

ZVNRecurrenceManager::Record ZVNRecurrenceManager::duplicatedInfo(const Record& record) const
{
    Record copy = convertedRecord(record);
    if (copy.beneficiary.isNull())
        copy.beneficiary = QStringLiteral("???");
    if (!copy.date.isValid())
        copy.date = today();
    return copy;
}

// --- The check --------------------------------------------------------------------------------------------

QList<std::shared_ptr<Payment>> ZVNRecurrenceManager::checkRecurrencies()
{
    QList<std::shared_ptr<Payment>> added;
    // Without the binder's data the records keep their dates, so what is due now is still found by
    // a later check.
    if (!zvnData_)
        return added;
    const bool automaticDebit = AppPreferencesProvider::current().doesAutomaticallyDebitPayment();
    QList<Record> due;
    // All due occurrences are collected before the first is handled, because the loop below
    // changes `records_`.
    for (const Record& record : std::as_const(records_))
        due += paymentsToBeCreatedForInfo(record);

    for (const Record& occurrence : std::as_const(due)) {
        // An occurrence whose beneficiary is not found is passed over before its record's date
        // moves, so it comes up again at the next check.
        const std::shared_ptr<Payment> stored = zvnData_->beneficiaryWithName(occurrence.beneficiary);
        if (occurrence.beneficiary.isEmpty() || !occurrence.date.isValid() || !stored)
            continue;
        const auto record = records_.find(occurrence.beneficiary);
        // Moved forward for each occurrence, in order of date: after 8 and 15 March the record
        // stands at 15 March and the next check counts from there.
        if (record != records_.end())
            record->date = occurrence.date;
        stored->setDateAndAccDateForced(occurrence.date);
        if (automaticDebit) {
            // The template is no payment of the binder: it is debited directly, never filed in the
            // binder's indexes.
            const QString last = zvnData_->automaticDebitMyAccountName();
            const auto account = last.isEmpty() ? nullptr : zvnData_->myAccountWithName(last);
            // A bank account and a postal account have separate tests. An empty name, an unknown
            // account or a failed test all lead to `doNotDebitPayment`.
            const bool debitable =
                account && (account->isBankAccount() ? stored->canBeDebitedByBankAccount()
                                                     : stored->canBeDebitedByPostAccount());
            if (debitable) {
                stored->debitPaymentWithMyAccount(account.get());
                stored->setMyIBAN(account->myIBAN());
            } else {
                stored->doNotDebitPayment();
            }
        }
        // The copy is taken only after the template has its date and debit settings, and the copy,
        // not the template, is what goes into the binder.
        const auto copy = std::dynamic_pointer_cast<Payment>(stored->copy());
        if (!copy)
            continue;
        copy->resetPastedPaymentButDatesAndMyAccount();
        zvnData_->copyAndAddAPayment(copy);
        added.append(copy);
    }
    // Posted once for the whole check, however many payments were added. The test is on the
    // occurrences found due, so it is also posted when all of them were passed over.
    if (!due.isEmpty())
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNPaymentAddedNotification"), this);
    return added;
}
