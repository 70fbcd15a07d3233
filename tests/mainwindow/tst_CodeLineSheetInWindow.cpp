// The code-line sheet through the real window: Ctrl+L or Alt+L in the current payments opens it, a typed
// code line becomes an orange slip payment of the binder with its stored candidate, a text that is none is
// refused on the sheet, a Swiss QR text becomes a QR-bill payment.
#include "TestMain.h"
#include "bills/ui/ZVNManualOpticalReaderWindowController.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/AllPayments.h"
#include "model/kinds/PaymentOpticalBP.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A shown-ready main window over an unsaved binder that holds one stored beneficiary, Alpha Club
// with account 01-162-8. The tests rely on that account to see a typed code line find its
// candidate.
struct CodeLineSheetFixture
{
    // The order of the members matters: the preferences take their path from the folder and the
    // window is built from the preferences. On teardown the folder goes last, after whatever used
    // paths inside it.
    QTemporaryDir folder;
    ZVNAppsPreferences preferences{folder.path() + QStringLiteral("/prefs")};
    std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
    std::unique_ptr<ZVNDocument> binder = std::make_unique<ZVNDocument>();

    CodeLineSheetFixture()
    {
        binder->setFileURL(folder.path() + QStringLiteral("/Club.ZVda"));
        auto beneficiary = AllPayments::newPaymentOfClass(QStringLiteral("PaymentBP"));
        beneficiary->setBeneficiary(QStringLiteral("Alpha Club"));
        beneficiary->setBenAccount(QStringLiteral("01-162-8"));
        binder->zvnData().addToBeneficiaries(beneficiary);
        window->controller()->setDocument(binder.get());
    }
    // Looks the list up afresh on each call. The cast result is used unchecked, so the current
    // payments view must be a PaymentsTableView.
    ZVNTableView* table() const
    {
        return qobject_cast<PaymentsTableView*>(window->controller()->currentPaymentsVC())->tableView();
    }
    // Finds the sheet by its object name and gives null while the window has none, which is why
    // the tests check the pointer before asking for visibility. They also call it right after the
    // sheet has closed, so a closed sheet must still be found as a child of the window.
    ZVNManualOpticalReaderWindowController* sheet() const
    {
        return window->findChild<ZVNManualOpticalReaderWindowController*>(
            QStringLiteral("ZVNManualOpticalReaderSheet"));
    }
};

} // namespace

class TestCodeLineSheetInWindow : public QObject
{
    Q_OBJECT

private slots:
    void typedCodeLineBecomesAPayment()
    {
        CodeLineSheetFixture fixture;
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        fixture.table()->setFocus();
        // Later counts are compared with this one, so the test does not depend on what a new
        // binder starts with.
        const qsizetype before = fixture.binder->zvnData().currentPaymentsArray().size();

        QTest::keyClick(fixture.table(), Qt::Key_L, Qt::AltModifier);
        QVERIFY(fixture.sheet() && fixture.sheet()->isVisible());
        // Too short for a code line: Return must leave the sheet open with the message, and the
        // binder's count as it was.
        QTest::keyClicks(fixture.sheet()->input(), QStringLiteral("12345"));
        QTest::keyClick(fixture.sheet()->input(), Qt::Key_Return);
        QVERIFY(fixture.sheet()->isVisible());
        QCOMPARE(fixture.sheet()->errorMessage()->text(),
                 localizedMiscString(QStringLiteral("badOpticalReading")));
        QCOMPARE(fixture.binder->zvnData().currentPaymentsArray().size(), before);

        // Nothing here clears the refused 12345 first, so the sheet itself must keep it from
        // spoiling this line. Read by parts, 01 is followed by 0000394975, the amount in centimes
        // (3949.75), and a check digit 3; then come the 27 digits of the reference, and 010001628,
        // which is the account 01-162-8 without its padding zeros.
        QTest::keyClicks(fixture.sheet()->input(),
                         QStringLiteral("0100003949753>210000000003139471430009017+ 010001628>"));
        QTest::keyClick(fixture.sheet()->input(), Qt::Key_Return);
        QVERIFY(!fixture.sheet()->isVisible());
        const PaymentList payments = fixture.binder->zvnData().currentPaymentsArray();
        QCOMPARE(payments.size(), before + 1);
        // The new payment is expected at the end of the list. The cast gives null for another kind
        // of payment, and the check then ends the test before anything is read from it.
        const auto optical = std::dynamic_pointer_cast<PaymentOpticalBP>(payments.last());
        QVERIFY(optical);
        QCOMPARE(optical->benAccount(), QStringLiteral("01-162-8"));
        QCOMPARE(optical->benReference(), QStringLiteral("210000000003139471430009017"));
        QCOMPARE(*optical->amount(), *Decimal::fromString(QStringLiteral("3949.75")));
        QCOMPARE(optical->foundBeneficiaries().size(), 1);
        QCOMPARE(optical->foundBeneficiaries().first()->beneficiary(), QStringLiteral("Alpha Club"));
        // The stored coding line is the typed one without its two > signs, the + and the space:
        // 13, 27 and 9 digits run together, 49 in all.
        QCOMPARE(optical->codingLine(), QStringLiteral("0100003949753210000000003139471430009017010001628"));
    }

    // The Payments menu opens the sheet too, from any tab (the current payments are shown first), showing
    // the window's chord; without a binder it is not offered.
    void fromThePaymentsMenu()
    {
        CodeLineSheetFixture fixture;
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        ZVNWindowController& controller = *fixture.window->controller();
        // Starting from another tab makes the later check meaningful: the item has to bring the
        // current payments back by itself.
        QVERIFY(controller.tabsController().selectTabWithIdentifier(QStringLiteral("donePayments")));
        ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller);
        QAction* item = bar->registry().action(QStringLiteral("raiseManualOpticalReadingSheet:"));
        QVERIFY(item);
        QVERIFY(bar->menu(ZVNMenuRegistry::paymentsMenu)->actions().contains(item));
        // The item shows the window's chord while its menu is open, and leaves the chord to the window otherwise.
        QVERIFY(item->shortcut().isEmpty());
        bar->registry().holdShownChords(true);
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
        bar->registry().holdShownChords(false);
        // The enabled state is brought up to date by this call, so it comes before each look at
        // isEnabled().
        bar->revalidate();
        QVERIFY(item->isEnabled());
        item->trigger();
        QVERIFY(controller.isCurrentPaymentsViewSelected());
        QVERIFY(fixture.sheet() && fixture.sheet()->isVisible());
        // Closes the sheet before the binder is taken away from under the window.
        fixture.sheet()->reject();
        controller.setDocument(nullptr);
        bar->revalidate();
        QVERIFY(!item->isEnabled());
    }

    void scannedQrTextBecomesAQrBill()
    {
        ZV_REQUIRE_SHARED(path, "data/samples/qrbill/sprain_qrcodes/qr-full-set.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString payload = QString::fromUtf8(file.readAll());
        CodeLineSheetFixture fixture;
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        fixture.table()->setFocus();
        const qsizetype before = fixture.binder->zvnData().currentPaymentsArray().size();
        QTest::keyClick(fixture.table(), Qt::Key_L, Qt::ControlModifier);
        QVERIFY(fixture.sheet() && fixture.sheet()->isVisible());
        // The text is set in one go because it has many lines: typed key by key, its first line
        // break would be a Return, the key that submits the sheet in the first test. Ctrl+Return
        // submits it here, so both keys are covered.
        fixture.sheet()->input()->setPlainText(payload);
        QTest::keyClick(fixture.sheet()->input(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!fixture.sheet()->isVisible());
        const PaymentList payments = fixture.binder->zvnData().currentPaymentsArray();
        QCOMPARE(payments.size(), before + 1);
        QCOMPARE(payments.last()->className(), QStringLiteral("PaymentQR"));
    }
};

// The moc include has to follow the class, since a Q_OBJECT class declared in a .cpp file gets its
// meta-object code from there.
ZV_TEST_CLASS(TestCodeLineSheetInWindow)
#include "tst_CodeLineSheetInWindow.moc"
