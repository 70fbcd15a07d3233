// A list as a spreadsheet in SpreadsheetML, the XML workbook of Excel 2003 that spreadsheet programs open
// directly: one column definition with its width per table column that has cells (the status column has
// none), a bold header row of the titles, and one row per item, each subclass writing the rows of its kind
// of item. Every text goes out as String data, so nothing a user typed ever becomes a formula; characters
// XML cannot carry are left out.
//
// Made for one export by the list that shows the items; the caller keeps the items alive meanwhile.
#pragma once

#include "platform/Decimal.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class QXmlStreamWriter;

// One column of the table shown: its identifier, its title and its width in points.
struct ZVNExcelExportColumn
{
    QString identifier;
    QString title;
    double width = 65;
};

class ZVNExcelExport
{
public:
    explicit ZVNExcelExport(QList<ZVNExcelExportColumn> columns);
    virtual ~ZVNExcelExport();
    ZVNExcelExport(const ZVNExcelExport&) = delete;
    ZVNExcelExport& operator=(const ZVNExcelExport&) = delete;

    const QList<ZVNExcelExportColumn>& tableColumns() const { return columns_; }
    // The workbook as UTF-8 XML.
    QByteArray excelData() const;

    // Two decimals, "." and no grouping, halves to the even digit; the empty text for no amount.
    static QString excelFormatterdAmount(const std::optional<Decimal>& amount);
    // The width raised to the next whole point ("81" for 80.2, "80" for 80).
    static QString excelColumnWidth(double width);
    // The path with its extension replaced by "xls" (added when it has none).
    static QString pathWithExcelExtension(const QString& path);
    // Writes the data in place of the file or not at all; false with the reason.
    static bool writeExcelData(const QByteArray& data, const QString& path, QString* error = nullptr);

protected:
    virtual qsizetype datasourceCount() const { return 0; }
    // The "Row" element of one item; the base writes none.
    virtual void writeRowElementForRowIndex(QXmlStreamWriter& xml, qsizetype index) const;

    static void writeDateCell(QXmlStreamWriter& xml, const QDateTime& date);
    static void writeAmountCell(QXmlStreamWriter& xml, const std::optional<Decimal>& amount);
    // A cell of the style holding data of the type, or no data at all when the value is empty.
    static void writeTypedCell(QXmlStreamWriter& xml, const QString& styleId, const QString& type,
                               const QString& value);
    static void writeTextCell(QXmlStreamWriter& xml, const QString& text, const QString& styleId = QString());
    // Starts a "Row" element of the height given.
    static void writeRowStart(QXmlStreamWriter& xml, int height);

private:
    void writeStylesElement(QXmlStreamWriter& xml) const;
    void writeColumnElementAtIndex(QXmlStreamWriter& xml, qsizetype index) const;
    void writeHeaderRowElement(QXmlStreamWriter& xml) const;

    QList<ZVNExcelExportColumn> columns_;
};
