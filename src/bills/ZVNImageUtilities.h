// Page images for QR detection: a PDF page rendered flat and opaque on white, at its natural size (one
// pixel per point) or at 300 dpi, and an image flattened on a colour.
//
// Everything here is reentrant and keeps no state: the bill reading runs it on a background thread.
// (A rendering at four times the page size existed for a system whose renderer failed at 300 dpi; this
// renderer has no such gap, so that path is left out.)
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

class PdfDocument;

class ZVNImageUtilities
{
public:
    // 300 dpi over the 72 points of an inch.
    static constexpr double scalingFactorForPDFImages() { return 300.0 / 72.0; }

    // The image drawn over `color`, the same size, opaque (Format_RGB32); null for a null image.
    static QImage imageWithBackgroundColor(const QImage& image, const QColor& color);

    // The page at one pixel per point, on white.
    static QImage naturalSizeImage(const PdfDocument& pdf, int page);
    // The page at 300 dpi on white: its size in points times 300/72, each side cut to whole pixels (an A4
    // page of 595 x 842 points gives 2479 x 3508).
    static QImage image300Dpi(const PdfDocument& pdf, int page);
    // The first page of the PDF bytes at 300 dpi on white; null, with the reason, for bytes that are no
    // readable PDF.
    static QImage imageFromPdfPageData(const QByteArray& bytes, QString* error = nullptr);
};
