// links: zv_paymentfiles
// 20,000 sent payments as accounting text: the shipped "Standard" layout, a "csv" layout with split account
// columns (two passes: the split list needs every value first) and the counterpart pairs. Target: each text
// within 0.3 s.
#include "BenchMain.h"
#include "model/AllPayments.h"
#include "model/Payment.h"
#include "paymentfiles/accounting/ZVNAccountingExport.h"
#include "platform/Decimal.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPayments = 20000;

PaymentList benchAccountingPayments()
{
    PaymentList payments;
    payments.reserve(kPayments);
    for (int i = 0; i < kPayments; ++i) {
        auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"));
        payment->setBeneficiary(QStringLiteral("Lieferant %1 AG").arg(i % 700));
        payment->setAmount(Decimal::fromString(QStringLiteral("%1.%2").arg(i % 9000).arg(i % 100, 2, 10, QLatin1Char('0'))));
        payment->setCurrency(QStringLiteral("CHF"));
        payment->setDate(QDateTime(QDate(2024, 1, 1).addDays(i % 360), QTime(12, 0)));
        payment->setAccDate(QDate(2024, 1, 1).addDays(i % 360).toString(QStringLiteral("dd.MM.yyyy")));
        payment->setAccAccountNumber(i % 3 ? QStringLiteral("6000~1020") : QStringLiteral("4200"));
        payment->setAccText(QStringLiteral("Rechnung %1").arg(i));
        payment->setStatus(12);
        payments.append(payment);
    }
    return payments;
}

const ZVNAccountingExport& benchAccountingExporter()
{
    static QTemporaryDir folder;
    static const ZVNAccountingExport exporter(ZVNAccountingExport::loadedPluginTable(
        ZVNAccountingExport::applicationPluginsPath(), folder.filePath(QStringLiteral("AccountingPlugins.plist"))));
    return exporter;
}

void benchAccountingText(benchmark::State& state, const char* plugin, int mode)
{
    const PaymentList payments = benchAccountingPayments();
    const ZVNAccountingExport& exporter = benchAccountingExporter();
    const QVariantMap description = exporter.pluginNamed(QString::fromLatin1(plugin));
    if (description.isEmpty()) {
        state.SkipWithError("plug-in not shipped");
        return;
    }
    for (auto _ : state) {
        const QString text = mode == 0 ? exporter.fileStringWithPaymentsPluginExportAll(payments, description, false)
                                       : exporter.fileStringWithPaymentsAndCounterpartsPlugin(payments, description);
        benchmark::DoNotOptimize(text.size());
    }
}

void AccountingTextStandard(benchmark::State& state)
{
    benchAccountingText(state, "Standard", 0);
}
BENCHMARK(AccountingTextStandard)->Unit(benchmark::kMillisecond);

void AccountingTextCsvSplitColumns(benchmark::State& state)
{
    benchAccountingText(state, "CSV (comma, split accounts)", 0);
}
BENCHMARK(AccountingTextCsvSplitColumns)->Unit(benchmark::kMillisecond);

void AccountingTextCounterparts(benchmark::State& state)
{
    benchAccountingText(state, "MacCompta Pro", 1);
}
BENCHMARK(AccountingTextCounterparts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
