/*
 * Decodes the whole image before the target is opened, so a refused or undecodable one leaves that
 * file alone.
 */
#include "statements/iso20022/ISOImagePdf.h"

#include "platform/AtomicFile.h"

#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>

namespace {

// Scans of vouchers; anything far larger is no attachment.
constexpr qint64 isoImagePdfMaxPixels = qint64(100) * 1000 * 1000;

} // namespace

bool ISOImagePdf::writeImageAsOnePagePdf(const QString& imagePath, const QString& pdfPath)
{
    QImage image;
    {
        QImageReader reader(imagePath);
        // An image whose size cannot be told before decoding is refused too; the 64-bit product
        // keeps large dimensions from overflowing.
        const QSize size = reader.canRead() ? reader.size() : QSize();
        if (!size.isValid() || qint64(size.width()) * size.height() > isoImagePdfMaxPixels)
            return false;
        image = reader.read();
    }
    if (image.isNull())
        return false;
    // At 11811 dots per metre (about 300 dpi), 2480 pixels become about 595 points.
    const double dotsPerInchX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 72.0;
    const double dotsPerInchY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : 72.0;
    const QSizeF points(image.width() * 72.0 / dotsPerInchX, image.height() * 72.0 / dotsPerInchY);
    AtomicFile file(pdfPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        // This scope destroys the painter and writer before the commit, so neither can still write
        // to the file.
        QPdfWriter pdf(&file);
        pdf.setPageSize(QPageSize(points, QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 72 dpi one painter unit is one point, so the rectangle below fills the page.
        pdf.setResolution(72);
        QPainter painter;
        if (!painter.begin(&pdf)) {
            file.cancelWriting();
            return false;
        }
        painter.drawImage(QRectF(QPointF(0, 0), points), image);
        painter.end();
    }
    return file.commit();
}
