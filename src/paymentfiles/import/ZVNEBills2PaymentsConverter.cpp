/*
 * Parses a stored XML text into a document that the XPath look-ups then read, so parse or
 * setXmlDocument has to come before them. The static helpers for dates, banks and PDFs use no
 * state of the object and need no such order. The PDF helper draws each page as an image and
 * writes the images into a new PDF in memory, so the original's text is no longer text in the
 * result.
 */
#include "ZVNEBills2PaymentsConverter.h"

#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "model/Entry.h"
#include "platform/PdfDocument.h"
#include "rules/ZVNClearingsManager.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

ZVNEBills2PaymentsConverter::ZVNEBills2PaymentsConverter(QString xmlString, QString shipmentID)
    : xmlString_(std::move(xmlString)), shipmentID_(std::move(shipmentID))
{
}

bool ZVNEBills2PaymentsConverter::parse()
{
    QString error;
    std::optional<XmlDocument> document = XmlDocument::parseText(xmlString_, &error);
    if (!document) {
        errorMessage_ = error.isEmpty()
                            ? localizedMiscString(QStringLiteral("eBillParsingFailedGeneric"))
                            : localizedMiscString(QStringLiteral("eBillParsingFailed")).arg(error);
        return false;
    }
    // Set only after success: a failed parse leaves an earlier document as it was and reports
    // through errorMessage_ alone.
    xmlDocument_ = std::move(document);
    return true;
}

// The answer is null both before a document is set and when the expression finds no node.
QString ZVNEBills2PaymentsConverter::uniqueValueForXPath(const QString& xpath) const
{
    if (!xmlDocument_)
        return QString();
    const XmlNode node = xmlDocument_->lastNode(xpath);
    return node.isNull() ? QString() : node.text();
}

QDateTime ZVNEBills2PaymentsConverter::dateInString(const QString& text)
{
    if (text.size() < 10)
        return QDateTime();
    // The day must exist: 2023-02-29 is no date, never 1 March.
    bool ok[3] = {};
    // The QDate must stay on the left of the test, as building it fills the ok flags that the
    // right side reads. Only the digit positions are looked at, not the separators between them.
    if (!QDate(text.mid(0, 4).toInt(&ok[0]), text.mid(5, 2).toInt(&ok[1]), text.mid(8, 2).toInt(&ok[2])).isValid() ||
        !(ok[0] && ok[1] && ok[2]))
        return QDateTime();
    return dateFromYearMonthDayStrings(text.mid(0, 4), text.mid(5, 2), text.mid(8, 2));
}

QString ZVNEBills2PaymentsConverter::bankNameForClearing(const QString& clearing)
{
    return ZVNClearingsManager::sharedClearingsManager().bankNameForClearing(clearing);
}

QString ZVNEBills2PaymentsConverter::bankZipForClearing(const QString& clearing)
{
    return ZVNClearingsManager::sharedClearingsManager().bankZipForClearing(clearing);
}

QString ZVNEBills2PaymentsConverter::bankCityForClearing(const QString& clearing)
{
    return ZVNClearingsManager::sharedClearingsManager().bankCityForClearing(clearing);
}

std::optional<QByteArray> ZVNEBills2PaymentsConverter::fixedPDFData(const QByteArray& pdf)
{
    const std::unique_ptr<PdfDocument> source = PdfDocument::fromData(pdf);
    // The page count is checked before any page is drawn, so an overlong PDF costs no rendering.
    if (!source || source->pageCount() < 1 || source->pageCount() > maximumPages)
        return std::nullopt;
    // The order of these declarations matters: on an early return the painter is destroyed first,
    // then the writer, then the buffer and the bytes they write into.
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(int(fixedPdfDpi));
    // Without margins the writer's width and height cover the whole page, which the drawing below
    // relies on.
    writer.setPageMargins(QMarginsF());
    QPainter painter;
    for (int page = 0; page < source->pageCount(); ++page) {
        // Rendering is capped in pixels by the document itself; a page it cannot draw fails the whole PDF
        // rather than leaving a blank page in a bill.
        const QImage image = source->renderPage(page, fixedPdfDpi);
        if (image.isNull())
            return std::nullopt;
        const QSizeF points = source->pageSize(page);
        // QPdfWriter applies a page size to the next page begun, so it is set before begin and
        // before newPage. The first page is opened by begin itself.
        writer.setPageSize(QPageSize(points, QPageSize::Point));
        if (page == 0) {
            if (!painter.begin(&writer))
                return std::nullopt;
        } else if (!writer.newPage()) {
            return std::nullopt;
        }
        // The target is measured in writer pixels: a page 595 points wide is 595 / 72 * 200, about
        // 1653 pixels, so the image fills it at roughly its own size.
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(writer.width(), writer.height())), image);
    }
    // Ending the painter writes the closing part of the PDF, so it must happen before the bytes
    // are returned.
    painter.end();
    return out;
}

std::shared_ptr<Entry> ZVNEBills2PaymentsConverter::eDocumentOrPaymentWithFoundBeneficiariesGetIsBill(bool* isBill)
{
    if (isBill)
        *isBill = false;
    return nullptr;
}
