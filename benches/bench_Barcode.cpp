// links: zv_platform ZXing::ZXing
// Reading the QR code of a bill from an A4 page rendered at 300 dpi (2480 x 3508 pixels): a white page with
// lines of text-like marks, and the 46 mm code where the payment part puts it (67 mm from the left, 209 mm
// from the top). Measured for the formats a page arrives in (opaque from a scan, with alpha from a PDF
// renderer) and for a page without code, where every pass, the light-on-dark one included, runs in vain.
// Beside them the reading library alone at its fastest settings on the same pages, the yardstick of a clean
// page.
#define ZX_USE_UTF8
#include "QRBillPage.h"
#include "QRBillSample.h"
#include "platform/Barcode.h"

#include <ZXing/ReadBarcode.h>
#include <benchmark/benchmark.h>

namespace {

// The sample bill with its bill information, as banks print it: lines ended by CR LF.
QString billPayload()
{
    return qrbilltest::joined(qrbilltest::qrrLinesWithBillInformation(), QStringLiteral("\r\n"));
}

void findOnPage(benchmark::State& state, bool withCode, QImage::Format format)
{
    const QString expected = billPayload();
    const QImage page = qrbilltest::a4BillPage(withCode ? expected : QString(), format);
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

// The library on the page as it is (no conversion of ours), QR codes only, no rotation, no downscaled copy.
// With no extra effort at all (its very fastest setting) it finds no code on a bill page: the setting that
// reads the page is the yardstick; the very fastest is measured on the page without code.
void library(benchmark::State& state, bool withCode, bool tryHarder)
{
    const QImage page = qrbilltest::a4BillPage(withCode ? billPayload() : QString(), QImage::Format_RGB32);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(tryHarder);
    hints.setTryRotate(false);
    hints.setTryDownscale(false);
    const ZXing::ImageView view(page.constBits(), page.width(), page.height(), ZXing::ImageFormat::BGRX,
                                int(page.bytesPerLine()));
    for (auto _ : state) {
        const ZXing::Results results = ZXing::ReadBarcodes(view, hints);
        if (withCode != (results.size() == 1)) {
            state.SkipWithError("unexpected result");
            break;
        }
        benchmark::DoNotOptimize(results);
    }
}
void BM_LibraryFastestReadingScanned(benchmark::State& state)
{
    library(state, true, true);
}
void BM_LibraryVeryFastestWithoutCode(benchmark::State& state)
{
    library(state, false, false);
}

} // namespace

BENCHMARK(BM_LibraryFastestReadingScanned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryVeryFastestWithoutCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BillPageScanned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BillPageRendered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BillPageGray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageWithoutCode)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
