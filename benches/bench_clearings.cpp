// links: zv_rules
// Look-ups in the shipped clearing directory: loading it once, and the per-call cost of the look-ups that
// lists and payment files make for every row.
#include "rules/ZVNClearingsManager.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

const QStringList& sampleClearings()
{
    static const QStringList clearings = [] {
        QStringList list;
        const ClearingEntries& all = ZVNClearingsManager::sharedClearingsManager().allClearingsInfos();
        for (qsizetype i = 0; i < all.size(); i += 7)
            list.append(all.at(i).value(ClearingKeys::clearing));
        list << QStringLiteral("00762") << QStringLiteral("99999") << QStringLiteral("781");
        return list;
    }();
    return clearings;
}

void loadShippedDirectory(benchmark::State& state)
{
    for (auto _ : state) {
        ZVNClearingsManager manager(QStringLiteral(":"));
        benchmark::DoNotOptimize(manager.allClearingsInfos().size());
    }
}
BENCHMARK(loadShippedDirectory)->Unit(benchmark::kMillisecond);

void bankNameForClearing(benchmark::State& state)
{
    const ZVNClearingsManager& manager = ZVNClearingsManager::sharedClearingsManager();
    const QStringList& clearings = sampleClearings();
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.bankNameForClearing(clearings.at(i++ % clearings.size())));
}
BENCHMARK(bankNameForClearing);

void bicForClearing(benchmark::State& state)
{
    const ZVNClearingsManager& manager = ZVNClearingsManager::sharedClearingsManager();
    const QStringList& clearings = sampleClearings();
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.bicForClearing(clearings.at(i++ % clearings.size())));
}
BENCHMARK(bicForClearing);

void connectionInterfaceIdentifierForClearing(benchmark::State& state)
{
    const ZVNClearingsManager& manager = ZVNClearingsManager::sharedClearingsManager();
    const QStringList& clearings = sampleClearings();
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            manager.connectionInterfaceIdentifierForClearing(clearings.at(i++ % clearings.size())));
}
BENCHMARK(connectionInterfaceIdentifierForClearing);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
