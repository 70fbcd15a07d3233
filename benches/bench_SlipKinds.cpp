// links: zv_mainwindow_ui zv_binder_ui zv_binder
// Selecting payments of alternating kinds in the main window (off-screen): a binder of one payment of each
// of the 21 kinds; each selection shows the payment's own form filled from it. Every form is made once
// before the timing (its first showing), so this is the time to swap and fill a form already made.
// Target: under 30 ms per selection.
#include "BenchWindowMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ui/ZVNBinderWindowHost.h"
#include "mainwindow/ZVNPaymentCommands.h"
#include "mainwindow/ZVNSlipContainer.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNSlipContainerView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/AllPayments.h"
#include "model/Payment.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_SelectAlternatingKinds(benchmark::State& state)
{
    QTemporaryDir folder;
    ZVNAppsPreferences preferences(folder.path());
    auto window = ZVNWindowController::createMainWindow(preferences);
    auto document = std::make_unique<ZVNDocument>();
    document->setFileURL(folder.filePath(QStringLiteral("Kinds.ZVda")));
    PaymentList payments;
    for (int tag = 1; tag <= ZVNPaymentCommands::slipTypesCount; ++tag) {
        auto payment = AllPayments::newPaymentOfClass(QStringLiteral("Payment") +
                                                      ZVNPaymentCommands::identifierForTag(tag));
        payment->setValueForKey(QStringLiteral("benName"), QStringLiteral("Payee %1").arg(tag));
        payment->setValueForKey(QStringLiteral("amount"), QStringLiteral("12.50"));
        payments << payment;
    }
    document->zvnData().setAllPayments(payments);
    window->controller()->setDocument(document.get());
    window->resize(1280, 860);
    window->show();
    auto* list = qobject_cast<PaymentsTableView*>(window->controller()->currentPaymentsVC());
    ZVNSlipContainer& container = window->controller()->slipContainerView().container();
    for (const auto& payment : payments) // every form made once
        list->selectPayment(payment);
    QCoreApplication::processEvents();
    qsizetype next = 0;
    for (auto _ : state) {
        const std::shared_ptr<Payment>& payment = payments.at(next);
        list->selectPayment(payment);
        QCoreApplication::processEvents();
        if (container.currentSlipKey() != payment->className().mid(7))
            state.SkipWithError("the payment's own form was not shown");
        next = (next + 1) % payments.size();
    }
    state.counters["kinds"] = double(payments.size());
}
BENCHMARK(BM_SelectAlternatingKinds)->Unit(benchmark::kMillisecond)->Iterations(210);

} // namespace

int main(int argc, char** argv)
{
    return runWindowBenchmarks(argc, argv);
}
