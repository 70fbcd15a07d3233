// The slip forms in the real main window (off-screen), driven as a user drives them: text typed into the
// form's own widgets, rows clicked in the real list, the real correction sheet answered.
// - A refused account whose sheet opens while a click goes to another row: the list keeps the payment the
//   sheet was raised for, and the sheet's answer goes into that payment, never into the clicked one.
// - The QR-bill typed by hand writes nothing before its sheet is answered: Escape keeps the valid account.
// - An account of another slip kind turns the payment into that kind in its place, as one undo step.
// - New payments are offered only of kinds whose form is built; archived payments show read-only forms.
// - The bank abroad's refused BIC and the giro's refused IBAN are written only by their sheet's answer.
// - A typed postal code fills the town from the table; an unknown one keeps the town typed (beneficiary,
//   final beneficiary, bank).
// With ZV_SCREENSHOT_DIR set, a picture of a refused field with its correction sheet.
#include "SlipFormField.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/AmountHelpers.h"
#include "foundation/Localization.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNPaymentCommands.h"
#include "mainwindow/ZVNSlipContainer.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"
#include "mainwindow/ui/ZVNSlipContainerView.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/AllPayments.h"
#include "model/Payment.h"
#include "platform/PropertyList.h"
#include "preferences/ZVNAppsPreferences.h"
#include "slips/AbstractSC.h"
#include "slips/SlipControllerFactory.h"
#include "slips/ui/WindowClearingController.h"
#include "slips/ui/ZVNFormatterCorrectionDialog.h"
#include "slips/ui/ZVNSlipBoxWidget.h"
#include "slips/ui/ZVNSlipFormKeyboard.h"
#include "slips/ui/ZVNSlipFormWidget.h"
#include "slips/ui/ZVNSlipTag.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

std::shared_ptr<Payment> slipFormsPayment(const char* kind, const QString& name,
                                          const QVariantMap& values = {})
{
    auto payment = AllPayments::newPaymentOfClass(QString::fromLatin1(kind));
    payment->setValueForKey(QStringLiteral("benName"), name);
    payment->setValueForKey(QStringLiteral("beneficiary"), name);
    for (auto it = values.begin(); it != values.end(); ++it)
        payment->setValueForKey(it.key(), it.value());
    return payment;
}

QString slipFormsAccount(const std::shared_ptr<Payment>& payment)
{
    return payment->valueForKey(QStringLiteral("benAccount")).toString().remove(u' ');
}

// A binder of two payments of each kind the tests type into (the first of each kind, then the second),
// one of each foreign postal and orange or red slip kind, and one archived Swiss IBAN transfer.
struct SlipFormsFixture
{
    QTemporaryDir folder;
    std::unique_ptr<ZVNAppsPreferences> preferences;
    std::unique_ptr<ZVNWindow> window;
    std::unique_ptr<ZVNDocument> document;
    PaymentList firsts;
    PaymentList seconds;
    PaymentList singles;
    std::shared_ptr<Payment> archived;

    SlipFormsFixture()
    {
        preferences = std::make_unique<ZVNAppsPreferences>(folder.filePath(QStringLiteral("prefs")));
        window = ZVNWindowController::createMainWindow(*preferences);
        document = std::make_unique<ZVNDocument>();
        document->setFileURL(folder.filePath(QStringLiteral("Firma.ZVda")));
        const QVariantMap accounts[] = {{{"benAccount", QStringLiteral("CH9300762011623852957")}},
                                        {{"benAccount", QStringLiteral("DE89370400440532013000")},
                                         {"bankName", QStringLiteral("COBADEFFXXX")}},
                                        {{"benAccount", QStringLiteral("CH4431999123000889012")},
                                         {"benIbanQr", QStringLiteral("CH4431999123000889012")}},
                                        {{"bankPostAccount", QStringLiteral("30-38657-3")}}};
        const char* kinds[] = {"PaymentCH", "PaymentSEPA", "PaymentQRMANUAL", "PaymentVB"};
        PaymentList payments;
        for (int i = 0; i < 4; ++i) {
            firsts << slipFormsPayment(kinds[i], QStringLiteral("First %1").arg(i), accounts[i]);
            seconds << slipFormsPayment(kinds[i], QStringLiteral("Second %1").arg(i), accounts[i]);
            payments << firsts.last() << seconds.last();
        }
        singles << slipFormsPayment("PaymentEPB", QStringLiteral("Bank abroad"),
                                    {{"benCountryISO", QStringLiteral("DE")},
                                     {"currency", QStringLiteral("USD")},
                                     {"benBIC", QStringLiteral("COBADEFFXXX")}})
                << slipFormsPayment("PaymentGIP", QStringLiteral("Giro abroad"),
                                    {{"benAccount", QStringLiteral("DE89370400440532013000")}})
                << slipFormsPayment("PaymentMP", QStringLiteral("Money order"))
                << slipFormsPayment("PaymentBB", QStringLiteral("Orange through a bank"));
        payments << singles;
        archived = slipFormsPayment("PaymentCH", QStringLiteral("Sent"), accounts[0]);
        archived->setOrderNumber(1);
        payments << archived;
        document->zvnData().setAllPayments(payments);
        controller().setDocument(document.get());
    }

    ZVNWindowController& controller() const { return *window->controller(); }
    ZVNSlipContainer& container() const { return controller().slipContainerView().container(); }
    PaymentsTableView* list(ZVNSlipContainer::List which = ZVNSlipContainer::List::Current) const
    {
        return qobject_cast<PaymentsTableView*>(which == ZVNSlipContainer::List::Current
                                                    ? controller().currentPaymentsVC()
                                                    : controller().donePaymentsVC());
    }
    std::shared_ptr<Payment> first(const QString& kind) const
    {
        for (const auto& payment : firsts + singles)
            if (payment->className() == kind)
                return payment;
        return nullptr;
    }
    std::shared_ptr<Payment> second(const QString& kind) const
    {
        for (const auto& payment : seconds)
            if (payment->className() == kind)
                return payment;
        return nullptr;
    }
    PaymentList selected() const { return list()->selectedPayments(); }
    ZVNSlipFormWidget* form(ZVNSlipContainer::List which = ZVNSlipContainer::List::Current) const
    {
        ZVNSlipBoxWidget* box = controller().slipContainerView().box(which);
        return box ? box->contentView() : nullptr;
    }
    // The real text control of a field of the form shown.
    QLineEdit* field(const QString& identifier,
                     ZVNSlipContainer::List which = ZVNSlipContainer::List::Current) const
    {
        return slipFormField(form(which), container().currentController(), identifier);
    }
    // Types into the field as a user does, without leaving it.
    bool type(const QString& identifier, const QString& text) const
    {
        QLineEdit* line = field(identifier);
        if (!line)
            return false;
        line->setFocus(Qt::MouseFocusReason);
        line->selectAll();
        QTest::keyClicks(line, text);
        return true;
    }
    // Clicks the payment's row of the current payments list, as the mouse does.
    void clickRow(const std::shared_ptr<Payment>& payment) const
    {
        ZVNTableView* table = list()->tableView();
        const int row = list()->model()->rowOfPayment(payment.get());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualRect(table->model()->index(row, 0)).center());
    }
    // The correction sheet up on the window, null when none is.
    ZVNFormatterCorrectionDialog* sheet() const
    {
        for (auto* dialog : window->findChildren<ZVNFormatterCorrectionDialog*>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
    QMessageBox* alert() const
    {
        for (auto* box : window->findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
    bool show()
    {
        window->resize(1280, 860);
        window->show();
        // Leaving a field commits it only in an active window.
        window->activateWindow();
        return QTest::qWaitForWindowExposed(window.get()) && QTest::qWaitForWindowActive(window.get());
    }
};

} // namespace

class TestSlipFormsInWindow : public QObject
{
    Q_OBJECT

private slots:
    // A refused account raises its sheet on leaving the field; when that happens through a click on
    // another row, the click does not move the selection, and the sheet's answer goes into the payment
    // it was raised for. The clicked payment is left as it was.
    void correctionStaysWithItsPayment_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("corrected");
        QTest::newRow("Swiss IBAN transfer, foreign IBAN") << "PaymentCH"
                                                           << "DE89370400440532013000"
                                                           << "CH5604835012345678009";
        QTest::newRow("SEPA, Swiss IBAN") << "PaymentSEPA"
                                          << "CH9300762011623852957"
                                          << "FR1420041010050500013M02606";
        QTest::newRow("QR-bill typed by hand, foreign IBAN") << "PaymentQRMANUAL"
                                                             << "DE89370400440532013000"
                                                             << "CH4431999123000889012";
    }
    void correctionStaysWithItsPayment()
    {
        QFETCH(QString, kind);
        QFETCH(QString, refused);
        QFETCH(QString, corrected);
        SlipFormsFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> edited = fixture.first(kind);
        const std::shared_ptr<Payment> clicked = fixture.second(kind);
        const QString clickedAccount = slipFormsAccount(clicked);
        fixture.list()->selectPayment(edited);
        QVERIFY(fixture.type(QStringLiteral("benAccount"), refused));

        fixture.clickRow(clicked);
        ZVNFormatterCorrectionDialog* sheet = fixture.sheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->textField()->text().remove(u' '), refused);
        QCOMPARE(fixture.selected(), PaymentList{edited});
        QVERIFY(!fixture.controller().zvnWindowIsEnabled());

        sheet->textField()->setText(corrected);
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        QTRY_VERIFY(!fixture.sheet());
        QVERIFY(fixture.controller().zvnWindowIsEnabled());
        QCOMPARE(slipFormsAccount(edited), corrected);
        QCOMPARE(slipFormsAccount(clicked), clickedAccount);
        QCOMPARE(fixture.field(QStringLiteral("benAccount"))->text().remove(u' '), corrected);

        // With the sheet answered the click moves the selection again.
        fixture.clickRow(clicked);
        QCOMPARE(fixture.selected(), PaymentList{clicked});
        QCOMPARE(slipFormsAccount(clicked), clickedAccount);
    }

    // A text that the field's formatter refuses, on a field without a sheet, holds the list as a sheet
    // does: a click on another row leaves the selection where it is, the field keeps the text and the
    // focus and the form says why; nothing is written into either payment. Once mended, the click moves.
    void refusedFieldHoldsTheSelection_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("mended");
        QTest::newRow("Swiss IBAN transfer, amount") << "PaymentCH"
                                                     << "amount"
                                                     << "12abc"
                                                     << "12";
        QTest::newRow("SEPA, amount") << "PaymentSEPA"
                                      << "amount"
                                      << "12abc"
                                      << "12";
        QTest::newRow("orange slip through a bank, amount") << "PaymentBB"
                                                            << "amount"
                                                            << "1,2,3"
                                                            << "123";
    }
    void refusedFieldHoldsTheSelection()
    {
        QFETCH(QString, kind);
        QFETCH(QString, identifier);
        QFETCH(QString, refused);
        QFETCH(QString, mended);
        SlipFormsFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> edited = fixture.first(kind);
        const std::shared_ptr<Payment> clicked = kind == QLatin1String("PaymentBB")
                                                     ? fixture.first(QStringLiteral("PaymentCH"))
                                                     : fixture.second(kind);
        const std::optional<Decimal> editedAmount = edited->amount();
        const std::optional<Decimal> clickedAmount = clicked->amount();
        fixture.list()->selectPayment(edited);
        QVERIFY(fixture.type(identifier, refused));
        QCOMPARE(fixture.field(identifier)->text(), refused);

        fixture.clickRow(clicked);
        QCOMPARE(fixture.selected(), PaymentList{edited});
        QTRY_VERIFY(fixture.field(identifier)->hasFocus());
        QCOMPARE(fixture.field(identifier)->text(), refused);
        QVERIFY(!fixture.form()->fieldRefusal().isEmpty());
        QCOMPARE(edited->amount(), editedAmount);
        QCOMPARE(clicked->amount(), clickedAmount);

        QVERIFY(fixture.type(identifier, mended));
        fixture.clickRow(clicked);
        QCOMPARE(fixture.selected(), PaymentList{clicked});
        QCOMPARE(formattedAmountString(edited->amount().value_or(Decimal())),
                 formattedAmountString(Decimal::fromString(mended).value_or(Decimal())));
        QCOMPARE(clicked->amount(), clickedAmount);
    }

    // The hand-typed QR-bill writes a refused account only once its sheet is answered: Escape leaves the
    // payment with the valid account it had; the sheet's answer is what the payment gets.
    void qrBillAccountWrittenOnlyByTheSheet()
    {
        SlipFormsFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> bill = fixture.first(QStringLiteral("PaymentQRMANUAL"));
        const QString valid = slipFormsAccount(bill);
        fixture.list()->selectPayment(bill);
        const auto leaveWith = [&](const QString& text) {
            QVERIFY(fixture.type(QStringLiteral("benAccount"), text));
            QTest::keyClick(fixture.field(QStringLiteral("benAccount")), Qt::Key_Tab);
        };

        leaveWith(QStringLiteral("DE89370400440532013000"));
        ZVNFormatterCorrectionDialog* sheet = fixture.sheet();
        QVERIFY(sheet);
        QCOMPARE(slipFormsAccount(bill), valid);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!fixture.sheet());
        QVERIFY(fixture.controller().zvnWindowIsEnabled());
        QCOMPARE(slipFormsAccount(bill), valid);
        QCOMPARE(bill->valueForKey(QStringLiteral("benIbanQr")).toString().remove(u' '), valid);

        leaveWith(QStringLiteral("DE89370400440532013000"));
        sheet = fixture.sheet();
        QVERIFY(sheet);
        sheet->textField()->setText(QStringLiteral("CH5800791123000889012"));
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        QTRY_VERIFY(!fixture.sheet());
        QCOMPARE(slipFormsAccount(bill), QStringLiteral("CH5800791123000889012"));
    }

    // The bank abroad's form announces a BIC it refuses, then corrects it on its sheet; the payment keeps
    // the BIC it had until the sheet is answered: Escape leaves it, the sheet's BIC is what it gets.
    void bankAbroadBicWrittenOnlyByTheSheet()
    {
        SlipFormsFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.first(QStringLiteral("PaymentEPB"));
        fixture.list()->selectPayment(payment);
        const QString stored = QStringLiteral("COBADEFFXXX");
        const auto bic = [&] { return payment->valueForKey(QStringLiteral("benBIC")).toString(); };
        for (const QString& answer : {QString(), QStringLiteral("DEUTDEFF")}) {
            QVERIFY(fixture.type(QStringLiteral("benBIC"), QStringLiteral("X1")));
            QTest::keyClick(fixture.field(QStringLiteral("benBIC")), Qt::Key_Tab);
            QTRY_VERIFY(fixture.alert());
            QCOMPARE(bic(), stored);
            QTest::mouseClick(fixture.alert()->button(QMessageBox::Ok), Qt::LeftButton);
            QTRY_VERIFY(fixture.sheet());
            ZVNFormatterCorrectionDialog* sheet = fixture.sheet();
            QCOMPARE(sheet->textField()->text(), QStringLiteral("X1"));
            QCOMPARE(bic(), stored);
            if (answer.isNull()) {
                QTest::keyClick(sheet, Qt::Key_Escape);
            } else {
                sheet->textField()->setText(answer);
                QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
            }
            QTRY_VERIFY(!fixture.sheet());
            QVERIFY(fixture.controller().zvnWindowIsEnabled());
            QCOMPARE(bic(), answer.isNull() ? stored : answer);
            QCOMPARE(fixture.field(QStringLiteral("benBIC"))->text(), bic());
        }
    }

    // The giro's IBAN sheet takes only an IBAN of a country the giro serves: a valid IBAN of another
    // country brings the sheet back with the giro's explanation, and nothing is written until the sheet
    // gets an IBAN the form takes.
    void giroIbanSheetKeepsWhatTheFormRefuses()
    {
        SlipFormsFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> giro = fixture.first(QStringLiteral("PaymentGIP"));
        const QString stored = slipFormsAccount(giro);
        fixture.list()->selectPayment(giro);
        QVERIFY(fixture.type(QStringLiteral("benAccount"), QStringLiteral("DE89370400440532013001")));
        QTest::keyClick(fixture.field(QStringLiteral("benAccount")), Qt::Key_Tab);
        QTRY_VERIFY(fixture.sheet());
        const QString ibanExplanation = localizedMiscString(QStringLiteral("corrIbanExplanation"));
        const QString giroExplanation = localizedMiscString(QStringLiteral("corrIbanGipExplanation"));
        QCOMPARE(fixture.sheet()->explanationLabel()->text(), ibanExplanation);

        // A valid British IBAN: the giro does not pay into the United Kingdom.
        fixture.sheet()->textField()->setText(QStringLiteral("GB82WEST12345698765432"));
        QTest::mouseClick(fixture.sheet()->okButton(), Qt::LeftButton);
        QTRY_VERIFY(fixture.sheet());
        QCOMPARE(fixture.sheet()->explanationLabel()->text(), giroExplanation);
        QCOMPARE(fixture.sheet()->textField()->text().remove(u' '), QStringLiteral("GB82WEST12345698765432"));
        QCOMPARE(slipFormsAccount(giro), stored);
        QVERIFY(!fixture.controller().zvnWindowIsEnabled());

        fixture.sheet()->textField()->setText(QStringLiteral("FR1420041010050500013M02606"));
        QTest::mouseClick(fixture.sheet()->okButton(), Qt::LeftButton);
        QTRY_VERIFY(!fixture.sheet());
        QVERIFY(fixture.controller().zvnWindowIsEnabled());
        QCOMPARE(slipFormsAccount(giro), QStringLiteral("FR1420041010050500013M02606"));
        QCOMPARE(giro->valueForKey(QStringLiteral("benCountryISO")).toString(), QStringLiteral("FR"));
    }

    // An account that belongs to another slip kind turns the payment into that kind at its place in the
    // list, its form shown; one undo brings the payment of the first kind back.
    void accountOfAnotherKindChangesThePayment_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("newKind");
        QTest::addColumn<QString>("slipKey");
        QTest::newRow("QR-IBAN on a Swiss IBAN transfer") << "PaymentCH"
                                                          << "benAccount"
                                                          << "CH4431999123000889012"
                                                          << "PaymentQRMANUAL"
                                                          << "QRMANUAL";
        QTest::newRow("orange-slip account on a red bank slip") << "PaymentVB"
                                                                << "bankPostAccount"
                                                                << "01-12345-3"
                                                                << "PaymentBB"
                                                                << "BB";
    }
    void accountOfAnotherKindChangesThePayment()
    {
        QFETCH(QString, kind);
        QFETCH(QString, identifier);
        QFETCH(QString, typed);
        QFETCH(QString, newKind);
        QFETCH(QString, slipKey);
        SlipFormsFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> old = fixture.first(kind);
        ZVNData& data = fixture.document->zvnData();
        const qsizetype place = data.currentPaymentsArray().indexOf(old);
        const QString name = old->benName();
        fixture.list()->selectPayment(old);
        QVERIFY(fixture.type(identifier, typed));
        QTest::keyClick(fixture.field(identifier), Qt::Key_Tab);
        if (QMessageBox* alert = fixture.alert()) // the QR-bill says why it takes the payment's place
            QTest::mouseClick(alert->button(QMessageBox::Ok), Qt::LeftButton);

        const std::shared_ptr<Payment> replacement = data.currentPaymentsArray().value(place);
        QVERIFY(replacement);
        QCOMPARE(replacement->className(), newKind);
        QVERIFY(!data.allPayments().contains(old));
        QCOMPARE(replacement->benName(), name);
        QCOMPARE(fixture.selected(), PaymentList{replacement});
        QCOMPARE(fixture.container().currentSlipKey(), slipKey);

        fixture.document->undoStack().undo();
        QCOMPARE(data.currentPaymentsArray().value(place), old);
        QVERIFY(!data.allPayments().contains(replacement));
        QCOMPARE(old->className(), kind);
    }

    // A date typed into a form is remembered as the last date used when the preferences propose that date
    // for new payments, and only then.
    void typedDateRememberedWhenThePreferencesAsk_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("last date used") << 3 << true;
        QTest::newRow("today plus some days") << 2 << false;
    }
    void typedDateRememberedWhenThePreferencesAsk()
    {
        QFETCH(int, choice);
        QFETCH(bool, remembered);
        SlipFormsFixture fixture;
        fixture.preferences->setAutomaticDates(
            PlistValue::dictionary({{QStringLiteral("hasAutomaticDate"), true},
                                    {QStringLiteral("selectedRadio"), int64_t(choice)}}));
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.first(QStringLiteral("PaymentCH"));
        fixture.list()->selectPayment(payment);
        QVERIFY(fixture.type(QStringLiteral("date"), QStringLiteral("15.01.2027")));
        QTest::keyClick(fixture.field(QStringLiteral("date")), Qt::Key_Tab);
        QCOMPARE(payment->date().date(), QDate(2027, 1, 15));
        QCOMPARE(fixture.preferences->lastDateUsed().date(), remembered ? QDate(2027, 1, 15) : QDate());
    }

    // An amount or a date typed in the form's own way is shown, once the field is left, as the payment
    // keeps it, on the generic form and the slip forms alike; the booking date copied from the date too.
    void typedValueShownAsStored_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("SEPA amount") << "PaymentSEPA"
                                     << "amount"
                                     << "1234.5"
                                     << "1'234.50";
        QTest::newRow("SEPA date") << "PaymentSEPA"
                                   << "date"
                                   << "311227"
                                   << "31.12.2027";
        QTest::newRow("CH amount") << "PaymentCH"
                                   << "amount"
                                   << "20000"
                                   << "20'000.00";
        QTest::newRow("QR-bill amount") << "PaymentQRMANUAL"
                                        << "amount"
                                        << "7.5"
                                        << "7.50";
    }
    void typedValueShownAsStored()
    {
        QFETCH(QString, kind);
        QFETCH(QString, identifier);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        SlipFormsFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.first(kind);
        fixture.list()->selectPayment(payment);
        QVERIFY(fixture.type(identifier, typed));
        QTest::keyClick(fixture.field(identifier), Qt::Key_Tab);
        QCOMPARE(fixture.field(identifier)->text(), shown);
        if (identifier == QLatin1String("amount"))
            QCOMPARE(formattedAmountString(payment->amount().value_or(Decimal())), shown);
        else {
            QCOMPARE(payment->date().date(), QDate::fromString(shown, QStringLiteral("dd.MM.yyyy")));
            // The booking date, empty before, takes the date as shown, not as typed.
            QCOMPARE(payment->accDate(), shown);
        }
    }

    // A postal code typed into a form fills its town from the bundled table when it knows the code, and
    // leaves the town the user typed when it does not: the beneficiary's town of the hand-typed QR-bill,
    // the final beneficiary's town of the money order, the bank's town of the orange slip through a bank.
    void typedPostalCodeFillsOrKeepsTheTown_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("zipField");
        QTest::addColumn<QString>("townField");
        QTest::addColumn<QString>("town");
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("shown");
        const QString bill = QStringLiteral("PaymentQRMANUAL");
        QTest::newRow("empty town, code of a bill") << bill << "benZip"
                                                    << "benCity"
                                                    << ""
                                                    << "8000" << QStringLiteral("Zürich");
        QTest::newRow("numbered districts") << bill << "benZip"
                                            << "benCity"
                                            << ""
                                            << "1000"
                                            << "Lausanne";
        QTest::newRow("unknown code") << bill << "benZip"
                                      << "benCity"
                                      << "Musterstadt"
                                      << "0999"
                                      << "Musterstadt";
        QTest::newRow("money order, final town of a code") << "PaymentMP"
                                                           << "finalBenZip"
                                                           << "finalBenCity"
                                                           << ""
                                                           << "1000"
                                                           << "Lausanne";
        QTest::newRow("money order, final town, unknown code") << "PaymentMP"
                                                               << "finalBenZip"
                                                               << "finalBenCity"
                                                               << "Musterstadt"
                                                               << "0999"
                                                               << "Musterstadt";
        QTest::newRow("orange slip, bank town of a code") << "PaymentBB"
                                                          << "bankZip"
                                                          << "bankCity"
                                                          << ""
                                                          << "1000"
                                                          << "Lausanne";
        QTest::newRow("orange slip, bank town, unknown code") << "PaymentBB"
                                                              << "bankZip"
                                                              << "bankCity"
                                                              << "Musterstadt"
                                                              << "0999"
                                                              << "Musterstadt";
    }
    void typedPostalCodeFillsOrKeepsTheTown()
    {
        QFETCH(QString, kind);
        QFETCH(QString, zipField);
        QFETCH(QString, townField);
        QFETCH(QString, town);
        QFETCH(QString, zip);
        QFETCH(QString, shown);
        SlipFormsFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.first(kind);
        QVERIFY(payment);
        fixture.list()->selectPayment(payment);
        if (!town.isEmpty()) {
            QVERIFY(fixture.type(townField, town));
            QTest::keyClick(fixture.field(townField), Qt::Key_Tab);
            QCOMPARE(payment->valueForKey(townField).toString(), town);
        }
        QVERIFY(fixture.type(zipField, zip));
        QTest::keyClick(fixture.field(zipField), Qt::Key_Tab);
        QCOMPARE(payment->valueForKey(zipField).toString(), zip);
        QCOMPARE(fixture.field(townField)->text(), shown);
        QCOMPARE(payment->valueForKey(townField).toString(), shown);
    }

    // The window goes (the program quits) while a field is being typed into: what was typed goes into the
    // payment, as on leaving the field, and nothing reaches the window's lists once they are gone.
    void windowGoingWhileAFieldIsTyped_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("a field of the slip") << "benName"
                                             << "Garage Beispiel"
                                             << "Garage Beispiel";
        QTest::newRow("the account of a transfer") << "benAccount"
                                                   << "CH56 0483 5012 3456 7800 9"
                                                   << "CH5604835012345678009";
    }
    void windowGoingWhileAFieldIsTyped()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        SlipFormsFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> transfer = fixture.first(QStringLiteral("PaymentCH"));
        fixture.list()->selectPayment(transfer);
        QVERIFY(fixture.type(identifier, typed));
        QVERIFY(fixture.window->isVisible());
        fixture.window.reset();
        QCOMPARE(transfer->valueForKey(identifier).toString().remove(u' '), stored.remove(u' '));
    }

    // Every kind the "New Payment" menu offers (also under "Earlier Slip Types") opens a form of its own
    // to fill in; every kind has one.
    void newPaymentsOnlyOfKindsWithAForm()
    {
        SlipFormsFixture fixture;
        QVERIFY(fixture.show());
        ZVNPaymentCommandsMenus* menus = ZVNPaymentCommandsMenus::of(fixture.controller());
        QVERIFY(menus);
        QStringList offered;
        QStringList disabled;
        for (int tag = 1; tag <= ZVNPaymentCommands::slipTypesCount; ++tag) {
            QAction* item = menus->newPaymentMenuItem(tag);
            QVERIFY(item);
            const QString identifier = ZVNPaymentCommands::identifierForTag(tag);
            if (!item->isEnabled()) {
                disabled << identifier;
                continue;
            }
            offered << identifier;
            const qsizetype before = fixture.document->zvnData().allPayments().size();
            item->trigger();
            QCOMPARE(fixture.document->zvnData().allPayments().size(), before + 1);
            QCOMPARE(fixture.container().currentSlipKey(), identifier);
            QVERIFY2(fixture.container().currentController()->nibName() != QLatin1String("SlipGeneric"),
                     qPrintable(identifier));
        }
        QVERIFY(offered.contains(QStringLiteral("QRMANUAL")) && offered.contains(QStringLiteral("SEPA")));
        QVERIFY2(disabled.isEmpty(), qPrintable(disabled.join(u' ')));
    }

    // A new payment of every kind with a form is ready for the keyboard: its first field has the focus,
    // every field the Tab key reaches has a name a screen reader says (its label or title), and Tab walks
    // the slip as it is read: account, beneficiary's name and address, reference, message, currency,
    // amount.
    void newPaymentFormsAreReadyForTheKeyboard_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QStringList>("readingOrder");
        const QStringList slip{"benAccount", "benName",      "benStreet", "benStreetNumber",   "benZip",
                               "benCity",    "benReference", "reference", "benCommunications", "currency",
                               "amount"};
        // The transfer abroad keeps its own order: the beneficiary's name first, the account, the address
        // (asked for with an IBAN too), the amount before the currency.
        const QStringList abroad{"benName", "benAccount", "benStreet",         "benStreetNumber",
                                 "benZip",  "benCity",    "benCommunications", "amount"};
        for (int tag = 1; tag <= ZVNPaymentCommands::slipTypesCount; ++tag) {
            const QString identifier = ZVNPaymentCommands::identifierForTag(tag);
            if (SlipControllerFactory::hasDedicatedForm(identifier))
                QTest::newRow(qPrintable(identifier))
                    << tag << (identifier == QLatin1String("ISO") ? abroad : slip);
        }
    }
    void newPaymentFormsAreReadyForTheKeyboard()
    {
        QFETCH(int, tag);
        QFETCH(QStringList, readingOrder);
        SlipFormsFixture fixture;
        QVERIFY(fixture.show());
        fixture.list()->setFocus();
        ZVNPaymentCommandsMenus* menus = ZVNPaymentCommandsMenus::of(fixture.controller());
        QVERIFY(menus && menus->newPaymentMenuItem(tag)->isEnabled());
        menus->newPaymentMenuItem(tag)->trigger();
        ZVNSlipFormWidget* form = fixture.form();
        QVERIFY(form && form->isVisible());
        AbstractSC* logic = fixture.container().currentController();
        QVERIFY(logic);

        const QList<QWidget*> stops = ZVNSlipFormKeyboard::tabStops(form);
        QVERIFY(stops.size() > 3);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY2(focused && (focused == stops.first() || stops.first()->isAncestorOf(focused)),
                 qPrintable(focused ? focused->objectName() + QLatin1Char(' ') +
                                          QString::fromLatin1(focused->metaObject()->className())
                                    : QStringLiteral("no focus")));

        // Walked with the Tab key as a user does, each field named.
        const auto identifierOf = [&](QWidget* widget) {
            for (; widget && widget != form; widget = widget->parentWidget()) {
                if (const QString own = widget->property("zvnIdentifier").toString(); !own.isEmpty())
                    return own;
                if (const int fieldTag = ZVNSlipTag::tag(widget); fieldTag != ZVNSlipTag::none)
                    return logic->identifierForTag(fieldTag);
            }
            return QString();
        };
        QStringList walked;
        QStringList unnamed;
        for (int step = 0; step < stops.size(); ++step) {
            QWidget* field = QApplication::focusWidget();
            QVERIFY(field && form->isAncestorOf(field));
            QWidget* stop = field->focusProxy() ? field->focusProxy() : field;
            for (QWidget* up = field; up && up != form; up = up->parentWidget())
                if (stops.contains(up))
                    stop = up;
            if (stop->accessibleName().trimmed().isEmpty() || field->accessibleName().trimmed().isEmpty())
                unnamed << QString::fromLatin1(stop->metaObject()->className()) + QLatin1Char(' ') +
                               identifierOf(stop) + stop->objectName();
            walked << identifierOf(stop);
            QTest::keyClick(field, Qt::Key_Tab);
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));

        QStringList expected;
        for (const QString& identifier : readingOrder)
            if (walked.contains(identifier))
                expected << identifier;
        QStringList met;
        for (const QString& identifier : std::as_const(walked))
            if (readingOrder.contains(identifier) && !met.contains(identifier))
                met << identifier;
        QVERIFY2(met.size() >= 3, qPrintable(walked.join(u' ')));
        QCOMPARE(met, expected);
        QCOMPARE(walked.first(), expected.first());
    }

    // A new transfer abroad (to an IBAN, its bank by BIC, as a new one is) asks for the beneficiary's
    // address: street, house number, postal code, town and country are on the form, and the payment is
    // not complete without the postal code, town and country that its payment file names the beneficiary
    // by. What is typed reaches the payment; the IBAN gives the country.
    void transferAbroadAsksForTheBeneficiarysAddress()
    {
        SlipFormsFixture fixture;
        QVERIFY(fixture.show());
        ZVNPaymentCommandsMenus* menus = ZVNPaymentCommandsMenus::of(fixture.controller());
        QVERIFY(menus);
        menus->newPaymentMenuItem(ZVNPaymentCommands::tagForIdentifier(QStringLiteral("ISO")))->trigger();
        QCOMPARE(fixture.container().currentSlipKey(), QStringLiteral("ISO"));
        const PaymentList selected = fixture.selected();
        QCOMPARE(selected.size(), 1);
        const std::shared_ptr<Payment> payment = selected.first();
        QVERIFY(payment->valueForKey(QStringLiteral("isIban")).toBool());
        QVERIFY(payment->valueForKey(QStringLiteral("isBic")).toBool());
        AbstractSC* logic = fixture.container().currentController();
        for (const char* identifier :
             {"benStreet", "benStreetNumber", "benZip", "benCity", "benCountryISO"}) {
            QWidget* control =
                fixture.form()->controlForTag(logic->tagForIdentifier(QString::fromLatin1(identifier)));
            QVERIFY2(control && control->isVisible(), identifier);
        }
        const QStringList requested = payment->requestedFields();
        for (const char* identifier : {"benZip", "benCity", "benCountryISO"})
            QVERIFY2(requested.contains(QString::fromLatin1(identifier)), identifier);

        QVERIFY(fixture.type(QStringLiteral("benAccount"), QStringLiteral("DE89370400440532013000")));
        QTest::keyClick(fixture.field(QStringLiteral("benAccount")), Qt::Key_Tab);
        QVERIFY(fixture.type(QStringLiteral("benStreet"), QStringLiteral("Unter den Linden")));
        QVERIFY(fixture.type(QStringLiteral("benZip"), QStringLiteral("10117")));
        QVERIFY(fixture.type(QStringLiteral("benCity"), QStringLiteral("Berlin")));
        QTest::keyClick(fixture.field(QStringLiteral("benCity")), Qt::Key_Tab);
        QCOMPARE(payment->valueForKey(QStringLiteral("benStreet")).toString(),
                 QStringLiteral("Unter den Linden"));
        QCOMPARE(payment->valueForKey(QStringLiteral("benZip")).toString(), QStringLiteral("10117"));
        QCOMPARE(payment->valueForKey(QStringLiteral("benCity")).toString(), QStringLiteral("Berlin"));
        QCOMPARE(payment->valueForKey(QStringLiteral("benCountryISO")).toString(), QStringLiteral("DE"));
        // For looking at it: ZV_SCREENSHOT_DIR=<folder> keeps a picture of the form with the address.
        if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !folder.isEmpty())
            QVERIFY(fixture.window->grab().save(
                QDir(folder).filePath(QStringLiteral("transfer-abroad-address.png"))));
    }

    // The QR-bill typed by hand shows its account in groups of four when it is shown again, as it does
    // once typed.
    void qrBillAccountShownGroupedAgain()
    {
        SlipFormsFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> bill = fixture.first(QStringLiteral("PaymentQRMANUAL"));
        fixture.list()->selectPayment(bill);
        QCOMPARE(fixture.field(QStringLiteral("benAccount"))->text(),
                 QStringLiteral("CH44 3199 9123 0008 8901 2"));

        QVERIFY(fixture.type(QStringLiteral("benAccount"), QStringLiteral("ch5800791123000889012")));
        QTest::keyClick(fixture.field(QStringLiteral("benAccount")), Qt::Key_Tab);
        const QString typed = fixture.field(QStringLiteral("benAccount"))->text();
        QCOMPARE(typed, QStringLiteral("CH58 0079 1123 0008 8901 2"));
        fixture.list()->selectPayment(fixture.second(QStringLiteral("PaymentQRMANUAL")));
        fixture.list()->selectPayment(bill);
        QCOMPARE(fixture.field(QStringLiteral("benAccount"))->text(), typed);
        // For looking at it: ZV_SCREENSHOT_DIR=<folder> keeps a picture of the form shown again.
        if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !folder.isEmpty())
            QVERIFY(
                fixture.window->grab().save(QDir(folder).filePath(QStringLiteral("qr-bill-typed-form.png"))));
    }

    // On the archives tab an archived payment's form shows its values read-only: no text control takes
    // typing or looks as if it did, and the payment keeps its values.
    void archivedPaymentsFormIsReadOnly()
    {
        SlipFormsFixture fixture;
        QVERIFY(fixture.show());
        fixture.controller().tabActions().at(1)->trigger();
        PaymentsTableView* done = fixture.list(ZVNSlipContainer::List::Archived);
        QVERIFY(done);
        done->selectPayment(fixture.archived);
        ZVNSlipFormWidget* form = fixture.form(ZVNSlipContainer::List::Archived);
        QVERIFY(form && form->isVisible());
        QCOMPARE(fixture.field(QStringLiteral("benName"), ZVNSlipContainer::List::Archived)->text(),
                 QStringLiteral("Sent"));
        QStringList editable;
        for (QLineEdit* line : form->findChildren<QLineEdit*>())
            if (line->isVisible() && line->isEnabled())
                editable << QStringLiteral("%1 in %2 \"%3\"")
                                .arg(QString::fromLatin1(line->metaObject()->className()),
                                     QString::fromLatin1(line->parentWidget()->metaObject()->className()),
                                     line->text());
        QVERIFY2(editable.isEmpty(), qPrintable(editable.join(u' ')));
        QLineEdit* name = fixture.field(QStringLiteral("benName"), ZVNSlipContainer::List::Archived);
        QTest::keyClicks(name, QStringLiteral("Changed"));
        QTest::keyClick(name, Qt::Key_Tab);
        QCOMPARE(fixture.archived->benName(), QStringLiteral("Sent"));
    }

    // For looking at it: ZV_SCREENSHOT_DIR=<folder> writes the Swiss IBAN form and the hand-typed QR-bill
    // form, each with a refused account and its correction sheet.
    void screenshotOfARefusedFieldWhenAsked_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("Swiss IBAN") << "PaymentCH"
                                    << "slip-refused-field-with-sheet.png";
        QTest::newRow("QR-bill typed") << "PaymentQRMANUAL"
                                       << "qr-bill-refused-field-with-sheet.png";
    }
    void screenshotOfARefusedFieldWhenAsked()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("ZV_SCREENSHOT_DIR not set");
        SlipFormsFixture fixture;
        QVERIFY(fixture.show());
        fixture.list()->selectPayment(fixture.first(kind));
        QVERIFY(fixture.type(QStringLiteral("benAccount"), QStringLiteral("DE89 3704 0044 0532 0130 00")));
        QTest::keyClick(fixture.field(QStringLiteral("benAccount")), Qt::Key_Tab);
        ZVNFormatterCorrectionDialog* sheet = fixture.sheet();
        QVERIFY(sheet);
        QTest::qWait(200);
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name)));
        sheet->reject();
    }
};

ZV_TEST_CLASS(TestSlipFormsInWindow)
#include "tst_SlipFormsInWindow.moc"
