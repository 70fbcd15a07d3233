// The recurring orders of a binder: one record per beneficiary, paid every month at month end (type 4) or
// every so many days (type 5). Whenever an occurrence comes due, the check adds a copy of the beneficiary's
// stored payment, dated on the due day, as a new current payment; occurrences missed while the binder was
// closed are all caught up, oldest first.
//
// Records of an earlier edition (types 1, 2 and 3: every 7, 14 or 30 days) are converted once, when the
// manager is read from its binder, never by a question: asking a payment's recurrence changes nothing. An
// interval below one day is refused when set, and a record read with such an interval never comes due.
//
// Owned by its binder's data root, which it acts on (a non-owning back reference the data root keeps
// current); main thread only. The clock can be replaced, so the due dates can be worked out for any day.
#pragma once

#include "platform/ArchiveObject.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

class Payment;
class ZVNData;

class ZVNRecurrenceManager : public ArchiveObject
{
public:
    enum Type { none = 0, monthly = 4, everyNDays = 5 };

    // One beneficiary's recurrence. Absent "days" and "trigger" stay absent when written back.
    struct Record
    {
        int type = none;
        std::optional<qint64> days;
        std::optional<qint64> trigger; // days before the due date the payment is created
        QDateTime date;                // the last occurrence created, or when the recurrence was set
        QString beneficiary;
        bool operator==(const Record&) const = default;
    };
    using Clock = std::function<QDateTime()>;

    static qint64 defaultDays() { return 60; }
    static qint64 defaultTrigger() { return 5; }

    // --- Archive ----------------------------------------------------------------------------------------
    static QString staticArchiveClassName() { return QStringLiteral("ZVNRecurrenceManager"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    // Takes every well-formed record; an earlier edition's type is converted here.
    bool initWithCoder(KeyedUnarchiver& coder) override;
    static std::shared_ptr<ZVNRecurrenceManager> makeNew();

    // --- Binder and clock ---------------------------------------------------------------------------------
    // The data root the check adds payments to; set by the data root that holds the manager.
    void setZvnData(ZVNData* data) { zvnData_ = data; }
    ZVNData* zvnData() const { return zvnData_; }
    // The current moment; the system clock unless replaced.
    QDateTime today() const;
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // --- Records ------------------------------------------------------------------------------------------
    const QMap<QString, Record>& recurringPayments() const { return records_; }
    bool hasSameContents(const ZVNRecurrenceManager& other) const { return records_ == other.records_; }

    // The type of the payment's beneficiary's record; 0 without beneficiary or record. Reads only.
    int recurrenceTypeForPayment(const Payment& payment) const;
    // The same with the interval and the trigger (the default trigger when the record has none); days and
    // trigger 0 without a record. Reads only.
    int recurrenceTypeForPaymentGetDaysGetTrigger(const Payment& payment, qint64* days,
                                                  qint64* trigger) const;
    // The setting of the beneficiaries manager. Type 0 removes the record; any other type dates the payment
    // and the record today. Refused (false, nothing changed) without a beneficiary, for an unknown type and
    // for an interval below one day. Runs the check and announces the change.
    bool setRecurrenceDaysTriggerForPayment(int type, qint64 days, qint64 trigger, Payment& payment);
    // A new interval or trigger for the payment's recurrence, keeping its type and date (so the schedule
    // goes on from the last occurrence). Refused (false, nothing changed) without a record, and for an
    // interval below one day in a type 5 record. Runs the check and announces the change.
    bool setDaysTriggerForPayment(qint64 days, qint64 trigger, const Payment& payment);
    // The same with the payment's own date (today when it has none) and no interval: refused for type 5.
    bool setRecurrenceForPayment(int type, Payment& payment);
    // Advances the record to the payment's date (today, set on the payment, when it has none), then checks.
    void updateRecurrenceDateForPayment(Payment& payment);
    // Takes over the records of beneficiaries that have none here (merging binders).
    void mergeRecurringPaymentsWithImportedDictionary(const QMap<QString, Record>& imported);
    void removePayment(const Payment& payment);
    void updateBeneficiaryWithDate(const QString& name, const QDateTime& date);
    static qint64 timeIntervalForDays(qint64 days) { return days * 86400; }

    // --- Due dates ----------------------------------------------------------------------------------------
    // The next due date after the record's date, when the payment for it is to be created by now: a day
    // counted in calendar days (or month ends) from the record's day, at the record's time of day (a time
    // the clocks skip that day moves on by the skipped hour).
    std::optional<QDateTime> nextDateForInfo(const Record& record) const;
    // Every occurrence due now, oldest first, each a copy of the record dated on its due day.
    QList<Record> paymentsToBeCreatedForInfo(Record record) const;
    Record duplicatedInfo(const Record& record) const;
    // Types 1-3 of an earlier edition become type 5 with 7, 14 or 30 days and the default trigger (true);
    // any other type stays, with the default days and trigger (false).
    static bool convertedZv5TypeGetZv6TypeGetDaysGetTrigger(int zv5Type, int* type, qint64* days,
                                                            qint64* trigger);
    static bool isRecurrenceTypeUpToDate(int type) { return type < 1 || type > 3; }

    // --- The check ----------------------------------------------------------------------------------------
    // Adds a payment for every due occurrence of every record to the data root and advances the records;
    // announces "ZVNPaymentAddedNotification" once when anything was due. Returns the payments added.
    QList<std::shared_ptr<Payment>> checkRecurrencies();

private:
    static Record convertedRecord(Record record);
    void postUpdated() const;

    QMap<QString, Record> records_;
    ZVNData* zvnData_ = nullptr;
    Clock clock_;
};
