// The domestic postal payment order of earlier versions: the post pays the amount out in cash to the
// beneficiary, optionally for a final beneficiary. Kept readable, printable and convertible; no longer
// exported. The base of the foreign postal kinds.
#pragma once

#include "model/Payment.h"

class PaymentMP : public Payment
{
    ZVN_RECORD_CLASS(PaymentMP, Payment)

public:
    void init() override;
    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    bool isDeprecated() const override { return true; }
    bool canBeDebitedByPostAccount() const override { return true; }

    QString benComplement() const { return benComplement_; }
    void setBenComplement(const QString& value) { benComplement_ = value; }
    QString benAdress() const override { return benAdress_; }
    // Also refills the street and house number from the line.
    void setBenAdress(const QString& value) override;
    QString benCommunications() const { return benCommunications_; }
    void setBenCommunications(const QString& value) override { benCommunications_ = value; }
    QString finalBenName() const { return finalBenName_; }
    void setFinalBenName(const QString& value) { finalBenName_ = value; }
    QString finalBenComplement() const { return finalBenComplement_; }
    void setFinalBenComplement(const QString& value) { finalBenComplement_ = value; }
    QString finalBenAdress() const { return finalBenAdress_; }
    void setFinalBenAdress(const QString& value) { finalBenAdress_ = value; }
    QString finalBenZip() const { return finalBenZip_; }
    void setFinalBenZip(const QString& value) override { finalBenZip_ = value; }
    QString finalBenCity() const { return finalBenCity_; }
    void setFinalBenCity(const QString& value) override { finalBenCity_ = value; }
    bool isHanded() const { return isHanded_; }
    void setIsHanded(bool value) override { isHanded_ = value; }

    // Cash is paid out at the address: no bank, no account.
    QString benBIC() const override { return QString(); }
    QString benClearing() const override { return QString(); }

    QList<QStringList> oneLineForPrinting() const override;
    QList<QStringList> severalLinesForPrinting() const override;
    QList<QStringList> severalLinesForPrintingForVAT() const override;
    std::optional<QStringList> communicationsLineForPrinting() const;

    // --- pain.001 ---
    QString pmtMtd() const override { return QStringLiteral("CHK"); }
    std::optional<XmlElement> cdtrAcct() override { return std::nullopt; }

protected:
    PaymentMP() = default;

private:
    QList<QStringList> linesForPrinting(bool withSerial) const;

    QString benComplement_;
    QString benAdress_;
    QString benCommunications_;
    QString finalBenName_;
    QString finalBenComplement_;
    QString finalBenAdress_;
    QString finalBenZip_;
    QString finalBenCity_;
    bool isHanded_ = false;
};
