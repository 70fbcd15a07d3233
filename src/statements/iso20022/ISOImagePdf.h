// A delivered voucher image as a one-page PDF: the statement entries' attachments are PDFs, banks deliver
// scans as images. The page has the image's size at the image's own resolution (72 dpi when it gives none).
// Images too large to be a voucher are refused before they are decoded.
#pragma once

#include <QString>

namespace ISOImagePdf {

// Writes the image at `imagePath` as a PDF at `pdfPath`, atomically (the two may be the same file); false
// when the file is no readable image, is too large, or the PDF cannot be written.
bool writeImageAsOnePagePdf(const QString& imagePath, const QString& pdfPath);

} // namespace ISOImagePdf
