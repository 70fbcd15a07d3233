// Red inpayment slip of a bank, in two stages: the slip's postal account is the bank's (first stage), and
// the beneficiary's account at the bank is `benAccount`. Deprecated; converts to the orange bank slip and
// back.
#pragma once

#include "model/kinds/PaymentCC.h"

class PaymentVB : public PaymentCC
{
    ZVN_RECORD_CLASS(PaymentVB, PaymentCC)

public:
    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    QString bankPostAccount() const { return bankPostAccount_; }
    void setBankPostAccount(const QString& value) override { bankPostAccount_ = value; }

    // --- pain.001 ---
    QString localInstrument() const override { return QStringLiteral("CH03"); }
    // By clearing when there is one, else the bank's name with its postal account.
    std::optional<XmlElement> cdtrAgt() override;

    QList<QStringList> severalLinesForPrinting() const override;
    QList<QStringList> severalLinesForPrintingForVAT() const override;

protected:
    PaymentVB() = default;

private:
    QString bankPostAccount_;
};
