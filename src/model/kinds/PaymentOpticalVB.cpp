#include "model/kinds/PaymentOpticalVB.h"

#include "model/AllPayments.h"
#include "model/kinds/PaymentKindSupport.h"

const AttributeTable& PaymentOpticalVB::classAttributeTable()
{
    using K = PaymentOpticalVB;
    static const AttributeTable table(
        &PaymentOpticalVP::classAttributeTable(),
        {
            attribute<&K::bankName, &K::setBankName>("bankName"),
            attribute<&K::bankZip, &K::setBankZip>("bankZip"),
            attribute<&K::bankCity, &K::setBankCity>("bankCity"),
            attribute<&K::bankPostAccount, &K::setBankPostAccount>("bankPostAccount"),
        });
    return table;
}

void PaymentOpticalVB::archiveValuesInto(KindArchive::Values& values) const
{
    PaymentOpticalVP::archiveValuesInto(values);
    bank_.putInto(values);
    KindArchive::putText(values, "bankPostAccount", bankPostAccount_);
}

void PaymentOpticalVB::initWithArchiveValues(const QVariantMap& values)
{
    PaymentOpticalVP::initWithArchiveValues(values);
    bank_.readFrom(values);
    setBankPostAccount(KindArchive::text(values, "bankPostAccount"));
}

std::shared_ptr<Payment> PaymentOpticalVB::mappedPayment() const
{
    return AllPayments::newPaymentOfClass(QStringLiteral("PaymentVB"));
}

QList<QStringList> PaymentOpticalVB::oneLineForPrinting() const
{
    return opticalLine(bank_.name);
}
