#include "model/kinds/PaymentEUROREF.h"

#include "model/kinds/PaymentKindSupport.h"

const AttributeTable& PaymentEUROREF::classAttributeTable()
{
    static const AttributeTable table(&PaymentBP::classAttributeTable(), {});
    return table;
}

QList<QStringList> PaymentEUROREF::oneLineForPrinting() const
{
    using namespace KindPrinting;
    return {row(printedDateString(), beneficiary(), post(), QStringLiteral("EUR"), printedAmountString())};
}

// The lists leave the currency column of the first row empty.
QList<QStringList> PaymentEUROREF::severalLinesForPrinting() const
{
    using namespace KindPrinting;
    return referenceSlipLines(
        row(printedDateString(), beneficiary(), post(), QString(), printedAmountString()),
        printedAccountString(), false);
}

QList<QStringList> PaymentEUROREF::severalLinesForPrintingForVAT() const
{
    using namespace KindPrinting;
    return referenceSlipLines(
        row(printedDateString(), beneficiary(), post(), QString(), printedAmountString()),
        printedAccountString(), true);
}
