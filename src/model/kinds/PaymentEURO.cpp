#include "model/kinds/PaymentEURO.h"

#include "model/kinds/PaymentKindSupport.h"

const AttributeTable& PaymentEURO::classAttributeTable()
{
    static const AttributeTable table(&PaymentVP::classAttributeTable(), {});
    return table;
}

// The detailed blocks are those of the franc slip, whose first row leaves the currency column empty.
QList<QStringList> PaymentEURO::oneLineForPrinting() const
{
    using namespace KindPrinting;
    return {row(printedDateString(), beneficiary(), post(), QStringLiteral("EUR"), printedAmountString())};
}
