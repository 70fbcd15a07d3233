/*
 * Shows a payment read from a slip beside a list of possible beneficiaries and replaces it with a
 * payment made from the chosen one. updateFields takes the found beneficiaries and banks from the
 * selected payment, and setupBenDatasource makes the sorted list from them, or schedules a
 * conversion when there is nothing to choose. A choice runs through validateBeneficiary and
 * validatePayment, which maps the candidate, filters a copy and swaps it in. The rows of the table
 * and of benDatasource_ must stay in step, since a selection is looked up by its row number alone.
 */
#include "slips/SlipControllerOptical.h"

#include "foundation/Localization.h"
#include "model/AllPayments.h"
#include "model/AttributeOrder.h"
#include "model/Payment.h"
#include "model/kinds/PaymentOptical.h"
#include "model/kinds/PaymentVB.h"
#include "model/kinds/PaymentVP.h"
#include "rules/ZVNNumberFormatter.h"
#include "slips/SlipControllerOpticalServices.h"
#include "slips/SlipGenericController.h"

#include <QSet>
#include <QTimer>
#include <algorithm>

SlipControllerOpticalView::~SlipControllerOpticalView() = default;
SlipControllerOpticalServices::~SlipControllerOpticalServices() = default;

SlipControllerOptical::SlipControllerOptical(QObject* parent) : SlipController(parent) {}

SlipControllerOptical::~SlipControllerOptical() = default;

QString SlipControllerOptical::newBeneficiaryLabel()
{
    return localizedMiscString(QStringLiteral("newBeneficiary"));
}

QString SlipControllerOptical::newBeneficiaryPostLabel()
{
    return localizedMiscString(QStringLiteral("newBeneficiaryPost"));
}

QString SlipControllerOptical::newBeneficiaryBankLabel()
{
    return localizedMiscString(QStringLiteral("newBeneficiaryBank"));
}

bool SlipControllerOptical::isNewBeneficiaryLabel(const QString& label)
{
    // In Qt a null string equals an empty one, so the null test keeps a missing label from
    // matching a label text that is empty.
    return !label.isNull() && (label == newBeneficiaryLabel() || label == newBeneficiaryPostLabel() ||
                               label == newBeneficiaryBankLabel());
}

SlipControllerOpticalView* SlipControllerOptical::opticalView() const
{
    // Null when there is no view or the view has no candidate table; each use has to test for it.
    return dynamic_cast<SlipControllerOpticalView*>(view());
}

void SlipControllerOptical::setIdentifiersFileName()
{
    // One suffix picks identifiers, nib and title together: a suffix "X" gives "OpX" here,
    // "SlipOpticalX" in nibName and the key "OpticalX" in slipSummaryTitle.
    setIdentifiersFileNameSuffix(QStringLiteral("Op") + mapSuffix());
}

QString SlipControllerOptical::nibName() const
{
    return QStringLiteral("SlipOptical") + mapSuffix();
}

QString SlipControllerOptical::slipSummaryTitle() const
{
    return SlipGenericController::summaryTitleForSlipKey(QStringLiteral("Optical") + mapSuffix());
}

void SlipControllerOptical::setupFormatters()
{
    // Nothing but the amount is read as typed: the read values stand as the bill printed them.
    setFormatter(TagAmount, std::make_shared<ZVNNumberFormatter>());
}

// --- Showing ---------------------------------------------------------------------------------------------

void SlipControllerOptical::updateFields()
{
    const std::shared_ptr<Payment> payment = selectedPayment();
    if (!payment)
        return;
    // Both lists are renewed before setupBenDatasource reads them; otherwise the table would offer
    // the candidates of the payment shown before.
    foundBeneficiaries_ = foundBeneficiariesInPayment(*payment);
    foundBanks_ = foundBanksInPayment(*payment);
    setupBenDatasource();
    updateUI();
    SlipController::updateFields();
    // The fill showed the read payment's texts; the texts beside the table are the selected candidate's.
    if (!benDatasource_.isEmpty())
        updateUI();
}

// Builds the list again from the beneficiaries the last updateFields found; the payment is not
// asked for them anew.
void SlipControllerOptical::reloadFields()
{
    reloadData();
    setupBenDatasource();
    updateUI();
}

PaymentList SlipControllerOptical::foundBeneficiariesInPayment(const Payment& payment) const
{
    // Only a PaymentOptical carries what the reader found; for another kind the list is empty.
    const auto* optical = dynamic_cast<const PaymentOptical*>(&payment);
    return optical ? optical->foundBeneficiaries() : PaymentList();
}

QVariantList SlipControllerOptical::foundBanksInPayment(const Payment& payment) const
{
    const auto* optical = dynamic_cast<const PaymentOptical*>(&payment);
    return optical ? optical->foundBanks() : QVariantList();
}

QString SlipControllerOptical::labelForRow(int row) const
{
    if (row < 0 || row >= benDatasource_.size() || !benDatasource_.at(row))
        return QString();
    return benDatasource_.at(row)->beneficiary();
}

void SlipControllerOptical::reloadCandidates()
{
    if (SlipControllerOpticalView* table = opticalView()) {
        QStringList labels;
        // A null entry still gets a label, an empty one, so that the rows of the table keep
        // matching benDatasource_.
        for (int row = 0; row < benDatasource_.size(); ++row)
            labels << labelForRow(row);
        table->setCandidates(labels);
        // The first row is selected, or none (-1) when the list is empty.
        table->selectCandidateRow(benDatasource_.isEmpty() ? -1 : 0);
    }
    updateUI();
}

std::shared_ptr<Payment> SlipControllerOptical::selectedBeneficiary() const
{
    const SlipControllerOpticalView* table = opticalView();
    const int row = table ? table->selectedCandidateRow() : -1;
    // The row comes from the view and is checked against the list, which covers both "nothing
    // selected" (-1) and a row past the end.
    return row >= 0 && row < benDatasource_.size() ? benDatasource_.at(row) : nullptr;
}

void SlipControllerOptical::candidateSelectionDidChange()
{
    updateUI();
}

void SlipControllerOptical::validateBeneficiary()
{
    if (const std::shared_ptr<Payment> candidate = selectedBeneficiary())
        validatePayment(candidate);
}

// --- Candidates of the red slips -------------------------------------------------------------------------

void SlipControllerOptical::setupBenDatasource()
{
    // Duplicates are dropped by comparing the shared pointers: the same object found twice appears
    // once, while two payments with equal texts both stay.
    PaymentList distinct;
    for (const auto& found : std::as_const(foundBeneficiaries_))
        if (found && !distinct.contains(found))
            distinct.append(found);
    const std::shared_ptr<Payment> fresh = mappedDefaultBeneficiary();
    // A single PaymentVP leaves nothing to choose and is converted without asking. The list is
    // emptied, so no candidate can be selected while the conversion waits.
    if (distinct.size() == 1 && distinct.first()->className() == QLatin1String("PaymentVP")) {
        benDatasource_.clear();
        validatePaymentLater(distinct.first());
        return;
    }
    benDatasource_.clear();
    if (fresh)
        benDatasource_.append(fresh);
    benDatasource_ += distinct;
    // The new-beneficiary entry takes its place by its label like the others.
    AttributeOrder(QStringLiteral("beneficiary")).sort(benDatasource_);
    // Only after sorting, as the labels are handed over in list order. The row selected is thus
    // the first by label, which need not be the new-beneficiary entry.
    reloadCandidates();
    if (SlipControllerOpticalView* table = opticalView())
        table->focusCandidates();
}

std::shared_ptr<Payment>
SlipControllerOptical::paymentMappedWithChosenBeneficiary(const std::shared_ptr<Payment>&)
{
    // Null stands for "no conversion": filteredPayment passes it on and validatePayment leaves the
    // selected payment in place.
    return nullptr;
}

std::shared_ptr<Payment> SlipControllerOptical::mappedDefaultBeneficiary()
{
    // Null adds no new-beneficiary entry to the list.
    return nullptr;
}

// --- Converting ------------------------------------------------------------------------------------------

std::shared_ptr<Payment> SlipControllerOptical::filteredPayment(const std::shared_ptr<Payment>& payment) const
{
    if (!payment)
        return nullptr;
    // The copy keeps the candidate in the list unchanged. A PaymentVB or PaymentVP loses its
    // amount and communications, so these do not carry over into the replacement; other kinds are
    // copied whole.
    auto copy = std::static_pointer_cast<Payment>(payment->copy());
    if (std::dynamic_pointer_cast<PaymentVB>(copy) || std::dynamic_pointer_cast<PaymentVP>(copy)) {
        copy->setAmount(std::nullopt);
        copy->setBenCommunications(QString());
    }
    return copy;
}

void SlipControllerOptical::validatePayment(const std::shared_ptr<Payment>& candidate)
{
    const std::shared_ptr<Payment> mapped = paymentMappedWithChosenBeneficiary(candidate);
    if (const std::shared_ptr<Payment> replacement = filteredPayment(mapped))
        swapSelectedPaymentWithPayment(replacement);
}

void SlipControllerOptical::validatePaymentLater(const std::shared_ptr<Payment>& candidate)
{
    const std::shared_ptr<Payment> read = selectedPayment();
    // One conversion at a time: showing the same payment again while one waits does not queue a
    // second.
    if (!read || !candidate || hasPendingConversion())
        return;
    pendingFor_ = read;
    // Replacing the payment while it is being shown would pull it from under the fill (and from under
    // whoever asked for the fill): the list changes once the showing is over.
    QTimer::singleShot(0, this, [this, weakRead = std::weak_ptr<Payment>(read), candidate] {
        // Released before the tests, so a run that ends up converting nothing does not block the
        // next one.
        pendingFor_.reset();
        const std::shared_ptr<Payment> stillRead = weakRead.lock();
        // The user may have moved on before the timer fires. The conversion goes ahead only if the
        // payment still exists, is still selected and current payments are shown; the weak pointer
        // keeps the wait from holding the payment alive.
        if (stillRead && selectedPayment() == stillRead && showsCurrentPayments())
            validatePayment(candidate);
    });
}

// --- Showing a candidate -----------------------------------------------------------------------------------

void SlipControllerOptical::showValue(int tag, const QVariant& value)
{
    if (!view() || !view()->hasField(tag))
        return;
    // In Qt 6 a variant holding an empty string is not null itself, hence the separate test. A
    // number 0 is a value and is shown.
    const bool none = !value.isValid() || value.isNull() ||
                      (value.metaType().id() == QMetaType::QString && value.toString().isEmpty());
    if (none)
        view()->clearField(tag);
    else
        view()->setFieldValue(tag, value);
}

// Without a candidate all six fields are cleared, so no texts of an earlier selection stay beside
// the table.
void SlipControllerOptical::showCandidateTexts(const Payment* candidate)
{
    showValue(TagBeneficiary, candidate ? QVariant(candidate->beneficiary()) : QVariant());
    showValue(TagMemo, candidate ? QVariant(candidate->memo()) : QVariant());
    showValue(TagAccAccountNumber, candidate ? QVariant(candidate->accAccountNumber()) : QVariant());
    showValue(TagAccDate, candidate ? QVariant(candidate->accDate()) : QVariant());
    showValue(TagAccText, candidate ? QVariant(candidate->accText()) : QVariant());
    showValue(TagAccAnything, candidate ? QVariant(candidate->accAnything()) : QVariant());
}

std::shared_ptr<Payment> SlipControllerOptical::newCandidate(const QString& className, const QString& label)
{
    auto candidate = AllPayments::newPaymentOfClass(className);
    // The label goes into the beneficiary, the attribute labelForRow shows and the list is sorted
    // by. When no payment of the class can be made, null is returned.
    if (candidate)
        candidate->setBeneficiary(label);
    return candidate;
}

// Overwrites the texts even where the candidate's are empty. accDate is not taken over, although
// showCandidateTexts shows it.
void SlipControllerOptical::takeTextsOfCandidate(Payment& payment, const Payment& candidate)
{
    payment.setBeneficiary(candidate.beneficiary());
    payment.setMemo(candidate.memo());
    payment.setAccAccountNumber(candidate.accAccountNumber());
    payment.setAccText(candidate.accText());
    payment.setAccAnything(candidate.accAnything());
}
