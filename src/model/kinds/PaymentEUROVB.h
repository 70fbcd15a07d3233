// Red slip of a bank in a currency chosen on its form (francs or a foreign currency). Deprecated; cannot
// be debited to a bank account.
#pragma once

#include "model/kinds/PaymentVB.h"

class PaymentEUROVB : public PaymentVB
{
    ZVN_RECORD_CLASS(PaymentEUROVB, PaymentVB)

public:
    bool canBeDebitedByBankAccount() const override { return false; }

    // --- pain.001 ---
    QString localInstrument() const override { return QString(); }
    // By BIC for a Swiss IBAN whose BIC is known; else by clearing, bank name and address.
    std::optional<XmlElement> cdtrAgt() override;
    std::optional<XmlElement> cdtrAgtClrAndAdress();
    // The bank's postal code and town, then "CH"; none without town.
    static std::optional<XmlElement> bankPstlAdrWithBankZipBankCity(const QString& zip, const QString& city);

    QList<QStringList> oneLineForPrinting() const override;
    QList<QStringList> severalLinesForPrinting() const override;

protected:
    PaymentEUROVB() = default;
};
