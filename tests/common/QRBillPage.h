// Pages that carry a bill, as the benchmarks read them: an A4 page rendered at 300 dpi (2480 x 3508 pixels),
// a white page with lines of text-like marks, and the 46 mm code where the payment part puts it (67 mm from
// the left, 209 mm from the top).
#pragma once

#include "platform/Barcode.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRandomGenerator>
#include <QString>

namespace qrbilltest {

inline constexpr double kPixelsPerMm = 300.0 / 25.4;

// The page in the given format (opaque from a scan, with alpha from a PDF renderer), with the code of
// `codeText`, or without any code when `codeText` is null.
inline QImage a4BillPage(const QString& codeText, QImage::Format format = QImage::Format_RGB32)
{
    QImage page(2480, 3508, format);
    page.fill(Qt::white);
    QPainter painter(&page);
    QRandomGenerator random(2024);
    // Lines of words above the bill (the invoice) and in the receipt and payment parts.
    for (int y = 250; y < 3400; y += 55) {
        if (y > 2150 && y < 2300)
            continue; // the perforation gap above the bill
        for (int x = 200; x < 2280;) {
            const int word = 25 + int(random.bounded(160));
            const bool besideCode = y > 2440 && y < 3040 && x + word > 760 && x < 1360;
            if (!besideCode)
                painter.fillRect(x, y, qMin(word, 2280 - x), 28, QColor(30, 30, 30));
            x += word + 18;
        }
    }
    if (!codeText.isNull()) {
        // Whole pixels a module, as a renderer draws it; a text too long for a code leaves the page without.
        const int modules = Barcode::qrModuleCount(codeText);
        if (modules > 0)
            painter.drawImage(QPoint(int(67 * kPixelsPerMm), int(209 * kPixelsPerMm)),
                              Barcode::makeQrImage(codeText, int(46 * kPixelsPerMm) / modules, 0));
    }
    painter.end();
    return page;
}

} // namespace qrbilltest
