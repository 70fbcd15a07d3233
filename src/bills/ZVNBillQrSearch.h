// The first Swiss QR-bill payload of a PDF bill, page by page. Each page is looked at as rendered at its
// natural size first; a page on which that finds no Swiss payload is looked at again at 300 dpi before the
// next page: dense codes (long payloads, small printed modules) only resolve at the higher resolution, and a
// real QR-bill must never come out as a failed reading. Codes that are not Swiss payloads are passed over,
// on the same page and on later ones; one that opens with the QR-bill's "SPC" line without being a whole
// Swiss payload is noted as a misformed Swiss code.
//
// Reentrant: runs on the reading thread on a document it owns.
#pragma once

#include <QImage>
#include <QString>
#include <optional>

class PdfDocument;

class ZVNBillQrSearch
{
public:
    struct Found
    {
        int page = -1;   // counted from 0
        double dpi = 0;  // the resolution it was found at
        QString payload; // the Swiss QR text
        QImage qrImage;  // the code drawn afresh for the payload, 186 points wide
    };

    // At most this many pages are looked at: bills are a few pages, a hostile file may have thousands.
    static constexpr int maximumPages() { return 50; }

    // `sawMisformedSwissQr` (optional) tells whether a misformed Swiss code was met on the way.
    static std::optional<Found> firstSwissQr(const PdfDocument& pdf, bool* sawMisformedSwissQr = nullptr);
    // The first Swiss payload among the codes of one image; empty when none.
    static QString swissPayloadInImage(const QImage& image, bool* sawMisformedSwissQr = nullptr);
    // A code that opens with the QR-bill's "SPC" line and is no Swiss payload.
    static bool isMisformedSwissQr(const QString& text);
};
