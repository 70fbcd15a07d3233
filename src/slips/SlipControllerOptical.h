// The base of the forms of read payments: a bill whose code line or QR code was read is in the list as a
// payment of an optical kind carrying the beneficiaries of the binder and the banks of the directory whose
// account matched. The form offers them, with a new-beneficiary entry built from what was read, in a table
// of candidates; the one the user validates (double click, Return) replaces the read payment in the list by
// an ordinary payment of the right kind, filled from the candidate and the read data (one undo step).
//
// Where the read data leave no choice (one stored beneficiary of the slip's plain kind) the form converts
// at once; it does so on the next turn of the event loop, never while the read payment is being shown, and
// only if that payment is still the one shown then.
//
// The candidates table is reached through SlipControllerOpticalView; the binder and the window through
// SlipControllerOpticalServices. Owned by the slip container, one per slip key; main thread only.
#pragma once

#include "model/QRBillDisplayTexts.h"
#include "slips/SlipController.h"

#include <QVariantList>

class Payment;
class SlipControllerOpticalServices;
using PaymentList = QList<std::shared_ptr<Payment>>;

// The candidates table (and the QR-bill text) a view of these forms shows beside its tagged fields.
class SlipControllerOpticalView
{
public:
    virtual ~SlipControllerOpticalView();
    // One row per label, in order; the selection is the form's to set.
    virtual void setCandidates(const QStringList& labels) = 0;
    // -1 for none.
    virtual void selectCandidateRow(int row) = 0;
    virtual int selectedCandidateRow() const = 0;
    // The table takes the keyboard focus.
    virtual void focusCandidates() = 0;
    // The QR-bill's beneficiary, account, reference and final beneficiary as the bill shows them.
    virtual void setBeneficiaryAccountReferenceText(const QRBillText& text) { Q_UNUSED(text); }
};

class SlipControllerOptical : public SlipController
{
    Q_OBJECT
public:
    enum OpticalTag {
        TagBenAccount = 11,
        TagBankName = 9,
        TagBankZip = 10,
        TagBankCity = 14,
        TagBenClearing = 15,
        TagBankPostAccount = 21,
        TagBenReference = 22,
        TagCurrency = 125,
        TagBenNameAccRef = 200,
    };

    explicit SlipControllerOptical(QObject* parent = nullptr);
    ~SlipControllerOptical() override;

    // The labels of the new-beneficiary candidates.
    static QString newBeneficiaryLabel();
    static QString newBeneficiaryPostLabel();
    static QString newBeneficiaryBankLabel();
    static bool isNewBeneficiaryLabel(const QString& label);

    void setOpticalServices(SlipControllerOpticalServices* services) { opticalServices_ = services; }
    SlipControllerOpticalServices* opticalServices() const { return opticalServices_; }
    SlipControllerOpticalView* opticalView() const;

    // --- Resources: "SlipOptical<K>", maps "IdsForTagsOp<K>", defaults "LocalizedTFDefaultsOp<K>" ---
    void setIdentifiersFileName() override;
    QString nibName() const override;
    QString slipBackgroundImageName() const override { return QStringLiteral("FondsBulletinVert5"); }
    QString defaultTextTableSuffix() const override { return QStringLiteral("Op") + mapSuffix(); }
    QString slipSummaryTitle() const override;

    // --- Showing a read payment ---
    void updateFields() override;
    void reloadFields();
    void displayMyAccountSummary() override {}
    // The fields keep their states in both lists.
    void setAllFieldsEnabled(bool enabled) override { Q_UNUSED(enabled); }

    // --- Candidates ---
    const PaymentList& benDatasource() const { return benDatasource_; }
    const PaymentList& foundBeneficiaries() const { return foundBeneficiaries_; }
    const QVariantList& foundBanks() const { return foundBanks_; }
    virtual PaymentList foundBeneficiariesInPayment(const Payment& payment) const;
    virtual QVariantList foundBanksInPayment(const Payment& payment) const;
    // What the table shows in a row; null outside the list.
    virtual QString labelForRow(int row) const;
    // The candidate of the selected row; null for none.
    std::shared_ptr<Payment> selectedBeneficiary() const;
    // The table's selection moved.
    void candidateSelectionDidChange();
    // Double click or Return in the table: the selected candidate is validated; nothing without one.
    void validateBeneficiary();
    virtual void validatePayment(const std::shared_ptr<Payment>& candidate);
    // A copy of the payment; a red-slip payment's copy without amount and communications.
    std::shared_ptr<Payment> filteredPayment(const std::shared_ptr<Payment>& payment) const;
    virtual void setupBenDatasource();
    virtual std::shared_ptr<Payment>
    paymentMappedWithChosenBeneficiary(const std::shared_ptr<Payment>& candidate);
    virtual std::shared_ptr<Payment> mappedDefaultBeneficiary();
    // True while a conversion waits for the next turn of the event loop.
    bool hasPendingConversion() const { return !pendingFor_.expired(); }

protected:
    // "VP", "VB", "BP", "BB", "QR" or "EBILL".
    virtual QString mapSuffix() const = 0;
    void setupFormatters() override;
    void setBenDatasource(const PaymentList& candidates) { benDatasource_ = candidates; }
    // The candidate list is shown: the table reloads, its first row is selected, then updateUI.
    void reloadCandidates();
    // Converts with the candidate once the event loop turns, if the read payment is still shown then.
    void validatePaymentLater(const std::shared_ptr<Payment>& candidate);
    // Shows a value in a field; no value shows the field's placeholder.
    void showValue(int tag, const QVariant& value);
    // The beneficiary label, memo and bookkeeping fields of a candidate.
    void showCandidateTexts(const Payment* candidate);
    // A new payment of the kind, labelled.
    static std::shared_ptr<Payment> newCandidate(const QString& className, const QString& label);
    // The candidate's texts and bookkeeping fields copied into the payment.
    static void takeTextsOfCandidate(Payment& payment, const Payment& candidate);

private:
    SlipControllerOpticalServices* opticalServices_ = nullptr;
    PaymentList benDatasource_;
    PaymentList foundBeneficiaries_;
    QVariantList foundBanks_;
    std::weak_ptr<Payment> pendingFor_;
};
