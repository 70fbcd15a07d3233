// Status and pain.001 export options of Payment.
#include "model/PaymentStatus.h"
#include "foundation/AppPreferencesProvider.h"
#include "foundation/Localization.h"
#include "model/ModelServices.h"
#include "model/MyAccountBankTables.h"
#include "model/Payment.h"
#include "model/PaymentCompleteness.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

bool Payment::isCompletedWithoutChanges() const
{
    return PaymentCompleteness::firstMissingRequestedField(*this).isNull();
}

// The same test as isCompletedWithoutChanges (PaymentCompleteness), with its consequences.
bool Payment::isCompleted()
{
    const QString missing = PaymentCompleteness::firstMissingRequestedField(*this);
    if (missing.isNull())
        return true;
    if (missing == QLatin1String("benClearing")) {
        if (valueForKey(missing).toString() == QLatin1String("0")) {
            setBenClearing(QString());
            // The forms shown are told; a payment of a binder read on another thread is no payment of theirs.
            if (MainThread::isMainThread())
                NotificationCenter::defaultCenter().post(
                    QStringLiteral("ZVNMyClearingHasChangedNotification"));
        }
        return false;
    }
    setIsExportable(false);
    return false;
}

namespace {

// The status the payment's values give; `completed` is whether it is complete when that is known already
// (the completeness test reads every requested field, the dearest part of working out a status).
int paymentCalculatedStatus(const Payment& payment, std::optional<bool> completed)
{
    const std::optional<int> stored = payment.status();
    if (stored == PaymentStatus::QRCodeError || payment.hasFaultyQRCode())
        return PaymentStatus::QRCodeError;
    if (payment.isDeprecated())
        return PaymentStatus::Deprecated;
    if (payment.orderNumber().value_or(0) != 0) {
        if (payment.isoStatus() == 4)
            return payment.hasCounterpartBeenAccExported() ? PaymentStatus::RefusedAccExported
                                                           : PaymentStatus::Refused;
        return stored.value_or(0);
    }
    if (!completed)
        completed = payment.isCompletedWithoutChanges();
    // An incomplete payment loses its export mark when the status is updated; the answer is the same.
    const int base = !*completed ? PaymentStatus::Incomplete
                                 : (payment.isExportable() ? PaymentStatus::Exportable : PaymentStatus::Complete);
    return PaymentStatus::salaryMapped(base, payment.isSalary());
}

} // namespace

int Payment::calculatedStatus() const
{
    return paymentCalculatedStatus(*this, std::nullopt);
}

void Payment::updateStatus()
{
    // Applies its consequences (export mark, clearing "0") before the status is computed. A complete
    // payment was left as it was, so it is complete still; an incomplete one is tested again as it now is.
    const bool completed = isCompleted();
    const std::optional<int> stored = status();
    const int computed = paymentCalculatedStatus(*this, completed ? std::optional<bool>(true) : std::nullopt);
    if (stored == computed)
        return;
    // Named by its address, which the main thread looks up among the binder's payments shown: a payment
    // changed on another thread belongs to a binder read there (see Entry::indexWithOldValue), and the
    // preferences are the main thread's.
    const bool addBeneficiary = MainThread::isMainThread() &&
                                AppPreferencesProvider::current().wantsNewPaymentsSavedAsBeneficiaries();
    indexWithOldValue(AttributeValue::from(stored), QVariant(qlonglong(computed)), QStringLiteral("status"));
    setStatus(computed);
    if (addBeneficiary &&
        (computed == PaymentStatus::Exportable || computed == PaymentStatus::SalaryExportable))
        NotificationCenter::defaultCenter().post(
            QStringLiteral("ZVNShouldAddPaymentToBeneficiariesIfNeededNotification"), this);
}

bool Payment::isStatusExportable() const
{
    return PaymentStatus::isExportable(status().value_or(0));
}

bool Payment::barred() const
{
    return PaymentStatus::isRefused(status().value_or(0));
}

bool Payment::isAccExportable() const
{
    return status().value_or(0) == PaymentStatus::Exported;
}

void Payment::flagAsAccExported(bool exported)
{
    setIsAccExported(exported ? 3 : 0);
    if (barred())
        setStatus(exported ? PaymentStatus::RefusedAccExported : PaymentStatus::Refused);
    else
        setStatus(exported ? PaymentStatus::AccExported : PaymentStatus::Exported);
}

QString Payment::pain002Reasons() const
{
    const std::optional<QVariantList> reasons = isoReasons();
    if (reasons && !reasons->isEmpty()) {
        QStringList pieces;
        for (const QVariant& item : *reasons) {
            const QVariantMap reason = item.toMap();
            const QString code = reason.value(QStringLiteral("reasonCode")).toString();
            if (!code.isEmpty()) {
                const QString description = ModelServices::current().statusDescriptionForStatusCode(code);
                if (!description.isEmpty())
                    pieces.append(description);
            }
            const QString info = reason.value(QStringLiteral("additionalInfo")).toString();
            if (!info.isEmpty())
                pieces.append(info);
        }
        return pieces.join(QLatin1Char('\n'));
    }
    if (barred())
        return localizedMiscString(QStringLiteral("refusedPaymentGenericTooltip"));
    return QString();
}

int Payment::pain001AdviceTypeDefinedInAccount() const
{
    return ModelServices::current().pain001AdviceTypeDefinedInAccountWithAnyAccountRepresentation(
        myAccountName());
}

bool Payment::hasMandatoryType() const
{
    switch (pain001AdviceTypeDefinedInAccount()) {
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
        return true;
    default:
        return false;
    }
}

void Payment::setPain001AdviceType(int value)
{
    if (!hasMandatoryType())
        pain001AdviceType_ = value;
}

int Payment::pain001AdviceType()
{
    if (pain001AdviceTypeDefinedInAccount() == 1)
        return 1;
    const int stored = pain001AdviceType_;
    if (isSalary()) {
        setWantsPain001BatchBooking(true);
        return stored == 3 ? 3 : 5;
    }
    if (wantsPain001BatchBooking()) {
        switch (stored) {
        case 3:
            return 3;
        case 6:
            return 6;
        default:
            return 5;
        }
    }
    return stored == 3 || stored == 4 ? stored : 4;
}

void Payment::clearPain001TemporarySettings()
{
    setWantsPain001BatchBooking(false);
    setWantsPain001ExpressHandling(false);
    setPain001AdviceType(0);
}

bool Payment::wantsISO200022() const
{
    if (myAccount().isNull())
        return false;
    return ModelServices::current().doesMyAccountWithAnyRepresentationWantISO20022(myAccount());
}

bool Payment::supportsChrgsAcct() const
{
    return MyAccountBankTables::bankSupportsChrgsAcct(MyAccountBankTables::bankShortForIBAN(myIBAN()));
}
