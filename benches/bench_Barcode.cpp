// links: zv_platform
// Reading the QR code of a bill from an A4 page rendered at 300 dpi (2480 x 3508 pixels): a white page with
// lines of text-like marks, and the 46 mm code where the payment part puts it (67 mm from the left, 209 mm
// from the top). Measured for the formats a page arrives in (opaque from a scan, with alpha from a PDF
// renderer) and for a page without code, where every pass, the light-on-dark one included, runs in vain.
#include "QRBillPage.h"
#include "QRBillSample.h"
#include "platform/Barcode.h"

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

} // namespace

BENCHMARK(BM_BillPageScanned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BillPageRendered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BillPageGray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageWithoutCode)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
