// Payments sent to another binder of the database through the running application off-screen: the Payments
// menu's "Transfer to Binder" lists the other binder, the payment leaves the shown binder in one undo step
// and waits, undebited and with its bill's name, in "Transferred_Payments" (read here with Python's
// plistlib); undo takes it back out of the file, redo sends it again, and the receiving binder takes it in
// once with its bill. A transfer cut short before the shown binder was written finishes when that binder is
// opened again, so no payment is ever in both binders.
#include "TestMain.h"
#include "app/ApplicationShell.h"
#include "app/ZVNAppController.h"
#include "app/ZVNAppServices.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNBinderProtectionWindows.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfOcrManager.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentCH.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUndoStack>

namespace {

const QString transferBillName = QStringLiteral("bruno-bill.pdf");

std::shared_ptr<Payment> transferTestPayment(const QString& name)
{
    auto payment = Entry::create<PaymentCH>();
    payment->setBeneficiary(name);
    payment->setBenName(name);
    payment->setMyCurrency(QStringLiteral("CHF"));
    return payment;
}

// "Business" with a payment to Supplier; "Private" with a payment to Bruno debited from "Savings", whose
// bill is in the database's bills folder.
void transferTestPackage()
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    manager.closeAllDocuments();
    QDir(defaultDatabasePath()).removeRecursively();
    QFile::remove(ZVNAppsPreferences::sharedAppsPreferences().preferencesFilePath());
    QVERIFY(manager.createEmptyDatabase(QStringLiteral("Business")));
    manager.currentDocument()->zvnData().setAllPayments({transferTestPayment(QStringLiteral("Supplier"))});
    QVERIFY(manager.createDocumentNamed(QStringLiteral("Private")));
    ZVNData& data = manager.currentDocument()->zvnData();
    auto savings = MyAccount::create();
    savings->setMyAccountName(QStringLiteral("Savings"));
    savings->setMyCurrency(QStringLiteral("CHF"));
    data.addAMyAccount(savings);
    const auto bruno = transferTestPayment(QStringLiteral("Bruno"));
    bruno->debitPaymentWithMyAccount(savings.get());
    data.setAllPayments({bruno});
    QFile bill(QDir(billsPDFFolderPath()).filePath(transferBillName));
    QVERIFY(bill.open(QIODevice::WriteOnly));
    bill.write("%PDF-1.4\n% Bruno's bill\n");
    bill.close();
    data.pdfOcrManager()->indexPaymentWithPdfFileName(*bruno, transferBillName);
    QVERIFY(manager.closeAllDocuments());
}

struct TransferTestRun
{
    static bool configure()
    {
        ApplicationShell::configure(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        ZVNAppController::initializeClass();
        return true;
    }
    bool configured = configure();
    ZVNAppController controller;
    ZVNAppServices services{controller};
    ZVNAppWindows windows{&ApplicationShell::createMainWindow};
    ZVNBinderProtectionWindows protection{windows,
                                          {[this] { emit controller.terminateRequested(); }, [] {},
                                           [] { return false; },
                                           QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("Desk"))}};
    TransferTestRun()
    {
        controller.setWindows(&windows);
        controller.applicationDidFinishLaunching();
    }
    ~TransferTestRun()
    {
        if (controller.applicationShouldTerminate() != ZVNAppController::TerminateReply::Cancel)
            controller.applicationWillTerminate();
    }
    QMainWindow& window() const { return *windows.mainWindowWidget(); }
    ZVNWindowController& windowController() const { return *qobject_cast<ZVNWindow*>(&window())->controller(); }
    ZVNDocument& document() const { return *controller.currentDocument(); }
    bool waitForTheWindow() const
    {
        if (!QTest::qWaitFor([this] { return windows.mainWindowWidget() && controller.currentDocument(); },
                             10000))
            return false;
        window().activateWindow();
        return QTest::qWaitFor([this] { return ZVNMainMenuBar::of(windowController())->state().mainWindowIsKey; },
                               5000);
    }
};

QStringList transferTestNames(const ZVNDocument& document)
{
    QStringList names;
    for (const auto& payment : document.zvnData().allPayments())
        names << payment->beneficiary();
    names.sort();
    return names;
}

// The file as Python's plistlib reads it: the archiver's name, then per receiving binder its entries' keys.
QString transferTestPlist(const QString& path)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return QString();
    const char* script = R"(
import plistlib, sys
d = plistlib.load(open(sys.argv[1], 'rb'))
o = d['$objects']
root = o[d['$top']['root'].data]
lines = [d['$archiver']]
for k, v in zip(root['NS.keys'], root['NS.objects']):
    entries = o[v.data]['NS.objects']
    keys = ['+'.join(sorted(o[x.data] for x in o[e.data]['NS.keys'])) for e in entries]
    lines.append(o[k.data] + ': ' + ' '.join(keys))
print('\n'.join(lines))
)";
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), path});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}

} // namespace

class TransferToBinder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void transferUndoRedoAndTakingIn()
    {
        transferTestPackage();
        const QString file = ZVNDocumentsManager::transferredPaymentsPath();
        {
            TransferTestRun run;
            QVERIFY(run.waitForTheWindow());
            QCOMPARE(transferTestNames(run.document()), QStringList{QStringLiteral("Bruno")});
            auto* list = qobject_cast<PaymentsTableView*>(run.windowController().currentPaymentsVC());
            const auto bruno = run.document().currentPaymentsArray().constFirst();
            list->selectPayment(bruno);
            QMenu* binders = run.window().findChild<QMenu*>(QStringLiteral("transferToBinderMenu"));
            QVERIFY(binders);
            emit binders->aboutToShow();
            QCOMPARE(binders->actions().size(), 1);
            QCOMPARE(binders->actions().constFirst()->text(), QStringLiteral("Business"));
            const QString shots = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
            if (!shots.isEmpty()) {
                // The submenu as the user sees it, drawn over the window.
                binders->popup(run.window().mapToGlobal(QPoint(420, 160)));
                QTest::qWait(300);
                QPixmap picture = run.window().grab();
                QPainter painter(&picture);
                painter.drawPixmap(binders->geometry().topLeft() - run.window().geometry().topLeft(),
                                   binders->grab());
                painter.end();
                picture.save(QDir(shots).filePath(QStringLiteral("transfer-to-menu.png")));
                binders->close();
            }
            binders->actions().constFirst()->trigger();
            QVERIFY(!run.window().findChild<QMessageBox*>(QStringLiteral("paymentsNotTransferredAlert")));
            QVERIFY(run.document().currentPaymentsArray().isEmpty());
            QCOMPARE(run.document().undoStack().count(), 1);
            // The shown binder was written at once: its file no longer holds the payment.
            {
                ZVNDocument onDisk;
                QVERIFY(onDisk.readFromURL(QDir(currentDatabasePath()).filePath(QStringLiteral("Private.ZVda"))));
                QVERIFY(onDisk.zvnData().allPayments().isEmpty());
                onDisk.closeSuper();
            }
            const QString plist = transferTestPlist(file);
            if (!plist.isNull())
                QCOMPARE(plist, QStringLiteral("NSKeyedArchiver\nBusiness: payment+pdf+sourceBinder+sourceSerial"));
            // The payment stays as it was, in memory, for the undo; only its copy is undebited.
            QCOMPARE(bruno->myAccountName(), QStringLiteral("Savings"));

            run.document().undoStack().undo();
            QCOMPARE(run.document().currentPaymentsArray(), PaymentList{bruno});
            QCOMPARE(run.document().zvnData().pdfOcrManager()->pdfFileNameForPayment(bruno.get()), transferBillName);
            QVERIFY(!QFileInfo::exists(file));
            run.document().undoStack().redo();
            QVERIFY(run.document().currentPaymentsArray().isEmpty());
            QVERIFY(QFileInfo::exists(file));
            const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
            if (!folder.isEmpty())
                run.window().grab().save(QDir(folder).filePath(QStringLiteral("after-transfer.png")));

            // "Business" takes it in once, with its bill, undebited; the taking-in cannot be undone.
            auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
            QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Business.ZVda")));
            ZVNDocument& business = *manager.currentDocument();
            QCOMPARE(transferTestNames(business), (QStringList{QStringLiteral("Bruno"), QStringLiteral("Supplier")}));
            std::shared_ptr<Payment> taken;
            for (const auto& payment : business.zvnData().allPayments())
                if (payment->beneficiary() == QLatin1String("Bruno"))
                    taken = payment;
            QVERIFY(taken->myAccountName().isEmpty());
            QCOMPARE(business.zvnData().pdfOcrManager()->pdfFileNameForPayment(taken.get()), transferBillName);
            QVERIFY(!business.undoStack().canUndo());
            QVERIFY(!QFileInfo::exists(file));
            QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Private.ZVda")));
            QVERIFY(manager.currentDocument()->zvnData().allPayments().isEmpty());
        }
    }

    // Killed after the transfer file was written and before the binder was: its old file still holds the
    // payment. Opened again, it lets the payment go; the receiving binder then has it once.
    void transferCutShortFinishesOnOpening()
    {
        transferTestPackage();
        auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Private.ZVda")));
        const QString path = QDir(currentDatabasePath()).filePath(QStringLiteral("Private.ZVda"));
        QFile before(path);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray oldFile = before.readAll();
        before.close();
        const PaymentList payments = manager.currentDocument()->currentPaymentsArray();
        QVERIFY(manager.transferPaymentsToBinder(payments, QStringLiteral("Business")));
        QVERIFY(manager.closeAllDocuments());
        QFile after(path);
        QVERIFY(after.open(QIODevice::WriteOnly | QIODevice::Truncate));
        after.write(oldFile);
        after.close();

        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Private.ZVda")));
        QVERIFY(manager.currentDocument()->zvnData().allPayments().isEmpty());
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Business.ZVda")));
        QCOMPARE(transferTestNames(*manager.currentDocument()),
                 (QStringList{QStringLiteral("Bruno"), QStringLiteral("Supplier")}));
        // Both written: opened again from their files, still once.
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Private.ZVda")));
        QVERIFY(manager.currentDocument()->zvnData().allPayments().isEmpty());
        QVERIFY(manager.closeAllDocuments());
    }

    // Killed after the transfer file was written and before "Private" was: "Private" still holds Bruno on
    // disk. Whichever binder is opened first, and also when "Business" was killed after taking Bruno in and
    // before its entry left the file, Bruno ends in "Business" once, with his bill, and "Private" lets him go.
    void transferCutShortWhicheverBinderOpensFirst_data()
    {
        QTest::addColumn<bool>("receiverFirst");
        QTest::addColumn<bool>("receiverCutShort");
        QTest::newRow("receiver first") << true << false;
        QTest::newRow("source first") << false << false;
        QTest::newRow("receiver killed before clearing its entry") << true << true;
    }
    void transferCutShortWhicheverBinderOpensFirst()
    {
        QFETCH(bool, receiverFirst);
        QFETCH(bool, receiverCutShort);
        transferTestPackage();
        auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
        const auto fileBytes = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const auto putBack = [](const QString& path, const QByteArray& bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
        };
        const QString privatePath = QDir(currentDatabasePath()).filePath(QStringLiteral("Private.ZVda"));
        const QString transfers = ZVNDocumentsManager::transferredPaymentsPath();
        const QString taken = transfers + QStringLiteral("_Taken");
        const QByteArray privateBefore = fileBytes(privatePath);
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Private.ZVda")));
        QVERIFY(manager.transferPaymentsToBinder(manager.currentDocument()->currentPaymentsArray(),
                                                 QStringLiteral("Business")));
        QVERIFY(manager.closeAllDocuments());
        QVERIFY(putBack(privatePath, privateBefore));
        const QByteArray waiting = fileBytes(transfers);
        QVERIFY(!waiting.isEmpty());

        const auto openBusiness = [&] {
            QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Business.ZVda")));
            if (receiverCutShort) {
                QVERIFY(manager.closeAllDocuments());
                QVERIFY(putBack(transfers, waiting));
                QVERIFY(QFileInfo::exists(taken));
            }
        };
        if (receiverFirst) {
            openBusiness();
            QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Private.ZVda")));
            QVERIFY(manager.currentDocument()->zvnData().allPayments().isEmpty());
            // Let go, the record of what was taken is no longer needed.
            QVERIFY(!QFileInfo::exists(taken));
            QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Business.ZVda")));
        } else {
            QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Private.ZVda")));
            QVERIFY(manager.currentDocument()->zvnData().allPayments().isEmpty());
            openBusiness();
            QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Business.ZVda")));
        }
        ZVNDocument& business = *manager.currentDocument();
        QCOMPARE(transferTestNames(business), (QStringList{QStringLiteral("Bruno"), QStringLiteral("Supplier")}));
        for (const auto& payment : business.zvnData().allPayments())
            if (payment->beneficiary() == QLatin1String("Bruno"))
                QCOMPARE(business.zvnData().pdfOcrManager()->pdfFileNameForPayment(payment.get()), transferBillName);
        QVERIFY(!QFileInfo::exists(transfers));
        // Both opened once more from their files: still once, and the record gone with the source's opening.
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Private.ZVda")));
        QVERIFY(manager.currentDocument()->zvnData().allPayments().isEmpty());
        QVERIFY(!QFileInfo::exists(taken));
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Business.ZVda")));
        QCOMPARE(transferTestNames(*manager.currentDocument()),
                 (QStringList{QStringLiteral("Bruno"), QStringLiteral("Supplier")}));
        QVERIFY(manager.closeAllDocuments());
    }
};

ZV_TEST_CLASS(TransferToBinder)
#include "tst_TransferToBinder.moc"
