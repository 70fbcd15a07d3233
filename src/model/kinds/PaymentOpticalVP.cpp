#include "model/kinds/PaymentOpticalVP.h"

#include "model/AllPayments.h"
#include "model/kinds/PaymentKindSupport.h"

const AttributeTable& PaymentOpticalVP::classAttributeTable()
{
    static const AttributeTable table(&PaymentOptical::classAttributeTable(), {});
    return table;
}

std::shared_ptr<Payment> PaymentOpticalVP::mappedPayment() const
{
    return AllPayments::newPaymentOfClass(QStringLiteral("PaymentVP"));
}

QList<QStringList> PaymentOpticalVP::oneLineForPrinting() const
{
    return opticalLine(KindPrinting::post());
}
