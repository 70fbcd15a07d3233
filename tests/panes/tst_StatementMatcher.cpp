// Debits of a bank statement tied to the orders that caused them: a binder's orders written by the
// pain.001 writer and booked by a camt.053 statement (one entry per payment, or one batch entry per
// block, in both versions) come back through the statement reader matched to their order and payments, to
// the cent; a batch that does not add up is not matched; the rules of identifier, account, amount and date
// on small binders; the identifier written in a statement text; and the reference statements of other
// banks match nothing of the binder.
#include "StatementBookingFixture.h"
#include "TestMain.h"
#include "database/ZVNBankEntry.h"
#include "panes/ZVNStatementMatcher.h"
#include "statements/iso20022/ZVNCamt053Parser.h"

#include <QDirIterator>
#include <QSet>
#include <QTest>
#include <tuple>

namespace {

// The lists share their payments with the binder in data: a test looks for these very objects
// among the matches found there, so the four fields belong together and none can be swapped alone.
struct MatcherExported
{
    std::shared_ptr<ZVNData> data = bookingtest::binder();
    QList<std::shared_ptr<Payment>> household;
    QList<std::shared_ptr<Payment>> business;
    QString pain001;
};

// Two orders (one per account) written in one file, stamped with their numbers 7 and 8.
MatcherExported matcherExport()
{
    MatcherExported e;
    ZVNData& data = *e.data;
    const QDate day(2026, 11, 16);
    // The three amounts add up to 2830.15, the figure a batch entry for this order must show. The
    // last payment is given neither accounting account nor text, which makes the order a mixed one
    // for batchFieldsOnlyWhereShared.
    e.household = {bookingtest::transfer(data, "Household", "Hausverwaltung", "1850.00", day, "4200", "Rent"),
                   bookingtest::transfer(data, "Household", "Garage", "980.10", day, "4200", "Car"),
                   bookingtest::transfer(data, "Household", "Bäckerei", "0.05", day)};
    // Equal in beneficiary, amount, day, accounting account and text: only the end-to-end
    // identifier can tell these two apart once they come back from the bank.
    e.business = {bookingtest::transfer(data, "Business", "Lieferant", "123.45", day, "6000", "Goods"),
                  bookingtest::transfer(data, "Business", "Lieferant", "123.45", day, "6000", "Goods")};
    ZVNPain001 writer(e.household + e.business, false);
    QString rejected, error;
    e.pain001 = writer.xmlStringNamed(QStringLiteral("orders.xml"), &rejected, &error);
    // A payment without an order counts as not sent and matches nothing (see the "not yet sent"
    // rows of rules), so both orders are stamped before any matcher runs.
    bookingtest::stampOrder(data, e.household, 7);
    bookingtest::stampOrder(data, e.business, 8);
    return e;
}

// Takes camt.053 bytes through the real parser and turns each record into an entry, in the
// parser's order. A text that does not parse gives an empty list, so callers check the number of
// entries before they rely on one.
QList<ZVNBankEntryPtr> matcherRead(const QByteArray& xml)
{
    ZVNCamt053Parser reader(ZVNISO20022Parser::Source::xmlData(xml, "camt.xml"));
    reader.setReportsToErrorLog(false);
    QList<ZVNBankEntryPtr> entries;
    if (!reader.parse())
        return entries;
    for (const BankEntryRecord& record : reader.bankEntries())
        entries.append(ZVNBankEntry::bankEntryWithRecord(record));
    return entries;
}

// A binder of lines "name account amount yyyy-MM-dd [endToEndId] [accAccount]"; each payment left in an
// exported order (number 1) unless its line holds the word "unsent".
std::shared_ptr<ZVNData> matcherBinder(const QStringList& payments)
{
    auto data = bookingtest::binder();
    for (const QString& line : payments) {
        QStringList f = line.split(QLatin1Char(' '));
        // Taken out before the fields are read by position: in "A Household 50.00 2026-03-08
        // unsent" the word would otherwise stand at index 4 and become the identifier.
        const bool unsent = f.removeAll(QStringLiteral("unsent")) > 0;
        // The line names the payee first, the fixture wants the account first, hence f[1] before
        // f[0]. f.value(5) yields an empty text where the line is shorter, while the first four
        // fields must be there.
        auto p = bookingtest::transfer(*data, f[1], f[0], f[2], QDate::fromString(f[3], Qt::ISODate), f.value(5));
        if (f.size() > 4 && !f[4].isEmpty()) {
            // The index is told of the change from no identifier to f[4], besides setting it on
            // the payment; the matcher searches the binder, so a new way of setting identifiers
            // here needs both steps.
            data->indexPaymentWithOldValueAndNewValueForAttribute(p, QVariant(), f[4], QStringLiteral("endToEndId"));
            p->setEndToEndId(f[4]);
        }
        if (!unsent)
            bookingtest::stampOrder(*data, {p}, 1);
    }
    return data;
}

// A debit "amount yyyy-MM-dd [endToEndId]" (booked and valued that day) on the household account.
ZVNBankEntryPtr matcherDebit(const QString& line)
{
    // The sign comes from the line and is not added here: a debit has to be written "-50.00". With
    // booking and value date equal, the date rules have just that day and the day before it to
    // try.
    const QStringList f = line.split(QLatin1Char(' '));
    BankEntryRecord r;
    r.amount = Decimal::fromString(f[0]);
    r.date = QDate::fromString(f[1], Qt::ISODate).startOfDay();
    r.dateValue = r.date;
    r.account = bookingtest::household;
    r.endToEndId = f.value(2);
    return ZVNBankEntry::bankEntryWithRecord(r);
}

// Sorted, so that lists can be compared whatever order the matches came in. Duplicates stay: the
// second order gives "Lieferant 123.45" twice.
QStringList matcherNames(const QList<std::shared_ptr<Payment>>& payments)
{
    QStringList names;
    for (const auto& p : payments)
        names << p->beneficiary() + QLatin1Char(' ') + p->amountAsDecimalString();
    names.sort();
    return names;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which QTest then runs once
// per row. Tests that need a binder build a new one in each run, so stamps and identifiers do not
// carry over between rows.
class StatementMatcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void exportedOrdersComeBackMatched_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::addColumn<int>("version");
        QTest::newRow("entry per payment, version 4") << false << 4;
        QTest::newRow("entry per payment, version 8") << false << 8;
        QTest::newRow("batch per order, version 4") << true << 4;
        QTest::newRow("batch per order, version 8") << true << 8;
    }
    void exportedOrdersComeBackMatched()
    {
        QFETCH(bool, batch);
        QFETCH(int, version);
        MatcherExported e = matcherExport();
        QVERIFY(!e.pain001.isEmpty());
        // One block per debited account is expected, so the two orders in the single file separate
        // again into two blocks.
        const QList<bookingtest::Block> blocks = bookingtest::blocksOfPain001(e.pain001);
        QCOMPARE(blocks.size(), 2);
        const ZVNStatementMatcher matcher(*e.data);
        for (const auto& [iban, order, payments] :
             {std::tuple{bookingtest::household, qint64(7), e.household},
              std::tuple{bookingtest::business, qint64(8), e.business}}) {
            const QList<ZVNBankEntryPtr> entries =
                matcherRead(bookingtest::camt053ForBlocks(blocks, iban, batch, version));
            // One entry for the whole block in a batch; otherwise three for the household order
            // and two for the business order.
            QCOMPARE(entries.size(), batch ? 1 : payments.size());
            QList<std::shared_ptr<Payment>> found;
            for (const ZVNBankEntryPtr& entry : entries) {
                // Each entry is matched on its own here, with no record of payments already taken
                // by an earlier one; matchesForEntries is the call that keeps such a record.
                const ZVNStatementMatcher::Match match = matcher.matchForEntry(*entry);
                QVERIFY2(match.matched(), qPrintable(entry->description()));
                QCOMPARE(match.orderNumber, std::optional<qint64>(order));
                QCOMPARE(match.how, batch ? ZVNStatementMatcher::How::batch : ZVNStatementMatcher::How::endToEndId);
                // To the cent: the payments found add up to the debit.
                Decimal cents;
                // Subtracting from zero gives the sum the minus sign of a debit, so it can be
                // compared with the entry's amount directly: the household batch ends at minus
                // 2830.15.
                for (const auto& p : match.payments)
                    cents = cents - p->amountAsDecimal();
                QCOMPARE(cents.toString(0, Decimal::RoundingMode::Bankers),
                         ZVNStatementMatcher::amountAsIndexedString(entry->amount()));
                found += match.payments;
            }
            // Every payment once: the two equal payments of the second order are told apart by identifier.
            QCOMPARE(matcherNames(found), matcherNames(payments));
            // Names alone would not show a payment found twice: the first "Lieferant 123.45"
            // matched by both debits gives the same sorted list as one match each. The set of
            // pointers would then hold one element instead of two.
            QSet<const Payment*> distinct;
            for (const auto& p : found)
                distinct.insert(p.get());
            QCOMPARE(distinct.size(), payments.size());
        }
    }

    // A batch stands for several payments, so its match carries an accounting account or text only
    // if all of them agree on it; otherwise the field stays empty.
    void batchFieldsOnlyWhereShared()
    {
        MatcherExported e = matcherExport();
        const auto blocks = bookingtest::blocksOfPain001(e.pain001);
        const ZVNStatementMatcher matcher(*e.data);
        const auto household = matcherRead(bookingtest::camt053ForBlocks(blocks, bookingtest::household, true, 4));
        const auto business = matcherRead(bookingtest::camt053ForBlocks(blocks, bookingtest::business, true, 4));
        QCOMPARE(household.size(), 1);
        QCOMPARE(business.size(), 1);
        const auto mixed = matcher.matchForEntry(*household.first());
        // A payment without an accounting account counts as a disagreement: two times 4200 and one
        // empty give no number, not 4200. The texts "Rent", "Car" and none differ as well.
        QCOMPARE(mixed.accAccountNumber, QString()); // 4200, 4200 and none
        QCOMPARE(mixed.accText, QString());
        const auto shared = matcher.matchForEntry(*business.first());
        QCOMPARE(shared.accAccountNumber, QStringLiteral("6000"));
        QCOMPARE(shared.accText, QStringLiteral("Goods"));
    }

    void batchThatDoesNotAddUpIsNotMatched_data()
    {
        // Both directions, so that neither a rounding nor a tolerance on one side can slip
        // through: the household batch is booked at 2830.16 or 2830.14 instead of 2830.15.
        QTest::addColumn<int>("offByCents");
        QTest::newRow("one cent more") << 1;
        QTest::newRow("one cent less") << -1;
    }
    void batchThatDoesNotAddUpIsNotMatched()
    {
        QFETCH(int, offByCents);
        MatcherExported e = matcherExport();
        const auto blocks = bookingtest::blocksOfPain001(e.pain001);
        const auto entries =
            matcherRead(bookingtest::camt053ForBlocks(blocks, bookingtest::household, true, 8, offByCents));
        // Proves that the entry was read at all; the missing match below then comes from the
        // amount and not from an empty statement.
        QCOMPARE(entries.size(), 1);
        QVERIFY(!ZVNStatementMatcher(*e.data).matchForEntry(*entries.first()).matched());
    }

    void rules_data()
    {
        // Binder: payments "name account amount yyyy-MM-dd [endToEndId] [accAccount]"; the debit entry.
        QTest::addColumn<QStringList>("payments");
        QTest::addColumn<QString>("account");
        // Signed: a negative amount is a debit, a positive one a credit.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QDate>("booked");
        QTest::addColumn<QDate>("valued");
        QTest::addColumn<QString>("endToEndId");
        QTest::addColumn<QString>("expected"); // name of the matched payment, or empty
        const QDate mar8(2026, 3, 8), mar9(2026, 3, 9);
        const QString h = bookingtest::household;
        // Identifier, account, day and size of the amount all fit; the missing minus sign alone
        // rules the match out.
        QTest::newRow("a credit never matches, even by identifier")
            << QStringList{"A Household 50.00 2026-03-08 EndToEndID20260301120000001 4000"} << h << "50.00" << mar8
            << mar8 << "EndToEndID20260301120000001" << "";
        QTest::newRow("account, amount and booking date")
            << QStringList{"A Household 50.00 2026-03-08", "B Household 60.00 2026-03-08"} << h << "-50.00" << mar8
            << mar9 << "" << "A";
        // B falls on the booking day but is paid from the business account, so it must not stop
        // the search from going on to 7 March, the day before, where A lies.
        QTest::newRow("the day before, though another account pays that day")
            << QStringList{"A Household 50.00 2026-03-07", "B Business 50.00 2026-03-08"} << h << "-50.00" << mar8
            << mar9 << "" << "A";
        // Shows the order of the date tries: booking date 8 March finds nothing, value date 9
        // March finds A, and B on 7 March is never reached.
        QTest::newRow("the value date before the day before")
            << QStringList{"A Household 50.00 2026-03-09", "B Household 50.00 2026-03-07"} << h << "-50.00" << mar8
            << mar9 << "" << "A";
        // Where a try leaves more than one candidate the matcher gives no answer instead of
        // picking one.
        QTest::newRow("two equal payments give none")
            << QStringList{"A Household 50.00 2026-03-08", "B Household 50.00 2026-03-08"} << h << "-50.00" << mar8
            << mar8 << "" << "";
        // A differs in amount and lies two months back, while B fits the debit exactly. A unique
        // identifier decides before amount and date are looked at.
        QTest::newRow("identifier wins over amount and date")
            << QStringList{"A Household 99.00 2026-01-02 EndToEndID20260101120000001",
                           "B Household 50.00 2026-03-08"}
            << h << "-50.00" << mar8 << mar8 << "EndToEndID20260101120000001" << "A";
        // An identifier borne by two payments decides nothing, and the search goes on by account,
        // amount and date, where only A fits.
        QTest::newRow("identifier shared by two falls through")
            << QStringList{"A Household 50.00 2026-03-08 EndToEndID20260101120000001",
                           "B Household 70.00 2026-03-01 EndToEndID20260101120000001"}
            << h << "-50.00" << mar8 << mar8 << "EndToEndID20260101120000001" << "A";
        QTest::newRow("an account of no binder matches only by identifier")
            << QStringList{"A Household 50.00 2026-03-08"} << "CH0200762000000000077" << "-50.00" << mar8
            << mar8 << "" << "";
        // Minus 10.005 lies midway between 10.00 and 10.01 and goes to the even last digit, 10.00,
        // which is A's amount. Rounding half away from zero would give 10.01 and lose the match.
        QTest::newRow("half a cent rounds to even")
            << QStringList{"A Household 10.00 2026-03-08"} << h << "-10.005" << mar8 << mar8 << "" << "A";
        QTest::newRow("one cent more is another amount")
            << QStringList{"A Household 10.00 2026-03-08"} << h << "-10.01" << mar8 << mar8 << "" << "";
        QTest::newRow("a payment not yet sent debited nothing")
            << QStringList{"A Household 50.00 2026-03-08 unsent"} << h << "-50.00" << mar8 << mar8 << "" << "";
        // The unsent payment is left out before candidates are counted, so B stands alone; compare
        // the row with two equal payments, where both were sent.
        QTest::newRow("the one sent of two equal payments")
            << QStringList{"A Household 50.00 2026-03-08 unsent", "B Household 50.00 2026-03-08"} << h << "-50.00"
            << mar8 << mar8 << "" << "B";
        // Neither way may find it: the identifier fits, and so do account, amount and date if the
        // search falls through to them.
        QTest::newRow("an identifier of a payment not yet sent")
            << QStringList{"A Household 50.00 2026-03-08 EndToEndID20260301120000001 unsent"} << h << "-50.00"
            << mar8 << mar8 << "EndToEndID20260301120000001" << "";
    }
    void rules()
    {
        QFETCH(QStringList, payments);
        QFETCH(QString, account);
        QFETCH(QString, amount);
        QFETCH(QDate, booked);
        QFETCH(QDate, valued);
        QFETCH(QString, endToEndId);
        QFETCH(QString, expected);
        auto data = matcherBinder(payments);
        BankEntryRecord r;
        r.amount = Decimal::fromString(amount);
        r.date = booked.startOfDay();
        r.dateValue = valued.startOfDay();
        r.account = account;
        r.endToEndId = endToEndId;
        const auto match = ZVNStatementMatcher(*data).matchForEntry(*ZVNBankEntry::bankEntryWithRecord(r));
        // The beneficiary is read only after matched() holds: value(0) of an empty list is a null
        // pointer.
        QCOMPARE(match.matched() ? match.payments.value(0)->beneficiary() : QString(), expected);
        QCOMPARE(match.payments.size(), expected.isEmpty() ? 0 : 1);
    }

    // Over a listing each payment causes one debit: a debit that names it by identifier keeps it from one
    // that only fits its account, amount and date, and of two debits that fit it, the earlier booked takes
    // it, whichever way the list runs.
    void onePaymentPerDebit_data()
    {
        QTest::addColumn<QStringList>("payments");
        QTest::addColumn<QStringList>("debits");   // "amount yyyy-MM-dd [endToEndId]", in list order
        QTest::addColumn<QStringList>("expected"); // name matched per debit, or empty
        const QString id = QStringLiteral("EndToEndID20260301120000001");
        // The first debit fits the payment by amount and date but stays empty because a later one
        // names it. Identifiers must therefore be settled over the whole list before the other
        // rules are applied.
        QTest::newRow("identifier listed after the look-alike")
            << QStringList{"A Household 50.00 2026-03-08 " + id}
            << QStringList{"-50.00 2026-03-08", "-50.00 2026-03-08 " + id} << QStringList{"", "A"};
        QTest::newRow("identifier listed before the look-alike")
            << QStringList{"A Household 50.00 2026-03-08 " + id}
            << QStringList{"-50.00 2026-03-08 " + id, "-50.00 2026-03-08"} << QStringList{"A", ""};
        // The debit of 9 March would fit too, as the payment lies on the day before it. The debit
        // of 8 March booked earlier and takes it, though it is listed second.
        QTest::newRow("the earlier booking, list newest first")
            << QStringList{"A Household 50.00 2026-03-08"} << QStringList{"-50.00 2026-03-09", "-50.00 2026-03-08"}
            << QStringList{"", "A"};
        QTest::newRow("the earlier booking, list oldest first")
            << QStringList{"A Household 50.00 2026-03-08"} << QStringList{"-50.00 2026-03-08", "-50.00 2026-03-09"}
            << QStringList{"A", ""};
        // The debit of 9 March could take either payment, that of 8 March only A. Served from the
        // earliest booking on, the latter takes A and leaves B for the other.
        QTest::newRow("two payments for two debits")
            << QStringList{"A Household 50.00 2026-03-08", "B Household 50.00 2026-03-09"}
            << QStringList{"-50.00 2026-03-09", "-50.00 2026-03-08"} << QStringList{"B", "A"};
        // The second debit stays empty even though amount and day before fit as well: a payment
        // once taken is out of reach for every rule.
        QTest::newRow("one identifier booked twice matches once")
            << QStringList{"A Household 50.00 2026-03-08 " + id}
            << QStringList{"-50.00 2026-03-08 " + id, "-50.00 2026-03-09 " + id} << QStringList{"A", ""};
    }
    void onePaymentPerDebit()
    {
        QFETCH(QStringList, payments);
        QFETCH(QStringList, debits);
        QFETCH(QStringList, expected);
        auto data = matcherBinder(payments);
        QList<ZVNBankEntryPtr> entries;
        for (const QString& line : debits)
            entries.append(matcherDebit(line));
        QStringList found;
        // The answers come in the order of the entries passed in, with an unmatched one in place
        // for each debit that found nothing, so they line up with the expected names.
        for (const auto& match : ZVNStatementMatcher(*data).matchesForEntries(entries))
            found << (match.matched() ? match.payments.value(0)->beneficiary() : QString());
        QCOMPARE(found, expected);
    }

    void identifierWithoutAccountingAccountKeepsItsText()
    {
        auto data = bookingtest::binder();
        auto p = bookingtest::transfer(*data, "Household", "A", "50.00", QDate(2026, 3, 8), QString(), "Office");
        bookingtest::stampOrder(*data, {p}, 1);
        data->indexPaymentWithOldValueAndNewValueForAttribute(p, QVariant(), QStringLiteral("EndToEndID1"),
                                                             QStringLiteral("endToEndId"));
        p->setEndToEndId(QStringLiteral("EndToEndID1"));
        // With no account and no dates given, the identifier is the only thing left to match by.
        const auto match = ZVNStatementMatcher(*data).matchForAmount(
            Decimal::fromString(QStringLiteral("-50.00")), QString(), QDateTime(), QDateTime(),
            QStringLiteral("EndToEndID1"));
        QCOMPARE(match.accAccountNumber, QString());
        QCOMPARE(match.accText, QStringLiteral("Office"));
    }

    void identifierInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The marker is followed by 17 characters; the blank and the words after them are cut off.
        // An upper-case marker comes back in the mixed-case spelling, the form in which payments
        // carry their identifiers.
        QTest::newRow("upper-case marker") << "/ROC/ENDTOENDID20240105143015123 Miete März"
                                           << "EndToEndID20240105143015123";
        QTest::newRow("mixed-case marker") << "x EndToEndID20240105143015123" << "EndToEndID20240105143015123";
        // 16 characters after the marker, one short of the 17 needed: the result is empty, not a
        // shortened identifier.
        QTest::newRow("too short after the marker") << "/ROC/ENDTOENDID2024010514301512" << "";
        QTest::newRow("other case is no marker") << "endtoendid20240105143015123" << "";
    }
    void identifierInText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ZVNStatementMatcher::endToEndIdInMT940Text(text), expected);
    }

    // Statements of other banks' examples, booked on the binder's own account numbers where they could be,
    // find none of the binder's payments.
    void referenceStatementsMatchNothing()
    {
        ZV_REQUIRE_SHARED(folder, QStringLiteral("data/samples/camt053"));
        MatcherExported e = matcherExport();
        const ZVNStatementMatcher matcher(*e.data);
        // Counts the debits seen, since the check in the loop would also pass if no file were
        // found or none could be read. Credits add 0 and do not help, as they never match anyway.
        int debits = 0;
        QDirIterator it(folder, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            for (const ZVNBankEntryPtr& entry : matcherRead(file.readAll())) {
                debits += entry->isAmountNegative();
                QVERIFY2(!matcher.matchForEntry(*entry).matched(), qPrintable(it.filePath()));
            }
        }
        QVERIFY(debits > 0);
    }
};

ZV_TEST_CLASS(StatementMatcher)
#include "tst_StatementMatcher.moc"
