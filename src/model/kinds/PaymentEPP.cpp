#include "model/kinds/PaymentEPP.h"

#include "model/kinds/PaymentKindSupport.h"

const AttributeTable& PaymentEPP::classAttributeTable()
{
    static const AttributeTable table(&PaymentEPM::classAttributeTable(), {},
                                      PaymentEPM::classAttributeTable().requestedFields() +
                                          QStringList{QStringLiteral("benAccount")});
    return table;
}

void PaymentEPP::init()
{
    PaymentEPM::init();
    setEzagPaymentType(QStringLiteral("32"));
}

QList<QStringList> PaymentEPP::detailLines() const
{
    return PaymentEPM::detailLines() << KindPrinting::detailRow(printedAccountString());
}
