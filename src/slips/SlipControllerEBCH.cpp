#include "slips/SlipControllerEBCH.h"

#include "rules/AccountRules.h"
#include "rules/EzagSpecsForForeignPayments.h"
#include "rules/IBANCHFormatter.h"
#include "rules/ISOFormatter.h"
#include "rules/TextLengthFormatter.h"

QStringList SlipControllerEBCH::identifiers() const
{
    return {benAccount(), currency(), conversionRate(), reference(), bankInstructions()};
}

std::unique_ptr<FieldFormatter> SlipControllerEBCH::formatterForIdentifier(const QString& identifier) const
{
    if (identifier == benAccount())
        return std::make_unique<IBANCHFormatter>();
    if (identifier == currency()) {
        auto formatter = std::make_unique<ISOFormatter>();
        formatter->setAllCurrenciesIso(EzagSpecsForForeignPayments::sharedEzagSpecs().allCurrenciesISO());
        return formatter;
    }
    if (identifier == conversionRate() || identifier == reference()) {
        auto formatter = std::make_unique<TextLengthFormatter>();
        formatter->setTextLength(identifier == conversionRate() ? 12 : 35);
        return formatter;
    }
    return nullptr;
}

bool SlipControllerEBCH::textShouldEndEditing(const QString& identifier)
{
    if (identifier == benAccount() && !isDefaultOrEmpty(benAccount())) {
        const QString text = view().fieldText(benAccount());
        if (!isSwissIBAN(QString(text).remove(u' '))) {
            didFailToFormatString(identifier, text, QString());
            return false;
        }
    }
    return ZVNClearingFormLogic::textShouldEndEditing(identifier);
}

bool SlipControllerEBCH::didFailToFormatString(const QString& identifier, const QString& text, const QString&)
{
    if (identifier == currency()) {
        view().showAlert(QStringLiteral("34a"), QStringLiteral("34b"), {});
        view().setFieldText(currency(), QString());
    } else if (identifier == benAccount()) {
        view().setMainWindowEnabled(false);
        view().openCorrectionSheet(ZVNClearingFormView::CorrectionSheet::IbanCH, text, false,
                                   [this](bool, const QString& value) { correctIbanCH(value); });
    }
    return false;
}

void SlipControllerEBCH::correctIbanCH(const QString& correctedValue)
{
    view().setFieldText(benAccount(), correctedValue);
    view().setMainWindowEnabled(true);
    validateField(benAccount());
}

void SlipControllerEBCH::saveBankInstructionField(const QString& code)
{
    view().setFieldText(bankInstructions(), code);
    writeValue(bankInstructions(), code);
}
