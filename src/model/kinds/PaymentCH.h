// A domestic payment to an IBAN or account at a Swiss bank, in francs or another currency; the bank is
// named with its postal code, town and country. The live kind for domestic transfers without a slip, and
// the base of the foreign IBAN kind.
#pragma once

#include "model/Payment.h"
#include "model/kinds/PaymentKindSupport.h"

class PaymentCH : public Payment
{
    ZVN_RECORD_CLASS(PaymentCH, Payment)

public:
    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    bool canBeDebitedByPostAccount() const override { return true; }
    bool canBeDebitedByBankAccount() const override { return true; }
    bool isPaymentThroughBank() const override { return true; }
    void flagAsSalary(bool salary) override;
    bool currencyIsCHF() const { return currency() == QLatin1String("CHF"); }

    QString benCommunications() const { return benCommunications_; }
    void setBenCommunications(const QString& value) override { benCommunications_ = value; }
    ZVN_BANK_PLACE_ACCESSORS(bank_)
    // "CH" when empty, stored first.
    QString bankCountryISO() const override;
    void setBankCountryISO(const QString& value) override { bankCountryISO_ = value; }

    // --- pain.001 ---
    // By BIC for a Swiss or Liechtenstein IBAN when a BIC is known, else by clearing number.
    std::optional<XmlElement> cdtrAgt() override;
    // CdtrAgt/FinInstnId/ClrSysMmbId with ClrSysId/Cd "CHBCC" and the clearing; none without clearing.
    std::optional<XmlElement> cdtrAgtClr() const;
    std::optional<XmlElement> rmtInf() override;

    // --- Printing ---
    QList<QStringList> oneLineForPrinting() const override;
    QList<QStringList> severalLinesForPrinting() const override;
    QList<QStringList> severalLinesForPrintingForVAT() const override;
    std::optional<QStringList> communicationsLineForPrinting() const;

protected:
    PaymentCH() = default;
    QString storedBankCountryISO() const { return bankCountryISO_; }
    QList<QStringList> linesForPrinting(bool forVAT) const;

private:
    KindBankPlace bank_;
    QString benCommunications_;
    mutable QString bankCountryISO_;
};
