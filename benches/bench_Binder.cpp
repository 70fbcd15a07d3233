// links: zv_binder_ui zv_binder
// A binder of 20,000 payments of mixed kinds (one in twenty current, the others in orders of up to fifty),
// about thirty groups of beneficiaries and five own accounts: opening it (reading the file and building
// every index) and saving it, each under 0.3 s; the memory the opening takes at its peak under ten times
// the file's size (counters "file_MB", "peak_MB", "peak_per_file"; "kept_MB" is what the binder keeps); a
// look-up by serial, by message identifier and of the current payments, which must not grow with the binder.
// Saving through the document takes the path a user's save takes: the wait panel (off-screen), the atomic
// write of the file, the panel closed.
#include "BenchMain.h"
#include "BenchBinder.h"
#include "BenchMemory.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ui/ZVNBinderWindowHost.h"
#include "model/AllPayments.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/Payment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>
#include <time.h>

namespace {

const int kPayments = qEnvironmentVariableIntValue("ZV_BENCH_RECORDS") > 0
                          ? qEnvironmentVariableIntValue("ZV_BENCH_RECORDS")
                          : 20000;

std::shared_ptr<ZVNData> makeBinder(int payments)
{
    return BenchBinder::makeBinder(payments);
}

// The calling thread's own processor time so far, in milliseconds.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

using BenchMemory::procStatusKb;
using BenchMemory::resetPeakRss;

void BM_SaveBinder(benchmark::State& state)
{
    const auto data = makeBinder(kPayments);
    QByteArray bytes;
    for (auto _ : state) {
        bytes = data->archivedData();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_MB"] = double(bytes.size()) / 1048576.0;
    state.counters["payments"] = kPayments;
}
BENCHMARK(BM_SaveBinder)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveBinderThroughDocument(benchmark::State& state)
{
    static int argc = 3;
    static char arg0[] = "bench_Binder", arg1[] = "-platform", arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    static QApplication application(argc, argv);
    ZVNBinderWindowHost host;
    ZVNDocumentHost::install(&host);
    QTemporaryDir folder;
    ZVNDocument document;
    document.setZvnData(makeBinder(kPayments));
    document.setFileURL(folder.filePath(QStringLiteral("Bench.ZVda")));
    for (auto _ : state) {
        if (!document.saveWithWaitPanel())
            state.SkipWithError("the save failed");
    }
    ZVNDocumentHost::install(nullptr);
    state.counters["file_MB"] = double(QFile(document.fileURL()).size()) / 1048576.0;
    state.counters["payments"] = kPayments;
}
BENCHMARK(BM_SaveBinderThroughDocument)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same save as a backup or a move makes it: what holds the main thread is the copy of the binder only;
// the copy is encoded and the file written, flushed and renamed on other threads (its end waited for outside
// the timing). Counters: "mainThreadCpuMs", the main thread's own processor time in the call (what other
// threads take from it under load does not count), and "wholeSaveMs", from the call until the file is in
// place, per save.
void BM_SaveBinderFinishingElsewhere(benchmark::State& state)
{
    static int argc = 3;
    static char arg0[] = "bench_Binder", arg1[] = "-platform", arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    static QApplication application(argc, argv);
    ZVNBinderWindowHost host;
    ZVNDocumentHost::install(&host);
    QTemporaryDir folder;
    ZVNDocument document;
    document.setZvnData(makeBinder(kPayments));
    document.setFileURL(folder.filePath(QStringLiteral("Bench.ZVda")));
    double mainCpuMs = 0, wholeMs = 0;
    for (auto _ : state) {
        QElapsedTimer whole;
        whole.start();
        const double cpuBefore = threadCpuMs();
        if (!document.saveDocumentFinishingElsewhere({}))
            state.SkipWithError("the save did not start");
        mainCpuMs += threadCpuMs() - cpuBefore;
        state.PauseTiming();
        // The file in place and the save concluded on this thread, outside the timing.
        QEventLoop loop;
        QObject::connect(&document, &ZVNDocument::saved, &loop, [&loop, &state](bool ok, const QString& error) {
            if (!ok)
                state.SkipWithError(qPrintable(error));
            loop.quit();
        });
        loop.exec();
        wholeMs += double(whole.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    ZVNDocumentHost::install(nullptr);
    state.counters["file_MB"] = double(QFile(document.fileURL()).size()) / 1048576.0;
    state.counters["payments"] = kPayments;
    state.counters["mainThreadCpuMs"] = mainCpuMs / double(state.iterations());
    state.counters["wholeSaveMs"] = wholeMs / double(state.iterations());
}
BENCHMARK(BM_SaveBinderFinishingElsewhere)->Unit(benchmark::kMillisecond)->Iterations(5);

// Counter "mainThreadCpuMs": the opening thread's own processor time per opening (what the threads it
// starts take is not in it), which tells work moved off that thread from a slow second core.
void BM_OpenBinder(benchmark::State& state)
{
    const QByteArray bytes = makeBinder(kPayments)->archivedData();
    double mainCpuMs = 0;
    for (auto _ : state) {
        QString error;
        const double cpuBefore = threadCpuMs();
        auto data = ZVNData::zvnDataWithArchivedData(bytes, &error);
        mainCpuMs += threadCpuMs() - cpuBefore;
        if (!data || data->allPayments().size() != kPayments)
            state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(data);
        // Closing the binder is not part of opening it.
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(bytes.size()) / 1048576.0;
    state.counters["mainThreadCpuMs"] = mainCpuMs / double(state.iterations());
}
BENCHMARK(BM_OpenBinder)->Unit(benchmark::kMillisecond)->Iterations(5);

// One opening with the freed pages given back first, so the growth of the resident set is its peak.
void BM_OpenBinderMemory(benchmark::State& state)
{
    const QByteArray bytes = makeBinder(kPayments)->archivedData();
    double peakMB = 0, keptMB = 0;
    for (auto _ : state) {
        malloc_trim(0);
        resetPeakRss();
        const qint64 before = procStatusKb("VmRSS:");
        auto data = ZVNData::zvnDataWithArchivedData(bytes);
        peakMB = double(procStatusKb("VmHWM:") - before) / 1024.0;
        keptMB = double(procStatusKb("VmRSS:") - before) / 1024.0;
        benchmark::DoNotOptimize(data);
    }
    const double fileMB = double(bytes.size()) / 1048576.0;
    state.counters["file_MB"] = fileMB;
    state.counters["peak_MB"] = peakMB;
    state.counters["kept_MB"] = keptMB; // what the opened binder holds once the reading is done
    state.counters["peak_per_file"] = peakMB / fileMB;
}
BENCHMARK(BM_OpenBinderMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Look-ups in a small and a big binder: the times must be alike.
void BM_LookUps(benchmark::State& state)
{
    const auto data = makeBinder(int(state.range(0)));
    qint64 serial = 1000000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(data->paymentWithSerial(serial));
        benchmark::DoNotOptimize(data->paymentsWithMsgId(QStringLiteral("MSG-3")).size());
        benchmark::DoNotOptimize(data->currentPaymentsArray().size());
        serial = 1000000 + (serial + 7919) % state.range(0);
    }
}
BENCHMARK(BM_LookUps)->Arg(1000)->Arg(20000)->Unit(benchmark::kNanosecond);

// Every payment of the binder dated into another year and announced as the export's date check announces
// it: the binder files each anew (its date and what follows from it: year, month, quarter, sort text).
void BM_RefileAfterDateChange(benchmark::State& state)
{
    const auto data = makeBinder(kPayments);
    const PaymentList payments = data->allPayments();
    int round = 0;
    for (auto _ : state) {
        const qint64 shift = ++round % 2 ? 400 : -400;
        for (const auto& payment : payments) {
            const QDateTime before = payment->date();
            const QDateTime after = before.isValid() ? before.addDays(shift) : QDateTime();
            payment->setDate(after);
            data->indexPaymentWithOldValueAndNewValueForAttribute(payment, before, after,
                                                                  QStringLiteral("date"));
        }
    }
    state.counters["payments"] = kPayments;
}
BENCHMARK(BM_RefileAfterDateChange)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
