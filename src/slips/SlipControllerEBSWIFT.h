// The foreign bank transfers: SlipControllerEBSWIFT names the beneficiary's bank by its BIC,
// SlipControllerEB adds the bank's clearing code and address with its country. The account is an IBAN
// (shown in groups of four) or any account text; the currency a code the foreign product table knows; the
// charges a choice of three (the beneficiary's "CHG/BEN", ours "CHG/OUR", shared: none).
//
// The BIC is kept in the payment's "bankName" (stored binders have it there).
// Owned by the slip container, one per slip key; main thread only.
#pragma once

#include "slips/SlipControllerCharges.h"

class SlipControllerEBSWIFT : public SlipControllerCharges
{
    Q_OBJECT
public:
    enum EBSWIFTTag {
        TagBic = 9,
        TagBenCommunications = 40,
        TagBenComplement = 43,
        TagBenAdress = 44,
    };

    explicit SlipControllerEBSWIFT(QObject* parent = nullptr);

    // The beneficiary's, ours, shared (stored as the empty text).
    QList<Charge> chargesTable() const override;
    bool answersRefusedText(int tag) const override
    {
        return tag == TagBic || SlipControllerCharges::answersRefusedText(tag);
    }
    bool controlTextShouldEndEditing(int tag) override;

protected:
    QString slipKey() const override { return QStringLiteral("EBSWIFT"); }
    void setupFormatters() override;
};

class SlipControllerEB : public SlipControllerEBSWIFT
{
    Q_OBJECT
public:
    enum EBTag {
        TagBankCity = 14,
        TagBenClearing = 15,
        TagBankAdress = 53,
        TagBankCountry = 54,
    };

    explicit SlipControllerEB(QObject* parent = nullptr);
    QList<int> popupTags() const override { return {TagBankInstructions, TagBankCountry}; }

    void awakeFromNib() override;
    // The bank's country is kept as its code in "bankComplement".
    bool pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value) override;
    bool controlTextShouldEndEditing(int tag) override;

protected:
    QString slipKey() const override { return QStringLiteral("EB"); }
    void setupFormatters() override;
};
