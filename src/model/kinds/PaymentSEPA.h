// A euro transfer in the Single Euro Payments Area by IBAN and BIC: service level "SEPA", charges "SLEV".
// The beneficiary bank's BIC is typed in the bank field (`bankName`); the payment has no addresses of its
// own (every address field reads as blanks) and one remittance text (`reference`).
#pragma once

#include "model/Payment.h"

class PaymentSEPA : public Payment
{
    ZVN_RECORD_CLASS(PaymentSEPA, Payment)

public:
    void init() override;
    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    bool canBeDebitedByPostAccount() const override { return true; }
    bool canBeDebitedByBankAccount() const override { return true; }
    bool isPaymentThroughBank() const override { return true; }

    // Always "EUR".
    QString currency() const override { return QStringLiteral("EUR"); }
    // Stores the text; a text of more than two characters also gives the beneficiary country.
    void setBenAccount(const QString& value) override;
    bool wantsPain001ExpressHandling() const override { return false; }

    QString bankName() const override { return bankName_; }
    void setBankName(const QString& value) override { bankName_ = value; }
    QString reference() const { return reference_; }
    void setReference(const QString& value) { reference_ = value; }
    QString conversionRate() const { return conversionRate_; }
    void setConversionRate(const QString& value) { conversionRate_ = value; }

    // Blank address texts, whatever is stored.
    QString benAdress() const override { return QString(35, QLatin1Char(' ')); }
    void setBenAdress(const QString& value) override { Q_UNUSED(value); }
    QString benComplement() const { return QString(35, QLatin1Char(' ')); }
    QString bankAdress() const { return QString(35, QLatin1Char(' ')); }
    QString bankComplement() const { return QString(35, QLatin1Char(' ')); }
    QString bankCity() const override { return QString(35, QLatin1Char(' ')); }
    QString benZip() const override { return QString(10, QLatin1Char(' ')); }
    QString bankZip() const override { return QString(10, QLatin1Char(' ')); }
    QString benCity() const override { return QString(25, QLatin1Char(' ')); }

    QList<QStringList> oneLineForPrinting() const override;
    QList<QStringList> severalLinesForPrinting() const override;
    QList<QStringList> severalLinesForPrintingForVAT() const override;

    // --- pain.001 ---
    QString serviceLevelCode() const override { return QStringLiteral("SEPA"); }
    QString chrgBr() override { return QStringLiteral("SLEV"); }
    std::optional<XmlElement> cdtrAgt() override;
    std::optional<XmlElement> benPstlAdr() override;
    std::optional<XmlElement> rmtInf() override;

protected:
    PaymentSEPA() = default;

private:
    QList<QStringList> linesForPrinting(bool forVAT) const;

    QString bankName_;
    QString reference_;
    QString conversionRate_;
};
