/*
 * Shows the chosen candidate of a read red slip, builds the new-beneficiary entry offered beside
 * the stored ones, and turns the chosen candidate into a payment. The read payment comes from
 * selectedPayment() and is only consulted here; results go into new candidates or copies. The bank
 * form gathers the values of its search results into sets first, so that a value on which they
 * disagree can be told from one they share. The new entry carries newBeneficiaryLabel() as its
 * beneficiary until a payment is made from it, and that text is also how it is recognised.
 */
#include "slips/SlipControllerOpticalVP.h"

#include "model/Payment.h"
#include "model/kinds/PaymentOptical.h"
#include "rules/AccountRules.h"
#include "rules/ZVNClearingsManager.h"

#include <QSet>

namespace {

// One element of a set (any: the directory gives no order among equals), null for an empty one.
QString opticalVPAnyOf(const QSet<QString>& values)
{
    return values.isEmpty() ? QString() : *values.cbegin();
}

// The single element, or null when the set is empty or holds several. Callers test isNull() and
// then leave the field unset: {"8001"} gives "8001", {"8001", "8002"} gives null.
QString opticalVPOnlyOf(const QSet<QString>& values)
{
    return values.size() == 1 ? *values.cbegin() : QString();
}

// Leaves empty values out, since a record without the value would otherwise count as a second
// answer and make opticalVPOnlyOf give null: "8001" and "" must stay a set of one.
void opticalVPGather(QSet<QString>& into, const QString& value)
{
    if (!value.isEmpty())
        into.insert(value);
}

} // namespace

SlipControllerOpticalVP::SlipControllerOpticalVP(QObject* parent) : SlipControllerOptical(parent) {}

void SlipControllerOpticalVP::updateUI()
{
    showCandidateTexts(selectedBeneficiary().get());
    checkFieldsColor();
}

std::shared_ptr<Payment> SlipControllerOpticalVP::mappedDefaultBeneficiary()
{
    const std::shared_ptr<Payment> read = selectedPayment();
    if (!read)
        return nullptr;
    const QString account = read->benAccount();
    const QString iban = ibanForPostalAccount(account);
    // Without an IBAN for the post account the entry stays a PaymentVP with the account as read;
    // otherwise it becomes a PaymentCH, whose account is the IBAN.
    if (iban.isEmpty()) {
        auto candidate = newCandidate(QStringLiteral("PaymentVP"), newBeneficiaryLabel());
        if (candidate)
            candidate->setBenAccount(account);
        return candidate;
    }
    auto candidate = newCandidate(QStringLiteral("PaymentCH"), newBeneficiaryLabel());
    if (!candidate)
        return nullptr;
    const QString clearing = institutionIdOfIBAN(iban);
    candidate->setBenAccount(iban);
    candidate->setBenClearing(clearing);
    bool found = false;
    QString name, zip, city, bic;
    // Both the call's result and the found flag must hold before the bank's details are copied.
    // Otherwise the entry keeps just its IBAN and clearing, and the four strings, possibly
    // unfilled, are not used.
    if (ZVNClearingsManager::sharedClearingsManager()
            .forUniqueClearingGetFoundClearingGetBankNameGetBankZipGetBankCityGetBic(clearing, &found, &name,
                                                                                     &zip, &city, &bic) &&
        found) {
        candidate->setBankName(name);
        candidate->setBankZip(zip);
        candidate->setBankCity(city);
        candidate->setBenBIC(bic);
    }
    return candidate;
}

std::shared_ptr<Payment>
SlipControllerOpticalVP::paymentMappedWithChosenBeneficiary(const std::shared_ptr<Payment>& candidate)
{
    const std::shared_ptr<Payment> read = selectedPayment();
    if (!candidate || !read)
        return nullptr;
    // Works on a copy, so the candidate in the list keeps its label and its own values.
    auto copy = std::static_pointer_cast<Payment>(candidate->copy());
    // The label is text for the list and must not reach the payment as a beneficiary's name. A
    // stored beneficiary keeps its name, but its amount gives way to that of the read payment.
    if (candidate->beneficiary() == newBeneficiaryLabel())
        copy->setBeneficiary(QString());
    else
        copy->setAmount(read->amount());
    copy->resetPastedPayment();
    return copy;
}

// --- Red slip to a bank -----------------------------------------------------------------------------------

SlipControllerOpticalVB::SlipControllerOpticalVB(QObject* parent) : SlipControllerOpticalVP(parent) {}

void SlipControllerOpticalVB::updateUI()
{
    const std::shared_ptr<Payment> candidate = selectedBeneficiary();
    showCandidateTexts(candidate.get());
    showValue(TagBenAccount, candidate ? QVariant(candidate->benAccount()) : QVariant());
    // The account is shown for a candidate of any class, the bank fields just for a PaymentVB. For
    // another class, or no candidate, bankValue gives an invalid value without touching the
    // candidate.
    const bool bank = candidate && candidate->className() == QLatin1String("PaymentVB");
    const auto bankValue = [&](const char* key) {
        return bank ? candidate->valueForKey(QLatin1String(key)) : QVariant();
    };
    showValue(TagBankName, bankValue("bankName"));
    showValue(TagBankZip, bankValue("bankZip"));
    showValue(TagBankCity, bankValue("bankCity"));
    showValue(TagBenClearing, bankValue("benClearing"));
    showValue(TagBankPostAccount, bankValue("bankPostAccount"));
    checkFieldsColor();
}

std::shared_ptr<Payment> SlipControllerOpticalVB::mappedDefaultBeneficiary()
{
    const std::shared_ptr<Payment> read = selectedPayment();
    auto candidate = newCandidate(QStringLiteral("PaymentVB"), newBeneficiaryLabel());
    // With no read payment the entry is returned with nothing but its label, where the post
    // account form returns null.
    if (!read || !candidate)
        return candidate;
    QSet<QString> postAccounts, names, zips, cities, clearings, accounts;
    // Bank records take precedence: the found beneficiaries are looked at only when there are
    // none. The bank branch gathers no accounts, so the set of accounts then stays empty.
    if (!foundBanks().isEmpty()) {
        for (const QVariant& record : foundBanks()) {
            const QVariantMap bank = record.toMap();
            opticalVPGather(postAccounts, bank.value(QStringLiteral("postAccount")).toString());
            opticalVPGather(names, bank.value(QStringLiteral("bankShort")).toString());
            opticalVPGather(zips, bank.value(QStringLiteral("zip")).toString());
            opticalVPGather(cities, bank.value(QStringLiteral("city")).toString());
            opticalVPGather(clearings, bank.value(QStringLiteral("clearing")).toString());
        }
    } else {
        for (const auto& found : foundBeneficiaries()) {
            if (!found)
                continue;
            opticalVPGather(postAccounts, found->benAccount());
            if (found->className() != QLatin1String("PaymentVB"))
                continue;
            opticalVPGather(names, found->valueForKey(QStringLiteral("bankName")).toString());
            opticalVPGather(zips, found->bankZip());
            opticalVPGather(cities, found->bankCity());
            opticalVPGather(accounts, found->benAccount());
            opticalVPGather(clearings, found->benClearing());
        }
    }
    const auto* optical = dynamic_cast<const PaymentOptical*>(read.get());
    // For coding line type 7 the post account comes from the read payment, while clearing and
    // account are taken from the search results if these agree on one value. For other types, or a
    // payment that is not a PaymentOptical, account and clearing are the read ones and the post
    // account comes from the results.
    if (optical && optical->codingLineType() == 7) {
        candidate->setBankPostAccount(read->valueForKey(QStringLiteral("bankPostAccount")).toString());
        const QString clearing = opticalVPOnlyOf(clearings);
        if (!clearing.isNull())
            candidate->setBenClearing(clearing);
        const QString account = opticalVPOnlyOf(accounts);
        if (!account.isNull())
            candidate->setBenAccount(account);
    } else {
        candidate->setBenAccount(read->benAccount());
        candidate->setBenClearing(read->benClearing());
        candidate->setBankPostAccount(opticalVPAnyOf(postAccounts));
    }
    candidate->setBankName(opticalVPAnyOf(names));
    // Zip and city are decided separately, unlike the name, for which one of several will do.
    // Results with zips 8001 and 8002 but the one city Bern set the city and leave the zip unset.
    const QString zip = opticalVPOnlyOf(zips);
    if (!zip.isNull())
        candidate->setBankZip(zip);
    const QString city = opticalVPOnlyOf(cities);
    if (!city.isNull())
        candidate->setBankCity(city);
    return candidate;
}

// Needs no read payment, and unlike the post account form it does not carry the read amount over
// to a stored beneficiary's copy.
std::shared_ptr<Payment>
SlipControllerOpticalVB::paymentMappedWithChosenBeneficiary(const std::shared_ptr<Payment>& candidate)
{
    if (!candidate)
        return nullptr;
    auto copy = std::static_pointer_cast<Payment>(candidate->copy());
    if (candidate->beneficiary() == newBeneficiaryLabel())
        copy->setBeneficiary(QString());
    copy->resetPastedPayment();
    return copy;
}
