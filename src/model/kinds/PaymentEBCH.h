// Payment in a foreign currency to a bank in Switzerland, the bank found from BIC, clearing or IBAN.
// Deprecated; it answers no bank name and no bank town, whatever its archive held.
#pragma once

#include "model/kinds/PaymentIPI.h"

class PaymentEBCH : public PaymentIPI
{
    ZVN_RECORD_CLASS(PaymentEBCH, PaymentIPI)

public:
    QStringList requestedFields() const override;
    QString bankName() const override { return QString(); }
    QString bankCity() const override { return QString(); }
    bool isSwift() const override { return false; }

    std::optional<XmlElement> cdtrAgt() override { return cdtrAgtBIC(); }

protected:
    PaymentEBCH() = default;
};
