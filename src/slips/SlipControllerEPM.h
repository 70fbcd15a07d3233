// The foreign postal forms, one product each of the foreign postal product table: SlipControllerEPM (money
// order paid out abroad), SlipControllerEPP (to a post account abroad), SlipControllerEPB (to a bank
// account abroad, with the bank's BIC and address) and SlipControllerGIP (the international giro: an IBAN
// of a country the product serves). Which countries, currencies and option flags a product allows is the
// table's (EzagSpecsForForeignPayments): the country pop-up offers the product's countries for the kind of
// debit account, the currency pop-up the country's currencies, and the two check boxes (all charges paid
// by the payer, urgent) follow the rows of the chosen currency.
//
// Showing a payment writes nothing into it: its flags are shown as stored, and only the user's choice of a
// country or currency stores what the table then forces.
// Owned by the slip container, one per slip key; main thread only.
#pragma once

#include "slips/SlipControllerVAbstract.h"

class EzagSpecsForForeignPayments;
struct EzagRow;

class SlipControllerEPM : public SlipControllerVAbstract
{
    Q_OBJECT
public:
    enum EPMTag {
        TagBenCountryISO = 49,
        TagIsTaxcodeOur = 55,
        TagIsUrgent = 56,
        TagCurrency = 125,
    };

    explicit SlipControllerEPM(QObject* parent = nullptr);
    QList<int> popupTags() const override { return {TagBenCountryISO, TagCurrency}; }

    // The table the form asks (the shared one unless a test gives another; it must outlive the form).
    void setEzagSpecs(const EzagSpecsForForeignPayments* specs) { specs_ = specs; }
    const EzagSpecsForForeignPayments& ezagSpecs() const;

    void setIdentifiersFileName() override;
    QString nibName() const override { return QStringLiteral("Slip") + slipKey(); }
    virtual QString productKey() const { return QStringLiteral("epm"); }
    // "swiss" when the payment's debit account is in francs (or has no currency), else "foreign".
    QString typeKey() const;

    void updateFields() override;
    bool pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value) override;
    bool controlTextShouldEndEditing(int tag) override;
    void setAllFieldsEnabled(bool enabled) override;

    // The pop-ups' actions: the payment takes the country (and loses its currency), or the currency and
    // the flags its rows force.
    void countryWasChosen();
    void currencyWasChosen();
    // The countries the pop-up offers now.
    const QStringList& countryNames() const { return countryNames_; }
    static QString currencyPopupTitle();

protected:
    QString slipKey() const override { return QStringLiteral("EPM"); }
    void setupFormatters() override;
    QString selectedCountryCode() const;
    QString selectedCurrency() const;
    // The rows of the product, type, country and currency shown; none when the table has none.
    QList<EzagRow> rowsForShownCurrency() const;

private:
    void populateCountryPopup();
    void populateCurrencyPopup(const QString& countryCode);
    // Enables each box by the rows; `store`: a flag the rows force is set in the box and in the payment.
    void setupCheckBoxes(const QList<EzagRow>& rows, bool store);
    void writeFlag(int tag, bool value);

    const EzagSpecsForForeignPayments* specs_ = nullptr;
    QStringList countryNames_;
    QString countriesTypeKey_;
};

class SlipControllerEPP : public SlipControllerEPM
{
    Q_OBJECT
public:
    explicit SlipControllerEPP(QObject* parent = nullptr);
    QString productKey() const override { return QStringLiteral("epp"); }

protected:
    QString slipKey() const override { return QStringLiteral("EPP"); }
};

class SlipControllerEPB : public SlipControllerEPP
{
    Q_OBJECT
public:
    enum EPBTag {
        TagBankName = 9,
        TagBankZip = 10,
        TagBankCity = 14,
        TagBenBIC = 15,
        TagBankAdress = 53,
    };

    explicit SlipControllerEPB(QObject* parent = nullptr);
    QString productKey() const override { return QStringLiteral("epb"); }
    bool wantsBic() const override { return true; }

    bool controlTextShouldEndEditing(int tag) override;
    // Whether the code is a country of the SEPA scheme ("SEPACountriesISO").
    static bool isCountryInSEPA(const QString& code);
    // A payment in euros to a SEPA country is a SEPA payment: the alert says so and the currency goes.
    // An invalid BIC, to any country, is announced and then corrected on its sheet (after the SEPA alert
    // when both apply); the payment gets it only from the sheet.
    void checkBicForCountryAndCurrency(const QString& bic);

    // Who answers a BIC left in its field: this form, against the country and currency chosen (above), or
    // a form that checks it on its own correction sheet and never asks about SEPA.
    enum class BicCheck { ForCountryAndCurrency, OnOwnSheet };
    virtual BicCheck bicCheck() const { return BicCheck::ForCountryAndCurrency; }

protected:
    QString slipKey() const override { return QStringLiteral("EPB"); }
    void setupFormatters() override;
};

class SlipControllerGIP : public SlipControllerEPB
{
    Q_OBJECT
public:
    enum GIPTag {
        TagBenCountry = 57,
    };

    explicit SlipControllerGIP(QObject* parent = nullptr);
    QString productKey() const override { return QStringLiteral("gip"); }
    bool wantsIban() const override { return true; }

    void updateFields() override;
    bool controlTextShouldEndEditing(int tag) override;
    bool validateField(int tag) override;
    bool isTagReadOnly(int tag) const override { return tag == TagBenCountry; }
    bool answersRefusedText(int tag) const override { return tag == TagBenAccount || tag == TagBenBIC; }
    bool checkField(int tag) override;
    // The giro's BIC has its own sheet, and a giro is in euros by nature: no SEPA question.
    BicCheck bicCheck() const override { return BicCheck::OnOwnSheet; }
    // A text the giro's rule refused is a valid IBAN refused only for its country.
    static bool isGipErrorWithIban(const QString& text);

protected:
    QString slipKey() const override { return QStringLiteral("GIP"); }
    void setupFormatters() override;
    bool takesCorrectedText(int tag) override;

private:
    void displayCountryWithIban(const QString& iban);
    // The account's or BIC's sheet over the field's refused text.
    void raiseSheetForRefusedText(int tag);
};
