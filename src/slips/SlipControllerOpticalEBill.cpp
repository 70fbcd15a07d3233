/*
 * Completes a payment already in the list with the texts of a stored beneficiary instead of
 * replacing it. The payment itself is the first candidate and the matches it carries follow.
 * Validating writes the chosen texts into the payment, empties its matches, reloads the list and
 * then informs observers and the services.
 */
#include "slips/SlipControllerOpticalEBill.h"

#include "model/AttributeOrder.h"
#include "model/Payment.h"
#include "platform/NotificationCenter.h"
#include "rules/ZVNDateFormatter.h"
#include "rules/ZVNNumberFormatter.h"
#include "slips/SlipControllerOpticalServices.h"

#include <QSet>
#include <algorithm>

SlipControllerOpticalEBill::SlipControllerOpticalEBill(QObject* parent) : SlipControllerOptical(parent) {}

void SlipControllerOpticalEBill::setupFormatters()
{
    // The base's formatters come first and the date's is added to them; 5 March 2024 is shown as
    // 05.03.2024.
    SlipControllerOptical::setupFormatters();
    auto date = std::make_shared<ZVNDateFormatter>();
    date->setDateFormat(QStringLiteral("dd'.'MM'.'yyyy"));
    setFormatter(TagDate, date);
}

PaymentList SlipControllerOpticalEBill::foundBeneficiariesInPayment(const Payment& payment) const
{
    return payment.matchedBeneficiaries();
}

QVariantList SlipControllerOpticalEBill::foundBanksInPayment(const Payment&) const
{
    return {};
}

// Returns the list's own object, not a copy: labelForRow and paymentMappedWithChosenBeneficiary
// recognise it by comparing pointers, which a copy would defeat.
std::shared_ptr<Payment> SlipControllerOpticalEBill::mappedDefaultBeneficiary()
{
    return selectedPayment();
}

QString SlipControllerOpticalEBill::labelForRow(int row) const
{
    // The payment itself stands for the beneficiary it names.
    if (row == 0 && !benDatasource().isEmpty() && benDatasource().first() == selectedPayment())
        return newBeneficiaryLabel();
    return SlipControllerOptical::labelForRow(row);
}

void SlipControllerOpticalEBill::setupBenDatasource()
{
    PaymentList matched;
    for (const auto& beneficiary : foundBeneficiaries())
        if (beneficiary)
            matched.append(beneficiary);
    // Only the matches are sorted, before the payment is put in front of them, because labelForRow
    // expects it in row 0.
    AttributeOrder(QStringLiteral("beneficiary")).sort(matched);
    PaymentList candidates;
    if (const std::shared_ptr<Payment> itself = mappedDefaultBeneficiary())
        candidates.append(itself);
    // The first match of each label is kept, but matches without a label are all kept, as nothing
    // shows them to be the same. Two unlabelled matches and two named Meier give three rows after
    // the payment's own.
    QSet<QString> taken;
    for (const auto& beneficiary : std::as_const(matched)) {
        const QString label = beneficiary->beneficiary();
        if (!label.isEmpty() && taken.contains(label))
            continue;
        if (!label.isEmpty())
            taken.insert(label);
        candidates.append(beneficiary);
    }
    setBenDatasource(candidates);
    reloadCandidates();
    // With the focus in the table, Return validates the row that reloadCandidates has just
    // selected.
    if (SlipControllerOpticalView* table = opticalView())
        table->focusCandidates();
}

std::shared_ptr<Payment>
SlipControllerOpticalEBill::paymentMappedWithChosenBeneficiary(const std::shared_ptr<Payment>& candidate)
{
    const std::shared_ptr<Payment> payment = selectedPayment();
    // Choosing the payment itself changes no field but still returns it, so that validatePayment
    // goes on to drop the matches. Null comes back only when no payment is selected.
    if (!payment || !candidate || candidate == payment)
        return payment;
    // Through the list, so that each change is filed in the binder's indexes and the row is redrawn.
    setObjectValueForIdentifier(candidate->beneficiary(), QStringLiteral("beneficiary"));
    setObjectValueForIdentifier(candidate->memo(), QStringLiteral("memo"));
    setObjectValueForIdentifier(candidate->accAccountNumber(), QStringLiteral("accAccountNumber"));
    setObjectValueForIdentifier(candidate->accText(), QStringLiteral("accText"));
    setObjectValueForIdentifier(candidate->accAnything(), QStringLiteral("accAnything"));
    return payment;
}

void SlipControllerOpticalEBill::validatePayment(const std::shared_ptr<Payment>& candidate)
{
    const std::shared_ptr<Payment> payment = paymentMappedWithChosenBeneficiary(candidate);
    if (!payment)
        return;
    // The matches go after the candidate's texts were copied and before the reload, so that the
    // reload meets a payment with nothing left to choose. The local pointer keeps naming this
    // payment even if the reload moves the selection.
    payment->setMatchedBeneficiaries({});
    reloadData();
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNPaymentAddedNotification"), candidate.get());
    if (SlipControllerOpticalServices* services = opticalServices())
        services->paymentWasCompletedInPlace(payment);
}

void SlipControllerOpticalEBill::updateUI()
{
    const std::shared_ptr<Payment> payment = selectedPayment();
    if (!payment || !view())
        return;
    // The fields show the payment itself whichever row is selected; a candidate's texts appear
    // here only once it is validated.
    showValue(TagBeneficiary, payment->beneficiary());
    showValue(TagName, payment->benName());
    showValue(TagDate, payment->date().isValid() ? QVariant(payment->date()) : QVariant());
    // CHF is only displayed for a missing currency; the payment keeps its empty one.
    showValue(TagCurrency, payment->currency().isEmpty() ? QStringLiteral("CHF") : payment->currency());
    showValue(TagMemo, payment->memo());
    showValue(TagAccDate, payment->accDate());
    showValue(TagAccText, payment->accText());
    showValue(TagAccAnything, payment->accAnything());
    showValue(TagAccAccountNumber, payment->accAccountNumber());
    // Only a missing amount gives the placeholder; an amount of zero is passed on as a value.
    showValue(TagAmount, payment->amount() ? QVariant::fromValue(*payment->amount()) : QVariant());
    checkFieldsColor();
}

bool SlipControllerOpticalEBill::controlTextShouldEndEditing(int tag)
{
    // While the form fills its own fields nothing was typed, so no check may hold the user back.
    if (isFilling())
        return true;
    // An amount the rule cannot read would otherwise be written as typed, or lost without a word.
    if (tag == TagAmount && !checkAmountField(tag))
        return false;
    return SlipControllerOptical::controlTextShouldEndEditing(tag);
}
