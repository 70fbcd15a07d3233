/*
 * Works the bank-transfer widgets much as a user would and checks what the controls show and what
 * reaches the payment. In each test a payment is added to a recording data source, a form is built
 * over that source, and showRow(0) puts the payment on screen; after that, controls are changed
 * and, where Qt would not do so by itself, their signals are emitted by hand. Results are read
 * from the widgets, from the payment, or from both.
 */
#include "TestMain.h"
#include "foundation/StringExtensions.h"
#include "slips/ZVNClearingFormLogic.h"
#include "slips/ui/WindowClearingController.h"
#include "slips/ui/ZVNClearingFormWidget.h"
#include "slips/ui/ZVNFormatterCorrectionDialog.h"
#include "tst_ClearingFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTableView>
#include <QTest>

using namespace clearingfixture;

// The bank-transfer forms' widgets over their logic (off-screen).
class TestClearingForms : public QObject
{
    Q_OBJECT

    std::unique_ptr<ZVNClearingsManager> m_directory = directory();

    // setText alone does not count as finished editing, so the signal is emitted to make the form
    // commit the text. A missing field fails the test but returns only from this helper; the
    // caller goes on.
    static void type(ZVNClearingFormWidget& form, const QString& identifier, const QString& text)
    {
        auto* field = qobject_cast<QLineEdit*>(form.control(identifier));
        QVERIFY(field);
        field->setText(text);
        emit field->editingFinished();
    }

    // The control the Tab key goes to from `from`.
    static QWidget* nextTabStop(QWidget* form, QWidget* from)
    {
        // The focus chain is a ring, so the walk ends when it comes back to the start; null then
        // means that no other control takes Tab.
        for (QWidget* next = from->nextInFocusChain(); next && next != from;
             next = next->nextInFocusChain()) {
            if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(form) && next->isEnabled())
                return next;
        }
        return nullptr;
    }

private slots:
    void swissIbanFillsTheBankOnScreen()
    {
        RecordingDataSource source;
        auto payment = source.add("PaymentCH");
        ZVNClearingFormWidget form("CH", &source, nullptr, m_directory.get());
        form.showRow(0);
        // Typed in lower case: the form has to accept it and show the IBAN in its usual formatted
        // style.
        type(form, "benAccount", iban("700").toLower());
        QCOMPARE(qobject_cast<QLineEdit*>(form.control("benAccount"))->text(),
                 ibanFormattedString(iban("700")));
        QCOMPARE(qobject_cast<QLineEdit*>(form.control("bankName"))->text(), QString("ZKB"));
        QCOMPARE(qobject_cast<QLineEdit*>(form.control("benClearing"))->text(), QString("700"));
        QCOMPARE(payment->valueForKey("bankCity").toString(), QString("Zürich"));
        auto* currency = qobject_cast<QComboBox*>(form.control("currency"));
        QCOMPARE(currency->itemText(0), QString("CHF"));

        // A shared clearing opens the search sheet on it; choosing fills the bank.
        bool enabled = true;
        // Connected only now, so the flag follows just the sheet: off while it is open, on again
        // after the choice.
        connect(&form, &ZVNClearingFormWidget::mainWindowEnabledChanged, this,
                [&](bool on) { enabled = on; });
        type(form, "benAccount", iban("8080"));
        QVERIFY(form.clearingSheet());
        QVERIFY(form.clearingSheet()->isVisible());
        QVERIFY(!enabled);
        // Three directory entries share 8080, but two of them are Aarau with postal code 5000 and
        // count once. The rows are sorted by town, so row 1 is Basel.
        QCOMPARE(form.clearingSheet()->tableView()->model()->rowCount(), 2);
        form.clearingSheet()->tableView()->selectRow(1);
        form.clearingSheet()->chooseClearing();
        QVERIFY(enabled);
        QCOMPARE(payment->valueForKey("bankCity").toString(), QString("Basel"));

        const QString shots = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            form.resize(520, form.sizeHint().height());
            form.grab().save(shots + "/clearing-form-CH.png");
        }
    }

    void isoSwitchesAndTabOrder()
    {
        RecordingDataSource source;
        auto payment = source.add("PaymentISO");
        // The switches and the charges are set before showRow, so the checks below show what the
        // form reads from a payment.
        payment->setValueForKey("isIban", true);
        payment->setValueForKey("isBic", true);
        payment->setValueForKey("bankInstructions", QString("CRED"));
        ZVNClearingFormWidget form("ISO", &source);
        form.show();
        form.showRow(0);
        QVERIFY(qobject_cast<QCheckBox*>(form.control("isIban"))->isChecked());
        QCOMPARE(form.fieldText("bankInstructions"), QString("CRED"));
        // The street may be hidden itself or through the container around it; either will do.
        QVERIFY(form.control("benStreet")->isHidden() ||
                !form.control("benStreet")->parentWidget()->isVisible());
        QCOMPARE(nextTabStop(&form, form.control("benAccount")), form.control("benCommunications"));
        QCOMPARE(nextTabStop(&form, form.control("conversionRate")), form.control("bankName"));

        // The IBAN box off: the beneficiary's address comes back into the order.
        qobject_cast<QCheckBox*>(form.control("isIban"))->click();
        QVERIFY(!payment->valueForKey("isIban").toBool());
        QVERIFY(form.control("benStreet")->parentWidget()->isVisible());
        QCOMPARE(nextTabStop(&form, form.control("benAccount")), form.control("benStreet"));
        QCOMPARE(nextTabStop(&form, form.control("benStreetNumber")), form.control("benCommunications"));

        // The charges pop-up writes through the data source at once.
        auto* charges = qobject_cast<QComboBox*>(form.control("bankInstructions"));
        charges->setCurrentIndex(charges->findData("DEBT"));
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits
        // it to trigger the write.
        emit charges->activated(charges->currentIndex());
        QCOMPARE(payment->valueForKey("bankInstructions").toString(), QString("DEBT"));
        auto* country = qobject_cast<QComboBox*>(form.control("benCountryISO"));
        QVERIFY(country->count() > 100);
        form.setFieldText("benCountryISO", "DE");
        emit country->activated(country->currentIndex());
        QCOMPARE(payment->valueForKey("benCountryISO").toString(), QString("DE"));
    }

    void ipiCurrencyRefusal()
    {
        RecordingDataSource source;
        source.add("PaymentIPI");
        ZVNClearingFormWidget form("IPI", &source);
        form.showRow(0);
        type(form, "conversionRate", "1.0825");
        QCOMPARE(source.payments.first()->valueForKey("conversionRate").toString(), QString("1.0825"));
        QWidget* alert = QApplication::activeModalWidget();
        // activeModalWidget gives null when nothing modal is open, and the cast passes null on, so
        // this holds without any dialog.
        QVERIFY(!qobject_cast<QMessageBox*>(alert));
    }
};

ZV_TEST_CLASS(TestClearingForms)
#include "tst_ClearingForms.moc"
