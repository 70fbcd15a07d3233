// links: zv_database zv_binder
// The backup of a generated database (5 binders of 1,000 payments, 20,000 statement entries in 200
// statement files, 2,000 PDFs of 20 to 80 KB) beside `cp -a` of the same tree, measured side by side: the
// backup is to reach at least 0.8 times the speed of `cp -a`. The backup through the documents manager
// also measures the longest time the main thread's event loop waited meanwhile (counter
// "mainThreadMaxGapMs", to stay under 50 ms).
#include "BenchBinder.h"
#include "BenchMain.h"
#include "binder/ZVNData.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNPackageCopier.h"
#include "foundation/PathUtilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

QString& backupBenchPackage()
{
    static QString path;
    return path;
}

void backupBenchWrite(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

// Made once below ZOLVAN_ROOT, the default package of this run.
void backupBenchMakePackage()
{
    const QString package = defaultDatabasePath();
    backupBenchPackage() = package;
    QDir(package).removeRecursively();
    for (int n = 0; n < 5; ++n)
        BenchBinder::makeBinder(1000)->writeToFile(
            QDir(package).filePath(QStringLiteral("Binder %1.ZVda").arg(n)));
    QByteArray entry =
        "<Ntry><Amt Ccy=\"CHF\">40.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2026-12-14</Dt>"
        "</BookgDt><AddtlNtryInf>Refund of an order</AddtlNtryInf></Ntry>\n";
    for (int file = 0; file < 200; ++file)
        backupBenchWrite(
            QDir(package).filePath(
                QStringLiteral("Downloads/ZKB/CH9300762011623852957/statement-%1.xml").arg(file)),
            "<Document>" + entry.repeated(100) + "</Document>");
    for (int pdf = 0; pdf < 2000; ++pdf)
        backupBenchWrite(QDir(package).filePath(QStringLiteral("Bills-PDF/Bill-%1.pdf").arg(pdf)),
                         QByteArray(20000 + (pdf % 7) * 10000, char('a' + pdf % 26)));
}

void BM_BackupWithTheCopier(benchmark::State& state)
{
    QTemporaryDir target;
    for (auto _ : state) {
        // As for cp -a: the copy goes to a free place, no earlier copy is set aside and removed.
        const QString destination = target.filePath(QStringLiteral("Backup.ZVdc"));
        state.PauseTiming();
        QDir(destination).removeRecursively();
        state.ResumeTiming();
        const auto result =
            ZVNPackageCopier::copyPackage(backupBenchPackage(), destination, ZVNPackageCopier::Options());
        if (!result.ok())
            state.SkipWithError(qPrintable(result.error));
    }
}
BENCHMARK(BM_BackupWithTheCopier)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_CpA(benchmark::State& state)
{
    QTemporaryDir target;
    for (auto _ : state) {
        const QString destination = target.filePath(QStringLiteral("Backup.ZVdc"));
        state.PauseTiming();
        QDir(destination).removeRecursively();
        state.ResumeTiming();
        if (QProcess::execute(QStringLiteral("cp"),
                              {QStringLiteral("-a"), backupBenchPackage(), destination}) != 0)
            state.SkipWithError("cp -a failed");
    }
}
BENCHMARK(BM_CpA)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The whole backup the menu starts (binders read in the copy, journal), with the main thread's event loop
// watched by a 5 ms timer.
void BM_BackupThroughTheManager(benchmark::State& state)
{
    QTemporaryDir target;
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    qint64 worstGap = 0;
    for (auto _ : state) {
        QEventLoop loop;
        bool ok = false;
        const auto finished =
            QObject::connect(&manager, &ZVNDocumentsManager::packageOperationFinished, &loop,
                             [&](ZVNDocumentsManager::PackageOperation, bool done, const QString&) {
                                 ok = done;
                                 loop.quit();
                             });
        QElapsedTimer sinceLast;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout,
                         [&] { worstGap = std::max(worstGap, sinceLast.restart()); });
        sinceLast.start();
        tick.start();
        manager.saveDatabaseTo(target.filePath(QStringLiteral("Backup")), false);
        loop.exec();
        tick.stop();
        QObject::disconnect(finished);
        if (!ok)
            state.SkipWithError("the backup failed");
    }
    state.counters["mainThreadMaxGapMs"] = double(worstGap);
}
BENCHMARK(BM_BackupThroughTheManager)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir root;
    qputenv("ZOLVAN_ROOT", QFile::encodeName(root.path()));
    QCoreApplication app(argc, argv);
    backupBenchMakePackage();
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
