// The domestic payment in a foreign currency (slip key "EBCH"): a Swiss or Liechtenstein IBAN (shown in
// groups of four), a currency code of the foreign product table, the agreed conversion rate, a reference
// and the charges rule. It stands on the common form alone: the beneficiary has no postal code or town here.
// An account that is no Swiss IBAN goes to the Swiss IBAN sheet; a currency the table lacks is said in an
// alert and emptied.
// Owned by the slip container, one per slip key; main thread only.
#pragma once

#include "slips/SlipController.h"

class SlipControllerEBCH : public SlipController
{
    Q_OBJECT
public:
    enum EBCHTag {
        TagBenAccount = 11,
        TagConversionRate = 45,
        TagReference = 46,
        TagBankInstructions = 47,
        TagCurrency = 125,
    };

    explicit SlipControllerEBCH(QObject* parent = nullptr);

    void setIdentifiersFileName() override;
    QString nibName() const override { return QStringLiteral("SlipEBCH"); }
    QString slipBackgroundImageName() const override { return QStringLiteral("FondsBulletinBlanc5"); }
    QString defaultTextTableSuffix() const override { return QStringLiteral("EBCH"); }
    QString slipSummaryTitle() const override;
    int benAccountField() const override { return TagBenAccount; }
    QList<int> townTags() const override { return {}; }
    QList<int> popupTags() const override { return {TagBankInstructions}; }
    bool answersRefusedText(int tag) const override { return tag == TagBenAccount || tag == TagCurrency; }

    void updateFields() override;
    void awakeFromNib() override;
    bool pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value) override;
    bool controlTextShouldEndEditing(int tag) override;
    bool checkField(int tag) override;

    // The charges pop-up's titles (ours, the beneficiary's, shared) and the code each stores: "0" and "1"
    // are the two the payment file tells apart, anything else is shared.
    static QStringList chargesTitles();
    static QString chargesCodeForTitle(const QString& title);
    static QString chargesTitleForCode(const QString& code);

protected:
    void setupFormatters() override;
};
