// Payment from a postal account to a bank account abroad, with the bank's name and address (the bank's
// country is the beneficiary's). Deprecated: read, listed, printed and converted, never exported. The
// base of the giro payment in euros and of the SEPA transfer ordered through the post.
#pragma once

#include "model/kinds/PaymentEPM.h"
#include "model/kinds/PaymentKindSupport.h"

class PaymentEPB : public PaymentEPM
{
    ZVN_RECORD_CLASS(PaymentEPB, PaymentEPM)

public:
    void init() override;
    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    bool isDeprecated() const override { return true; }
    bool isPaymentThroughBank() const override { return true; }
    // The stored BIC (the money order answers none).
    QString benBIC() const override { return Payment::benBIC(); }

    ZVN_BANK_ADDRESS_ACCESSORS(bank_)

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
