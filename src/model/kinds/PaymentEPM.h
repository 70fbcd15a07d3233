// International postal money order: the amount is paid out to the beneficiary at his address abroad. The
// only foreign postal kind still exported; its country, currency and options (all charges to the payer,
// urgent delivery) must be allowed by the foreign postal products table for its product. The base of the
// deprecated foreign postal kinds (to a postal account, to a bank, giro in euros).
#pragma once

#include "model/kinds/PaymentMP.h"

struct EzagPaymentFacts;

class PaymentEPM : public PaymentMP
{
    ZVN_RECORD_CLASS(PaymentEPM, PaymentMP)

public:
    void init() override;
    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    bool isDeprecated() const override { return false; }
    QString defaultCurrency() const override { return QString(); }
    bool canBeDebitedByPostAccount() const override { return true; }
    bool canBeDebitedByBankAccount() const override { return false; }

    virtual bool isTaxcodeOur() const { return isTaxcodeOur_; }
    void setIsTaxcodeOur(bool value) override { isTaxcodeOur_ = value; }
    virtual bool isUrgent() const { return isUrgent_; }
    void setIsUrgent(bool value) override { isUrgent_ = value; }

    // What the products table asks of the payment.
    EzagPaymentFacts ezagFacts() const;
    // Whether the products table allows the payment's country, currency and options.
    bool areEzagSpecsValid() const;
    // Each reset first drops the foreign postal data that the products table does not allow.
    void resetPastedPayment() override;
    void resetPastedPaymentButDates() override;
    void resetPastedPaymentButDatesAndMyAccount() override;
    // Clears both options, the country and the currency (announcing the currency change), then updates
    // the status.
    void resetForeignEzagData();

    // --- pain.001 ---
    QString chrgBr() override;
    std::optional<XmlElement> cdtrAgt() override { return std::nullopt; }
    std::optional<XmlElement> rmtInf() override;

    QList<QStringList> oneLineForPrinting() const override;
    QList<QStringList> severalLinesForPrinting() const override;
    QList<QStringList> severalLinesForPrintingForVAT() const override;

protected:
    PaymentEPM() = default;
    void resetForeignEzagDataIfRefused();
    // The rows after the first: postal code and town, country, then what the kind adds.
    virtual QList<QStringList> detailLines() const;
    virtual QString institutionForPrinting() const;

private:
    bool isTaxcodeOur_ = false;
    bool isUrgent_ = false;
};
