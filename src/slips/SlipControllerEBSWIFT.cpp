#include "slips/SlipControllerEBSWIFT.h"

#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "rules/AccountRules.h"
#include "rules/BicFormatter.h"
#include "rules/EzagSpecsForForeignPayments.h"
#include "rules/ISOFormatter.h"
#include "rules/TextLengthFormatter.h"
#include "rules/ZVNISOCountries.h"
#include "slips/SlipGenericController.h"

namespace {

std::shared_ptr<TextLengthFormatter> foreignBankTextOfLength(int length)
{
    auto formatter = std::make_shared<TextLengthFormatter>();
    formatter->setTextLength(length);
    return formatter;
}

} // namespace

SlipControllerEBSWIFT::SlipControllerEBSWIFT(QObject* parent) : SlipController(parent) {}

void SlipControllerEBSWIFT::setIdentifiersFileName()
{
    setIdentifiersFileNameSuffix(slipKey());
}

QString SlipControllerEBSWIFT::slipSummaryTitle() const
{
    return SlipGenericController::summaryTitleForSlipKey(slipKey());
}

QStringList SlipControllerEBSWIFT::chargesTitles()
{
    return {localizedMiscString(QStringLiteral("benCost")), localizedMiscString(QStringLiteral("ourCost")),
            localizedMiscString(QStringLiteral("sharedCost"))};
}

QString SlipControllerEBSWIFT::chargesCodeForTitle(const QString& title)
{
    const qsizetype index = chargesTitles().indexOf(title);
    return index == 0   ? QStringLiteral("CHG/BEN")
           : index == 1 ? QStringLiteral("CHG/OUR")
                        : QStringLiteral("");
}

QString SlipControllerEBSWIFT::chargesTitleForCode(const QString& code)
{
    const QStringList titles = chargesTitles();
    if (code == QLatin1String("CHG/BEN"))
        return titles.at(0);
    if (code == QLatin1String("CHG/OUR"))
        return titles.at(1);
    return titles.at(2);
}

void SlipControllerEBSWIFT::setupFormatters()
{
    SlipController::setupFormatters();
    setFormatter(TagBenAdress, foreignBankTextOfLength(35));
    setFormatter(TagBenComplement, foreignBankTextOfLength(35));
    setFormatter(TagCity, foreignBankTextOfLength(35));
    setFormatter(TagBenCommunications, foreignBankTextOfLength(140));
    auto currency = std::make_shared<ISOFormatter>();
    currency->setAllCurrenciesIso(EzagSpecsForForeignPayments::sharedEzagSpecs().allCurrenciesISO());
    setFormatter(TagCurrency, currency);
    setFormatter(TagConversionRate, foreignBankTextOfLength(12));
    setFormatter(TagBic, std::make_shared<BicFormatter>());
}

void SlipControllerEBSWIFT::awakeFromNib()
{
    if (SlipControllerView* view = slipView())
        view->setPopupItems(TagBankInstructions, QString(), chargesTitles());
    SlipController::awakeFromNib();
}

void SlipControllerEBSWIFT::updateFields()
{
    if (getRow() < 0 || !view())
        return;
    SlipController::updateFields();
    // No stored text (a new payment) is shared charges, like the empty text.
    FillGuard guard(*this);
    view()->setFieldValue(
        TagBankInstructions,
        chargesTitleForCode(objectValueForIdentifier(QStringLiteral("bankInstructions")).toString()));
}

bool SlipControllerEBSWIFT::pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value)
{
    if (identifier == QLatin1String("bankInstructions") && view()) {
        view()->setFieldValue(TagBankInstructions, chargesTitleForCode(value.toString()));
        return true;
    }
    if (identifier == QLatin1String("benAccount") && view() && isValidIBAN(value.toString())) {
        view()->setFieldValue(TagBenAccount, ibanFormattedString(value.toString()));
        return true;
    }
    return SlipController::pseudoSetFieldForIdentifier(identifier, value);
}

bool SlipControllerEBSWIFT::checkField(int tag)
{
    return tag == TagAmount ? checkAmountField(tag) : true;
}

bool SlipControllerEBSWIFT::controlTextShouldEndEditing(int tag)
{
    if (isFilling())
        return true;
    if (SlipControllerView* view = slipView())
        view->showFieldRefusal(tag, QString());
    if (tag == TagBankInstructions) {
        setObjectValueForIdentifier(chargesCodeForTitle(text(tag)), QStringLiteral("bankInstructions"));
        return true;
    }
    if (!isEmptyField(tag)) {
        QString shown;
        switch (tag) {
        case TagBenAccount:
            if (isValidIBAN(text(tag)))
                setText(tag, ibanFormattedString(text(tag).toUpper()));
            break;
        case TagBic:
            if (!formattedText(tag, &shown)) {
                // Nothing is written before the sheet is answered.
                raiseCorrectionSheet(tag, int(ZVNFormatterCorrectionController::Kind::CorrBic), QString(),
                                     QStringLiteral("slipBicRefusedMessage"));
                return true;
            }
            setText(tag, shown);
            break;
        case TagCurrency:
            if (!formattedText(tag, &shown) || shown.size() != 3) {
                // Not a currency that can be paid abroad: said, and emptied for another try.
                raiseAlert(QStringLiteral("34"), {});
                setText(tag, QString());
                refuse(tag, QStringLiteral("slipCurrencyRefusedMessage"));
                return false;
            }
            setText(tag, shown.toUpper());
            break;
        default:
            break;
        }
    }
    return SlipController::controlTextShouldEndEditing(tag);
}

// --- EB
// -------------------------------------------------------------------------------------------------------

SlipControllerEB::SlipControllerEB(QObject* parent) : SlipControllerEBSWIFT(parent) {}

void SlipControllerEB::setupFormatters()
{
    SlipControllerEBSWIFT::setupFormatters();
    setFormatter(TagBankCity, foreignBankTextOfLength(35));
    setFormatter(TagBankAdress, foreignBankTextOfLength(35));
    setFormatter(TagBenClearing, foreignBankTextOfLength(21));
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
        const QString code = country == ZVNISOCountries::title()
                                 ? QString()
                                 : ZVNISOCountries::sharedZVNISOCountries().isoCodeForCountry(country);
        setObjectValueForIdentifier(code.isEmpty() ? QVariant() : QVariant(code),
                                    QStringLiteral("bankComplement"));
        return true;
    }
    return SlipControllerEBSWIFT::controlTextShouldEndEditing(tag);
}
