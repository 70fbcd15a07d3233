// A PDF bill whose code line or QR code could not be read: it keeps the bill in the list, with status 3,
// until the user chooses the slip type and enters the payment by hand.
#pragma once

#include "model/Payment.h"

class PaymentOCRFailed : public Payment
{
    ZVN_RECORD_CLASS(PaymentOCRFailed, Payment)

public:
    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    // The stored status is kept as set; the answer is always 3.
    std::optional<int> status() const override { return 3; }
    std::optional<int> storedStatus() const { return Payment::status(); }
    bool canBeDebitedByPostAccount() const override { return true; }
    bool canBeDebitedByBankAccount() const override { return true; }

    QString codingLine() const { return codingLine_; }
    void setCodingLine(const QString& value) { codingLine_ = value; }

protected:
    PaymentOCRFailed() = default;

private:
    QString codingLine_;
};
