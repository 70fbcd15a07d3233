// Payment from a postal account to a bank account abroad, with the bank's name and address (the bank's
// country is the beneficiary's). Deprecated: read, listed, printed and converted, never exported. The
// base of the giro payment in euros and of the SEPA transfer ordered through the post.
#pragma once

#include "model/PaymentEPM.h"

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

    QString bankName() const override { return bankName_; }
    void setBankName(const QString& value) override { bankName_ = value; }
    QString bankComplement() const { return bankComplement_; }
    void setBankComplement(const QString& value) { bankComplement_ = value; }
    QString bankAdress() const { return bankAdress_; }
    void setBankAdress(const QString& value) { bankAdress_ = value; }
    QString bankStreet() const { return bankStreet_; }
    void setBankStreet(const QString& value) { bankStreet_ = value; }
    QString bankStreetNumber() const { return bankStreetNumber_; }
    void setBankStreetNumber(const QString& value) { bankStreetNumber_ = value; }
    QString bankZip() const override { return bankZip_; }
    void setBankZip(const QString& value) override { bankZip_ = value; }
    QString bankCity() const override { return bankCity_; }
    void setBankCity(const QString& value) override { bankCity_ = value; }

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
    QString institutionForPrinting() const override { return bankName_; }

private:
    QString bankName_;
    QString bankComplement_;
    QString bankAdress_;
    QString bankStreet_;
    QString bankStreetNumber_;
    QString bankZip_;
    QString bankCity_;
};
