// Own accounts through the real window, off-screen. A postal account that fails its check opens the
// correction sheet over the own-accounts sheet, whether OK finds it or the user leaves the field: the
// corrected account goes into that account only and reaches the binder file with OK, a refused text keeps
// the sheet up, Escape and Clear do what they say. The export stops on the "96" alert while an own account is
// incomplete and goes on to its orders once it is complete. The archives choose their own account from the
// drawn summaries per bank.
#include "ExportTestFixture.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNInterfacePersistence.h"
#include "mainwindow/ZVNPaymentCommands.h"
#include "mainwindow/ZVNSlipContainer.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/ZVNExportCommand.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNMyAccountsSheet.h"
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"
#include "mainwindow/ui/ZVNSlipContainerView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "mainwindow/ui/ZVNWindowExportPaymentsController.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentCH.h"
#include "panes/ArchiveDrawerController.h"
#include "panes/ZVNManageMyAccounts.h"
#include "panes/ui/ArchiveDrawerView.h"
#include "panes/ui/ZVNBanksAndAccountsSummariesView.h"
#include "paymentfiles/ZVNPain001.h"
#include "platform/NotificationCenter.h"
#include "preferences/ZVNAppsPreferences.h"
#include "rules/AccountRules.h"
#include "slips/ui/ZVNFormatterCorrectionDialog.h"
#include "slips/ui/ZVNSlipBoxWidget.h"
#include "slips/ui/ZVNSlipFormWidget.h"
#include "slips/ui/ZVNTextField.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

const QString ownWindowWrong = QStringLiteral("25-9876-8");
const QString ownWindowRight = QStringLiteral("25-9876-7");
const QString ownWindowRightIban = QStringLiteral("CH9009000000250098767");

std::shared_ptr<MyAccount> ownWindowPostal(const QString& name, const QString& number)
{
    auto account = exporttest::account(name, QStringLiteral("9000"), QString(), QStringLiteral("E-100"),
                                       QStringLiteral("PF"));
    account->setMyAccount(number);
    account->setMyIBAN(QString());
    return account;
}

// A window on a binder stored in a temporary folder, with a postal account "Post" and a bank account
// "Business".
struct OwnAccountsWindowFixture
{
    QTemporaryDir folder;
    ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
    std::unique_ptr<ZVNDocument> document = std::make_unique<ZVNDocument>();
    std::unique_ptr<ZVNWindow> window;

    // Only the accounts named in kept when it names any.
    explicit OwnAccountsWindowFixture(const QString& postNumber, const QStringList& kept = {})
    {
        document->setFileURL(folder.filePath(QStringLiteral("Household.ZVda")));
        ZVNData& data = document->zvnData();
        QList<std::shared_ptr<MyAccount>> accounts{
            ownWindowPostal(QStringLiteral("Post"), postNumber),
            exporttest::account(QStringLiteral("Business"), QStringLiteral("230"),
                                QStringLiteral("CH4700230000123456789"), QStringLiteral("K-200"),
                                QStringLiteral("UBS"))};
        QStringList names;
        for (qsizetype i = accounts.size() - 1; i >= 0; --i) {
            if (!kept.isEmpty() && !kept.contains(accounts.at(i)->myAccountName()))
                accounts.removeAt(i);
            else
                names.prepend(accounts.at(i)->myAccountName());
        }
        data.allMyAccounts() = accounts;
        data.indexMyAccounts(accounts);
        data.setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles(names));
        document->makeWindowControllers();
        window = ZVNWindowController::createMainWindow(preferences);
        controller().setDocument(document.get());
        window->show();
    }
    ~OwnAccountsWindowFixture() { window.reset(); }
    ZVNWindowController& controller() const { return *window->controller(); }
    ZVNMyAccountsSheet* openSheet() const
    {
        QAction* item =
            ZVNPaymentCommandsMenus::of(controller())->actionNamed(QStringLiteral("ownAccountsAction"));
        if (!item)
            return nullptr;
        item->trigger();
        return ZVNMyAccountsSheet::of(controller());
    }
    // The sheet, showing the account of that name.
    ZVNMyAccountsSheet* openSheetOn(const QString& account) const
    {
        ZVNMyAccountsSheet* sheet = QTest::qWaitForWindowExposed(window.get()) ? openSheet() : nullptr;
        if (sheet)
            sheet->accountsList().setCurrentRow(sheet->editor().rowOfAccountNamed(account));
        return sheet;
    }
    QString postNumber() const
    {
        return document->zvnData().myAccountWithName(QStringLiteral("Post"))->storedMyAccount();
    }
};

ZVNFormatterCorrectionDialog* ownWindowCorrection(ZVNMyAccountsSheet& sheet)
{
    return qobject_cast<ZVNFormatterCorrectionDialog*>(sheet.correctionSheet());
}

void ownWindowLeave(ZVNMyAccountsSheet& sheet, const QString& property, const QString& text)
{
    ZVNTextField* field = sheet.field(property);
    QVERIFY(field);
    field->setText(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
    emit field->editingFinished();
}

} // namespace

class OwnAccountsInWindow : public QObject
{
    Q_OBJECT

private slots:
    // OK finds the wrong postal account while another account is shown: its row is selected and the
    // correction sheet offers the refused number; a still wrong one keeps the sheet, the right one goes
    // into that account, and the next OK writes it to the binder file.
    void okOffersTheCorrectionOfAWrongPostalAccount()
    {
        OwnAccountsWindowFixture fixture(ownWindowWrong);
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        ZVNMyAccountsSheet* sheet = fixture.openSheet();
        QVERIFY(sheet);
        sheet->accountsList().setCurrentRow(sheet->editor().rowOfAccountNamed(QStringLiteral("Business")));
        sheet->field(QStringLiteral("myName"))->setText(QStringLiteral("Muster AG")); // an edit of Business
        sheet->okButton().click();
        QTRY_VERIFY(ownWindowCorrection(*sheet));
        ZVNFormatterCorrectionDialog* correction = ownWindowCorrection(*sheet);
        QVERIFY(ZVNMyAccountsSheet::of(fixture.controller())); // the own-accounts sheet stays
        QCOMPARE(sheet->accountsList().currentItem()->text(), QStringLiteral("Post"));
        QCOMPARE(correction->textField()->text(), ownWindowWrong);
        QVERIFY(!correction->explanationLabel()->text().isEmpty());
        QVERIFY(sheet->shownFault().isEmpty());
        screenshot(*fixture.window, *sheet, correction);

        correction->textField()->setText(QStringLiteral("25-9876-9"));
        correction->okButton()->click();
        QVERIFY(ownWindowCorrection(*sheet) == correction); // refused: the sheet stays
        correction->textField()->setText(ownWindowRight);
        correction->okButton()->click();
        QTRY_VERIFY(!ownWindowCorrection(*sheet));
        QCOMPARE(sheet->field(QStringLiteral("myAccount"))->text(), ownWindowRight);
        QCOMPARE(sheet->field(QStringLiteral("myIBAN"))->text(), formattedIBAN(ownWindowRightIban));
        // Only the copy has it until OK; Business kept its edit.
        QCOMPARE(fixture.postNumber(), ownWindowWrong);
        QCOMPARE(sheet->editor().tempMyAccounts().value(QStringLiteral("Business"))->myName(),
                 QStringLiteral("Muster AG"));
        QCOMPARE(sheet->editor()
                     .tempMyAccounts()
                     .value(QStringLiteral("Business"))
                     ->storedMyAccount()
                     .remove(QLatin1Char(' ')),
                 QStringLiteral("CH4700230000123456789"));

        sheet->okButton().click();
        QVERIFY2(sheet->shownFault().isEmpty(), qPrintable(sheet->shownFault()));
        QVERIFY(!ownWindowCorrection(*sheet));
        QTRY_VERIFY(!ZVNMyAccountsSheet::of(fixture.controller()));
        ZVNDocument reread;
        QVERIFY(reread.readFromURL(fixture.document->fileURL()));
        const auto post = reread.zvnData().myAccountWithName(QStringLiteral("Post"));
        QVERIFY(post);
        QCOMPARE(post->storedMyAccount(), ownWindowRight);
        QCOMPARE(post->myIBAN(), ownWindowRightIban);
        QCOMPARE(post->myTaxesDebitAccount(), ownWindowRight);
        QCOMPARE(reread.zvnData().myAccountWithName(QStringLiteral("Business"))->myName(),
                 QStringLiteral("Muster AG"));
    }

    // With new payments debited automatically, a binder whose own account was never chosen for a payment
    // yet debits a new payment from its only account; with two accounts and none chosen yet, the user
    // chooses. Once one is chosen, the next new payment takes it.
    void newPaymentDebitedFromTheOnlyOwnAccount_data()
    {
        QTest::addColumn<QStringList>("accounts");
        QTest::addColumn<QString>("slip");
        QTest::addColumn<QString>("debited");
        QTest::newRow("one bank account") << QStringList{"Business"} << "QRMANUAL"
                                          << "Business";
        QTest::newRow("one postal account") << QStringList{"Post"} << "SEPA"
                                            << "Post";
        QTest::newRow("two accounts, none chosen yet") << QStringList{"Post", "Business"} << "QRMANUAL"
                                                       << "";
    }
    void newPaymentDebitedFromTheOnlyOwnAccount()
    {
        QFETCH(QStringList, accounts);
        QFETCH(QString, slip);
        QFETCH(QString, debited);
        OwnAccountsWindowFixture fixture(ownWindowRight, accounts);
        // The application's preferences, as the new payment reads them.
        ZVNAppsPreferences& shared = ZVNAppsPreferences::sharedAppsPreferences();
        const bool wasDebiting = shared.doesAutomaticallyDebitPayment();
        const auto restore = qScopeGuard([&] { shared.setDoesAutomaticallyDebitPayment(wasDebiting); });
        shared.setDoesAutomaticallyDebitPayment(true);
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        QCOMPARE(fixture.document->lastDebitedMyAccount(), QString());
        ZVNPaymentCommandsMenus* menus = ZVNPaymentCommandsMenus::of(fixture.controller());
        QVERIFY(menus);
        QAction* item = menus->newPaymentMenuItem(ZVNPaymentCommands::tagForIdentifier(slip));
        QVERIFY(item && item->isEnabled());
        item->trigger();
        const PaymentList& payments = fixture.document->zvnData().allPayments();
        QCOMPARE(payments.size(), 1);
        QCOMPARE(payments.first()->myAccountName(), debited);
        if (debited.isEmpty())
            return;
        item->trigger();
        QCOMPARE(payments.size(), 2);
        QCOMPARE(payments.last()->myAccountName(), debited);
    }

    // The IBAN (or the clearing) names the bank: its short name from the bank directory fills an empty
    // "Bank (short)" field, or one that the account's earlier bank filled, whose limit the field says; a
    // name the user typed stays. A clearing of no bank known here is said at once, since the account's
    // statements could not be read.
    void theBankOfTheIbanFillsItsShortName_data()
    {
        QTest::addColumn<QString>("typedShort");
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("shownShort");
        QTest::addColumn<bool>("unknown");
        QTest::newRow("empty, a cantonal bank") << ""
                                                << "CH6900761016116400000"
                                                << "AKB" << false;
        QTest::newRow("filled by the earlier bank") << "UBS"
                                                    << "CH6900761016116400000"
                                                    << "AKB" << false;
        QTest::newRow("typed by the user") << "Haus"
                                           << "CH6900761016116400000"
                                           << "Haus" << false;
        QTest::newRow("a clearing no bank has") << "Demo"
                                                << "CH9300762011623852957"
                                                << "Demo" << true;
    }
    void theBankOfTheIbanFillsItsShortName()
    {
        QFETCH(QString, typedShort);
        QFETCH(QString, iban);
        QFETCH(QString, shownShort);
        QFETCH(bool, unknown);
        OwnAccountsWindowFixture fixture(ownWindowRight);
        ZVNMyAccountsSheet* sheet = fixture.openSheetOn(QStringLiteral("Business"));
        QVERIFY(sheet);
        ZVNTextField* bankShort = sheet->field(QStringLiteral("myBankNameShortUserDefined"));
        QVERIFY(bankShort);
        QCOMPARE(bankShort->maxLength(), 5);
        QVERIFY(bankShort->placeholderText().contains(u'5'));
        QCOMPARE(bankShort->toolTip(), bankShort->placeholderText());
        ownWindowLeave(*sheet, QStringLiteral("myBankNameShortUserDefined"), typedShort);
        ownWindowLeave(*sheet, QStringLiteral("myAccount"), iban);
        ownWindowLeave(*sheet, QStringLiteral("myIBAN"), iban);
        QCOMPARE(sheet->field(QStringLiteral("myClearing"))->text(), institutionIdOfIBAN(iban));
        QCOMPARE(bankShort->text(), shownShort);
        QCOMPARE(sheet->shownFault().contains(institutionIdOfIBAN(iban)), unknown);
        // For looking at it: ZV_SCREENSHOT_DIR=<folder> keeps a picture of the sheet of each row.
        if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !folder.isEmpty())
            QVERIFY(sheet->grab().save(QDir(folder).filePath(
                QStringLiteral("own-account-bank-%1.png").arg(institutionIdOfIBAN(iban)))));
        sheet->okButton().click();
        QVERIFY2(!ZVNMyAccountsSheet::of(fixture.controller()) || sheet->shownFault().isEmpty(),
                 qPrintable(sheet->shownFault()));
        QTRY_VERIFY(!ZVNMyAccountsSheet::of(fixture.controller()));
        QCOMPARE(fixture.document->zvnData()
                     .myAccountWithName(QStringLiteral("Business"))
                     ->myBankNameShortUserDefined(),
                 shownShort);
    }

    // "Find a Bank" for an account whose IBAN names its bank: the search opens on that bank, and a bank of
    // another clearing head chosen there is not taken: the clearing stays the IBAN's, and the sheet says
    // why.
    void findABankKeepsTheBankOfTheIban()
    {
        OwnAccountsWindowFixture fixture(ownWindowRight);
        ZVNMyAccountsSheet* sheet = fixture.openSheetOn(QStringLiteral("Business"));
        QVERIFY(sheet);
        ownWindowLeave(*sheet, QStringLiteral("myIBAN"), QStringLiteral("CH6900761016116400000"));
        QCOMPARE(sheet->field(QStringLiteral("myClearing"))->text(), QStringLiteral("761"));
        QToolButton* loupe = sheet->findChild<QToolButton*>(QStringLiteral("clearingsLoupeButton"));
        QVERIFY(loupe);
        // The search sheet up on the own-accounts sheet, null when none is.
        const auto shownSearch = [sheet]() -> QDialog* {
            for (auto* dialog : sheet->findChildren<QDialog*>(QStringLiteral("WindowClearings")))
                if (dialog->isVisible())
                    return dialog;
            return nullptr;
        };
        const auto choose = [loupe, shownSearch](const QString& text) {
            loupe->click();
            QDialog* search = shownSearch();
            QVERIFY(search);
            auto* input = search->findChild<QLineEdit*>();
            QVERIFY(input);
            input->setText(text);
            QTest::keyClick(input, Qt::Key_Return);
            auto* table = search->findChild<QTableView*>();
            QVERIFY(table && table->model()->rowCount() > 0);
            QTest::keyClick(table, Qt::Key_Return);
            if (search->isVisible())
                emit table->doubleClicked(table->currentIndex());
            QTRY_VERIFY(!shownSearch());
        };
        choose(QStringLiteral("763"));
        QCOMPARE(sheet->field(QStringLiteral("myClearing"))->text(), QStringLiteral("761"));
        QVERIFY2(sheet->shownFault().contains(QStringLiteral("763")), qPrintable(sheet->shownFault()));
        choose(QStringLiteral("76120"));
        QCOMPARE(sheet->field(QStringLiteral("myClearing"))->text(), QStringLiteral("76120"));
    }

    // An own account edited under the payment shown: its form shows the debit account as it now is.
    void theShownPaymentFollowsItsEditedAccount()
    {
        OwnAccountsWindowFixture fixture(ownWindowRight);
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        ZVNData& data = fixture.document->zvnData();
        auto payment = Entry::create<PaymentCH>();
        payment->setBeneficiary(QStringLiteral("Strom AG"));
        payment->setBenName(QStringLiteral("Strom AG"));
        data.addPayment(payment);
        data.debitAPaymentWithAccount(payment, QStringLiteral("Business"));
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNPaymentAddedNotification"), payment.get());
        auto* list = qobject_cast<PaymentsTableView*>(fixture.controller().currentPaymentsVC());
        QVERIFY(list);
        QTRY_VERIFY(list->model()->rowOfPayment(payment.get()) >= 0);
        list->selectPayment(payment);
        ZVNSlipBoxWidget* box = fixture.controller().slipContainerView().box(ZVNSlipContainer::List::Current);
        // The form's parts as shown now (the form may be made anew).
        const auto details = [box] {
            ZVNSlipFormWidget* form = box->contentView();
            auto* label = form ? form->findChild<QLabel*>(QStringLiteral("myAccountDetails")) : nullptr;
            return label ? label->text() : QStringLiteral("(none)");
        };
        const auto debit = [box] {
            ZVNSlipFormWidget* form = box->contentView();
            auto* popup = form ? form->findChild<QComboBox*>(QStringLiteral("myAccountsPopup")) : nullptr;
            return popup ? popup->currentText() : QStringLiteral("(none)");
        };
        QTRY_COMPARE(debit(), QStringLiteral("Business"));
        QVERIFY(!details().contains(QStringLiteral("Muster AG")));

        ZVNMyAccountsSheet* sheet = fixture.openSheet();
        QVERIFY(sheet);
        sheet->accountsList().setCurrentRow(sheet->editor().rowOfAccountNamed(QStringLiteral("Business")));
        sheet->field(QStringLiteral("myName"))->setText(QStringLiteral("Muster AG"));
        sheet->okButton().click();
        QTRY_VERIFY(!ZVNMyAccountsSheet::of(fixture.controller()));
        QCOMPARE(payment->myName(), QStringLiteral("Muster AG"));
        QTRY_VERIFY2(details().contains(QStringLiteral("Muster AG")), qPrintable(details()));
        QCOMPARE(debit(), QStringLiteral("Business"));
    }

    // A wrong postal account typed and left opens the sheet at once; its three ends.
    void leavingAWrongPostalAccountOffersTheCorrection_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("iban");
        QTest::newRow("corrected") << "corrected" << ownWindowRight << formattedIBAN(ownWindowRightIban);
        QTest::newRow("Escape keeps what was typed") << "escape" << ownWindowWrong << "";
        QTest::newRow("Clear empties the number") << "clear"
                                                  << ""
                                                  << "";
    }
    void leavingAWrongPostalAccountOffersTheCorrection()
    {
        QFETCH(QString, answer);
        QFETCH(QString, number);
        QFETCH(QString, iban);
        OwnAccountsWindowFixture fixture(ownWindowRight);
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        ZVNMyAccountsSheet* sheet = fixture.openSheet();
        QVERIFY(sheet);
        sheet->accountsList().setCurrentRow(sheet->editor().rowOfAccountNamed(QStringLiteral("Post")));
        sheet->field(QStringLiteral("myIBAN"))->clear();
        ownWindowLeave(*sheet, QStringLiteral("myAccount"), ownWindowWrong);
        QTRY_VERIFY(ownWindowCorrection(*sheet));
        ZVNFormatterCorrectionDialog* correction = ownWindowCorrection(*sheet);
        QCOMPARE(correction->textField()->text(), ownWindowWrong);
        if (answer == QLatin1String("corrected")) {
            correction->textField()->setText(ownWindowRight);
            correction->okButton()->click();
        } else if (answer == QLatin1String("escape")) {
            QTest::keyClick(correction, Qt::Key_Escape);
        } else {
            correction->clearButton()->click();
        }
        QTRY_VERIFY(!ownWindowCorrection(*sheet));
        QCOMPARE(sheet->field(QStringLiteral("myAccount"))->text(), number);
        QCOMPARE(sheet->field(QStringLiteral("myIBAN"))->text(), iban);
        // Nothing reaches the binder before OK: Cancel leaves it as it was.
        sheet->cancelButton().click();
        QTRY_VERIFY(!ZVNMyAccountsSheet::of(fixture.controller()));
        QCOMPARE(fixture.postNumber(), ownWindowRight);
    }

    // The export's last check before its orders: an incomplete own account stops it with the "96" alert
    // naming that account; completed, the export goes on to its orders.
    void exportStopsOnIncompleteOwnAccounts()
    {
        QTemporaryDir folder;
        ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
        preferences.setDontDisplayOrdersPreviewBeforeExport(true);
        ZVNPain001::installAsPain001Writer();
        ZVNDocument document;
        document.setFileURL(folder.filePath(QStringLiteral("Household.ZVda")));
        exporttest::fill(document.zvnData());
        document.makeWindowControllers();
        auto window = ZVNWindowController::createMainWindow(preferences);
        ZVNWindowController& controller = *window->controller();
        controller.setDocument(&document);
        QStringList messages;
        controller.exportCommand().setAlertHandler([&messages](const QString&, const QString& message,
                                                               const QStringList&,
                                                               std::function<void(int)> then) {
            messages << message;
            if (then)
                then(0);
        });
        const auto business = document.zvnData().myAccountWithName(QStringLiteral("Business"));
        business->setMyCity(QStringLiteral(""));

        controller.exportCommand().paymentsExport();
        QCOMPARE(controller.exportCommand().shownAlertKeys(), QStringList{QStringLiteral("96a")});
        QVERIFY(messages.last().contains(QStringLiteral("\nBusiness\n")));
        QVERIFY(!messages.last().contains(QStringLiteral("Household")));
        QVERIFY(!controller.exportCommand().sheet());
        for (const auto& payment : document.zvnData().paymentsWithStatusExportable())
            QVERIFY(payment->orderNumber().value_or(0) == 0);

        business->setMyCity(QStringLiteral("Bern"));
        controller.exportCommand().paymentsExport();
        QVERIFY(!controller.exportCommand().shownAlertKeys().contains(QStringLiteral("96a")));
        QTRY_VERIFY(controller.exportCommand().sheet());
        controller.exportCommand().sheet()->reject();
        window.reset();
    }

    // The archives' own accounts: the drawn summaries per bank in place of the list; a click on an
    // account narrows the archived payments to it, the check box to all of them, the arrow fetches the
    // balance through the window's bank connection.
    void archivesChooseTheirAccountFromTheSummaries()
    {
        OwnAccountsWindowFixture fixture(ownWindowRight);
        fixture.document->zvnData().myAccountWithName(QStringLiteral("Post"))->setWantsDownload(true);
        QStringList fetched;
        fixture.controller().setBalanceFetcher(
            [&fetched](ZVNWindowController&, const QString& account) { fetched << account; });
        fixture.window->resize(1280, 800);
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        ZVNWindowController& controller = fixture.controller();
        QVERIFY(controller.tabsController().selectTabWithIdentifier(QStringLiteral("donePayments")));
        controller.interfacePersistence().archiveTypeSelected(4);
        auto* pane = fixture.window->findChild<ArchiveDrawerView*>(QStringLiteral("archiveDrawer"));
        QVERIFY(pane);
        ZVNBanksAndAccountsSummariesView* summaries = pane->summaries().view();
        QTRY_VERIFY(summaries->isVisible());
        QVERIFY(!pane->drawersTableView().isVisible());
        QTRY_COMPARE(summaries->layout().boxes.size(), 2);
        QCOMPARE(summaries->selectedAccount(), QStringLiteral("all"));
        QVERIFY(pane->summaries().allAccountsBox()->isChecked());

        const auto business = summaries->layout().boxes.at(1).accounts.at(0);
        QCOMPARE(business.myAccountName, QStringLiteral("Business"));
        QTest::mouseClick(summaries, Qt::LeftButton, {}, business.selectionRect.center().toPoint());
        QTRY_COMPARE(controller.interfacePersistence().selectedAccount(), QStringLiteral("Business"));
        QCOMPARE(pane->controller().currentElement(), QVariant(QStringLiteral("Business")));
        QCOMPARE(summaries->selectedAccount(), business.iban);
        QVERIFY(!pane->summaries().allAccountsBox()->isChecked());

        pane->summaries().allAccountsBox()->click();
        QTRY_COMPARE(controller.interfacePersistence().selectedAccount(), QStringLiteral("all"));
        QVERIFY(!pane->controller().currentElement().isValid());

        const auto post = summaries->layout().boxes.at(0).accounts.at(0);
        QCOMPARE(post.myAccountName, QStringLiteral("Post"));
        QVERIFY(!post.arrowRect.isEmpty());
        QVERIFY(business.arrowRect.isEmpty());
        QTest::mouseMove(summaries, post.arrowRect.center().toPoint());
        QTest::mouseClick(summaries, Qt::LeftButton, {}, post.arrowRect.center().toPoint());
        QTRY_COMPARE(fetched, QStringList{QStringLiteral("Post")});

        // Back to another type, the list takes its place again.
        controller.interfacePersistence().archiveTypeSelected(1);
        QTRY_VERIFY(pane->drawersTableView().isVisible());
        QVERIFY(!summaries->isVisible());
    }

private:
    // ZV_SCREENSHOT_DIR: the correction sheet over the own-accounts sheet over the window.
    static void screenshot(QWidget& window, QWidget& sheet, QWidget* correction)
    {
        const QByteArray folder = qgetenv("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QTest::qWait(200);
        QPixmap shot = window.grab();
        QPainter painter(&shot);
        const QPixmap sheetShot = sheet.grab();
        const int sheetX = (shot.width() - sheetShot.width()) / 2;
        painter.drawPixmap(sheetX, 40, sheetShot);
        const QPixmap correctionShot = correction->grab();
        painter.drawPixmap((shot.width() - correctionShot.width()) / 2, 60, correctionShot);
        painter.end();
        shot.save(QFile::decodeName(folder) + QStringLiteral("/own-accounts-postal-correction.png"));
    }
};

ZV_TEST_CLASS(OwnAccountsInWindow)
#include "tst_OwnAccountsInWindow.moc"
