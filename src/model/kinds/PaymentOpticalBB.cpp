#include "model/kinds/PaymentOpticalBB.h"

#include "model/AllPayments.h"
#include "model/kinds/PaymentKindSupport.h"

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

void PaymentOpticalBB::archiveValuesInto(KindArchive::Values& values) const
{
    PaymentOpticalBP::archiveValuesInto(values);
    bank_.putInto(values);
}

void PaymentOpticalBB::initWithArchiveValues(const QVariantMap& values)
{
    PaymentOpticalBP::initWithArchiveValues(values);
    bank_.readFrom(values);
}

std::shared_ptr<Payment> PaymentOpticalBB::mappedPayment() const
{
    return AllPayments::newPaymentOfClass(QStringLiteral("PaymentBB"));
}

QList<QStringList> PaymentOpticalBB::oneLineForPrinting() const
{
    return opticalLine(bank_.name);
}
