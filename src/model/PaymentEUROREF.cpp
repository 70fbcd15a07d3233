#include "model/PaymentEUROREF.h"

#include "model/PaymentKindSupport.h"

const AttributeTable& PaymentEUROREF::classAttributeTable()
{
    static const AttributeTable table(&PaymentBP::classAttributeTable(), {});
    return table;
}

QList<QStringList> PaymentEUROREF::oneLineForPrinting() const
{
    using namespace KindPrinting;
    return {row(printedDateString(*this), beneficiary(), post(), QStringLiteral("EUR"),
                printedAmountString(*this))};
}

QList<QStringList> PaymentEUROREF::severalLinesForPrinting() const
{
    using namespace KindPrinting;
    Lines lines{row(printedDateString(*this), beneficiary(), post(), QString(), printedAmountString(*this))};
    const QString zipCity = printedBenZipCityString();
    if (!zipCity.isNull())
        lines.append(detailRow(zipCity));
    lines.append(detailRow(printedAccountString()));
    lines.append(detailRow(benReference()));
    finish(lines, *this);
    return lines;
}

QList<QStringList> PaymentEUROREF::severalLinesForPrintingForVAT() const
{
    using namespace KindPrinting;
    Lines lines{row(printedDateString(*this), beneficiary(), post(), QString(), printedAmountString(*this))};
    lines.append(detailRow(printedBenZipCityString()));
    putSerial(lines, *this);
    lines.append(detailRow(printedAccountString()));
    lines.append(detailRow(benReference()));
    finish(lines, *this);
    return lines;
}
