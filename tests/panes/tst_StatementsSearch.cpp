// The statements search: amounts typed the Swiss way, a text that is also a date, amounts of both signs,
// stepping through the results with the position text, and results rebuilt when the list changes.
#include "TestMain.h"
#include "database/ZVNBankEntry.h"
#include "panes/ZVNStatementsSearch.h"

#include <QTest>

namespace {

// Runs ZVNStatementsSearch over four made-up bank entries and compares what it reports: the amount
// read from a typed text, the rows found, the current row and the position text. The search tests
// load a fresh list first and type a text afterwards. The builder here puts the value day two days
// after the booking day and ends the detailed text in " Zahlung"; the date and text cases rely on
// both.
ZVNBankEntryPtr searchTestEntry(QDate booked, const char* amount, const char* balance, const QString& text)
{
    BankEntryRecord r;
    r.creationDate = booked.startOfDay();
    r.date = booked.startOfDay();
    r.dateValue = booked.addDays(2).startOfDay();
    r.amount = Decimal::fromString(QString::fromLatin1(amount));
    r.balance = Decimal::fromString(QString::fromLatin1(balance));
    r.text = text;
    r.detailedText = text + QStringLiteral(" Zahlung");
    return ZVNBankEntry::bankEntryWithRecord(r);
}

// The dates lie in the current year because "14.3" is typed without one. The last balance breaks
// the running balance on purpose of the cases: 12.34 equals the debit in row 2, so one typed
// amount meets an amount and a balance. Expected row numbers are positions in this list, so its
// order matters.
QList<ZVNBankEntryPtr> searchTestList()
{
    const int year = QDate::currentDate().year();
    return {searchTestEntry(QDate(year, 3, 12), "1234.50", "5000.00", "Lohn März"),
            searchTestEntry(QDate(year, 3, 14), "-1234.50", "3765.50", "Miete"),
            searchTestEntry(QDate(year, 4, 1), "-12.34", "3753.16", "Gebühr"),
            searchTestEntry(QDate(year, 4, 2), "-0.05", "12.34", "Rundung")};
}

} // namespace

class StatementsSearch : public QObject
{
    Q_OBJECT

private slots:
    void amountsTypedTheSwissWay_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("amount");
        QTest::newRow("apostrophe and comma") << "1'234,5" << "1234.50";
        // The third decimal is dropped towards zero: -12.345 gives -12.34, where rounding down
        // would give -12.35.
        QTest::newRow("minus, cents cut not rounded") << "-12.345" << "-12.34";
        QTest::newRow("whole francs") << "250" << "250.00";
        QTest::newRow("no digits") << "miete" << "0";
        QTest::newRow("apostrophes alone") << "'''" << "0";
        QTest::newRow("point alone") << "." << "0";
        QTest::newRow("too many digits for an amount") << "99999999999999999999" << "0";
    }
    void amountsTypedTheSwissWay()
    {
        QFETCH(QString, typed);
        QFETCH(QString, amount);
        const Decimal read = ZVNStatementsSearch::decimalNumberWithString(typed);
        // A zero of whatever form becomes "0", so the unreadable inputs need no "0.00" in their
        // rows.
        QCOMPARE(read.isZero() ? QStringLiteral("0") : read.toString(2, Decimal::RoundingMode::Plain), amount);
    }

    // For "14.3", row 1 matches by its booking day and row 0 by its value day, 12 March plus two
    // days.
    void rowsFound_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("positive amount finds both signs") << "1'234,50" << QList<int>{0, 1};
        QTest::newRow("negative amount finds debits only") << "-1234.5" << QList<int>{1};
        QTest::newRow("an amount also finds balances") << "12.34" << QList<int>{2, 3};
        QTest::newRow("text in either text, any case") << "MIETE" << QList<int>{1};
        QTest::newRow("detailed text") << "zahlung" << QList<int>{0, 1, 2, 3};
        // "14.3" is the 14th of March (booked) and, as an amount, 14.30 (none).
        QTest::newRow("a partial date finds booking and value days") << "14.3" << QList<int>{0, 1};
        QTest::newRow("nothing") << "xyz" << QList<int>{};
    }
    void rowsFound()
    {
        QFETCH(QString, typed);
        QFETCH(QList<int>, rows);
        ZVNStatementsSearch search;
        search.setEntries(searchTestList());
        search.setSearchText(typed);
        QCOMPARE(search.foundIndexes(), rows);
    }

    // Typing a text selects nothing, so the position text stays empty until the first result is
    // displayed. The stepping calls return row numbers from 0, while the position text counts from
    // 1: row 3 reads "4 / 4". At either end a further step stays put.
    void steppingStaysWithinTheResults()
    {
        ZVNStatementsSearch search;
        search.setEntries(searchTestList());
        search.setSearchText(QStringLiteral("zahlung"));
        QCOMPARE(search.positionText(), QString());
        QCOMPARE(search.displayFirstFound(), 0);
        QCOMPARE(search.positionText(), QStringLiteral("1 / 4"));
        QCOMPARE(search.previous(), 0);
        QCOMPARE(search.positionText(), QStringLiteral("1 / 4"));
        search.next();
        search.next();
        QCOMPARE(search.next(), 3);
        QCOMPARE(search.next(), 3);
        QCOMPARE(search.positionText(), QStringLiteral("4 / 4"));
        search.clear();
        QCOMPARE(search.foundResultsCount(), 0);
        QCOMPARE(search.next(), -1);
    }

    // A new listing (a mark filter, another account) never leaves results pointing at rows of the old one.
    void resultsFollowTheList()
    {
        ZVNStatementsSearch search;
        auto list = searchTestList();
        search.setEntries(list);
        search.setSearchText(QStringLiteral("rundung"));
        QCOMPARE(search.foundIndexes(), QList<int>{3});
        search.displayFirstFound();
        // Dropping the first entry moves "Rundung" from row 3 to row 2. The search text is not set
        // again, so setEntries itself has to renew both the results and the current row.
        list.removeFirst();
        search.setEntries(list);
        QCOMPARE(search.foundIndexes(), QList<int>{2});
        QCOMPARE(search.currentRow(), 2);
        search.setEntries({});
        QCOMPARE(search.currentRow(), -1);
        QCOMPARE(search.positionText(), QString());
    }
};

ZV_TEST_CLASS(StatementsSearch)
#include "tst_StatementsSearch.moc"
