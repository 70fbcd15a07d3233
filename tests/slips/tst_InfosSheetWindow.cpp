// The infos sheet as a window over a real binder (off-screen): values typed into its fields reach the
// payments as one step of the binder's undo stack, and a value it cannot read is said on the sheet with
// nothing applied.
#include "TestMain.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "model/kinds/PaymentVP.h"
#include "platform/Decimal.h"
#include "slips/ui/ZVNInfosSheet.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

using Sheet = ZVNInfosSheetController;

class InfosSheetWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void typedValuesAreOneUndoStep()
    {
        QTemporaryDir folder;
        ZVNDocument document;
        document.setFileURL(folder.filePath(QStringLiteral("Infos.ZVda")));
        PaymentList payments;
        for (const char* amount : {"10", "10", "20"}) {
            auto payment = Entry::create<PaymentVP>();
            payment->setAmount(Decimal::fromString(QString::fromLatin1(amount)));
            payments << payment;
        }
        document.zvnData().setAllPayments(payments);
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ZVNInfosSheet* sheet = ZVNInfosSheet::raise(&window, document, payments, false, false);
        sheet->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QVERIFY(sheet->checkBox(Sheet::Amount)->isVisible());
        if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !folder.isEmpty()) {
            sheet->grab().save(QDir(folder).filePath(QStringLiteral("infos-three-payments.png")));
            ZVNInfosSheet one(document, {payments.first()}, false, true, {});
            one.resize(one.sizeHint());
            one.grab().save(QDir(folder).filePath(QStringLiteral("infos-one-payment.png")));
        }
        QVERIFY(sheet->field(Sheet::Amount)->text().isEmpty());

        // A value the sheet cannot read: said, nothing applied, the sheet stays.
        QLineEdit* amount = sheet->field(Sheet::Amount);
        amount->setFocus();
        QTRY_VERIFY(amount->hasFocus());
        QTest::keyClicks(amount, QStringLiteral("1.2.3"));
        QTest::keyClick(amount, Qt::Key_Tab);
        QTRY_VERIFY(sheet->checkBox(Sheet::Amount)->isChecked());
        sheet->accept();
        QVERIFY(sheet->isVisible());
        QVERIFY(!sheet->refusalLabel()->isHidden());
        QCOMPARE(document.undoStack().count(), 0);

        amount->setFocus();
        amount->selectAll();
        QTest::keyClicks(amount, QStringLiteral("15"));
        QLineEdit* memo = sheet->field(Sheet::Memo);
        memo->setFocus();
        QTest::keyClicks(memo, QStringLiteral("rent"));
        QPointer<ZVNInfosSheet> open(sheet);
        sheet->accept(); // the memo is still being edited: it counts as left
        QTRY_VERIFY(!open);
        QCOMPARE(document.undoStack().count(), 1);
        for (const auto& payment : payments) {
            QVERIFY(payment->valueForKey(QStringLiteral("amount")).value<Decimal>() ==
                    *Decimal::fromString("15"));
            QCOMPARE(payment->memo(), QStringLiteral("rent"));
        }
        document.undoStack().undo();
        QVERIFY(payments.at(2)->valueForKey(QStringLiteral("amount")).value<Decimal>() ==
                *Decimal::fromString("20"));
        QVERIFY(payments.at(0)->memo().isEmpty());
    }
};

ZV_TEST_CLASS(InfosSheetWindowTest)
#include "tst_InfosSheetWindow.moc"
