#include "slips/SlipControllerSEPA.h"

#include "rules/AccountRules.h"
#include "rules/BicFormatter.h"
#include "rules/CheckSum.h"
#include "rules/IBANInSEPAFormatter.h"
#include "rules/IbanRegistry.h"
#include "rules/TextLengthFormatter.h"

QStringList SlipControllerSEPA::identifiers() const
{
    return {benAccount(), bankName(), reference()};
}

std::unique_ptr<FieldFormatter> SlipControllerSEPA::formatterForIdentifier(const QString& identifier) const
{
    if (identifier == benAccount())
        return std::make_unique<IBANInSEPAFormatter>();
    if (identifier == bankName())
        return std::make_unique<BicFormatter>();
    if (identifier == reference()) {
        auto formatter = std::make_unique<TextLengthFormatter>();
        formatter->setTextLength(35);
        return formatter;
    }
    return nullptr;
}

bool SlipControllerSEPA::isSepaIban(const QString& text)
{
    if (!isValidIBAN(text))
        return false;
    const QString country = text.trimmed().left(2).toUpper();
    if (country == QLatin1String("CH") || country == QLatin1String("LI"))
        return false;
    return IbanRegistry::sharedIbanRegistry().isSepaCountry(country);
}

void SlipControllerSEPA::updateFields()
{
    ZVNClearingFormLogic::updateFields();
    view().setFieldText(currency(), pseudoCurrencyField());
}

bool SlipControllerSEPA::checkField(const QString& identifier)
{
    if (isDefaultOrEmpty(identifier))
        return true;
    const QString text = view().fieldText(identifier);
    bool accepted = true;
    if (identifier == bankName())
        accepted = isValidBIC(text);
    else if (identifier == benAccount())
        accepted = isSepaIban(text);
    if (!accepted)
        view().beep();
    return accepted;
}

bool SlipControllerSEPA::textShouldEndEditing(const QString& identifier)
{
    if (!isDefaultOrEmpty(identifier)) {
        const QString text = view().fieldText(identifier);
        if ((identifier == benAccount() && !isSepaIban(text)) ||
            (identifier == bankName() && !isValidBIC(text))) {
            const QString country = text.trimmed().left(2).toUpper();
            const bool swiss = identifier == benAccount() && isValidIBAN(text) &&
                               (country == QLatin1String("CH") || country == QLatin1String("LI"));
            didFailToFormatString(identifier, text,
                                  swiss ? IBANInSEPAFormatter::swissIbanDescription() : QString());
            return false;
        }
    }
    return ZVNClearingFormLogic::textShouldEndEditing(identifier);
}

bool SlipControllerSEPA::didFailToFormatString(const QString& identifier, const QString& text,
                                               const QString& errorDescription)
{
    if (identifier == benAccount() || identifier == bankName()) {
        const bool iban = identifier == benAccount();
        view().setMainWindowEnabled(false);
        view().openCorrectionSheet(iban ? ZVNClearingFormView::CorrectionSheet::IbanInSEPA
                                        : ZVNClearingFormView::CorrectionSheet::Bic,
                                   text,
                                   iban && errorDescription == IBANInSEPAFormatter::swissIbanDescription(),
                                   [this, identifier](bool confirmed, const QString& value) {
                                       corrected(identifier, confirmed, value);
                                   });
    } else if (identifier == currency()) {
        view().showAlert(QStringLiteral("34a"), QStringLiteral("34b"), {});
        view().setFieldText(identifier, QString());
    }
    return false;
}

void SlipControllerSEPA::corrected(const QString& identifier, bool confirmed, const QString& value)
{
    if (confirmed && !value.isEmpty())
        view().setFieldText(identifier, value);
    else
        view().displayDefaultTitle(identifier);
    view().setMainWindowEnabled(true);
    validateField(identifier);
}

bool SlipControllerSEPA::validateField(const QString& identifier)
{
    if (identifier == currency())
        return writeValue(currency(), pseudoCurrencyField());
    return ZVNClearingFormLogic::validateField(identifier);
}
