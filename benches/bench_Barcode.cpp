// links: zv_platform zv_foundation ZXing::ZXing
// Reading the QR code of a bill from an A4 page rendered at 300 dpi (2480 x 3508 pixels): a white page with
// lines of text-like marks, and the 46 mm code where the payment part puts it (67 mm from the left, 209 mm
// from the top). Measured for the formats a page arrives in (opaque from a scan, with alpha from a PDF
// renderer) and for a page without code, where every pass, the light-on-dark one included, runs in vain.
// Beside them the reading library alone at its fastest settings on the same pages, the yardstick of a clean
// page. BM_VersusLibrary runs ours and the library's fastest setting that reads a bill page in turn, each
// round, on the same page with and without code, and reports both medians ("ours_ms", "zxing_ms"), ours
// over the library's ("ratio": at most 2 without code, at most 1 with one) and the load average ("load").
#define ZX_USE_UTF8
#include "BenchMain.h"
#include "BenchVersus.h"
#include "QRBillPage.h"
#include "QRBillSample.h"
#include "platform/Barcode.h"

#include <ZXing/ReadBarcode.h>
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <vector>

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

// Ours against the library on one page, alternating so that both meet the same load.
void BM_VersusLibrary(benchmark::State& state)
{
    const bool withCode = state.range(0) != 0;
    const QString expected = billPayload();
    const QImage page = qrbilltest::a4BillPage(withCode ? expected : QString(), QImage::Format_RGB32);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(false);
    hints.setTryDownscale(false);
    const ZXing::ImageView view(page.constBits(), page.width(), page.height(), ZXing::ImageFormat::BGRX,
                                int(page.bytesPerLine()));
    std::vector<double> ours;
    std::vector<double> library;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const QList<Barcode> codes = Barcode::findQrCodes(page);
        ours.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.start();
        const ZXing::Results results = ZXing::ReadBarcodes(view, hints);
        library.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (withCode != (codes.size() == 1 && codes[0].text() == expected) ||
            withCode != (results.size() == 1)) {
            state.SkipWithError("unexpected result");
            return;
        }
    }
    reportVersus(state, ours, "zxing", library);
}

} // namespace

BENCHMARK(BM_VersusLibrary)
    ->ArgName("withCode")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LibraryFastestReadingScanned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryVeryFastestWithoutCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BillPageScanned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BillPageRendered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BillPageGray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageWithoutCode)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv)
{
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
