/*
 * Renders the pages one after the other, at 72 and then at 300 dpi, and stops at the first
 * rendering that holds a Swiss payload. firstSwissQr() drives the search and swissPayloadInImage()
 * judges the codes of one rendering. Both work on the caller's misformed flag, which is shared by
 * the whole run.
 */
#include "bills/ZVNBillQrSearch.h"

#include "bills/ZVNImageUtilities.h"
#include "model/kinds/PaymentQR.h"
#include "platform/Barcode.h"
#include "platform/PdfDocument.h"

#include <QRegularExpression>

#include <algorithm>

bool ZVNBillQrSearch::isMisformedSwissQr(const QString& text)
{
    const QString first = text.section(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")), 0, 0);
    return first.trimmed() == QLatin1String("SPC") && !PaymentQR::isSwissQR(text);
}

QString ZVNBillQrSearch::swissPayloadInImage(const QImage& image, bool* sawMisformedSwissQr)
{
    if (image.isNull())
        return QString();
    const QList<Barcode> codes = Barcode::findQrCodes(image);
    for (const Barcode& code : codes) {
        if (!code.text().isEmpty() && PaymentQR::isSwissQR(code.text()))
            return code.text();
        // Only raised here, never lowered: the caller initialises it, and it may stay true
        // although a payload is found later.
        if (sawMisformedSwissQr && isMisformedSwissQr(code.text()))
            *sawMisformedSwissQr = true;
    }
    return QString();
}

std::optional<ZVNBillQrSearch::Found> ZVNBillQrSearch::firstSwissQr(const PdfDocument& pdf, bool* sawMisformedSwissQr)
{
    const int pages = std::min(pdf.pageCount(), maximumPages());
    for (int page = 0; page < pages; ++page) {
        for (const double dpi : {72.0, 72.0 * ZVNImageUtilities::scalingFactorForPDFImages()}) {
            const QString payload = swissPayloadInImage(pdf.renderPage(page, dpi, true), sawMisformedSwissQr);
            if (payload.isEmpty())
                continue;
            Found found;
            found.page = page;
            found.dpi = dpi;
            found.payload = payload;
            // 186 points at two pixels a point: sharp on screen and in print.
            const int modules = Barcode::qrModuleCount(payload);
            // Whole pixels per module, with a margin of 4 modules on both sides: 57 modules give
            // 372 / 65 = 5, so 325 pixels, which the unsmoothed scaling brings to 372 with hard
            // edges. Without a module count the payload is returned with a null image.
            if (modules > 0)
                found.qrImage = Barcode::makeQrImage(payload, std::max(1, 372 / (modules + 8)), 4)
                                    .scaled(372, 372, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            return found;
        }
    }
    return std::nullopt;
}
