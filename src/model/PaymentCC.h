// The domestic bank transfer of earlier versions: the red slip's beneficiary with his bank given by name,
// address and clearing number. Kept readable, printable and convertible; no longer exported. The base of the
// foreign bank kinds and of the red bank slips, which keep the bank's country in its complement line.
#pragma once

#include "model/PaymentKindSupport.h"
#include "model/PaymentVP.h"

class PaymentCC : public PaymentVP
{
    ZVN_RECORD_CLASS(PaymentCC, PaymentVP)

public:
    void init() override;
    QVariantMap archiveValues() const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    bool isPaymentThroughBank() const override { return true; }

    QString bankName() const override { return bank_.name; }
    void setBankName(const QString& value) override { bank_.name = value; }
    QString bankComplement() const { return bank_.complement; }
    void setBankComplement(const QString& value) { bank_.complement = value; }
    QString bankAdress() const { return bank_.adress; }
    void setBankAdress(const QString& value) { bank_.adress = value; }
    QString bankZip() const override { return bank_.zip; }
    void setBankZip(const QString& value) override { bank_.zip = value; }
    QString bankCity() const override { return bank_.city; }
    void setBankCity(const QString& value) override { bank_.city = value; }
    QString bankStreet() const { return bank_.street; }
    void setBankStreet(const QString& value) { bank_.street = value; }
    QString bankStreetNumber() const { return bank_.streetNumber; }
    void setBankStreetNumber(const QString& value) { bank_.streetNumber = value; }
    // "CH" when empty, stored first.
    QString bankCountryISO() const override;
    void setBankCountryISO(const QString& value) override { bankCountryISO_ = value; }

    // --- pain.001 ---
    // By BIC for a Swiss or Liechtenstein IBAN, else by clearing number, else by the bank's name.
    std::optional<XmlElement> cdtrAgt() override;
    std::optional<XmlElement> cdtrAgtClr() const;
    std::optional<XmlElement> cdtrAgtAdr();
    // Splits a street line ending in a house number into the two stored fields first.
    std::optional<XmlElement> bankPstlAdr() override;
    std::optional<XmlElement> rmtInf() override;

protected:
    PaymentCC() = default;

private:
    KindBankAddress bank_;
    mutable QString bankCountryISO_;
};
