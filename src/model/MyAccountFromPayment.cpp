// Own accounts made from beneficiaries: a payment of an older domestic kind becomes a domestic payment
// (PaymentCH) with the bank found by the IBAN converter, and a domestic payment becomes an own account.
// The converter is an outside service: it is asked without blocking, and the answers come back on the main
// thread.
#include "model/MyAccount.h"

#include "model/AllPayments.h"
#include "model/Payment.h"
#include "platform/MainThread.h"
#include "rules/AccountRules.h"

#include <array>

namespace {

bool isExactly(const Payment& payment, const char* className)
{
    return payment.className() == QLatin1String(className);
}

} // namespace

bool MyAccount::isPaymentVB_CC_EUROVB(const Payment& payment)
{
    return isExactly(payment, "PaymentVB") || isExactly(payment, "PaymentCC") ||
           isExactly(payment, "PaymentEUROVB");
}

std::shared_ptr<Payment>
MyAccount::paymentCHWithPaymentVB_CC_EUROVBAnswer(const Payment& payment,
                                                  const ZVNIBANConverter::Answer& answer)
{
    if (!isPaymentVB_CC_EUROVB(payment) || !answer.found())
        return nullptr;
    std::shared_ptr<Payment> converted = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"));
    if (!converted)
        return nullptr;
    static const std::array<const char*, 13> copied{
        "beneficiary",      "benName", "benCommunications", "memo",       "amount",      "currency",
        "accAccountNumber", "accText", "accAnything",       "benAccount", "benClearing", "benZip",
        "benCity"};
    for (const char* key : copied) {
        const QString name = QString::fromLatin1(key);
        converted->setValueForKey(name, payment.valueForKey(name));
    }
    // The bank as the converter found it; its IBAN, clearing, street and message are not used here.
    const std::pair<const char*, QString> bank[] = {{"benBIC", answer.bic},
                                                    {"bankName", answer.bankName},
                                                    {"bankZip", answer.bankZip},
                                                    {"bankCity", answer.bankCity},
                                                    {"bankCountryISO", answer.bankCountryISO}};
    for (const auto& [key, value] : bank)
        converted->setValueForKey(QString::fromLatin1(key), value);
    return converted;
}

void MyAccount::paymentCHWithPaymentVB_CC_EUROVB(const std::shared_ptr<Payment>& payment,
                                                 std::function<void(std::shared_ptr<Payment>)> completion,
                                                 const ZVNIBANConverter::Service& service)
{
    if (!payment || !isPaymentVB_CC_EUROVB(*payment)) {
        // Answered later like every other outcome, so callers see one way of being answered.
        MainThread::post([completion] { completion(nullptr); });
        return;
    }
    ZVNIBANConverter::lookUp(
        payment->benAccount(), payment->benClearing(),
        [payment, completion](const ZVNIBANConverter::Answer& answer) {
            completion(paymentCHWithPaymentVB_CC_EUROVBAnswer(*payment, answer));
        },
        service);
}

std::shared_ptr<MyAccount> MyAccount::myAccountFromPaymentCHIban(const Payment& paymentCH,
                                                                 const QString& iban)
{
    if (!isExactly(paymentCH, "PaymentCH"))
        return nullptr;
    std::shared_ptr<MyAccount> account = create();
    account->setMyCurrency(paymentCH.currency() == QLatin1String("EUR") ? QStringLiteral("EUR")
                                                                        : QStringLiteral("CHF"));
    account->setMyAccountName(paymentCH.beneficiary());
    account->setMyZip(paymentCH.benZip());
    account->setMyCity(paymentCH.benCity());
    account->setMyAccount(paymentCH.benAccount());
    account->setMyClearing(paymentCH.benClearing());
    account->setMyIBAN(isSwissIBAN(paymentCH.benAccount()) ? paymentCH.benAccount() : iban);
    account->setMyBankNameShortUserDefined(account->myBankShortComputed());
    return account;
}

void MyAccount::myAccountFromPayment(const std::shared_ptr<Payment>& payment,
                                     std::function<void(std::shared_ptr<MyAccount>)> completion,
                                     const ZVNIBANConverter::Service& service)
{
    if (payment && isExactly(*payment, "PaymentCH")) {
        ZVNIBANConverter::sixIBANForAccountClearing(
            payment->benAccount(), payment->benClearing(),
            [payment, completion](const QString& iban) {
                completion(myAccountFromPaymentCHIban(*payment, iban));
            },
            service);
        return;
    }
    if (!payment || !isPaymentVB_CC_EUROVB(*payment)) {
        MainThread::post([completion] { completion(nullptr); });
        return;
    }
    // One question for both steps: the converter's answer holds the IBAN of this account and clearing.
    ZVNIBANConverter::lookUp(
        payment->benAccount(), payment->benClearing(),
        [payment, completion](const ZVNIBANConverter::Answer& answer) {
            const std::shared_ptr<Payment> converted =
                paymentCHWithPaymentVB_CC_EUROVBAnswer(*payment, answer);
            completion(converted ? myAccountFromPaymentCHIban(*converted,
                                                              ZVNIBANConverter::normalizedIBAN(answer.iban))
                                 : nullptr);
        },
        service);
}
