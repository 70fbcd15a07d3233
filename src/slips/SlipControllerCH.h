// The domestic transfer to a Swiss or Liechtenstein IBAN (slip key "CH"): the typed IBAN decides the
// clearing and the bank, a QR-IBAN turns the payment into a QR-bill typed by hand (in one undo step), any
// other text opens the Swiss IBAN correction sheet before anything is written; the currency comes from a
// pop-up with the usual ones first.
// Owned by the slip container, one per slip key; main thread only.
#pragma once

#include "slips/SlipControllerCC.h"

#include <memory>

class Payment;

class SlipControllerCH : public SlipControllerCC
{
    Q_OBJECT
public:
    enum CHTag {
        TagCurrency = 125,
    };

    explicit SlipControllerCH(QObject* parent = nullptr);

    QList<int> popupTags() const override { return {TagCurrency}; }
    QList<int> readingOrder() const override;
    bool answersRefusedText(int tag) const override { return tag == TagBenAccount; }
    void awakeFromNib() override;
    bool checkField(int tag) override;
    bool controlTextShouldEndEditing(int tag) override;
    void openClearingWindowWithClearing(const QString& clearing) override;

    // "CHF", "EUR", "USD", "GBP", then every other code of the "ISO" table in order.
    static QStringList currenciesForPopup();
    // The three-letter currency codes of the "ISO" table, once each, sorted.
    static QStringList isoCurrencies();
    // The QR-bill payment typed by hand that takes the place of `payment`, with every value both share.
    static std::shared_ptr<Payment> qrBillPaymentForPayment(const Payment& payment);

protected:
    QString slipKey() const override { return QStringLiteral("CH"); }

private:
    // The account left: a Swiss IBAN fills clearing and bank, a QR-IBAN changes the kind, anything else
    // goes to its sheet. False when it was refused beside the field (no sheets).
    bool dealIbanForAccountField();
};
