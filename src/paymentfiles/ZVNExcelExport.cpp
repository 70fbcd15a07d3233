#include "paymentfiles/ZVNExcelExport.h"

#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "platform/AtomicFile.h"

#include <QFileInfo>
#include <QXmlStreamWriter>
#include <cmath>

namespace {

const QString excelExportSpreadsheetNamespace =
    QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");

bool excelExportIsRightAligned(const QString& identifier)
{
    static const QStringList right = {QStringLiteral("amount"), QStringLiteral("date"),
                                      QStringLiteral("accDate"), QStringLiteral("dateValue"),
                                      QStringLiteral("balance")};
    return right.contains(identifier);
}

// XML 1.0 carries no control characters but tab and line ends, no lone surrogates and not U+FFFE/U+FFFF:
// a text holding one would make the whole workbook unreadable, so those characters are left out.
QString excelExportXmlText(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            clean.append(c);
            clean.append(text.at(++i));
            continue;
        }
        const char16_t u = c.unicode();
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF ||
            (u < 0x20 && u != '\t' && u != '\n' && u != '\r'))
            continue;
        clean.append(c);
    }
    return clean;
}

void excelExportStyle(QXmlStreamWriter& xml, const char* id, const char* horizontal, bool bold)
{
    xml.writeStartElement(QStringLiteral("Style"));
    xml.writeAttribute(QStringLiteral("ss:ID"), QString::fromLatin1(id));
    xml.writeEmptyElement(QStringLiteral("Alignment"));
    xml.writeAttribute(QStringLiteral("ss:Horizontal"), QString::fromLatin1(horizontal));
    xml.writeAttribute(QStringLiteral("ss:Vertical"), QStringLiteral("Top"));
    xml.writeEmptyElement(QStringLiteral("Font"));
    xml.writeAttribute(QStringLiteral("x:CharSet"), QStringLiteral("204"));
    if (bold)
        xml.writeAttribute(QStringLiteral("ss:Bold"), QStringLiteral("1"));
    xml.writeEndElement();
}

void excelExportNumberStyle(QXmlStreamWriter& xml, const char* id, const char* format)
{
    xml.writeStartElement(QStringLiteral("Style"));
    xml.writeAttribute(QStringLiteral("ss:ID"), QString::fromLatin1(id));
    xml.writeEmptyElement(QStringLiteral("NumberFormat"));
    xml.writeAttribute(QStringLiteral("ss:Format"), QString::fromLatin1(format));
    xml.writeEndElement();
}

} // namespace

ZVNExcelExport::ZVNExcelExport(QList<ZVNExcelExportColumn> columns) : columns_(std::move(columns)) {}

ZVNExcelExport::~ZVNExcelExport() = default;

QString ZVNExcelExport::excelFormatterdAmount(const std::optional<Decimal>& amount)
{
    if (!amount || amount->isNaN())
        return QStringLiteral("");
    return amount->toString(2, Decimal::RoundingMode::Bankers);
}

QString ZVNExcelExport::excelColumnWidth(double width)
{
    if (!std::isfinite(width) || width < 0)
        width = 0;
    return QString::number(qint64(std::ceil(width)));
}

QString ZVNExcelExport::pathWithExcelExtension(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return base + QStringLiteral(".xls");
}

bool ZVNExcelExport::writeExcelData(const QByteArray& data, const QString& path, QString* error)
{
    AtomicFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

QByteArray ZVNExcelExport::excelData() const
{
    QByteArray data;
    QXmlStreamWriter xml(&data);
    xml.setAutoFormatting(false);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("Workbook"));
    xml.writeAttribute(QStringLiteral("xmlns"), excelExportSpreadsheetNamespace);
    xml.writeAttribute(QStringLiteral("xmlns:o"), QStringLiteral("urn:schemas-microsoft-com:office:office"));
    xml.writeAttribute(QStringLiteral("xmlns:x"), QStringLiteral("urn:schemas-microsoft-com:office:excel"));
    xml.writeAttribute(QStringLiteral("xmlns:ss"), excelExportSpreadsheetNamespace);
    xml.writeAttribute(QStringLiteral("xmlns:html"), QStringLiteral("http://www.w3.org/TR/REC-html40"));
    writeStylesElement(xml);
    xml.writeStartElement(QStringLiteral("Worksheet"));
    xml.writeAttribute(QStringLiteral("ss:Name"),
                       excelExportXmlText(localizedMiscString(QStringLiteral("excelSheetName"))));
    xml.writeStartElement(QStringLiteral("Table"));
    xml.writeAttribute(QStringLiteral("ss:DefaultColumnWidth"), QStringLiteral("65"));
    xml.writeAttribute(QStringLiteral("ss:DefaultRowHeight"), QStringLiteral("15"));
    for (qsizetype i = 0; i < columns_.size(); ++i)
        writeColumnElementAtIndex(xml, i);
    writeHeaderRowElement(xml);
    const qsizetype count = datasourceCount();
    for (qsizetype i = 0; i < count; ++i)
        writeRowElementForRowIndex(xml, i);
    xml.writeEndElement(); // Table
    xml.writeEndElement(); // Worksheet
    xml.writeEndElement(); // Workbook
    xml.writeEndDocument();
    return data;
}

void ZVNExcelExport::writeStylesElement(QXmlStreamWriter& xml) const
{
    xml.writeStartElement(QStringLiteral("Styles"));
    xml.writeStartElement(QStringLiteral("Style"));
    xml.writeAttribute(QStringLiteral("ss:ID"), QStringLiteral("Default"));
    xml.writeAttribute(QStringLiteral("ss:Name"), QStringLiteral("Normal"));
    xml.writeEmptyElement(QStringLiteral("Alignment"));
    xml.writeAttribute(QStringLiteral("ss:Vertical"), QStringLiteral("Top"));
    for (const char* empty : {"Borders", "Font", "Interior", "NumberFormat", "Protection"})
        xml.writeEmptyElement(QString::fromLatin1(empty));
    xml.writeEndElement();
    excelExportStyle(xml, "boldLeft", "Left", true);
    excelExportStyle(xml, "boldRight", "Right", true);
    excelExportStyle(xml, "standardLeft", "Left", false);
    excelExportStyle(xml, "standardRight", "Right", false);
    excelExportNumberStyle(xml, "numberFormat", "Fixed");
    excelExportNumberStyle(xml, "dateFormat", "dd/mm/yyyy;@");
    xml.writeStartElement(QStringLiteral("Style"));
    xml.writeAttribute(QStringLiteral("ss:ID"), QStringLiteral("wraps"));
    xml.writeEmptyElement(QStringLiteral("Alignment"));
    xml.writeAttribute(QStringLiteral("ss:Vertical"), QStringLiteral("Top"));
    xml.writeAttribute(QStringLiteral("ss:WrapText"), QStringLiteral("1"));
    xml.writeEndElement();
    xml.writeEndElement(); // Styles
}

void ZVNExcelExport::writeColumnElementAtIndex(QXmlStreamWriter& xml, qsizetype index) const
{
    if (index < 0 || index >= columns_.size())
        return;
    const ZVNExcelExportColumn& column = columns_.at(index);
    // One definition per column of cells, in their order: the status column has no cells, so a definition
    // of its own would hand every width after it to its neighbour. For the same reason the amount's
    // definition spans no further column and names no position but its own.
    if (column.identifier == QLatin1String("status"))
        return;
    xml.writeEmptyElement(QStringLiteral("Column"));
    if (column.identifier == QLatin1String("amount"))
        xml.writeAttribute(QStringLiteral("ss:StyleID"), QStringLiteral("numberFormat"));
    xml.writeAttribute(QStringLiteral("ss:AutoFitWidth"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("ss:Width"), excelColumnWidth(column.width));
}

void ZVNExcelExport::writeHeaderRowElement(QXmlStreamWriter& xml) const
{
    xml.writeStartElement(QStringLiteral("Row"));
    xml.writeAttribute(QStringLiteral("ss:AutoFitHeight"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("ss:Height"), QStringLiteral("25"));
    for (const ZVNExcelExportColumn& column : columns_) {
        if (column.identifier == QLatin1String("status"))
            continue;
        writeTextCell(xml, column.title,
                      excelExportIsRightAligned(column.identifier) ? QStringLiteral("boldRight")
                                                                   : QStringLiteral("boldLeft"));
    }
    xml.writeEndElement();
}

void ZVNExcelExport::writeRowElementForRowIndex(QXmlStreamWriter& xml, qsizetype index) const
{
    Q_UNUSED(xml);
    Q_UNUSED(index);
}

void ZVNExcelExport::writeRowStart(QXmlStreamWriter& xml, int height)
{
    xml.writeStartElement(QStringLiteral("Row"));
    xml.writeAttribute(QStringLiteral("ss:AutoFitHeight"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("ss:Height"), QString::number(height));
}

void ZVNExcelExport::writeDateCell(QXmlStreamWriter& xml, const QDateTime& date)
{
    writeTypedCell(xml, QStringLiteral("dateFormat"), QStringLiteral("DateTime"),
                   date.isValid() ? isoMidnightDateString(date) : QString());
}

void ZVNExcelExport::writeAmountCell(QXmlStreamWriter& xml, const std::optional<Decimal>& amount)
{
    writeTypedCell(xml, QStringLiteral("numberFormat"), QStringLiteral("Number"), excelFormatterdAmount(amount));
}

void ZVNExcelExport::writeTypedCell(QXmlStreamWriter& xml, const QString& styleId, const QString& type,
                                    const QString& value)
{
    xml.writeStartElement(QStringLiteral("Cell"));
    xml.writeAttribute(QStringLiteral("ss:StyleID"), styleId);
    // No value, no data: spreadsheet programs read an empty date as a day before the year 1 and an empty
    // number as NaN or 0, where the user left nothing.
    if (!value.isEmpty()) {
        xml.writeStartElement(QStringLiteral("Data"));
        xml.writeAttribute(QStringLiteral("ss:Type"), type);
        xml.writeCharacters(value);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

void ZVNExcelExport::writeTextCell(QXmlStreamWriter& xml, const QString& text, const QString& styleId)
{
    xml.writeStartElement(QStringLiteral("Cell"));
    if (!styleId.isEmpty())
        xml.writeAttribute(QStringLiteral("ss:StyleID"), styleId);
    xml.writeStartElement(QStringLiteral("Data"));
    xml.writeAttribute(QStringLiteral("ss:Type"), QStringLiteral("String"));
    xml.writeCharacters(excelExportXmlText(text));
    xml.writeEndElement();
    xml.writeEndElement();
}
