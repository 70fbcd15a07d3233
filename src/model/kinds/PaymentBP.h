// Orange inpayment slip with reference number, in francs, to a postal account. No longer offered for new
// payments: binders of earlier editions hold such payments, so they are read, listed, printed, copied and
// converted (to the red slip and back, see ZVNPaymentsConverter), and always have the deprecated status.
#pragma once

#include "model/Payment.h"

class PaymentBP : public Payment
{
    ZVN_RECORD_CLASS(PaymentBP, Payment)

public:
    void init() override;
    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    bool isDeprecated() const override { return true; }
    bool canBeDebitedByPostAccount() const override { return true; }
    bool canBeDebitedByBankAccount() const override { return true; }
    // Fixed codes of the former file formats, whatever is stored.
    QString dtaPaymentType() const override { return QStringLiteral("826"); }
    QString ezagPaymentType() const override { return QStringLiteral("28"); }

    QString benComplement() const { return benComplement_; }
    void setBenComplement(const QString& value) { benComplement_ = value; }
    QString benAdress() const override { return benAdress_; }
    // Also refills the street and house number from the line.
    void setBenAdress(const QString& value) override;
    QString benReference() const { return benReference_; }
    void setBenReference(const QString& value) { benReference_ = value; }

    // The reference cleaned; padded with zeros to 27 digits for an orange CHF postal account.
    QString isoFilteredReference() const;
    // The slip's postal account in its nine-digit form ("01-12345-6" -> "010123456").
    QString pain01FormattedBenAccount() const override;

    // --- pain.001 ---
    QString localInstrument() const override { return QStringLiteral("CH01"); }
    // No creditor agent: the slip's postal account says where the money goes.
    std::optional<XmlElement> cdtrAgt() override { return std::nullopt; }
    // The reference (structured), with the private reference for payments from a postal account.
    std::optional<XmlElement> rmtInf() override;

    QList<QStringList> oneLineForPrinting() const override;
    QList<QStringList> severalLinesForPrinting() const override;
    QList<QStringList> severalLinesForPrintingForVAT() const override;

protected:
    PaymentBP() = default;
    // The printed rows of an orange slip: `first`, postal code and town (in the ordinary list only when
    // known; the VAT list always has the row, for the serial), the account as given, the reference.
    QList<QStringList> referenceSlipLines(const QStringList& first, const QString& account,
                                          bool forVAT) const;

private:
    QString benComplement_;
    QString benAdress_;
    QString benReference_;
};
