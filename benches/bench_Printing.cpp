// links: zv_bills zv_model zv_rules zv_foundation zv_platform Qt6::Gui
// Printing: 10,000 payments as a several-line order list into one PDF (time and peak memory), and the
// shown list of 20,000 rows as landscape table pages, from the snapshot of its texts to the PDF.
#include "BenchMain.h"
#include "BenchMemory.h"
#include "bills/ZVNPrintController.h"
#include "bills/ZVNWindowPrinting.h"
#include "model/AllPayments.h"
#include "model/Payment.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

// Transfers with a city, a country, an account and a memo, so that each prints on several lines.
QList<std::shared_ptr<Payment>> printingPayments(int count)
{
    static const char* currencies[] = {"CHF", "EUR", "USD"};
    QList<std::shared_ptr<Payment>> payments;
    payments.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentISO"));
        payment->setBeneficiary(QStringLiteral("Beneficiary %1 Ltd").arg(i));
        payment->setBenCity(QStringLiteral("Lausanne"));
        payment->setMemo(QStringLiteral("Invoice %1").arg(i * 7));
        payment->setCurrency(QString::fromLatin1(currencies[i % 3]));
        payment->setAmount(Decimal(1000 + i % 977) * *Decimal::fromParts(101, -2, false));
        payment->setDate(QDateTime(QDate(2026, 5, 1 + i % 28), QTime(12, 0)));
        payments << payment;
    }
    return payments;
}

void BM_OrderPdf10000SeveralLines(benchmark::State& state)
{
    const auto payments = printingPayments(10000);
    qint64 peakKb = 0;
    qsizetype bytes = 0;
    int pages = 0;
    for (auto _ : state) {
        BenchMemory::resetPeakRss();
        const qint64 before = BenchMemory::procStatusKb("VmRSS:");
        const ZVNPrintController controller(payments, QStringLiteral("Household"), QStringLiteral("Order"),
                                            true);
        const QByteArray pdf = controller.pdfDocument();
        bytes = pdf.size();
        pages = int(controller.pagesWithLines().size());
        benchmark::DoNotOptimize(pdf.constData());
        peakKb = std::max(peakKb, BenchMemory::procStatusKb("VmHWM:") - before);
    }
    state.counters["pages"] = pages;
    state.counters["pdf_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = double(peakKb) / 1024.0;
}
BENCHMARK(BM_OrderPdf10000SeveralLines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TablePrint20000Rows(benchmark::State& state)
{
    const auto payments = printingPayments(20000);
    const QList<ZVNWindowPrinting::Column> shown{
        {QStringLiteral("status"), 30},   {QStringLiteral("date"), 90},  {QStringLiteral("beneficiary"), 260},
        {QStringLiteral("benCity"), 140}, {QStringLiteral("memo"), 160}, {QStringLiteral("currency"), 56},
        {QStringLiteral("amount"), 120}};
    int pages = 0;
    for (auto _ : state) {
        const ZVNWindowPrinting printing(
            ZVNWindowPrinting::snapshot(shown, payments, 22, QStringLiteral("Current payments")));
        const QByteArray pdf = printing.pdfDocument();
        pages = printing.pageCount();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_TablePrint20000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
