// The domestic bank transfer of earlier versions: the red slip's beneficiary with his bank given by name,
// address and clearing number. Kept readable, printable and convertible; no longer exported. The base of the
// foreign bank kinds and of the red bank slips, which keep the bank's country in its complement line.
#pragma once

#include "model/kinds/PaymentKindSupport.h"
#include "model/kinds/PaymentVP.h"

class PaymentCC : public PaymentVP
{
    ZVN_RECORD_CLASS(PaymentCC, PaymentVP)

public:
    void init() override;
    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    bool isPaymentThroughBank() const override { return true; }

    ZVN_BANK_ADDRESS_ACCESSORS(bank_)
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
