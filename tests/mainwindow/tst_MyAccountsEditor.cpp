// The own-accounts editor: the checks run on OK in their order (the first fault found, on its field), the
// editing of the copies (new accounts with unique names, renames that keep their name at opening, deletion),
// the hand-over to the binder (payments follow renamed accounts, even swapped names; the current payments
// of a deleted account are no longer debited; Cancel leaves the binder alone), and the sheet on the real
// window with a new empty binder: an account made there debits a payment with its IBAN.
#include "ExportTestFixture.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNMyAccountsSheet.h"
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "panes/ZVNManageMyAccounts.h"
#include "paymentfiles/ZVNPain001.h"
#include "platform/XmlSchema.h"
#include "preferences/ZVNAppsPreferences.h"
#include "rules/AccountRules.h"
#include "slips/ZVNClearingSearch.h"
#include "slips/ui/WindowClearingController.h"
#include "slips/ui/ZVNTextField.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <functional>

namespace {

using Field = ZVNManageMyAccounts::Field;
using AccountEdit = std::function<void(MyAccount&)>;

// Characters 5 to 9 hold the bank: CH56 04835 012345678009 gives 04835, which is clearing 4835
// without its leading zero. A test that changes an account's clearing, number or IBAN has to keep
// the three in step, or the checks answer with a bank mismatch instead of the fault meant.
const QString myAccountsTestIban = QStringLiteral("CH5604835012345678009"); // clearing 4835
const QString myAccountsTestPostal = QStringLiteral("25-9876-7");
// The same postal account as an IBAN: 25-9876-7 loses its hyphens, its middle part is padded to
// six digits (25 009876 7), and three zeros in front make the twelve digits after the clearing
// 09000. The tests compare derived IBANs with this constant, so it has to change together with the
// postal number above.
const QString myAccountsTestPostalIban = QStringLiteral("CH9009000000250098767");

// A complete bank account that passes every check.
std::shared_ptr<MyAccount> myAccountsTestAccount(const QString& name)
{
    // The number handed over is itself an IBAN. That is why a row that clears only the IBAN still
    // ends with a complete account: the check can take it back from the number.
    auto account = exporttest::account(name, QStringLiteral("4835"), myAccountsTestIban,
                                       QStringLiteral("K-100"), QStringLiteral("CS"));
    account->setMyAdress(QStringLiteral("Bundesgasse 1"));
    return account;
}

// Puts one list of accounts into the three places the binder keeps them: the list, the index and
// the items of the accounts menu. Filling just one would leave lookups by name and the ordered
// names disagreeing. The items made here hold no separator; a test that wants one replaces the
// items afterwards.
void myAccountsTestSetAccounts(ZVNData& data, const QList<std::shared_ptr<MyAccount>>& accounts)
{
    // The old list is replaced here, yet a caller may build its argument from that list: the
    // argument holds its own shared pointers before the call starts, so the accounts taken over
    // stay alive.
    data.allMyAccounts() = accounts;
    data.indexMyAccounts(accounts);
    QStringList names;
    for (const auto& account : accounts)
        names << account->myAccountName();
    data.setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles(names));
}

// A window on a new, empty binder stored in a temporary folder.
struct MyAccountsWindowFixture
{
    // The order of the members matters. The preferences take a path inside the folder, so the
    // folder has to be built first; and since members are destroyed in reverse, the folder is
    // removed after the window, the document and the preferences that use it are gone.
    QTemporaryDir folder;
    ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
    std::unique_ptr<ZVNDocument> document = std::make_unique<ZVNDocument>();
    std::unique_ptr<ZVNWindow> window;

    // Ties a document and a window together without showing the window; a test that needs focus or
    // visibility calls show() and waits for the exposure itself. The binder has a file path from
    // the start but nothing is written here, so a test that compares files has to save first.
    MyAccountsWindowFixture()
    {
        document->setFileURL(folder.filePath(QStringLiteral("Household.ZVda")));
        document->makeWindowControllers();
        window = ZVNWindowController::createMainWindow(preferences);
        // The controller gets a plain pointer while the fixture keeps the ownership, so the
        // document has to live longer than the window.
        controller().setDocument(document.get());
    }
    // Drops the window before any other member, while the document and the preferences it was
    // given still exist.
    ~MyAccountsWindowFixture() { window.reset(); }
    ZVNWindowController& controller() const { return *window->controller(); }
    ZVNPaymentCommandsMenus& menus() const { return *ZVNPaymentCommandsMenus::of(controller()); }
    // Opens the sheet the way a user does, through the menu action, then looks it up on the
    // controller. Gives null when the action or the sheet is not there, so the tests verify the
    // result. The pointer is not owned and is of no use once the sheet has closed: a test that
    // opens the sheet twice fetches it again.
    ZVNMyAccountsSheet* openSheet() const
    {
        QAction* item = menus().actionNamed(QStringLiteral("ownAccountsAction"));
        if (!item)
            return nullptr;
        item->trigger();
        return ZVNMyAccountsSheet::of(controller());
    }
};

// Sets a field's text and reports the editing as finished, without any loss of focus. setText does
// not emit editingFinished, so the signal is emitted by hand; without it the sheet would not be
// told that an entry is done.
void myAccountsTestType(ZVNMyAccountsSheet& sheet, const QString& property, const QString& text)
{
    ZVNTextField* field = sheet.field(property);
    // A failing QVERIFY returns from this helper alone. The failure is recorded, but the calling
    // test runs on to its own next check.
    QVERIFY(field);
    field->setText(text);
    emit field->editingFinished();
}

// The field typed into and left, as the user tabs on.
void myAccountsTestLeave(ZVNMyAccountsSheet& sheet, const QString& property, const QString& text)
{
    ZVNTextField* field = sheet.field(property);
    QVERIFY(field);
    field->setText(text);
    // The event is sent straight to the field, so the real focus stays where it is and the test
    // does not depend on the window being active. sendEvent delivers before it returns, which is
    // why an event on the stack will do.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
    emit field->editingFinished();
}

// Looks the entry up by its object name, not by its visible text, so the tests do not depend on
// the language. The name has to match the one the sheet gives its action: an unknown name gives
// null, and the callers use the result directly.
QAction* myAccountsTestAction(ZVNMyAccountsSheet& sheet, const char* name)
{
    return sheet.actionsButton().menu()->findChild<QAction*>(QString::fromLatin1(name));
}

// The list as the user reads it, from top to bottom. A separator is a row too and shows up as its
// line of hyphens, so one comparison covers names, order and separators.
QStringList myAccountsTestRows(ZVNMyAccountsSheet& sheet)
{
    QStringList rows;
    for (int row = 0; row < sheet.accountsList().count(); ++row)
        rows << sheet.accountsList().item(row)->text();
    return rows;
}

// Rows dropped on the list before a row, as the list's drop hands them to the sheet.
void myAccountsTestDrop(ZVNMyAccountsSheet& sheet, QMimeData* data, int beforeRow)
{
    // dropRows reads the data by reference and leaves it with the caller, so the helper takes over
    // the object it is given and deletes it. Data put on the clipboard is different: the clipboard
    // becomes its owner and it must not be deleted here.
    sheet.dropRows(*data, beforeRow);
    delete data;
}

// The text of a separator row. It is compared as a whole, so its length has to equal that of the
// text the sheet shows.
const QString myAccountsTestHyphens = QStringLiteral("----------------------");

} // namespace

// Two kinds of tests share this class. Some drive the editor object directly on a document: they
// change its copies, ask check() for a fault and hand over with applyTo(). The others work the
// sheet in a window and look at the binder, and partly at its file, afterwards. Qt Test calls the
// private slots as tests, with a slot named with _data feeding the rows of its partner; each test
// builds its own binder, so none relies on another having run.
class MyAccountsEditor : public QObject
{
    Q_OBJECT

private slots:
    // One account, changed by `edit`; the checks report the first fault on its field, or nothing.
    void checksFindTheFirstFault_data()
    {
        // A row carries a function instead of a finished account, so it states just what differs
        // from an account that passes. The function is run later, on the editor's copy. The column
        // names here have to equal the names fetched in the test.
        QTest::addColumn<AccountEdit>("edit");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("messageKey");
        QTest::addColumn<QString>("informativeKey");

        // The field travels as an int, both in the table and in the comparison, so the rows
        // convert their enum value in the same way.
        const auto none = static_cast<int>(Field::None);
        QTest::newRow("complete bank account") << AccountEdit([](MyAccount&) {}) << none << ""
                                               << "";
        // The name is emptied directly on the account. Going through renameAccount would not work
        // for this row, because that method answers an empty name with a new unique one and the
        // check would find nothing to report.
        QTest::newRow("empty name") << AccountEdit([](MyAccount& a) {
            a.setMyAccountName(QStringLiteral(""));
        }) << int(Field::Name) << "98a"
                                    << "98b";
        QTest::newRow("no bank short name")
            << AccountEdit([](MyAccount& a) { a.setMyBankNameShortUserDefined(QStringLiteral("")); })
            << int(Field::BankShort) << "98a"
            << "98b";
        QTest::newRow("no holder") << AccountEdit([](MyAccount& a) { a.setMyName(QStringLiteral("")); })
                                   << int(Field::HolderName) << "98a"
                                   << "98b";
        QTest::newRow("no contract") << AccountEdit([](MyAccount& a) {
            a.setMyTelebankingContract(QStringLiteral(""));
        }) << int(Field::Contract) << "98a"
                                     << "98b";
        // Clearing the IBAN is no fault here, since the number is a Swiss IBAN: the check fills
        // the field from it and goes on. The test then confirms that the account does hold a Swiss
        // IBAN.
        QTest::newRow("IBAN taken from the number")
            << AccountEdit([](MyAccount& a) { a.setMyIBAN(QString()); }) << none << ""
            << "";
        // Two gaps at once: the IBAN, which can be filled from the number, and the town, which
        // cannot. The fault has to name the town, so filling in the IBAN must not end the search
        // for missing fields.
        QTest::newRow("incomplete after the IBAN was taken") << AccountEdit([](MyAccount& a) {
            a.setMyIBAN(QString());
            a.setMyCity(QStringLiteral(""));
        }) << int(Field::City) << "98a"
                                                             << "98b";
        // An IBAN is there, but from another country. It shares the title 85a with the next row,
        // where no IBAN can be had at all; the informative text tells the two apart, 85c here and
        // 85b there.
        QTest::newRow("foreign IBAN")
            << AccountEdit([](MyAccount& a) { a.setMyIBAN(QStringLiteral("DE89370400440532013000")); })
            << int(Field::IBAN) << "85a"
            << "85c";
        // 16 0.123.456 is an ordinary account number, so no IBAN can be read from it and the empty
        // field stays empty. The fault is put on the IBAN field, where the user has to add
        // something, not on the number.
        QTest::newRow("neither IBAN nor IBAN as number") << AccountEdit([](MyAccount& a) {
            a.setMyIBAN(QString());
            a.setMyAccount(QStringLiteral("16 0.123.456"));
        }) << int(Field::IBAN) << "85a"
                                                         << "85b";
        // The number reads CH47 00230 000123456789, so its bank is clearing 230, while the account
        // still says 4835. The IBAN field is left right, which shows that the number is compared
        // with the clearing on its own.
        QTest::newRow("IBAN of another bank as number")
            << AccountEdit([](MyAccount& a) { a.setMyAccount(QStringLiteral("CH4700230000123456789")); })
            << int(Field::Account) << "44a"
            << "44b";
        // 26 digits in a row, which cannot be taken for an IBAN as they lack the country letters.
        // The fault is about the length and so has another message than the number of a wrong
        // bank.
        QTest::newRow("number too long")
            << AccountEdit([](MyAccount& a) { a.setMyAccount(QStringLiteral("12345678901234567890123456")); })
            << int(Field::Account) << "43a"
            << "43b";
        // Clearing 9000 makes the number a postal account. With no IBAN given, the row passes just
        // when the IBAN is built from 25-9876-7, since the test asks for a Swiss IBAN at the end.
        QTest::newRow("postal account") << AccountEdit([](MyAccount& a) {
            a.setMyClearing(QStringLiteral("9000"));
            a.setMyAccount(myAccountsTestPostal);
            a.setMyIBAN(QString());
        }) << none << ""
                                        << "";
        // Differs from the accepted number in its last digit alone, which is the check digit:
        // 25-9876 calls for 7, so 8 is refused. The fault is told on the number, although the IBAN
        // is missing as well.
        QTest::newRow("bad postal account") << AccountEdit([](MyAccount& a) {
            a.setMyClearing(QStringLiteral("9000"));
            a.setMyAccount(QStringLiteral("25-9876-8"));
            a.setMyIBAN(QString());
        }) << int(Field::Account) << "myAccountsPostAccountA"
                                            << "myAccountsPostAccountB";
        // The account's own number is right, so the fault has to come from the charges account.
        // Both use the same pair of messages, and the field is what tells the user which of the
        // two numbers is meant.
        QTest::newRow("bad charges account") << AccountEdit([](MyAccount& a) {
            a.setMyClearing(QStringLiteral("9000"));
            a.setMyAccount(myAccountsTestPostal);
            a.setMyIBAN(QString());
            a.setMyTaxesDebitAccount(QStringLiteral("01-162-8"));
        }) << int(Field::TaxesDebitAccount) << "myAccountsPostAccountA"
                                             << "myAccountsPostAccountB";
        // The IBAN is CH29 09000 000030001239, which stands for the postal account 03-123-9, while
        // the number says 25-9876-7. Both have the clearing 9000, so comparing the banks would not
        // notice; the account inside the IBAN has to be compared too.
        QTest::newRow("IBAN of another postal account") << AccountEdit([](MyAccount& a) {
            a.setMyClearing(QStringLiteral("9000"));
            a.setMyAccount(myAccountsTestPostal);
            a.setMyIBAN(QStringLiteral("CH2909000000030001239"));
        }) << int(Field::IBAN) << "348a"
                                                        << "348b";
    }
    void checksFindTheFirstFault()
    {
        QFETCH(AccountEdit, edit);
        QFETCH(int, field);
        QFETCH(QString, messageKey);
        QFETCH(QString, informativeKey);
        ZVNDocument document;
        // The binder is filled before the editor is made, because the editor takes its copies as
        // it opens. The document is declared first and so outlives the editor that was built on
        // its data.
        myAccountsTestSetAccounts(document.zvnData(), {myAccountsTestAccount(QStringLiteral("Household"))});
        ZVNManageMyAccounts editor(document.zvnData());
        const auto account = editor.accountAtRow(0);
        QVERIFY(account);
        // Changes the editor's copy, not the account in the binder. accountAtRow hands out the
        // very object check() will look at, so no further step is needed to pass the change on.
        edit(*account);
        // check() does more than look: it fills in an IBAN that can be taken from the number, so
        // the account may have changed when it returns. This is why the IBAN is read after the
        // call.
        const ZVNManageMyAccounts::Fault fault = editor.check();
        QCOMPARE(int(fault.field), field);
        QCOMPARE(fault.messageKey, messageKey);
        if (!fault.isFault()) {
            // The account passes with an IBAN: taken from its number when it had none.
            QVERIFY(isSwissIBAN(account->myIBAN()));
            return;
        }
        QCOMPARE(fault.accountName, account->myAccountName());
        QVERIFY(!fault.message.isEmpty());
        // The informative text is the table's, filled in (its fixed start is kept).
        const QString informative = localizedAlertString(informativeKey);
        // Compares just the text in front of the first placeholder, as the rest is filled in with
        // the account's details. For a text without a placeholder indexOf gives -1, and left(-1)
        // returns the whole string, so such a text is compared in full.
        QVERIFY2(fault.informative.startsWith(informative.left(informative.indexOf(QLatin1Char('%')))),
                 qPrintable(fault.informative));
        QVERIFY(!fault.informative.contains(QLatin1String("%1")));
    }

    // Several faulty accounts: an incomplete one is told before a wrong number, whatever the list order.
    void checksRunInTheirOrder()
    {
        ZVNDocument document;
        // The account with the wrong number stands first in the list. If check() went through the
        // accounts one after the other and ran its checks on each, A would be reported; the test
        // expects B, so one check has to cover the whole list before the next begins.
        auto wrongNumber = myAccountsTestAccount(QStringLiteral("A"));
        wrongNumber->setMyAccount(QStringLiteral("CH4700230000123456789"));
        auto incomplete = myAccountsTestAccount(QStringLiteral("B"));
        incomplete->setMyZip(QStringLiteral(""));
        myAccountsTestSetAccounts(document.zvnData(), {wrongNumber, incomplete});
        ZVNManageMyAccounts editor(document.zvnData());
        ZVNManageMyAccounts::Fault fault = editor.check();
        QCOMPARE(fault.accountName, QStringLiteral("B"));
        QCOMPARE(fault.field, Field::Zip);
        // The gap is closed on the editor's copy in row 1, and the same editor is asked again.
        // With the missing postcode out of the way the later check is reached, and A's number of
        // clearing 230 under clearing 4835 comes up.
        editor.accountAtRow(1)->setMyZip(QStringLiteral("3000"));
        fault = editor.check();
        QCOMPARE(fault.accountName, QStringLiteral("A"));
        QCOMPARE(fault.field, Field::Account);
    }

    void namesStayUnique()
    {
        ZVNDocument document;
        ZVNManageMyAccounts editor(document.zvnData());
        // A binder without accounts opens empty; "+" makes the first.
        QCOMPARE(editor.rowCount(), 0);
        QVERIFY(editor.tempMyAccounts().isEmpty());
        // No accounts is a valid state: the check has nothing to complain about, so a binder can
        // be left without any.
        QVERIFY(!editor.check().isFault());
        const QString untitled = localizedMiscString(QStringLiteral("defaultMyAccountName"));
        QCOMPARE(editor.titleOfRow(editor.newAccount()), untitled);
        // newAccount gives back the row it made. The default name is taken by then, so the second
        // account gets the same name with -2 added.
        QCOMPARE(editor.titleOfRow(editor.newAccount()), untitled + QStringLiteral("-2"));
        bool duplicated = false;
        // The result is the name the account really has afterwards, which need not be the one
        // asked for. The flag tells whether the wish belonged to another account; a caller has to
        // go on with the returned name, as the next lines do.
        QCOMPARE(editor.renameAccount(untitled, QStringLiteral("Household"), &duplicated),
                 QStringLiteral("Household"));
        QVERIFY(!duplicated);
        // Another account's name, or none, gives a unique name instead.
        const QString given =
            editor.renameAccount(untitled + QStringLiteral("-2"), QStringLiteral("Household"), &duplicated);
        // Household is already the first account's name, so the flag is set and the account gets
        // some other name. Both accounts have to be there still: since accounts are looked up by
        // name, a shared name would let one replace the other.
        QVERIFY(duplicated);
        QVERIFY(given != QStringLiteral("Household"));
        QCOMPARE(editor.tempMyAccounts().size(), 2);
        // An emptied name gives a new unique name too, on the same row.
        const QString renamed = editor.renameAccount(given, QStringLiteral("  "), &duplicated);
        // Blanks count as no name. The account gets a new one, but the flag goes back to false
        // because nobody else's name was asked for, so it must be written on each call and not
        // just set when true.
        QVERIFY(!duplicated);
        QVERIFY(!renamed.trimmed().isEmpty());
        QVERIFY(renamed != QStringLiteral("Household"));
        QCOMPARE(editor.titleOfRow(0), QStringLiteral("Household"));
        // Renaming keeps the place in the list: the account is still in row 1 under its new name.
        QCOMPARE(editor.rowOfAccountNamed(renamed), 1);
        // The copies are held by name, so a rename has to move the entry to the new key and change
        // the account itself. This line checks that both say the same.
        QCOMPARE(editor.tempMyAccounts().value(renamed)->myAccountName(), renamed);
    }

    // Renamed twice, an account is still known by its name at opening; payments follow, even when two
    // accounts swap their names, and a deleted account's current payments are no longer debited.
    void savingMovesPaymentsAndKeepsCancelledBindersAlone()
    {
        ZVNDocument document;
        ZVNData& data = document.zvnData();
        exporttest::fill(data);
        auto third = myAccountsTestAccount(QStringLiteral("Savings"));
        // IBAN, number and clearing are set together, since CH47 00230 belongs to clearing 230.
        // The third account thereby has an IBAN of its own, unlike a plain test account, which
        // would repeat the common one.
        third->setMyIBAN(QStringLiteral("CH4700230000123456789"));
        third->setMyAccount(QStringLiteral("CH4700230000123456789"));
        third->setMyClearing(QStringLiteral("230"));
        myAccountsTestSetAccounts(data, {data.allMyAccounts().at(0), data.allMyAccounts().at(1), third});
        // Taken before any editing, these lists hold the payments themselves and not names. After
        // the save they tell which payments belonged to which account, when the same names mean
        // other accounts.
        const PaymentList household = data.paymentsDebitedFromMyAccount(QStringLiteral("Household"));
        const PaymentList business = data.paymentsDebitedFromMyAccount(QStringLiteral("Business"));
        QVERIFY(!household.isEmpty() && !business.isEmpty());
        // Kept to compare the object itself later: after a cancelled edit the binder must still
        // have this very account, not an equal one put in its place.
        const auto binderHousehold = data.myAccountWithName(QStringLiteral("Household"));

        {
            // Cancel: the editor is dropped after edits of every kind.
            ZVNManageMyAccounts editor(data);
            // Nothing from this block may reach the binder. The editor ends with the block and
            // applyTo is not called, which is what Cancel amounts to: there is no undo step, just
            // copies that are thrown away.
            editor.renameAccount(QStringLiteral("Household"), QStringLiteral("Home"));
            editor.accountAtRow(editor.rowOfAccountNamed(QStringLiteral("Home")))
                ->setMyIBAN(QStringLiteral("X"));
            editor.deleteRow(editor.rowOfAccountNamed(QStringLiteral("Business")));
            editor.newAccount();
        }
        QCOMPARE(data.allOrderedMyAccountNames(),
                 QStringList(
                     {QStringLiteral("Household"), QStringLiteral("Business"), QStringLiteral("Savings")}));
        QCOMPARE(data.myAccountWithName(QStringLiteral("Household")), binderHousehold);
        // The copy's IBAN was overwritten with X. The old value here shows that the copy is a deep
        // one and does not share its fields with the binder's account.
        QCOMPARE(binderHousehold->myIBAN(), QStringLiteral("CH5604835012345678009"));
        QCOMPARE(data.paymentsDebitedFromMyAccount(QStringLiteral("Household")).size(), household.size());

        ZVNManageMyAccounts editor(data);
        // Three steps, because names are unique: Household has to be free before Business can take
        // it. Household goes to Temp, Business to Household, then Temp to Home. The name in
        // between must leave no trace in the map of renames.
        editor.renameAccount(QStringLiteral("Household"), QStringLiteral("Temp"));
        editor.renameAccount(QStringLiteral("Business"), QStringLiteral("Household"));
        editor.renameAccount(QStringLiteral("Temp"), QStringLiteral("Home"));
        // The map leads from the present name to the name at opening, so Home points to Household
        // and Household points to Business. The two steps of the first account are joined into
        // one, as no payment in the binder has ever been debited from Temp.
        QCOMPARE(editor.renamedMyAccounts().value(QStringLiteral("Home")), QStringLiteral("Household"));
        QCOMPARE(editor.renamedMyAccounts().value(QStringLiteral("Household")), QStringLiteral("Business"));
        editor.deleteRow(editor.rowOfAccountNamed(QStringLiteral("Savings")));
        // This payment is added after the editor was opened, so the hand-over has to find it in
        // the binder as it stands at that moment. It is debited from Savings, which the editor has
        // already deleted but the binder still has.
        const std::shared_ptr<Payment> saving =
            exporttest::swissTransfer(QStringLiteral("Bank"), QStringLiteral("10.00"));
        data.addPayment(saving);
        data.debitAPaymentWithAccount(saving, QStringLiteral("Savings"));
        // The payments have to be moved by their old account, not by one rename after the other.
        // Changing Business to Household first and then Household to Home would send the payments
        // of both accounts to Home. The current payments are passed separately because they are
        // the ones released when their account is deleted.
        editor.applyTo(data, document.currentPaymentsArray());

        QCOMPARE(data.paymentsDebitedFromMyAccount(QStringLiteral("Home")).size(), household.size());
        QCOMPARE(data.paymentsDebitedFromMyAccount(QStringLiteral("Household")).size(), business.size());
        // Equal numbers alone could hide two groups that changed places, so the payments collected
        // before the save are looked at one by one.
        for (const auto& p : household)
            QCOMPARE(p->myAccountName(), QStringLiteral("Home"));
        for (const auto& p : business)
            QCOMPARE(p->myAccountName(), QStringLiteral("Household"));
        QVERIFY(saving->myAccountName().isEmpty());
        QCOMPARE(data.allOrderedMyAccountNames(),
                 QStringList({QStringLiteral("Home"), QStringLiteral("Household")}));
        QVERIFY(!data.doesThisMyAccountNameAllreadyExist(QStringLiteral("Savings")));
        // The modified accounts include one that was deleted, listed under the name it had, so
        // whoever uses this list must not expect to find each name in the binder.
        QVERIFY(editor.modifiedMyAccounts().contains(QStringLiteral("Savings")));
        QCOMPARE(data.myAccountWithName(QStringLiteral("Home"))->myIBAN(),
                 QStringLiteral("CH5604835012345678009"));
    }

    // Following the README on a new binder: the sheet opens without any account, "+" has the focus, and
    // the one account "+" makes is the only one, which OK takes once it is filled in.
    void sheetOnANewBinderOpensEmptyWithPlusFocused()
    {
        MyAccountsWindowFixture fixture;
        // Focus and isVisible mean something just for a window on the screen, so the window is
        // shown and waited for before the sheet is opened.
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        ZVNMyAccountsSheet* sheet = fixture.openSheet();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QCOMPARE(sheet->accountsList().count(), 0);
        // The empty list says what fills it.
        QVERIFY(sheet->findChild<QLabel*>(QStringLiteral("myAccountsEmptyHint"))->isVisible());
        // Focus may arrive some events after the sheet is exposed, so the comparison is repeated
        // for a while instead of being made once.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&sheet->newButton()));
        QVERIFY(!sheet->deleteButton().isEnabled());
        QVERIFY(!sheet->field(QStringLiteral("myAccountName"))->isEnabled());

        // The space bar presses the button that has the focus, so the whole first step works
        // without the mouse.
        QTest::keyClick(&sheet->newButton(), Qt::Key_Space);
        QCOMPARE(sheet->accountsList().count(), 1);
        QVERIFY(!sheet->findChild<QLabel*>(QStringLiteral("myAccountsEmptyHint"))->isVisible());
        QCOMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(sheet->field(QStringLiteral("myAccountName"))));
        // No IBAN is in this list. The account number is one, and it is enough for the account to
        // be accepted on OK.
        const QList<QPair<QString, QString>> typed = {{"myAccountName", "Household"},
                                                      {"myClearing", "4835"},
                                                      {"myBankNameShortUserDefined", "CS"},
                                                      {"myAccount", "CH5604835012345678009"},
                                                      {"myName", "Muster Anna"},
                                                      {"myAdress", "Bundesgasse 1"},
                                                      {"myZip", "3011"},
                                                      {"myCity", "Bern"},
                                                      {"myTelebankingContract", "K-100"}};
        for (const auto& [property, text] : typed)
            myAccountsTestType(*sheet, property, text);
        sheet->okButton().click();
        QVERIFY2(sheet->shownFault().isEmpty(), qPrintable(sheet->shownFault()));
        // The sheet goes away with the event loop and not necessarily within the click, so its end
        // is waited for. The fault is read before this line, while the sheet can still be asked.
        QTRY_VERIFY(!ZVNMyAccountsSheet::of(fixture.controller()));
        QCOMPARE(fixture.document->zvnData().allOrderedMyAccountNames(),
                 QStringList{QStringLiteral("Household")});
    }

    // Each bounded field takes no more than its length, typed key by key or pasted, and the account gets
    // what the field shows.
    void fieldsStopAtTheirLength_data()
    {
        // The limit is the number of characters that must be left, whatever was put in. Typing and
        // pasting are separate rows since they enter the field in different ways.
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("paste");
        QTest::newRow("account name typed") << "myAccountName" << 40 << false;
        QTest::newRow("account name pasted") << "myAccountName" << 40 << true;
        QTest::newRow("bank short name typed") << "myBankNameShortUserDefined" << 5 << false;
        QTest::newRow("holder typed") << "myName" << 70 << false;
        QTest::newRow("address pasted") << "myAdress" << 40 << true;
        QTest::newRow("town typed") << "myCity" << 35 << false;
    }
    void fieldsStopAtTheirLength()
    {
        QFETCH(QString, property);
        QFETCH(int, limit);
        QFETCH(bool, paste);
        MyAccountsWindowFixture fixture;
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        ZVNMyAccountsSheet* sheet = fixture.openSheet();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        sheet->newButton().click();
        ZVNTextField* field = sheet->field(property);
        QVERIFY(field);
        const QString longText = QStringLiteral("Gemeinschaftspraxis Dres. med. Muster und Beispiel Zentrum");
        QVERIFY(longText.size() > 40);
        // The text has 58 characters, so its first 17 are added to reach 75. That is more than the
        // longest limit in the table, 70 for the holder; a shorter text would fit that field and
        // prove nothing.
        QString typed = longText + longText.left(75 - longText.size());
        typed.truncate(75);
        field->setFocus();
        // A new account already has a default name in its name field. Selecting it lets the text
        // replace it; otherwise the text would be added to the default name and the comparison
        // would fail.
        field->selectAll();
        // insert puts the text in at one go over the selection and keeps to the field's length, as
        // a paste does, while keyClicks sends one key after another. With the limit 5 both have to
        // leave Gemei.
        if (paste)
            field->insert(typed);
        else
            QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), typed.left(limit));
        QTest::keyClick(field, Qt::Key_Tab);
        sheet->accountsList().setCurrentRow(-1); // the fields' account is saved as it is left
        const auto account = sheet->editor().accountAtRow(0);
        QVERIFY(account);
        // Leads from the field's name to the getter of the account, to see that the account got
        // the shortened text and not the one typed. A property added to the table needs an entry
        // here as well: a missing one gives an empty function, and calling that throws.
        const QHash<QString, std::function<QString(const MyAccount&)>> stored = {
            {QStringLiteral("myAccountName"), &MyAccount::myAccountName},
            {QStringLiteral("myBankNameShortUserDefined"), &MyAccount::myBankNameShortUserDefined},
            {QStringLiteral("myName"), &MyAccount::myName},
            {QStringLiteral("myAdress"), &MyAccount::myAdress},
            {QStringLiteral("myCity"), &MyAccount::myCity}};
        QCOMPARE(stored.value(property)(*account), typed.left(limit));
    }

    // The real window with a new empty binder: "Payments → Own Accounts…", an account typed, OK; then
    // "Debit From" offers it and a new payment debited from it carries its IBAN.
    void sheetMakesTheFirstAccount()
    {
        MyAccountsWindowFixture fixture;
        ZVNDocument& document = *fixture.document;
        QVERIFY(document.zvnData().allMyAccounts().isEmpty());
        QMenu* debit = fixture.menus().debitMenu();
        // Without accounts the debit menu offers this entry instead of account names. It has to be
        // enabled, since it is a second way into the sheet and is used as such below.
        QAction* none = debit->findChild<QAction*>(QStringLiteral("noOwnAccountAction"));
        QVERIFY(none);
        QVERIFY(none->isEnabled());

        // Cancel after typing leaves the binder without accounts.
        none->trigger();
        ZVNMyAccountsSheet* sheet = ZVNMyAccountsSheet::of(fixture.controller());
        QVERIFY(sheet);
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->accountsList().count(), 0);
        sheet->newButton().click();
        QCOMPARE(sheet->accountsList().count(), 1);
        myAccountsTestType(*sheet, QStringLiteral("myAccountName"), QStringLiteral("Household"));
        sheet->cancelButton().click();
        QVERIFY(document.zvnData().allMyAccounts().isEmpty());
        QTRY_VERIFY(!ZVNMyAccountsSheet::of(fixture.controller()));

        sheet = fixture.openSheet();
        QVERIFY(sheet);
        sheet->newButton().click();
        myAccountsTestType(*sheet, QStringLiteral("myAccountName"), QStringLiteral("Household"));
        myAccountsTestType(*sheet, QStringLiteral("myAccount"), myAccountsTestIban);
        sheet->okButton().click();
        // Refused: the account is incomplete, and the sheet says which field is missing.
        QVERIFY(sheet->isVisible());
        // Name and number alone are not enough. The message uses the label the field has in the
        // sheet, here the bank's short name, so the user can find it; the binder stays empty until
        // the account is complete.
        QVERIFY(sheet->shownFault().contains(localizedMiscString(QStringLiteral("labelBankShort"))));
        QVERIFY(document.zvnData().allMyAccounts().isEmpty());
        const QList<QPair<QString, QString>> typed = {{"myClearing", "4835"},
                                                      {"myBankNameShortUserDefined", "CS"},
                                                      {"myName", "Muster Anna"},
                                                      {"myAdress", "Bundesgasse 1"},
                                                      {"myZip", "3011"},
                                                      {"myCity", "Bern"},
                                                      {"myTelebankingContract", "K-100"}};
        for (const auto& [property, text] : typed)
            myAccountsTestType(*sheet, property, text);
        // A second account, removed again with −.
        sheet->newButton().click();
        // The new account is selected as it is made, so the delete button takes that one away and
        // Household, filled in before, is left.
        QCOMPARE(sheet->accountsList().count(), 2);
        sheet->deleteButton().click();
        QCOMPARE(sheet->accountsList().count(), 1);
        sheet->accountsList().setCurrentRow(0);
        sheet->okButton().click();
        QVERIFY2(sheet->shownFault().isEmpty(), qPrintable(sheet->shownFault()));
        QTRY_VERIFY(!ZVNMyAccountsSheet::of(fixture.controller()));

        const auto account = document.zvnData().myAccountWithName(QStringLiteral("Household"));
        QVERIFY(account);
        QCOMPARE(account->myIBAN(), myAccountsTestIban);
        QCOMPARE(document.zvnData().allOrderedMyAccountNames(), QStringList{QStringLiteral("Household")});

        // A new payment, debited from the account through the menu.
        fixture.menus().toolbarItem(QStringLiteral("CH"))->trigger();
        QCOMPARE(document.currentPaymentsArray().size(), 1);
        const auto payment = document.currentPaymentsArray().first();
        auto* list = qobject_cast<PaymentsTableView*>(fixture.controller().currentPaymentsVC());
        QVERIFY(list);
        // The debit command works on the selected payments, so the new one has to be selected
        // before the action is triggered.
        list->tableView()->selectAll();
        // The entry is named after the account. That it is found in the menu shows that the menu
        // was brought up to date after OK; the debit menu had just the placeholder entry when this
        // test began.
        QAction* household =
            fixture.menus().debitMenu()->findChild<QAction*>(QStringLiteral("debitFrom:Household"));
        QVERIFY(household);
        household->trigger();
        QCOMPARE(payment->myAccountName(), QStringLiteral("Household"));
        QCOMPARE(payment->myIBAN(), myAccountsTestIban);

        // The binder file holds the account: a binder read from it offers it.
        ZVNDocument reread;
        // The test does not save the document itself. Reading the file into a second document
        // shows that the account got to the disk by the user's own steps, not just into memory.
        QVERIFY(reread.readFromURL(document.fileURL()));
        QVERIFY(reread.zvnData().myAccountWithName(QStringLiteral("Household")));
    }

    // The actions of the list in the real sheet: duplicate, separator, drag, paste and import; what cannot
    // be read says why and changes nothing; OK keeps the order, separators included.
    void listOperationsInTheSheet()
    {
        MyAccountsWindowFixture fixture;
        // Has to come before the sheet is opened, because the sheet's editor copies the accounts
        // at that moment and would not see a later change.
        myAccountsTestSetAccounts(fixture.document->zvnData(),
                                  {myAccountsTestAccount(QStringLiteral("Household")),
                                   myAccountsTestAccount(QStringLiteral("Business"))});
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        ZVNMyAccountsSheet* sheet = fixture.openSheet();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        const QString untitled = localizedMiscString(QStringLiteral("defaultMyAccountName"));

        sheet->accountsList().setCurrentRow(0);
        myAccountsTestAction(*sheet, "duplicateAccountAction")->trigger();
        // The copy goes to the end of the list and is selected there. It takes the default name
        // instead of its original's, as two accounts cannot have one name, but it does carry the
        // IBAN, which matters before OK.
        QCOMPARE(myAccountsTestRows(*sheet), QStringList({"Household", "Business", untitled}));
        QCOMPARE(sheet->accountsList().currentRow(), 2);
        QCOMPARE(sheet->field(QStringLiteral("myIBAN"))->text(), formattedIBAN(myAccountsTestIban));
        myAccountsTestType(*sheet, QStringLiteral("myAccountName"), QStringLiteral("Copy"));
        myAccountsTestAction(*sheet, "separatorAction")->trigger();
        QCOMPARE(myAccountsTestRows(*sheet),
                 QStringList({"Household", "Business", "Copy", myAccountsTestHyphens}));
        // Read this as a condition: if the separator in row 3 is the selected row, duplicating
        // must be disabled, since there is no account to copy. With another row selected nothing
        // is asked of the action.
        QVERIFY(!myAccountsTestAction(*sheet, "duplicateAccountAction")->isEnabled() ||
                sheet->accountsList().currentRow() != 3);

        // Separator and Copy dragged before Household, in their order.
        myAccountsTestDrop(*sheet, sheet->mimeDataForRows({2, 3}), 0);
        QVERIFY2(sheet->shownFault().isEmpty(), qPrintable(sheet->shownFault()));
        QCOMPARE(myAccountsTestRows(*sheet),
                 QStringList({"Copy", myAccountsTestHyphens, "Household", "Business"}));
        auto* garbage = new QMimeData;
        // The type is the right one and the content is not, so the data passes a look at its
        // format and has to be refused while it is read. The list must be as before, with no row
        // lost halfway.
        garbage->setData(ZVNManageMyAccounts::rowListType(), QByteArrayLiteral("not rows"));
        myAccountsTestDrop(*sheet, garbage, 0);
        QCOMPARE(myAccountsTestRows(*sheet),
                 QStringList({"Copy", myAccountsTestHyphens, "Household", "Business"}));
        QVERIFY(sheet->shownFault().contains(
            localizedMiscString(QStringLiteral("myAccountsDragRefused")).section(QLatin1Char('%'), 0, 0)));

        // The clipboard: an account whose name is taken comes in renamed; anything else is refused.
        sheet->accountsList().setCurrentRow(3);
        QCOMPARE(sheet->accountsList().currentItem()->text(), QStringLiteral("Business"));
        myAccountsTestAction(*sheet, "copyAccountAction")->trigger();
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(ZVNManageMyAccounts::pasteboardType()));
        QVERIFY(sheet->pasteAccount());
        QCOMPARE(sheet->accountsList().count(), 5);
        // Business is taken, so the pasted account comes in under the default name. That name is
        // free again because the duplicate made earlier has been renamed to Copy.
        QCOMPARE(sheet->accountsList().currentItem()->text(), untitled);
        QCOMPARE(sheet->field(QStringLiteral("myName"))->text(), QStringLiteral("Muster Household"));
        auto* bad = new QMimeData;
        bad->setData(ZVNManageMyAccounts::pasteboardType(), QByteArray(64, 'x'));
        // The clipboard owns the object from here on, so it is not deleted in this test.
        QGuiApplication::clipboard()->setMimeData(bad);
        QVERIFY(!sheet->pasteAccount());
        QCOMPARE(sheet->accountsList().count(), 5);
        QVERIFY(!sheet->shownFault().isEmpty());

        // An account file, and a file that holds none.
        QTemporaryDir folder;
        // Writes a small file and gives back its path. The file object ends with the lambda, which
        // closes it and brings its bytes to the disk before the import opens the path.
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
            return file.fileName();
        };
        auto imported = myAccountsTestAccount(QStringLiteral("Savings"));
        QVERIFY(sheet->importAccountFile(
            write(QStringLiteral("Savings.myAccountData"), imported->archivedData())));
        QCOMPARE(sheet->accountsList().currentItem()->text(), QStringLiteral("Savings"));
        QVERIFY(sheet->shownFault().isEmpty());
        QVERIFY(!sheet->importAccountFile(
            write(QStringLiteral("Bad.myAccountData"), QByteArrayLiteral("<plist/>"))));
        // Six rows: the four after the drag, the pasted account and the imported one. The refused
        // paste and the refused file have added none.
        QCOMPARE(sheet->accountsList().count(), 6);
        QVERIFY(!sheet->shownFault().isEmpty());

        // The copies carry the IBAN of their original: each account takes its own before OK.
        const QStringList ownIbans = {QStringLiteral("CH7804835012345678001"),
                                      QStringLiteral("CH5104835012345678002"),
                                      QStringLiteral("CH2404835012345678003")};
        const QStringList copies = {QStringLiteral("Business"), untitled, QStringLiteral("Savings")};
        // With row 0 selected the fields show Copy. The three other accounts can then be changed
        // directly in the editor; the account in the fields could not, because the fields are
        // written back to it when it is left, so Copy gets its numbers by typing.
        sheet->accountsList().setCurrentRow(0);
        for (int i = 0; i < copies.size(); ++i) {
            const auto copy = sheet->editor().tempMyAccounts().value(copies.at(i));
            QVERIFY(copy);
            copy->setMyAccount(ownIbans.at(i));
            copy->setMyIBAN(ownIbans.at(i));
        }
        myAccountsTestType(*sheet, QStringLiteral("myAccount"), QStringLiteral("CH9404835012345678004"));
        myAccountsTestType(*sheet, QStringLiteral("myIBAN"), QStringLiteral("CH9404835012345678004"));
        sheet->okButton().click();
        QVERIFY2(sheet->shownFault().isEmpty(), qPrintable(sheet->shownFault()));
        QTRY_VERIFY(!ZVNMyAccountsSheet::of(fixture.controller()));
        const ZVNData& data = fixture.document->zvnData();
        // Six items are five accounts and one separator. The ordered names skip the separator, so
        // both are checked: the names for the order, the items for the place of the line.
        QCOMPARE(ZVNData::menuItemsTitlesForMenuItems(data.copiedMyAccountsMenuItems()).size(), 6);
        QCOMPARE(data.allOrderedMyAccountNames(),
                 QStringList({"Copy", "Household", "Business", untitled, "Savings"}));
        QVERIFY(data.copiedMyAccountsMenuItems().at(1).isSeparator);
    }

    // What the sheet fills in as a field is left.
    void fieldEndReactions_data()
    {
        // Each entry is a property and a text with = between them. The order counts, since what a
        // field fills in depends on what the others hold when it is left.
        QTest::addColumn<QStringList>("typed"); // property=text, in order
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("expected");
        // This row and the next give the same two entries in either order. The IBAN needs both the
        // number and clearing 9000, so it has to be built when the second of them is left,
        // whichever that is.
        QTest::newRow("9000 fills the postal account's IBAN")
            << QStringList{"myAccount=" + myAccountsTestPostal, "myClearing=9000"} << "myIBAN"
            << formattedIBAN(myAccountsTestPostalIban);
        QTest::newRow("a postal account after 9000")
            << QStringList{"myClearing=9000", "myAccount=" + myAccountsTestPostal} << "myIBAN"
            << formattedIBAN(myAccountsTestPostalIban);
        QTest::newRow("a Swiss IBAN fills the IBAN") << QStringList{"myAccount=" + myAccountsTestIban}
                                                     << "myIBAN" << formattedIBAN(myAccountsTestIban);
        // CH56 04835 has its clearing in characters 5 to 9. The field shows it as 4835, without
        // the leading zero.
        QTest::newRow("a Swiss IBAN fills the clearing")
            << QStringList{"myAccount=" + myAccountsTestIban} << "myClearing"
            << "4835";
        // The IBAN field already has an entry of the user, for clearing 230. The number typed
        // later would fill an empty field, but it must not replace what is there.
        QTest::newRow("an IBAN typed keeps a typed IBAN")
            << QStringList{"myIBAN=CH4700230000123456789", "myAccount=" + myAccountsTestIban} << "myIBAN"
            << formattedIBAN(QStringLiteral("CH4700230000123456789"));
        QTest::newRow("one town fills the town") << QStringList{"myZip=3011"} << "myCity"
                                                 << "Bern";
        // Postcode 1008 covers more than one town, Jouxtens-Mézery and Prilly among them. A town
        // that belongs to the code is left alone, whereas in the next row Bern does not belong to
        // it and Prilly is put in its place.
        QTest::newRow("a town of the code stays")
            << QStringList{"myCity=Jouxtens-Mézery", "myZip=1008"} << "myCity"
            << "Jouxtens-Mézery";
        QTest::newRow("another town gives way") << QStringList{"myCity=Bern", "myZip=1008"} << "myCity"
                                                << "Prilly";
        // For 0001 no town is found, so there is nothing to fill in and the town typed stays.
        QTest::newRow("an unknown code keeps the town")
            << QStringList{"myCity=Vaduz Nord", "myZip=0001"} << "myCity"
            << "Vaduz Nord";
    }
    void fieldEndReactions()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, property);
        QFETCH(QString, expected);
        MyAccountsWindowFixture fixture;
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        ZVNMyAccountsSheet* sheet = fixture.openSheet();
        QVERIFY(sheet);
        sheet->newButton().click();
        // The property is the part before the first =, and the text is the rest, which may contain
        // further = signs. The fields are left with a focus event, since what happens on leaving
        // is the subject of this test.
        for (const QString& entry : std::as_const(typed))
            myAccountsTestLeave(*sheet, entry.section(QLatin1Char('='), 0, 0),
                                entry.section(QLatin1Char('='), 1));
        QCOMPARE(sheet->field(property)->text(), expected);
    }

    // The switches of the bank connection, the currency and the business flag reach the account; the help
    // follows the account's bank.
    void switchesCurrencyAndHelp()
    {
        MyAccountsWindowFixture fixture;
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        ZVNMyAccountsSheet* sheet = fixture.openSheet();
        QVERIFY(sheet);
        sheet->newButton().click();
        // An account without a clearing belongs to no known bank yet, so the switches that depend
        // on the bank are off until one is entered.
        QVERIFY(!sheet->uploadFilesCheckBox().isEnabled());
        QVERIFY(!sheet->deactivateAccountCheckBox().isEnabled());
        QVERIFY(!sheet->businessAccountCheckBox().isEnabled());
        QCOMPARE(sheet->currenciesPopup().currentText(), QStringLiteral("CHF"));
        QVERIFY(sheet->helpText().toPlainText().contains(QStringLiteral("does not connect")));

        myAccountsTestLeave(*sheet, QStringLiteral("myAccount"), myAccountsTestPostal);
        myAccountsTestLeave(*sheet, QStringLiteral("myClearing"), QStringLiteral("9000"));
        // Clearing 9000 is what turns these switches on, and the field for the charges account
        // with them. The help text changes at the same time, so both follow the clearing and not
        // the account's name.
        QVERIFY(sheet->uploadFilesCheckBox().isEnabled());
        QVERIFY(sheet->deactivateAccountCheckBox().isEnabled());
        QVERIFY(sheet->businessAccountCheckBox().isEnabled());
        QVERIFY(sheet->field(QStringLiteral("myTaxesDebitAccount"))->isEnabled());
        QVERIFY(sheet->helpText().toPlainText().contains(QStringLiteral("PostFinance")));
        sheet->uploadFilesCheckBox().setChecked(true);
        sheet->businessAccountCheckBox().setChecked(true);
        sheet->currenciesPopup().setCurrentText(QStringLiteral("EUR"));
        // Deactivating takes the upload away: its box is switched off and unchecked, though it was
        // checked a moment ago. The saved account is expected to say the same, inactive and
        // without upload.
        sheet->deactivateAccountCheckBox().setChecked(true);
        QVERIFY(!sheet->uploadFilesCheckBox().isEnabled());
        QVERIFY(!sheet->uploadFilesCheckBox().isChecked());
        sheet->accountsList().setCurrentRow(-1); // saved as it is left
        const auto account = sheet->editor().accountAtRow(0);
        QVERIFY(account->isInactive());
        QVERIFY(!account->storedWantsUpload());
        QVERIFY(account->isBusinessAccount());
        QCOMPARE(account->myCurrency(), QStringLiteral("EUR"));
        QCOMPARE(account->myIBAN(), myAccountsTestPostalIban);

        // Back to the account: shown as saved; active again, it sends.
        sheet->accountsList().setCurrentRow(0);
        QVERIFY(sheet->deactivateAccountCheckBox().isChecked());
        QCOMPARE(sheet->currenciesPopup().currentText(), QStringLiteral("EUR"));
        sheet->deactivateAccountCheckBox().setChecked(false);
        // Activating the account checks the upload box again, although the account was saved with
        // upload off. The box thus follows the activation and is not read from the stored value
        // here.
        QVERIFY(sheet->uploadFilesCheckBox().isChecked());
        // A bank account has no charges account and is no business account.
        myAccountsTestLeave(*sheet, QStringLiteral("myClearing"), QStringLiteral("4835"));
        QVERIFY(!sheet->businessAccountCheckBox().isEnabled());
        QVERIFY(!sheet->businessAccountCheckBox().isChecked());
        QVERIFY(sheet->field(QStringLiteral("myTaxesDebitAccount"))->text().isEmpty());
        sheet->accountsList().setCurrentRow(-1);
        // The same account object is read again without being fetched anew: the editor writes into
        // its copy when a row is left and does not exchange it.
        QVERIFY(!account->isInactive());
        QVERIFY(account->storedWantsUpload());
        QVERIFY(!account->isBusinessAccount());

        // The clearing search searches for the typed clearing; the bank chosen gives its clearing.
        sheet->accountsList().setCurrentRow(0);
        // The text is set without ending the entry, so the search has to take what the field shows
        // at the click and not a value the account has already stored.
        sheet->field(QStringLiteral("myClearing"))->setText(QStringLiteral("230"));
        auto* loupe = sheet->findChild<QToolButton*>(QStringLiteral("clearingsLoupeButton"));
        QVERIFY(loupe);
        loupe->click();
        WindowClearingController* search = nullptr;
        // The search window may come up after the click has returned, so it is looked for until it
        // is there and visible. The assignment inside the condition leaves the pointer ready for
        // the lines below.
        QTRY_VERIFY((search = sheet->findChild<WindowClearingController*>()) && search->isVisible());
        QCOMPARE(search->search().searchText(), QStringLiteral("230"));
        // The bank the user picks; the rows found depend on the clearing directory installed.
        if (search->search().numberOfRows() > 0)
            QVERIFY(search->search().chooseClearing(0));
        else
            search->search().setChosenClearing({{QStringLiteral("clearing"), QStringLiteral("231")}});
        const QString chosen = search->search().chosenClearing().value(QStringLiteral("clearing"));
        QVERIFY(!chosen.isEmpty());
        // Ends the search with the result of an accepted dialog, upon which the sheet takes the
        // chosen clearing into its field.
        search->done(1);
        QCOMPARE(sheet->field(QStringLiteral("myClearing"))->text(), chosen);
    }

    // Through the real window: Cancel leaves the binder file as it was; OK moves the current and archived
    // payments of a renamed account and leaves the current payments of a deleted one undebited.
    void okAndCancelInTheRealWindow()
    {
        MyAccountsWindowFixture fixture;
        ZVNDocument& document = *fixture.document;
        ZVNData& data = document.zvnData();
        exporttest::fill(data);
        for (const auto& account : data.allMyAccounts())
            account->setMyAdress(QStringLiteral("Bundesgasse 1"));
        auto archived = exporttest::swissTransfer(QStringLiteral("Archived"), QStringLiteral("40.00"));
        data.addPayment(archived);
        data.debitAPaymentWithAccount(archived, QStringLiteral("Household"));
        // The order number makes this an archived payment. It is set after the debit, and the
        // payment remains among those of Household, so a rename has to reach it as well.
        archived->setOrderNumber(4);
        QVERIFY(document.saveDocument());
        QFile file(document.fileURL());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The whole file is kept to compare it byte by byte after Cancel. That is stricter than
        // comparing accounts: even saving the same content again could show up.
        const QByteArray before = file.readAll();
        file.close();
        const PaymentList household = data.paymentsDebitedFromMyAccount(QStringLiteral("Household"));
        const PaymentList business = data.paymentsDebitedFromMyAccount(QStringLiteral("Business"));
        QVERIFY(household.contains(archived));
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));

        ZVNMyAccountsSheet* sheet = fixture.openSheet();
        QVERIFY(sheet);
        sheet->accountsList().setCurrentRow(sheet->editor().rowOfAccountNamed(QStringLiteral("Household")));
        myAccountsTestType(*sheet, QStringLiteral("myAccountName"), QStringLiteral("Home"));
        // Renamed and then deleted within one session, and then dropped with Cancel. The archived
        // payment still has to say Household.
        sheet->deleteButton().click();
        sheet->cancelButton().click();
        QTRY_VERIFY(!ZVNMyAccountsSheet::of(fixture.controller()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        QCOMPARE(archived->myAccountName(), QStringLiteral("Household"));

        // The first sheet is gone, so a new one is fetched, and its rows are looked up by the old
        // names: had the cancelled rename been kept, Household would not be found.
        sheet = fixture.openSheet();
        QVERIFY(sheet);
        sheet->accountsList().setCurrentRow(sheet->editor().rowOfAccountNamed(QStringLiteral("Household")));
        myAccountsTestType(*sheet, QStringLiteral("myAccountName"), QStringLiteral("Home"));
        sheet->accountsList().setCurrentRow(sheet->editor().rowOfAccountNamed(QStringLiteral("Business")));
        sheet->deleteButton().click();
        sheet->okButton().click();
        QVERIFY2(sheet->shownFault().isEmpty(), qPrintable(sheet->shownFault()));
        QTRY_VERIFY(!ZVNMyAccountsSheet::of(fixture.controller()));
        for (const auto& payment : household)
            QCOMPARE(payment->myAccountName(), QStringLiteral("Home"));
        // The payments of the deleted account remain in the binder and just lose their account.
        // The beneficiary is printed on failure to tell which payment kept it.
        for (const auto& payment : business)
            QVERIFY2(payment->myAccountName().isEmpty(), qPrintable(payment->beneficiary()));
        ZVNDocument reread;
        QVERIFY(reread.readFromURL(document.fileURL()));
        QCOMPARE(reread.zvnData().allOrderedMyAccountNames(), QStringList{QStringLiteral("Home")});
        // Counts the payments in the file that name Home. As the archived one is in the list too,
        // the count would be short if the rename had reached the current payments alone.
        QCOMPARE(reread.zvnData().paymentsDebitedFromMyAccount(QStringLiteral("Home")).size(),
                 household.size());
    }

    // One IBAN is one account: a duplicated account keeps its original's IBAN until the user gives it
    // another. Leaving the IBAN field says so at once, OK refuses it naming the account that has the IBAN,
    // and the binder keeps its accounts as they were until the copy has an IBAN of its own.
    void ownAccountsDoNotShareAnIban()
    {
        MyAccountsWindowFixture fixture;
        ZVNData& data = fixture.document->zvnData();
        exporttest::fill(data);
        const QString household = QStringLiteral("CH5604835012345678009");
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        ZVNMyAccountsSheet* sheet = fixture.openSheet();
        QVERIFY(sheet);
        sheet->accountsList().setCurrentRow(sheet->editor().rowOfAccountNamed(QStringLiteral("Household")));
        myAccountsTestAction(*sheet, "duplicateAccountAction")->trigger();
        myAccountsTestType(*sheet, QStringLiteral("myAccountName"), QStringLiteral("Household copy"));
        QCOMPARE(sheet->field(QStringLiteral("myIBAN"))->text(), formattedIBAN(household));
        // The same IBAN is entered again and the field is left, without OK. The message has to
        // come at this point, and it names the account that already has the IBAN.
        myAccountsTestLeave(*sheet, QStringLiteral("myIBAN"), household);
        // The closing quotation mark right after the name matters: the copy is called Household
        // copy, so the quoted text is not found in that name by accident.
        QVERIFY2(sheet->shownFault().contains(QStringLiteral("“Household”")),
                 qPrintable(sheet->shownFault()));

        sheet->okButton().click();
        QVERIFY(sheet->isVisible());
        QVERIFY(sheet->shownFault().startsWith(localizedAlertString(QStringLiteral("myAccountsSameIbanA"))));
        QVERIFY2(
            sheet->shownFault().contains(QStringLiteral("“Household copy” is already the IBAN of the own "
                                                        "account “Household”")),
            qPrintable(sheet->shownFault()));
        // After the refusal the selected row is the account to correct, so the user can type into
        // the fields at once. The next lines correct the copy and rely on this selection.
        QCOMPARE(sheet->editor().accountAtRow(sheet->accountsList().currentRow())->myAccountName(),
                 QStringLiteral("Household copy"));
        QCOMPARE(data.allMyAccounts().size(), 2);
        QVERIFY(!data.myAccountWithName(QStringLiteral("Household copy")));

        const QString own = QStringLiteral("CH7804835012345678001");
        // Number and IBAN are both replaced, because the copy took over both. With one of them
        // changed, the other would still point to the account it was copied from.
        myAccountsTestType(*sheet, QStringLiteral("myAccount"), own);
        myAccountsTestType(*sheet, QStringLiteral("myIBAN"), own);
        sheet->okButton().click();
        QVERIFY2(sheet->shownFault().isEmpty(), qPrintable(sheet->shownFault()));
        QTRY_VERIFY(!ZVNMyAccountsSheet::of(fixture.controller()));
        QCOMPARE(data.myAccountWithName(QStringLiteral("Household"))->myIBAN(), household);
        QCOMPARE(data.myAccountWithName(QStringLiteral("Household"))->myClearing(), QStringLiteral("4835"));
        QCOMPARE(data.myAccountWithName(QStringLiteral("Household copy"))->myIBAN(), own);
    }

    // The "96" alert on the window: the incomplete accounts by name, nothing once they are complete.
    void incompleteAccountsAlertInTheWindow()
    {
        MyAccountsWindowFixture fixture;
        ZVNData& data = fixture.document->zvnData();
        exporttest::fill(data);
        for (const auto& account : data.allMyAccounts())
            account->setMyAdress(QStringLiteral(""));
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        // True means that accounts were incomplete and the alert is up. The call does not wait for
        // the alert to be closed, so the test can go on and look at it.
        QVERIFY(fixture.controller().checkMyAccountsAreComplete()); // no addresses
        auto* alert = fixture.window->findChild<QMessageBox*>(QStringLiteral("incompleteMyAccountsAlert"));
        QVERIFY(alert);
        QCOMPARE(alert->windowTitle(), localizedAlertString(QStringLiteral("96a")));
        // The line breaks around the names are part of the comparison: the accounts stand one to a
        // line, in the order of the binder, with nothing between them.
        QVERIFY(alert->text().contains(QStringLiteral("\nHousehold\nBusiness\n")));
        alert->close();
        for (const auto& account : data.allMyAccounts())
            account->setMyAdress(QStringLiteral("Bundesgasse 1"));
        QVERIFY(!fixture.controller().checkMyAccountsAreComplete());
    }

    // Accounts made in the sheet, checked by others: their IBANs by python3-stdnum, their banks in the bank
    // master file, and a payment debited from one exports a pain.001 that the published schema accepts,
    // with that IBAN, holder and address.
    void independentCheckOfAccountsMadeInTheSheet()
    {
        const QString xsd = zvtest::pain001SchemaFile();
        ZV_REQUIRE_SHARED(master, "data/samples/bankmaster/schwifty_generated_ch.v2.json");
        MyAccountsWindowFixture fixture;
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        ZVNMyAccountsSheet* sheet = fixture.openSheet();
        QVERIFY(sheet);
        // The first entry is the account's name, the others are fields to leave in this order. The
        // second account has no clearing typed and its number is written with blanks, so the
        // clearing has to come out of the IBAN: CH53 00700 gives 700.
        const QList<QStringList> made = {
            {"Post", "myAccount=" + myAccountsTestPostal, "myClearing=9000", "myBankNameShortUserDefined=PF"},
            {"Household", "myAccount=CH53 0070 0001 2345 6789 0", "myBankNameShortUserDefined=ZKB"}};
        for (const QStringList& account : made) {
            sheet->newButton().click();
            myAccountsTestType(*sheet, QStringLiteral("myAccountName"), account.first());
            for (const QString& entry : account.mid(1))
                myAccountsTestLeave(*sheet, entry.section(QLatin1Char('='), 0, 0),
                                    entry.section(QLatin1Char('='), 1));
            for (const auto& [property, text] :
                 QList<QPair<QString, QString>>{{"myName", "Muster Anna"},
                                                {"myAdress", "Bundesgasse 1"},
                                                {"myTelebankingContract", "K-100"}})
                myAccountsTestType(*sheet, property, text);
            // The town is not typed for either account. It has to come from the postcode, 3011 for
            // Bern, or OK would report it missing.
            myAccountsTestLeave(*sheet, QStringLiteral("myZip"), QStringLiteral("3011"));
        }
        sheet->okButton().click();
        QVERIFY2(sheet->shownFault().isEmpty(), qPrintable(sheet->shownFault()));
        QTRY_VERIFY(!ZVNMyAccountsSheet::of(fixture.controller()));
        ZVNData& data = fixture.document->zvnData();
        const auto post = data.myAccountWithName(QStringLiteral("Post"));
        const auto household = data.myAccountWithName(QStringLiteral("Household"));
        QVERIFY(post && household);
        QCOMPARE(household->myClearing(), QStringLiteral("700"));
        QCOMPARE(household->myCity(), QStringLiteral("Bern"));
        const QStringList ibans{post->myIBAN(), household->myIBAN()};

        // The banks of their IBANs are in the bank master file.
        QFile masterFile(master);
        QVERIFY(masterFile.open(QIODevice::ReadOnly));
        const QJsonObject banks = QJsonDocument::fromJson(masterFile.readAll()).object();
        // The file holds the bank codes with five digits, zeros included, so the part cut from the
        // IBAN is compared as it stands: 09000 for the postal account, 00700 for the other. The
        // clearing the account stores, 700, would not be found.
        for (const QString& iban : ibans) {
            bool found = false;
            for (const auto& list : banks)
                for (const auto& bank : list.toArray())
                    found = found || bank.toObject()
                                         .value(QStringLiteral("bank_codes"))
                                         .toArray()
                                         .contains(iban.mid(4, 5));
            QVERIFY2(found, qPrintable(iban));
        }

        // A payment debited from the postal account, exported and validated against the published schema.
        auto payment = Entry::create<PaymentCH>();
        payment->setBeneficiary(QStringLiteral("Muster AG"));
        payment->setBenName(QStringLiteral("Muster AG"));
        payment->setBenZip(QStringLiteral("8001"));
        payment->setBenCity(QStringLiteral("Zürich"));
        payment->setBenAccount(QStringLiteral("CH5300700001234567890"));
        payment->setAmount(Decimal::fromString(QStringLiteral("12.50")));
        // Counted from today, so the payment lies in the future whenever the test is run.
        payment->setDate(QDateTime(QDate::currentDate().addDays(3), QTime(10, 0)));
        data.addPayment(payment);
        data.debitAPaymentWithAccount(payment, QStringLiteral("Post"));
        QString error;
        // The writer is given a pointer to this schema, so the schema is declared before it and
        // outlives it.
        const XmlSchema schema = XmlSchema::fromFile(xsd, &error);
        QVERIFY2(schema.isAvailable(), qPrintable(error));
        ZVNPain001 writer({payment}, true);
        writer.setSchema(&schema);
        const QString xml = writer.xmlStringNamed(QStringLiteral("own-accounts-check"), nullptr, &error);
        // A null string is how the writer reports a refusal, with the reason in error. The XML is
        // then validated once more by the test itself, so the result does not rest on the writer's
        // word.
        QVERIFY2(!xml.isNull(), qPrintable(error));
        QVERIFY(schema.validate(xml.toUtf8()).isValid());
        // Looks for the IBAN of the debited account. The beneficiary's IBAN is another one, that
        // of the second account made above, so it cannot satisfy this line.
        QVERIFY(xml.contains(QStringLiteral("<IBAN>%1</IBAN>").arg(myAccountsTestPostalIban)));
        QVERIFY(xml.contains(QStringLiteral("<Nm>Muster Anna</Nm>")));
        // The debtor's address is not written: the bank knows it by the account.

        // python3-stdnum agrees that both IBANs are valid.
        QProcess python;
        python.start(
            QStringLiteral("python3"),
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("import sys\ntry:\n from stdnum import iban\nexcept ImportError:\n "
                                       "print('skip')\n sys.exit(0)\nfor a in sys.argv[1:]:\n print(a, "
                                       "iban.is_valid(a))")} +
                ibans);
        // Also fails when python3 cannot be started at all; an installed python3 without the
        // module ends normally and answers skip.
        QVERIFY(python.waitForFinished(30000));
        const QString answer = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
        // Skipping comes last on purpose of the order: the checks against the bank file and the
        // schema have already run and count even where the module is missing.
        if (answer == QLatin1String("skip"))
            QSKIP("python3-stdnum is not installed");
        QCOMPARE(answer.split(QLatin1Char('\n')),
                 QStringList({ibans.at(0) + QStringLiteral(" True"), ibans.at(1) + QStringLiteral(" True")}));
    }

    void screenshotWhenAsked()
    {
        // Without the variable the test is skipped, so a normal run writes no pictures. Its value
        // is the folder the three pictures go to.
        const QByteArray folder = qgetenv("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("ZV_SCREENSHOT_DIR not set");
        MyAccountsWindowFixture fixture;
        fixture.window->resize(1280, 800);
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        ZVNMyAccountsSheet* sheet = fixture.openSheet();
        QVERIFY(sheet);
        // Gives the sheet time to be laid out and painted before it is grabbed.
        QTest::qWait(100);
        // As a new binder shows it: empty, "+" with the focus.
        QVERIFY(shotOf(*fixture.window, *sheet)
                    .save(QFile::decodeName(folder) + QStringLiteral("/own-accounts-sheet-new-binder.png")));
        sheet->newButton().click();
        const QList<QPair<QString, QString>> typed = {{"myAccountName", "Household"},
                                                      {"myClearing", "4835"},
                                                      {"myBankNameShortUserDefined", "CS"},
                                                      {"myAccount", "CH5604835012345678009"},
                                                      {"myName", "Muster Anna"},
                                                      {"myAdress", "Bundesgasse 1"},
                                                      {"myZip", "3011"},
                                                      {"myCity", "Bern"},
                                                      {"myTelebankingContract", "K-100"},
                                                      {"myIBAN", "DE89370400440532013000"}};
        // The foreign IBAN is the last entry, so it stands in the field when OK is pressed,
        // whatever the number has filled in before. It makes OK refuse the account, and the
        // picture shows the message.
        for (const auto& [property, text] : typed)
            myAccountsTestType(*sheet, property, text);
        sheet->okButton().click(); // refused: the sheet shows why
        QTest::qWait(200);
        QVERIFY(shotOf(*fixture.window, *sheet)
                    .save(QFile::decodeName(folder) + QStringLiteral("/own-accounts-sheet.png")));
        sheet->cancelButton().click();

        // Three accounts, a separator between the bank accounts and the postal account.
        auto post = myAccountsTestAccount(QStringLiteral("Post"));
        // Clearing, number and IBAN are changed together to the postal account, so the sheet shows
        // an account that agrees with itself.
        post->setMyClearing(QStringLiteral("9000"));
        post->setMyAccount(myAccountsTestPostal);
        post->setMyIBAN(myAccountsTestPostalIban);
        myAccountsTestSetAccounts(fixture.document->zvnData(),
                                  {myAccountsTestAccount(QStringLiteral("Household")),
                                   myAccountsTestAccount(QStringLiteral("Business")), post});
        // Has to follow the call above, which writes items without a separator. The titles must
        // equal the account names, as they are what links an item to its account; the separator
        // has no title.
        fixture.document->zvnData().setAllMyAccountsMenuItems(
            {ZVNData::MenuItem{false, QStringLiteral("Household"), QStringLiteral("debitSelectedPayments:")},
             ZVNData::MenuItem{false, QStringLiteral("Business"), QStringLiteral("debitSelectedPayments:")},
             ZVNData::MenuItem{true, QString(), QString()},
             ZVNData::MenuItem{false, QStringLiteral("Post"), QStringLiteral("debitSelectedPayments:")}});
        // The cancelled sheet has to be gone first, since the lookup after opening could otherwise
        // find the old one, which knows nothing of the three accounts.
        QTRY_VERIFY(!ZVNMyAccountsSheet::of(fixture.controller()));
        sheet = fixture.openSheet();
        QVERIFY(sheet);
        // Row 3 is Post: Household and Business are rows 0 and 1, and the separator takes row 2.
        sheet->accountsList().setCurrentRow(3);
        QTest::qWait(200);
        QVERIFY(
            shotOf(*fixture.window, *sheet)
                .save(QFile::decodeName(folder) + QStringLiteral("/own-accounts-sheet-three-accounts.png")));
    }

private:
    // The sheet over the window, placed as a sheet is: centred at the top of the window.
    static QPixmap shotOf(QWidget& window, QWidget& sheet)
    {
        // The sheet is a window of its own, so a grab of the main window does not contain it. Both
        // are grabbed and the sheet is drawn on top: in a picture 1280 wide, a sheet 800 wide
        // starts at (1280 - 800) / 2 = 240, and 40 pixels down.
        QPixmap shot = window.grab();
        const QPixmap sheetShot = sheet.grab();
        QPainter painter(&shot);
        painter.drawPixmap((shot.width() - sheetShot.width()) / 2, 40, sheetShot);
        // The painter has to let go of the picture before it is returned.
        painter.end();
        return shot;
    }
};

// The include below brings in the code moc makes for the class. It is needed because a class with
// Q_OBJECT is declared in a .cpp file here, and it has to stand after the class.
ZV_TEST_CLASS(MyAccountsEditor)
#include "tst_MyAccountsEditor.moc"
