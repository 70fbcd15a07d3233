// A domestic payment to an IBAN or account at a Swiss bank, in francs or another currency; the bank is
// named with its postal code, town and country. The live kind for domestic transfers without a slip, and
// the base of the foreign IBAN kind.
#pragma once

#include "model/Payment.h"

class PaymentCH : public Payment
{
    ZVN_RECORD_CLASS(PaymentCH, Payment)

public:
    QVariantMap archiveValues() const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    bool canBeDebitedByPostAccount() const override { return true; }
    bool canBeDebitedByBankAccount() const override { return true; }
    bool isPaymentThroughBank() const override { return true; }
    void flagAsSalary(bool salary) override;
    bool currencyIsCHF() const { return currency() == QLatin1String("CHF"); }

    QString benCommunications() const { return benCommunications_; }
    void setBenCommunications(const QString& value) override { benCommunications_ = value; }
    QString bankName() const override { return bankName_; }
    void setBankName(const QString& value) override { bankName_ = value; }
    QString bankZip() const override { return bankZip_; }
    void setBankZip(const QString& value) override { bankZip_ = value; }
    QString bankCity() const override { return bankCity_; }
    void setBankCity(const QString& value) override { bankCity_ = value; }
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
    std::optional<QStringList> communicationsLineForPrinting() const;

protected:
    PaymentCH() = default;
    QString storedBankCountryISO() const { return bankCountryISO_; }

private:
    QString benCommunications_;
    QString bankName_;
    QString bankZip_;
    QString bankCity_;
    mutable QString bankCountryISO_;
};
