// A transfer to a beneficiary in any country and currency. The account is an IBAN or a plain account
// number (`isIban`), the bank is named by its BIC or by name and address (`isBic`); the user chooses who
// bears the charges (`bankInstructions`: "SHAR", "DEBT" or "CRED").
#pragma once

#include "model/kinds/PaymentCH.h"

class PaymentISO : public PaymentCH
{
public:
    // The record-class declarations, written out because the attribute table follows the two flags: its
    // requested fields are those of the way account and bank are given.
    QString className() const override { return QStringLiteral("PaymentISO"); }
    static std::shared_ptr<Entry> classBlankInstance() { return std::shared_ptr<Entry>(new PaymentISO()); }
    std::shared_ptr<Entry> newBlankInstance() const override { return classBlankInstance(); }
    static std::shared_ptr<ArchiveObject> classArchiveInstance() { return classBlankInstance(); }
    ArchiveClassSet::Factory archiveFactory() const override { return &PaymentISO::classArchiveInstance; }
    static QStringList staticArchiveClassChain()
    {
        return QStringList{QStringLiteral("PaymentISO")} + PaymentCH::staticArchiveClassChain();
    }
    QStringList archiveClassChain() const override { return staticArchiveClassChain(); }
    const AttributeTable& attributeTable() const override;
    // The table of a payment with both flags set (bank by BIC).
    static const AttributeTable& classAttributeTable();

    void init() override;
    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    QString conversionRate() const { return conversionRate_; }
    void setConversionRate(const QString& value) { conversionRate_ = value; }
    // "SHAR" when none is stored, stored first.
    QString bankInstructions() const;
    void setBankInstructions(const QString& value) { bankInstructions_ = value; }
    bool isIban() const { return isIban_; }
    void setIsIban(bool value) { isIban_ = value; }
    bool isBic() const { return isBic_; }
    void setIsBic(bool value) { isBic_ = value; }

    // The stored country, without the domestic default.
    QString bankCountryISO() const override { return storedBankCountryISO(); }
    void checkPastedPaymentsIntegrity() override;
    QList<QStringList> oneLineForPrinting() const override;
    QList<QStringList> severalLinesForPrinting() const override;
    QList<QStringList> severalLinesForPrintingForVAT() const override;

    // --- pain.001 ---
    QString chrgBr() override { return bankInstructions(); }
    std::optional<XmlElement> cdtrAgt() override;
    std::optional<XmlElement> cdtrAgtAdr();
    std::optional<XmlElement> benPstlAdr() override;
    std::optional<XmlElement> bankPstlAdr() override;
    std::optional<XmlElement> rmtInf() override;

protected:
    friend class Entry;
    PaymentISO() = default;

private:
    QList<QStringList> linesForPrinting(bool forVAT) const;

    QString conversionRate_;
    mutable QString bankInstructions_;
    bool isIban_ = false;
    bool isBic_ = false;
};
