// The rows of payments in a spreadsheet (ZVNExcelExport): per table column, the execution or accounting
// date as a date, the amount as a number and any other column as text, the status column left out. The
// texts are the table's cells when the list hands its cell texts, so the sheet says what the list showed.
#pragma once

#include "paymentfiles/ZVNExcelExport.h"

#include <functional>
#include <memory>

class Payment;
using PaymentList = QList<std::shared_ptr<Payment>>;

class ZVNExcelExportPayments : public ZVNExcelExport
{
public:
    // The text of a cell: the row (the payment's index in the list) and the column's identifier.
    using CellText = std::function<QString(qsizetype row, const QString& identifier)>;
    ZVNExcelExportPayments(QList<ZVNExcelExportColumn> columns, PaymentList datasource,
                           CellText cellText = {});
    // A payment's text for a column without the list: its text value, else the empty text.
    static QString textValueForIdentifier(const Payment& payment, const QString& identifier);

protected:
    qsizetype datasourceCount() const override { return datasource_.size(); }
    void writeRowElementForRowIndex(QXmlStreamWriter& xml, qsizetype index) const override;

private:
    PaymentList datasource_;
    CellText cellText_;
};
