// What orders and own accounts ask of a binder's data root, which lives higher up (the binder folder): its
// own accounts by name and the indexes that follow a payment's order fields. Orders hold a non-owning
// pointer to the binder's data, which outlives every export. The defaults answer as an empty binder.
#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class MyAccount;
class Payment;

class BinderData
{
public:
    virtual ~BinderData() = default;

    // The own account filed under that name, or null.
    virtual std::shared_ptr<MyAccount> myAccountWithName(const QString& name) const
    {
        Q_UNUSED(name);
        return nullptr;
    }
    // Announces a change of an indexed attribute of the payment before it is made.
    virtual void indexPaymentWithOldValueAndNewValueForAttribute(const std::shared_ptr<Payment>& payment,
                                                                 const QVariant& oldValue,
                                                                 const QVariant& newValue,
                                                                 const QString& attribute)
    {
        Q_UNUSED(payment);
        Q_UNUSED(oldValue);
        Q_UNUSED(newValue);
        Q_UNUSED(attribute);
    }
    // Files the payment under its order's year and currency.
    virtual void addPaymentToYearsAndCurrenciesIndex(const std::shared_ptr<Payment>& payment)
    {
        Q_UNUSED(payment);
    }
};
