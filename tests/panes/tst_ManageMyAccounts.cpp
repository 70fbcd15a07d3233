// The own-accounts editor's list operations and what it reads from outside: rows reordered as dragged
// (separators alike, in their order), duplicated and added accounts that never take an existing name,
// account archives and dragged row lists read only within their allow-list and bounds, the currencies,
// towns and help beside the fields, the "96" alert's text, and the registry of own accounts losing the rows
// of renamed and deleted accounts as soon as OK hands the accounts over.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "panes/ZVNManageMyAccounts.h"
#include "platform/KeyedArchiver.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Makes an account with its fields filled in, so that a test can blank one field and know that
// this one causes the result. The default clearing number matches the bank part of the default
// IBAN (CH56 04835 ...); a caller that passes another clearing number should pass an IBAN that
// fits it.
std::shared_ptr<MyAccount> manageTestAccount(const QString& name,
                                             const QString& clearing = QStringLiteral("4835"),
                                             const QString& iban = QStringLiteral("CH5604835012345678009"))
{
    auto account = MyAccount::create();
    account->setMyAccountName(name);
    account->setMyClearing(clearing);
    // The IBAN serves as the account number too. Tests that need the two to differ overwrite one
    // of them.
    account->setMyAccount(iban);
    account->setMyIBAN(iban);
    account->setMyBankNameShortUserDefined(QStringLiteral("CS"));
    account->setMyName(QStringLiteral("Muster Anna"));
    account->setMyAdress(QStringLiteral("Bundesgasse 1"));
    account->setMyZip(QStringLiteral("3011"));
    account->setMyCity(QStringLiteral("Bern"));
    account->setMyTelebankingContract(QStringLiteral("K-100"));
    return account;
}

// A binder whose rows are the given titles in order; "-" makes a separator.
void manageTestFill(ZVNData& data, const QStringList& rows)
{
    // A separator exists just as a menu row, never as an account. The two lists therefore differ
    // in length: "A", "-", "B" gives three rows but two accounts, and a row number is no index
    // into the accounts.
    QList<std::shared_ptr<MyAccount>> accounts;
    QList<ZVNData::MenuItem> items;
    for (const QString& row : rows) {
        if (row == QLatin1String("-")) {
            items.append(ZVNData::MenuItem{true, QString(), QString()});
            continue;
        }
        accounts.append(manageTestAccount(row));
        items.append(ZVNData::MenuItem{false, row, QStringLiteral("debitSelectedPayments:")});
    }
    // The accounts are written through a reference, so the name index and the menu rows have to be
    // set by hand afterwards to match them.
    data.allMyAccounts() = accounts;
    data.indexMyAccounts(accounts);
    data.setAllMyAccountsMenuItems(items);
}

// Reads the rows in the form manageTestFill takes them, so that a test can compare whole lists.
// Separators are recognised by their flag, because titleOfRow answers a long line of hyphens for
// them and not a single one.
QStringList manageTestTitles(const ZVNManageMyAccounts& editor)
{
    QStringList titles;
    for (int row = 0; row < editor.rowCount(); ++row)
        titles << (editor.datasource().at(row).isSeparator ? QStringLiteral("-") : editor.titleOfRow(row));
    return titles;
}

// An archive nested `depth` arrays deep.
QByteArray manageTestNested(int depth)
{
    // Wraps the number 1 again and again: a depth of 3 gives [[[1]]]. The outcome is a well-formed
    // archive, so a refusal is due to its nesting or its content and not to damaged bytes.
    ArchiveValue value(int64_t(1));
    for (int i = 0; i < depth; ++i)
        value = ArchiveValue(ArchiveArray::make({value}));
    return KeyedArchiver::archivedDataWithRootObject(value);
}

} // namespace

// The tests build their own documents and work through an editor that holds its accounts apart
// from the binder; the binder takes the result when applyTo is called. What lies outside a
// document, namely the language setting and the account registry, is shared by the tests, so they
// put it back themselves.
class ManageMyAccounts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so that the localized texts are in one known
    // language.
    void initTestCase() { setChosenInterfaceLanguage(QStringLiteral("en")); }

    void rowsMoveAsDragged_data()
    {
        // "before" is a row number in the list as it stands before anything is taken out, and 5,
        // the row count, means the end. "moved" says whether there was a valid row to move, not
        // whether the order changed.
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("before");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("moved");
        // Start: A, -, B, C, D
        QTest::newRow("rows 1 and 3 first, in their order")
            << QList<int>{1, 3} << 0 << QStringList{"-", "C", "A", "B", "D"} << true;
        QTest::newRow("one row to the end")
            << QList<int>{0} << 5 << QStringList{"-", "B", "C", "D", "A"} << true;
        // Row 4 is D. Taking out A and the separator shifts D to row 2, and the two go in there:
        // B, C, A, -, D. Inserting at 4 after the removal would put them behind D instead.
        QTest::newRow("counted before removal")
            << QList<int>{0, 1} << 4 << QStringList{"B", "C", "A", "-", "D"} << true;
        // The target is itself among the moved rows. One moved row lies ahead of it, so B and C go
        // back in at 3 - 1 = 2, where they were. The order stays the same, yet the call answers
        // true.
        QTest::newRow("before one of the moved rows")
            << QList<int>{2, 3} << 3 << QStringList{"A", "-", "B", "C", "D"} << true;
        // Of the four numbers one row is left: the second 4 is a repeat, 9 and -1 do not exist. D
        // moves once and the others are ignored without spoiling the move.
        QTest::newRow("twice and out of range count once")
            << QList<int>{4, 4, 9, -1} << 0 << QStringList{"D", "A", "-", "B", "C"} << true;
        QTest::newRow("nothing to move")
            << QList<int>{7} << 0 << QStringList{"A", "-", "B", "C", "D"} << false;
    }
    void rowsMoveAsDragged()
    {
        QFETCH(QList<int>, rows);
        QFETCH(int, before);
        QFETCH(QStringList, expected);
        QFETCH(bool, moved);
        ZVNDocument document;
        manageTestFill(document.zvnData(), {"A", "-", "B", "C", "D"});
        ZVNManageMyAccounts editor(document.zvnData());
        // Five rows go in but four accounts come out below, since the separator moves like any
        // other row without being an account.
        QCOMPARE(editor.moveRows(rows, before), moved);
        QCOMPARE(manageTestTitles(editor), expected);
        // The accounts themselves are untouched, whatever their place.
        QCOMPARE(editor.tempMyAccounts().size(), 4);
    }

    // A duplicate, a pasted or an imported account never takes a name in use: the copy is renamed.
    void addedAccountsGetUniqueNames()
    {
        ZVNDocument document;
        manageTestFill(document.zvnData(), {"Household", "-", "Business"});
        // This is the binder's own account. The bank connection number is set on it before the
        // editor is made, so that the editor takes it over and its absence from the copy means
        // something.
        const auto original = document.zvnData().myAccountWithName(QStringLiteral("Household"));
        original->setMyAccountForBankConnection(QStringLiteral("0835-123456-01"));
        ZVNManageMyAccounts editor(document.zvnData());
        const QString untitled = localizedMiscString(QStringLiteral("defaultMyAccountName"));

        // Separators and row numbers past the end have no account to copy; -1 reports that and no
        // row is added.
        QCOMPARE(editor.duplicateRow(1), -1); // a separator
        QCOMPARE(editor.duplicateRow(9), -1);
        const int copyRow = editor.duplicateRow(0);
        // Rows 0 to 2 are taken, so the copy goes to the end as row 3, not next to its original.
        QCOMPARE(copyRow, 3);
        const auto copy = editor.accountAtRow(copyRow);
        // "Household" is in use, so the copy gets the default name and not a variation of the old
        // one. The bank details and the holder come along, but the number stored for the bank
        // connection does not.
        QCOMPARE(copy->myAccountName(), untitled);
        QCOMPARE(copy->myIBAN(), original->myIBAN());
        QCOMPARE(copy->myName(), original->myName());
        QVERIFY(copy->storedMyAccountForBankConnection().isEmpty());
        // The copy must be an object of its own; if it were shared, editing it would change the
        // original as well.
        QVERIFY(copy.get() != editor.tempMyAccounts().value(QStringLiteral("Household")).get());

        // "Business" is taken, and so is the plain default name since the duplicate above, so this
        // account becomes the default name with "-2". The account already in row 2 keeps its name:
        // the newcomer gives way.
        const int pasted = editor.addAccount(manageTestAccount(QStringLiteral("Business")));
        QCOMPARE(editor.titleOfRow(pasted), untitled + QStringLiteral("-2"));
        QCOMPARE(editor.titleOfRow(2), QStringLiteral("Business"));
        // A name of blanks counts as no name. The account goes to row 5 and gets the next free
        // number, "-3".
        QCOMPARE(editor.addAccount(manageTestAccount(QStringLiteral("  "))), 5);
        QCOMPARE(editor.titleOfRow(5), untitled + QStringLiteral("-3"));
        // A name nobody uses is kept as it is.
        QCOMPARE(editor.titleOfRow(editor.addAccount(manageTestAccount(QStringLiteral("Savings")))),
                 QStringLiteral("Savings"));
        // A null account is turned away with -1. The separator added next does get a row, and its
        // title is a line of hyphens.
        QCOMPARE(editor.addAccount(nullptr), -1);
        QCOMPARE(editor.titleOfRow(editor.appendSeparator()), QStringLiteral("----------------------"));
        // The binder has seen none of it.
        QCOMPARE(document.zvnData().allOrderedMyAccountNames(),
                 QStringList({QStringLiteral("Household"), QStringLiteral("Business")}));
    }

    void accountArchiveRoundTrip()
    {
        auto account = manageTestAccount(QStringLiteral("Household"));
        // Set away from CHF, the currency the editor falls back on, so that a currency lost on the
        // way would show.
        account->setMyCurrency(QStringLiteral("EUR"));
        const QByteArray data = account->archivedData();
        QVERIFY(!data.isEmpty());
        QString error;
        const auto read = ZVNManageMyAccounts::accountFromArchive(data, &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->myAccountName(), QStringLiteral("Household"));
        QCOMPARE(read->myIBAN(), account->myIBAN());
        QCOMPARE(read->myCurrency(), QStringLiteral("EUR"));

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Household.myAccountData"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
        // Closing writes out what is still buffered; the reader opens the file by its path and
        // must find all of it.
        file.close();
        QVERIFY(ZVNManageMyAccounts::accountFromFile(path, &error));
        // A missing file and a folder both end in a null account, so a caller has to test the
        // pointer before using it.
        QVERIFY(!ZVNManageMyAccounts::accountFromFile(folder.filePath(QStringLiteral("none")), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!ZVNManageMyAccounts::accountFromFile(folder.path(), &error)); // a folder
    }

    // Whatever comes in that is not one account within bounds is refused with a reason.
    void foreignAccountArchivesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        // Starts with the signature of a binary property list, so looking at the first bytes is
        // not enough to refuse it.
        QTest::newRow("not an archive") << QByteArrayLiteral("bplist00 garbage, nothing of an archive");
        // This row and the next are intact archives with the wrong content. They get past the
        // decoding and have to be refused because of what they hold.
        QTest::newRow("a text, not an account")
            << KeyedArchiver::archivedDataWithRootObject(ArchiveValue(QStringLiteral("Household")));
        QTest::newRow("a row list, not an account") << ZVNManageMyAccounts::rowsArchive({0, 1});
        QTest::newRow("nested too deep") << manageTestNested(40);
        // A valid account followed by as many blanks as the limit allows in total. The sum exceeds
        // the limit by the size of the account itself, so the row stays too large even if the
        // limit is changed.
        QByteArray large = manageTestAccount(QStringLiteral("Household"))->archivedData();
        large.append(QByteArray(ZVNManageMyAccounts::maxAccountArchiveBytes, ' '));
        QTest::newRow("too large") << large;
        const QByteArray whole = manageTestAccount(QStringLiteral("Household"))->archivedData();
        QTest::newRow("cut short") << whole.left(whole.size() / 2);
    }
    void foreignAccountArchivesAreRefused()
    {
        QFETCH(QByteArray, data);
        QString error;
        // A refusal has two parts, a null account and a text in error, so that a caller can tell
        // the user why.
        QVERIFY(!ZVNManageMyAccounts::accountFromArchive(data, &error));
        QVERIFY(!error.isEmpty());
    }

    void draggedRowListsAreReadWithinBounds_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("read");
        QTest::newRow("rows") << ZVNManageMyAccounts::rowsArchive({1, 3}) << QList<int>{1, 3} << true;
        // An empty list is a valid answer and differs from a failed read. That is why the reader
        // gives back an optional: a list without rows here, no list at all in the rows below.
        QTest::newRow("no rows") << ZVNManageMyAccounts::rowsArchive({}) << QList<int>{} << true;
        QTest::newRow("garbage") << QByteArrayLiteral("1,3") << QList<int>{} << false;
        QTest::newRow("an account") << manageTestAccount(QStringLiteral("A"))->archivedData() << QList<int>{}
                                    << false;
        // The text "1" is not turned into the number 1; the entries must be numbers in the archive
        // already.
        QTest::newRow("texts") << KeyedArchiver::archivedDataWithRootObject(
                                      ArchiveValue(ArchiveArray::make({ArchiveValue(QStringLiteral("1"))})))
                               << QList<int>{} << false;
        // One negative entry makes the whole list invalid. This is stricter than moveRows, which
        // passes over row numbers it cannot use.
        QTest::newRow("negative") << KeyedArchiver::archivedDataWithRootObject(
                                         ArchiveValue(ArchiveArray::make({ArchiveValue(int64_t(-2))})))
                                  << QList<int>{} << false;
        // Three levels are far from the 40 used above for accounts. The list is refused although
        // its outside is an array, because its entry is another array and not a number.
        QTest::newRow("nested") << manageTestNested(3) << QList<int>{} << false;
    }
    void draggedRowListsAreReadWithinBounds()
    {
        QFETCH(QByteArray, data);
        QFETCH(QList<int>, rows);
        QFETCH(bool, read);
        QString error;
        const std::optional<QList<int>> got = ZVNManageMyAccounts::rowsFromArchive(data, &error);
        // Comparing this first keeps the next step valid: a failed QCOMPARE leaves the test, so
        // the list is read just when there is one.
        QCOMPARE(got.has_value(), read);
        if (read)
            QCOMPARE(*got, rows);
        else
            QVERIFY(!error.isEmpty());
    }

    void besideTheFields()
    {
        const QStringList& currencies = ZVNManageMyAccounts::myCurrencies();
        QVERIFY(currencies.size() > 100);
        // CHF and EUR lead the list, ahead of the others. CHF must still occur once, so it may not
        // turn up again at its place further down.
        QCOMPARE(currencies.mid(0, 2), QStringList({QStringLiteral("CHF"), QStringLiteral("EUR")}));
        QVERIFY(currencies.contains(QStringLiteral("USD")));
        QCOMPARE(currencies.count(QStringLiteral("CHF")), 1);
        // A known code is kept; an unknown one and an empty one both become CHF, so the popup has
        // an entry to select.
        QCOMPARE(ZVNManageMyAccounts::currencyForPopup(QStringLiteral("EUR")), QStringLiteral("EUR"));
        QCOMPARE(ZVNManageMyAccounts::currencyForPopup(QStringLiteral("XYZ")), QStringLiteral("CHF"));
        QCOMPARE(ZVNManageMyAccounts::currencyForPopup(QString()), QStringLiteral("CHF"));

        // Towns: one town fills an empty field; a typed town of the code stays; another gives way.
        QCOMPARE(ZVNManageMyAccounts::townForZip(QStringLiteral("3011"), QString()), QStringLiteral("Bern"));
        // Code 1008 covers more than one town. A typed town that belongs to it is kept even though
        // it is not the one offered by default; "Bern" does not belong to it and is replaced by
        // "Prilly".
        QCOMPARE(ZVNManageMyAccounts::townForZip(QStringLiteral("1008"), QStringLiteral("Jouxtens-Mézery")),
                 QStringLiteral("Jouxtens-Mézery"));
        QCOMPARE(ZVNManageMyAccounts::townForZip(QStringLiteral("1008"), QStringLiteral("Bern")),
                 QStringLiteral("Prilly"));
        // A code without any town gives an empty answer even when a town was typed, so a caller
        // must not take the answer as a new field value without looking at it.
        QVERIFY(ZVNManageMyAccounts::townForZip(QStringLiteral("0001"), QStringLiteral("Bern")).isEmpty());
        QVERIFY(ZVNManageMyAccounts::townsForZip(QStringLiteral("1000")).size() >= 2);

        // Help: the interface's own text, any other connecting bank's, or none.
        QVERIFY(ZVNManageMyAccounts::helpResourceFor(nullptr).endsWith(
            QStringLiteral("/Help-Not_Supported.html")));
        const auto postal = manageTestAccount(QStringLiteral("Post"), QStringLiteral("9000"),
                                              QStringLiteral("CH9009000000250098767"));
        // The test account comes without a connection interface, so this has to run before the
        // short name and the help are asked for.
        postal->setupConnectionInterfaceIdentifier();
        QCOMPARE(postal->shortNameOfConnectionInterfaceIDIfImplemented(), QStringLiteral("PF"));
        QVERIFY(ZVNManageMyAccounts::helpResourceFor(postal.get()).endsWith(QStringLiteral("/Help-PF.html")));
        QVERIFY(ZVNManageMyAccounts::helpTextFor(postal.get()).contains(QStringLiteral("PostFinance")));
        // The language is looked up anew at each call, so changing the variable is enough to
        // change the folder of the help text. It is set to "en" again afterwards, because the
        // environment belongs to the whole process and later tests read it too.
        qputenv("ZOLVAN_LANGUAGE", "de");
        QVERIFY(ZVNManageMyAccounts::helpResourceFor(postal.get()).contains(QStringLiteral("/de/")));
        qputenv("ZOLVAN_LANGUAGE", "it");
        QVERIFY(ZVNManageMyAccounts::helpResourceFor(postal.get()).contains(QStringLiteral("/it/")));
        qputenv("ZOLVAN_LANGUAGE", "en");
        const auto raiffeisen = manageTestAccount(QStringLiteral("Raif"), QStringLiteral("80808"),
                                                  QStringLiteral("CH9380808002345678901"));
        raiffeisen->setupConnectionInterfaceIdentifier();
        const QString interface = raiffeisen->shortNameOfConnectionInterfaceIDIfImplemented();
        // "PF", "UBS" and "ZKB" are left out here, and so is an account without an interface. Any
        // other interface has to lead to the common text.
        if (!interface.isEmpty() && interface != QLatin1String("PF") && interface != QLatin1String("UBS") &&
            interface != QLatin1String("ZKB"))
            QVERIFY(ZVNManageMyAccounts::helpResourceFor(raiffeisen.get())
                        .endsWith(QStringLiteral("/Help-ELSE.html")));
    }

    // A bank account typed with its IBAN only takes a Swiss IBAN as its number; a foreign one is not a
    // number the account's Swiss bank would know, and the alert still asks for it.
    void bankAccountWithIbanOnlyTakesItAsItsNumber_data()
    {
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("fault");
        // The number is expected in groups of four: the 21 characters of a Swiss IBAN make five
        // groups and a single last one. It is compared as text, so the blanks count.
        QTest::newRow("Swiss IBAN") << "CH5604835012345678009" << "CH56 0483 5012 3456 7800 9" << false;
        QTest::newRow("German IBAN") << "DE89370400440532013000" << "" << true;
    }
    void bankAccountWithIbanOnlyTakesItAsItsNumber()
    {
        QFETCH(QString, iban);
        QFETCH(QString, number);
        QFETCH(bool, fault);
        ZVNDocument document;
        manageTestFill(document.zvnData(), {"Household"});
        ZVNManageMyAccounts editor(document.zvnData());
        // The editor's own account is changed here, not the binder's, because check() looks at the
        // editor's accounts. The binder was filled with one account, so the first is the one
        // meant.
        const std::shared_ptr<MyAccount> account = editor.tempMyAccounts().first();
        account->setMyAccount(QStringLiteral("")); // as the field typed empty leaves it
        account->setMyIBAN(iban);
        // check() does more than report: for a Swiss IBAN it also writes the missing account
        // number. The number is therefore compared after this call, having been emptied before it.
        const ZVNManageMyAccounts::Fault found = editor.check();
        QCOMPARE(found.isFault(), fault);
        if (fault)
            QCOMPARE(found.field, ZVNManageMyAccounts::Field::Account);
        QCOMPARE(account->myAccount(), number);
    }

    // The "96" alert names every incomplete account on its own line between the two texts.
    void incompleteAccountsAlert()
    {
        ZVNDocument document;
        manageTestFill(document.zvnData(), {"Household", "Business", "Savings"});
        // Placeholder texts show whether the call writes to them. With complete accounts it
        // answers false and leaves both alone, so a caller may use them just after true.
        QString message = QStringLiteral("untouched");
        QString title = QStringLiteral("untouched");
        QVERIFY(!ZVNManageMyAccounts::areSomeMyAccountsUncompleted(document.zvnData(), &message, &title));
        QCOMPARE(message, QStringLiteral("untouched"));
        // The binder's accounts are changed directly, since the check reads the binder and needs
        // no editor. One account loses its address and the other its contract number, which shows
        // that either gap alone is enough.
        document.zvnData().myAccountWithName(QStringLiteral("Household"))->setMyAdress(QStringLiteral(""));
        document.zvnData()
            .myAccountWithName(QStringLiteral("Savings"))
            ->setMyTelebankingContract(QStringLiteral(""));
        QVERIFY(ZVNManageMyAccounts::areSomeMyAccountsUncompleted(document.zvnData(), &message, &title));
        QCOMPARE(title, localizedAlertString(QStringLiteral("96a")));
        // The names come in the binder's order, with Business left out as complete. An empty line
        // separates them from the text before and the text after.
        QCOMPARE(message, localizedAlertString(QStringLiteral("96b")) +
                              QStringLiteral("\n\nHousehold\nSavings\n\n") +
                              localizedAlertString(QStringLiteral("96c")));
    }

    // OK hands the accounts over: the registry forgets the renamed and the deleted accounts at once and
    // knows the new names; another binder's account of the same name stays.
    void registryDropsRenamedAndDeletedRowsAtOnce()
    {
        ZVNDocument document;
        ZVNData& data = document.zvnData();
        manageTestFill(data, {"Household", "Business", "Savings"});
        // The test accounts share one default IBAN. Two of them get another here, so that the
        // three accounts of this binder differ in more than their names.
        data.myAccountWithName(QStringLiteral("Business"))
            ->setMyIBAN(QStringLiteral("CH4700230000123456789"));
        data.myAccountWithName(QStringLiteral("Savings"))->setMyIBAN(QStringLiteral("CH9300762011623852957"));
        ZVNSharedMyAccountsManager& registry = ZVNSharedMyAccountsManager::sharedMyAccountsManager();
        // The registry is a single object for the whole process, so it is emptied before rows are
        // counted.
        registry.setSharedMyAccounts({});
        // Rows are filed under the binder name that is current when they are added, so the name
        // has to be set before the accounts go in. First comes "Savings" of "Other", then the
        // three accounts of "Family": 1 + 3 = 4, with two of them called "Savings".
        registry.setCurrentBinderName(QStringLiteral("Other"));
        registry.addMyAccount(*manageTestAccount(QStringLiteral("Savings")));
        registry.setCurrentBinderName(QStringLiteral("Family"));
        registry.addMyAccounts(data.allMyAccounts());
        QCOMPARE(registry.sharedMyAccounts().size(), 4);

        ZVNManageMyAccounts editor(data);
        // Renaming and deleting happen in the editor; applyTo then carries them to the binder and
        // the registry. The row to delete is looked up by name, so the test does not depend on row
        // numbers.
        editor.renameAccount(QStringLiteral("Household"), QStringLiteral("Home"));
        editor.deleteRow(editor.rowOfAccountNamed(QStringLiteral("Savings")));
        // Takes the current payments along with the binder, since payments refer to their account
        // by name and a rename concerns them too.
        editor.applyTo(data, document.currentPaymentsArray());

        QStringList rows;
        // Binder and account name are joined into one text, because the name alone would not tell
        // the two "Savings" rows apart. Sorting then makes the comparison independent of the
        // registry's order.
        for (const auto& row : registry.sharedMyAccounts())
            rows << row.value(QStringLiteral("documentName")).toString() + QLatin1Char('/') +
                        row.value(QStringLiteral("myAccountName")).toString();
        rows.sort();
        QCOMPARE(rows, QStringList({QStringLiteral("Family/Business"), QStringLiteral("Family/Home"),
                                    QStringLiteral("Other/Savings")}));
        // The registry outlives this test. Rows or a binder name left behind would turn up in
        // whichever test uses it next.
        registry.setSharedMyAccounts({});
        registry.setCurrentBinderName(QString());
    }
};

ZV_TEST_CLASS(ManageMyAccounts)
#include "tst_ManageMyAccounts.moc"
