// The run of the application between main() and its exit code.
#include "app/ApplicationShell.h"
#include "app/ZVNAppController.h"
#include "app/ZVNAppServices.h"
#include "app/ui/ApplicationStoreProbe.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNBinderManagementWindows.h"
#include "app/ui/ZVNBinderProtectionWindows.h"
#include "binder/ZVNCommonInDocument6And7.h"
#include "binder/ZVNDocument.h"
#include "binder/DraggedPayments.h"
#include "binder/ZVNData.h"
#include "binder/ZVNFastSaveManager.h"
#include "binder/ZVNRecurrenceManager.h"
#include "database/ZVNLock.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/kinds/PaymentQR.h"
#include "panes/ZVNManageMyAccounts.h"
#include "panes/ui/ZVNBeneficiariesManagerWindow.h"

#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLockFile>
#include <QMainWindow>
#include <QMimeData>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

void applicationRunPrint(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void applicationRunAddPayments(ZVNDocument& document, int count)
{
    for (int i = 0; i < count; ++i) {
        auto payment = Entry::create<PaymentQR>();
        payment->setBeneficiary(QStringLiteral("Test %1").arg(i + 1));
        document.addPayment(payment);
    }
    // What the lists do after a change: the crash backup is written (here waited for, so a kill that
    // follows the printed line finds it on disk).
    ZVNFastSaveManager::sharedFastSaveManager().waitUntilWritten();
}

// Calls `then` once no PDF bill waits any more: none being read or queued, none in the inbox or claimed from
// it; after a minute at the latest.
void applicationRunWhenBillsRead(QObject* context, std::function<void()> then, int remaining = 1200)
{
    const QDir inbox(ZVNAppController::pdfInboxPath());
    const bool waiting =
        !ZVNCommonInDocument6And7::sharedCommonInDocument6And7().isAllOcrActivityFinished() ||
        !inbox.entryList({QStringLiteral("*.pdf"), QStringLiteral("*.PDF")}, QDir::Files).isEmpty() ||
        !QDir(ZVNCommonInDocument6And7::claimedInboxFolder(inbox.path())).entryList(QDir::Files).isEmpty();
    if (!waiting || remaining <= 0) {
        then();
        return;
    }
    QTimer::singleShot(50, context, [context, then = std::move(then), remaining]() mutable {
        applicationRunWhenBillsRead(context, std::move(then), remaining - 1);
    });
}

// What a test's change posted (notifications, queued calls) runs, then the crash backup's writer finishes:
// whatever the application saves on its own after a change is on disk then.
void applicationRunSettle()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    ZVNFastSaveManager::sharedFastSaveManager().waitUntilWritten();
}

void applicationRunReport(const QString& path, ZVNAppController& controller)
{
    if (!path.isEmpty() && !ApplicationStoreProbe::writeReport(path, controller))
        std::fprintf(stderr, "The stores' report could not be written to %s\n", qPrintable(path));
}

// What a user edits beside the payments, through the windows the menus open: the beneficiaries manager
// (a new group, beneficiaries dropped onto it, a monthly recurrence on the first) and the own-accounts
// editor (a new account). The application writes the crash backup once the announcements are delivered.
void applicationRunEditRecords(ZVNAppWindows& windows, ZVNDocument& document, int count)
{
    QMainWindow* window = windows.mainWindowWidget();
    auto* open = window ? window->findChild<QAction*>(QStringLiteral("openManageBeneficiariesWindow:")) : nullptr;
    if (!open)
        return;
    open->trigger();
    auto* manager = window->findChild<ZVNBeneficiariesManagerWindow*>();
    if (!manager)
        return;
    const QString group = manager->manager().newGroup();
    PaymentList dropped;
    for (int i = 0; i < count; ++i) {
        auto beneficiary = Entry::create<PaymentQR>();
        beneficiary->setBeneficiary(QStringLiteral("Beneficiary %1").arg(i + 1));
        dropped << beneficiary;
    }
    // Dropped onto the new group's row as payments dragged from a list are.
    QMimeData payments;
    payments.setData(DraggedPayments::clipboardType(), DraggedPayments::dataWithPayments(dropped));
    manager->manager().acceptDropOnGroupRow(payments, manager->manager().rowsOfGroupsNamed({group}).value(0, -1));
    manager->manager().setSelectedGroupRows({0});
    manager->manager().setRecurrenceFromRow(manager->manager().rowOfBeneficiaryNamed(QStringLiteral("Beneficiary 1")),
                                            42, 0, 0);
    ZVNManageMyAccounts accounts(document.zvnData());
    accounts.newAccount();
    accounts.applyTo(document.zvnData(), document.currentPaymentsArray());
}

QString applicationRunRecordsLine(const ZVNData& data)
{
    return QStringLiteral("records beneficiaries=%1 groups=%2 recurring=%3 accounts=%4 listed=%5")
        .arg(data.allBeneficiaries().size())
        .arg(data.allBenGroups().byBenGroup.size())
        .arg(data.recurrenceManager() ? data.recurrenceManager()->recurringPayments().size() : 0)
        .arg(data.allMyAccounts().size())
        .arg(data.allOrderedMyAccountNames().size());
}

// Another copy of the application runs for this user: PDFs go to its inbox (it takes them in), anything
// else is refused with the alert that the other copy is to be used. Two copies would save one binder over
// each other.
int applicationRunHandOver(const QStringList& files)
{
    bool handed = false;
    const QDir inbox(ZVNAppController::pdfInboxPath());
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (info.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0 || !info.isFile())
            continue;
        QDir().mkpath(inbox.path());
        // Copied under a hidden name the inbox does not look at, then named: it sees whole files only.
        const QString partial =
            inbox.filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".partial"));
        QString target = inbox.filePath(info.completeBaseName() + QStringLiteral(".pdf"));
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = inbox.filePath(info.completeBaseName() + QStringLiteral(" %1.pdf").arg(n));
        QFile::remove(partial);
        if (QFile::copy(info.absoluteFilePath(), partial) && QFile::rename(partial, target))
            handed = true;
        else
            QFile::remove(partial);
    }
    if (handed)
        return 0;
    QMessageBox box(QMessageBox::Warning, localizedAlertString(QStringLiteral("90a")),
                    localizedAlertString(QStringLiteral("90b")), QMessageBox::NoButton);
    box.setText(localizedAlertString(QStringLiteral("90a")));
    box.setInformativeText(localizedAlertString(QStringLiteral("90b")));
    box.addButton(localizedAlertString(QStringLiteral("90c")), QMessageBox::AcceptRole);
    box.exec();
    return 1;
}

// A signal that asks the process to end (logout, shutdown, kill) becomes the same quit as the menu's: the
// handler only writes a byte, the event loop does the rest.
int applicationRunSignalPipe[2] = {-1, -1};

void applicationRunOnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(applicationRunSignalPipe[1], &byte, 1);
}

void applicationRunQuitOnSignals(QObject* context, std::function<void()> quit)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, applicationRunSignalPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = applicationRunOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    auto* notifier = new QSocketNotifier(applicationRunSignalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [quit = std::move(quit)] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(applicationRunSignalPipe[0], &byte, 1);
        quit();
    });
}

} // namespace

namespace ApplicationShell {

int run(QApplication& app, const QStringList& files)
{
    QDir().mkpath(applicationSupportFolderPath());
    QLockFile instance(QDir(applicationSupportFolderPath()).filePath(QStringLiteral("Zolvan+.running")));
    // Held for the whole run; a copy that was killed leaves a lock its successor sees to be stale.
    instance.setStaleLockTime(0);
    if (!instance.tryLock(0))
        return applicationRunHandOver(files);

    ZVNAppController::initializeClass();
    app.setQuitOnLastWindowClosed(false);
    ZVNAppController controller;
    // What the layers below ask of the application, and the controller's start-up steps.
    ZVNAppServices services(controller);
    ZVNAppWindows windows(&ApplicationShell::createMainWindow);
    controller.setWindows(&windows);

    bool quitting = false;
    const auto tryToQuit = [&] {
        if (quitting)
            return true;
        // What is being typed is part of the binder saved now.
        if (auto* window = qobject_cast<ZVNWindow*>(windows.mainWindowWidget()))
            window->endEditing();
        if (controller.applicationShouldTerminate() == ZVNAppController::TerminateReply::Cancel)
            return false;
        quitting = true;
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return true;
    };
    windows.mayCloseMainWindow = tryToQuit;
    applicationRunQuitOnSignals(&controller, [&] { tryToQuit(); });
    windows.quitAndRelaunch = [&] { controller.quitAndRelaunch(); };
    ZVNBinderProtectionWindows protection(
        windows, {[&] { tryToQuit(); }, [&] { controller.quitAndRelaunch(); },
                  [] { return ZVNLock::locks()->isDatabaseUsedBySomebodyElse(); }, QString()});
    QObject::connect(&controller, &ZVNAppController::terminateRequested, &app, [&] { tryToQuit(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &controller, [&] {
        // A quit from the menu or a signal never closes the window: its layouts are stored here, before
        // the preferences are saved.
        if (auto* window = qobject_cast<ZVNWindow*>(windows.mainWindowWidget());
            window && window->controller())
            window->controller()->storeToolbarAndTableViewPreferencesOnce();
        controller.applicationWillTerminate();
    });

    const TestActions actions = parseTestActions(qEnvironmentVariable("ZOLVAN_TEST_ACTIONS"));
    // The lock panel tells the user; a test of the executable reads it here.
    QObject::connect(&controller, &ZVNAppController::binderLockedAtLaunch, &app, [&](const QString& name) {
        if (actions.any())
            applicationRunPrint(QStringLiteral("locked binder=%1").arg(name));
    });
    bool testActionsDone = false;
    if (actions.any()) {
        QObject::connect(
            &controller, &ZVNAppController::binderOpened, &app,
            [&, actions](const QString& name, bool restored) {
                // Once: a change that shows another binder does not start over.
                if (std::exchange(testActionsDone, true))
                    return;
                ZVNDocument* document = controller.currentDocument();
                if (document && actions.paymentsToAdd > 0)
                    applicationRunAddPayments(*document, actions.paymentsToAdd);
                if (document && actions.recordsToAdd > 0)
                    applicationRunEditRecords(windows, *document, actions.recordsToAdd);
                const auto ready = [&, actions, name, restored] {
                    ZVNDocument* shown = controller.currentDocument();
                    // A kill that follows the printed lines finds the backup on disk.
                    ZVNFastSaveManager::sharedFastSaveManager().waitUntilWritten();
                    if (shown)
                        applicationRunPrint(applicationRunRecordsLine(shown->zvnData()));
                    applicationRunPrint(QStringLiteral("ready binder=%1 recovered=%2 restored=%3 payments=%4")
                                            .arg(name)
                                            .arg(int(controller.recoveredFromCrash()))
                                            .arg(int(restored))
                                            .arg(shown ? shown->currentPaymentsArray().size() : -1));
                    if (actions.quitWhenReady)
                        QTimer::singleShot(0, &app, [&] { tryToQuit(); });
                };
                const auto afterBills = [&, actions, ready] {
                    if (actions.waitForBills)
                        applicationRunWhenBillsRead(&controller, ready);
                    else if (actions.recordsToAdd > 0)
                        // The backup the edits asked for is written on the next turns of the loop.
                        QTimer::singleShot(0, &app, [ready] { QTimer::singleShot(0, qApp, ready); });
                    else
                        ready();
                };
                if (actions.storeChange.isEmpty()) {
                    applicationRunReport(actions.storeReport, controller);
                    afterBills();
                    return;
                }
                if (!actions.storeReport.isEmpty())
                    applicationRunReport(actions.storeReport + QStringLiteral(".before"), controller);
                ApplicationStoreProbe::makeChange(
                    actions.storeChange, actions.storeInput, controller, windows,
                    [&, actions, afterBills](bool made, const QString& reason) {
                        applicationRunSettle();
                        applicationRunReport(actions.storeReport, controller);
                        applicationRunPrint(QStringLiteral("changed %1 made=%2 %3")
                                                .arg(actions.storeChange)
                                                .arg(int(made))
                                                .arg(reason));
                        afterBills();
                    });
            });
    }
    QTimer::singleShot(0, &controller, [&] {
        controller.applicationDidFinishLaunching(files);
        if (!actions.firstBinderName.isEmpty()) {
            if (ZVNFirstBinderWindow* first = windows.firstBinderWindow()) {
                first->nameField()->setText(actions.firstBinderName);
                first->createDocument();
            }
        }
    });
    const int code = app.exec();
    return code;
}

} // namespace ApplicationShell
