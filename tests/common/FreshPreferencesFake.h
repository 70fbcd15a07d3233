// A base for tests' preferences: every answer as fresh preferences give it, so a test overrides only the
// settings it varies. The last date used is kept, as the application's preferences keep it.
#pragma once

#include "foundation/AppPreferencesProvider.h"

class FreshPreferencesFake : public AppPreferencesProvider
{
public:
    QString customDatabaseLocation() const override { return QString(); }
    QString paymentsExportDirectory() const override { return QString(); }
    void setPaymentsExportDirectory(const QString&) const override {}
    bool wantsNewPaymentsSavedAsBeneficiaries() const override { return true; }
    int ivarTagForAccountingTextInBP() const override { return 0; }
    bool wantsBatchBookingForIban(const QString&) const override { return false; }
    bool hasAutomaticDate() const override { return false; }
    qint64 automaticDateChoice() const override { return 0; }
    qint64 dayInMonth() const override { return 0; }
    qint64 numberOfDaysAddedToDate() const override { return 0; }
    bool doesAutomaticallyDebitPayment() const override { return false; }
    bool usesLastDateUsed() const override { return automaticDateChoice() == 3; }
    QDateTime lastDateUsed() const override { return lastDateUsed_; }
    void setLastDateUsed(const QDateTime& date) const override { lastDateUsed_ = date; }
    QString accountingApp() const override { return QString(); }

private:
    mutable QDateTime lastDateUsed_;
};
