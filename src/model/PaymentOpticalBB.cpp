#include "model/PaymentOpticalBB.h"

#include "model/AllPayments.h"
#include "model/PaymentKindSupport.h"

const AttributeTable& PaymentOpticalBB::classAttributeTable()
{
    using K = PaymentOpticalBB;
    static const AttributeTable table(&PaymentOpticalBP::classAttributeTable(),
                                      {
                                          attribute<&K::bankName, &K::setBankName>("bankName"),
                                          attribute<&K::bankZip, &K::setBankZip>("bankZip"),
                                          attribute<&K::bankCity, &K::setBankCity>("bankCity"),
                                      });
    return table;
}

QVariantMap PaymentOpticalBB::archiveValues() const
{
    QVariantMap values = PaymentOpticalBP::archiveValues();
    KindArchive::putText(values, "bankName", bankName_);
    KindArchive::putText(values, "bankZip", bankZip_);
    KindArchive::putText(values, "bankCity", bankCity_);
    return values;
}

void PaymentOpticalBB::initWithArchiveValues(const QVariantMap& values)
{
    PaymentOpticalBP::initWithArchiveValues(values);
    setBankName(KindArchive::text(values, "bankName"));
    setBankZip(KindArchive::text(values, "bankZip"));
    setBankCity(KindArchive::text(values, "bankCity"));
}

std::shared_ptr<Payment> PaymentOpticalBB::mappedPayment() const
{
    return AllPayments::newPaymentOfClass(QStringLiteral("PaymentBB"));
}

QList<QStringList> PaymentOpticalBB::oneLineForPrinting() const
{
    return opticalLine(bankName_);
}
