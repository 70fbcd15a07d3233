// Another program's data through the running application, off-screen: File → Import QuickPay… opens its
// sheet over the window, the folder is chosen, the payment comes into the binder shown as a done order, the
// refused one goes into the rejects file, and one undo takes the import back. The three import items are in
// the File menu and enabled with a binder shown. A binder with orders opens the sheet on its warning, where
// Empty Binder… (confirmed) empties it and closes the sheet, and Edit ▸ Undo brings everything back.
#include "TestMain.h"
#include "app/ApplicationShell.h"
#include "app/ZVNAppController.h"
#include "app/ZVNAppServices.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNBinderManagementWindows.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ZVNInterfacePersistence.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNSlipContainer.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNSlipContainerView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/Payment.h"
#include "model/kinds/PaymentVP.h"
#include "app/ui/ZVNImportSheetCommands.h"
#include "panes/ArchiveDrawerController.h"
#include "panes/ArchiveDrawerOrdersController.h"
#include "panes/ZVNGraphData.h"
#include "panes/ui/ArchiveDrawerView.h"
#include "panes/ui/BenDrawerView.h"
#include "panes/ui/SlipControllerGraph4.h"
#include "panes/ui/ZVNGraphView5.h"
#include "paymentfiles/ui/ZVNImportProgramSheets.h"
#include "platform/StandardFolders.h"
#include "slips/ui/ZVNSlipBoxWidget.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <algorithm>

namespace {

struct ForeignImportRun
{
    ZVNAppController controller;
    ZVNAppServices services{controller};
    ZVNAppWindows windows{&ApplicationShell::createMainWindow};
    ForeignImportRun() { controller.setWindows(&windows); }
};

} // namespace

class ForeignImportsInWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<ForeignImportRun> run;

    ZVNWindowController& window() const
    {
        return *qobject_cast<ZVNWindow*>(run->windows.mainWindowWidget())->controller();
    }

private slots:
    void initTestCase()
    {
        ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
        QDir(defaultDatabasePath()).removeRecursively();
        run = std::make_unique<ForeignImportRun>();
        run->controller.applicationDidFinishLaunching();
        ZVNFirstBinderWindow* first = run->windows.firstBinderWindow();
        QVERIFY(first);
        first->nameField()->setText(QStringLiteral("Household"));
        first->createDocument();
        QVERIFY(run->controller.currentDocument());
        run->windows.mainWindowWidget()->resize(1280, 800);
        run->windows.mainWindowWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(run->windows.mainWindowWidget()));
    }

    void cleanupTestCase()
    {
        if (run && run->controller.applicationShouldTerminate() != ZVNAppController::TerminateReply::Cancel)
            run->controller.applicationWillTerminate();
        run.reset();
    }

    void importQuickPayFromTheFileMenuAndUndo()
    {
        ZVNMenuRegistry& registry = ZVNMainMenuBar::of(window())->registry();
        for (const char* name : {"importPayMakerMac:", "importQuickPay:", "importUBSPay:"}) {
            QAction* action = registry.action(QLatin1String(name));
            QVERIFY2(action, name);
            QVERIFY2(action->isEnabled(), name);
        }
        QTemporaryDir folder;
        QTemporaryDir desktop;
        auto write = [&folder](const char* name, const QByteArray& text) {
            QFile file(folder.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        write("accounts.xml", "<QuickPay><Accounts><Account><Acc_Name>Main</Acc_Name>"
                              "<Acc_Number>25-9876-7</Acc_Number></Account></Accounts></QuickPay>");
        write("payments.xml", "<QuickPay><Payments>"
                              "<Payment><Pmt_TransactionType>1</Pmt_TransactionType><Pmt_Amount>48.20</Pmt_Amount>"
                              "<Pmt_Currency>CHF</Pmt_Currency><Pmt_DtaDate>01.02.2024</Pmt_DtaDate>"
                              "<Pmt_BeneficiaryAddessL1>Strom AG</Pmt_BeneficiaryAddessL1>"
                              "<Pmt_HolderBankAccountName>Main</Pmt_HolderBankAccountName></Payment>"
                              "<Payment><Pmt_TransactionType>7</Pmt_TransactionType></Payment>"
                              "</Payments></QuickPay>");
        ZVNDocument& document = *run->controller.currentDocument();
        const qsizetype before = document.zvnData().allPayments().size();
        const int steps = document.undoStack().count();

        registry.action(QStringLiteral("importQuickPay:"))->trigger();
        auto* sheet = qobject_cast<ZVNImportQuickPaySheet*>(ZVNImportSheetCommands::currentSheet(&window().window()));
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->currentPaneIdentifier(), QStringLiteral("start"));
        sheet->chooseFolder = [&folder] { return folder.path(); };
        sheet->rejectsFolder = desktop.path();
        QSignalSpy finished(sheet, &ZVNImportSheet::finished);
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("chooseFolder")), Qt::LeftButton);
        QVERIFY(!finished.isEmpty() || finished.wait(60000));
        QCOMPARE(sheet->currentPaneIdentifier(), QStringLiteral("done"));
        if (const QString keep = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !keep.isEmpty())
            sheet->grab().save(QDir(keep).filePath(QStringLiteral("quickpay-done-in-window.png")));

        // The imported beneficiary is in the beneficiaries pane at once, not only after a restart.
        auto* pane = window().window().findChild<BenDrawerView*>(QStringLiteral("benDrawer"));
        QVERIFY(pane);
        const auto shown = [pane](const QString& name) {
            const auto& rows = pane->controller().rows();
            return std::any_of(rows.cbegin(), rows.cend(), [&name](const auto& row) { return row.name == name; });
        };
        QTRY_VERIFY(shown(QStringLiteral("Strom AG")));
        const auto payments = document.zvnData().allPayments();
        QCOMPARE(payments.size(), before + 1);
        QCOMPARE(payments.last()->beneficiary(), QStringLiteral("Strom AG"));
        QVERIFY(payments.last()->orderNumber().value_or(0) > 0);
        QVERIFY(QFileInfo::exists(desktop.filePath(QStringLiteral("QuickPay payments not imported.xml"))));
        QCOMPARE(document.undoStack().count(), steps + 1);
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("doneClose")), Qt::LeftButton);
        QTRY_VERIFY(!ZVNImportSheetCommands::currentSheet(&window().window()));

        // The archives list the imported order and draw it in their graph; the undo takes it out of both.
        ZVNWindowController& controller = window();
        controller.interfacePersistence().yearOrOtherButtonClicked("all", "all", "all");
        QVERIFY(controller.tabsController().selectTabWithIdentifier(QStringLiteral("donePayments")));
        auto* archives = controller.window().findChild<ArchiveDrawerView*>(QStringLiteral("archiveDrawer"));
        QVERIFY(archives);
        const qint64 number = payments.last()->orderNumber().value_or(0);
        const auto listed = [archives, number] {
            const auto& rows = archives->controller().archiveDrawerOrdersController().rows();
            return std::any_of(rows.cbegin(), rows.cend(), [number](const auto& row) { return row.number == number; });
        };
        const auto drawnMaximum = [&controller] {
            auto* graph = qobject_cast<ZVNGraphView5*>(
                controller.slipContainerView().box(ZVNSlipContainer::List::Archived)->contentView());
            ZVNGraphData* data = graph ? graph->graphSlip().graphData() : nullptr;
            return data ? data->graphMax() : Decimal::zero();
        };
        QTRY_VERIFY(listed());
        QTRY_VERIFY(!drawnMaximum().isZero());

        document.undoStack().undo();
        QCOMPARE(document.zvnData().allPayments().size(), before);
        QVERIFY(!document.zvnData().beneficiaryWithName(QStringLiteral("Strom AG")));
        QTRY_VERIFY(!shown(QStringLiteral("Strom AG")));
        QTRY_VERIFY(!listed());
        QTRY_VERIFY(drawnMaximum().isZero());
        QVERIFY(controller.tabsController().selectTabWithIdentifier(QStringLiteral("currentPayments")));
    }

    void emptyBinderFromTheWarningAndUndo()
    {
        ZVNMenuRegistry& registry = ZVNMainMenuBar::of(window())->registry();
        ZVNDocument& document = *run->controller.currentDocument();
        ZVNData& binder = document.zvnData();
        auto order = Entry::create<PaymentVP>();
        order->setBeneficiary(QStringLiteral("Wasser AG"));
        order->setBenName(QStringLiteral("Wasser AG"));
        order->setOrderNumber(3);
        order->setStatus(12);
        binder.addPayment(order);
        binder.addToBeneficiaries(order);
        const PaymentList payments = binder.allPayments();
        const auto stored = binder.beneficiaryWithName(QStringLiteral("Wasser AG"));
        QVERIFY(stored);
        const int steps = document.undoStack().index();

        registry.action(QStringLiteral("importQuickPay:"))->trigger();
        auto* sheet = qobject_cast<ZVNImportQuickPaySheet*>(ZVNImportSheetCommands::currentSheet(&window().window()));
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->currentPaneIdentifier(), QStringLiteral("warning"));
        QString question;
        sheet->confirmReset = [&question](const QString& asked) {
            question = asked;
            return true;
        };
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("warningReset")), Qt::LeftButton);
        QVERIFY2(question.contains(QStringLiteral("1 of them in a done order")), qPrintable(question));
        QTRY_VERIFY(!ZVNImportSheetCommands::currentSheet(&window().window()));
        QVERIFY(binder.allPayments().isEmpty());
        QVERIFY(!binder.beneficiaryWithName(QStringLiteral("Wasser AG")));
        QCOMPARE(document.undoStack().index(), steps + 1);

        registry.validate();
        QAction* undo = registry.action(QStringLiteral("undo:"));
        QVERIFY(undo && undo->isEnabled());
        undo->trigger();
        QCOMPARE(binder.allPayments(), payments);
        QCOMPARE(binder.beneficiaryWithName(QStringLiteral("Wasser AG")), stored);
        QCOMPARE(binder.highestOrderNumber().value_or(0), 3);
    }
};

ZV_TEST_CLASS(ForeignImportsInWindow)
#include "tst_ForeignImportsInWindow.moc"
