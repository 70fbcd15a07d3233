// What the forms of a transfer in a foreign currency share (the foreign bank transfers, the domestic
// payment in a foreign currency): the charges pop-up, whose items and stored codes each form gives as its
// charges table; the currency code field, refused with alert 34 when the foreign product table lacks it; an
// account that is an IBAN shown in groups of four. Never shown itself; one per slip key like every form.
// Main thread only.
#pragma once

#include "slips/SlipController.h"

#include <QList>

class TextLengthFormatter;

class SlipControllerCharges : public SlipController
{
    Q_OBJECT
public:
    enum ChargesTag {
        TagBenAccount = 11,
        TagConversionRate = 45,
        TagBankInstructions = 47,
        TagCurrency = 125,
    };

    // One item of the charges pop-up: its title's key in the misc strings table and the code it stores.
    struct Charge
    {
        const char* titleKey;
        const char* code;
    };

    explicit SlipControllerCharges(QObject* parent = nullptr);

    // The pop-up's items in their order. The last one is also what a stored code outside the table (none,
    // for a new payment) shows.
    virtual QList<Charge> chargesTable() const = 0;
    QStringList chargesTitles() const;
    QString chargesCodeForTitle(const QString& title) const;
    QString chargesTitleForCode(const QString& code) const;

    void setIdentifiersFileName() override;
    QString nibName() const override { return QStringLiteral("Slip") + slipKey(); }
    QString slipBackgroundImageName() const override { return QStringLiteral("FondsBulletinBlanc5"); }
    QString defaultTextTableSuffix() const override { return slipKey(); }
    QString slipSummaryTitle() const override;
    int benAccountField() const override { return TagBenAccount; }
    QList<int> townTags() const override { return {}; }
    QList<int> popupTags() const override { return {TagBankInstructions}; }
    bool answersRefusedText(int tag) const override { return tag == TagCurrency; }

    void awakeFromNib() override;
    void updateFields() override;
    bool pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value) override;
    // The charges choice is written at once; a currency the table lacks is said, emptied and keeps the
    // focus.
    bool controlTextShouldEndEditing(int tag) override;
    bool checkField(int tag) override;

protected:
    // The slip key of the form: its maps', default texts' and view's name.
    virtual QString slipKey() const = 0;
    void setupFormatters() override;
};
