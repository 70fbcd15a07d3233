/*
 * Builds the candidates for a read orange slip and turns the validated one into the payment for
 * the list. setupBenDatasource either schedules a conversion at once or fills the table; updateUI
 * then shows the selected candidate, and paymentMappedWithChosenBeneficiary makes the final
 * payment from a copy of it. SlipControllerOpticalBB inherits this flow and changes the default
 * entry, which gains bank details, and the fields shown.
 */
#include "slips/SlipControllerOpticalBP.h"

#include "model/Payment.h"

#include <QSet>

SlipControllerOpticalBP::SlipControllerOpticalBP(QObject* parent) : SlipControllerOptical(parent) {}

void SlipControllerOpticalBP::updateUI()
{
    showCandidateTexts(selectedBeneficiary().get());
    checkFieldsColor();
}

// Without a selected read payment the candidate comes back with its kind and label alone, so
// callers need to test only for null.
std::shared_ptr<Payment> SlipControllerOpticalBP::readCandidate(const QString& className,
                                                                const QString& label)
{
    const std::shared_ptr<Payment> read = selectedPayment();
    auto candidate = newCandidate(className, label);
    if (!read || !candidate)
        return candidate;
    candidate->setBenAccount(read->benAccount());
    candidate->setAmount(read->amount());
    candidate->setValueForKey(QStringLiteral("benReference"),
                              read->valueForKey(QStringLiteral("benReference")));
    return candidate;
}

std::shared_ptr<Payment> SlipControllerOpticalBP::mappedDefaultBeneficiary()
{
    return readCandidate(QStringLiteral("PaymentBP"), newBeneficiaryLabel());
}

std::shared_ptr<Payment> SlipControllerOpticalBP::mappedDefaultBeneficiaryBP()
{
    return readCandidate(QStringLiteral("PaymentBP"), newBeneficiaryPostLabel());
}

std::shared_ptr<Payment> SlipControllerOpticalBP::mappedDefaultBeneficiaryBB()
{
    return readCandidate(QStringLiteral("PaymentBB"), newBeneficiaryBankLabel());
}

void SlipControllerOpticalBP::setupBenDatasource()
{
    PaymentList candidates;
    const PaymentList& found = foundBeneficiaries();
    if (!found.isEmpty()) {
        // Converting without asking needs exactly one match, and that of kind PaymentBP; a single
        // PaymentBB match goes to the table beside the new entry. The list is emptied first, so
        // that no candidate of an earlier slip stays in it while the conversion waits.
        if (found.size() == 1 && found.first() && found.first()->className() == QLatin1String("PaymentBP")) {
            setBenDatasource({});
            validatePaymentLater(found.first());
            return;
        }
        // A virtual call: in SlipControllerOpticalBB the entry already has its bank fields filled.
        // Appended first, it is the row that reloadCandidates selects.
        if (const std::shared_ptr<Payment> fresh = mappedDefaultBeneficiary())
            candidates.append(fresh);
        for (const auto& beneficiary : found)
            if (beneficiary)
                candidates.append(beneficiary);
    } else {
        for (const auto& fresh : {mappedDefaultBeneficiaryBP(), mappedDefaultBeneficiaryBB()})
            if (fresh)
                candidates.append(fresh);
    }
    setBenDatasource(candidates);
    reloadCandidates();
}

std::shared_ptr<Payment>
SlipControllerOpticalBP::paymentMappedWithChosenBeneficiary(const std::shared_ptr<Payment>& candidate)
{
    const std::shared_ptr<Payment> read = selectedPayment();
    if (!candidate || !read)
        return nullptr;
    // The candidate may be a stored beneficiary, which must not take over this slip's data. If it
    // holds an amount of 50 and the slip was read with 120, the copy gets 120 and the stored one
    // keeps 50.
    auto copy = std::static_pointer_cast<Payment>(candidate->copy());
    // The label is only a display text for the table, so it is blanked before it can reach the
    // list as a name. Amount and reference are already in such an entry, put there by
    // readCandidate.
    if (isNewBeneficiaryLabel(candidate->beneficiary())) {
        copy->setBeneficiary(QString());
    } else {
        copy->setAmount(read->amount());
        copy->setValueForKey(QStringLiteral("benReference"),
                             read->valueForKey(QStringLiteral("benReference")));
    }
    copy->resetPastedPayment();
    return copy;
}

// --- Orange slip of a bank
// ----------------------------------------------------------------------------------

namespace {

// Null for an empty set. With several values the one returned is unspecified, because QSet keeps
// no order.
QString opticalBBAnyOf(const QSet<QString>& values)
{
    return values.isEmpty() ? QString() : *values.cbegin();
}

} // namespace

SlipControllerOpticalBB::SlipControllerOpticalBB(QObject* parent) : SlipControllerOpticalBP(parent) {}

void SlipControllerOpticalBB::updateUI()
{
    const std::shared_ptr<Payment> candidate = selectedBeneficiary();
    showCandidateTexts(candidate.get());
    // For a post candidate or no selection an empty value is passed on, so that the placeholders
    // return instead of the bank of the row selected before.
    const bool bank = candidate && candidate->className() == QLatin1String("PaymentBB");
    showValue(TagBankName, bank ? candidate->valueForKey(QStringLiteral("bankName")) : QVariant());
    showValue(TagBankZip, bank ? QVariant(candidate->bankZip()) : QVariant());
    showValue(TagBankCity, bank ? QVariant(candidate->bankCity()) : QVariant());
    checkFieldsColor();
}

std::shared_ptr<Payment> SlipControllerOpticalBB::mappedDefaultBeneficiary()
{
    auto candidate = readCandidate(QStringLiteral("PaymentBB"), newBeneficiaryLabel());
    if (!candidate)
        return nullptr;
    // Sets collapse repeats: three matches at the same bank leave one name, one zip and one city.
    QSet<QString> names, zips, cities;
    const auto gather = [](QSet<QString>& into, const QString& value) {
        if (!value.isEmpty())
            into.insert(value);
    };
    // Banks of the directory take precedence; the stored PaymentBB matches are consulted only when
    // there are none. The directory's bankShort becomes the payment's bankName.
    if (!foundBanks().isEmpty()) {
        for (const QVariant& record : foundBanks()) {
            const QVariantMap bank = record.toMap();
            gather(names, bank.value(QStringLiteral("bankShort")).toString());
            gather(zips, bank.value(QStringLiteral("zip")).toString());
            gather(cities, bank.value(QStringLiteral("city")).toString());
        }
    } else {
        for (const auto& found : foundBeneficiaries()) {
            if (!found || found->className() != QLatin1String("PaymentBB"))
                continue;
            gather(names, found->valueForKey(QStringLiteral("bankName")).toString());
            gather(zips, found->bankZip());
            gather(cities, found->bankCity());
        }
    }
    candidate->setBankName(opticalBBAnyOf(names));
    candidate->setBankZip(opticalBBAnyOf(zips));
    candidate->setBankCity(opticalBBAnyOf(cities));
    return candidate;
}
