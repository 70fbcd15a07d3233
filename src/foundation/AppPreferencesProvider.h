// What the helpers of this folder need of the application preferences, which live higher up.
// The application installs its preferences object at start-up; until then (and in tests that install
// nothing) the answers are those of fresh preferences.
#pragma once

#include <QString>

class AppPreferencesProvider
{
public:
    virtual ~AppPreferencesProvider() = default;

    // The database location the user chose, or a null text for the default one.
    virtual QString customDatabaseLocation() const { return QString(); }
    // The folder the user chose for exported payment files, or a null text when none is set.
    virtual QString paymentsExportDirectory() const { return QString(); }
    // Stores the export folder in the preferences (the provider writes through to its preferences object).
    virtual void setPaymentsExportDirectory(const QString& path) const { Q_UNUSED(path); }

    // --- What the payment records read -------------------------------------------------------------------
    // Whether a payment that becomes exportable adds its beneficiary to the binder's list.
    virtual bool wantsNewPaymentsSavedAsBeneficiaries() const { return true; }
    // Which field gives the payer's own reference of orange-slip payments: 1 benName, 2 memo, 3 accText,
    // anything else beneficiary.
    virtual int ivarTagForAccountingTextInBP() const { return 0; }
    // Whether batch booking is asked for payments debited from this IBAN.
    virtual bool wantsBatchBookingForIban(const QString& iban) const
    {
        Q_UNUSED(iban);
        return false;
    }
    // --- End of what the payment records read ---------------------------------------------------------

    // --- What a new payment's automatic items read ---------------------------------------------------------
    // Whether new payments get a date of their own: 0 the month's last day, 1 the day dayInMonth of the
    // month, 2 today plus numberOfDaysAddedToDate days, 3 the last date typed.
    virtual bool hasAutomaticDate() const { return false; }
    virtual qint64 automaticDateChoice() const { return 0; }
    virtual qint64 dayInMonth() const { return 0; }
    virtual qint64 numberOfDaysAddedToDate() const { return 0; }
    // Whether new payments are debited from the binder's last debited account.
    virtual bool doesAutomaticallyDebitPayment() const { return false; }

    // The accounting program chosen for the export (what a binder without its own choice takes); a null
    // or empty text when none is chosen.
    virtual QString accountingApp() const { return QString(); }

    // The installed provider, or a default one that answers as fresh preferences.
    static const AppPreferencesProvider& current();
    // Installs the provider (not owned; it must outlive its use). Null restores the default.
    static void install(const AppPreferencesProvider* provider);
};
