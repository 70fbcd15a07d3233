// The main window's choices per binder, driven through the real windows of the running application,
// off-screen: the statements' account and marks filter chosen by clicks belong to the binder they were
// chosen in (another binder opens on its own, switching back shows them again, and so does the next
// start); the due-date range of the current payments is the application's and follows every binder; a
// binder opens on the year of its latest payments.
#include "AppTestHooks.h"
#include "TestMain.h"
#include "app/ZVNAppController.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNBinderManagementWindows.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ZVNInterfacePersistence.h"
#include "mainwindow/ui/ZVNMyAccountsAbstractsView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentCH.h"
#include "platform/NotificationCenter.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

struct ChoicesRun
{
    ZVNAppController controller;
    ZVNAppWindows windows{nullptr};
    ChoicesRun()
    {
        controller.installHooks(appTestInertHooks());
        controller.setWindows(&windows);
    }

    ZVNWindowController& window() const
    {
        return *qobject_cast<ZVNWindow*>(windows.mainWindowWidget())->controller();
    }
    ZVNMyAccountsAbstractsView& statements() const
    {
        return *qobject_cast<ZVNMyAccountsAbstractsView*>(window().myAccsAbstractsVC());
    }
    int currentRows() const
    {
        return window().currentPaymentsVC()->findChild<QAbstractItemView*>()->model()->rowCount();
    }
    // The statements tab shown, its list filled: the account highlighted in the pane and the marks
    // segment pressed, as the user sees them.
    QString highlightedAccount() const
    {
        window().tabActions().at(2)->trigger();
        auto* accounts =
            windows.mainWindowWidget()->findChild<QListWidget*>(QStringLiteral("abstractsAccounts"));
        return accounts && accounts->currentItem() ? accounts->currentItem()->data(Qt::UserRole).toString()
                                                   : QString();
    }
    int pressedMarks() const
    {
        for (int segment = 0; segment < 3; ++segment)
            if (windows.mainWindowWidget()
                    ->findChild<QToolButton*>(QStringLiteral("abstractsMarks%1").arg(segment))
                    ->isChecked())
                return segment;
        return -1;
    }
    bool quit()
    {
        if (controller.applicationShouldTerminate() == ZVNAppController::TerminateReply::Cancel)
            return false;
        controller.applicationWillTerminate();
        return true;
    }
};

void choicesRemoveEverything()
{
    ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
    QDir(defaultDatabasePath()).removeRecursively();
    QFile::remove(ZVNAppsPreferences::sharedAppsPreferences().preferencesFilePath());
}

std::shared_ptr<MyAccount> choicesAccount(const QString& name, const QString& iban)
{
    auto account = MyAccount::create();
    account->setMyAccountName(name);
    account->setMyAccount(iban);
    account->setMyClearing(QStringLiteral("230"));
    account->setWantsDownload(true);
    return account;
}

std::shared_ptr<Payment> choicesPayment(const QString& ben, const QDateTime& date, int orderNumber = 0)
{
    auto payment = Entry::create<PaymentCH>();
    payment->setBenName(ben);
    payment->setDate(date);
    payment->setOrderNumber(orderNumber);
    return payment;
}

} // namespace

class WindowChoicesPerBinder : public QObject
{
    Q_OBJECT

private slots:
    void init() { choicesRemoveEverything(); }
    void cleanupTestCase() { choicesRemoveEverything(); }

    void choicesFollowTheirBinderAndTheNextStart()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QString lastYear = QString::number(QDate::currentDate().year() - 1);
        auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
        {
            ChoicesRun run;
            run.controller.applicationDidFinishLaunching();
            run.windows.firstBinderWindow()->nameField()->setText(QStringLiteral("Alpha"));
            run.windows.firstBinderWindow()->createDocument();
            ZVNDocument* alpha = run.window().document();
            QVERIFY(alpha);
            alpha->zvnData().allMyAccounts() = {
                choicesAccount(QStringLiteral("Giro"), QStringLiteral("CH9300762011623852957")),
                choicesAccount(QStringLiteral("Savings"), QStringLiteral("CH5604835012345678009"))};
            alpha->zvnData().indexMyAccounts(alpha->zvnData().allMyAccounts());
            alpha->addPayment(choicesPayment(QStringLiteral("Soon"), now.addDays(3)));
            alpha->addPayment(choicesPayment(QStringLiteral("Later"), now.addDays(200)));
            NotificationCenter::defaultCenter().post(
                QStringLiteral("ZVNMyAccountsListHasChangedNotification"));
            QTRY_COMPARE(run.currentRows(), 2);

            // Chosen by clicks: the account in the statements pane, the marked entries only.
            QCOMPARE(run.highlightedAccount(), QStringLiteral("all"));
            auto* accounts =
                run.windows.mainWindowWidget()->findChild<QListWidget*>(QStringLiteral("abstractsAccounts"));
            const QList<QListWidgetItem*> savings =
                accounts->findItems(QStringLiteral("Savings"), Qt::MatchStartsWith);
            QCOMPARE(savings.size(), 1);
            QTest::mouseClick(accounts->viewport(), Qt::LeftButton, {},
                              accounts->visualItemRect(savings.first()).center());
            QCOMPARE(run.statements().shownAccount(), QStringLiteral("Savings"));
            QTest::mouseClick(
                run.windows.mainWindowWidget()->findChild<QToolButton*>(QStringLiteral("abstractsMarks2")),
                Qt::LeftButton);
            QCOMPARE(run.window().interfacePersistence().selectedMarkedDisplayModeInAbstracts(), 2);
            // The due-date bar reports a range as this: the list shows the payments due within 60 days.
            run.window().interfacePersistence().userClickedDateFilter(2);
            QCOMPARE(run.currentRows(), 1);

            // Another binder opens on its own account and marks, with the application's range.
            QVERIFY(manager.createDocumentNamed(QStringLiteral("Beta")));
            QTRY_VERIFY(run.window().document() && run.window().document() != alpha);
            ZVNDocument* beta = run.window().document();
            QCOMPARE(run.window().selectedTabIdentifier(), QStringLiteral("currentPayments"));
            QCOMPARE(run.highlightedAccount(), QStringLiteral("all"));
            QCOMPARE(run.pressedMarks(), 1);
            QCOMPARE(run.window().currentPaymentsShownInDateRange(), 2);
            beta->zvnData().setAllPayments({choicesPayment(
                QStringLiteral("Archived"), QDateTime(QDate(lastYear.toInt(), 6, 1), QTime(9, 0)), 1)});
            beta->zvnData().setupPaymentsDictionary();
            beta->zvnData().indexZvnData();

            // Back to the first binder: its choices again, on the current payments.
            QVERIFY(run.controller.openBinder(QStringLiteral("Alpha.ZVda")));
            QTRY_VERIFY(run.window().document() && run.window().document() != beta);
            QCOMPARE(run.window().selectedTabIdentifier(), QStringLiteral("currentPayments"));
            QTRY_COMPARE(run.currentRows(), 1);
            QCOMPARE(run.highlightedAccount(), QStringLiteral("Savings"));
            QCOMPARE(run.pressedMarks(), 2);
            QVERIFY(run.quit());
        }
        {
            // The next start shows the binder last open as it was left.
            ChoicesRun run;
            run.controller.applicationDidFinishLaunching();
            QVERIFY(run.window().document());
            QCOMPARE(manager.currentBinderName(), QStringLiteral("Alpha"));
            QCOMPARE(run.window().selectedTabIdentifier(), QStringLiteral("currentPayments"));
            QCOMPARE(run.window().currentPaymentsShownInDateRange(), 2);
            QTRY_COMPARE(run.currentRows(), 1);
            QCOMPARE(run.highlightedAccount(), QStringLiteral("Savings"));
            QCOMPARE(run.pressedMarks(), 2);
            QCOMPARE(run.statements().shownYear(), QString::number(QDate::currentDate().year()));

            // A binder whose latest payments are of last year opens on that year.
            QVERIFY(run.controller.openBinder(QStringLiteral("Beta.ZVda")));
            QTRY_COMPARE(manager.currentBinderName(), QStringLiteral("Beta"));
            QCOMPARE(run.window().interfacePersistence().selectedYear(), lastYear);
            QCOMPARE(run.statements().shownYear(), lastYear);
            QVERIFY(run.quit());
        }
    }
};

ZV_TEST_CLASS(WindowChoicesPerBinder)
#include "tst_WindowChoicesPerBinder.moc"
