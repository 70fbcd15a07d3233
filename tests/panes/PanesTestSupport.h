// Shared helpers of the beneficiaries tests: beneficiary records of any kind with the fields a test sets
// by attribute name, and the names of a list.
#pragma once

#include "model/AllPayments.h"
#include "model/Payment.h"

#include <QStringList>
#include <QVariantMap>
#include <memory>

namespace panestest {

// A record of the kind under the list name, each given attribute set through its setter.
inline std::shared_ptr<Payment> beneficiary(const QString& kind, const QString& name,
                                            const QVariantMap& fields = {})
{
    auto payment = AllPayments::newPaymentOfClass(kind);
    Q_ASSERT(payment);
    payment->setBeneficiary(name);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const bool set = payment->setValueForKey(it.key(), it.value());
        Q_ASSERT_X(set, "panestest::beneficiary", qPrintable(kind + QLatin1Char('.') + it.key()));
    }
    return payment;
}

inline QString text(const Payment& payment, const QString& attribute)
{
    return payment.respondsToAttribute(attribute) ? payment.valueForKey(attribute).toString() : QString();
}

inline QStringList namesOf(const QList<std::shared_ptr<Payment>>& list)
{
    QStringList names;
    for (const auto& payment : list)
        names << payment->beneficiary();
    return names;
}

} // namespace panestest
