// links: zv_database zv_binder
// The backup of a generated database (5 binders: the one shown and four of 1,000 payments; 20,000 statement
// entries in 200 statement files; 2,000 PDFs of 20 to 80 KB) beside `cp -a` of the same tree, measured side by
// side: the backup is to reach at least 0.8 times the speed of `cp -a`.
//
// The operations the menus and the preferences start (through the documents manager, binders read in the
// copy, journal) also measure the longest time the main thread's event loop waited meanwhile (counter
// "mainThreadMaxGapMs", to stay under 50 ms), watched by a 5 ms timer, and the main thread's own processor
// time per operation ("mainThreadCpuMs": what other threads and a loaded machine add to the gaps is not in
// it). The argument is the number of payments of the binder shown: 1,000, and 20,000 (the binder benchmarks'
// binder). A backup and a move save that binder first, which takes the main thread for the copy of its
// payments; a restore does not. An edition-3 import reads the file on a worker and shows the binder read
// there; the switch saves the binder shown before on the main thread, as every switch does.
#include "BenchBinder.h"
#include "BenchMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNPackageCopier.h"
#include "foundation/DataTreePaths.h"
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
#include <functional>
#include <time.h>

namespace {

const QString backupBenchShownName = QStringLiteral("Shown");

QString& backupBenchPackage()
{
    static QString path;
    return path;
}

QString& backupBenchOutside()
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

// Made once below ZOLVAN_ROOT, the default package of this run, with its first binder shown.
bool backupBenchMakePackage()
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    const QString package = defaultDatabasePath();
    backupBenchPackage() = package;
    QDir(package).removeRecursively();
    if (!manager.createEmptyDatabase(backupBenchShownName) || !manager.currentDocument())
        return false;
    manager.currentDocument()->setZvnData(BenchBinder::makeBinder(1000));
    for (int n = 1; n < 5; ++n)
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
    // The edition-3 file an import brings in: the binder benchmarks' binder.
    return manager.currentDocument()->saveDocument() &&
           BenchBinder::makeBinder(20000)->writeToFile(
               QDir(backupBenchOutside()).filePath(QStringLiteral("Earlier.ZVda")));
}

// The binder shown gets the payments the benchmark names, and is saved so that its file matches.
void backupBenchShow(benchmark::State& state)
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    manager.resetAfterPackageReplaced();
    if (!manager.currentDocument() || manager.currentBinderName() != backupBenchShownName)
        manager.defineDocumentNamedAsCurrent(backupBenchShownName + QStringLiteral(".ZVda"));
    ZVNDocument* shown = manager.currentDocument();
    if (!shown || !QFileInfo(shown->fileURL()).isFile()) {
        state.SkipWithError("the binder shown is not open");
        return;
    }
    if (shown->allPayments().size() != state.range(0)) {
        shown->setZvnData(BenchBinder::makeBinder(int(state.range(0))));
        if (!shown->saveDocument())
            state.SkipWithError("the binder shown was not saved");
    }
}

// The longest wait of the main thread's event loop while it runs until `done` is called.
class BackupBenchGaps
{
public:
    BackupBenchGaps()
    {
        tick_.setInterval(5);
        QObject::connect(&tick_, &QTimer::timeout, [this] { worst_ = std::max(worst_, sinceLast_.restart()); });
    }
    // Starts the timer, then the operation; false when it did not start or did not succeed.
    bool run(const std::function<bool()>& start)
    {
        ok_ = false;
        const double cpuBefore = threadCpuMs();
        sinceLast_.start();
        tick_.start();
        const bool started = start();
        if (started)
            loop_.exec();
        worst_ = std::max(worst_, sinceLast_.elapsed());
        tick_.stop();
        cpuMs_ += threadCpuMs() - cpuBefore;
        ++runs_;
        return started && ok_;
    }
    void done(bool ok)
    {
        ok_ = ok;
        loop_.quit();
    }
    qint64 worst() const { return worst_; }
    double cpuMsPerRun() const { return runs_ ? cpuMs_ / runs_ : 0.0; }
    // The figures of one benchmark: the longest gap and the main thread's processor time per operation.
    void report(benchmark::State& state) const
    {
        state.counters["mainThreadMaxGapMs"] = double(worst_);
        state.counters["mainThreadCpuMs"] = cpuMsPerRun();
    }

private:
    static double threadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    QEventLoop loop_;
    QTimer tick_;
    QElapsedTimer sinceLast_;
    qint64 worst_ = 0;
    double cpuMs_ = 0;
    int runs_ = 0;
    bool ok_ = false;
};

void backupBenchOnFinished(BackupBenchGaps& gaps, QObject* context)
{
    QObject::connect(&ZVNDocumentsManager::sharedDocumentsManager(),
                     &ZVNDocumentsManager::packageOperationFinished, context,
                     [&gaps](ZVNDocumentsManager::PackageOperation, bool ok, const QString&) { gaps.done(ok); });
}

// The floor of the figures: the longest wait of the same timer while the main thread does nothing for as
// long as a backup takes. On a loaded machine the thread waits for a core this long anyway.
void BM_IdleMainThread(benchmark::State& state)
{
    QObject context;
    BackupBenchGaps gaps;
    for (auto _ : state) {
        if (!gaps.run([&] {
                QTimer::singleShot(1000, &context, [&gaps] { gaps.done(true); });
                return true;
            }))
            state.SkipWithError("the loop did not end");
    }
    gaps.report(state);
}
BENCHMARK(BM_IdleMainThread)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BackupWithTheCopier(benchmark::State& state)
{
    backupBenchShow(state);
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
BENCHMARK(BM_BackupWithTheCopier)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_CpA(benchmark::State& state)
{
    backupBenchShow(state);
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
BENCHMARK(BM_CpA)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The whole backup the menu starts: the binder shown saved, the copy, its binders read, over the backup
// made by the iteration before.
void BM_BackupThroughTheManager(benchmark::State& state)
{
    backupBenchShow(state);
    QTemporaryDir target;
    QObject context;
    BackupBenchGaps gaps;
    backupBenchOnFinished(gaps, &context);
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    for (auto _ : state) {
        if (!gaps.run([&] { return manager.saveDatabaseTo(target.filePath(QStringLiteral("Backup")), false); }))
            state.SkipWithError("the backup failed");
    }
    gaps.report(state);
}
BENCHMARK(BM_BackupThroughTheManager)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A restore of a backup of the package: the copy beside it, its binders read, the swap.
void BM_RestoreThroughTheManager(benchmark::State& state)
{
    backupBenchShow(state);
    QTemporaryDir target;
    const QString backup = target.filePath(QStringLiteral("Backup.ZVdc"));
    if (!ZVNPackageCopier::copyPackage(backupBenchPackage(), backup, ZVNPackageCopier::Options()).ok())
        state.SkipWithError("no backup to restore");
    QObject context;
    BackupBenchGaps gaps;
    backupBenchOnFinished(gaps, &context);
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    for (auto _ : state) {
        if (!gaps.run([&] { return manager.restoreDatabaseAtURL(backup); }))
            state.SkipWithError("the restore failed");
        // What a relaunch does: saving allowed again in the restored package.
        state.PauseTiming();
        manager.resetAfterPackageReplaced();
        state.ResumeTiming();
    }
    gaps.report(state);
}
BENCHMARK(BM_RestoreThroughTheManager)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A move to another folder and back, each after the binder shown was saved; the old package removed.
void BM_MoveThroughTheManager(benchmark::State& state)
{
    backupBenchShow(state);
    QTemporaryDir elsewhere;
    QObject context;
    BackupBenchGaps gaps;
    backupBenchOnFinished(gaps, &context);
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    // What a relaunch does after a move: the binder opened again at the package's new place.
    const auto relaunch = [&] {
        state.PauseTiming();
        // Its file was left behind with the old package: nothing is saved there.
        if (manager.currentDocument())
            manager.currentDocument()->setShouldNotSaveDocument(true);
        manager.closeAllDocuments();
        manager.resetAfterPackageReplaced();
        manager.defineDocumentNamedAsCurrent(backupBenchShownName + QStringLiteral(".ZVda"));
        state.ResumeTiming();
    };
    for (auto _ : state) {
        if (!gaps.run([&] { return manager.moveDatabaseToLocation(databasePathInFolder(elsewhere.path())); }))
            state.SkipWithError("the move failed");
        relaunch();
        if (!gaps.run([&] { return manager.moveDatabaseToDefaultLocationFromPath(currentDatabasePath()); }))
            state.SkipWithError("the move back failed");
        relaunch();
    }
    gaps.report(state);
}
BENCHMARK(BM_MoveThroughTheManager)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// An edition-3 file of 20,000 payments brought in: read on a worker, copied, then shown as read there (the
// binder shown before saved on the main thread).
void BM_Edition3ImportThroughTheManager(benchmark::State& state)
{
    backupBenchShow(state);
    QObject context;
    BackupBenchGaps gaps;
    QObject::connect(&ZVNDocumentsManager::sharedDocumentsManager(), &ZVNDocumentsManager::zv3ImportFinished,
                     &context, [&gaps](int imported) { gaps.done(imported == 1); });
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    const QString earlier = QDir(backupBenchOutside()).filePath(QStringLiteral("Earlier.ZVda"));
    for (auto _ : state) {
        if (!gaps.run([&] { return manager.importZV3Documents({earlier}); }))
            state.SkipWithError("the import failed");
        state.PauseTiming();
        const QString imported = manager.currentBinderName();
        manager.defineDocumentNamedAsCurrent(backupBenchShownName + QStringLiteral(".ZVda"));
        QFile::remove(QDir(currentDatabasePath()).filePath(imported + QStringLiteral(".ZVda")));
        state.ResumeTiming();
    }
    gaps.report(state);
}
BENCHMARK(BM_Edition3ImportThroughTheManager)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir root;
    QTemporaryDir outside;
    qputenv("ZOLVAN_ROOT", QFile::encodeName(root.path()));
    QCoreApplication app(argc, argv);
    backupBenchOutside() = outside.path();
    if (!backupBenchMakePackage()) {
        qWarning("The bench database could not be made");
        return 1;
    }
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
