#include "foundation/AppPreferencesProvider.h"

#include <atomic>

namespace {

// What the lower folders see before the application installs its preferences: fresh preferences, which
// remember no date.
class FreshAppPreferences final : public AppPreferencesProvider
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
    bool usesLastDateUsed() const override { return false; }
    QDateTime lastDateUsed() const override { return QDateTime(); }
    void setLastDateUsed(const QDateTime&) const override {}
    QString accountingApp() const override { return QString(); }
};

const FreshAppPreferences freshAppPreferences;
std::atomic<const AppPreferencesProvider*> installed{nullptr};

} // namespace

const AppPreferencesProvider& AppPreferencesProvider::current()
{
    const AppPreferencesProvider* provider = installed.load();
    return provider ? *provider : freshAppPreferences;
}

void AppPreferencesProvider::install(const AppPreferencesProvider* provider)
{
    installed.store(provider);
}
