// The international payment instruction (slip key "IPI"): an IBAN, a currency code, the bank by its BIC
// (through SWIFT) or by name and town, an agreed conversion rate, a reference and the charges rule. The
// SWIFT box turns the bank field from a name into a BIC. A refused IBAN or BIC goes to its sheet before
// anything is written. The ISO 20022 form derives from it.
// Owned by the slip container, one per slip key; main thread only.
#pragma once

#include "slips/SlipControllerCharges.h"

class SlipControllerIPI : public SlipControllerCharges
{
    Q_OBJECT
public:
    enum IPITag {
        TagBankName = 9,
        TagBankCity = 14,
        TagReference = 46,
        TagIsSwift = 48,
    };

    explicit SlipControllerIPI(QObject* parent = nullptr);

    // Ours, the beneficiary's, shared, as the payment file tells them apart.
    QList<Charge> chargesTable() const override;
    QList<int> readingOrder() const override;
    bool answersRefusedText(int tag) const override
    {
        return tag == TagBenAccount || tag == TagBankName || SlipControllerCharges::answersRefusedText(tag);
    }
    bool wantsIban() const override { return true; }
    // Whether the bank is given by its BIC (the SWIFT box ticked).
    bool wantsBic() const override;

    void updateFields() override;
    bool controlTextShouldEndEditing(int tag) override;
    bool checkField(int tag) override;

    // The box's action: the interface, then the flag written through the data source; switching on also
    // empties the bank town, which a BIC makes stale.
    void saveIsSwiftField(bool isSwift);

    // A bank name without SWIFT is kept to 35 characters, as the bank's name everywhere else.
    static constexpr int bankNameLength = 35;

protected:
    QString slipKey() const override { return QStringLiteral("IPI"); }
    void setupFormatters() override;
    // The bank field's formatter and the bank town's state for a bank given by BIC or not; `focus` puts
    // the cursor into the bank field (the user's switch, not the showing of a payment).
    virtual void dealIsSwiftInterface(bool isSwift, bool focus);
    // The IBAN is stored compact, as the payment file and the other forms read it.
    QVariant valueToCommitForField(int tag, const QString& identifier) override;
    // The account or bank field refused by its rule: its sheet, nothing written before it is answered;
    // cancelled, the refused text stays in the field as typed. False when it was refused beside the field.
    bool raiseSheetForRefusedText(int tag);
    // The bank field left: a BIC when `bic` (refused onto its sheet), else a name of 35 characters at most.
    // False when the text went to its sheet.
    bool endEditingBank(bool bic);
};
