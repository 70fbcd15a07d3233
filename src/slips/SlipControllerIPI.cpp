#include "slips/SlipControllerIPI.h"

#include "rules/AccountRules.h"
#include "rules/BicFormatter.h"
#include "rules/EzagSpecsForForeignPayments.h"
#include "rules/IBANFormatter.h"
#include "rules/ISOFormatter.h"
#include "rules/TextLengthFormatter.h"

namespace {
std::unique_ptr<FieldFormatter> slipControllerIPILength(qsizetype length)
{
    auto formatter = std::make_unique<TextLengthFormatter>();
    formatter->setTextLength(length);
    return formatter;
}
} // namespace

QStringList SlipControllerIPI::identifiers() const
{
    return {benAccount(),     bankName(),  bankCity(),         currency(),
            conversionRate(), reference(), bankInstructions(), isSwift()};
}

std::unique_ptr<FieldFormatter> SlipControllerIPI::formatterForIdentifier(const QString& identifier) const
{
    if (identifier == benAccount())
        return std::make_unique<IBANFormatter>();
    if (identifier == currency()) {
        auto formatter = std::make_unique<ISOFormatter>();
        formatter->setAllCurrenciesIso(EzagSpecsForForeignPayments::sharedEzagSpecs().allCurrenciesISO());
        return formatter;
    }
    if (identifier == conversionRate())
        return slipControllerIPILength(12);
    if (identifier == reference() || identifier == bankName())
        return slipControllerIPILength(bankNameLength);
    return nullptr;
}

bool SlipControllerIPI::paymentIsSwift() const
{
    return paymentValue(isSwift()).toBool();
}

void SlipControllerIPI::updateFields()
{
    ZVNClearingFormLogic::updateFields();
    if (row() < 0)
        return;
    const bool swift = paymentIsSwift();
    view().setFieldText(isSwift(), swift ? QStringLiteral("1") : QStringLiteral("0"));
    dealIsSwiftInterface(swift);
}

void SlipControllerIPI::dealIsSwiftInterface(bool swift)
{
    if (swift) {
        view().setFormatter(bankName(), std::make_unique<BicFormatter>());
        view().displayDefaultTitle(bankCity());
        view().setFieldEnabled(bankCity(), false);
        view().focusField(bankName());
    } else {
        view().setFormatter(bankName(), slipControllerIPILength(bankNameLength));
        view().setFieldEnabled(bankCity(), isEditable());
    }
}

void SlipControllerIPI::saveIsSwiftField(bool swift)
{
    dealIsSwiftInterface(swift);
    view().setFieldText(isSwift(), swift ? QStringLiteral("1") : QStringLiteral("0"));
    writeValue(isSwift(), swift);
    if (swift)
        writeValue(bankCity(), QString());
}

void SlipControllerIPI::saveBankInstructionField(const QString& code)
{
    view().setFieldText(bankInstructions(), code);
    writeValue(bankInstructions(), code);
}

bool SlipControllerIPI::validateField(const QString& identifier)
{
    if (identifier == isSwift())
        return writeValue(isSwift(), view().fieldText(isSwift()) == QLatin1String("1"));
    return ZVNClearingFormLogic::validateField(identifier);
}

bool SlipControllerIPI::textShouldEndEditing(const QString& identifier)
{
    if (!isDefaultOrEmpty(identifier)) {
        const QString text = view().fieldText(identifier);
        if ((identifier == benAccount() && !isValidIBAN(text)) ||
            (identifier == bankName() && paymentIsSwift() && !isValidBIC(text))) {
            didFailToFormatString(identifier, text, QString());
            return false;
        }
    }
    return ZVNClearingFormLogic::textShouldEndEditing(identifier);
}

bool SlipControllerIPI::didFailToFormatString(const QString& identifier, const QString& text, const QString&)
{
    if (identifier == currency()) {
        view().showAlert(QStringLiteral("34a"), QStringLiteral("34b"), {});
        view().setFieldText(currency(), QString());
    } else if (identifier == benAccount() || identifier == bankName()) {
        raiseCorrectionSheet(identifier, text);
    }
    return false;
}

void SlipControllerIPI::raiseCorrectionSheet(const QString& identifier, const QString& text)
{
    view().setMainWindowEnabled(false);
    view().openCorrectionSheet(identifier == benAccount() ? ZVNClearingFormView::CorrectionSheet::Iban
                                                          : ZVNClearingFormView::CorrectionSheet::Bic,
                               text, false, [this, identifier](bool confirmed, const QString& value) {
                                   corrected(identifier, confirmed, value);
                               });
}

void SlipControllerIPI::corrected(const QString& identifier, bool, const QString& value)
{
    // The corrected text is committed at once: a field the user does not enter again would otherwise
    // leave the payment with the refused text.
    if (value.isEmpty())
        view().displayDefaultTitle(identifier);
    else
        view().setFieldText(identifier, value);
    view().setMainWindowEnabled(true);
    validateField(identifier);
}
