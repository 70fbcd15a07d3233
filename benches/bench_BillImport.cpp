// links: zv_binder zv_bills zv_model zv_rules zv_foundation zv_platform Qt6::Widgets
// PDF bills read into a binder. BM_SingleReads reads twenty published bills one after the other on the
// calling thread (the sum of single reads); BM_TwentyDropped drops the same twenty on the binder's import
// queue at once and waits until the last payment is made, with a 1-ms timer on the main thread reporting
// the longest gap between its ticks ("max_block_ms": how long the main thread was held) and the ratio to
// the single reads ("ratio", goal <= 1.2). BM_SaveWithIndexedBills archives a 1,000-payment binder whose
// bills index holds 0 or 10,000 bills (goal: at most 20 ms more for 10,000).
#include "BenchBinder.h"
#include "BenchMain.h"
#include "bills/ZVNBillReading.h"
#include "binder/ZVNCommonInDocument6And7.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfOcrManager.h"
#include "platform/ArchiveValue.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

QStringList& billImportFiles()
{
    static QStringList files;
    return files;
}

double& billImportSingleMs()
{
    static double ms = 0;
    return ms;
}

void BM_SingleReads(benchmark::State& state)
{
    if (billImportFiles().isEmpty()) {
        state.SkipWithError("the shared bills are missing");
        return;
    }
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        for (const QString& path : billImportFiles()) {
            const ZVNBillReport report = ZVNBillReading::readBill(path);
            if (!report.hasSwissQr()) {
                state.SkipWithError("a bill gave no payload");
                return;
            }
        }
        billImportSingleMs() = double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["bills"] = double(billImportFiles().size());
}
BENCHMARK(BM_SingleReads)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_TwentyDropped(benchmark::State& state)
{
    if (billImportFiles().isEmpty()) {
        state.SkipWithError("the shared bills are missing");
        return;
    }
    auto& common = ZVNCommonInDocument6And7::sharedCommonInDocument6And7();
    double maxBlock = 0;
    double wall = 0;
    for (auto _ : state) {
        ZVNDocument document;
        common.setCurrentDocument(&document);
        QElapsedTimer clock;
        QElapsedTimer tick;
        qint64 longest = 0;
        QTimer timer;
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            longest = std::max(longest, tick.nsecsElapsed());
            tick.start();
        });
        clock.start();
        tick.start();
        timer.start();
        common.importPDFsAtPaths(billImportFiles());
        longest = std::max(longest, tick.nsecsElapsed());
        tick.start();
        while (!common.isAllOcrActivityFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        wall = double(clock.nsecsElapsed()) / 1e6;
        timer.stop();
        maxBlock = std::max(maxBlock, double(longest) / 1e6);
        if (document.allPayments().size() != billImportFiles().size()) {
            state.SkipWithError("not every bill became a payment");
            return;
        }
        common.documentWillClose(&document);
    }
    state.counters["max_block_ms"] = maxBlock;
    if (billImportSingleMs() > 0)
        state.counters["ratio"] = wall / billImportSingleMs();
}
BENCHMARK(BM_TwentyDropped)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_SaveWithIndexedBills(benchmark::State& state)
{
    const auto data = BenchBinder::makeBinder(1000);
    const auto bills = data->pdfOcrManager()->withPDF();
    // Filled directly: the index's own edits look names up one by one.
    for (int64_t n = 0; n < state.range(0); ++n) {
        const QString name = QStringLiteral("Bill-2026010112%1.pdf").arg(n, 7, 10, QLatin1Char('0'));
        bills->entries.emplace_back(ArchiveValue(int64_t(2026010100000000000) + n), ArchiveValue(name, true));
        bills->entries.emplace_back(ArchiveValue(name, true), ArchiveValue(int64_t(2026010100000000000) + n));
    }
    QByteArray bytes;
    for (auto _ : state) {
        bytes = data->archivedData();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_MB"] = double(bytes.size()) / 1048576.0;
}
BENCHMARK(BM_SaveWithIndexedBills)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir root;
    qputenv("ZOLVAN_ROOT", QFile::encodeName(root.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDir shared(QStringLiteral(ZV_SHARED_DIR "/data/samples/qrbill/pdf"));
    for (int n = 0; n < 20; ++n) {
        const QString path = shared.filePath(QStringLiteral("manuelbl_a4bill_ex%1.pdf").arg(n % 6 + 1));
        if (!QFile::exists(path)) {
            billImportFiles().clear();
            break;
        }
        billImportFiles() << path;
    }
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
