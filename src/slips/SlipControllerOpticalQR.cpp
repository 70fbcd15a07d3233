/*
 * Converts a read QR-bill into an ordinary payment, at once when there is no match or a single
 * one, otherwise through the table. The payment kept is the one mapped from the bill; a chosen
 * beneficiary only lends it texts and bookkeeping fields.
 */
#include "slips/SlipControllerOpticalQR.h"

#include "foundation/DateExtensions.h"
#include "model/kinds/PaymentOpticalQR.h"
#include "model/kinds/PaymentQR.h"

#include <algorithm>

SlipControllerOpticalQR::SlipControllerOpticalQR(QObject* parent) : SlipControllerOptical(parent) {}

std::shared_ptr<Payment> SlipControllerOpticalQR::mappedDefaultBeneficiary()
{
    const auto read = std::dynamic_pointer_cast<PaymentOptical>(selectedPayment());
    return read ? read->mappedPayment() : nullptr;
}

void SlipControllerOpticalQR::setupBenDatasource()
{
    const std::shared_ptr<Payment> fresh = mappedDefaultBeneficiary();
    // Emptied before either early return, so that no candidates of an earlier bill remain while
    // the conversion waits.
    setBenDatasource({});
    const PaymentList& found = foundBeneficiaries();
    if (found.isEmpty()) {
        validatePaymentLater(fresh);
        return;
    }
    if (found.size() == 1) {
        validatePaymentLater(found.first());
        return;
    }
    PaymentList candidates;
    if (fresh)
        candidates.append(fresh);
    for (const auto& beneficiary : found)
        if (beneficiary)
            candidates.append(beneficiary);
    // Null entries were left out above because the comparison dereferences both sides. The bill's
    // own entry is sorted by its label like the others, so it need not be the first row, which
    // reloadCandidates selects. The order is by character code: "Zoo" comes before "abc".
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return QString::compare(a->beneficiary(), b->beneficiary()) < 0;
    });
    setBenDatasource(candidates);
    reloadCandidates();
}

std::shared_ptr<Payment>
SlipControllerOpticalQR::paymentMappedWithChosenBeneficiary(const std::shared_ptr<Payment>& candidate)
{
    const std::shared_ptr<Payment> mapped = mappedDefaultBeneficiary();
    if (!mapped || !candidate)
        return nullptr;
    const QDateTime date = mapped->date();
    // The entry is recognised by its label, not by pointer, since the payment mapped here need not
    // be the object in the table.
    const bool fresh = candidate->beneficiary() == newBeneficiaryLabel();
    if (fresh)
        mapped->setBeneficiary(QString());
    else if (candidate != mapped)
        takeTextsOfCandidate(*mapped, *candidate);
    mapped->resetPastedPayment();
    // Taken after the reset, which clears the bookkeeping date: a chosen beneficiary books on the bill's
    // date.
    if (!fresh && date.isValid())
        mapped->setAccDate(zvnDescriptionWithFormat(date, QStringLiteral("dd'.'MM'.'yyyy")));
    return mapped;
}

void SlipControllerOpticalQR::updateUI()
{
    const std::shared_ptr<Payment> candidate = selectedBeneficiary();
    if (SlipControllerOpticalView* table = opticalView()) {
        // A candidate of another kind, or none, gives an empty text, which clears what the
        // previous row showed.
        auto qr = std::dynamic_pointer_cast<PaymentQR>(candidate);
        table->setBeneficiaryAccountReferenceText(qr ? qr->attributedBeneficiaryIbanRefAndFinalBeneficiary()
                                                     : QRBillText());
    }
    showCandidateTexts(candidate.get());
    checkFieldsColor();
}
