// The slip boxes in the real main window (off-screen): clicking a row of the current payments shows the
// form of that payment's kind filled from it, another kind swaps the form, two rows show the
// multi-selection slip, no row the no-selection slip; the archives tab has its own box. With
// ZV_SCREENSHOT_DIR set, pictures of the window with a selected payment's form.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/StringExtensions.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNCurrentPVC.h"
#include "mainwindow/ZVNPaymentCommands.h"
#include "mainwindow/ZVNSlipContainer.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"
#include "mainwindow/ui/ZVNPaymentsTables.h"
#include "mainwindow/ui/ZVNSlipContainerView.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/AllPayments.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "model/kinds/PaymentQR.h"
#include "platform/Decimal.h"
#include "preferences/ZVNAppsPreferences.h"
#include "rules/ZVNClearingsManager.h"
#include "rules/ZVNISOCountries.h"
#include "slips/AbstractSC.h"
#include "slips/SlipController.h"
#include "slips/SlipControllerCH.h"
#include "slips/SlipControllerISO.h"
#include "slips/SlipControllerQRMANUAL.h"
#include "slips/ui/WindowClearingController.h"
#include "slips/ui/ZVNComboBox.h"
#include "slips/ui/ZVNFormatterCorrectionDialog.h"
#include "slips/ui/ZVNPaperSlipView.h"
#include "slips/ui/ZVNSlipBoxWidget.h"
#include "slips/ui/ZVNSlipFormWidget.h"
#include "slips/ui/ZVNTextField.h"
#include "tst_ClearingFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

namespace {

std::shared_ptr<Payment> slipWindowPayment(const char* kind, const QVariantMap& values)
{
    auto payment = AllPayments::newPaymentOfClass(QString::fromLatin1(kind));
    for (auto it = values.begin(); it != values.end(); ++it)
        payment->setValueForKey(it.key(), it.value());
    return payment;
}

struct SlipWindowFixture
{
    QTemporaryDir folder;
    std::unique_ptr<ZVNAppsPreferences> preferences;
    std::unique_ptr<ZVNWindow> window;
    std::unique_ptr<ZVNDocument> document;

    SlipWindowFixture()
    {
        preferences = std::make_unique<ZVNAppsPreferences>(folder.path() + QStringLiteral("/prefs"));
        window = ZVNWindowController::createMainWindow(*preferences);
        document = std::make_unique<ZVNDocument>();
        document->setFileURL(folder.path() + QStringLiteral("/Firma.ZVda"));
        const QDateTime day(QDate(2026, 12, 28), QTime(10, 0));
        PaymentList payments;
        payments << slipWindowPayment(
            "PaymentQRMANUAL",
            {{"benName", QStringLiteral("Elektrizitätswerk Zürich")},
             {"benStreet", QStringLiteral("Tramstrasse")},
             {"benStreetNumber", QStringLiteral("35")},
             {"benZip", QStringLiteral("8050")},
             {"benCity", QStringLiteral("Zürich")},
             {"benAccount", QStringLiteral("CH44 3199 9123 0008 8901 2")},
             {"benReference", QStringLiteral("21 00000 00003 13947 14300 09017")},
             {"amount", QVariant::fromValue(*Decimal::fromString(QStringLiteral("1949.75")))},
             {"date", day},
             {"currency", QStringLiteral("CHF")},
             {"memo", QStringLiteral("Strom 4. Quartal")}});
        payments << slipWindowPayment(
            "PaymentSEPA", {{"benName", QStringLiteral("Stadtwerke München GmbH")},
                            {"benAccount", QStringLiteral("DE89 3704 0044 0532 0130 00")},
                            {"bankName", QStringLiteral("COBADEFFXXX")},
                            {"reference", QStringLiteral("Kunde 4711")},
                            {"amount", QVariant::fromValue(*Decimal::fromString(QStringLiteral("320.00")))},
                            {"date", day}});
        payments << slipWindowPayment(
            "PaymentCC", {{"benName", QStringLiteral("Garage Müller & Co")},
                          {"benZip", QStringLiteral("3011")},
                          {"benCity", QStringLiteral("Bern")},
                          {"benAccount", QStringLiteral("CH93 0076 2011 6238 5295 7")},
                          {"benClearing", QStringLiteral("762")},
                          {"bankName", QStringLiteral("Berner Kantonalbank")},
                          {"amount", QVariant::fromValue(*Decimal::fromString(QStringLiteral("845.40")))},
                          {"date", day},
                          {"benCommunications", QStringLiteral("Service VW Golf BE 123 456")}});
        payments << slipWindowPayment(
            "PaymentCH", {{"benName", QStringLiteral("Schreinerei Huber AG")},
                          {"benZip", QStringLiteral("3600")},
                          {"benCity", QStringLiteral("Thun")},
                          {"amount", QVariant::fromValue(*Decimal::fromString(QStringLiteral("1200.00")))},
                          {"date", day},
                          {"currency", QStringLiteral("CHF")}});
        // One payment of each other bank transfer, so that every transfer form can be shown.
        for (const char* kind : {"PaymentVB", "PaymentEUROVB", "PaymentEBCH", "PaymentIPI", "PaymentISO"})
            payments << slipWindowPayment(
                kind, {{"benName", QStringLiteral("Hotel Bellevue %1").arg(QString::fromLatin1(kind).mid(7))},
                       {"amount", QVariant::fromValue(*Decimal::fromString(QStringLiteral("75.50")))},
                       {"date", day}});
        document->zvnData().setAllPayments(payments);
        auto account = MyAccount::create();
        account->setMyAccountName(QStringLiteral("Geschäftskonto"));
        account->setMyName(QStringLiteral("Muster Treuhand AG"));
        account->setMyBankNameShortUserDefined(QStringLiteral("ZKB"));
        account->setMyAccount(QStringLiteral("CH93 0076 2011 6238 5295 7"));
        account->setMyIBAN(QStringLiteral("CH9300762011623852957"));
        account->setMyClearing(QStringLiteral("762"));
        account->setMyCurrency(QStringLiteral("CHF"));
        account->setMyZip(QStringLiteral("8001"));
        account->setMyCity(QStringLiteral("Zürich"));
        document->zvnData().allMyAccounts() << account;
        document->zvnData().indexMyAccounts(document->zvnData().allMyAccounts());
        controller().setDocument(document.get());
    }
    ZVNWindowController& controller() const { return *window->controller(); }
    ZVNSlipContainer& container() const { return controller().slipContainerView().container(); }
    ZVNSlipBoxWidget* currentBox() const
    {
        return controller().slipContainerView().box(ZVNSlipContainer::List::Current);
    }
    PaymentsTableView* list() const
    {
        return qobject_cast<PaymentsTableView*>(controller().currentPaymentsVC());
    }
    // Selects the rows of the payments of these classes, as clicks would.
    void selectKinds(const QStringList& classNames) const
    {
        QAbstractItemView* view = list()->tableView();
        view->clearSelection();
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (classNames.contains(list()->model()->paymentAtRow(row)->className()))
                view->selectionModel()->select(view->model()->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    std::shared_ptr<Payment> paymentOfKind(const QString& className) const
    {
        for (const auto& payment : document->zvnData().allPayments())
            if (payment->className() == className)
                return payment;
        return nullptr;
    }
    // The form of the only payment of a transfer kind, shown by selecting its row.
    ZVNPaperSlipView* showTransfer(const QString& className) const
    {
        selectKinds({className});
        return qobject_cast<ZVNPaperSlipView*>(currentBox()->contentView());
    }
    // The form of the only payment of a kind, whichever view shows it.
    ZVNSlipFormWidget* showForm(const QString& className) const
    {
        selectKinds({className});
        return currentBox()->contentView();
    }
    // The calendar and the own-account pop-up of a form, whichever view shows it.
    static QCalendarWidget* calendarOf(ZVNSlipFormWidget* form)
    {
        auto* paper = qobject_cast<ZVNPaperSlipView*>(form);
        return paper ? paper->calendar() : nullptr;
    }
    static QComboBox* myAccountsPopupOf(ZVNSlipFormWidget* form)
    {
        auto* paper = qobject_cast<ZVNPaperSlipView*>(form);
        return paper ? paper->myAccountsPopup() : nullptr;
    }
    // A field of the form shown: the form's tagged control.
    QWidget* control(const QString& identifier) const
    {
        ZVNSlipFormWidget* form = currentBox()->contentView();
        AbstractSC* shown = container().currentController();
        if (!form || !shown)
            return nullptr;
        return form->controlForTag(shown->tagForIdentifier(identifier));
    }
    // The correction sheet up over the window; null when none is.
    ZVNFormatterCorrectionDialog* correctionSheet() const
    {
        for (auto* sheet : window->findChildren<ZVNFormatterCorrectionDialog*>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }
    QString fieldText(const QString& identifier) const
    {
        ZVNSlipFormWidget* form = currentBox()->contentView();
        AbstractSC* shown = container().currentController();
        if (!form || !shown)
            return QStringLiteral("<no form>");
        return form->fieldText(shown->tagForIdentifier(identifier));
    }
    bool show()
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowExposed(window.get()) && QTest::qWaitForWindowActive(window.get());
    }
};

} // namespace

class TestSlipWindow : public QObject
{
    Q_OBJECT

private slots:
    void clickingRowsShowsTheirForms()
    {
        SlipWindowFixture fixture;
        QVERIFY(fixture.show());
        QCOMPARE(fixture.container().currentSlipKey(), QStringLiteral("NOSEL"));
        fixture.selectKinds({QStringLiteral("PaymentCC")});
        QCOMPARE(fixture.container().currentSlipKey(), QStringLiteral("CC"));
        QCOMPARE(fixture.fieldText(QStringLiteral("benName")), QStringLiteral("Garage Müller & Co"));
        QCOMPARE(fixture.fieldText(QStringLiteral("amount")), QStringLiteral("845.40"));
        QCOMPARE(fixture.fieldText(QStringLiteral("date")), QStringLiteral("28.12.2026"));
        AbstractSC* cc = fixture.container().currentController();
        fixture.selectKinds({QStringLiteral("PaymentSEPA")});
        QCOMPARE(fixture.container().currentSlipKey(), QStringLiteral("SEPA"));
        QCOMPARE(fixture.fieldText(QStringLiteral("bankName")), QStringLiteral("COBADEFFXXX"));
        fixture.selectKinds({QStringLiteral("PaymentSEPA"), QStringLiteral("PaymentCC")});
        QCOMPARE(fixture.container().currentSlipKey(), QStringLiteral("MULTISEL"));
        QCOMPARE(fixture.currentBox()->titleField()->text(), QStringLiteral("2 payments selected"));
        fixture.selectKinds({QStringLiteral("PaymentCC")});
        QCOMPARE(fixture.container().currentController(), cc); // kept, not made again
        fixture.selectKinds({});
        QCOMPARE(fixture.container().currentSlipKey(), QStringLiteral("NOSEL"));
    }

    // The window's forms write through their list's controller: a town typed into the form of a domestic
    // transfer is in the binder's payment when the field is left, and the QR-bill form offers the binder's
    // own accounts.
    void typedFieldReachesTheBinder()
    {
        SlipWindowFixture fixture;
        QVERIFY(fixture.show());
        fixture.selectKinds({QStringLiteral("PaymentCC")});
        AbstractSC* shown = fixture.container().currentController();
        QVERIFY(shown);
        ZVNSlipFormWidget* form = fixture.currentBox()->contentView();
        auto* townBox =
            qobject_cast<QComboBox*>(form->controlForTag(shown->tagForIdentifier(QStringLiteral("benCity"))));
        QVERIFY(townBox && townBox->isEditable());
        QLineEdit* town = townBox->lineEdit();
        town->setFocus();
        town->selectAll();
        QTest::keyClicks(town, QStringLiteral("Thun"));
        form->endEditing();
        std::shared_ptr<Payment> cc;
        for (const auto& payment : fixture.document->zvnData().allPayments())
            if (payment->className() == QStringLiteral("PaymentCC"))
                cc = payment;
        QVERIFY(cc);
        QCOMPARE(cc->benCity(), QStringLiteral("Thun"));

        fixture.selectKinds({QStringLiteral("PaymentQRMANUAL")});
        auto* qr = qobject_cast<SlipController*>(fixture.container().currentController());
        QVERIFY(qr);
        QVERIFY(qr->services());
    }

    // The whole road of a QR-bill typed by hand: the toolbar's "QR-bill" makes a payment, its form comes up,
    // and the bill's fields typed into it make the binder's payment equal to the bill's payload.
    void newQRBillFromTheToolbarTypedFromABill()
    {
        ZV_REQUIRE_SHARED(path, "data/samples/qrbill/payloads/manuelbl_a4bill_ex1.pdf.page1.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        auto bill = PaymentQR::initWithQrImage(QImage(), QString::fromUtf8(file.readAll()));
        QVERIFY(bill->parse());

        SlipWindowFixture fixture;
        QVERIFY(fixture.show());
        ZVNPaymentCommandsMenus* menus = ZVNPaymentCommandsMenus::of(fixture.controller());
        QVERIFY(menus);
        QAction* newQRBill =
            menus->newPaymentMenuItem(ZVNPaymentCommands::tagForIdentifier(QStringLiteral("QRMANUAL")));
        QVERIFY(newQRBill);
        const qsizetype before = fixture.document->zvnData().allPayments().size();
        newQRBill->trigger();
        QCOMPARE(fixture.document->zvnData().allPayments().size(), before + 1);
        const std::shared_ptr<Payment> typed = fixture.document->zvnData().allPayments().last();
        QCOMPARE(typed->className(), QStringLiteral("PaymentQRMANUAL"));
        QCOMPARE(fixture.container().currentSlipKey(), QStringLiteral("QRMANUAL"));

        ZVNSlipFormWidget* form = fixture.currentBox()->contentView();
        QVERIFY(form);
        const auto type = [form](int tag, const QString& text) {
            auto* line = qobject_cast<QLineEdit*>(form->controlForTag(tag));
            if (auto* box = qobject_cast<QComboBox*>(form->controlForTag(tag)); box && box->isEditable())
                line = box->lineEdit();
            QVERIFY2(line, qPrintable(QString::number(tag)));
            line->setFocus();
            line->selectAll();
            QTest::keyClicks(line, text);
            QTest::keyClick(line, Qt::Key_Return);
        };
        type(SlipControllerQRMANUAL::TagBenAccount, bill->benAccount());
        type(SlipController::TagName, bill->benName());
        type(SlipControllerQRMANUAL::TagBenStreet, bill->benStreet());
        type(SlipControllerQRMANUAL::TagBenStreetNumber, bill->benStreetNumber());
        type(SlipController::TagZip, bill->benZip());
        type(SlipController::TagCity, bill->benCity());
        type(SlipControllerQRMANUAL::TagBenReference, bill->benReference());
        type(SlipController::TagAmount, bill->amount()->toString(2, Decimal::RoundingMode::Bankers));
        type(SlipControllerQR::TagBenCommunications, bill->unstructuredCommunicationsQR());
        form->endEditing();

        const auto plain = [](const QVariant& value) {
            if (value.metaType() == QMetaType::fromType<Decimal>())
                return value.value<Decimal>().toString(2, Decimal::RoundingMode::Bankers);
            return value.toString().remove(u' ');
        };
        for (const char* key : {"benAccount", "benName", "benStreet", "benStreetNumber", "benZip",
                                "benReference", "amount", "currency"}) {
            const QString name = QString::fromLatin1(key);
            QCOMPARE(plain(typed->valueForKey(name)), plain(bill->valueForKey(name)));
        }
        // The town field offers the towns of the code typed before it and completes "Biel" to their spelling.
        QCOMPARE(bill->benCity(), QStringLiteral("Biel"));
        QCOMPARE(typed->benCity(), QStringLiteral("Biel/Bienne"));
    }

    // In the window an Alt-click flips the export flags through the payment commands: one undo step
    // takes it back.
    void altClickFlagIsUndoable()
    {
        SlipWindowFixture fixture;
        QVERIFY(fixture.show());
        fixture.selectKinds({QStringLiteral("PaymentCC"), QStringLiteral("PaymentSEPA")});
        auto* current =
            qobject_cast<ZVNCurrentPVC*>(paymentsListController(fixture.controller().currentPaymentsVC()));
        QVERIFY(current);
        const PaymentList selected = current->selectedPayments();
        QCOMPARE(selected.size(), 2);
        for (const auto& payment : selected)
            payment->setIsExportable(true);
        current->clickedInRow(0, true);
        QVERIFY(!selected.at(0)->isExportable() && !selected.at(1)->isExportable());
        fixture.document->undoStack().undo();
        QVERIFY(selected.at(0)->isExportable() && selected.at(1)->isExportable());
    }

    // The bank transfers show their own form in the window: an account typed into it reaches the binder's
    // payment through the list's controller, and a Swiss IBAN fills the bank from the clearing directory.
    void transferFormWritesThroughTheList_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // The clearing the IBAN names, looked up in the bundled directory; empty: no bank lookup.
        QTest::addColumn<QString>("clearing");
        QTest::newRow("Swiss IBAN, bank from the directory") << "PaymentCH"
                                                             << "ch25 0010 0000 0012 3456 7"
                                                             << "CH2500100000001234567"
                                                             << "CH25 0010 0000 0012 3456 7"
                                                             << "100";
        QTest::newRow("SEPA IBAN") << "PaymentSEPA"
                                   << "fr1420041010050500013m02606"
                                   << "FR1420041010050500013M02606"
                                   << "FR14 2004 1010 0505 0001 3M02 606"
                                   << "";
    }
    void transferFormWritesThroughTheList()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, clearing);
        SlipWindowFixture fixture;
        QVERIFY(fixture.show());
        ZVNSlipFormWidget* form = fixture.showForm(kind);
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QCOMPARE(fixture.container().currentSlipKey(), kind.mid(int(qstrlen("Payment"))));
        QVERIFY(fixture.container().currentController()->nibName() != QLatin1String("SlipGeneric"));
        auto* account = qobject_cast<QLineEdit*>(fixture.control(QStringLiteral("benAccount")));
        QVERIFY(account);
        account->setFocus();
        account->selectAll();
        QTest::keyClicks(account, typed);
        form->endEditing();
        std::shared_ptr<Payment> payment;
        for (const auto& candidate : fixture.document->zvnData().allPayments())
            if (candidate->className() == kind)
                payment = candidate;
        QVERIFY(payment);
        QCOMPARE(payment->valueForKey(QStringLiteral("benAccount")).toString(), stored);
        QCOMPARE(fixture.fieldText(QStringLiteral("benAccount")), shown);
        if (clearing.isEmpty())
            return;
        QString bank, zip, city;
        bool found = false;
        QVERIFY2(ZVNClearingsManager::sharedClearingsManager()
                     .forUniqueClearingGetFoundClearingGetBankNameGetBankZipGetBankCityGetBic(
                         clearing, &found, &bank, &zip, &city, nullptr),
                 "the bundled directory lists the clearing once");
        QCOMPARE(payment->valueForKey(QStringLiteral("benClearing")).toString(), clearing);
        QCOMPARE(payment->valueForKey(QStringLiteral("bankName")).toString(), bank.left(35));
        QCOMPARE(payment->valueForKey(QStringLiteral("bankCity")).toString(), city);
        QCOMPARE(fixture.fieldText(QStringLiteral("bankName")), bank.left(35));
    }

    // The transfer forms take the shared fields from the common form: the own-account pop-up offers the
    // binder's accounts, the chosen one debits the binder's payment and its summary shows beside the
    // pop-up; the pop-up's first item takes the debit away again.
    void transferFormDebitsFromThePopup_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind :
             {"PaymentCH", "PaymentCC", "PaymentSEPA", "PaymentEBCH", "PaymentIPI", "PaymentISO"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void transferFormDebitsFromThePopup()
    {
        QFETCH(QString, kind);
        SlipWindowFixture fixture;
        QVERIFY(fixture.show());
        ZVNSlipFormWidget* form = fixture.showForm(kind);
        QVERIFY(form);
        auto* popup = form->findChild<QComboBox*>(QStringLiteral("myAccountsPopup"));
        QVERIFY(popup);
        const QString name = QStringLiteral("Geschäftskonto");
        const int index = popup->findText(name);
        QCOMPARE(index, 2); // the default title and a separator come first
        QCOMPARE(popup->currentIndex(), 0);
        popup->setCurrentIndex(index);
        emit popup->activated(index);
        const std::shared_ptr<Payment> payment = fixture.paymentOfKind(kind);
        QCOMPARE(payment->valueForKey(QStringLiteral("myAccountName")).toString(), name);
        // Debited with the whole account, not its name alone.
        QCOMPARE(payment->valueForKey(QStringLiteral("myIBAN")).toString(),
                 QStringLiteral("CH9300762011623852957"));
        QCOMPARE(payment->valueForKey(QStringLiteral("myName")).toString(),
                 QStringLiteral("Muster Treuhand AG"));
        QCOMPARE(popup->currentText(), name);
        auto* details = form->findChild<QLabel*>(QStringLiteral("myAccountDetails"));
        QVERIFY(details);
        QVERIFY2(details->text().contains(QStringLiteral("ZKB")), qPrintable(details->text()));
        QVERIFY(!details->isHidden());
        // Another payment and back: the pop-up shows the payment's account.
        fixture.selectKinds({QStringLiteral("PaymentQRMANUAL")});
        form = fixture.showForm(kind);
        popup = form->findChild<QComboBox*>(QStringLiteral("myAccountsPopup"));
        QVERIFY(popup);
        QCOMPARE(popup->currentText(), name);
        popup->setCurrentIndex(0);
        emit popup->activated(0);
        QVERIFY(payment->valueForKey(QStringLiteral("myAccountName")).toString().isEmpty());
        details = form->findChild<QLabel*>(QStringLiteral("myAccountDetails"));
        QVERIFY(details && details->isHidden());
    }

    // The beneficiary's postal code fills the town from the bundled directory and offers its towns.
    void transferFormFillsTheTownFromThePostalCode_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("town");
        QTest::newRow("Swiss IBAN transfer") << "PaymentCH"
                                             << "3600"
                                             << "Thun";
        QTest::newRow("domestic transfer") << "PaymentCC"
                                           << "3600"
                                           << "Thun";
        QTest::newRow("red bank slip") << "PaymentVB"
                                       << "8050"
                                       << "Zürich";
        QTest::newRow("euro red bank slip") << "PaymentEUROVB"
                                            << "3600"
                                            << "Thun";
        QTest::newRow("ISO 20022 transfer") << "PaymentISO"
                                            << "3600"
                                            << "Thun";
    }
    void transferFormFillsTheTownFromThePostalCode()
    {
        QFETCH(QString, kind);
        QFETCH(QString, zip);
        QFETCH(QString, town);
        SlipWindowFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.paymentOfKind(kind);
        payment->setValueForKey(QStringLiteral("benZip"), QString());
        payment->setValueForKey(QStringLiteral("benCity"), QStringLiteral("Bern"));
        ZVNPaperSlipView* form = fixture.showTransfer(kind);
        QVERIFY(form);
        auto* zipField = qobject_cast<ZVNTextField*>(form->controlForTag(SlipController::TagZip));
        auto* towns = qobject_cast<ZVNComboBox*>(form->controlForTag(SlipController::TagCity));
        QVERIFY(zipField && towns);
        zipField->setFocus();
        QTest::keyClicks(zipField, zip);
        QTest::keyClick(zipField, Qt::Key_Return);
        QCOMPARE(payment->valueForKey(QStringLiteral("benZip")).toString(), zip);
        QCOMPARE(payment->valueForKey(QStringLiteral("benCity")).toString(), town);
        QCOMPARE(towns->currentText(), town);
        QVERIFY(towns->findText(town) >= 0);
    }

    // The calendar beside the execution date: the chosen day is the payment's date, and it fills the
    // empty booking date.
    void transferFormTakesTheDateFromTheCalendar_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"PaymentCH", "PaymentSEPA", "PaymentIPI", "PaymentVB"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void transferFormTakesTheDateFromTheCalendar()
    {
        QFETCH(QString, kind);
        SlipWindowFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.paymentOfKind(kind);
        payment->setValueForKey(QStringLiteral("accDate"), QString());
        ZVNSlipFormWidget* form = fixture.showForm(kind);
        QCalendarWidget* calendar = SlipWindowFixture::calendarOf(form);
        QVERIFY(form && calendar);
        auto* button = form->findChild<QToolButton*>(QStringLiteral("slipCalendarButton"));
        QVERIFY(button);
        QVERIFY(calendar->isHidden());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(calendar->isVisible());
        QCOMPARE(calendar->selectedDate(), QDate(2026, 12, 28)); // opens on the payment's date
        const QDate chosen(2027, 1, 15);
        calendar->setSelectedDate(chosen);
        emit calendar->activated(chosen);
        QVERIFY(calendar->isHidden());
        QCOMPARE(payment->valueForKey(QStringLiteral("date")).toDateTime().date(), chosen);
        QCOMPARE(fixture.fieldText(QStringLiteral("date")), QStringLiteral("15.01.2027"));
        QCOMPARE(payment->valueForKey(QStringLiteral("accDate")).toString(), QStringLiteral("15.01.2027"));
    }

    // Tab follows the slip's reading order: the account, the beneficiary's name and address, the
    // transfer's other own fields, then the debit account, amount, date and its calendar, then the
    // bookkeeping fields.
    void transferFormTabsInReadingOrder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("order");
        const QStringList shared{"myAccountName", "amount", "date", "calendar", "accAccountNumber"};
        QTest::newRow("Swiss IBAN transfer")
            << "PaymentCH"
            << QStringList{"benAccount",  "benName",  "benZip",  "benCity",  "benCommunications",
                           "benClearing", "bankName", "bankZip", "bankCity", "currency"} +
                   shared;
        QTest::newRow("red bank slip")
            << "PaymentVB"
            << QStringList{"benAccount",        "benName",         "benZip",        "benCity",
                           "benCommunications", "benClearing",     "bankName",      "bankZip",
                           "bankCity",          "bankPostAccount", "benComplement", "benAdress"} +
                   shared;
        QTest::newRow("SEPA") << "PaymentSEPA"
                              << QStringList{"benAccount", "benName", "reference", "bankName"} + shared;
    }
    void transferFormTabsInReadingOrder()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, order);
        SlipWindowFixture fixture;
        QVERIFY(fixture.show());
        ZVNSlipFormWidget* form = fixture.showForm(kind);
        QVERIFY(form);
        const auto control = [&](const QString& identifier) -> QWidget* {
            if (identifier == QLatin1String("calendar"))
                return form->findChild<QToolButton*>(QStringLiteral("slipCalendarButton"));
            return fixture.control(identifier);
        };
        // The next control Tab reaches (a control's own inner editor counts as the control).
        const auto next = [form](QWidget* from) -> QWidget* {
            for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain())
                if (!from->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(form) &&
                    w->isEnabled())
                    return w;
            return nullptr;
        };
        for (qsizetype i = 1; i < order.size(); ++i) {
            QWidget* from = control(order.at(i - 1));
            QWidget* expected = control(order.at(i));
            QVERIFY2(from && expected, qPrintable(order.at(i - 1) + " or " + order.at(i)));
            QWidget* reached = next(from);
            QVERIFY2(reached == expected || (reached && expected->isAncestorOf(reached)),
                     qPrintable(order.at(i - 1) + " -> " +
                                (reached ? reached->objectName() : QString("none")) + ", expected " +
                                order.at(i)));
        }
    }

    // An ISO 20022 transfer abroad names its beneficiary by the address, paid to an IBAN too: ticking or
    // unticking the IBAN box keeps the street, house number, postal code, town and country shown, and Tab
    // reaches them after the account.
    void isoTransferKeepsTheAddressWithAnIban()
    {
        SlipWindowFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.paymentOfKind(QStringLiteral("PaymentISO"));
        payment->setValueForKey(QStringLiteral("isIban"), false);
        ZVNPaperSlipView* form = fixture.showTransfer(QStringLiteral("PaymentISO"));
        QVERIFY(form);
        AbstractSC* shown = fixture.container().currentController();
        auto* iban = qobject_cast<QCheckBox*>(fixture.control(QStringLiteral("isIban")));
        QWidget* zip = form->controlForTag(shown->tagForIdentifier(QStringLiteral("benZip")));
        QWidget* town = form->controlForTag(shown->tagForIdentifier(QStringLiteral("benCity")));
        QWidget* street = fixture.control(QStringLiteral("benStreet"));
        QWidget* country = fixture.control(QStringLiteral("benCountryISO"));
        QVERIFY(iban && zip && town && street && country);
        const QList<QWidget*> address{zip, town, street, country};
        QVERIFY(!iban->isChecked());
        for (QWidget* field : address)
            QVERIFY2(field->isVisibleTo(form), qPrintable(field->objectName()));

        iban->click();
        QTRY_VERIFY(payment->valueForKey(QStringLiteral("isIban")).toBool());
        for (QWidget* field : address)
            QVERIFY2(field->isVisibleTo(form), qPrintable(field->objectName()));
        QWidget* account = fixture.control(QStringLiteral("benAccount"));
        QVERIFY(account);
        QWidget* after = nullptr;
        for (QWidget* w = account->nextInFocusChain(); w && w != account && !after; w = w->nextInFocusChain())
            if (!account->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(form))
                after = w;
        QVERIFY(after == street || street->isAncestorOf(after));

        iban->click();
        QTRY_VERIFY(!payment->valueForKey(QStringLiteral("isIban")).toBool());
        for (QWidget* field : address)
            QVERIFY2(field->isVisibleTo(form), qPrintable(field->objectName()));
    }

    // A stored IBAN is compact: the form shows it in groups of four, and neither showing it nor moving
    // through the field writes anything.
    void storedIbanShownInGroups_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Swiss IBAN transfer") << "PaymentCH"
                                             << "CH9300762011623852957"
                                             << "CH93 0076 2011 6238 5295 7";
        QTest::newRow("domestic transfer") << "PaymentCC"
                                           << "CH9300762011623852957"
                                           << "CH93 0076 2011 6238 5295 7";
        QTest::newRow("domestic account number stays") << "PaymentCC"
                                                       << "16 123.456.7"
                                                       << "16 123.456.7";
        QTest::newRow("SEPA") << "PaymentSEPA"
                              << "DE89370400440532013000"
                              << "DE89 3704 0044 0532 0130 00";
        QTest::newRow("foreign currency domestic") << "PaymentEBCH"
                                                   << "CH9300762011623852957"
                                                   << "CH93 0076 2011 6238 5295 7";
        QTest::newRow("international") << "PaymentIPI"
                                       << "GB29NWBK60161331926819"
                                       << "GB29 NWBK 6016 1331 9268 19";
    }
    void storedIbanShownInGroups()
    {
        QFETCH(QString, kind);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        SlipWindowFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.paymentOfKind(kind);
        payment->setValueForKey(QStringLiteral("benAccount"), stored);
        ZVNSlipFormWidget* form = fixture.showForm(kind);
        QVERIFY(form);
        auto* account = qobject_cast<QLineEdit*>(fixture.control(QStringLiteral("benAccount")));
        QVERIFY(account);
        QCOMPARE(account->text(), shown);
        // Wide enough to read a grouped Swiss IBAN whole, without scrolling the field.
        QVERIFY(account->minimumSizeHint().width() >=
                    account->fontMetrics().horizontalAdvance(QStringLiteral("CH93 0076 2011 6238 5295 7")) ||
                account->minimumWidth() >=
                    account->fontMetrics().horizontalAdvance(QStringLiteral("CH93 0076 2011 6238 5295 7")));
        QSignalSpy rowsWritten(fixture.list()->model(), &QAbstractItemModel::dataChanged);
        account->setFocus();
        QTest::keyClick(account, Qt::Key_Tab);
        form->endEditing();
        QCOMPARE(payment->valueForKey(QStringLiteral("benAccount")).toString(), stored);
        QCOMPARE(rowsWritten.count(), 0);
        QCOMPARE(account->text(), shown);
    }

    // A refused account raises the real correction sheet on the window: cancelled, the form keeps the
    // refused text and the payment stays as it was; corrected, the sheet's text is the payment's account.
    void transferCorrectionSheetInTheWindow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("corrected");
        QTest::newRow("Swiss IBAN transfer, foreign IBAN") << "PaymentCH"
                                                           << "DE89370400440532013000"
                                                           << "CH9300762011623852957";
        QTest::newRow("foreign currency domestic, foreign IBAN") << "PaymentEBCH"
                                                                 << "DE89370400440532013000"
                                                                 << "CH9300762011623852957";
        QTest::newRow("SEPA, Swiss IBAN") << "PaymentSEPA"
                                          << "CH9300762011623852957"
                                          << "DE89370400440532013000";
    }
    void transferCorrectionSheetInTheWindow()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, corrected);
        SlipWindowFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.paymentOfKind(kind);
        payment->setValueForKey(QStringLiteral("benAccount"), QString());
        ZVNSlipFormWidget* form = fixture.showForm(kind);
        QVERIFY(form);
        auto* account = qobject_cast<QLineEdit*>(fixture.control(QStringLiteral("benAccount")));
        QVERIFY(account);
        const auto leaveWith = [&](const QString& text) {
            account->setFocus();
            account->selectAll();
            QTest::keyClicks(account, text);
            QTest::keyClick(account, Qt::Key_Return);
        };
        leaveWith(typed);
        QPointer<QDialog> sheet = fixture.correctionSheet();
        auto* dialog = qobject_cast<ZVNFormatterCorrectionDialog*>(sheet.data());
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->textField()->text().remove(u' '), typed);
        QVERIFY(!fixture.controller().zvnWindowIsEnabled());
        QVERIFY(payment->valueForKey(QStringLiteral("benAccount")).toString().isEmpty());

        // Escape: nothing written, the refused text still in the field, the window takes commands again.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(sheet.isNull());
        QVERIFY(fixture.controller().zvnWindowIsEnabled());
        QVERIFY(payment->valueForKey(QStringLiteral("benAccount")).toString().isEmpty());
        QCOMPARE(account->text().remove(u' '), typed);

        // Again, and this time corrected: the sheet's answer reaches the payment through the form.
        leaveWith(typed);
        sheet = fixture.correctionSheet();
        dialog = qobject_cast<ZVNFormatterCorrectionDialog*>(sheet.data());
        QVERIFY(dialog);
        dialog->textField()->setText(corrected);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        QTRY_VERIFY(sheet.isNull());
        QVERIFY(fixture.controller().zvnWindowIsEnabled());
        QCOMPARE(payment->valueForKey(QStringLiteral("benAccount")).toString().remove(u' '), corrected);
        QCOMPARE(account->text().remove(u' '), corrected);
    }

    // A SEPA BIC that is no BIC opens the BIC sheet before anything is written: cancelled, the refused text
    // stays in its field, unwritten; cleared, the field is emptied, in the payment too.
    void sepaBicOnItsSheetInTheWindow()
    {
        SlipWindowFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.paymentOfKind(QStringLiteral("PaymentSEPA"));
        const QString stored = payment->valueForKey(QStringLiteral("bankName")).toString();
        QVERIFY(!stored.isEmpty());
        QVERIFY(fixture.showForm(QStringLiteral("PaymentSEPA")));
        auto* bic = qobject_cast<QLineEdit*>(fixture.control(QStringLiteral("bankName")));
        QVERIFY(bic);
        const auto leaveWith = [&](const QString& text) {
            bic->setFocus();
            bic->selectAll();
            QTest::keyClicks(bic, text);
            QTest::keyClick(bic, Qt::Key_Return);
        };
        leaveWith(QStringLiteral("NOTABIC"));
        QPointer<QDialog> sheet = fixture.correctionSheet();
        auto* dialog = qobject_cast<ZVNFormatterCorrectionDialog*>(sheet.data());
        QVERIFY(dialog);
        QCOMPARE(dialog->logic().kind(), ZVNFormatterCorrectionController::Kind::CorrBic);
        QCOMPARE(dialog->textField()->text(), QStringLiteral("NOTABIC"));
        QCOMPARE(payment->valueForKey(QStringLiteral("bankName")).toString(), stored);
        dialog->reject();
        QTRY_VERIFY(sheet.isNull());
        QCOMPARE(payment->valueForKey(QStringLiteral("bankName")).toString(), stored);
        QCOMPARE(bic->text(), QStringLiteral("NOTABIC"));

        leaveWith(QStringLiteral("NOTABIC"));
        sheet = fixture.correctionSheet();
        dialog = qobject_cast<ZVNFormatterCorrectionDialog*>(sheet.data());
        QVERIFY(dialog);
        dialog->clear();
        QTRY_VERIFY(sheet.isNull());
        QVERIFY(payment->valueForKey(QStringLiteral("bankName")).toString().isEmpty());
        QVERIFY(bic->text().isEmpty());
        QVERIFY(fixture.controller().zvnWindowIsEnabled());
    }

    // The Swiss IBAN form on screen: an IBAN typed fills the clearing and the bank; an IBAN of a clearing
    // several banks share opens the clearing search over the window, and the bank chosen there is the
    // payment's.
    void swissIbanFillsTheBankOnScreen()
    {
        SlipWindowFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.paymentOfKind(QStringLiteral("PaymentCH"));
        ZVNPaperSlipView* form = fixture.showTransfer(QStringLiteral("PaymentCH"));
        QVERIFY(form);
        const std::unique_ptr<ZVNClearingsManager> directory = clearingfixture::directory();
        auto* ch = qobject_cast<SlipControllerCH*>(fixture.container().currentController());
        QVERIFY(ch);
        ch->setClearingsDirectory(directory.get());
        auto* account = qobject_cast<QLineEdit*>(fixture.control(QStringLiteral("benAccount")));
        QVERIFY(account);
        const auto leaveWith = [&](const QString& text) {
            account->setFocus();
            account->selectAll();
            QTest::keyClicks(account, text);
            QTest::keyClick(account, Qt::Key_Return);
        };
        leaveWith(clearingfixture::iban(QStringLiteral("700")).toLower());
        QCOMPARE(account->text(), ibanFormattedString(clearingfixture::iban(QStringLiteral("700"))));
        QCOMPARE(fixture.fieldText(QStringLiteral("bankName")), QStringLiteral("ZKB"));
        QCOMPARE(fixture.fieldText(QStringLiteral("benClearing")), QStringLiteral("700"));
        QCOMPARE(payment->valueForKey(QStringLiteral("bankCity")).toString(), QStringLiteral("Zürich"));
        auto* currency = qobject_cast<QComboBox*>(fixture.control(QStringLiteral("currency")));
        QVERIFY(currency);
        QCOMPARE(currency->itemText(0), QStringLiteral("CHF"));

        leaveWith(clearingfixture::iban(QStringLiteral("8080")));
        QVERIFY(form->clearingSheet());
        QTRY_VERIFY(form->clearingSheet()->isVisible());
        QCOMPARE(form->clearingSheet()->windowModality(), Qt::WindowModal);
        QVERIFY(!fixture.controller().zvnWindowIsEnabled());
        QCOMPARE(form->clearingSheet()->tableView()->model()->rowCount(), 2);
        form->clearingSheet()->tableView()->selectRow(1);
        form->clearingSheet()->chooseClearing();
        QVERIFY(fixture.controller().zvnWindowIsEnabled());
        QCOMPARE(payment->valueForKey(QStringLiteral("bankCity")).toString(), QStringLiteral("Basel"));
        if (const QString shots = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            form->grab().save(shots + QStringLiteral("/clearing-form-CH.png"));
        }
    }

    // The ISO 20022 form's boxes, tab order and pop-ups: a BIC hides the bank's address, the beneficiary's
    // stays with an IBAN; the charges and the countries are written as soon as they are chosen, as codes.
    void isoSwitchesTabOrderAndPopups()
    {
        SlipWindowFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.paymentOfKind(QStringLiteral("PaymentISO"));
        payment->setValueForKey(QStringLiteral("isIban"), true);
        payment->setValueForKey(QStringLiteral("isBic"), true);
        payment->setValueForKey(QStringLiteral("bankInstructions"), QStringLiteral("CRED"));
        ZVNPaperSlipView* form = fixture.showTransfer(QStringLiteral("PaymentISO"));
        QVERIFY(form);
        auto* iso = qobject_cast<SlipControllerISO*>(fixture.container().currentController());
        QVERIFY(iso);
        const auto control = [&](const char* identifier) {
            return fixture.control(QString::fromLatin1(identifier));
        };
        const auto next = [form](QWidget* from) -> QWidget* {
            for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain())
                if (!from->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(form) &&
                    w->isEnabled())
                    return w;
            return nullptr;
        };
        auto* iban = qobject_cast<QCheckBox*>(control("isIban"));
        QVERIFY(iban && iban->isChecked());
        auto* charges = qobject_cast<QComboBox*>(control("bankInstructions"));
        QVERIFY(charges);
        QCOMPARE(charges->currentText(), iso->chargesTitleForCode(QStringLiteral("CRED")));
        QVERIFY(control("benStreet")->isVisibleTo(form));
        QCOMPARE(next(control("benAccount")), control("benStreet"));
        QCOMPARE(next(control("conversionRate")), control("bankName"));

        // The IBAN box off: the beneficiary's address stays in the order.
        iban->click();
        QVERIFY(!payment->valueForKey(QStringLiteral("isIban")).toBool());
        QVERIFY(control("benStreet")->isVisibleTo(form));
        QCOMPARE(next(control("benAccount")), control("benStreet"));
        QCOMPARE(next(control("benStreetNumber")), control("benZip"));

        // The charges pop-up writes through the data source at once.
        charges->setCurrentIndex(charges->findText(iso->chargesTitleForCode(QStringLiteral("DEBT"))));
        emit charges->activated(charges->currentIndex());
        QCOMPARE(payment->valueForKey(QStringLiteral("bankInstructions")).toString(), QStringLiteral("DEBT"));
        auto* country = qobject_cast<QComboBox*>(control("benCountryISO"));
        QVERIFY(country && country->count() > 100);
        country->setCurrentIndex(country->findText(
            ZVNISOCountries::sharedZVNISOCountries().countryForIsoCode(QStringLiteral("DE"))));
        emit country->activated(country->currentIndex());
        QCOMPARE(payment->valueForKey(QStringLiteral("benCountryISO")).toString(), QStringLiteral("DE"));
    }

    // The international instruction's agreed rate is a text of its own, written as typed; no alert.
    void ipiConversionRateWritten()
    {
        SlipWindowFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.paymentOfKind(QStringLiteral("PaymentIPI"));
        QVERIFY(fixture.showForm(QStringLiteral("PaymentIPI")));
        auto* rate = qobject_cast<QLineEdit*>(fixture.control(QStringLiteral("conversionRate")));
        QVERIFY(rate);
        rate->setFocus();
        QTest::keyClicks(rate, QStringLiteral("1.0825"));
        QTest::keyClick(rate, Qt::Key_Return);
        QCOMPARE(payment->valueForKey(QStringLiteral("conversionRate")).toString(), QStringLiteral("1.0825"));
        QVERIFY(!qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
    }

    // For looking at the window: ZV_SCREENSHOT_DIR=<folder> writes it there with a QR-bill typed by hand
    // and a domestic transfer selected.
    void screenshotWhenAsked()
    {
        const QByteArray folder = qgetenv("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("ZV_SCREENSHOT_DIR not set");
        SlipWindowFixture fixture;
        fixture.window->resize(1280, 800);
        QVERIFY(fixture.show());
        const QString path = QFile::decodeName(folder);
        fixture.selectKinds({QStringLiteral("PaymentQRMANUAL")});
        QTest::qWait(200);
        QVERIFY(fixture.window->grab().save(path + QStringLiteral("/slip-window-qrmanual.png")));
        // The Swiss IBAN and SEPA payments debited from the pop-up, as a user would.
        for (const char* kind : {"PaymentCH", "PaymentSEPA"}) {
            QComboBox* accounts =
                SlipWindowFixture::myAccountsPopupOf(fixture.showForm(QString::fromLatin1(kind)));
            QVERIFY(accounts);
            const int index = accounts->findText(QStringLiteral("Geschäftskonto"));
            accounts->setCurrentIndex(index);
            emit accounts->activated(index);
        }
        fixture.paymentOfKind(QStringLiteral("PaymentCH"))
            ->setValueForKey(QStringLiteral("benAccount"), QStringLiteral("CH9300762011623852957"));
        for (const char* kind : {"CC", "VB", "EUROVB", "EBCH", "SEPA", "IPI", "ISO", "CH"}) {
            fixture.selectKinds({QStringLiteral("Payment") + QString::fromLatin1(kind)});
            QTest::qWait(200);
            QVERIFY(fixture.window->grab().save(
                path + QStringLiteral("/slip-window-%1.png").arg(QString::fromLatin1(kind).toLower())));
        }
        ZVNPaperSlipView* form = fixture.showTransfer(QStringLiteral("PaymentCH"));
        QTest::mouseClick(form->findChild<QToolButton*>(QStringLiteral("slipCalendarButton")),
                          Qt::LeftButton);
        QTest::qWait(200);
        QVERIFY(fixture.window->grab().save(path + QStringLiteral("/slip-window-ch-calendar.png")));
        form->hideCalendar();
        auto* account = qobject_cast<QLineEdit*>(fixture.control(QStringLiteral("benAccount")));
        account->setFocus();
        account->selectAll();
        QTest::keyClicks(account, QStringLiteral("DE89370400440532013000"));
        QTest::keyClick(account, Qt::Key_Return);
        QDialog* sheet = fixture.correctionSheet();
        QVERIFY(sheet);
        QTest::qWait(200);
        QVERIFY(sheet->grab().save(path + QStringLiteral("/slip-window-ch-correction-sheet.png")));
        // The whole screen, so that the sheet shows over the window.
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(
            path + QStringLiteral("/slip-window-ch-with-sheet.png")));
        sheet->reject();
    }
};

ZV_TEST_CLASS(TestSlipWindow)
#include "tst_SlipWindow.moc"
