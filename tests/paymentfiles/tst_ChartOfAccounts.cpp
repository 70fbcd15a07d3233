// The binder's bookkeeping records and its chart of accounts: accounts, entries and their index, the
// manager's archive against its allow-list, the chart's look-ups and proposals, the two list imports (checked
// against an independent split by Python's csv module) and the template in four languages.
#include "TestMain.h"
#include "paymentfiles/accounting/ZVNAccountingManager.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QProcess>
#include <QSet>
#include <QTest>

namespace {

// An account as an earlier edition may have stored it: no "level" key.
class AccountWithoutLevel : public ArchiveObject
{
public:
    // The class name written into the archive is the real account's, so the unarchiver builds a
    // ZVNAccountingAccount from these bytes and accountLevels can read them as one.
    QString archiveClassName() const override { return QStringLiteral("ZVNAccountingAccount"); }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        // Just these two keys are written. The reader then meets an account with no level at all,
        // which differs from one stored with level 0.
        coder.encodeStringForKey(QStringLiteral("Bank"), "name");
        coder.encodeStringForKey(QStringLiteral("1020"), "number");
    }
    bool initWithCoder(KeyedUnarchiver&) override { return true; }
};

// A class no allow-list of the bookkeeping holds.
class ForeignRecord : public ArchiveObject
{
public:
    // managerArchiveRoundTripAndAllowList looks for this name in the error text, so the two must
    // change together.
    QString archiveClassName() const override { return QStringLiteral("MyAccount"); }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        coder.encodeStringForKey(QStringLiteral("x"), "name");
    }
    bool initWithCoder(KeyedUnarchiver&) override { return true; }
};

// Gives one "number, tab, name" line per account in the chart's own sort order, so comparing two
// lists checks the order as well as the contents.
QStringList chartPairs(const ZVNChartOfAccounts& chart)
{
    QStringList pairs;
    for (const auto& account : chart.allAccountsSortedByNumber())
        pairs.append(account->number() + QLatin1Char('\t') + account->name());
    return pairs;
}

// The pairs are written number first, while addAccountWithNameNumber takes the name first, so the
// two are swapped in the loop.
ZVNChartOfAccounts chartOf(std::initializer_list<std::pair<const char*, const char*>> accounts)
{
    ZVNChartOfAccounts chart;
    for (const auto& [number, name] : accounts)
        chart.addAccountWithNameNumber(QString::fromUtf8(name), QString::fromUtf8(number));
    // Accounts added by name and number are not found by the look-ups until the chart is indexed,
    // so a chart handed out without this call would answer null.
    chart.indexAllAccounts();
    return chart;
}

// Amount, date and VAT code are the parts that vary; everything else is the same in each entry, so
// sorting and index checks can turn on nothing else. A null VAT keeps the entry out of the "vat"
// index.
std::shared_ptr<ZVNAccountingEntry> entryWith(const char* amount, const QDateTime& date, const QString& vat)
{
    auto entry = ZVNAccountingEntry::
        accountingEntryWithAmountCurrencyDateTextTextInAbstractEndToEndIdDebitAccountCreditAccount(
            Decimal::fromString(QString::fromLatin1(amount)), QStringLiteral("CHF"), date,
            QStringLiteral("Rent"), QString(), QStringLiteral("E2E-1"), QStringLiteral("6000"),
            QStringLiteral("1020"));
    // The factory takes no VAT code, so it is set afterwards.
    entry->setVat(vat);
    return entry;
}

} // namespace

// Each test builds its own chart or manager and the class holds no fields, so no test relies on
// what another left behind. A slot ending in _data fills the rows for the slot of the same name,
// which then runs once per row.
class ChartOfAccountsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    // --- Records ---------------------------------------------------------------------------------------

    void accountLevels()
    {
        // A newly made account starts at level 1, unlike one read from an archive without the key,
        // which gets 0 below.
        QCOMPARE(ZVNAccountingAccount::accountingAccountWithNameNumber(QStringLiteral("Bank"),
                                                                       QStringLiteral("1020"))
                     ->level(),
                 1);
        // The set joins the account class itself with the classes it declares for secure coding;
        // both reads in this test go through it.
        static const ArchiveClassSet classes =
            ArchiveClassSet().add<ZVNAccountingAccount>().unite(ZVNAccountingAccount::secureCodingClasses());
        const QByteArray old =
            KeyedArchiver::archivedDataWithRootObject(ArchiveValue(std::make_shared<AccountWithoutLevel>()));
        QString error;
        const auto read =
            KeyedUnarchiver::unarchivedObjectOfClass<ZVNAccountingAccount>(classes, old, &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->number(), QStringLiteral("1020"));
        // A missing "level" key reads as 0 and does not fall back to the factory's 1.
        QCOMPARE(read->level(), 0);
        auto account = ZVNAccountingAccount::accountingAccountWithNameNumber(QStringLiteral("Kasse"),
                                                                             QStringLiteral("1000"));
        // 3 is neither the factory's 1 nor the 0 of a missing key, so a level lost on the way out
        // or back would show.
        account->setLevel(3);
        const auto again = KeyedUnarchiver::unarchivedObjectOfClass<ZVNAccountingAccount>(
            classes, KeyedArchiver::archivedDataWithRootObject(ArchiveValue(account)));
        QVERIFY(again);
        QCOMPARE(again->level(), 3);
        QCOMPARE(again->name(), QStringLiteral("Kasse"));
    }

    // A currency is kept when it is three letters long; a longer, shorter or missing one becomes
    // CHF. "EURO" is not cut down to "EUR".
    void entryCurrency_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("kept");
        QTest::newRow("three letters") << "EUR"
                                       << "EUR";
        QTest::newRow("four letters") << "EURO"
                                      << "CHF";
        QTest::newRow("two letters") << "EU"
                                     << "CHF";
        QTest::newRow("empty") << ""
                               << "CHF";
        // A null QString, as opposed to the empty but non-null text of the row above; both must
        // end as CHF.
        QTest::newRow("absent") << QString() << "CHF";
    }
    void entryCurrency()
    {
        QFETCH(QString, given);
        QFETCH(QString, kept);
        const auto entry = ZVNAccountingEntry::
            accountingEntryWithAmountCurrencyDateTextTextInAbstractEndToEndIdDebitAccountCreditAccount(
                Decimal::fromString(QStringLiteral("12.30")), given, QDateTime(), QString(), QString(),
                QString(), QString(), QString());
        QCOMPARE(entry->currency(), kept);
        // The serial is given by the factory itself, even when the date is invalid and all the
        // texts are null.
        QVERIFY(entry->serial().has_value());
    }

    // The three entries differ in which attributes they carry: a has a date and a VAT code, b has
    // neither, c has just the date. The checks below rest on these gaps.
    void entriesAddIndexAndSort()
    {
        ZVNAccountingManager manager;
        const QString binder = QStringLiteral("Firma");
        const auto a = entryWith("10.00", QDateTime(QDate(2024, 4, 10), QTime(12, 0)), QStringLiteral("V81"));
        const auto b = entryWith("2.50", QDateTime(), QString());
        const auto c = entryWith("300", QDateTime(QDate(2024, 1, 5), QTime(12, 0)), QString());
        // An empty list must not leave an empty record for the binder, so the whole map is still
        // empty afterwards.
        manager.addAccountingEntriesForBinder({}, binder);
        QVERIFY(manager.allAccountingEntriesByBinders().isEmpty());
        manager.addAccountingEntriesForBinder({a, b}, binder);
        // The entry a is handed over a second time. Four entries go in over the two calls and
        // three are kept.
        manager.addAccountingEntriesForBinder({a, c}, binder);
        QCOMPARE(manager.allAccountingEntriesByBinders().value(binder).size(), size_t(3));
        const auto& index = manager.allAccountingEntriesIndexedByBinders().value(binder);
        // The index lists an entry under an attribute when it has a value for it: "vat" holds a
        // alone, while "serial" holds all three because the factory numbers each one.
        QCOMPARE(index.value(QStringLiteral("vat")), ZVNAccountingEntries({a}));
        QCOMPARE(index.value(QStringLiteral("serial")).size(), size_t(3));
        // The first attribute selects, the second sorts. "date" drops the dateless b, and by
        // amount 10.00 comes before 300, giving a, c; sorting by date instead would give c, a.
        QCOMPARE(manager.accountingEntriesForBinderForAttributeSortedByAttribute(
                     binder, QStringLiteral("date"), QStringLiteral("amount")),
                 ZVNAccountingEntries({a, c}));
        // Every entry comes back; the dated ones in date order, the dateless one somewhere.
        const ZVNAccountingEntries byDate =
            manager.accountingEntriesForBinderSortedByAttribute(binder, QStringLiteral("date"));
        QCOMPARE(byDate.size(), size_t(3));
        // The dateless b is taken out before comparing, so the check does not depend on where the
        // sort puts it.
        ZVNAccountingEntries dated;
        for (const auto& entry : byDate)
            if (entry != b)
                dated.push_back(entry);
        // c is of 5 January and a of 10 April, so the order is the reverse of the one they were
        // added in.
        QCOMPARE(dated, ZVNAccountingEntries({c, a}));
        // Amounts sort as numbers, not texts.
        QCOMPARE(manager.accountingEntriesForBinderSortedByAttribute(binder, QStringLiteral("amount")),
                 ZVNAccountingEntries({b, a, c}));
        // An unknown binder, and an attribute that no entry has, each give an empty list.
        QVERIFY(
            manager
                .accountingEntriesForBinderSortedByAttribute(QStringLiteral("Other"), QStringLiteral("date"))
                .empty());
        QVERIFY(manager
                    .accountingEntriesForBinderForAttributeSortedByAttribute(
                        binder, QStringLiteral("nothing"), QStringLiteral("date"))
                    .empty());
    }

    void managerArchiveRoundTripAndAllowList()
    {
        auto manager = std::make_shared<ZVNAccountingManager>();
        auto chart = std::make_shared<ZVNChartOfAccounts>(chartOf({{"1020", "Bank"}, {"6000", "Rent"}}));
        // Filed through the document-less path the window never takes: straight into the map.
        QVERIFY(manager->chartOfAccountsOfCurrentBinder() == nullptr);
        manager->addAccountingEntriesForBinder(
            {entryWith("12.30", QDateTime(QDate(2024, 4, 10), QTime(8, 0)), QStringLiteral("V81"))},
            QStringLiteral("Firma"));
        // Refiling moves the entries from the old binder name to the new one, and the reading
        // below looks for them under "Firma AG".
        QVERIFY(manager->refileBinder(QStringLiteral("Firma"), QStringLiteral("Firma AG")));
        QString error;
        const QByteArray bytes = manager->archivedData(&error);
        QVERIFY2(!bytes.isEmpty(), qPrintable(error));
        const auto read = ZVNAccountingManager::accountingManagerWithArchivedData(bytes, &error);
        QVERIFY2(read, qPrintable(error));
        const auto entries = read->allAccountingEntriesByBinders().value(QStringLiteral("Firma AG"));
        QCOMPARE(entries.size(), size_t(1));
        // The amount went in as "12.30" and prints as "12.3": the value survives, the trailing
        // zero does not.
        QCOMPARE(entries.front()->amount()->toString(), QStringLiteral("12.3"));
        QCOMPARE(entries.front()->vat(), QStringLiteral("V81"));
        QCOMPARE(entries.front()->date().date(), QDate(2024, 4, 10));
        // The index holds the same entry objects as the set.
        QCOMPARE(read->allAccountingEntriesIndexedByBinders()
                     .value(QStringLiteral("Firma AG"))
                     .value(QStringLiteral("vat")),
                 entries);

        // A class outside the allow-list refuses the whole manager.
        auto foreign = ArchiveDictionary::make(true);
        // The foreign object sits inside the charts dictionary under a binder name, so the
        // allow-list has to be applied to nested objects and not just to the root.
        foreign->insert(ArchiveValue(QStringLiteral("Firma")),
                        ArchiveValue(std::make_shared<ForeignRecord>()));
        // Writes itself under the manager's class name, so the root is accepted and the refusal
        // must come from what the charts key holds.
        class Crafted : public ArchiveObject
        {
        public:
            ArchiveValue charts;
            QString archiveClassName() const override { return QStringLiteral("ZVNAccountingManager"); }
            void encodeWithCoder(KeyedArchiver& coder) const override
            {
                coder.encodeObjectForKey(charts, "chartsOfAccountsByBinders");
            }
            bool initWithCoder(KeyedUnarchiver&) override { return true; }
        };
        auto crafted = std::make_shared<Crafted>();
        crafted->charts = ArchiveValue(foreign);
        // Cleared so that the text checked below can come from this read alone.
        error.clear();
        QVERIFY(!ZVNAccountingManager::accountingManagerWithArchivedData(
            KeyedArchiver::archivedDataWithRootObject(ArchiveValue(crafted)), &error));
        QVERIFY(error.contains(QLatin1String("MyAccount")));
        // These bytes start with the signature of a binary property list, but no valid list
        // follows. The read must fail with a null result, here without an error text being asked
        // for.
        QVERIFY(
            !ZVNAccountingManager::accountingManagerWithArchivedData(QByteArray("bplist00 not an archive")));
    }

    // --- Chart -----------------------------------------------------------------------------------------

    void tabTextLines_data()
    {
        // The input has the name first, while the expected accounts have the number first, as
        // chartPairs writes them. Refused lines are counted from 1.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("accounts");
        QTest::addColumn<QList<int>>("refused");
        QTest::newRow("name tab number") << "Bank\t1020" << QStringList{"1020\tBank"} << QList<int>{};
        // A number must be digits throughout; the point refuses the line rather than being
        // dropped.
        QTest::newRow("number with a point") << "Bank\t10.20" << QStringList{} << QList<int>{1};
        // Exactly two fields are required, so a line with a surplus one is refused as a whole.
        QTest::newRow("three fields") << "Bank\t1020\tx" << QStringList{} << QList<int>{1};
        // The order of the fields is fixed. "Bank" stands where the number belongs, and the import
        // does not try the fields the other way round.
        QTest::newRow("number first") << "1020\tBank" << QStringList{} << QList<int>{1};
        QTest::newRow("CR LF") << "Bank\t1020\r\nKasse\t1000\r\n"
                               << QStringList{"1000\tKasse", "1020\tBank"} << QList<int>{};
        QTest::newRow("LF") << "Bank\t1020\nKasse\t1000\n"
                            << QStringList{"1000\tKasse", "1020\tBank"} << QList<int>{};
        // A lone CR ends a line too. The third line has one field and is reported as 3; the CR
        // after it does not open a fourth line.
        QTest::newRow("CR alone, a refused third line")
            << "Bank\t1020\rKasse\t1000\rKasse\r" << QStringList{"1000\tKasse", "1020\tBank"}
            << QList<int>{3};
        // A repeated line is neither added nor refused: one account results and the list of
        // refused lines stays empty.
        QTest::newRow("same line twice") << "Bank\t1020\nBank\t1020\n"
                                         << QStringList{"1020\tBank"} << QList<int>{};
        // Full-width digits count as digits in Unicode but not here: a number is made of 0 to 9.
        QTest::newRow("full-width digits")
            << QString::fromUtf8("Bank\t１０２０") << QStringList{} << QList<int>{1};
    }
    void tabTextLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, accounts);
        QFETCH(QList<int>, refused);
        ZVNChartOfAccounts chart;
        QList<int> refusedLines;
        // The result counts the accounts really added, so for the line given twice it is 1, not 2.
        QCOMPARE(chart.importChartOfAccountsTabTextNameNumber(text, &refusedLines), int(accounts.size()));
        QCOMPARE(chartPairs(chart), accounts);
        QCOMPARE(refusedLines, refused);
        // The look-ups must answer straight after the import, with no call to indexAllAccounts.
        for (const QString& pair : accounts)
            QCOMPARE(chart.nameForNumber(pair.section(QLatin1Char('\t'), 0, 0)),
                     pair.section(QLatin1Char('\t'), 1));
    }

    // A line needs exactly 22 fields, so the rows try one fewer and one more, then a full line
    // whose number contains a letter.
    void macComptaLines_data()
    {
        QTest::addColumn<int>("fieldCount");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("added");
        QTest::newRow("22 fields") << 22 << "1020" << true;
        QTest::newRow("21 fields") << 21 << "1020" << false;
        QTest::newRow("23 fields") << 23 << "1020" << false;
        QTest::newRow("22 fields, letters in the number") << 22 << "10A0" << false;
    }
    void macComptaLines()
    {
        QFETCH(int, fieldCount);
        QFETCH(QString, number);
        QFETCH(bool, added);
        // The number is read from the fourth field and the name from the fifth. The others hold a
        // filler, so picking a wrong column would show up in the account.
        QStringList fields(fieldCount, QStringLiteral("x"));
        fields[3] = number;
        fields[4] = QStringLiteral("Bank");
        ZVNChartOfAccounts chart;
        chart.importChartOfAccountsMacCompta(fields.join(QLatin1Char('\t')) + QLatin1Char('\n'));
        QCOMPARE(chartPairs(chart), added ? QStringList{QStringLiteral("1020\tBank")} : QStringList{});
    }

    // The fixtures read by the import and by Python's csv module give the same accounts.
    void fixturesAgreeWithAnIndependentSplit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QList<int>>("refused");
        QTest::newRow("tab list, CR LF") << "tab"
                                         << "chart_tab.txt" << QList<int>{3, 4};
        QTest::newRow("MacCompta") << "maccompta"
                                   << "chart_maccompta.txt" << QList<int>{3, 4};
    }
    void fixturesAgreeWithAnIndependentSplit()
    {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QFETCH(QList<int>, refused);
        const QString path = QStringLiteral(ZV_TEST_DATA_DIR "/accounting/") + file;
        ZVNChartOfAccounts chart;
        QList<int> refusedLines;
        QString error;
        // The result is an optional: empty when the file could not be imported, otherwise the
        // count of accounts added, which may be 0.
        const auto added = chart.importChartOfAccountsFromFile(kind == QLatin1String("tab")
                                                                   ? ZVNChartOfAccounts::ListKind::TabText
                                                                   : ZVNChartOfAccounts::ListKind::MacCompta,
                                                               path, &refusedLines, &error);
        QVERIFY2(added, qPrintable(error));
        QCOMPARE(refusedLines, refused);
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral(ZV_SOURCE_DIR "/tests/paymentfiles/split_chart_lists.py"), kind, path});
        // The import and its refused lines have been checked by now; without Python just the
        // comparison with the second reading is skipped.
        if (!python.waitForStarted())
            QSKIP("python3 is not installed");
        QVERIFY(python.waitForFinished(30000));
        QStringList expected =
            QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // A plain text sort matches the chart's order because each line starts with its number,
        // and the tab after it sorts below any digit, so "200" still comes before "2000".
        expected.sort();
        // Guards against two empty lists passing as agreement, for instance when the script
        // printed nothing.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(chartPairs(chart), expected);
        QCOMPARE(*added, int(expected.size()));
        // The same list again adds nothing.
        QCOMPARE(*chart.importChartOfAccountsFromFile(kind == QLatin1String("tab")
                                                          ? ZVNChartOfAccounts::ListKind::TabText
                                                          : ZVNChartOfAccounts::ListKind::MacCompta,
                                                      path),
                 0);
        QCOMPARE(chartPairs(chart), expected);
    }

    void fileNotUTF8ChangesNothing()
    {
        // One account is put in beforehand, so that the last check can tell a chart left alone
        // from one that was cleared.
        ZVNChartOfAccounts chart = chartOf({{"1020", "Bank"}});
        QString error;
        QVERIFY(!chart.importChartOfAccountsFromFile(
            ZVNChartOfAccounts::ListKind::TabText,
            QStringLiteral(ZV_TEST_DATA_DIR "/accounting/chart_latin1.txt"), nullptr, &error));
        // The message must name the file, so the user can tell which one was refused.
        QVERIFY(error.contains(QLatin1String("chart_latin1.txt")));
        QVERIFY(!chart.importChartOfAccountsFromFile(ZVNChartOfAccounts::ListKind::TabText,
                                                     QStringLiteral(ZV_TEST_DATA_DIR "/accounting/none.txt"),
                                                     nullptr, &error));
        QCOMPARE(chartPairs(chart), QStringList{QStringLiteral("1020\tBank")});
    }

    void proposals_data()
    {
        QTest::addColumn<QString>("searched");
        QTest::addColumn<bool>("returnsNumber");
        QTest::addColumn<QStringList>("proposals");
        // The search looks inside the number as well as the name: "02" is found in the middle of
        // "1020", and the name of that account is returned.
        QTest::newRow("02, names") << "02" << false << QStringList{"Bank"};
        QTest::newRow("BA, numbers") << "BA" << true << QStringList{"1020"};
        // An empty search proposes nothing, although an empty text is contained in every name and
        // number.
        QTest::newRow("empty") << "" << false << QStringList{};
        QTest::newRow("0, numbers sorted as text") << "0" << true << QStringList{"1020", "6000"};
        QTest::newRow("e, names ignoring case") << "E" << false << QStringList{"Rent"};
        QTest::newRow("nothing matches") << "zz" << true << QStringList{};
    }
    void proposals()
    {
        QFETCH(QString, searched);
        QFETCH(bool, returnsNumber);
        QFETCH(QStringList, proposals);
        // 6000 goes in before 1020, so the sorted answer to "0" cannot come from the order of
        // adding.
        const ZVNChartOfAccounts chart = chartOf({{"6000", "Rent"}, {"1020", "Bank"}});
        QCOMPARE(chart.proposalsForSearchedReturnsNumber(searched, returnsNumber), proposals);
    }

    void lookUpsFollowTheAccounts()
    {
        // Numbers of different lengths show that the chart sorts them as text: 1000, 200, 30.
        // Sorted by value they would run 30, 200, 1000.
        ZVNChartOfAccounts chart = chartOf({{"200", "Two hundred"}, {"1000", "Cash"}, {"30", "Thirty"}});
        QCOMPARE(chartPairs(chart), (QStringList{"1000\tCash", "200\tTwo hundred", "30\tThirty"}));
        // Added by name and number, an account is in the chart but not yet found.
        const auto bank = chart.addAccountWithNameNumber(QStringLiteral("Bank"), QStringLiteral("1020"));
        QVERIFY(chart.nameForNumber(QStringLiteral("1020")).isNull());
        chart.indexAllAccounts();
        QCOMPARE(chart.accountingAccountWithName(QStringLiteral("Bank")), bank);
        // Removing an account also takes it out of the look-ups by number and by name at once,
        // with no new indexing.
        chart.removeAccount(bank);
        QVERIFY(chart.nameForNumber(QStringLiteral("1020")).isNull());
        QVERIFY(chart.numberForName(QStringLiteral("Bank")).isNull());
        QVERIFY(!chart.accountingAccountWithNumber(QStringLiteral("1020")));
        QVERIFY(!chart.accountingAccountWithName(QStringLiteral("Bank")));
        // Unlike addAccountWithNameNumber, addAccount makes the account findable at once. Adding
        // the same one again changes nothing: three accounts and this one make 4.
        chart.addAccount(bank);
        chart.addAccount(bank);
        QCOMPARE(chart.allAccounts().size(), size_t(4));
        QCOMPARE(chart.numberForName(QStringLiteral("Bank")), QStringLiteral("1020"));
        // An account without a number stays in the chart and out of the look-ups.
        chart.addAccount(
            ZVNAccountingAccount::accountingAccountWithNameNumber(QStringLiteral("Loose"), QString()));
        QVERIFY(chart.numberForName(QStringLiteral("Loose")).isNull());
        // Asking with a null number finds nothing, and in particular not the account that has no
        // number.
        QVERIFY(chart.nameForNumber(QString()).isNull());

        // Read back, the chart answers at once.
        static const ArchiveClassSet classes = ZVNAccountingManager::secureCodingClasses();
        const auto read = KeyedUnarchiver::unarchivedObjectOfClass<ZVNChartOfAccounts>(
            classes, KeyedArchiver::archivedDataWithRootObject(
                         ArchiveValue(std::make_shared<ZVNChartOfAccounts>(chart))));
        QVERIFY(read);
        QCOMPARE(read->nameForNumber(QStringLiteral("200")), QStringLiteral("Two hundred"));
        // The four numbered accounts and "Loose" make 5: the archive also keeps the account
        // without a number.
        QCOMPARE(read->allAccounts().size(), size_t(5));
        // The export reads back as the same chart.
        ZVNChartOfAccounts again;
        // "Loose" does not come through the text form, whose lines need a number, so the expected
        // chart holds the four numbered accounts.
        again.importChartOfAccountsTabTextNameNumber(chart.tabTextNameNumber());
        QCOMPARE(chartPairs(again),
                 chartPairs(chartOf(
                     {{"200", "Two hundred"}, {"1000", "Cash"}, {"30", "Thirty"}, {"1020", "Bank"}})));
    }

    // Each language of the template holds the same numbers, all digits and each once.
    void templateLanguages()
    {
        // Filled by the first language in the list, German, and then the measure for the other
        // three.
        QSet<QString> numbersOfGerman;
        for (const QString& language :
             {QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("it"), QStringLiteral("en")}) {
            const QHash<QString, QString> table = ZVNChartOfAccounts::templateNumbersForNames(language);
            QVERIFY2(table.size() > 80, qPrintable(language));
            const QList<QString> numbers = table.values();
            const QSet<QString> distinct(numbers.begin(), numbers.end());
            // Turning the numbers into a set drops repeats, so equal sizes mean that no number is
            // used for two names.
            QCOMPARE(distinct.size(), numbers.size());
            // The test for an empty number is needed because all_of is true for an empty text.
            for (const QString& number : numbers)
                QVERIFY2(!number.isEmpty() && std::all_of(number.begin(), number.end(),
                                                          [](QChar c) { return c >= u'0' && c <= u'9'; }),
                         qPrintable(number));
            // The size check above ensures the set is not empty after the first round, so later
            // languages are compared with it and do not replace it.
            if (numbersOfGerman.isEmpty())
                numbersOfGerman = distinct;
            QCOMPARE(distinct, numbersOfGerman);
        }
        ZVNChartOfAccounts chart;
        QVERIFY(chart.createChartOfAccountFromTemplateForLanguage(QStringLiteral("de")) > 80);
        QCOMPARE(chart.nameForNumber(QStringLiteral("1020")), QStringLiteral("Bank"));
        // The second run finds each account of the template already there, so it adds none and
        // returns 0.
        QCOMPARE(chart.createChartOfAccountFromTemplateForLanguage(QStringLiteral("de")), 0);
        ZVNChartOfAccounts french;
        french.createChartOfAccountFromTemplateForLanguage(QStringLiteral("fr"));
        QCOMPARE(french.nameForNumber(QStringLiteral("1000")), QStringLiteral("Caisse"));
        ZVNChartOfAccounts none;
        // An unknown language gives no accounts at all; it does not fall back to one of the four.
        QCOMPARE(none.createChartOfAccountFromTemplateForLanguage(QStringLiteral("xx")), 0);
        QVERIFY(none.allAccounts().empty());
    }
};

ZV_TEST_CLASS(ChartOfAccountsTest)
#include "tst_ChartOfAccounts.moc"
