// Red postal inpayment slip without reference, in one stage to a postal account, in francs. Deprecated;
// still the base of the domestic bank kind and so of the foreign bank kinds, which inherit its street
// line, message and salary mapping.
#pragma once

#include "model/Payment.h"

#include <optional>

class PaymentVP : public Payment
{
    ZVN_RECORD_CLASS(PaymentVP, Payment)

public:
    void init() override;
    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    bool isDeprecated() const override { return true; }
    bool canBeDebitedByPostAccount() const override { return true; }
    bool canBeDebitedByBankAccount() const override { return true; }
    // Moves a current status between the ordinary and the salary states, announces it, sets the flag.
    void flagAsSalary(bool salary) override;
    QString dtaPaymentType() const override { return QStringLiteral("827"); }

    QString benComplement() const { return benComplement_; }
    void setBenComplement(const QString& value) { benComplement_ = value; }
    QString benAdress() const override { return benAdress_; }
    // Also refills the street and house number from the line.
    void setBenAdress(const QString& value) override;
    QString benCommunications() const { return benCommunications_; }
    void setBenCommunications(const QString& value) override { benCommunications_ = value; }

    // --- pain.001 ---
    QString localInstrument() const override { return QStringLiteral("CH02"); }
    // No creditor agent: the slip's postal account says where the money goes.
    std::optional<XmlElement> cdtrAgt() override { return std::nullopt; }
    // The message as one unstructured text; none without message.
    std::optional<XmlElement> rmtInf() override;

    // The message row of the printed lists; none without message.
    std::optional<QStringList> communicationsLineForPrinting() const;
    QList<QStringList> oneLineForPrinting() const override;
    QList<QStringList> severalLinesForPrinting() const override;
    QList<QStringList> severalLinesForPrintingForVAT() const override;

protected:
    PaymentVP() = default;

private:
    QString benComplement_;
    QString benAdress_;
    QString benCommunications_;
};
