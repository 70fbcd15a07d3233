// links: zv_platform
// Reading the QR code of a bill from an A4 page rendered at 300 dpi (2480 x 3508 pixels): a white page with
// lines of text-like marks, and the 46 mm code where the payment part puts it (67 mm from the left, 209 mm
// from the top). Measured for the formats a page arrives in (opaque from a scan, with alpha from a PDF
// renderer) and for a page without code, where every pass, the light-on-dark one included, runs in vain.
#include "platform/Barcode.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

constexpr double kPixelsPerMm = 300.0 / 25.4;

QString billPayload()
{
    return QStringList{
        "SPC",
        "0200",
        "1",
        "CH4431999123000889012",
        "S",
        "Robert Schneider AG",
        "Rue du Lac",
        "1268",
        "2501",
        "Biel",
        "CH",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "1949.75",
        "CHF",
        "S",
        "Pia-Maria Rutschmann-Schnyder",
        "Grosse Marktgasse",
        "28",
        "9400",
        "Rorschach",
        "CH",
        "QRR",
        "210000000003139471430009017",
        "Auftrag vom 15.06.2020",
        "EPD",
        "//S1/10/10201409/11/200701/20/140.000-53/30/102673831/31/200615/32/7.7/33/7.7:139.40/40/0:30"}
        .join(QStringLiteral("\r\n"));
}

QImage a4Page(bool withCode, QImage::Format format)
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
    if (withCode) {
        const QString text = billPayload();
        const int modules = Barcode::qrModuleCount(text);
        const int moduleSize = int(46 * kPixelsPerMm) / modules;
        painter.drawImage(QPoint(int(67 * kPixelsPerMm), int(209 * kPixelsPerMm)),
                          Barcode::makeQrImage(text, moduleSize, 0));
    }
    painter.end();
    return page;
}

void findOnPage(benchmark::State& state, bool withCode, QImage::Format format)
{
    const QImage page = a4Page(withCode, format);
    const QString expected = billPayload();
    for (auto _ : state) {
        const QList<Barcode> codes = Barcode::findQrCodes(page);
        if (withCode != (codes.size() == 1 && codes[0].text() == expected)) {
            state.SkipWithError("unexpected result");
            break;
        }
        benchmark::DoNotOptimize(codes);
    }
}

void BM_BillPageScanned(benchmark::State& state)
{
    findOnPage(state, true, QImage::Format_RGB32);
}
void BM_BillPageRendered(benchmark::State& state)
{
    findOnPage(state, true, QImage::Format_ARGB32_Premultiplied);
}
void BM_BillPageGray(benchmark::State& state)
{
    findOnPage(state, true, QImage::Format_Grayscale8);
}
void BM_PageWithoutCode(benchmark::State& state)
{
    findOnPage(state, false, QImage::Format_RGB32);
}

} // namespace

BENCHMARK(BM_BillPageScanned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BillPageRendered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BillPageGray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageWithoutCode)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
