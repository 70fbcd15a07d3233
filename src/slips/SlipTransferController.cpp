/*
 * Splits a bank transfer's form between two sets of rules: the fields listed by the view's
 * ZVNClearingFormLogic follow that logic, the others SlipController. The view is looked up again
 * on each call, so without a transfer view or its logic the common rules apply alone. The slip key
 * picks the identifiers file and the title.
 */
#include "slips/SlipTransferController.h"

#include "model/Payment.h"
#include "slips/SlipControllerCH.h"
#include "slips/SlipGenericController.h"
#include "slips/ZVNSlipFormView.h"

SlipTransferControllerView::~SlipTransferControllerView() = default;

SlipTransferController::SlipTransferController(const QString& slipKey, QObject* parent)
    : SlipController(parent), slipKey_(slipKey)
{}

SlipTransferController::~SlipTransferController() = default;

bool SlipTransferController::isTransferKey(const QString& slipKey)
{
    static const QSet<QString> keys = {QStringLiteral("CC"), QStringLiteral("VB"),  QStringLiteral("EUROVB"),
                                       QStringLiteral("CH"), QStringLiteral("IPI"), QStringLiteral("ISO")};
    return keys.contains(slipKey);
}

void SlipTransferController::setIdentifiersFileName()
{
    setIdentifiersFileNameSuffix(slipKey_);
}

QString SlipTransferController::zvnDefaultTextForTag(const QString& tag) const
{
    return SlipGenericController::defaultTextForTagInMaps(identifiersFileName(), tag);
}

QString SlipTransferController::slipSummaryTitle() const
{
    return SlipGenericController::summaryTitleForSlipKey(slipKey_);
}

SlipTransferControllerView* SlipTransferController::transferView() const
{
    // The cast succeeds only when the view object also implements SlipTransferControllerView;
    // otherwise, or with no view, it gives null, which callers must check.
    return dynamic_cast<SlipTransferControllerView*>(view());
}

QSet<QString> SlipTransferController::ownIdentifiers() const
{
    const SlipTransferControllerView* shown = transferView();
    const ZVNClearingFormLogic* logic = shown ? shown->clearingLogic() : nullptr;
    if (!logic)
        return {};
    const QStringList identifiers = logic->identifiers();
    return QSet<QString>(identifiers.begin(), identifiers.end());
}

void SlipTransferController::updateFields()
{
    // The shared fields are filled first. A negative row, -1 for none or -2 for several, leaves
    // the transfer's own fields as they stand.
    SlipController::updateFields();
    const int row = getRow();
    if (SlipTransferControllerView* shown = transferView(); shown && row >= 0)
        shown->showClearingRow(row);
}

bool SlipTransferController::pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value)
{
    // The transfer's own fields are filled by its logic (updateFields), each in its own way.
    if (ownIdentifiers().contains(identifier))
        return true;
    // Without a logic ownIdentifiers() is empty, so every identifier ends up here.
    return SlipController::pseudoSetFieldForIdentifier(identifier, value);
}

bool SlipTransferController::checkField(int tag)
{
    if (tag == TagAmount)
        return checkAmountField(tag);
    return SlipController::checkField(tag);
}

bool SlipTransferController::isSelectedFieldValid()
{
    const SlipTransferControllerView* shown = transferView();
    ZVNClearingFormLogic* logic = shown ? shown->clearingLogic() : nullptr;
    // Null, not merely empty, means that no own field is being edited; the common form then checks
    // its own.
    const QString identifier = shown ? shown->editingOwnIdentifier() : QString();
    if (logic && !identifier.isNull())
        return logic->checkField(identifier);
    return SlipController::isSelectedFieldValid();
}

void SlipTransferController::swapSelectedPaymentToKind(const QString& className, const QString& postAccount)
{
    // A post account takes precedence: className is read only when none is given.
    if (!postAccount.isEmpty()) {
        swapPaymentsWithAccount(postAccount);
        return;
    }
    // The shared pointer keeps the old payment alive while its replacement is built from it.
    const std::shared_ptr<Payment> selected = selectedPayment();
    if (selected && className == QLatin1String("PaymentQRMANUAL"))
        swapSelectedPaymentWithPayment(SlipControllerCH::qrBillPaymentForPayment(*selected));
}
