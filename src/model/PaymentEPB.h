// Payment from a postal account to a bank account abroad, with the bank's name and address (the bank's
// country is the beneficiary's). Deprecated: read, listed, printed and converted, never exported. The
// base of the giro payment in euros and of the SEPA transfer ordered through the post.
#pragma once

#include "model/PaymentEPM.h"
#include "model/PaymentKindSupport.h"

class PaymentEPB : public PaymentEPM
{
    ZVN_RECORD_CLASS(PaymentEPB, PaymentEPM)

public:
    void init() override;
    QVariantMap archiveValues() const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    bool isDeprecated() const override { return true; }
    bool isPaymentThroughBank() const override { return true; }
    // The stored BIC (the money order answers none).
    QString benBIC() const override { return Payment::benBIC(); }

    QString bankName() const override { return bank_.name; }
    void setBankName(const QString& value) override { bank_.name = value; }
    QString bankComplement() const { return bank_.complement; }
    void setBankComplement(const QString& value) { bank_.complement = value; }
    QString bankAdress() const { return bank_.adress; }
    void setBankAdress(const QString& value) { bank_.adress = value; }
    QString bankStreet() const { return bank_.street; }
    void setBankStreet(const QString& value) { bank_.street = value; }
    QString bankStreetNumber() const { return bank_.streetNumber; }
    void setBankStreetNumber(const QString& value) { bank_.streetNumber = value; }
    QString bankZip() const override { return bank_.zip; }
    void setBankZip(const QString& value) override { bank_.zip = value; }
    QString bankCity() const override { return bank_.city; }
    void setBankCity(const QString& value) override { bank_.city = value; }

    // --- pain.001 ---
    QString pmtMtd() const override { return QStringLiteral("TRF"); }
    QString serviceLevelCode() const override;
    // By a valid BIC (stored back cleaned), else by the typed text as clearing member, else by address.
    std::optional<XmlElement> cdtrAgt() override;
    std::optional<XmlElement> cdtrAcct() override;
    std::optional<XmlElement> benPstlAdr() override;
    std::optional<XmlElement> bankPstlAdr() override;
    std::optional<XmlElement> cdtrAgtAdr();

protected:
    PaymentEPB() = default;
    QList<QStringList> detailLines() const override;
    QString institutionForPrinting() const override { return bank_.name; }

private:
    KindBankAddress bank_;
};
