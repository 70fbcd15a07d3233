// Counterpart mode of the accounting export: which payments get a counterpart, the split of account, text
// and date, the counterpart and payment lines (the rows are the documented examples), the three texts with
// their records separator, the plug-in settings' defaults, and the accounting date the rules fill in, which
// reaches the binder like a field typed in a form.
#include "QuietDocumentHostFake.h"
#include "TestMain.h"
#include "binder/ZVNDocument.h"
#include "model/AllPayments.h"
#include "model/Payment.h"
#include "paymentfiles/accounting/ZVNAccountingExport.h"
#include "platform/NotificationCenter.h"

#include <QTest>

namespace {

// Checks how ZVNAccountingExport turns payments into accounting lines, with an optional
// counterpart line ahead of the payment's own. The helpers build a plug-in description, an
// exporter whose table holds that description, and a payment; the tests then compare the
// exporter's lines, joined texts and yes-or-no answers with literal strings. The same description
// goes both into the exporter's table and into each call, because a description not found in the
// table gets no counterpart. Several tests also read the payment back after the export, since
// computed dates must not be stored in it.
QVariantMap counterpartPlugin(int gap = 0, const QString& dateFormat = QString())
{
    QVariantMap plugin{
        {"fields", QStringList{"accDate", "accAccountNumber", "accMyAccountNumber", "accText", "amount"}},
        {"shouldCreateCounterpartEntry", true},
        {"prependToAccText", QStringLiteral("Zahlung ")},
        {"fieldSeparator", QStringLiteral(";")},
        {"lineFeed", QStringLiteral("rn")},
        {"accDateGap", gap}};
    // A null format leaves the key out, so the exporter falls back to its default pattern. A test
    // row passes QString() for this case; an empty but non-null string would be stored under the
    // key instead.
    if (!dateFormat.isNull())
        plugin.insert(QStringLiteral("dateFormat"), dateFormat);
    return plugin;
}

// The description is filed as "Banana", the only entry of the table. Tests that ask for
// counterparts must hand the exporter an equal description later, so a changed copy needs an
// exporter of its own.
ZVNAccountingExport exporterWith(const QVariantMap& plugin, ZVNDocument* document = nullptr)
{
    return ZVNAccountingExport(QVariantMap{{"version", 1}, {"plugins", QVariantMap{{"Banana", plugin}}}},
                               document);
}

// The fixed values show up in the expected lines: 9999 is the own account, "Muster AG" stands in
// when the text is empty, and 12.50 is the amount. An invalid execution date becomes an invalid
// QDateTime, which is how a row asks for a payment without a date.
std::shared_ptr<Payment> paymentWith(const QString& account, const QString& text, const QString& accDate,
                                     const QDate& executed)
{
    auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"));
    payment->setBeneficiary(QStringLiteral("Muster AG"));
    payment->setAccAccountNumber(account);
    payment->setAccText(text);
    payment->setAccDate(accDate);
    payment->setAccMyAccountNumber(QStringLiteral("9999"));
    payment->setDate(executed.isValid() ? QDateTime(executed, QTime(12, 0)) : QDateTime());
    payment->setAmount(Decimal::fromString(QStringLiteral("12.50")));
    return payment;
}

} // namespace

// Qt Test runs the private slots and feeds each slot from the one with the same name plus "_data",
// once per row. QFETCH looks a column up by name and type, so renaming or retyping a column means
// changing both slots.
class AccountingCounterpartsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once, ahead of the other tests, so the isolated root is set up
    // before a payment or a document is created.
    void initTestCase() { zvtest::isolatedRoot(); }

    void lines_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("accDate");
        QTest::addColumn<QDate>("executed");
        QTest::addColumn<int>("gap");
        QTest::addColumn<QString>("dateFormat");
        QTest::addColumn<QString>("counterpart"); // null: none
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("storedAccDate");
        const QDate april10(2024, 4, 10);
        // The account is split at "~". The counterpart books 6000 against 1020, and the payment
        // line then books 1020 against the own account 9999. The prefix "Zahlung " goes on the
        // payment line only.
        QTest::newRow("6000~1020") << "6000~1020"
                                   << "Rent"
                                   << "10.04.2024" << april10 << 0 << QString()
                                   << "10.04.2024;6000;1020;Rent;12.50"
                                   << "10.04.2024;1020;9999;Zahlung Rent;12.50"
                                   << "10.04.2024";
        // Without a splitter in the account there is no counterpart: the expected counterpart is
        // null, the payment line keeps 6100 against 9999, and the text gets no prefix.
        QTest::newRow("6100, no splitter")
            << "6100"
            << "Rent"
            << "10.04.2024" << april10 << 0 << QString() << QString() << "10.04.2024;6100;9999;Rent;12.50"
            << "10.04.2024";
        // Texts are shared out the other way round from accounts and dates: the second part,
        // "Transfer", goes to the counterpart, and the first part, "Rent", goes to the payment
        // line with the prefix.
        QTest::newRow("two texts") << "6000~1020"
                                   << "Rent~Transfer"
                                   << "10.04.2024" << april10 << 0 << QString()
                                   << "10.04.2024;6000;1020;Transfer;12.50"
                                   << "10.04.2024;1020;9999;Zahlung Rent;12.50"
                                   << "10.04.2024";
        // Of two dates, the first goes to the counterpart and the second to the payment line, so
        // the execution date of 10 April appears in neither. The payment keeps the unsplit text.
        QTest::newRow("two dates") << "6000~1020"
                                   << "Rent"
                                   << "01.03.2024~31.03.2024" << april10 << 0 << QString()
                                   << "01.03.2024;6000;1020;Rent;12.50"
                                   << "31.03.2024;1020;9999;Zahlung Rent;12.50"
                                   << "01.03.2024~31.03.2024";
        // An accounting date equal to the execution date is treated like an empty one, so the gap
        // applies: 10 April minus 10 days is 31 March. Only the counterpart moves back; the
        // payment line stays on 10 April.
        QTest::newRow("date equal to execution, gap 10")
            << "6000~1020"
            << "Rent"
            << "10.04.2024" << april10 << 10 << QString() << "31.03.2024;6000;1020;Rent;12.50"
            << "10.04.2024;1020;9999;Zahlung Rent;12.50"
            << "10.04.2024";
        // A date that differs from the execution date is taken as typed for the counterpart, and
        // the gap of 10 is ignored. The payment line uses the execution date, not the typed one.
        QTest::newRow("another date, no splitter")
            << "6000~1020"
            << "Rent"
            << "15.04.2024" << april10 << 10 << QString() << "15.04.2024;6000;1020;Rent;12.50"
            << "10.04.2024;1020;9999;Zahlung Rent;12.50"
            << "15.04.2024";
        QTest::newRow("no accounting date, gap 0")
            << "6000~1020"
            << "Rent"
            << "" << april10 << 0 << QString() << "10.04.2024;6000;1020;Rent;12.50"
            << "10.04.2024;1020;9999;Zahlung Rent;12.50"
            << "";
        // The pattern reaches only the counterpart's accounting date: 31 March is written as
        // 20240331, while the payment line of the same payment still reads 10.04.2024.
        QTest::newRow("no accounting date, gap 10, pattern") << "6000~1020"
                                                             << "Rent"
                                                             << "" << april10 << 10 << "yyyyMMdd"
                                                             << "20240331;6000;1020;Rent;12.50"
                                                             << "10.04.2024;1020;9999;Zahlung Rent;12.50"
                                                             << "";
        // With neither an accounting date nor an execution date, both lines take the exporter's
        // today, which the test fixes at 2 January 2025. The gap of 5 is not subtracted from it.
        QTest::newRow("no date at all") << "6000~1020"
                                        << "Rent"
                                        << "" << QDate() << 5 << QString() << "02.01.2025;6000;1020;Rent;12.50"
                                        << "02.01.2025;1020;9999;Zahlung Rent;12.50"
                                        << "";
        // When the execution date is missing, the typed accounting date serves both lines instead
        // of today's date.
        QTest::newRow("typed date, no execution date")
            << "6000~1020"
            << "Rent"
            << "05.05.2024" << QDate() << 0 << QString() << "05.05.2024;6000;1020;Rent;12.50"
            << "05.05.2024;1020;9999;Zahlung Rent;12.50"
            << "05.05.2024";
        QTest::newRow("no text: the beneficiary")
            << "6000~1020"
            << ""
            << "10.04.2024" << april10 << 0 << QString() << "10.04.2024;6000;1020;Muster AG;12.50"
            << "10.04.2024;1020;9999;Zahlung Muster AG;12.50"
            << "10.04.2024";
    }
    void lines()
    {
        QFETCH(QString, account);
        QFETCH(QString, text);
        QFETCH(QString, accDate);
        QFETCH(QDate, executed);
        QFETCH(int, gap);
        QFETCH(QString, dateFormat);
        QFETCH(QString, counterpart);
        QFETCH(QString, line);
        QFETCH(QString, storedAccDate);
        const QVariantMap plugin = counterpartPlugin(gap, dateFormat);
        ZVNAccountingExport exporter = exporterWith(plugin);
        // Pins the fallback date. Without it the row with no date at all would depend on the day
        // the test runs.
        exporter.setToday(QDate(2025, 1, 2));
        const auto payment = paymentWith(account, text, accDate, executed);
        QCOMPARE(exporter.shouldCounterpartBeCreatedForPaymentPlugin(*payment, plugin),
                 !counterpart.isNull());
        const QString counterpartLine =
            exporter.accExportCounterpartValueOfPaymentWithPlugin(*payment, plugin);
        // QCOMPARE treats a null and an empty QString as equal, so the null check is made
        // separately; "no counterpart" has to be null and not just an empty line.
        QCOMPARE(counterpartLine.isNull(), counterpart.isNull());
        QCOMPARE(counterpartLine, counterpart);
        QCOMPARE(exporter.accExportValueOfPaymentWithoutCounterpartWithPlugin(*payment, plugin), line);
        // Read after the lines have been built: the split, moved or filled-in date must appear in
        // the text alone, with the payment's own field still as typed.
        QCOMPARE(payment->accDate(), storedAccDate);
        // The counterpart comes first, and "rn" in the description becomes "\r\n" between the two
        // lines. Nothing follows the last line, as this description sets no hasEndingCR.
        QCOMPARE(exporter.accExportValueOfPaymentAndCounterpartWithPlugin(*payment, plugin),
                 counterpart.isNull() ? line : counterpart + QStringLiteral("\r\n") + line);
    }

    // The lineFeed letters are translated in the order given, so "nr" yields "\n\r". In the
    // combined text a counterpart stands directly before its own payment: 6000, 1020, then 6100.
    // With the ending switched on, each text also closes with one separator after its last record.
    void texts_data()
    {
        QTest::addColumn<bool>("endingCR");
        QTest::addColumn<QString>("lineFeed");
        QTest::addColumn<QString>("counterparts");
        QTest::addColumn<QString>("payments");
        QTest::addColumn<QString>("both");
        QTest::newRow("CR, no ending") << false << "r"
                                       << "6000"
                                       << "1020\r6100"
                                       << "6000\r1020\r6100";
        QTest::newRow("LF with ending") << true << "n"
                                        << "6000\n"
                                        << "1020\n6100\n"
                                        << "6000\n1020\n6100\n";
        QTest::newRow("LF CR") << false << "nr"
                               << "6000"
                               << "1020\n\r6100"
                               << "6000\n\r1020\n\r6100";
        QTest::newRow("unknown code gives CR") << false << "x"
                                               << "6000"
                                               << "1020\r6100"
                                               << "6000\r1020\r6100";
    }
    void texts()
    {
        QFETCH(bool, endingCR);
        QFETCH(QString, lineFeed);
        QFETCH(QString, counterparts);
        QFETCH(QString, payments);
        QFETCH(QString, both);
        // Exporting the account number alone makes a record a single number, so the expected
        // strings show little but the order of records and the separators between them.
        const QVariantMap plugin{{"fields", QStringList{"accAccountNumber"}},
                                 {"shouldCreateCounterpartEntry", true},
                                 {"hasEndingCR", endingCR},
                                 {"lineFeed", lineFeed}};
        const ZVNAccountingExport exporter = exporterWith(plugin);
        // Every payment handed in counts, whatever its status.
        const PaymentList list{
            paymentWith(QStringLiteral("6000~1020"), QString(), QStringLiteral("1.1.2024"),
                        QDate(2024, 1, 1)),
            paymentWith(QStringLiteral("6100"), QString(), QStringLiteral("1.1.2024"), QDate(2024, 1, 1))};
        list.at(1)->setStatus(13);
        QCOMPARE(exporter.fileStringWithCounterpartsOnlyPlugin(list, plugin), counterparts);
        QCOMPARE(exporter.fileStringWithPaymentsWithoutCounterpartsPlugin(list, plugin), payments);
        QCOMPARE(exporter.fileStringWithPaymentsAndCounterpartsPlugin(list, plugin), both);
        // No record: no separator either.
        QCOMPARE(exporter.fileStringWithCounterpartsOnlyPlugin({list.at(1)}, plugin), QString());
        // This also runs for the row with the ending switched on, so an empty list must not
        // produce a lone separator there.
        QCOMPARE(exporter.fileStringWithPaymentsAndCounterpartsPlugin({}, plugin), QString());
    }

    void amountsAndDates_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("comma");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("accDate");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("0.05 with a comma") << "amount"
                                           << "0.05"
                                           << ","
                                           << ""
                                           << "1.1.2024"
                                           << "0,05"
                                           << "1.1.2024";
        // Amounts get two decimals and no thousands separator: 1234.5 becomes "1234,50". The comma
        // setting replaces only the decimal point.
        QTest::newRow("1234.5 with a comma") << "amount"
                                             << "1234.5"
                                             << ","
                                             << ""
                                             << "1.1.2024"
                                             << "1234,50"
                                             << "1.1.2024";
        QTest::newRow("12.30 with a point") << "amount"
                                            << "12.30"
                                            << "."
                                            << ""
                                            << "1.1.2024"
                                            << "12.30"
                                            << "1.1.2024";
        QTest::newRow("date, default pattern") << "date"
                                               << "1"
                                               << "."
                                               << ""
                                               << ""
                                               << "10.04.2024"
                                               << "";
        QTest::newRow("date, yyyyMMdd") << "date"
                                        << "1"
                                        << "."
                                        << "yyyyMMdd"
                                        << ""
                                        << "20240410"
                                        << "";
        // An empty accounting date is answered with the execution date in the default pattern,
        // while the stored field must remain empty.
        QTest::newRow("empty accounting date, for the file only") << "accDate"
                                                                  << "1"
                                                                  << "."
                                                                  << ""
                                                                  << ""
                                                                  << "10.04.2024"
                                                                  << "";
        // Without a pattern the typed text passes through untouched, so "1.3.24" is not expanded
        // to a four-digit year. With a pattern, as in the next row, the text is read as a date and
        // written anew.
        QTest::newRow("typed accounting date, no pattern") << "accDate"
                                                           << "1"
                                                           << "."
                                                           << ""
                                                           << "1.3.24"
                                                           << "1.3.24"
                                                           << "1.3.24";
        QTest::newRow("typed accounting date, pattern") << "accDate"
                                                        << "1"
                                                        << "."
                                                        << "yyyyMMdd"
                                                        << "01.03.2024"
                                                        << "20240301"
                                                        << "01.03.2024";
        // A field that is neither a date nor an amount gives an empty text here; its value has to
        // come from elsewhere in the exporter.
        QTest::newRow("another field") << "memo"
                                       << "1"
                                       << "."
                                       << ""
                                       << "x"
                                       << ""
                                       << "x";
    }
    void amountsAndDates()
    {
        QFETCH(QString, field);
        QFETCH(QString, amount);
        QFETCH(QString, comma);
        QFETCH(QString, pattern);
        QFETCH(QString, accDate);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        const auto payment = paymentWith(QStringLiteral("6100"), QString(), accDate, QDate(2024, 4, 10));
        payment->setAmount(Decimal::fromString(amount));
        // A default exporter, with no table and no document, is enough because the comma and the
        // pattern are passed in directly.
        const ZVNAccountingExport exporter;
        QCOMPARE(exporter.stringValueForDatesAndAmountInPaymentWithCommaDateFormat(field, *payment, comma,
                                                                                   pattern),
                 text);
        QCOMPARE(payment->accDate(), stored);
    }

    // Covers the values used when a description lacks a setting, the splitting of a text, and the
    // lookup of a description in the table. An empty dateFormat counts as a missing one.
    void settingsAndTable()
    {
        const QVariantMap empty;
        QCOMPARE(ZVNAccountingExport::fieldSplitterInPlugin(empty), QStringLiteral("~"));
        QCOMPARE(ZVNAccountingExport::fieldSeparatorInPlugin(empty), QStringLiteral("\t"));
        QCOMPARE(ZVNAccountingExport::recordsSeparatorInPlugin(empty), QStringLiteral("\r"));
        QCOMPARE(ZVNAccountingExport::dateFormatInPlugin(QVariantMap{{"dateFormat", QString("")}}),
                 QStringLiteral("dd'.'MM'.'yyyy"));
        QCOMPARE(ZVNAccountingExport::commaInPlugin(empty), QStringLiteral("."));
        QCOMPARE(ZVNAccountingExport::stringToPrependInPlugin(empty), QStringLiteral(""));
        // Even a null text yields two parts, so both halves can be read without checking the
        // length first.
        QCOMPARE(ZVNAccountingExport::splittedStringWithSplitter(QString(), QStringLiteral("~")),
                 (QStringList{QString(""), QString("")}));
        // Only the first splitter divides the text; later ones stay in the second part, so "a~b~c"
        // gives "a" and "b~c".
        QCOMPARE(
            ZVNAccountingExport::splittedStringWithSplitter(QStringLiteral("a~b~c"), QStringLiteral("~")),
            (QStringList{"a", "b~c"}));

        // A description counts by the table it is filed in: one that is not there never writes counterparts.
        const QVariantMap plugin = counterpartPlugin();
        const ZVNAccountingExport exporter = exporterWith(plugin);
        QCOMPARE(exporter.nameOfPlugin(plugin), QStringLiteral("Banana"));
        QVERIFY(exporter.areCounterpartsCreatedWithPluginNamed(QStringLiteral("Banana")));
        QVERIFY(!exporter.areCounterpartsCreatedWithPluginNamed(QStringLiteral("Standard")));
        const auto payment =
            paymentWith(QStringLiteral("6000~1020"), QString(), QString(), QDate(2024, 4, 10));
        QVERIFY(exporter.shouldCounterpartBeCreatedForPaymentPlugin(*payment, plugin));
        // The copy differs from the filed description by one added key, and that is enough for it
        // to have no name. The payment is the one that just qualified for a counterpart, so the
        // refusal comes from the lookup alone.
        QVariantMap unfiled = plugin;
        unfiled.insert(QStringLiteral("comma"), QStringLiteral(","));
        QVERIFY(exporter.nameOfPlugin(unfiled).isNull());
        QVERIFY(!exporter.shouldCounterpartBeCreatedForPaymentPlugin(*payment, unfiled));
        // Another splitter.
        QVariantMap slash = plugin;
        slash.insert(QStringLiteral("fieldSplitter"), QStringLiteral("/"));
        // The changed description is filed in an exporter of its own, so the lookup succeeds and
        // the answer depends on the splitter: "6000~1020" contains no "/" and therefore has
        // nothing to split.
        const ZVNAccountingExport slashing = exporterWith(slash);
        QVERIFY(!slashing.shouldCounterpartBeCreatedForPaymentPlugin(*payment, slash));
    }

    // Other values of the lines: a date in the plug-in's pattern, a number as its plain text, the rest empty.
    void otherFields()
    {
        // The unknown field "nothingSuch" keeps its place as an empty value, hence the two bars
        // after 12, and later columns do not shift. None of these fields is split or prefixed, so
        // the counterpart and the payment line come out the same.
        QVariantMap plugin{{"fields", QStringList{"date", "memo", "status", "nothingSuch", "beneficiary"}},
                           {"shouldCreateCounterpartEntry", true},
                           {"dateFormat", QStringLiteral("yyyy-MM-dd")},
                           {"fieldSeparator", QStringLiteral("|")}};
        const ZVNAccountingExport exporter = exporterWith(plugin);
        const auto payment =
            paymentWith(QStringLiteral("6000~1020"), QString(), QString(), QDate(2024, 4, 10));
        payment->setMemo(QStringLiteral("Invoice 7"));
        payment->setStatus(12);
        QCOMPARE(exporter.accExportCounterpartValueOfPaymentWithPlugin(*payment, plugin),
                 QStringLiteral("2024-04-10|Invoice 7|12||Muster AG"));
        QCOMPARE(exporter.accExportValueOfPaymentWithoutCounterpartWithPlugin(*payment, plugin),
                 QStringLiteral("2024-04-10|Invoice 7|12||Muster AG"));
    }

    // An export leaves the binder's payment as it was: the accounting date it computes is the file's alone,
    // so nothing is told to the binder and nothing waits to be saved.
    void exportLeavesTheBinderAlone()
    {
        QuietDocumentHostFake host;
        ZVNDocumentHost::install(&host);
        ZVNDocument document;
        // The accounting date starts out empty, so the exporter has to compute one; that is the
        // value which could otherwise leak into the payment.
        const auto payment =
            paymentWith(QStringLiteral("6000~1020"), QStringLiteral("Rent"), QString(""), QDate(2024, 4, 10));
        document.addPayment(payment);
        const QString before = payment->description();
        QStringList told;
        QObject context;
        // The observer is added after the payment has been filled and put into the document, so
        // that only changes made during the export are collected. It records the attribute named
        // in each notification sent for this payment.
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("ZVNPaymentShouldBeIndexedNotification"), payment.get(), &context,
            [&](const Notification& n) {
                told.append(n.userInfo.value(QStringLiteral("attribute")).toString());
            });
        const QVariantMap plugin = counterpartPlugin(0, QStringLiteral("yyyy-MM-dd"));
        const ZVNAccountingExport exporter = exporterWith(plugin, &document);
        QCOMPARE(exporter.accExportValueOfPaymentAndCounterpartWithPlugin(*payment, plugin),
                 QStringLiteral("2024-04-10;6000;1020;Rent;12.50\r\n10.04.2024;1020;9999;Zahlung Rent;12.50"));
        // Two separate checks: the description shows whether the payment's content changed, and
        // the empty list shows that no attribute was announced, even one set to the value it
        // already had.
        QCOMPARE(payment->description(), before);
        QCOMPARE(told, QStringList());
        // The host is a local of this test, so its pointer is withdrawn before the object goes out
        // of scope.
        ZVNDocumentHost::install(nullptr);
    }
};

ZV_TEST_CLASS(AccountingCounterpartsTest)
#include "tst_AccountingCounterparts.moc"
