#include "model/kinds/PaymentOpticalBP.h"

#include "model/AllPayments.h"
#include "model/kinds/PaymentKindSupport.h"

const AttributeTable& PaymentOpticalBP::classAttributeTable()
{
    using K = PaymentOpticalBP;
    static const AttributeTable table(&PaymentOptical::classAttributeTable(),
                                      {attribute<&K::benReference, &K::setBenReference>("benReference")});
    return table;
}

void PaymentOpticalBP::archiveValuesInto(KindArchive::Values& values) const
{
    PaymentOptical::archiveValuesInto(values);
    KindArchive::putText(values, "benReference", benReference_);
}

void PaymentOpticalBP::initWithArchiveValues(const QVariantMap& values)
{
    PaymentOptical::initWithArchiveValues(values);
    setBenReference(KindArchive::text(values, "benReference"));
}

std::shared_ptr<Payment> PaymentOpticalBP::mappedPayment() const
{
    return AllPayments::newPaymentOfClass(QStringLiteral("PaymentBP"));
}

QList<QStringList> PaymentOpticalBP::oneLineForPrinting() const
{
    return opticalLine(KindPrinting::post());
}
