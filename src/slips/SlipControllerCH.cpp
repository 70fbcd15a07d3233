#include "slips/SlipControllerCH.h"

#include "foundation/StringExtensions.h"
#include "model/AllPayments.h"
#include "model/Payment.h"
#include "rules/AccountRules.h"
#include "rules/CheckSum.h"
#include "rules/ZVNClearingsManager.h"

QStringList SlipControllerCH::identifiers() const
{
    return SlipControllerCC::identifiers() + QStringList{currency()};
}

QStringList SlipControllerCH::currenciesForPopup()
{
    const QStringList first{QStringLiteral("CHF"), QStringLiteral("EUR"), QStringLiteral("USD"),
                            QStringLiteral("GBP")};
    QStringList list = first;
    for (const QString& code : isoCurrencies()) {
        if (!first.contains(code))
            list.append(code);
    }
    return list;
}

void SlipControllerCH::updateFields()
{
    view().setChoices(currency(), currenciesForPopup());
    SlipControllerCC::updateFields();
}

bool SlipControllerCH::checkField(const QString& identifier)
{
    if (isDefaultOrEmpty(identifier))
        return true;
    const QString text = view().fieldText(identifier);
    bool accepted = true;
    if (identifier == benAccount())
        accepted = isSwissNonQRIBAN(text.toUpper().remove(u' '));
    else if (identifier == amount())
        accepted = checkAmountText(text);
    if (!accepted)
        view().beep();
    return accepted;
}

bool SlipControllerCH::textShouldEndEditing(const QString& identifier)
{
    // An account that is no Swiss IBAN is not written: the correction sheet decides what the payment gets.
    if (identifier == benAccount() && !isDefaultOrEmpty(benAccount()) &&
        !CheckSum::checkIbanCH(view().fieldText(benAccount()).toUpper())) {
        dealIbanForAccountField();
        return true;
    }
    ZVNClearingFormLogic::textShouldEndEditing(identifier);
    if (identifier == benAccount())
        dealIbanForAccountField();
    else if (identifier == bankZip())
        fillTownForZip(bankZip(), bankCity());
    return true;
}

void SlipControllerCH::controlTextDidEndEditing(const QString&) {}

bool SlipControllerCH::validateField(const QString& identifier)
{
    if (identifier == currency())
        return writeValue(currency(), view().fieldText(currency()));
    return SlipControllerCC::validateField(identifier);
}

void SlipControllerCH::saveCurrency()
{
    validateField(currency());
}

void SlipControllerCH::dealIbanForAccountField()
{
    if (isDefaultOrEmpty(benAccount()))
        return;
    const QString text = view().fieldText(benAccount()).toUpper();
    const bool swiss = CheckSum::checkIbanCH(text);
    if (swiss && isSwissNonQRIBAN(QString(text).remove(u' '))) {
        const QString clearing = institutionIdOfIBAN(text);
        const QString shown = committedText(benClearing());
        view().setFieldText(benAccount(), ibanFormattedString(text));
        validateField(benAccount());
        if (clearing == shown)
            return;
        QString name, zip, city;
        bool found = false;
        const bool unique =
            directory().forUniqueClearingGetFoundClearingGetBankNameGetBankZipGetBankCityGetBic(
                clearing, &found, &name, &zip, &city, nullptr);
        view().setFieldText(benClearing(), clearing);
        validateField(benClearing());
        if (unique) {
            view().setFieldText(bankName(), name);
            validateField(bankName());
            view().setFieldText(bankZip(), zip);
            validateField(bankZip());
            view().setFieldText(bankCity(), city);
            validateField(bankCity());
        } else if (found) {
            openClearingWindowWithClearing(clearing);
        }
        return;
    }
    if (swiss) {
        // A QR-IBAN belongs on a QR-bill: the payment becomes one typed by hand, keeping its values.
        view().beep();
        view().showAlert(QStringLiteral("563a"), QStringLiteral("563b"), [this] {
            view().swapSelectedPaymentToKind(QStringLiteral("PaymentQRMANUAL"), QString());
        });
        return;
    }
    view().setMainWindowEnabled(false);
    view().openCorrectionSheet(
        ZVNClearingFormView::CorrectionSheet::IbanCH, view().fieldText(benAccount()), false,
        [this](bool confirmed, const QString& value) { correctIbanCH(confirmed, value); });
}

void SlipControllerCH::correctIbanCH(bool confirmed, const QString& correctedValue)
{
    if (confirmed && !correctedValue.isEmpty())
        view().setFieldText(benAccount(), correctedValue);
    else
        view().displayDefaultTitle(benAccount());
    view().setMainWindowEnabled(true);
    validateField(benAccount());
}

void SlipControllerCH::openClearingWindowWithClearing(const QString& clearing)
{
    if (clearing.isNull())
        return;
    SlipControllerCC::openClearingWindowWithClearing(clearing);
}

std::shared_ptr<Payment> SlipControllerCH::qrBillPaymentForPayment(const Payment& payment)
{
    auto target = AllPayments::newPaymentOfClass(QStringLiteral("PaymentQRMANUAL"));
    if (!target)
        return nullptr;
    return Payment::paymentWithAllValuesOfPaymentMappedToPayment(payment, target);
}
