// The domestic bank transfer of earlier versions: the red slip's beneficiary with his bank given by name,
// address and clearing number. Kept readable, printable and convertible; no longer exported. The base of the
// foreign bank kinds and of the red bank slips, which keep the bank's country in its complement line.
#pragma once

#include "model/PaymentVP.h"

class PaymentCC : public PaymentVP
{
    ZVN_RECORD_CLASS(PaymentCC, PaymentVP)

public:
    void init() override;
    QVariantMap archiveValues() const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    bool isPaymentThroughBank() const override { return true; }

    QString bankName() const override { return bankName_; }
    void setBankName(const QString& value) override { bankName_ = value; }
    QString bankComplement() const { return bankComplement_; }
    void setBankComplement(const QString& value) { bankComplement_ = value; }
    QString bankAdress() const { return bankAdress_; }
    void setBankAdress(const QString& value) { bankAdress_ = value; }
    QString bankZip() const override { return bankZip_; }
    void setBankZip(const QString& value) override { bankZip_ = value; }
    QString bankCity() const override { return bankCity_; }
    void setBankCity(const QString& value) override { bankCity_ = value; }
    QString bankStreet() const { return bankStreet_; }
    void setBankStreet(const QString& value) { bankStreet_ = value; }
    QString bankStreetNumber() const { return bankStreetNumber_; }
    void setBankStreetNumber(const QString& value) { bankStreetNumber_ = value; }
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
    QString bankName_;
    QString bankComplement_;
    QString bankAdress_;
    QString bankZip_;
    QString bankCity_;
    QString bankStreet_;
    QString bankStreetNumber_;
    mutable QString bankCountryISO_;
};
