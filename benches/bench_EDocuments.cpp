// links: zv_database
// The shared e-documents store with 20,000 records over 40 accounts (five years of statements, advices and
// messages): loading it from "SharedEDocuments" (reading, decoding, rebuilding the index) and saving it
// (archiving and the atomic write), each under 300 ms; one selection of the tab (an account, a year, a
// quarter, a type), under 2 ms.
#include "BenchMain.h"
#include "database/ZVNEDocumentsManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 20000;
constexpr int kAccounts = 40;

QString benchEDocAccount(int account)
{
    return QStringLiteral("CH%1007620116238529%2").arg(10 + account).arg(account, 2, 10, QLatin1Char('0'));
}

std::unique_ptr<ZVNEDocumentsManager> benchEDocStore()
{
    auto store = std::make_unique<ZVNEDocumentsManager>();
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    for (int i = 0; i < kRecords; ++i) {
        auto record = std::make_shared<ZVNEDocument>();
        record->setBank(i % 2 ? QStringLiteral("UBS") : QStringLiteral("ZKB"));
        record->setAccountForBankConnectionAsDirectory(benchEDocAccount(i % kAccounts));
        record->setFile(QStringLiteral("document-%1.pdf").arg(i));
        record->setDate(start.addDays((i / kAccounts) % 1826));
        record->setType(i % 5);
        record->setUniqueIDFromBank(QStringLiteral("BANK-ID-%1").arg(i, 8, 10, QLatin1Char('0')));
        record->setSeen(i % 3 == 0);
        store->addEDocument(record);
    }
    return store;
}

void BM_SaveStore(benchmark::State& state)
{
    QTemporaryDir folder;
    auto store = benchEDocStore();
    store->setPath(folder.filePath(QStringLiteral("SharedEDocuments")));
    for (auto _ : state) {
        if (!store->save())
            state.SkipWithError("the store was not saved");
    }
}
BENCHMARK(BM_SaveStore)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadAndIndexStore(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("SharedEDocuments"));
    {
        auto store = benchEDocStore();
        store->setPath(path);
        store->save();
    }
    for (auto _ : state) {
        auto loaded = ZVNEDocumentsManager::loadedEDocumentsManager(path);
        if (!loaded || loaded->eDocuments().size() != size_t(kRecords))
            state.SkipWithError("the store did not load whole");
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_LoadAndIndexStore)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OneSelection(benchmark::State& state)
{
    static const auto store = benchEDocStore();
    int n = 0;
    for (auto _ : state) {
        const auto list = store->eDocumentsForBankAccountYearQuarterType(
            n % 2 ? QStringLiteral("UBS") : QStringLiteral("ZKB"), benchEDocAccount(n % kAccounts),
            QStringLiteral("2022"), QStringLiteral("Q3"), (n % 2) ? 3 : 0);
        benchmark::DoNotOptimize(list);
        ++n;
    }
}
BENCHMARK(BM_OneSelection)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The store's request dates are read from the database package: a private one, never the user's.
    QTemporaryDir root;
    qputenv("ZOLVAN_ROOT", QFile::encodeName(root.path()));
    QCoreApplication application(argc, argv);
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
