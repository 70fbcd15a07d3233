// links: zv_database zv_binder
// Merging a binder of 10,000 payments into another of 10,000 and writing the result (the merge the user
// starts from the binder menu, without the wait panel): under 3 s. And one check of a password against
// its stored digest at the cost new digests get, which the prompt runs on a worker: meant to take 0.1 to
// 1 s on one core.
#include "BenchBinder.h"
#include "BenchMain.h"
#include "binder/ZVNBinderMerge.h"
#include "binder/ZVNData.h"
#include "database/ZVNPasswordDigest.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_MergeTwoBindersAndSave(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Merged.ZVda"));
    for (auto _ : state) {
        state.PauseTiming();
        const auto current = BenchBinder::makeBinder(10000);
        const auto merged = BenchBinder::makeBinder(10000);
        state.ResumeTiming();
        ZVNBinderMerge::importDocument(*current, *merged);
        if (!current->writeToFile(path))
            state.SkipWithError("the merged binder could not be written");
        benchmark::DoNotOptimize(current->allPayments().size());
    }
    state.counters["payments"] = 20000;
}
BENCHMARK(BM_MergeTwoBindersAndSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PasswordCheck(benchmark::State& state)
{
    QByteArray password("correct horse battery staple");
    const QString stored = ZVNPasswordDigest::digest(password);
    for (auto _ : state) {
        QByteArray typed("correct horse battery staple");
        if (ZVNPasswordDigest::verify(stored, typed) != ZVNPasswordDigest::Check::Match)
            state.SkipWithError("the right password was refused");
    }
}
BENCHMARK(BM_PasswordCheck)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
