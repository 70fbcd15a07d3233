#include "paymentfiles/ZVNExcelExportPayments.h"

#include "foundation/DateHelpers.h"
#include "model/Payment.h"

#include <QXmlStreamWriter>

ZVNExcelExportPayments::ZVNExcelExportPayments(QList<ZVNExcelExportColumn> columns, PaymentList datasource,
                                               CellText cellText)
    : ZVNExcelExport(std::move(columns)), datasource_(std::move(datasource)), cellText_(std::move(cellText))
{}

QString ZVNExcelExportPayments::textValueForIdentifier(const Payment& payment, const QString& identifier)
{
    if (!payment.respondsToAttribute(identifier))
        return QStringLiteral("");
    const QVariant value = payment.valueForKey(identifier);
    return value.metaType().id() == QMetaType::QString ? value.toString() : QStringLiteral("");
}

void ZVNExcelExportPayments::writeRowElementForRowIndex(QXmlStreamWriter& xml, qsizetype index) const
{
    const std::shared_ptr<Payment>& payment = datasource_.at(index);
    writeRowStart(xml, 15);
    for (const ZVNExcelExportColumn& column : tableColumns()) {
        const QString& identifier = column.identifier;
        if (identifier == QLatin1String("status"))
            continue;
        if (identifier == QLatin1String("date"))
            writeDateCell(xml, payment->date());
        else if (identifier == QLatin1String("accDate"))
            writeDateCell(xml, payment->accDate().isEmpty() ? QDateTime()
                                                            : dateFromPartialDateString(payment->accDate()));
        else if (identifier == QLatin1String("amount"))
            writeAmountCell(xml, payment->amount());
        else
            writeTextCell(xml, cellText_ ? cellText_(index, identifier)
                                         : textValueForIdentifier(*payment, identifier));
    }
    xml.writeEndElement();
}
