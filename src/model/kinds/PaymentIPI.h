// International payment instruction of earlier versions: IBAN, a 20-character IPI reference, and the bank
// by BIC or by name and town; charges "0" to the payer, "1" to the beneficiary, "2" shared. Deprecated.
#pragma once

#include "model/kinds/PaymentEBSWIFT.h"

class PaymentIPI : public PaymentEBSWIFT
{
    ZVN_RECORD_CLASS(PaymentIPI, PaymentEBSWIFT)

public:
    void init() override;
    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    // Without the BIC the bank's town is requested too.
    QStringList requestedFields() const override;

    QString reference() const { return reference_; }
    void setReference(const QString& value) { reference_ = value; }
    // The bank is given by BIC (held in the bank-name field).
    virtual bool isSwift() const { return isSwift_; }
    void setIsSwift(bool value) { isSwift_ = value; }

    // The stored BIC cleaned; without one, the bank-name field cleaned when it holds the BIC. Stores nothing.
    QString benBIC() const override;

    // --- pain.001 ---
    QString chrgBr() override;
    std::optional<XmlElement> cdtrAgt() override;
    std::optional<XmlElement> bankPstlAdr() override;
    std::optional<XmlElement> rmtInf() override;

    QList<QStringList> severalLinesForPrinting() const override;

protected:
    PaymentIPI() = default;

private:
    QString reference_;
    bool isSwift_ = false;
};
