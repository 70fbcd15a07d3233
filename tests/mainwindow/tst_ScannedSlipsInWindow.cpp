// The forms of read and unread bills in the real main window (off-screen), with the binder's real bills
// index and the window's own services:
// - a read orange slip with three stored beneficiaries of its account offers them (and a new one) in the
//   form's table; Return on the one chosen makes the list's payment an orange-slip payment with that
//   beneficiary's texts and the bill's amount and reference, with the bill; one undo step takes it back;
// - an unread bill's code line typed on its form makes the read payment in its place, with the bill, and
//   the read payment's form follows.
// With ZV_SCREENSHOT_DIR set, pictures of the read orange slip's form and of the unread bill's QR pane.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNOpticalPayments.h"
#include "binder/ZVNPdfOcrManager.h"
#include "foundation/DataTreePaths.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNSlipContainer.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNSlipContainerView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/AllPayments.h"
#include "model/kinds/PaymentOpticalBP.h"
#include "preferences/ZVNAppsPreferences.h"
#include "slips/ui/ZVNFailedScanSlipView.h"
#include "slips/ui/ZVNOpticalSlipView.h"
#include "slips/ui/ZVNSlipBoxWidget.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

const QString scannedWindowCodeLine = QStringLiteral("0100003949753>210000000003139471430009017+ 010001628>");

struct ScannedWindowFixture
{
    QTemporaryDir folder;
    ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
    std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
    std::unique_ptr<ZVNDocument> binder = std::make_unique<ZVNDocument>();

    ScannedWindowFixture()
    {
        binder->setFileURL(folder.filePath(QStringLiteral("Club.ZVda")));
        for (const char* name : {"Gamma Club", "Alpha Club", "Beta Club"}) {
            auto beneficiary = AllPayments::newPaymentOfClass(QStringLiteral("PaymentBP"));
            beneficiary->setBeneficiary(QString::fromLatin1(name));
            beneficiary->setBenName(QString::fromLatin1(name));
            beneficiary->setBenAccount(QStringLiteral("01-162-8"));
            beneficiary->setMemo(QString::fromLatin1(name) + QStringLiteral(" fees"));
            binder->zvnData().addToBeneficiaries(beneficiary);
        }
        window->controller()->setDocument(binder.get());
    }
    bool show()
    {
        window->resize(1280, 860);
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowExposed(window.get());
    }
    PaymentsTableView* list() const
    {
        return qobject_cast<PaymentsTableView*>(window->controller()->currentPaymentsVC());
    }
    ZVNSlipFormWidget* form() const
    {
        ZVNSlipBoxWidget* box =
            window->controller()->slipContainerView().box(ZVNSlipContainer::List::Current);
        return box ? box->contentView() : nullptr;
    }
    // A bill file in the bills folder, indexed for the payment.
    QString giveBill(const Payment& payment) const
    {
        const QString name = QStringLiteral("Bill-window-%1.pdf").arg(payment.serial());
        QFile file(QDir(billsPDFFolderPath()).filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("%PDF-1.4\n%%EOF\n");
        binder->zvnData().pdfOcrManager()->indexPaymentWithPdfFileName(payment, name);
        return name;
    }
    QString billOf(const Payment& payment) const
    {
        return binder->zvnData().pdfOcrManager()->pdfFileNameForPayment(&payment);
    }
    void screenshot(const QString& name) const
    {
        if (const QString target = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !target.isEmpty())
            window->grab().save(QDir(target).filePath(name));
    }
};

} // namespace

class TestScannedSlipsInWindow : public QObject
{
    Q_OBJECT

private slots:
    void readOrangeSlipBecomesTheChosenBeneficiarysPayment()
    {
        ScannedWindowFixture fixture;
        QVERIFY(fixture.show());
        const auto read =
            ZVNOpticalPayments::newOpticalPaymentWithCodingLine(*fixture.binder, scannedWindowCodeLine);
        QVERIFY(std::dynamic_pointer_cast<PaymentOpticalBP>(read));
        const QString bill = fixture.giveBill(*read);
        fixture.list()->selectPayment(read);
        QTRY_VERIFY(qobject_cast<ZVNOpticalSlipView*>(fixture.form()));
        auto* view = qobject_cast<ZVNOpticalSlipView*>(fixture.form());
        QListWidget* table = view->candidatesTable();
        QCOMPARE(table->count(), 4);
        QCOMPARE(table->item(2)->text(), QStringLiteral("Beta Club"));
        fixture.screenshot(QStringLiteral("scanned-orange-slip-three-candidates.png"));

        const qsizetype row = fixture.binder->zvnData().currentPaymentsArray().indexOf(read);
        table->setCurrentRow(2);
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Return);
        const PaymentList after = fixture.binder->zvnData().currentPaymentsArray();
        QVERIFY(!after.contains(read));
        const auto made = after.value(row);
        QVERIFY(made);
        QCOMPARE(made->className(), QStringLiteral("PaymentBP"));
        QCOMPARE(made->beneficiary(), QStringLiteral("Beta Club"));
        QCOMPARE(made->memo(), QStringLiteral("Beta Club fees"));
        QCOMPARE(made->benAccount(), QStringLiteral("01-162-8"));
        QCOMPARE(*made->amount(), *Decimal::fromString(QStringLiteral("3949.75")));
        QCOMPARE(made->valueForKey(QStringLiteral("benReference")).toString(),
                 QStringLiteral("210000000003139471430009017"));
        QCOMPARE(fixture.billOf(*made), bill);
        QCOMPARE(fixture.list()->selectedPayments(), PaymentList{made});
        QCOMPARE(fixture.window->controller()->slipContainerView().container().currentSlipKey(),
                 QStringLiteral("BP"));

        fixture.binder->undoStack().undo();
        const PaymentList undone = fixture.binder->zvnData().currentPaymentsArray();
        QVERIFY(!undone.contains(made));
        QCOMPARE(undone.value(row), read);
        QCOMPARE(fixture.billOf(*read), bill);
    }

    void unreadBillsCodeLineMakesTheReadPayment()
    {
        ScannedWindowFixture fixture;
        QVERIFY(fixture.show());
        auto placeholder = AllPayments::newPaymentOfClass(QStringLiteral("PaymentOCRFailed"));
        fixture.binder->addPaymentWithAutomaticItems(placeholder);
        const QString bill = fixture.giveBill(*placeholder);
        fixture.list()->selectPayment(placeholder);
        QTRY_VERIFY(qobject_cast<ZVNFailedScanSlipView*>(fixture.form()));
        auto* view = qobject_cast<ZVNFailedScanSlipView*>(fixture.form());
        view->showQrPane(true);
        fixture.screenshot(QStringLiteral("failed-scan-qr-pane.png"));
        view->showQrPane(false);

        auto* line = view->findChild<QLineEdit*>(QStringLiteral("codingLineField"));
        QVERIFY(line);
        line->setFocus();
        QTest::keyClicks(line, scannedWindowCodeLine);
        QCOMPARE(line->text(), QString(scannedWindowCodeLine).remove(QLatin1Char(' ')));
        view->findChild<QPushButton*>(QStringLiteral("ocrFailedReadCodeLine"))->click();

        const PaymentList after = fixture.binder->zvnData().currentPaymentsArray();
        QVERIFY(!after.contains(placeholder));
        QCOMPARE(after.size(), 1);
        const auto read = std::dynamic_pointer_cast<PaymentOpticalBP>(after.first());
        QVERIFY(read);
        QCOMPARE(read->foundBeneficiaries().size(), 3);
        QCOMPARE(fixture.billOf(*read), bill);
        QTRY_VERIFY(qobject_cast<ZVNOpticalSlipView*>(fixture.form()));
        QCOMPARE(qobject_cast<ZVNOpticalSlipView*>(fixture.form())->candidatesTable()->count(), 4);
    }
};

ZV_TEST_CLASS(TestScannedSlipsInWindow)
#include "tst_ScannedSlipsInWindow.moc"
