// Logic of the domestic transfer to a Swiss or Liechtenstein IBAN (slip key "CH"): the typed IBAN decides
// the clearing and the bank, a QR-IBAN turns the payment into a QR-bill typed by hand, any other text opens
// the Swiss IBAN correction sheet; the currency comes from a pop-up with the usual ones first.
#pragma once

#include "slips/SlipControllerCC.h"

#include <memory>

class Payment;

class SlipControllerCH : public SlipControllerCC
{
public:
    using SlipControllerCC::SlipControllerCC;

    QStringList identifiers() const override;
    void updateFields() override;
    bool checkField(const QString& identifier) override;
    bool textShouldEndEditing(const QString& identifier) override;
    // Nothing: no post-account swap on this form.
    void controlTextDidEndEditing(const QString& identifier) override;
    bool validateField(const QString& identifier) override;
    void openClearingWindowWithClearing(const QString& clearing) override;

    void dealIbanForAccountField();
    // "CHF", "EUR", "USD", "GBP", then every other code of the "ISO" table in order.
    static QStringList currenciesForPopup();
    // The pop-up's action: the chosen currency written through the data source.
    void saveCurrency();
    // The QR-bill payment typed by hand that takes the place of `payment`, with every value both share.
    static std::shared_ptr<Payment> qrBillPaymentForPayment(const Payment& payment);

    static QString currency() { return QStringLiteral("currency"); }
    static QString amount() { return QStringLiteral("amount"); }

private:
    void correctIbanCH(bool confirmed, const QString& correctedValue);
};
