// links: zv_mainwindow_ui zv_binder_ui zv_binder zv_database
// Payments coming in and going out in bulk. A ".ZVDrag" file of 1,000 payments dropped on the main window's
// current payments list, off-screen: read, added in one step, listed and the last one selected; target
// under 1 s. A transfer of 1,000 payments with bills to another binder of the database: sending them (the
// transfer file written, the payments leaving the binder shown, which is written), and taking them in on
// the receiving binder (each with its bill, the binder written, the entries cleared); target under 1 s
// each.
#include "BenchWindowMain.h"
#include "binder/DraggedPayments.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfOcrManager.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/DataTreePaths.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/kinds/PaymentQR.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QUrl>
#include <benchmark/benchmark.h>

namespace {

// The drop benchmark works on a window and a document of its own, while the two transfer
// benchmarks share one database with the binders "Sender" and "Receiver", which main() makes
// before the first round. In those, the file at transferredPaymentsPath() carries the payments
// from one binder to the other, and every round removes it and fills the sender again with the
// timer paused. All of them fill their lists through transferBenchPayments() and count the result
// against this number, so a lost or doubled payment ends the run with an error instead of a
// figure.
constexpr int transferBenchCount = 1000;

// The running number makes each payment distinct: with the prefix "Sent", i = 7 gives "Sent 7" and
// an amount built from 107, the last one "Sent 999" and 1099. No amount is zero.
PaymentList transferBenchPayments(const QString& prefix)
{
    PaymentList payments;
    for (int i = 0; i < transferBenchCount; ++i) {
        auto payment = Entry::create<PaymentQR>();
        payment->setBeneficiary(QStringLiteral("%1 %2").arg(prefix).arg(i));
        payment->setBenName(payment->beneficiary());
        payment->setMyCurrency(QStringLiteral("CHF"));
        payment->setAmount(Decimal(int64_t(100 + i)));
        payments << payment;
    }
    return payments;
}

void BM_DropDraggedPaymentsFile(benchmark::State& state)
{
    QTemporaryDir folder;
    ZVNAppsPreferences preferences(folder.filePath(QStringLiteral("prefs")));
    const QString path = folder.filePath(QStringLiteral("Payments.ZVDrag"));
    {
        // The block closes the file before the drop reads it; with the QFile still open, part of
        // the bytes could wait in its write buffer.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(DraggedPayments::dataWithPayments(transferBenchPayments(QStringLiteral("Dropped")))) <= 0) {
            state.SkipWithError("the dragged-payments file could not be written");
            return;
        }
    }
    ZVNDocument document;
    document.setFileURL(folder.filePath(QStringLiteral("Home.ZVda")));
    auto window = ZVNWindowController::createMainWindow(preferences);
    window->controller()->setDocument(&document);
    window->resize(1200, 800);
    window->show();
    // Showing and laying out the window is worked off here, so the first timed round does not pay
    // for it.
    QCoreApplication::processEvents();
    auto* list = qobject_cast<PaymentsTableView*>(window->controller()->currentPaymentsVC());
    QWidget* viewport = list->tableView()->viewport();
    // The events keep only a pointer to the mime data, so it has to outlive both of them; one
    // object serves all rounds.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    for (auto _ : state) {
        // The list takes a drop only after the drag came over it, as a user's drag does.
        QDragEnterEvent enter(QPoint(40, 30), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDropEvent drop(QPointF(40, 30), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // sendEvent() returns once the drop is handled; what the drop posts for later runs in
        // processEvents() below and so still counts in the time.
        QApplication::sendEvent(viewport, &drop);
        QCoreApplication::processEvents();
        state.PauseTiming();
        const int listed = list->model()->rowCount();
        const bool selected = list->tableView()->selectionModel()->hasSelection();
        state.counters["listed"] = listed;
        state.counters["selected"] = selected ? 1 : 0;
        // Exactly 1,000 also proves that the undo of the round before worked: payments left over
        // from it would make 2,000 here. The listed rows and the selection are only reported as
        // counters, not checked.
        if (int(document.zvnData().allPayments().size()) != transferBenchCount) {
            state.SkipWithError("the dropped payments were not added");
            break;
        }
        // One undo has to take out the whole drop, as it was added in one step. Clearing the stack
        // then drops the redo as well, so the rounds do not pile up payments.
        document.undoStack().undo();
        document.undoStack().clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["payments"] = transferBenchCount;
}
BENCHMARK(BM_DropDraggedPaymentsFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// "Sender" shown with 1,000 payments, each with its bill; "Receiver" empty.
bool transferBenchSenderShown()
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    if (!manager.defineDocumentNamedAsCurrent(QStringLiteral("Sender.ZVda")))
        return false;
    ZVNData& data = manager.currentDocument()->zvnData();
    const PaymentList payments = transferBenchPayments(QStringLiteral("Sent"));
    // The whole list is set afresh, so a round starts with 1,000 payments whatever the one before
    // left in the binder.
    data.setAllPayments(payments);
    for (int i = 0; i < payments.size(); ++i)
        data.pdfOcrManager()->indexPaymentWithPdfFileName(*payments.at(i), QStringLiteral("bill-%1.pdf").arg(i));
    return manager.currentDocument()->saveDocument();
}

// Makes the receiver current and empty while the transfer file is parked under another name, then
// puts the file back. That way nothing done while switching binders can take the payments in
// before the timed call does.
bool transferBenchEmptyReceiver()
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    const QString waiting = ZVNDocumentsManager::transferredPaymentsPath();
    const QString aside = waiting + QStringLiteral(".aside");
    // QFile::rename() does not overwrite, so a parked file left by a failed round would block the
    // next one.
    QFile::remove(aside);
    if (QFileInfo::exists(waiting) && !QFile::rename(waiting, aside))
        return false;
    if (!manager.defineDocumentNamedAsCurrent(QStringLiteral("Receiver.ZVda")))
        return false;
    manager.currentDocument()->zvnData().setAllPayments({});
    const bool saved = manager.currentDocument()->saveDocument();
    // The file returns to its place only once the empty receiver is saved. With no file waiting,
    // the saving alone decides.
    return saved && (!QFileInfo::exists(aside) || QFile::rename(aside, waiting));
}

void BM_TransferSend(benchmark::State& state)
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(ZVNDocumentsManager::transferredPaymentsPath());
        if (!transferBenchSenderShown()) {
            state.SkipWithError("the sending binder could not be made");
            return;
        }
        // A copy taken before the timer runs: sending empties the binder's own list, and the
        // payments handed over must not shrink with it.
        const PaymentList payments = manager.currentDocument()->currentPaymentsArray();
        state.ResumeTiming();
        if (!manager.transferPaymentsToBinder(payments, QStringLiteral("Receiver")) ||
            !manager.currentDocument()->currentPaymentsArray().isEmpty()) {
            state.SkipWithError("the payments were not sent");
            break;
        }
    }
    state.counters["payments"] = transferBenchCount;
}
BENCHMARK(BM_TransferSend)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TransferTakeIn(benchmark::State& state)
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(ZVNDocumentsManager::transferredPaymentsPath());
        // The order matters: the sender must be current when its payments are read and sent, and
        // the receiver must be current for the import. The first step that fails stops the rest.
        if (!transferBenchSenderShown() ||
            !manager.transferPaymentsToBinder(manager.currentDocument()->currentPaymentsArray(),
                                              QStringLiteral("Receiver")) ||
            !transferBenchEmptyReceiver()) {
            state.SkipWithError("the payments could not be sent");
            return;
        }
        state.ResumeTiming();
        const int taken = manager.importTransferredPayments();
        state.PauseTiming();
        if (taken != transferBenchCount) {
            state.SkipWithError("the payments were not taken in");
            break;
        }
        const ZVNDocument& receiver = *manager.currentDocument();
        const auto& payments = receiver.zvnData().allPayments();
        // The first payment stands as a sample for the bills; the check for an empty list comes
        // first because first() needs an element.
        if (payments.isEmpty() ||
            receiver.zvnData().pdfOcrManager()->pdfFileNameForPayment(payments.first().get()).isEmpty()) {
            state.SkipWithError("the bills were not attached");
            break;
        }
        // The next round begins with PauseTiming(), which needs a running timer.
        state.ResumeTiming();
    }
    state.counters["payments"] = transferBenchCount;
}
BENCHMARK(BM_TransferTakeIn)->Unit(benchmark::kMillisecond)->Iterations(5);

// Has to run once before the benchmarks, which only switch between the two binders made here. The
// bill names match those transferBenchSenderShown() gives its payments, bill-0.pdf to
// bill-999.pdf.
bool transferBenchMakePackage()
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    if (!manager.createEmptyDatabase(QStringLiteral("Receiver")) ||
        !manager.createDocumentNamed(QStringLiteral("Sender")))
        return false;
    const QDir bills(billsPDFFolderPath());
    bills.mkpath(QStringLiteral("."));
    for (int i = 0; i < transferBenchCount; ++i) {
        QFile bill(bills.filePath(QStringLiteral("bill-%1.pdf").arg(i)));
        if (!bill.open(QIODevice::WriteOnly) || bill.write("%PDF-1.4\n% a bill\n") <= 0)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir root;
    qputenv("ZOLVAN_ROOT", QFile::encodeName(root.path()));
    // Qt picks its platform plugin while QApplication is constructed, so this must be set before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ZVNBinderWindowHost host;
    ZVNDocumentHost::install(&host);
    if (!transferBenchMakePackage()) {
        qWarning("The bench database could not be made");
        return 1;
    }
    const int result = runBenchmarksAsTheApplicationStarts(argc, argv);
    // The documents are closed while their host is still installed and the temporary root still
    // exists; the root, declared first, is removed last.
    ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
    ZVNDocumentHost::install(nullptr);
    return result;
}
