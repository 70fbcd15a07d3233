// A binder with one payment of every kind the "New Payment" menu offers, in the real main window
// (off-screen): clicking each row shows that kind's own form; every control of the older slips' forms is
// a tagged control of its form; values typed into them, and a country and currency chosen on the foreign
// postal form, reach the payment; one payment of each kind the credit-transfer writer takes, entered through
// its form, makes a file the official schema accepts.
#include "../model/Pain001TestDocument.h"
#include "SlipFormField.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNPaymentCommands.h"
#include "mainwindow/ZVNSlipContainer.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNSlipContainerView.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/AllPayments.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "paymentfiles/ZVNPain001.h"
#include "preferences/ZVNAppsPreferences.h"
#include "rules/EzagSpecsForForeignPayments.h"
#include "slips/ui/ZVNFormatterCorrectionDialog.h"
#include "slips/ui/ZVNPaperSlipView.h"
#include "slips/ui/ZVNSlipBoxWidget.h"
#include "slips/ui/ZVNSlipTag.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <tuple>

namespace {

// Each test builds its own fixture on the stack, so a payment changed in one test or data row is
// not seen by the next. The constructor fills the binder and gives it to the window, but nothing
// is on the screen until show() has succeeded. After that the helpers work on whatever form the
// window shows at the moment of the call, and none of them keeps a widget.
struct SlipKindsFixture
{
    // Members are destroyed in reverse order of declaration. The folder stands first so that it is
    // removed last, after the objects that were given paths in it, and the preferences outlive the
    // window made with them.
    QTemporaryDir folder;
    std::unique_ptr<ZVNAppsPreferences> preferences;
    std::unique_ptr<ZVNWindow> window;
    std::unique_ptr<ZVNDocument> document;
    // Shares ownership with the binder's list, so tests can compare pointers with what the list
    // holds, and a payment stays alive here even when the binder puts another one in its place.
    QHash<QString, std::shared_ptr<Payment>> byKind;

    SlipKindsFixture()
    {
        preferences = std::make_unique<ZVNAppsPreferences>(folder.filePath(QStringLiteral("prefs")));
        window = ZVNWindowController::createMainWindow(*preferences);
        document = std::make_unique<ZVNDocument>();
        document->setFileURL(folder.filePath(QStringLiteral("Kinds.ZVda")));
        PaymentList payments;
        // Tags run from 1 to slipTypesCount inclusive. The identifier of a tag gives the class
        // name, so "BP" makes a PaymentBP, and it is also the key of byKind.
        for (int tag = 1; tag <= ZVNPaymentCommands::slipTypesCount; ++tag) {
            const QString kind = ZVNPaymentCommands::identifierForTag(tag);
            auto payment = AllPayments::newPaymentOfClass(QStringLiteral("Payment") + kind);
            // The kind is part of the name, so a form showing "Payee BP" can only have been filled
            // from that payment and not from a neighbouring row.
            payment->setValueForKey(QStringLiteral("benName"), QStringLiteral("Payee ") + kind);
            byKind.insert(kind, payment);
            payments << payment;
        }
        document->zvnData().setAllPayments(payments);
        // A bank account and a postal account to debit.
        for (const auto& [name, clearing, iban] : {std::tuple{"Bank", "700", "CH6900700110001234567"},
                                                   std::tuple{"Post", "9000", "CH8209000000250123452"}}) {
            // The names "Bank" and "Post" are what the export rows choose in the myAccountName
            // pop-up. Clearing and IBAN agree with each other: 700 stands as 00700 after the check
            // digits of CH6900700..., and 9000 as 09000 in CH8209000....
            auto account = MyAccount::create();
            account->setMyAccountName(QString::fromLatin1(name));
            account->setMyName(QStringLiteral("Muster Treuhand AG"));
            account->setMyClearing(QString::fromLatin1(clearing));
            account->setMyAccount(QString::fromLatin1(iban));
            account->setMyIBAN(QString::fromLatin1(iban));
            account->setMyZip(QStringLiteral("8001"));
            account->setMyCity(QStringLiteral("Zürich"));
            document->zvnData().allMyAccounts() << account;
        }
        // The accounts were appended straight to the list, so the index is built once both are in
        // it. The window gets the document last and so opens on a complete binder.
        document->zvnData().indexMyAccounts(document->zvnData().allMyAccounts());
        controller().setDocument(document.get());
    }

    ZVNWindowController& controller() const { return *window->controller(); }
    ZVNSlipContainer& container() const { return controller().slipContainerView().container(); }
    PaymentsTableView* list() const
    {
        // Null if the current payments view is of another class. clickRow() relies on it being the
        // table view.
        return qobject_cast<PaymentsTableView*>(controller().currentPaymentsVC());
    }
    ZVNSlipFormWidget* form() const
    {
        // Null as long as the box of the current list does not exist. The form belongs to the slip
        // shown now, so ask again after a click or an entry that may change the kind.
        ZVNSlipBoxWidget* box = controller().slipContainerView().box(ZVNSlipContainer::List::Current);
        return box ? box->contentView() : nullptr;
    }
    void clickRow(const std::shared_ptr<Payment>& payment) const
    {
        // Goes from the payment to its row and from there to a pixel, so the test does not depend
        // on the order of the table. The click is sent to the viewport because visualRect() gives
        // viewport coordinates. The form may follow only later, which is why callers wait on
        // currentSlipKey() before they touch a field.
        ZVNTableView* table = list()->tableView();
        const int row = list()->model()->rowOfPayment(payment.get());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualRect(table->model()->index(row, 0)).center());
    }
    QLineEdit* field(const QString& identifier) const
    {
        return slipFormField(form(), container().currentController(), identifier);
    }
    // Types into the field and leaves it with Tab, as a user does.
    bool typeAndLeave(const QString& identifier, const QString& text) const
    {
        // Looked up anew for each entry. The result true means only that the field exists and the
        // keys were sent; whether the value arrived has to be checked on the payment.
        QLineEdit* line = field(identifier);
        if (!line)
            return false;
        line->setFocus(Qt::MouseFocusReason);
        // With everything selected, the typed text replaces the old content. Without this, text
        // typed into a filled field would be mixed with what stood there.
        line->selectAll();
        QTest::keyClicks(line, text);
        // Leaving the field is what ends the edit: a QLineEdit reports editingFinished when it
        // loses the focus, not after each key.
        QTest::keyClick(line, Qt::Key_Tab);
        return true;
    }
    // The control of a field: the form's tagged one.
    QWidget* control(const QString& identifier) const
    {
        // Two steps: the controller translates the identifier into a tag, and the form finds the
        // widget with that tag. Without a form or a controller the result is null.
        AbstractSC* logic = container().currentController();
        return form() && logic ? form()->controlForTag(logic->tagForIdentifier(identifier)) : nullptr;
    }
    // "identifier=value": a text typed and left, a pop-up's item chosen by its title or code, a box ticked
    // ("1") or not, as a user does.
    bool enter(const QString& step) const
    {
        // Splits at the first equals sign only, so a value may contain others.
        // "benCommunications=Invoice 42" gives the field benCommunications and the text "Invoice
        // 42".
        const qsizetype split = step.indexOf(u'=');
        const QString identifier = step.left(split);
        const QString value = step.mid(split + 1);
        QWidget* widget = control(identifier);
        // Clicked only when its state differs from the wanted one, since a click toggles and would
        // switch off a box that is already ticked. The click goes near the left edge, on the
        // indicator, because the middle of a wide box can lie beyond its label, where QCheckBox
        // ignores it. The state is read again afterwards, so a disabled box gives false.
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            if (box->isChecked() != (value == QLatin1String("1")))
                QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(4, box->height() / 2));
            return box->isChecked() == (value == QLatin1String("1"));
        }
        // An editable pop-up is not handled here but falls through to the typing below, like a
        // plain text field.
        if (auto* popup = qobject_cast<QComboBox*>(widget); popup && !popup->isEditable()) {
            // The shown title is tried first and the item's data second, so a step can name
            // either. A value found in neither makes the step fail instead of leaving the old
            // choice in place.
            int index = popup->findText(value);
            if (index < 0)
                index = popup->findData(value);
            if (index < 0)
                return false;
            // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the
            // user. It is emitted by hand so that whatever listens for the user's choice runs too.
            popup->setCurrentIndex(index);
            emit popup->activated(index);
            return true;
        }
        // Also reached when control() found nothing; typeAndLeave() then makes its own lookup and
        // returns false if there is no such line edit.
        return typeAndLeave(identifier, value);
    }
    bool show()
    {
        // Call this before any click or typing. Keyboard focus needs an active window, so it waits
        // for the window to be both exposed and active, and returns false if either wait times
        // out.
        window->resize(1280, 860);
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowExposed(window.get()) && QTest::qWaitForWindowActive(window.get());
    }
};

// The kinds whose forms stand on the common form's tagged controls, on their slip's paper.
const QStringList kOlderSlips{"BP",  "BB",  "EUROREF", "VP",      "EURO", "MP",   "EPM",
                              "EPP", "EPB", "GIP",     "EBSWIFT", "EB",   "EBCH", "SEPA",
                              "CC",  "CH",  "VB",      "EUROVB",  "IPI",  "ISO"};

} // namespace

// The tests share one pattern: show the window, click a payment's row, wait until currentSlipKey()
// names its kind, and only then use the form. Going on before that could act on the form of the
// row selected earlier.
class TestSlipKindsInWindow : public QObject
{
    Q_OBJECT

private slots:
    // Each row shows the form of its own kind, filled from it; the older slips' controls are all tagged.
    void everyRowShowsItsOwnForm()
    {
        // One fixture serves the whole loop here, so the test also covers changing from each form
        // to the next in the same window.
        SlipKindsFixture fixture;
        QVERIFY(fixture.show());
        for (int tag = 1; tag <= ZVNPaymentCommands::slipTypesCount; ++tag) {
            const QString kind = ZVNPaymentCommands::identifierForTag(tag);
            fixture.clickRow(fixture.byKind.value(kind));
            QTRY_COMPARE(fixture.container().currentSlipKey(), kind);
            ZVNSlipFormWidget* form = fixture.form();
            QVERIFY2(form && form->isVisible(), qPrintable(kind));
            // A kind that falls back to the general form would still show a name and pass the
            // check below, so that form is ruled out by its nib name.
            QVERIFY2(fixture.container().currentController()->nibName() != QLatin1String("SlipGeneric"),
                     qPrintable(kind));
            QLineEdit* name = fixture.field(QStringLiteral("benName"));
            QVERIFY2(name && name->text() == QStringLiteral("Payee ") + kind, qPrintable(kind));
            // Kinds outside the list, such as QRMANUAL, are finished here; the paper and the tags
            // are checked only for the listed ones.
            if (!kOlderSlips.contains(kind))
                continue;
            QVERIFY2(qobject_cast<ZVNPaperSlipView*>(form), qPrintable(kind));
            // On the drawing of its slip's paper, which the SVG renderer reads.
            const QString paper = ZVNPaperSlipView::backgroundResource(
                fixture.container().currentController()->slipBackgroundImageName());
            // Covers both ways the drawing can be missing: no resource for the image name, or a
            // resource the renderer cannot load.
            QVERIFY2(!paper.isEmpty() && QSvgRenderer(paper).isValid(), qPrintable(kind));
            // With ZV_SCREENSHOT_DIR set, a picture of each of these forms in the window.
            if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !folder.isEmpty()) {
                QTest::qWait(100); // the form laid out for what it shows
                fixture.window->grab().save(QDir(folder).filePath(QStringLiteral("slip-%1.png").arg(kind)));
            }
            // findChildren() searches all levels, so it also returns the line edit inside an
            // editable pop-up. That one is skipped because the pop-up itself is checked. Controls
            // hidden within the form are skipped as well.
            for (QWidget* control : form->findChildren<QWidget*>()) {
                const bool input = qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control) ||
                                   qobject_cast<QCheckBox*>(control);
                if (!input || qobject_cast<QComboBox*>(control->parentWidget()) ||
                    !control->isVisibleTo(form))
                    continue;
                QVERIFY2(ZVNSlipTag::tag(control) != ZVNSlipTag::none,
                         qPrintable(kind + QLatin1Char(' ') + control->objectName()));
            }
        }
    }

    void typedValuesReachThePayment_data()
    {
        // "typed" is what goes in by keyboard and "stored" what the payment must hold afterwards.
        // They differ where the form brings the entry into another shape; equal texts check that
        // the entry arrives unchanged.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Nine digits are split 2-6-1: 01, 000162 and 8 become 01-000162-8, with the zeros in the
        // middle kept.
        QTest::newRow("BP account") << "BP"
                                    << "benAccount"
                                    << "010001628"
                                    << "01-000162-8";
        QTest::newRow("BB bank account") << "BB"
                                         << "benBankAccount"
                                         << "Konto 123"
                                         << "Konto 123";
        QTest::newRow("EUROREF account") << "EUROREF"
                                         << "benAccount"
                                         << "030001625"
                                         << "03-000162-5";
        // The account is taken out of the IBAN: the last nine digits, 250098767, are 25, 009876
        // and 7. The expected form drops the leading zeros of the middle part, which gives
        // 25-9876-7.
        QTest::newRow("VP IBAN of a post account") << "VP"
                                                   << "benAccount"
                                                   << "CH9009000000250098767"
                                                   << "25-9876-7";
        QTest::newRow("EURO message") << "EURO"
                                      << "benCommunications"
                                      << "Invoice 7"
                                      << "Invoice 7";
        QTest::newRow("MP final beneficiary") << "MP"
                                              << "finalBenName"
                                              << "Anna Muster"
                                              << "Anna Muster";
        QTest::newRow("EPM address") << "EPM"
                                     << "benAdress"
                                     << "Rue de Rivoli 1"
                                     << "Rue de Rivoli 1";
        QTest::newRow("EPP account") << "EPP"
                                     << "benAccount"
                                     << "12345678"
                                     << "12345678";
        QTest::newRow("EPB BIC") << "EPB"
                                 << "benBIC"
                                 << "DEUTDEFF"
                                 << "DEUTDEFF";
        QTest::newRow("GIP IBAN") << "GIP"
                                  << "benAccount"
                                  << "DE89370400440532013000"
                                  << "DE89370400440532013000";
        // On this form the BIC goes into the field bankName. It is typed in small letters to check
        // that it is stored in capitals.
        QTest::newRow("EBSWIFT BIC") << "EBSWIFT"
                                     << "bankName"
                                     << "deutdeff"
                                     << "DEUTDEFF";
        QTest::newRow("EB clearing") << "EB"
                                     << "benClearing"
                                     << "37040044"
                                     << "37040044";
    }
    void typedValuesReachThePayment()
    {
        QFETCH(QString, kind);
        QFETCH(QString, identifier);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        SlipKindsFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.byKind.value(kind);
        fixture.clickRow(payment);
        QTRY_COMPARE(fixture.container().currentSlipKey(), kind);
        QVERIFY(fixture.typeAndLeave(identifier, typed));
        // Spaces are removed on both sides, so a number stored in groups, such as an IBAN in
        // fours, counts as equal. The comparison is repeated until it holds or times out, since
        // the value may arrive only after further events.
        QTRY_COMPARE(payment->valueForKey(identifier).toString().remove(u' '), stored.remove(u' '));
    }

    // Each kind the credit-transfer writer takes, entered through its own form in the window (debit
    // account chosen, amount and the kind's fields typed or chosen), goes out in a file the official
    // schema accepts, with the kind's values where the bank reads them.
    void everyKindExportsThroughItsForm_data()
    {
        // "debit" names one of the fixture's two accounts, "steps" are run by enter() in the order
        // listed, and "written" are pieces of text that must occur somewhere in the file.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("debit");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("written");
        // 27 digits, used by the rows QRMANUAL, BP and BB. The expected text "<Ref>" followed by
        // it has no closing tag, so it matches as the beginning of the element.
        const QString ref = QStringLiteral("210000000003139471430009017");
        QTest::newRow("QRMANUAL") << "QRMANUAL"
                                  << "Bank"
                                  << QStringList{"benAccount=CH4431999123000889012",
                                                 "benReference=" + ref,
                                                 "benStreet=Tramstrasse",
                                                 "benStreetNumber=35",
                                                 "benZip=8050",
                                                 "currency=CHF"}
                                  << QStringList{"<IBAN>CH4431999123000889012</IBAN>", "<Ref>" + ref};
        QTest::newRow("CH") << "CH"
                            << "Bank"
                            << QStringList{"benAccount=CH5300700001234567890", "benZip=3011",
                                           "benCommunications=Invoice 42"}
                            << QStringList{"<IBAN>CH5300700001234567890</IBAN>", "<Ustrd>Invoice 42</Ustrd>"};
        QTest::newRow("CC") << "CC"
                            << "Bank" << QStringList{"benAccount=CH5300700001234567890", "benZip=3011"}
                            << QStringList{"<IBAN>CH5300700001234567890</IBAN>"};
        // A Swiss IBAN with a foreign currency: the Ccy attribute must come from the chosen
        // currency and not from the country of the account.
        QTest::newRow("EBCH") << "EBCH"
                              << "Bank"
                              << QStringList{"benAccount=CH5300700001234567890", "currency=USD",
                                             "reference=Ref 1"}
                              << QStringList{"<IBAN>CH5300700001234567890</IBAN>", "Ccy=\"USD\""};
        // No step sets a currency, yet EUR is expected, so it has to come from the kind itself.
        // The BIC is entered in the field bankName.
        QTest::newRow("SEPA") << "SEPA"
                              << "Bank"
                              << QStringList{"benAccount=DE89370400440532013000", "bankName=COBADEFFXXX",
                                             "reference=Rechnung 7"}
                              << QStringList{"<IBAN>DE89370400440532013000</IBAN>", "<BIC>COBADEFFXXX</BIC>",
                                             "Ccy=\"EUR\""};
        // Only isSwift is ticked, so the account is expected under Id although the number typed is
        // an IBAN. The ISO row enters the same number with isIban ticked and expects it under
        // IBAN.
        QTest::newRow("IPI") << "IPI"
                             << "Bank"
                             << QStringList{"isSwift=1", "benAccount=GB29NWBK60161331926819",
                                            "bankName=NWBKGB2L", "currency=GBP", "reference=Order 5"}
                             << QStringList{"<Id>GB29NWBK60161331926819</Id>", "<BIC>NWBKGB2L</BIC>",
                                            "Ccy=\"GBP\""};
        // The two boxes are ticked first, so account and bank are typed with the switches already
        // set. The charges are chosen by their translated title, which keeps the row independent
        // of the language, and must go out as the code DEBT.
        QTest::newRow("ISO") << "ISO"
                             << "Bank"
                             << QStringList{"isIban=1",
                                            "isBic=1",
                                            "benAccount=GB29NWBK60161331926819",
                                            "bankName=NWBKGB2L",
                                            "currency=GBP",
                                            "bankInstructions=" + localizedMiscString("ourCost"),
                                            "benCommunications=Order 6"}
                             << QStringList{"<IBAN>GB29NWBK60161331926819</IBAN>", "<BIC>NWBKGB2L</BIC>",
                                            "<ChrgBr>DEBT</ChrgBr>", "Ccy=\"GBP\""};
        // The payment holds the account with dashes, as 01-000162-8, but the file must contain the
        // nine digits alone.
        QTest::newRow("BP") << "BP"
                            << "Bank" << QStringList{"benAccount=010001628", "benReference=" + ref}
                            << QStringList{"<Ref>" + ref, "010001628"};
        QTest::newRow("EUROREF") << "EUROREF"
                                 << "Post"
                                 << QStringList{"benAccount=030001625",
                                                "benReference=961116900000006600000009284"}
                                 << QStringList{"<Ref>961116900000006600000009284", "Ccy=\"EUR\""};
        QTest::newRow("VP") << "VP"
                            << "Bank"
                            << QStringList{"benAccount=CH9009000000250098767", "benZip=8001",
                                           "benCommunications=Thanks"}
                            << QStringList{"250098767"};
        // The short form has to be filled up again for the file: 25-9876-7 becomes 25, 009876 and
        // 7, written as 250098767. The VP row reaches the same digits from the IBAN.
        QTest::newRow("EURO") << "EURO"
                              << "Post" << QStringList{"benAccount=25-9876-7", "benZip=8001"}
                              << QStringList{"250098767", "Ccy=\"EUR\""};
        QTest::newRow("EBSWIFT") << "EBSWIFT"
                                 << "Bank"
                                 << QStringList{"benAccount=GB29NWBK60161331926819", "bankName=NWBKGB2L",
                                                "benCity=London", "currency=GBP"}
                                 << QStringList{"<Id>GB29NWBK60161331926819</Id>", "<BIC>NWBKGB2L</BIC>",
                                                "Ccy=\"GBP\""};
        QTest::newRow("BB") << "BB"
                            << "Bank"
                            << QStringList{"benAccount=010001628", "benReference=" + ref,
                                           "benBankAccount=Konto 123"}
                            << QStringList{"<Ref>" + ref, "010001628"};
        QTest::newRow("VB") << "VB"
                            << "Bank"
                            << QStringList{"benAccount=CH5300700001234567890", "benZip=3011",
                                           "benCommunications=Invoice 8"}
                            << QStringList{"<IBAN>CH5300700001234567890</IBAN>"};
        QTest::newRow("EUROVB") << "EUROVB"
                                << "Bank"
                                << QStringList{"benAccount=CH5300700001234567890", "benZip=3011",
                                               "currency=EUR"}
                                << QStringList{"<IBAN>CH5300700001234567890</IBAN>", "Ccy=\"EUR\""};
        // This kind is entered without an account, so the payee's address is what shows that the
        // form's values reached the file.
        QTest::newRow("MP") << "MP"
                            << "Post"
                            << QStringList{"benZip=8001", "benAdress=Bahnhofstrasse 1",
                                           "benCommunications=Gift"}
                            << QStringList{"Bahnhofstrasse 1"};
        // The pop-up lists countries by name, so the name is fetched for the code AT instead of
        // being written out here. The file must then contain the code again.
        const QString austria = EzagSpecsForForeignPayments::sharedEzagSpecs().countryNameForIsoCode("AT");
        // Shared by EPM, EPP and EPB. The country comes before the currency, because the currency
        // is chosen from those of the country.
        const QStringList foreignPostal{"benCountryISO=" + austria, "currency=EUR", "benAdress=Ringstrasse 1",
                                        "benZip=1010", "benCity=Wien"};
        QTest::newRow("EPM") << "EPM"
                             << "Post" << foreignPostal << QStringList{"<Ctry>AT</Ctry>", "Ccy=\"EUR\""};
        QTest::newRow("EPP") << "EPP"
                             << "Post" << foreignPostal + QStringList{"benAccount=12345678"}
                             << QStringList{"<Ctry>AT</Ctry>", "Ccy=\"EUR\""};
        QTest::newRow("EPB") << "EPB"
                             << "Post"
                             << foreignPostal +
                                    QStringList{"benAccount=AT611904300234573201", "benBIC=BKAUATWW"}
                             << QStringList{"AT611904300234573201", "BKAUATWW"};
        QTest::newRow("GIP") << "GIP"
                             << "Post"
                             << QStringList{"benAdress=Ringstrasse 1", "benZip=1010", "benCity=Wien",
                                            "benAccount=AT611904300234573201", "benBIC=BKAUATWW"}
                             << QStringList{"<IBAN>AT611904300234573201</IBAN>", "<BIC>BKAUATWW</BIC>"};
        // The clearing 601613 is the same number that follows NWBK in the IBAN, so bank and
        // account agree. The account is expected under Id.
        QTest::newRow("EB") << "EB"
                            << "Bank"
                            << QStringList{"benAccount=GB29NWBK60161331926819",
                                           "bankName=NWBKGB2L",
                                           "benCity=London",
                                           "currency=GBP",
                                           "benClearing=601613",
                                           "bankCity=London"}
                            << QStringList{"<Id>GB29NWBK60161331926819</Id>", "Ccy=\"GBP\""};
    }
    void everyKindExportsThroughItsForm()
    {
        ZV_REQUIRE_PAIN001_SCHEMA();
        QFETCH(QString, kind);
        QFETCH(QString, debit);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, written);
        SlipKindsFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.byKind.value(kind);
        fixture.clickRow(payment);
        QTRY_COMPARE(fixture.container().currentSlipKey(), kind);
        // The account is chosen first and checked at once, so a failure here points to the debit
        // pop-up and not to a later step or the writer.
        QVERIFY(fixture.enter(QStringLiteral("myAccountName=") + debit));
        QCOMPARE(payment->valueForKey(QStringLiteral("myAccountName")).toString(), debit);
        QVERIFY(fixture.typeAndLeave(QStringLiteral("amount"), QStringLiteral("12.50")));
        for (const QString& step : std::as_const(steps)) {
            QVERIFY2(fixture.enter(step), qPrintable(step));
            // An open correction sheet means the form did not take the value as entered. It is
            // looked for after each step so that the message names the step that caused it. A
            // closed sheet may still exist as a child, hence the test for visibility.
            for (auto* sheet : fixture.window->findChildren<ZVNFormatterCorrectionDialog*>())
                QVERIFY2(!sheet->isVisible(), qPrintable(step));
        }
        // An entry can replace the payment by one of another kind, as euroAccountOnTheOrangeSlip()
        // shows. In that case the pointer held here would no longer be the payment on the form,
        // and the export would check the wrong one.
        QCOMPARE(fixture.container().currentSlipKey(), kind);
        // The status is computed afresh from the values just entered. A payment without a status
        // counts as 0. The comparison works both ways: an accepted kind that ends with status 16
        // fails as well.
        payment->updateStatus();
        // The kinds no longer accepted keep status 16, which the export leaves out: their rows check only
        // that what the form stored still makes a valid file (for binders that hold them).
        QCOMPARE(payment->status().value_or(0) == 16, payment->isDeprecated());

        ZVNPain001 writer({payment}, true);
        writer.setSchema(&pain001test::schema());
        QString rejected, error;
        const QString text = writer.xmlStringNamed(QStringLiteral("kinds.xml"), &rejected, &error);
        // A null text means the writer produced no file; its two messages then go into the test's
        // output.
        QVERIFY2(!text.isNull(), qPrintable(error + QLatin1Char(' ') + rejected));
        // The finished text is validated here once more, so the result does not rest on the
        // writer's own use of the schema.
        const XmlValidation validation = pain001test::schema().validate(text.toUtf8());
        QVERIFY2(validation.isValid(), qPrintable(validation.errorText() + QLatin1Char('\n') + text));
        // The element is searched without its closing bracket because the Ccy attribute follows
        // the name. With the brackets around it, 12.50 matches only as the whole content of an
        // element, not as part of a longer number.
        QVERIFY2(text.contains(QStringLiteral("<InstdAmt")) && text.contains(QStringLiteral(">12.50<")),
                 qPrintable(text));
        for (const QString& part : std::as_const(written))
            QVERIFY2(text.contains(part), qPrintable(part + QLatin1Char('\n') + text));
    }

    // A euro orange-slip account typed on the orange slip makes a euro orange slip in its place (never a
    // red slip), shown on its own form; undo brings the orange slip back.
    void euroAccountOnTheOrangeSlip()
    {
        SlipKindsFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> old = fixture.byKind.value(QStringLiteral("BP"));
        ZVNData& data = fixture.document->zvnData();
        // The position is remembered because the object in the list is going to change; the new
        // payment must stand exactly where the old one stood.
        const qsizetype place = data.currentPaymentsArray().indexOf(old);
        fixture.clickRow(old);
        QTRY_COMPARE(fixture.container().currentSlipKey(), QStringLiteral("BP"));
        QVERIFY(fixture.typeAndLeave(QStringLiteral("benAccount"), QStringLiteral("03-162-5")));
        // value() gives null instead of failing when the position is out of range. There is no
        // waiting here: the exchange must be complete once the Tab key has been handled.
        const std::shared_ptr<Payment> replacement = data.currentPaymentsArray().value(place);
        QVERIFY(replacement);
        QCOMPARE(replacement->className(), QStringLiteral("PaymentEUROREF"));
        QCOMPARE(replacement->valueForKey(QStringLiteral("benAccount")).toString(),
                 QStringLiteral("03-162-5"));
        // The name was entered before the exchange, so it shows that the other fields are carried
        // over to the new payment.
        QCOMPARE(replacement->benName(), QStringLiteral("Payee BP"));
        QTRY_COMPARE(fixture.container().currentSlipKey(), QStringLiteral("EUROREF"));
        // The typed account went only to the new payment. The old one keeps its empty field, so
        // undo brings back a slip without the euro account.
        QVERIFY(old->benAccount().isEmpty());
        fixture.document->undoStack().undo();
        // Compares pointers: a single undo must put back the very same object and not a copy.
        QCOMPARE(data.currentPaymentsArray().value(place), old);
    }

    // Clicking into the reference of an orange slip without post account asks for the account first;
    // cancelling leaves the user in the account field, without asking again.
    void referenceAsksForTheAccountFirst()
    {
        SlipKindsFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.byKind.value(QStringLiteral("BP"));
        fixture.clickRow(payment);
        QTRY_COMPARE(fixture.container().currentSlipKey(), QStringLiteral("BP"));
        // The pointer is used again after the account has been typed. That works because
        // 01-000162-8 leaves the payment an orange slip, so its form stays.
        QLineEdit* reference = fixture.field(QStringLiteral("benReference"));
        QVERIFY(reference);
        QTest::mouseClick(reference, Qt::LeftButton);
        ZVNFormatterCorrectionDialog* sheet = nullptr;
        // The search is part of the condition and so runs again on each try, until the sheet
        // exists and is visible.
        QTRY_VERIFY((sheet = fixture.window->findChild<ZVNFormatterCorrectionDialog*>()) &&
                    sheet->isVisible());
        QCOMPARE(sheet->logic().kind(), ZVNFormatterCorrectionController::Kind::NoPa);
        QTest::keyClick(sheet, Qt::Key_Escape);
        // Accepts both ways of closing, whether the sheet is deleted or only hidden.
        QTRY_VERIFY(!fixture.window->findChild<ZVNFormatterCorrectionDialog*>() ||
                    !fixture.window->findChild<ZVNFormatterCorrectionDialog*>()->isVisible());
        // Gives pending events time to run. A second request, set off by the focus going back to
        // the account, would show up in this interval and fail the loop below.
        QTest::qWait(50);
        for (auto* open : fixture.window->findChildren<ZVNFormatterCorrectionDialog*>())
            QVERIFY(!open->isVisible());
        // (The window's own focus: off-screen, the window is not made active again by itself.)
        QTRY_COMPARE(fixture.window->focusWidget(), fixture.field(QStringLiteral("benAccount")));
        // hasFocus() further down is true only in an active window, so the window is activated
        // again before the second half of the test.
        fixture.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));

        // With the account typed, the reference takes the cursor.
        QVERIFY(fixture.typeAndLeave(QStringLiteral("benAccount"), QStringLiteral("010001628")));
        QTest::mouseClick(reference, Qt::LeftButton);
        QTRY_VERIFY(reference->hasFocus());
        for (auto* open : fixture.window->findChildren<ZVNFormatterCorrectionDialog*>())
            QVERIFY(!open->isVisible());
    }

    // The foreign money order's pop-ups write at once: the country, then a currency of it.
    void foreignPostalPopupsWrite()
    {
        SlipKindsFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.byKind.value(QStringLiteral("EPM"));
        fixture.clickRow(payment);
        QTRY_COMPARE(fixture.container().currentSlipKey(), QStringLiteral("EPM"));
        AbstractSC* logic = fixture.container().currentController();
        // The cast gives null both for a missing control and for one that is not a pop-up; the
        // check below covers the two together.
        auto* country =
            qobject_cast<QComboBox*>(fixture.form()->controlForTag(logic->tagForIdentifier("benCountryISO")));
        auto* currency =
            qobject_cast<QComboBox*>(fixture.form()->controlForTag(logic->tagForIdentifier("currency")));
        QVERIFY(country && currency);
        const QString austria = EzagSpecsForForeignPayments::sharedEzagSpecs().countryNameForIsoCode("AT");
        const int at = country->findText(austria);
        // Rules out -1, for a name not found, and also the first entry of the list.
        QVERIFY(at > 0);
        country->setCurrentIndex(at);
        emit country->activated(at);
        // The pop-up shows the name but the payment holds the code. It is compared without
        // waiting, since the value must be there as soon as the signal has been handled.
        QCOMPARE(payment->valueForKey(QStringLiteral("benCountryISO")).toString(), QStringLiteral("AT"));
        // Searched only now, after the country has been set, so that the index fits the list as it
        // stands for that country.
        const int eur = currency->findText(QStringLiteral("EUR"));
        QVERIFY(eur > 0);
        currency->setCurrentIndex(eur);
        emit currency->activated(eur);
        QCOMPARE(payment->valueForKey(QStringLiteral("currency")).toString(), QStringLiteral("EUR"));
        // Urgent delivery is not offered for Austria: stored off, the box closed.
        auto* urgent =
            qobject_cast<QCheckBox*>(fixture.form()->controlForTag(logic->tagForIdentifier("isUrgent")));
        QVERIFY(urgent && !urgent->isEnabled() && !urgent->isChecked());
    }
};

// The class is declared in a source file, so its Q_OBJECT code is generated into the .moc file
// included below. That include has to follow the class and carry the name of this source file.
ZV_TEST_CLASS(TestSlipKindsInWindow)
#include "tst_SlipKindsInWindow.moc"
