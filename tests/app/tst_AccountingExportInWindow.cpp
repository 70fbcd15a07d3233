// The accounting export through the running application, off-screen: "Export for Accounting…" in the
// current tab hands the payments flagged for export to the binder's program as counterparts through the save
// panel on the Desktop (the file written, then the marks set); an order just exported goes through the
// application's installed export services into the automatic folder; dragged payments carry the program's
// text; the preferences' page "9" lists the programs and stores the binder's choice.
#include "TestMain.h"
#include "app/ApplicationShell.h"
#include "app/ZVNAppController.h"
#include "app/ZVNAppServices.h"
#include "app/ui/ZVNAccountingExportCommands.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNBinderManagementWindows.h"
#include "app/ui/ZVNPreferencesWindow.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNViewController.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNPaymentsTables.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/ExportServices.h"
#include "model/Payment.h"
#include "model/kinds/PaymentCH.h"
#include "platform/Decimal.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The controller is declared first because the services are constructed from it. C++ destroys
// members in reverse, so the windows and services go before the controller does.
struct AccountingWindowRun
{
    ZVNAppController controller;
    ZVNAppServices services{controller};
    ZVNAppWindows windows{&ApplicationShell::createMainWindow};
    AccountingWindowRun() { controller.setWindows(&windows); }
};

// A CHF payment dated today at noon, with booking data filled in, flagged for export and not yet
// exported. It belongs to no binder: a test either adds it to the document or passes it directly
// to the code under test.
std::shared_ptr<Payment> accountingWindowPayment(const QString& beneficiary, const QString& amount)
{
    auto payment = Entry::create<PaymentCH>();
    payment->setBeneficiary(beneficiary);
    payment->setAmount(Decimal::fromString(amount));
    payment->setCurrency(QStringLiteral("CHF"));
    payment->setDate(QDateTime(QDate::currentDate(), QTime(12, 0)));
    // The tilde separates the two sides of a booking. With the "Pairs" program, "6000~1020" and
    // "Miete~Bank" end in a last line holding accounts 6000 and 1020 and the second text, "Bank".
    payment->setAccAccountNumber(QStringLiteral("6000~1020"));
    payment->setAccText(QStringLiteral("Miete~Bank"));
    payment->setIsExportable(true);
    // Zero means not exported yet. The tests below expect 1 after an export through the save panel
    // and 3 after one through the order hook.
    payment->setIsAccExported(0);
    return payment;
}

// A file that can't be opened reads as empty, so the caller's check on its content fails there
// instead of needing a check of its own.
QByteArray accountingWindowRead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class AccountingExportInWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<AccountingWindowRun> run;
    // Lives as long as the test object, since initTestCase stores its path in the "Automatic"
    // program and a later test reads the exported file from it.
    QTemporaryDir automatic;

    // Usable only between initTestCase and cleanupTestCase: it dereferences the run and its main
    // window without checking either.
    ZVNWindowController& window() const
    {
        return *qobject_cast<ZVNWindow*>(run->windows.mainWindowWidget())->controller();
    }

private slots:
    void initTestCase()
    {
        // Documents left open are closed before their folder is deleted. With no database on disk,
        // the launch below is expected to offer the window for a first binder.
        ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
        QDir(defaultDatabasePath()).removeRecursively();
        run = std::make_unique<AccountingWindowRun>();
        run->controller.applicationDidFinishLaunching();
        ZVNFirstBinderWindow* first = run->windows.firstBinderWindow();
        QVERIFY(first);
        // The binder's name matters later: the file in the automatic folder must start with
        // "Firm-".
        first->nameField()->setText(QStringLiteral("Firm"));
        first->createDocument();
        QVERIFY(run->controller.currentDocument());
        run->windows.mainWindowWidget()->resize(1280, 800);
        run->windows.mainWindowWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(run->windows.mainWindowWidget()));
        // Settings shared by both test programs. The field order fixes the exported line: date,
        // account, own account, text, amount, separated by semicolons.
        const QVariantMap common{{"fields", QStringList{"accDate", "accAccountNumber", "accMyAccountNumber",
                                                        "accText", "amount"}},
                                 {"fieldSeparator", QStringLiteral(";")},
                                 {"lineFeed", QStringLiteral("n")},
                                 {"hasEndingCR", true},
                                 {"encoding", 4}};
        QVariantMap pairs = common;
        // The name is what the save panel's title shows, while the key "Pairs" inserted below is
        // what the binder's preferences store and the preferences' popup lists.
        pairs.insert(QStringLiteral("name"), QStringLiteral("Pairs program"));
        pairs.insert(QStringLiteral("shouldCreateCounterpartEntry"), true);
        QVariantMap automaticExport = common;
        // This folder is what sets the two programs apart for the order hook: "Automatic" is
        // written there without a panel, while "Pairs" has none and is skipped.
        automaticExport.insert(QStringLiteral("automaticExportDirectory"), automatic.path());
        // The test programs are added to the existing ones instead of replacing them, because the
        // preferences test also looks for "Standard" and "MacCompta Pro".
        QVariantMap plugins = ZVNAccountingExport::sharedAccountingExport().allPlugins().value("plugins").toMap();
        plugins.insert(QStringLiteral("Pairs"), pairs);
        plugins.insert(QStringLiteral("Automatic"), automaticExport);
        ZVNAccountingExport::sharedAccountingExport().setAllPlugins(QVariantMap{{"version", 1}, {"plugins", plugins}});
    }

    void cleanupTestCase()
    {
        // A failed check leaves a test function early, before it clears its observer. The observer
        // captures that function's locals by reference, so it must not outlive them into the
        // shutdown.
        ZVNAccountingExportDialogs::setSavePanelObserver(nullptr);
        // The run is null if setup failed before creating it. The final termination step follows
        // only when the controller doesn't cancel the request.
        if (run && run->controller.applicationShouldTerminate() != ZVNAppController::TerminateReply::Cancel)
            run->controller.applicationWillTerminate();
        run.reset();
    }

    // Exports one payment twice. The first pass goes through the panel, writes the file and marks
    // the payment; the second must find nothing to export and show an alert instead.
    void counterpartsThroughTheSavePanel()
    {
        ZVNDocument& document = *run->controller.currentDocument();
        document.docPrefs()->setAccountingApp(QStringLiteral("Pairs"));
        const auto rent = accountingWindowPayment(QStringLiteral("Vermieter AG"), QStringLiteral("1250.05"));
        document.addPayment(rent);
        // The slip's fields are not the point here: the payment counts as flagged for export.
        rent->setIsExportable(true);
        window().selectCurrentPayments();
        window().updateTableViews();
        ZVNViewController* list = paymentsListController(window().currentPaymentsVC());
        QVERIFY(list);
        QTRY_VERIFY(list->model().paymentsDatasourceArray().contains(rent));

        QVERIFY(QDir().mkpath(desktopPath()));
        QTemporaryDir chosen;
        const QString target = chosen.filePath(QStringLiteral("Buchungen.txt"));
        QString shownFolder;
        QString shownTitle;
        // Set before the action is triggered, because the panel is answered while trigger() is
        // still running. A failing check in here leaves just the lambda, so the outer test goes on
        // to its own checks.
        ZVNAccountingExportDialogs::setSavePanelObserver([&](QWidget* panel) {
            auto* dialog = qobject_cast<QFileDialog*>(panel);
            QVERIFY(dialog);
            shownFolder = dialog->directory().absolutePath();
            shownTitle = dialog->windowTitle();
            // Nothing is written while the panel is up.
            QVERIFY(!QFileInfo::exists(target));
            // The fallback of -1 keeps a missing value from passing as the 0 that is expected
            // here.
            QCOMPARE(rent->isAccExported().value_or(-1), 0);
            if (const QString keep = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !keep.isEmpty())
                panel->grab().save(QDir(keep).filePath(QStringLiteral("accounting-save-panel.png")));
            dialog->selectFile(target);
            // QFileDialog's accept() is protected, so it is invoked by name through the
            // meta-object system.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QAction* action = ZVNMainMenuBar::of(window())->registry().action(QStringLiteral("exportForAccounting:"));
        QVERIFY(action);
        QVERIFY(action->isEnabled());
        action->trigger();
        ZVNAccountingExportDialogs::setSavePanelObserver(nullptr);

        QCOMPARE(shownFolder, QDir(desktopPath()).absolutePath());
        QVERIFY2(shownTitle.contains(QStringLiteral("Pairs program")), qPrintable(shownTitle));
        const QByteArray text = accountingWindowRead(target);
        // Just the end of the file is compared, as the line begins with a date that changes with
        // the day of the run.
        QVERIFY2(text.endsWith(";6000;1020;Bank;1250.05\n"), text.constData());
        QCOMPARE(rent->isAccExported().value_or(-1), 1);
        // Booked already: the second time there is nothing left, and no panel.
        bool panelShown = false;
        // Should a panel appear after all, it is rejected so that trigger() can return and the
        // flag can fail the test.
        ZVNAccountingExportDialogs::setSavePanelObserver([&](QWidget* panel) {
            panelShown = true;
            qobject_cast<QDialog*>(panel)->reject();
        });
        // The panel was the key window; the window's commands come back with the window.
        QApplication::setActiveWindow(&window().window());
        QVERIFY(QTest::qWaitForWindowActive(&window().window()));
        ZVNMainMenuBar::of(window())->registry().validate();
        // The command stays enabled with nothing left to export; it is the alert that tells the
        // user.
        QVERIFY(action->isEnabled());
        action->trigger();
        QVERIFY(!panelShown);
        QWidget* alert = nullptr;
        // The alert is still open after trigger() returns, so it can be looked up by object name
        // among the application's widgets and must be closed by hand below.
        for (QWidget* widget : QApplication::allWidgets())
            if (widget->objectName() == QLatin1String("accountingExportAlert") && widget->isVisible())
                alert = widget;
        QVERIFY(alert);
        QCOMPARE(alert->windowTitle(), localizedAlertString(QStringLiteral("35a")));
        if (const QString keep = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !keep.isEmpty())
            alert->grab().save(QDir(keep).filePath(QStringLiteral("accounting-nothing-to-export.png")));
        alert->close();
        ZVNAccountingExportDialogs::setSavePanelObserver(nullptr);
    }

    // Calls the installed export services directly, with payments that were never added to the
    // binder. The binder's chosen program decides what happens: with "Automatic" the status goes
    // from 12 to 13, with "Pairs" it stays at 12.
    void orderHookIntoTheAutomaticFolder()
    {
        ZVNDocument& document = *run->controller.currentDocument();
        document.docPrefs()->setAccountingApp(QStringLiteral("Automatic"));
        auto sent = accountingWindowPayment(QStringLiteral("Strom AG"), QStringLiteral("48.20"));
        sent->setAccAccountNumber(QStringLiteral("6400"));
        sent->setStatus(12);
        ExportServices::current().exportAccountingData({sent});
        const QStringList files = QDir(automatic.path()).entryList(QDir::Files);
        // The count of one relies on no earlier test having written to this folder.
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.first().startsWith(QStringLiteral("Firm-")), qPrintable(files.first()));
        QVERIFY(accountingWindowRead(automatic.filePath(files.first())).contains(";6400;"));
        QCOMPARE(sent->status().value_or(-1), 13);
        QCOMPARE(sent->isAccExported().value_or(-1), 3);
        // A program without automatic folder is left to the user.
        document.docPrefs()->setAccountingApp(QStringLiteral("Pairs"));
        auto other = accountingWindowPayment(QStringLiteral("Gas AG"), QStringLiteral("1.00"));
        other->setStatus(12);
        ExportServices::current().exportAccountingData({other});
        QCOMPARE(other->status().value_or(-1), 12);
    }

    void preferencesPageChoosesTheBindersProgram()
    {
        ZVNDocument& document = *run->controller.currentDocument();
        // Each test sets the program it starts from, since the binder is shared and the previous
        // test leaves its own choice behind.
        document.docPrefs()->setAccountingApp(QStringLiteral("Pairs"));
        QTemporaryDir folder;
        // The application preferences are separate ones in a temporary folder, but the accounting
        // choice is read from and stored in the current binder, which is why the last check looks
        // at the document.
        ZVNAppsPreferences preferences(folder.filePath(QStringLiteral("prefs")));
        preferences.loadPreferences();
        ZVNPreferencesContext context;
        context.packagePath = folder.filePath(QStringLiteral("package"));
        context.hiddenFolder = folder.filePath(QStringLiteral("package/Hidden Binders"));
        context.desktopFolder = folder.path();
        ZVNPreferencesWindow preferencesWindow(preferences, context);
        preferencesWindow.setupSettings();
        auto* popup = preferencesWindow.findChild<QComboBox*>(QStringLiteral("accountingExportPopup"));
        QVERIFY(popup);
        QVERIFY(popup->parentWidget()->objectName() == QLatin1String("9"));
        QVERIFY(popup->isEnabled());
        QCOMPARE(popup->currentText(), QStringLiteral("Pairs"));
        for (const char* name : {"Standard", "MacCompta Pro", "Automatic"})
            QVERIFY2(popup->findText(QLatin1String(name)) >= 0, name);
        // Selecting an entry is followed by ok(), and the binder's preference is compared after
        // that.
        popup->setCurrentIndex(popup->findText(QStringLiteral("Automatic")));
        QVERIFY(preferencesWindow.ok());
        QCOMPARE(document.docPrefs()->accountingApp(), QStringLiteral("Automatic"));
    }

    // Asks the payments list for the text of a payment it doesn't contain; the export works from
    // the payments passed in. Account 6500 has no tilde and appears whole between two separators.
    void draggedPaymentsCarryTheProgramsText()
    {
        ZVNDocument& document = *run->controller.currentDocument();
        document.docPrefs()->setAccountingApp(QStringLiteral("Automatic"));
        ZVNViewController* list = paymentsListController(window().currentPaymentsVC());
        QVERIFY(list);
        auto payment = accountingWindowPayment(QStringLiteral("Copy AG"), QStringLiteral("7.35"));
        payment->setAccAccountNumber(QStringLiteral("6500"));
        QVERIFY(list->accountingExportForPayments({payment}).contains(QStringLiteral(";6500;")));
    }
};

ZV_TEST_CLASS(AccountingExportInWindow)
#include "tst_AccountingExportInWindow.moc"
