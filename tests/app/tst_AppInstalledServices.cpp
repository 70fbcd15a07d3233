// What the folders below the application ask through the services it installs at start-up, answered by the
// real stores of a running application (its preferences, the binder shown, the main window), not by the
// answers a lower folder falls back on while nothing is installed: a payment's recurrence, the accounting
// program a new binder takes, the last date typed, the main window's tab and the deprecated-kind alert.
#include "AppRun.h"
#include "TestMain.h"
#include "app/ApplicationShell.h"
#include "app/ZVNAppController.h"
#include "app/ZVNAppServices.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNBinderManagementWindows.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNDocumentHost.h"
#include "binder/ZVNRecurrenceManager.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/AppPreferencesProvider.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ZVNCurrentPVC.h"
#include "mainwindow/ui/ZVNPaymentsTables.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/AllPayments.h"
#include "model/ModelServices.h"
#include "model/kinds/PaymentQR.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

using InstalledServicesRun = AppRun;

void installedServicesSetLastDateRemembered(ZVNAppsPreferences& preferences, bool remembered)
{
    PlistValue dates = preferences.automaticDates();
    dates.insert(QStringLiteral("hasAutomaticDate"), PlistValue(true));
    dates.insert(QStringLiteral("selectedRadio"), PlistValue(int64_t(remembered ? 3 : 2)));
    dates.insert(QStringLiteral("todayPlusNDays"), PlistValue(int64_t(0)));
    preferences.setAutomaticDates(dates);
}

} // namespace

class AppInstalledServices : public QObject
{
    Q_OBJECT

private slots:
    void init() { appRunRemoveEverything(); }
    void cleanupTestCase() { appRunRemoveEverything(); }

    void lowerFoldersAreAnsweredFromTheRealStores()
    {
        ZVNAppsPreferences& preferences = ZVNAppsPreferences::sharedAppsPreferences();
        const QString accountingApp = preferences.accountingApp();
        const PlistValue automaticDates = preferences.automaticDates();
        const auto restore = qScopeGuard([&] {
            preferences.setAccountingApp(accountingApp);
            preferences.setAutomaticDates(automaticDates);
            preferences.setLastDateUsed(QDateTime());
        });
        preferences.setAccountingApp(QStringLiteral("Ledger"));

        InstalledServicesRun run;
        ZVNDocument* document = run.startWithFirstBinder(QStringLiteral("Services"));
        QVERIFY(document);
        auto* window = qobject_cast<ZVNWindow*>(run.windows.mainWindowWidget());
        QVERIFY(window && window->controller());

        // A new binder takes the application's accounting program.
        QCOMPARE(document->zvnData().docPrefs()->accountingApp(), QStringLiteral("Ledger"));

        // A payment whose beneficiary recurs in the binder shown counts as recurring.
        auto rent = document->newPaymentForClassNamed(QStringLiteral("PaymentQR"));
        QVERIFY(rent);
        rent->setBeneficiary(QStringLiteral("Rent"));
        QVERIFY(!rent->isRecurringPayment());
        QVERIFY(document->zvnData().recurrenceManager()->setRecurrenceForPayment(
            ZVNRecurrenceManager::monthly, *rent));
        QCOMPARE(rent->recurrenceType(), int(ZVNRecurrenceManager::monthly));
        QVERIFY(rent->isRecurringPayment());

        // A date typed into a payment is offered to the next new payment while the preference says so (the
        // forms hand their dates to the installed preferences).
        const AppPreferencesProvider& installed = AppPreferencesProvider::current();
        const QDateTime typed(QDate(2031, 5, 14), QTime(12, 0));
        installedServicesSetLastDateRemembered(preferences, false);
        installed.dateWasCommitted(typed);
        QVERIFY(!preferences.lastDateUsed().isValid());
        installedServicesSetLastDateRemembered(preferences, true);
        installed.dateWasCommitted(typed);
        QCOMPARE(preferences.lastDateUsed(), typed);
        auto next = document->newPaymentForClassNamed(QStringLiteral("PaymentQR"));
        QVERIFY(next);
        QCOMPARE(next->date().date(), typed.date());

        // The document's host is the application's: the main window's tab and the alert on it.
        ZVNDocumentHost& host = ZVNDocumentHost::current();
        QVERIFY(window->controller()->tabsController().selectDonePayments());
        host.selectCurrentPayments();
        QVERIFY(window->controller()->isCurrentPaymentsViewSelected());
        host.raiseDeprecatedPaymentTypeAlertSheet();
        auto* alert = qobject_cast<QMessageBox*>(run.windows.lastAlert());
        QVERIFY(alert);
        QCOMPARE(alert->text(), localizedAlertString(QStringLiteral("303a")));
        QCOMPARE(alert->informativeText(), localizedAlertString(QStringLiteral("303b")));
        QVERIFY(alert->text() != QStringLiteral("303a")); // a text of the tables, not the bare key
        alert->accept();

        // A payment of a kind no longer offered, copied and pasted in the current payments list: the same
        // alert comes up on the window, once for the paste.
        auto old = AllPayments::newPaymentOfClass(QStringLiteral("PaymentBP"));
        QVERIFY(old && old->isDeprecated());
        document->addPayment(old);
        auto* current =
            qobject_cast<ZVNCurrentPVC*>(paymentsListController(window->controller()->currentPaymentsVC()));
        QVERIFY(current);
        current->selectPayment(old);
        QCOMPARE(current->selectedPayments().size(), 1);
        QVERIFY(current->copy());
        QString error;
        QVERIFY2(current->paste(&error), qPrintable(error));
        auto* pasted = qobject_cast<QMessageBox*>(run.windows.lastAlert());
        QVERIFY(pasted);
        QVERIFY(pasted->isVisible());
        QCOMPARE(pasted->text(), localizedAlertString(QStringLiteral("303a")));
        pasted->accept();

        QVERIFY(run.quit());
    }

    // No binder can be shown any more (the only one became unreadable while none was shown): the documents
    // manager's fallback ends in the first-binder window, as at a start without binders.
    void noBinderLeftShowsTheFirstBinderWindow()
    {
        InstalledServicesRun run;
        ZVNDocument* document = run.startWithFirstBinder(QStringLiteral("Only"));
        QVERIFY(document);
        const QString path = document->fileURL();
        auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
        manager.closeAllDocuments();
        QVERIFY(!manager.currentDocument());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a binder");
        file.close();
        QVERIFY(!run.windows.firstBinderWindow() || !run.windows.firstBinderWindow()->isVisible());
        QVERIFY(!manager.displayFirstDocumentNotUsed());
        QVERIFY(run.windows.firstBinderWindow());
        QVERIFY(run.windows.firstBinderWindow()->isVisible());
        QVERIFY(run.quit());
    }
};

ZV_TEST_CLASS(AppInstalledServices)
#include "tst_AppInstalledServices.moc"
