// The infos sheet as a window over a real binder (off-screen): values typed into its fields reach the
// payments as one step of the binder's undo stack, and a value it cannot read is said on the sheet with
// nothing applied.
#include "TestMain.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "model/kinds/PaymentVP.h"
#include "platform/Decimal.h"
#include "slips/ui/ZVNInfosSheet.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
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

    // The calendar button beside the execution date opens the date picker on the date typed; a day picked
    // there goes into the field and, with OK, into the payments. Archived payments keep their date.
    void datePickerSetsTheExecutionDate()
    {
        QTemporaryDir folder;
        ZVNDocument document;
        document.setFileURL(folder.filePath(QStringLiteral("Infos.ZVda")));
        PaymentList payments;
        for (int day : {3, 9}) {
            auto payment = Entry::create<PaymentVP>();
            payment->setAmount(Decimal::fromString(QStringLiteral("10")));
            payment->setDate(QDateTime(QDate(2026, 3, day), QTime(10, 0)));
            payments << payment;
        }
        document.zvnData().setAllPayments(payments);
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ZVNInfosSheet* sheet = ZVNInfosSheet::raise(&window, document, payments, false, false);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QToolButton* button = sheet->calendarButton();
        QVERIFY(button && button->isVisible() && button->isEnabled());
        QLineEdit* date = sheet->field(Sheet::Date);
        date->setText(QStringLiteral("14.05.2026"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCalendarWidget* picker = sheet->datePicker();
        QTRY_VERIFY(picker->isVisible());
        QCOMPARE(picker->selectedDate(), QDate(2026, 5, 14));
        picker->setSelectedDate(QDate(2026, 5, 20));
        auto* days = picker->findChild<QAbstractItemView*>();
        QVERIFY(days);
        QTest::keyClick(days, Qt::Key_Return);
        QTRY_VERIFY(!picker->isVisible());
        QCOMPARE(date->text(), QStringLiteral("20.05.2026"));
        QVERIFY(sheet->checkBox(Sheet::Date)->isChecked());
        QPointer<ZVNInfosSheet> open(sheet);
        sheet->accept();
        QTRY_VERIFY(!open);
        for (const auto& payment : payments)
            QCOMPARE(payment->date().date(), QDate(2026, 5, 20));

        ZVNInfosSheet archived(document, payments, true, false, {});
        QVERIFY(!archived.calendarButton()->isEnabled());
    }
};

ZV_TEST_CLASS(InfosSheetWindowTest)
#include "tst_InfosSheetWindow.moc"
