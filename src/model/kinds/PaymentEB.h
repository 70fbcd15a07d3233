// Transfer abroad with the beneficiary's bank given by name, street line, postal code and town, country
// (a two-letter code in the complement line) and national clearing code. Deprecated.
#pragma once

#include "model/kinds/PaymentEBSWIFT.h"

class PaymentEB : public PaymentEBSWIFT
{
    ZVN_RECORD_CLASS(PaymentEB, PaymentEBSWIFT)

public:
    // A country in the complement line other than a two-letter code is not kept.
    void initWithArchiveValues(const QVariantMap& values) override;

    // Without a stored postal code, one found in the town line (or the street line) is moved into it.
    QString bankZip() const override;
    // The two-letter code of the bank's country: known codes of three letters and country names too.
    QString bankCountryCode() const;

    // --- pain.001 ---
    std::optional<XmlElement> cdtrAgt() override;
    std::optional<XmlElement> bankPstlAdr() override;

protected:
    PaymentEB() = default;
    QString townLineInstitution() const override { return bankCity(); }
    QString complementLineInstitution() const override { return bankComplement(); }
};
