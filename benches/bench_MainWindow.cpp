// links: zv_mainwindow_ui zv_binder_ui zv_binder
// A binder of 20,000 payments (BenchBinder) opened into the main window, off-screen: the file's bytes
// decoded with every index built, the document given to the window (both payments tables filled and sorted)
// and the window shown and painted. Target: under 1 s. Timed twice: into a window made for the run (the
// first binder of a start) and into the window kept from before (a binder switch).
#include "BenchWindowMain.h"
#include "BenchBinder.h"
#include "binder/ZVNDocument.h"
#include "binder/ui/ZVNBinderWindowHost.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const int kWindowBenchPayments = qEnvironmentVariableIntValue("ZV_BENCH_RECORDS") > 0
                                     ? qEnvironmentVariableIntValue("ZV_BENCH_RECORDS")
                                     : 20000;

const QByteArray& windowBenchBinderBytes()
{
    static const QByteArray bytes = BenchBinder::makeBinder(kWindowBenchPayments)->archivedData();
    return bytes;
}

// Opens the binder into the window and shows it; false when the tables did not fill.
bool windowBenchOpen(ZVNWindow& window, std::unique_ptr<ZVNDocument>& document)
{
    QString error;
    auto data = ZVNData::zvnDataWithArchivedData(windowBenchBinderBytes(), &error);
    if (!data)
        return false;
    auto opened = std::make_unique<ZVNDocument>();
    opened->setZvnData(data);
    window.controller()->setDocument(opened.get());
    document = std::move(opened); // the binder shown before is closed only now, as a switch does
    window.show();
    window.repaint();
    QCoreApplication::processEvents();
    auto* current = qobject_cast<PaymentsTableView*>(window.controller()->currentPaymentsVC());
    auto* done = qobject_cast<PaymentsTableView*>(window.controller()->donePaymentsVC());
    return current && done &&
           current->model()->rowCount() + done->model()->rowCount() == kWindowBenchPayments;
}

void BM_OpenBinderIntoNewWindow(benchmark::State& state)
{
    QTemporaryDir folder;
    ZVNAppsPreferences preferences(folder.path());
    windowBenchBinderBytes();
    for (auto _ : state) {
        std::unique_ptr<ZVNDocument> document;
        auto window = ZVNWindowController::createMainWindow(preferences);
        if (!windowBenchOpen(*window, document))
            state.SkipWithError("the tables were not filled");
        state.PauseTiming();
        window.reset();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["payments"] = kWindowBenchPayments;
}
BENCHMARK(BM_OpenBinderIntoNewWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenBinderIntoShownWindow(benchmark::State& state)
{
    QTemporaryDir folder;
    ZVNAppsPreferences preferences(folder.path());
    auto window = ZVNWindowController::createMainWindow(preferences);
    std::unique_ptr<ZVNDocument> document;
    windowBenchOpen(*window, document);
    for (auto _ : state) {
        if (!windowBenchOpen(*window, document))
            state.SkipWithError("the tables were not filled");
    }
    state.counters["payments"] = kWindowBenchPayments;
}
BENCHMARK(BM_OpenBinderIntoShownWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return runWindowBenchmarks(argc, argv);
}
