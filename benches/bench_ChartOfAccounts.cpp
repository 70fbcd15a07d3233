// links: zv_paymentfiles
// A chart of 2,000 accounts: the proposals for one typed character and for a word (what the counter-account
// field asks at each keystroke), and the import of a 2,000-line tab-separated list into an empty chart.
// Targets: proposals within 5 ms, the import within 100 ms.
#include "BenchMain.h"
#include "paymentfiles/accounting/ZVNChartOfAccounts.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

constexpr int kAccounts = 2000;

QString benchChartList()
{
    static const char* const words[] = {"Bank",    "Kasse",     "Miete",  "Löhne",
                                        "Werbung", "Fahrzeuge", "Zinsen", "Steuern"};
    QString text;
    for (int i = 0; i < kAccounts; ++i)
        text += QStringLiteral("%1 %2\t%3\n").arg(QString::fromUtf8(words[i % 8])).arg(i).arg(1000 + i * 4);
    return text;
}

void ChartProposalsForOneCharacter(benchmark::State& state)
{
    ZVNChartOfAccounts chart;
    chart.importChartOfAccountsTabTextNameNumber(benchChartList());
    for (auto _ : state)
        benchmark::DoNotOptimize(chart.proposalsForSearchedReturnsNumber(QStringLiteral("5"), true));
}
BENCHMARK(ChartProposalsForOneCharacter)->Unit(benchmark::kMillisecond);

void ChartProposalsForAWord(benchmark::State& state)
{
    ZVNChartOfAccounts chart;
    chart.importChartOfAccountsTabTextNameNumber(benchChartList());
    for (auto _ : state)
        benchmark::DoNotOptimize(chart.proposalsForSearchedReturnsNumber(QStringLiteral("miet"), false));
}
BENCHMARK(ChartProposalsForAWord)->Unit(benchmark::kMillisecond);

void ChartImportOf2000Lines(benchmark::State& state)
{
    const QString list = benchChartList();
    for (auto _ : state) {
        ZVNChartOfAccounts chart;
        benchmark::DoNotOptimize(chart.importChartOfAccountsTabTextNameNumber(list));
    }
}
BENCHMARK(ChartImportOf2000Lines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
