/*
 * Handles the foreign bank transfers in two layers. SlipControllerEBSWIFT regroups an IBAN and
 * puts the BIC through its formatter before SlipControllerCharges goes on with the field; a
 * refused BIC waits for its correction sheet instead. SlipControllerEB adds the bank's address and
 * a country pop-up, which shows names while the payment keeps codes, so it translates in both
 * directions and passes the remaining fields to SlipControllerEBSWIFT.
 */
#include "slips/SlipControllerEBSWIFT.h"

#include "foundation/StringExtensions.h"
#include "rules/AccountRules.h"
#include "rules/BicFormatter.h"
#include "rules/TextLengthFormatter.h"
#include "rules/ZVNISOCountries.h"
#include "slips/SlipControllerCorrections.h"

SlipControllerEBSWIFT::SlipControllerEBSWIFT(QObject* parent) : SlipControllerCharges(parent) {}

QList<SlipControllerCharges::Charge> SlipControllerEBSWIFT::chargesTable() const
{
    // The shared item has to stay last with its empty code: a new payment without a code matches
    // it directly, and a code from outside the table falls back to it.
    return {{"benCost", "CHG/BEN"}, {"ourCost", "CHG/OUR"}, {"sharedCost", ""}};
}

void SlipControllerEBSWIFT::setupFormatters()
{
    SlipControllerCharges::setupFormatters();
    setFormatter(TagBenAdress, textOfLength(35));
    setFormatter(TagBenComplement, textOfLength(35));
    setFormatter(TagCity, textOfLength(35));
    setFormatter(TagBenCommunications, textOfLength(140));
    setFormatter(TagBic, std::make_shared<BicFormatter>());
}

bool SlipControllerEBSWIFT::controlTextShouldEndEditing(int tag)
{
    if (isFilling() || (tag != TagBenAccount && tag != TagBic) || isEmptyField(tag))
        return SlipControllerCharges::controlTextShouldEndEditing(tag);
    if (SlipControllerView* view = slipView())
        view->showFieldRefusal(tag, QString());
    if (tag == TagBenAccount) {
        // An account that is no IBAN is not refused here: it goes on to the base as typed. A valid
        // one is regrouped first, so "DE89370400440532013000" becomes "DE89 3704 0044 0532 0130
        // 00".
        if (isValidIBAN(text(tag)))
            setText(tag, ibanFormattedString(text(tag).toUpper()));
        return SlipControllerCharges::controlTextShouldEndEditing(tag);
    }
    QString shown;
    if (!formattedText(tag, &shown)) {
        // Nothing is written before the sheet is answered.
        raiseCorrectionSheet(tag, int(ZVNFormatterCorrectionController::Kind::CorrBic), QString(),
                             QStringLiteral("slipBicRefusedMessage"));
        return true;
    }
    // Shows the formatter's own form of the BIC, which may differ from what was typed, before the
    // base takes the field.
    setText(tag, shown);
    return SlipControllerCharges::controlTextShouldEndEditing(tag);
}

// --- EB
// -------------------------------------------------------------------------------------------------------

SlipControllerEB::SlipControllerEB(QObject* parent) : SlipControllerEBSWIFT(parent) {}

void SlipControllerEB::setupFormatters()
{
    SlipControllerEBSWIFT::setupFormatters();
    setFormatter(TagBankCity, textOfLength(35));
    setFormatter(TagBankAdress, textOfLength(35));
    setFormatter(TagBenClearing, textOfLength(21));
}

void SlipControllerEB::awakeFromNib()
{
    if (SlipControllerView* view = slipView())
        view->setPopupItems(TagBankCountry, ZVNISOCountries::title(),
                            ZVNISOCountries::sharedZVNISOCountries().allCountries());
    SlipControllerEBSWIFT::awakeFromNib();
}

bool SlipControllerEB::pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value)
{
    if (identifier == QLatin1String("bankComplement") && view()) {
        const QString country = ZVNISOCountries::sharedZVNISOCountries().countryForIsoCode(value.toString());
        // A code without a country gives a null value rather than an empty text.
        view()->setFieldValue(TagBankCountry, country.isEmpty() ? QVariant() : QVariant(country));
        return true;
    }
    return SlipControllerEBSWIFT::pseudoSetFieldForIdentifier(identifier, value);
}

bool SlipControllerEB::controlTextShouldEndEditing(int tag)
{
    if (isFilling())
        return true;
    if (tag == TagBankCountry) {
        const QString country = text(tag);
        // The pop-up's title stands for no choice. It must be the same text that awakeFromNib gave
        // the pop-up, otherwise it would be looked up as a country. Without a code,
        // "bankComplement" is set to null.
        const QString code = country == ZVNISOCountries::title()
                                 ? QString()
                                 : ZVNISOCountries::sharedZVNISOCountries().isoCodeForCountry(country);
        setObjectValueForIdentifier(code.isEmpty() ? QVariant() : QVariant(code),
                                    QStringLiteral("bankComplement"));
        return true;
    }
    return SlipControllerEBSWIFT::controlTextShouldEndEditing(tag);
}
