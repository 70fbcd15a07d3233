// links: zv_platform
// Reads arbitrary bytes as a PDF: opening either refuses with a reason or gives a document whose every page
// answers its text, a band of its text, a search, a small rendering and the document information without
// crashing, and no rendering exceeds the pixel limit.
#include "platform/PdfDocument.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QString error;
    const auto pdf = PdfDocument::fromData(bytes, &error);
    if (!pdf) {
        if (error.isEmpty())
            abort();
        return 0;
    }
    const int pages = pdf->pageCount() < 8 ? pdf->pageCount() : 8;
    for (int page = 0; page < pages; ++page) {
        pdf->pageText(page);
        pdf->textInRect(page, QRectF(0, 0, 595, 100));
        // Sizes at a bill's resolution are only computed: a hostile page may be huge, and the limit must
        // hold for it.
        const QSize size = pdf->renderSize(page, 300);
        if (qint64(size.width()) * size.height() > PdfDocument::maximumRenderPixels())
            abort();
        if (page < 2) {
            const QImage image = pdf->renderPage(page, 9);
            if (!image.isNull() && image.hasAlphaChannel())
                abort();
        }
    }
    pdf->findFirst(QStringLiteral("IBAN"));
    pdf->metadata();
    return 0;
}
