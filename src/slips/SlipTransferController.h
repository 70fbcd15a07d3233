// The window's form of a bank transfer (slip keys "CC", "VB", "EUROVB", "CH", "IPI", "ISO"): the
// fields every slip shares (own debit account pop-up, beneficiary's name, postal code and town, amount, date
// with its calendar, accounting) follow the common form's rules (SlipController), the transfer's own fields
// (account, clearing, bank, currency, charges, ...) those of the kind's ZVNClearingFormLogic in the view's
// ZVNClearingFormWidget. The controller is the logic's SlipFormHost: the logic reads the shown list, its
// selected row and its tab from here, so every value it writes goes through the same list data source as the
// rest of the form. Owned by the slip container, one per key; main thread only.
#pragma once

#include "slips/SlipController.h"
#include "slips/ZVNClearingFormLogic.h"

#include <QSet>

// What the controller asks of its view beyond the common form's controls: the transfer's own logic and
// its fill.
class SlipTransferControllerView
{
public:
    virtual ~SlipTransferControllerView();
    // The logic of the view's own-field widget; null when the view has none.
    virtual ZVNClearingFormLogic* clearingLogic() const = 0;
    // Fills the own fields from the payment at the row.
    virtual void showClearingRow(int row) = 0;
    // The identifier of the own field being edited; null when none is.
    virtual QString editingOwnIdentifier() const = 0;
};

class SlipTransferController : public SlipController, public SlipFormHost
{
    Q_OBJECT

public:
    explicit SlipTransferController(const QString& slipKey, QObject* parent = nullptr);
    ~SlipTransferController() override;

    // Whether a slip key is one of the bank transfers this form shows.
    static bool isTransferKey(const QString& slipKey);
    static QString transferNibName() { return QStringLiteral("SlipTransfer"); }

    QString slipKey() const { return slipKey_; }
    void setIdentifiersFileName() override;
    QString nibName() const override { return transferNibName(); }
    QString zvnDefaultTextForTag(const QString& tag) const override;
    QString slipSummaryTitle() const override;
    // The identifiers the transfer's own logic shows and commits (never the shared fields).
    QSet<QString> ownIdentifiers() const;
    SlipTransferControllerView* transferView() const;

    void updateFields() override;
    bool pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value) override;
    // The amount must read as more than nothing before the selection moves.
    bool checkField(int tag) override;
    // Also the own field being edited must be acceptable to the transfer's rules.
    bool isSelectedFieldValid() override;

    // The logic's requests to the window: replace the payment by one of another kind, with the post
    // account that asked for it when there is one.
    void swapSelectedPaymentToKind(const QString& className, const QString& postAccount);

    // SlipFormHost
    ZVNSlipDataSource* currentDatasource() const override { return AbstractSC::currentDatasource(); }
    int selectedRow() const override { return getRow(); }
    bool isShowingCurrentPayments() const override { return showsCurrentPayments(); }
    AbstractSC* slipControllerForDataSource() const override
    {
        return const_cast<SlipTransferController*>(this);
    }
    std::shared_ptr<Payment> shownPayment() const override { return selectedPayment(); }

private:
    QString slipKey_;
};
