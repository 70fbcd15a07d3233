// links: zv_platform
// Page work on arbitrary bytes read as a PDF: opening either refuses with a reason or gives pages that can
// be turned, removed, doubled and stamped with their own first page, and written out, without crashing.
#include "platform/PdfPages.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QString error;
    PdfPages::infoKeywordsArrayLastEntry(bytes);
    auto pages = PdfPages::fromData(bytes, &error);
    if (!pages) {
        if (error.isEmpty())
            abort();
        return 0;
    }
    const int count = pages->pageCount();
    if (count > 0 && count < 64) {
        pages->setRotation(0, 90);
        pages->rotation(count - 1);
        pages->append(*pages);
        pages->removePage(0);
        pages->overlay(*pages);
    }
    pages->toData(&error);
    return 0;
}
