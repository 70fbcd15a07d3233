// What the folders below the application need of the application preferences, which live higher up.
// Every answer is the application's to give: it installs its preferences object at start-up. Until then
// (tests of the lower folders that install nothing) current() answers as fresh preferences.
#pragma once

#include <QDateTime>
#include <QString>

class AppPreferencesProvider
{
public:
    virtual ~AppPreferencesProvider() = default;

    // The database location the user chose, or a null text for the default one.
    virtual QString customDatabaseLocation() const = 0;
    // The folder the user chose for exported payment files, or a null text when none is set.
    virtual QString paymentsExportDirectory() const = 0;
    // Stores the export folder in the preferences (the provider writes through to its preferences object).
    virtual void setPaymentsExportDirectory(const QString& path) const = 0;

    // --- What the payment records read -------------------------------------------------------------------
    // Whether a payment that becomes exportable adds its beneficiary to the binder's list.
    virtual bool wantsNewPaymentsSavedAsBeneficiaries() const = 0;
    // Which field gives the payer's own reference of orange-slip payments: 1 benName, 2 memo, 3 accText,
    // anything else beneficiary.
    virtual int ivarTagForAccountingTextInBP() const = 0;
    // Whether batch booking is asked for payments debited from this IBAN.
    virtual bool wantsBatchBookingForIban(const QString& iban) const = 0;

    // --- What a new payment's automatic items read ---------------------------------------------------------
    // Whether new payments get a date of their own: 0 the month's last day, 1 the day dayInMonth of the
    // month, 2 today plus numberOfDaysAddedToDate days, 3 the last date typed (lastDateUsed).
    virtual bool hasAutomaticDate() const = 0;
    virtual qint64 automaticDateChoice() const = 0;
    virtual qint64 dayInMonth() const = 0;
    virtual qint64 numberOfDaysAddedToDate() const = 0;
    // Whether new payments are debited from the binder's last debited account.
    virtual bool doesAutomaticallyDebitPayment() const = 0;

    // The last date typed into a payment: whether it is remembered (automatic date choice 3), the date
    // remembered this run (invalid when none) and where the forms leave it. Kept for the run only.
    virtual bool usesLastDateUsed() const = 0;
    virtual QDateTime lastDateUsed() const = 0;
    virtual void setLastDateUsed(const QDateTime& date) const = 0;
    // A date was committed into a payment: remembered as the last date used when the preferences say so.
    void dateWasCommitted(const QDateTime& date) const
    {
        if (usesLastDateUsed())
            setLastDateUsed(date);
    }

    // The accounting program chosen for the export (what a binder without its own choice takes); a null
    // or empty text when none is chosen.
    virtual QString accountingApp() const = 0;

    // The installed provider, or one that answers as fresh preferences while none is installed.
    static const AppPreferencesProvider& current();
    // Installs the provider (not owned; it must outlive its use). Null takes it out again.
    static void install(const AppPreferencesProvider* provider);
};
