#include "slips/ui/ZVNTransferSlipView.h"

#include "slips/ui/ZVNClearingFormWidget.h"
#include "slips/ui/ZVNClearingSearchSheet.h"

#include <QGridLayout>

namespace {

QSet<QString> transferSlipViewOwnIdentifiers(const ZVNClearingFormWidget& form)
{
    const QStringList identifiers = form.logic().identifiers();
    return QSet<QString>(identifiers.begin(), identifiers.end());
}

} // namespace

ZVNTransferSlipView::ZVNTransferSlipView(SlipTransferController& controller, QWidget* parent)
    : ZVNTransferSlipView(controller, new ZVNClearingFormWidget(controller.slipKey(), nullptr), parent)
{}

ZVNTransferSlipView::ZVNTransferSlipView(SlipTransferController& controller,
                                         ZVNClearingFormWidget* clearingForm, QWidget* parent)
    : ZVNGenericSlipView(controller, parent, transferSlipViewOwnIdentifiers(*clearingForm)),
      clearingForm_(clearingForm), own_(transferSlipViewOwnIdentifiers(*clearingForm))
{
    setObjectName(QStringLiteral("transferSlipView"));
    clearingForm_->setParent(this);
    ZVNClearingFormLogic& logic = clearingForm_->logic();
    logic.setHost(&controller);
    logic.setController(&controller);
    // The own fields go under the beneficiary's side (the left pair of columns), beside the shared ones.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        int stretchRow = grid->rowCount();
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->rowStretch(row) > 0)
                stretchRow = row;
        int freeRow = 0;
        while (freeRow < stretchRow && grid->itemAtPosition(freeRow, 1))
            ++freeRow;
        grid->addWidget(clearingForm_, freeRow, 0, qMax(1, stretchRow - freeRow), 2, Qt::AlignTop);
    }
    connect(clearingForm_, &ZVNClearingFormWidget::mainWindowEnabledChanged, &controller,
            &AbstractSC::setMainWindowEnabled);
    connect(clearingForm_, &ZVNClearingFormWidget::swapRequested, &controller,
            &SlipTransferController::swapSelectedPaymentToKind);
    connect(clearingForm_, &ZVNClearingFormWidget::reloadRequested, &controller,
            &AbstractSC::reloadDataOfCurrentTableview);
}

ZVNClearingFormLogic* ZVNTransferSlipView::clearingLogic() const
{
    return &clearingForm_->logic();
}

void ZVNTransferSlipView::showClearingRow(int row)
{
    clearingForm_->showRow(row);
}

QString ZVNTransferSlipView::fieldText(int tag) const
{
    AbstractSC* shown = controller();
    const QString identifier = shown ? shown->identifierForTag(tag) : QString();
    if (own_.contains(identifier))
        return clearingForm_->fieldText(identifier);
    return ZVNGenericSlipView::fieldText(tag);
}
