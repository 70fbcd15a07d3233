// links: zv_mainwindow_ui zv_binder_ui zv_binder
// On the 20,000-payment bench binder in the shown window, off-screen: a tab switch with the toolbar of the
// new tab swapped in and the interface state told (target: 50 ms), and a menu opening with its items
// validated and the modifier keys read (target: 5 ms), also as shown on the screen with its key letters.
#include "BenchWindowMain.h"
#include "BenchBinder.h"
#include "binder/ZVNDocument.h"
#include "binder/ui/ZVNBinderWindowHost.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct MenusBenchWindow
{
    QTemporaryDir folder;
    ZVNAppsPreferences preferences{folder.path()};
    std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
    std::unique_ptr<ZVNDocument> document = std::make_unique<ZVNDocument>();
    MenusBenchWindow()
    {
        const int count = qEnvironmentVariableIntValue("ZV_BENCH_RECORDS") > 0
                              ? qEnvironmentVariableIntValue("ZV_BENCH_RECORDS")
                              : 20000;
        document->setZvnData(BenchBinder::makeBinder(count));
        window->controller()->setDocument(document.get());
        window->show();
        QCoreApplication::processEvents();
    }
    ~MenusBenchWindow() { window->controller()->setDocument(nullptr); }
};

void BM_TabSwitchWithToolbar(benchmark::State& state)
{
    MenusBenchWindow bench;
    ZVNTabViewController5& tabs = bench.window->controller()->tabsController();
    int tag = ZVNTabViewController5::currentPaymentsTag;
    for (auto _ : state) {
        tag = tag == ZVNTabViewController5::currentPaymentsTag ? ZVNTabViewController5::donePaymentsTag
                                                               : ZVNTabViewController5::currentPaymentsTag;
        tabs.selectTag(tag);
        bench.window->repaint();
    }
}
BENCHMARK(BM_TabSwitchWithToolbar)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_MenuOpenWithValidation(benchmark::State& state)
{
    MenusBenchWindow bench;
    ZVNPaymentCommandsMenus& payments = *ZVNPaymentCommandsMenus::of(*bench.window->controller());
    for (auto _ : state)
        emit payments.paymentsMenu()->aboutToShow();
}
BENCHMARK(BM_MenuOpenWithValidation)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The menu as the user opens it: shown on the screen with its items validated and their key letters kept,
// then closed.
void BM_MenuShownWithKeyLetters(benchmark::State& state)
{
    MenusBenchWindow bench;
    ZVNPaymentCommandsMenus& payments = *ZVNPaymentCommandsMenus::of(*bench.window->controller());
    QMenu* menu = payments.paymentsMenu();
    for (auto _ : state) {
        menu->popup(bench.window->mapToGlobal(QPoint(20, 20)));
        QCoreApplication::processEvents();
        menu->hide();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_MenuShownWithKeyLetters)->Unit(benchmark::kMicrosecond)->Iterations(100);

} // namespace

int main(int argc, char** argv)
{
    return runWindowBenchmarks(argc, argv);
}
