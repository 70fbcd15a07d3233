// The domestic payment in a foreign currency (slip key "EBCH"): a Swiss or Liechtenstein IBAN (shown in
// groups of four), a currency code of the foreign product table, the agreed conversion rate, a reference
// and the charges rule. The beneficiary has no postal code or town here. An account that is no Swiss IBAN
// goes to the Swiss IBAN sheet.
// Owned by the slip container, one per slip key; main thread only.
#pragma once

#include "slips/SlipControllerCharges.h"

class SlipControllerEBCH : public SlipControllerCharges
{
    Q_OBJECT
public:
    enum EBCHTag {
        TagReference = 46,
    };

    explicit SlipControllerEBCH(QObject* parent = nullptr);

    // Ours, the beneficiary's, shared: "0" and "1" are the two the payment file tells apart, anything
    // else is shared.
    QList<Charge> chargesTable() const override;
    bool answersRefusedText(int tag) const override
    {
        return tag == TagBenAccount || SlipControllerCharges::answersRefusedText(tag);
    }
    bool controlTextShouldEndEditing(int tag) override;

protected:
    QString slipKey() const override { return QStringLiteral("EBCH"); }
    void setupFormatters() override;
};
