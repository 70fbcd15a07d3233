// The foreign bank transfers: SlipControllerEBSWIFT names the beneficiary's bank by its BIC,
// SlipControllerEB adds the bank's clearing code and address with its country. The account is an IBAN
// (shown in groups of four) or any account text; the currency a code the foreign product table knows; the
// charges a choice of three (the beneficiary's "CHG/BEN", ours "CHG/OUR", shared: none).
//
// The BIC is kept in the payment's "bankName" (stored binders have it there).
// Owned by the slip container, one per slip key; main thread only.
#pragma once

#include "slips/SlipController.h"

class SlipControllerEBSWIFT : public SlipController
{
    Q_OBJECT
public:
    enum EBSWIFTTag {
        TagBic = 9,
        TagBenAccount = 11,
        TagBenCommunications = 40,
        TagBenComplement = 43,
        TagBenAdress = 44,
        TagConversionRate = 45,
        TagBankInstructions = 47,
        TagCurrency = 125,
    };

    explicit SlipControllerEBSWIFT(QObject* parent = nullptr);

    void setIdentifiersFileName() override;
    QString nibName() const override { return QStringLiteral("Slip") + slipKey(); }
    QString slipBackgroundImageName() const override { return QStringLiteral("FondsBulletinBlanc5"); }
    QString defaultTextTableSuffix() const override { return slipKey(); }
    QString slipSummaryTitle() const override;
    int benAccountField() const override { return TagBenAccount; }
    QList<int> townTags() const override { return {}; }
    QList<int> popupTags() const override { return {TagBankInstructions}; }
    bool answersRefusedText(int tag) const override { return tag == TagBic || tag == TagCurrency; }

    void updateFields() override;
    void awakeFromNib() override;
    bool pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value) override;
    bool controlTextShouldEndEditing(int tag) override;
    bool checkField(int tag) override;

    // The charges pop-up's titles, and the stored text of each ("CHG/BEN", "CHG/OUR", "").
    static QStringList chargesTitles();
    static QString chargesCodeForTitle(const QString& title);
    static QString chargesTitleForCode(const QString& code);

protected:
    virtual QString slipKey() const { return QStringLiteral("EBSWIFT"); }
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
