// Transfer abroad from the slip forms of earlier versions, the beneficiary's bank given by its BIC (or a
// bank name in the same field) and the charges chosen as SWIFT charge codes. Deprecated: read, listed,
// printed and converted, never exported. The base of the other foreign bank kinds.
#pragma once

#include "model/kinds/PaymentCC.h"

class PaymentEBSWIFT : public PaymentCC
{
    ZVN_RECORD_CLASS(PaymentEBSWIFT, PaymentCC)

public:
    void init() override;
    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    QString defaultCurrency() const override { return QString(); }
    void flagAsSalary(bool salary) override { Q_UNUSED(salary); }
    bool canBeDebitedByPostAccount() const override { return false; }
    bool canBeDebitedByBankAccount() const override { return true; }

    QString conversionRate() const { return conversionRate_; }
    void setConversionRate(const QString& value) { conversionRate_ = value; }
    // "CHG/OUR" all charges to the payer, "CHG/BEN" all to the beneficiary, anything else shared.
    QString bankInstructions() const { return bankInstructions_; }
    void setBankInstructions(const QString& value) { bankInstructions_ = value; }

    // Without a stored postal code, one found at the start of the town line is moved into it.
    QString benZip() const override;
    // Without a stored BIC, the bank-name field is taken as the BIC (and stored).
    QString benBIC() const override;
    QString bicAsBankName() const override;

    // --- pain.001 ---
    QString chrgBr() override;
    std::optional<XmlElement> cdtrAgt() override;
    std::optional<XmlElement> benPstlAdr() override;

    QList<QStringList> oneLineForPrinting() const override;
    QList<QStringList> severalLinesForPrinting() const override;
    QList<QStringList> severalLinesForPrintingForVAT() const override;

protected:
    PaymentEBSWIFT() = default;
    // The third column of the town and complement lines.
    virtual QString townLineInstitution() const { return QString(); }
    virtual QString complementLineInstitution() const { return QString(); }

private:
    QString conversionRate_;
    QString bankInstructions_;
};
