// Changes the kind of a payment when the postal account typed into its slip form belongs to another slip:
// accounts for slips without reference go with the red slips, prefix "01" with the orange franc slips,
// prefix "03" with the orange euro slip. Moves between the red and orange postal kinds (VP, BP, EUROREF)
// and between the red and orange bank kinds (VB, BB), copying the fields both kinds share. Made by the slip
// form for one conversion, asked once, then discarded.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class Payment;

class ZVNPaymentsConverter
{
public:
    // initWithPayment:postAccount:
    ZVNPaymentsConverter(std::shared_ptr<Payment> payment, const QString& postAccount);

    // The payment of the kind that fits the refused account, or the source itself when no conversion
    // applies (never null for a source).
    std::shared_ptr<Payment> convertedPayment() const;
    // The class name of the kind that fits the refused account; null when none does.
    QString targetType() const;
    // The name of the conversion between two kinds ("PaymentVP2PaymentBP").
    static QString selectorForSourceTypeTargetType(const QString& sourceType, const QString& targetType);
    // Whether there is a conversion of that name.
    static bool hasConversion(const QString& name);
    // The source's attributes to copy, by the source's kind; empty for any other kind.
    QStringList theGoodAttributes() const;
    static QStringList attributesForClass(const QString& className);
    // Copies each of theGoodAttributes that the new payment answers and the source holds.
    void copyAttributesIntoPayment(Payment& payment) const;

    std::shared_ptr<Payment> sourcePayment() const { return sourcePayment_; }
    void setSourcePayment(const std::shared_ptr<Payment>& value) { sourcePayment_ = value; }
    QString refusedPostAccount() const { return refusedPostAccount_; }
    void setRefusedPostAccount(const QString& value) { refusedPostAccount_ = value; }

private:
    std::shared_ptr<Payment> convertTo(const QString& conversion, const QString& targetClass) const;

    std::shared_ptr<Payment> sourcePayment_;
    QString refusedPostAccount_;
};
