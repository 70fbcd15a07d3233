// The statements tab: which entries are listed for an own account (or all accounts), a year and a quarter,
// newest first or not, the marks filter, the summary line and its totals to the cent, the cells by column,
// the marks the user sets (kept in the store's file), and the tab showing the rows and its left pane.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNButtonsBar.h"
#include "mainwindow/ui/ZVNButtonsBarView.h"
#include "mainwindow/ui/ZVNMyAccountsAbstractsView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "panes/ZVNMyAccountsAbstractsVC.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Main and Savings belong to the test binder, the third number to no account of it. Entries booked
// on that one must stay out of every list, also when it is asked for by name.
const QString abstractsTestMain = QStringLiteral("CH9300762011623852957");
const QString abstractsTestSavings = QStringLiteral("CH5604835012345678009");
const QString abstractsTestForeign = QStringLiteral("CH0200762000000000077");

std::shared_ptr<ZVNData> abstractsTestBinder()
{
    auto data = std::make_shared<ZVNData>();
    auto main = MyAccount::create();
    main->setMyAccountName(QStringLiteral("Main"));
    main->setMyClearing(QStringLiteral("762"));
    main->setMyAccount(QStringLiteral("0011-6238.529.57"));
    main->setMyIBAN(abstractsTestMain);
    // Both accounts want downloads, so that flag alone does not explain why "all" later lists
    // Savings only; the difference lies in the banks their clearing numbers lead to.
    main->setWantsDownload(true);
    auto savings = MyAccount::create();
    savings->setMyAccountName(QStringLiteral("Savings"));
    savings->setMyClearing(QStringLiteral("4835"));
    savings->setMyAccount(QStringLiteral("12345678009"));
    savings->setMyIBAN(abstractsTestSavings);
    savings->setWantsDownload(true);
    data->allMyAccounts() = {main, savings};
    // The index is built from the list just assigned, so it comes after it. The tests look
    // accounts up by name as well as by IBAN.
    data->indexMyAccounts(data->allMyAccounts());
    return data;
}

ZVNBankEntryPtr abstractsTestEntry(const QString& account, QDate booked, const char* amount,
                                   const char* balance, const QString& text)
{
    // A null amount leaves the record's amount unset, which is different from zero and is used by
    // the test of the absent amount. The value date is a day after the booking, so the two date
    // columns can be told apart: an entry of 1 May shows 02.05.2024 as its value date.
    BankEntryRecord r;
    r.creationDate = booked.startOfDay();
    r.date = booked.startOfDay();
    r.dateValue = booked.addDays(1).startOfDay();
    if (amount)
        r.amount = Decimal::fromString(QString::fromLatin1(amount));
    r.balance = Decimal::fromString(QString::fromLatin1(balance));
    r.currency = QStringLiteral("CHF");
    r.text = text;
    // Every detailed text gets the same long tail, so that it fills several lines. cells_data()
    // spells out the result for "Übertrag" in full, and the two have to be changed together.
    r.detailedText =
        text + QStringLiteral(" Zahlungsreferenz 210000000003139471430009017 vom Konto des Auftraggebers");
    r.account = account;
    r.bank = QStringLiteral("UBS");
    r.fileName = QStringLiteral("s-%1.sta").arg(booked.toString(Qt::ISODate));
    return ZVNBankEntry::bankEntryWithRecord(r);
}

// Two accounts over two quarters of 2024, one entry of 2023 and one of an account of no binder.
void abstractsTestFill(ZVNSharedBankEntries& store)
{
    // Main's 2024 entries add up to a credit of 100.00 and debits of -30.55 and -0.10, hence
    // -30.65 and a difference of 69.35; Savings has 0.30 and -1000.00, hence -999.70. The expected
    // summary lines rest on these sums. No two amounts are equal, which lets the tests name an
    // entry by its amount.
    const ZVNBankEntryPtr entries[] = {
        abstractsTestEntry(abstractsTestMain, QDate(2024, 1, 5), "100.00", "100.00", "Lohn"),
        abstractsTestEntry(abstractsTestMain, QDate(2024, 2, 10), "-30.55", "69.45", "Miete"),
        abstractsTestEntry(abstractsTestMain, QDate(2024, 4, 2), "-0.10", "69.35", "Gebühr"),
        abstractsTestEntry(abstractsTestSavings, QDate(2024, 1, 20), "0.30", "0.30", "Zins"),
        abstractsTestEntry(abstractsTestSavings, QDate(2024, 5, 1), "-1000.00", "-999.70", "Übertrag"),
        abstractsTestEntry(abstractsTestMain, QDate(2023, 12, 28), "7.00", "7.00", "Rückzahlung"),
        abstractsTestEntry(abstractsTestForeign, QDate(2024, 1, 8), "55.00", "55.00", "Fremd"),
    };
    for (const ZVNBankEntryPtr& entry : entries) {
        // Storing and indexing are separate calls, so the fixture makes both for each entry, in
        // this order.
        store.addBankEntry(entry);
        store.indexBankEntry(entry);
    }
}

QStringList abstractsTestAmounts(const ZVNMyAccountsAbstractsVC::EntryList& entries)
{
    // Turns a list into its amounts so that content and order are compared together; an entry
    // without amount shows as "none" instead of being dropped, which keeps the positions right.
    QStringList amounts;
    for (const ZVNBankEntryPtr& entry : entries)
        amounts << (entry->amount() ? entry->amount()->toString() : QStringLiteral("none"));
    return amounts;
}

void abstractsTestFlag(ZVNSharedBankEntries& store, const char* amount)
{
    // Finds the entry by the exact text of its amount, so the argument has to be written as
    // Decimal prints it, with its sign and both decimals. An amount that matches nothing marks
    // nothing and reports nothing.
    for (const ZVNBankEntryPtr& entry : store.allBankEntries())
        if (entry->amount() && entry->amount()->toString() == QLatin1String(amount))
            entry->setFlag(true);
}

} // namespace

// The tests climb from the controller to the window: ZVNMyAccountsAbstractsVC alone for listing,
// sums, cells and marks, then ZVNMyAccountsAbstractsView with its pane, period bar and zip
// question, and last the main window. Up to that last test each one fills a local store, so marks
// set in one are not seen in another; the last one uses the shared store and has to empty it
// again.
class MyAccountsAbstracts : public QObject
{
    Q_OBJECT

    std::shared_ptr<ZVNData> binder_;

private slots:
    // Qt Test runs initTestCase once ahead of all tests, whereas init and cleanup surround each
    // test and, in data-driven ones, each row.
    void initTestCase() { zvtest::isolatedRoot(); }
    void init()
    {
        // A fresh binder per row replaces the one of the row before. The provider that pointed to
        // the old binder has already been removed by cleanup() at this moment, so nothing refers
        // to it when it is freed.
        binder_ = abstractsTestBinder();
        const ZVNData* data = binder_.get();
        // The provider holds a plain pointer and does not keep the binder alive. It stays valid
        // because binder_ owns the binder until the next init(), after cleanup() has taken the
        // provider away.
        ZVNSharedBankEntries::setCurrentDataProvider([data] { return data; });
    }
    void cleanup() { ZVNSharedBankEntries::setCurrentDataProvider({}); }

    void listing_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("quarter");
        QTest::addColumn<bool>("inverted");
        // The number is the marks filter: 0 lists unmarked entries, 1 all of them, 2 marked ones.
        // It counts only when marksShown is true.
        QTest::addColumn<int>("marks");
        QTest::addColumn<bool>("marksShown");
        QTest::addColumn<QStringList>("amounts");
        const QString all = QStringLiteral("all");
        QTest::newRow("one account, one quarter, newest first")
            << "Main"
            << "2024"
            << "Q1" << true << 1 << true << QStringList{"-30.55", "100.00"};
        QTest::newRow("oldest first") << "Main"
                                      << "2024"
                                      << "Q1" << false << 1 << true << QStringList{"100.00", "-30.55"};
        // The account is given by its IBAN instead of its name and has to lead to the same kind of
        // list; Savings has a single entry in the second quarter, that of 1 May.
        QTest::newRow("account named by its IBAN") << abstractsTestSavings << "2024"
                                                   << "Q2" << true << 1 << true << QStringList{"-1000.00"};
        // Three entries of 2024, newest first. Main's 7.00 of 28 December 2023 is absent, so the
        // year is checked even when no quarter is given.
        QTest::newRow("whole year") << "Main"
                                    << "2024" << all << true << 1 << true
                                    << QStringList{"-0.10", "-30.55", "100.00"};
        // The word for every year may arrive as the user sees it, localized, and not only as
        // "all". Oldest first, the list then begins with the 7.00 of 2023.
        QTest::newRow("every year, localized")
            << "Main" << localizedMiscString(QStringLiteral("everything")) << all << false << 1 << true
            << QStringList{"7.00", "100.00", "-30.55", "-0.10"};
        // "all" gathers the accounts connected to a bank: Savings, not Main (no connection at its bank).
        QTest::newRow("all accounts of one quarter") << all << "2024"
                                                     << "Q1" << false << 1 << true << QStringList{"0.30"};
        // The store does hold an entry of January 2024 for this number, so the empty list comes
        // from the binder not knowing the account.
        QTest::newRow("no own account of this binder")
            << abstractsTestForeign << "2024" << all << true << 1 << true << QStringList{};
        QTest::newRow("unknown name") << "Nobody" << all << all << true << 1 << true << QStringList{};
        QTest::newRow("year without entries") << "Main"
                                              << "2022" << all << true << 1 << true << QStringList{};
        QTest::newRow("marked only") << "Main"
                                     << "2024" << all << true << 2 << true << QStringList{"-30.55"};
        QTest::newRow("unmarked only")
            << "Main"
            << "2024" << all << true << 0 << true << QStringList{"-0.10", "100.00"};
        // Filter 2 would leave -30.55 alone, as in the row for marked entries; with the filter
        // hidden its value must be ignored and all three entries appear.
        QTest::newRow("marks filter hidden: all")
            << "Main"
            << "2024" << all << true << 2 << false << QStringList{"-0.10", "-30.55", "100.00"};
    }
    void listing()
    {
        QFETCH(QString, account);
        QFETCH(QString, year);
        QFETCH(QString, quarter);
        QFETCH(bool, inverted);
        QFETCH(int, marks);
        QFETCH(bool, marksShown);
        QFETCH(QStringList, amounts);
        ZVNSharedBankEntries store;
        abstractsTestFill(store);
        // Marks one of Main's entries in every row, whether the row filters or not: the rows with
        // filter 0 and 2 split the list at this entry, and those with filter 1 show that a mark
        // does not remove it.
        abstractsTestFlag(store, "-30.55");
        ZVNMyAccountsAbstractsVC vc(store, binder_.get());
        // Order and filter are set before the list is asked for, so that one call to display
        // builds the result that is compared.
        vc.setWantsListInverted(inverted);
        vc.setMarkFilter(marks, marksShown);
        vc.displayEntriesForMyAccountYearQuarter(account, year, quarter);
        QCOMPARE(abstractsTestAmounts(vc.entriesDatasource()), amounts);
    }

    // The summary counts and totals the selected rows, else every listed one; debits keep their sign.
    void summaryLine_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("quarter");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("line");
        // No row here sets the order, and "one selected" relies on the list being newest first by
        // default: row 0 of the first quarter is the -30.55 of February, not the 100.00 of
        // January.
        QTest::newRow("several listed")
            << "Main"
            << "Q1" << QList<int>{} << "2 entries, Credit 100.00, Debit -30.55, Difference 69.45";
        QTest::newRow("one listed") << "Main"
                                    << "Q2" << QList<int>{}
                                    << "1 entry, Credit 0.00, Debit -0.10, Difference -0.10";
        // An empty list still yields a complete line, with "No entry" in place of a number and
        // 0.00 for the three sums. One entry is written in the singular, as in the row above.
        QTest::newRow("none listed") << "Main"
                                     << "Q3" << QList<int>{}
                                     << "No entry, Credit 0.00, Debit 0.00, Difference 0.00";
        QTest::newRow("one selected")
            << "Main"
            << "Q1" << QList<int>{0} << "1 entry selected, Credit 0.00, Debit -30.55, Difference -30.55";
        // Three entries are listed, so row 9 does not exist and is left out of the count as well
        // as the sums. Rows 0 and 1 are -0.10 and -30.55, together -30.65.
        QTest::newRow("several selected, out-of-range row ignored")
            << "Main"
            << "all" << QList<int>{0, 1, 9}
            << "2 entries selected, Credit 0.00, Debit -30.65, Difference -30.65";
        QTest::newRow("to the cent") << "Main"
                                     << "all" << QList<int>{}
                                     << "3 entries, Credit 100.00, Debit -30.65, Difference 69.35";
        // Lists Savings alone, as "all" does in listing_data(): 0.30 less 1000.00 is -999.70.
        // Thousands are set apart by an apostrophe, and the minus sign stays in front.
        QTest::newRow("with thousands")
            << "all"
            << "all" << QList<int>{} << "2 entries, Credit 0.30, Debit -1'000.00, Difference -999.70";
    }
    void summaryLine()
    {
        QFETCH(QString, account);
        QFETCH(QString, quarter);
        QFETCH(QList<int>, selected);
        QFETCH(QString, line);
        ZVNSharedBankEntries store;
        abstractsTestFill(store);
        ZVNMyAccountsAbstractsVC vc(store, binder_.get());
        // The rows to select are positions in the displayed list, so the list has to be built
        // first.
        vc.displayEntriesForMyAccountYearQuarter(account, QStringLiteral("2024"), quarter);
        vc.setSelectedRows(selected);
        QCOMPARE(vc.displayEntriesCount(), line);
    }

    // An entry without amount counts as zero; credits are every amount not below zero.
    void summaryOfAbsentAmount()
    {
        // The first entry has no amount at all. It still counts in "2 entries" but adds nothing to
        // any sum, and the credit of 0.05 is the second entry's alone.
        const ZVNMyAccountsAbstractsVC::EntryList entries{
            abstractsTestEntry(abstractsTestMain, QDate(2024, 1, 1), nullptr, "0", "Ohne Betrag"),
            abstractsTestEntry(abstractsTestMain, QDate(2024, 1, 2), "0.05", "0.05", "Zins")};
        // The second argument says whether the entries are a selection; with false the line leaves
        // out the word "selected".
        QCOMPARE(ZVNMyAccountsAbstractsVC::summaryLineForEntries(entries, false),
                 QStringLiteral("2 entries, Credit 0.05, Debit 0.00, Difference 0.05"));
    }

    void cells_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("oneLine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("red");
        // Must equal what abstractsTestEntry() builds from "Übertrag", as cells() creates its
        // entry with that helper.
        const QString detailed = QStringLiteral(
            "Übertrag Zahlungsreferenz 210000000003139471430009017 vom Konto des Auftraggebers");
        QTest::newRow("booking date") << "date" << false << true << "01.05.2024" << false << false;
        // A mark adds a second line with a circle to the booking date and turns the cell red. The
        // next row has the same mark on the value date and stays black on one line, so the mark
        // belongs to the booking date's column only.
        QTest::newRow("marked booking date")
            << "date" << true << true << "01.05.2024\n\u25CB" << false << true;
        QTest::newRow("value date") << "dateValue" << true << true << "02.05.2024" << false << false;
        // Amounts and balances are aligned to the right, and red when negative. Here red comes
        // from the sign, whereas in the marked date it comes from the mark.
        QTest::newRow("debit amount") << "amount" << false << true << "-1'000.00" << true << true;
        QTest::newRow("negative balance") << "balance" << false << true << "-999.70" << true << true;
        QTest::newRow("one-line text") << "text" << false << true << "Übertrag" << false << false;
        // The expected text is made by the function that splits the text, so this row proves that
        // the cell uses that split, not how the lines are broken.
        QTest::newRow("several-line text")
            << "text" << false << false << ZVNBankEntry::splittedDetailedText(detailed) << false << false;
        // An identifier without a format of its own is read from the entry's attribute of that
        // name. In the next row the attribute holds a date instead of text, and the cell stays
        // empty.
        QTest::newRow("other text attribute") << "currency" << false << true << "CHF" << false << false;
        QTest::newRow("attribute that is no text")
            << "dateOfExtract" << false << true << "" << false << false;
    }
    void cells()
    {
        QFETCH(QString, identifier);
        QFETCH(bool, marked);
        QFETCH(bool, oneLine);
        QFETCH(QString, text);
        QFETCH(bool, right);
        QFETCH(bool, red);
        auto entry = abstractsTestEntry(abstractsTestSavings, QDate(2024, 5, 1), "-1000.00", "-999.70",
                                        QStringLiteral("Übertrag"));
        // Sets the date that the last row asks for, so that its empty cell results from the
        // attribute not being text and not from a missing value.
        entry->setDateOfExtract(QDate(2024, 5, 2).startOfDay());
        entry->setFlag(marked);
        const auto cell = ZVNMyAccountsAbstractsVC::cellForIdentifierEntry(identifier, *entry, oneLine);
        QCOMPARE(cell.text, text);
        QCOMPARE(cell.rightAligned, right);
        QCOMPARE(cell.red, red);
    }

    // Marks go on the selected entries only, the filtered list follows, and the store's file keeps them.
    void marksAreSetAndSaved()
    {
        QTemporaryDir folder;
        ZVNSharedBankEntries store;
        // The path goes to a temporary folder and is set before any mark is made, since marking
        // writes the store's file.
        store.setPath(folder.filePath(QStringLiteral("SharedBankEntries")));
        abstractsTestFill(store);
        ZVNMyAccountsAbstractsVC vc(store, binder_.get());
        vc.setMarkFilter(ZVNMyAccountsAbstractsVC::unmarkedOnly, true);
        vc.displayEntriesForMyAccountYearQuarter(QStringLiteral("Main"), QStringLiteral("2024"),
                                                 QStringLiteral("all"));
        QCOMPARE(abstractsTestAmounts(vc.entriesDatasource()), (QStringList{"-0.10", "-30.55", "100.00"}));
        QVERIFY(!vc.flagSelectedEntries(true)); // nothing selected: nothing marked
        // Row 1 of the list just compared is -30.55, the entry expected in the file further down.
        vc.setSelectedRows({1});
        QVERIFY(vc.flagSelectedEntries(true));
        QCOMPARE(abstractsTestAmounts(vc.entriesDatasource()), (QStringList{"-0.10", "100.00"}));
        // Once the marked entry leaves the filtered list the rows below it move up: position 1 is
        // now 100.00. Keeping the old selection would put the next mark on the wrong entry, so it
        // has to be cleared.
        QVERIFY(vc.selectedRows().isEmpty());

        // The file is read into a second store without any call to save in this test. Finding the
        // mark there proves that flagSelectedEntries() wrote it, and that only the selected entry
        // carries it.
        auto reread = ZVNSharedBankEntries::loadedBankEntries(store.path());
        QVERIFY(reread);
        QStringList marked;
        for (const ZVNBankEntryPtr& entry : reread->allBankEntries())
            if (entry->flag())
                marked << entry->amount()->toString();
        QCOMPARE(marked, QStringList{"-30.55"});

        // The opposite way: under the filter for marked entries the list holds one entry, and
        // removing its mark has to empty the list at once.
        vc.setMarkFilter(ZVNMyAccountsAbstractsVC::markedOnly, true);
        vc.displayEntriesForMyAccountYearQuarter(QStringLiteral("Main"), QStringLiteral("2024"),
                                                 QStringLiteral("all"));
        vc.setSelectedRows({0});
        QVERIFY(vc.flagSelectedEntries(false));
        QVERIFY(vc.entriesDatasource().isEmpty());
    }

    // Several-line rows are as high as their text, at least two lines; one-line rows leave room for the mark.
    void rowHeights()
    {
        ZVNSharedBankEntries store;
        abstractsTestFill(store);
        ZVNMyAccountsAbstractsVC vc(store, binder_.get());
        vc.displayEntriesForMyAccountYearQuarter(QStringLiteral("Main"), QStringLiteral("2024"),
                                                 QStringLiteral("Q1"));
        // One line per row is the default, and its height is fixed at 40, the same as two lines of
        // 20.
        QCOMPARE(vc.heightOfRow(0), 40);
        vc.setHasOneLine(false);
        QCOMPARE(vc.heightOfRow(0), int(vc.entriesDatasource().at(0)->numberOfTextLines()) * 20);
        // More than 40 means at least three lines of text, so the height compared above is the
        // text's own and not the lower limit of two lines.
        QVERIFY(vc.heightOfRow(0) > 40);
    }

    // The tab lists the rows of the chosen account and period, with its pane of accounts and the summary.
    void tabShowsTheRows()
    {
        ZVNSharedBankEntries store;
        abstractsTestFill(store);
        // Declared before the view, so the view is destroyed first and leaves the splitter by
        // itself. In the opposite order the splitter would delete a child widget that lives on the
        // stack.
        QSplitter window;
        window.resize(1200, 420);
        ZVNMyAccountsAbstractsView view(&store);
        window.addWidget(view.drawer());
        window.addWidget(&view);
        window.setSizes({300, 900});
        view.setData(binder_);
        view.setYearQuarter(QStringLiteral("2024"), QStringLiteral("all"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto* accounts = view.drawer()->findChild<QListWidget*>(QStringLiteral("abstractsAccounts"));
        QVERIFY(accounts);
        // One row for all accounts, then one for each account of the binder in its order; the row
        // numbers used below depend on this.
        QCOMPARE(accounts->count(), 3);
        // The IBAN appears in groups of four characters, while the store and the binder keep it
        // without spaces.
        QVERIFY(accounts->item(1)->text().contains(QStringLiteral("CH93 0076 2011 6238 5295 7")));
        // Each account's row shows the balance of its latest entry, here the one after the
        // transfer of 1 May.
        QVERIFY(accounts->item(2)->text().contains(QStringLiteral("-999.70")));
        QTableView* table = view.entriesTableView();
        QCOMPARE(table->model()->rowCount(), 2); // all accounts connected to a bank: Savings
        accounts->setCurrentRow(1);              // Main
        QCOMPARE(table->model()->rowCount(), 3);
        QCOMPARE(view.summaryField()->text(),
                 QStringLiteral("3 entries, Credit 100.00, Debit -30.65, Difference 69.35"));

        accounts->setCurrentRow(2); // Savings
        QCOMPARE(table->model()->rowCount(), 2);
        // Column 3 holds the amount and column 0 the booking date. Row 0 is the newest entry, so
        // both cells belong to the transfer of 1 May.
        QCOMPARE(table->model()->index(0, 3).data().toString(), QStringLiteral("-1'000.00"));
        QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("01.05.2024"));
        // Row 1 is the interest of 20 January, the 0.30 that the summary then counts alone. It
        // stays selected for the mark set next.
        table->selectRow(1);
        QCOMPARE(view.summaryField()->text(),
                 QStringLiteral("1 entry selected, Credit 0.30, Debit 0.00, Difference 0.30"));

        // Marked from the context menu, then listed alone by the marks filter.
        table->findChild<QAction*>(QStringLiteral("flagEntryYESAction"))->trigger();
        QVERIFY(view.findChild<QToolButton*>(QStringLiteral("abstractsMarks2")));
        view.findChild<QToolButton*>(QStringLiteral("abstractsMarks2"))->click();
        QCOMPARE(table->model()->rowCount(), 1);
        // The remaining row is the one selected before, its date followed by the circle on a
        // second line.
        QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("20.01.2024\n\u25CB"));
        // Back to all entries, whether marked or not, so that the rows selected for the picture
        // below exist.
        view.findChild<QToolButton*>(QStringLiteral("abstractsMarks1"))->click();

        // Pictures are saved only when this variable names a folder. The block checks nothing, and
        // the final checks below hold whether it ran or not.
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            accounts->setCurrentRow(1);
            table->selectRow(1);
            table->findChild<QAction*>(QStringLiteral("flagEntryYESAction"))->trigger();
            table->selectRow(2);
            QTest::qWait(100);
            window.grab().save(QDir(folder).filePath(QStringLiteral("statements-tab.png")));
        }

        // A binder closed: nothing is listed.
        view.setData(nullptr);
        // Without a binder no account is known, so even the list of all accounts is empty. The
        // pane keeps its first row, the one that stands for all accounts.
        QCOMPARE(table->model()->rowCount(), 0);
        QCOMPARE(accounts->count(), 1);
    }

    // The period is chosen on the drawn year and quarter bar ("abstracts"): the store's years, oldest first,
    // the year shown selected; a press on a quarter lists it and tells the window in canonical values.
    void periodBarChoosesTheQuarter()
    {
        ZVNSharedBankEntries store;
        abstractsTestFill(store);
        ZVNMyAccountsAbstractsView view(&store);
        view.resize(1000, 400);
        view.setData(binder_);
        view.setYearQuarter(QStringLiteral("2024"), QStringLiteral("all"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        ZVNButtonsBarView* bar = view.periodBar();
        QVERIFY(bar);
        QCOMPARE(bar->bar().name(), QStringLiteral("abstracts"));
        QVERIFY(bar->bar().years().contains(QStringLiteral("2024")));
        QCOMPARE(bar->bar().selectedYear(), QStringLiteral("2024"));
        // Attached after the period was set by code, so the count of 1 below belongs to the mouse
        // press alone.
        QSignalSpy chosen(&view, &ZVNMyAccountsAbstractsView::periodChosen);
        int q1 = -1;
        // The quarter is recognised by its canonical value, as the titles on the bar can be
        // localized; the type is tested first because years and other items share the same list.
        for (const ZVNButtonsBar::Item& item : bar->bar().buttons())
            if (item.type == QLatin1String("quarter") &&
                bar->bar().quarterForQuarterTitle(item.title) == u"Q1")
                q1 = item.index;
        // -1 would mean that no such item was found, and clicking its centre would then test
        // nothing.
        QVERIFY(q1 > 0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->centreOfItem(q1));
        QCOMPARE(chosen.size(), 1);
        // The signal carries "2024" and "Q1", not the titles drawn on the bar, so the window can
        // keep the values in any language.
        QCOMPARE(chosen.first(), (QVariantList{"2024", "Q1"}));
        QCOMPARE(view.shownQuarter(), QStringLiteral("Q1"));
        // The window's state shown again keeps the bar on it.
        view.showInterfaceState(view.shownAccount(), QStringLiteral("2024"), QStringLiteral("Q3"), 1);
        QCOMPARE(bar->bar().selectedQuarter(), QStringLiteral("Q3"));
    }

    // The selected entries with their statement files go into the archive only once the user confirms:
    // its second button writes nothing, the first writes it.
    void zipOfTheSelectionIsConfirmedFirst()
    {
        ZVNSharedBankEntries store;
        abstractsTestFill(store);
        ZVNMyAccountsAbstractsView view(&store);
        view.resize(1000, 400);
        view.setData(binder_);
        view.setYearQuarter(QStringLiteral("2024"), QStringLiteral("all"));
        QTemporaryDir folder;
        // Sends the archive into the temporary folder, where the test can tell from the file alone
        // whether something was written.
        view.setZipFolder(folder.path());
        QStringList told;
        view.setAlertHandler([&told](const QString& message) { told << message; });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.entriesTableView()->selectRow(0);
        auto* zipAction = view.findChild<QAction*>(QStringLiteral("saveSelectedBankEntriesAction"));
        QVERIFY(zipAction);
        const QString zip = QDir(folder.path()).filePath(QStringLiteral("CAMT_053.zip"));
        // Refusing comes first on purpose. Each round begins by checking that no archive exists,
        // and after the confirming round there is one, so the two cannot be swapped.
        for (const int button : {1, 0}) {
            zipAction->trigger();
            // The question does not block: trigger() returns while the box is open, and the test
            // finds it by its object name among the window's children.
            auto* ask = view.window()->findChild<QMessageBox*>(QStringLiteral("statementsZipConfirmation"));
            QVERIFY(ask);
            QTRY_VERIFY(ask->isVisible());
            QCOMPARE(ask->text(), localizedAlertString(QStringLiteral("561a")));
            QCOMPARE(ask->informativeText(), localizedAlertString(QStringLiteral("561b")));
            QCOMPARE(ask->buttons().size(), 2);
            // Checked while the question is still unanswered, so asking alone must not create the
            // file.
            QVERIFY(!QFile::exists(zip));
            // A QPointer becomes null once its object is deleted. Waiting for that below makes
            // sure that the next round finds its own box and not the one just closed.
            QPointer<QMessageBox> open(ask);
            const QString title =
                localizedAlertString(button == 0 ? QStringLiteral("561c") : QStringLiteral("561d"));
            // The buttons are told apart by their localized text, 561c confirming and 561d
            // refusing, so the test does not rely on their position in the box.
            for (QAbstractButton* b : ask->buttons())
                if (b->text() == title)
                    b->click();
            QTRY_VERIFY(!open);
            QCOMPARE(QFile::exists(zip), button == 0);
        }
    }

    // The main window's statements tab lists the binder's statements from the shared store once shown.
    void windowShowsTheStatementsTab()
    {
        QTemporaryDir folder;
        ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
        ZVNSharedBankEntries& shared = ZVNSharedBankEntries::sharedBankEntries();
        // The shared store belongs to the whole process. Saving is switched off before it is
        // filled, so that neither the test entries nor the emptied store at the end are written to
        // its file.
        shared.setSkipSaving(true);
        abstractsTestFill(shared);
        auto document = std::make_unique<ZVNDocument>();
        document->setFileURL(folder.filePath(QStringLiteral("Household.ZVda")));
        document->setZvnData(binder_);
        document->makeWindowControllers();
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNWindowController& controller = *window->controller();
        // The controller gets a plain pointer and does not own the document, which therefore has
        // to outlive the window.
        controller.setDocument(document.get());
        window->resize(1440, 860);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* view = qobject_cast<ZVNMyAccountsAbstractsView*>(controller.myAccsAbstractsVC());
        QVERIFY(view);
        // The statements are the third tab, index 2. The view is looked at only after this, since
        // it lists the entries once it is shown.
        controller.tabActions().at(2)->trigger();
        QVERIFY(view->isVisible());
        // The two entries of Savings, as the tab starts with all accounts; choosing row 1, Main,
        // then gives the three of 2024 without any period being set here.
        QCOMPARE(view->entriesTableView()->model()->rowCount(), 2);
        view->drawer()->findChild<QListWidget*>(QStringLiteral("abstractsAccounts"))->setCurrentRow(1);
        QCOMPARE(view->entriesTableView()->model()->rowCount(), 3);
        const QString shots = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            view->entriesTableView()->selectRow(1);
            QTest::qWait(150);
            window->grab().save(QDir(shots).filePath(QStringLiteral("statements-window.png")));
        }
        // The window goes first, because its controller still points to the document. Emptying the
        // shared store follows when no view lists it any more, and saving is switched on again
        // last.
        window.reset();
        document.reset();
        shared.resetAllBankEntries();
        shared.setSkipSaving(false);
    }
};

ZV_TEST_CLASS(MyAccountsAbstracts)
#include "tst_MyAccountsAbstracts.moc"
