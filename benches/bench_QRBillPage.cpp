// links: zv_model zv_rules zv_foundation zv_platform
// From a bill's page to a payment: the A4 page of the barcode benchmarks (300 dpi, 2480 x 3508 pixels, the
// 46 mm code where the payment part puts it), decoded and its text read into a QR-bill payment. The decoding
// alone of such pages is measured with the barcode benchmarks; here the whole road and the reading alone.
#include "QRBillPage.h"
#include "QRBillSample.h"
#include "model/kinds/PaymentQR.h"
#include "platform/Barcode.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

QString payload()
{
    return qrbilltest::joined(qrbilltest::qrrLinesWithBillInformation());
}

void BM_PageToPayment(benchmark::State& state)
{
    const QImage image = qrbilltest::a4BillPage(payload());
    for (auto _ : state) {
        const QList<Barcode> codes = Barcode::findQrCodes(image);
        if (codes.isEmpty()) {
            state.SkipWithError("no code found");
            return;
        }
        auto payment = PaymentQR::initWithQrImage(QImage(), codes.first().text());
        if (!payment->parse()) {
            state.SkipWithError("payload refused");
            return;
        }
        benchmark::DoNotOptimize(payment);
    }
}
BENCHMARK(BM_PageToPayment)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadPayload(benchmark::State& state)
{
    const QString text = payload();
    for (auto _ : state) {
        auto payment = PaymentQR::initWithQrImage(QImage(), text);
        benchmark::DoNotOptimize(payment->parse());
    }
}
BENCHMARK(BM_ReadPayload)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
