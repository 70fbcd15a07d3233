/*
 * Flattens images onto an opaque colour and renders single PDF pages at 72 or 300 dpi, each call
 * working only on its arguments.
 */
#include "bills/ZVNImageUtilities.h"

#include "platform/PdfDocument.h"

#include <QPainter>

QImage ZVNImageUtilities::imageWithBackgroundColor(const QImage& image, const QColor& color)
{
    if (image.isNull())
        return QImage();
    QImage flat(image.size(), QImage::Format_RGB32);
    // Keeps the canvas in step with the image: 200 pixels at ratio 2 count as 100 units, which on
    // a canvas of ratio 1 would fill only half the width.
    flat.setDevicePixelRatio(image.devicePixelRatio());
    flat.fill(QColor(color.red(), color.green(), color.blue()));
    QPainter painter(&flat);
    painter.drawImage(QPointF(0, 0), image);
    return flat;
}

QImage ZVNImageUtilities::naturalSizeImage(const PdfDocument& pdf, int page)
{
    return pdf.renderPage(page, 72.0);
}

QImage ZVNImageUtilities::image300Dpi(const PdfDocument& pdf, int page)
{
    return pdf.renderPage(page, 72.0 * scalingFactorForPDFImages());
}

QImage ZVNImageUtilities::imageFromPdfPageData(const QByteArray& bytes, QString* error)
{
    const auto pdf = PdfDocument::fromData(bytes, error);
    if (!pdf)
        return QImage();
    return pdf->renderPage(0, 72.0 * scalingFactorForPDFImages(), false, error);
}
