#include "slips/SlipControllerEBCH.h"

#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "rules/AccountRules.h"
#include "rules/EzagSpecsForForeignPayments.h"
#include "rules/IBANCHFormatter.h"
#include "rules/ISOFormatter.h"
#include "rules/TextLengthFormatter.h"
#include "slips/SlipControllerCorrections.h"
#include "slips/SlipGenericController.h"

namespace {

std::shared_ptr<TextLengthFormatter> foreignCurrencyTextOfLength(int length)
{
    auto formatter = std::make_shared<TextLengthFormatter>();
    formatter->setTextLength(length);
    return formatter;
}

} // namespace

SlipControllerEBCH::SlipControllerEBCH(QObject* parent) : SlipController(parent) {}

void SlipControllerEBCH::setIdentifiersFileName()
{
    setIdentifiersFileNameSuffix(QStringLiteral("EBCH"));
}

QString SlipControllerEBCH::slipSummaryTitle() const
{
    return SlipGenericController::summaryTitleForSlipKey(QStringLiteral("EBCH"));
}

QStringList SlipControllerEBCH::chargesTitles()
{
    return {localizedMiscString(QStringLiteral("ourCost")), localizedMiscString(QStringLiteral("benCost")),
            localizedMiscString(QStringLiteral("sharedCost"))};
}

QString SlipControllerEBCH::chargesCodeForTitle(const QString& title)
{
    const qsizetype index = chargesTitles().indexOf(title);
    return index == 0 ? QStringLiteral("0") : index == 1 ? QStringLiteral("1") : QStringLiteral("2");
}

QString SlipControllerEBCH::chargesTitleForCode(const QString& code)
{
    const QStringList titles = chargesTitles();
    if (code == QLatin1String("0"))
        return titles.at(0);
    if (code == QLatin1String("1"))
        return titles.at(1);
    return titles.at(2);
}

void SlipControllerEBCH::setupFormatters()
{
    SlipController::setupFormatters();
    setFormatter(TagBenAccount, std::make_shared<IBANCHFormatter>());
    auto currency = std::make_shared<ISOFormatter>();
    currency->setAllCurrenciesIso(EzagSpecsForForeignPayments::sharedEzagSpecs().allCurrenciesISO());
    setFormatter(TagCurrency, currency);
    setFormatter(TagConversionRate, foreignCurrencyTextOfLength(12));
    setFormatter(TagReference, foreignCurrencyTextOfLength(35));
}

void SlipControllerEBCH::awakeFromNib()
{
    if (SlipControllerView* view = slipView())
        view->setPopupItems(TagBankInstructions, QString(), chargesTitles());
    SlipController::awakeFromNib();
}

void SlipControllerEBCH::updateFields()
{
    if (getRow() < 0 || !view())
        return;
    SlipController::updateFields();
    // No stored rule (a new payment) is shared charges, as the payment file reads it.
    FillGuard guard(*this);
    view()->setFieldValue(
        TagBankInstructions,
        chargesTitleForCode(objectValueForIdentifier(QStringLiteral("bankInstructions")).toString()));
}

bool SlipControllerEBCH::pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value)
{
    if (identifier == QLatin1String("bankInstructions") && view()) {
        view()->setFieldValue(TagBankInstructions, chargesTitleForCode(value.toString()));
        return true;
    }
    // A stored IBAN is compact; people read it in groups of four, as they type it. Only shown so.
    if (identifier == QLatin1String("benAccount") && view() && isValidIBAN(value.toString())) {
        view()->setFieldValue(TagBenAccount, ibanFormattedString(value.toString()));
        return true;
    }
    return SlipController::pseudoSetFieldForIdentifier(identifier, value);
}

bool SlipControllerEBCH::checkField(int tag)
{
    return tag == TagAmount ? checkAmountField(tag) : true;
}

bool SlipControllerEBCH::controlTextShouldEndEditing(int tag)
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
        case TagBenAccount: {
            const QString typed = text(tag);
            const QString compact = typed.toUpper().remove(u' ');
            if (!isSwissIBAN(compact)) {
                // Nothing is written before the sheet is answered; cancelled, the refused text stays in
                // the field as typed, unwritten.
                raiseCorrectionSheet(tag, int(ZVNFormatterCorrectionController::Kind::CorrIbanCH), QString(),
                                     QStringLiteral("slipSwissIbanRefusedMessage"), false,
                                     [this, typed](bool confirmed) {
                                         if (!confirmed)
                                             setText(TagBenAccount, typed);
                                     });
                return true;
            }
            setText(tag, ibanFormattedString(compact));
            break;
        }
        case TagCurrency:
            if (!formattedText(tag, &shown) || shown.size() != 3) {
                // Not a currency that can be paid: said, and emptied for another try.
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
