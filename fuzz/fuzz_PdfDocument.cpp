// links: zv_platform
// Reads arbitrary bytes as a PDF: opening either refuses with a reason or gives a document whose every page
// answers its text, a band of its text and a search without crashing.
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
    }
    pdf->findFirst(QStringLiteral("IBAN"));
    return 0;
}
