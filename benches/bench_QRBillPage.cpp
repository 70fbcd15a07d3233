// links: zv_model zv_rules zv_foundation zv_platform
// From a bill's page to a payment: an A4 page rendered at 300 dpi (2480 x 3508 pixels) with the 46 mm code
// where the payment part puts it, decoded and its text read into a QR-bill payment. The decoding alone of
// such pages is measured with the barcode benchmarks; here the whole road and the reading alone.
#include "model/PaymentQR.h"
#include "platform/Barcode.h"

#include <QCoreApplication>
#include <QPainter>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

constexpr double kPixelsPerMm = 300.0 / 25.4;

QString payload()
{
    return QStringList{
        QStringLiteral("SPC"),
        QStringLiteral("0200"),
        QStringLiteral("1"),
        QStringLiteral("CH4431999123000889012"),
        QStringLiteral("S"),
        QStringLiteral("Robert Schneider AG"),
        QStringLiteral("Rue du Lac"),
        QStringLiteral("1268"),
        QStringLiteral("2501"),
        QStringLiteral("Biel"),
        QStringLiteral("CH"),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QStringLiteral("1949.75"),
        QStringLiteral("CHF"),
        QStringLiteral("S"),
        QStringLiteral("Pia-Maria Rutschmann-Schnyder"),
        QStringLiteral("Grosse Marktgasse"),
        QStringLiteral("28"),
        QStringLiteral("9400"),
        QStringLiteral("Rorschach"),
        QStringLiteral("CH"),
        QStringLiteral("QRR"),
        QStringLiteral("210000000003139471430009017"),
        QStringLiteral("Order of 15 June 2024"),
        QStringLiteral("EPD"),
        QStringLiteral("//S1/10/10201409/11/240315/20/1400.000-53/30/106017086/32/8.1/40/2:10;0:30")}
        .join(QLatin1Char('\n'));
}

QImage page()
{
    QImage image(2480, 3508, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 3));
    for (int y = 300; y < 2200; y += 60) // lines of the letter above the payment part
        painter.drawLine(250, y, 250 + (y * 7919) % 1900, y);
    const QImage code = Barcode::makeQrImage(payload(), 10, 0);
    const int side = int(46 * kPixelsPerMm);
    painter.drawImage(QRect(int(67 * kPixelsPerMm), int(209 * kPixelsPerMm), side, side), code);
    return image;
}

void BM_PageToPayment(benchmark::State& state)
{
    const QImage image = page();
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
