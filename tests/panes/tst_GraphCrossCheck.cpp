// The archive graphs' figures checked against an independent computation: a binder of several years,
// currencies and statuses (refused and current payments among them) is written out as a plain table, and
// graph_totals.py sums it with Python's decimal module. Every month total and maximum of the four graph
// types, for each year and currency and for all of them, must agree to the cent. The all-currencies
// figures use the European Central Bank's reference rates (../shared's daily file), which ZVNExchangeRates
// downloads from a local peer serving that file, and the script reads from the same file itself.
#include "EcbRatesPeer.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "foundation/Localization.h"
#include "model/BenGroup.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "panes/ZVNGraphData.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Answers the graph's questions about the chosen scope from plain fields, so a test sets the scope
// by assignment. A field left unset answers with a null string.
struct CrossCheckChoice : ZVNGraphData::Source
{
    QString year;
    QString currency;
    QString element;
    QString currentYear() const override { return year; }
    QString currentCurrency() const override { return currency; }
    QString currentElement() const override { return element; }
};

// A small deterministic generator: the same binder at every run.
struct CrossCheckDice
{
    // The fixed seed decides all 900 payments. Changing it, or adding or removing a call to
    // next(), shifts every later draw and so gives another binder.
    quint64 state = 20240317;
    int next(int below)
    {
        // Unsigned arithmetic wraps at 64 bits by definition, and the generator relies on that.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the upper 31 bits, because the low bits of such a generator repeat
        // quickly. The result lies between 0 and below - 1; below must be positive, since zero
        // would divide by zero.
        return int((state >> 33) % quint64(below));
    }
};

// initTestCase draws indexes into these arrays with literal bounds (6 beneficiaries, 2 accounts,
// 10 currency slots), so a changed length needs the matching bound changed too.
const char* const kCrossCheckBeneficiaries[] = {"Rent", "Power", "Club", "Garage", "Books", "Travel"};
const char* const kCrossCheckAccounts[] = {"Household", "Business"};
// RUB has no reference rate: left out of every franc total and named.
const char* const kCrossCheckCurrencies[] = {"CHF", "CHF", "CHF", "CHF", "EUR", "EUR", "USD", "GBP", "JPY", "RUB"};

// Used both for the table's group column and for filling the binder's groups, so the script and
// the graphs start from the same membership. Garage, Books and Travel fall through to the unfiled
// group.
QString crossCheckGroupOf(const QString& beneficiary)
{
    if (beneficiary == u"Rent" || beneficiary == u"Power")
        return QStringLiteral("Home");
    if (beneficiary == u"Club")
        return QStringLiteral("Leisure");
    return localizedUnfiledGroupName();
}

} // namespace

// The binder, its table and the rates are built once in initTestCase and only read by the test
// after that. dir_ holds the two tables for as long as the object lives.
class GraphCrossCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    QString feedPath_;
    zvtest::EcbRatesPeer peer_;
    // Graphs receive this as a raw pointer and data_ by reference, so both must stay alive while a
    // graph is in use.
    std::unique_ptr<ZVNExchangeRates> rates_;
    std::shared_ptr<ZVNData> data_;

private slots:
    void initTestCase()
    {
        zvtest::isolatedRoot();
        ZV_REQUIRE_SHARED(feed, QStringLiteral("data/samples/reference/ecb/eurofxref-daily.xml"));
        // Checked before anything is built; a skip in initTestCase skips the whole class. The path
        // is the same absolute one that the test starts later.
        if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
            QSKIP("python3 is needed for the independent sums");
        feedPath_ = feed;
        QFile file(feed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString error;
        QVERIFY2(peer_.start(file.readAll(), &error), qPrintable(error));
        rates_ = peer_.downloadedRates(QDateTime(QDate(2026, 7, 7), QTime(10, 0)), &error);
        QVERIFY2(rates_, qPrintable(error));
        // One request shows that the rates really came from the peer. The next two checks pin the
        // date and franc rate of the sample, so a replaced feed file stops here and not as
        // hundreds of differing totals.
        QCOMPARE(peer_.feedRequests(), 1);
        QCOMPARE(rates_->dateOfRate(), QDate(2026, 7, 6));
        QCOMPARE(rates_->ratesTable().rates.value(QStringLiteral("CHF")).toString(), QStringLiteral("0.9201"));

        // 900 payments over 2021 to 2024; about one in ten current, one in ten refused.
        data_ = std::make_shared<ZVNData>();
        PaymentList payments;
        QFile table(dir_.filePath(QStringLiteral("payments.tsv")));
        QVERIFY(table.open(QIODevice::WriteOnly));
        CrossCheckDice dice;
        for (int i = 0; i < 900; ++i) {
            // Days stop at 28, so every drawn date is valid in every month, February included.
            const QDate date(2021 + dice.next(4), 1 + dice.next(12), 1 + dice.next(28));
            const QString currency = QLatin1String(kCrossCheckCurrencies[dice.next(10)]);
            // The product runs from 0 to 49 × 99,999, so amounts go from 0.01 to 48,999.52 and are
            // never zero. Multiplying two draws gives many small amounts and few large ones.
            const qint64 cents = 1 + dice.next(50) * dice.next(100000);
            // Built from whole cents, without floating point: 1205 gives "12.05" and 5 gives
            // "0.05". The same text goes to the payment and to the table.
            const QString amount = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
            const int roll = dice.next(20);
            // Of 20 equally likely rolls, three set a status: 14 and 15 are the refused ones, 12 a
            // further one, and the other 17 leave 0.
            const int status = roll == 0 ? 14 : roll == 1 ? 15 : roll == 2 ? 12 : 0;
            // Order number 0 marks a current payment. The others share a number in runs of 20 by
            // index, from 1 for i = 0 to 45 for i = 899.
            const qint64 order = dice.next(10) == 0 ? 0 : 1 + i / 20;
            const QString beneficiary = QLatin1String(kCrossCheckBeneficiaries[dice.next(6)]);
            const QString account = QLatin1String(kCrossCheckAccounts[dice.next(2)]);
            auto p = Entry::create<PaymentQRMANUAL>();
            // Noon UTC keeps the calendar day, and so the month, the same when read in a time zone
            // less than twelve hours away.
            p->setDate(QDateTime(date, QTime(12, 0), Qt::UTC));
            p->setCurrency(currency);
            p->setAmount(*Decimal::fromString(amount));
            if (status)
                p->setStatus(status);
            if (order)
                p->setOrderNumber(order);
            p->setBeneficiary(beneficiary);
            p->setMyAccountName(account);
            payments.append(p);
            // The columns are date, currency, amount, status, order number, beneficiary, group and
            // account. The script reads this file, so the order must not change on one side alone.
            table.write(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\n")
                            .arg(date.toString(Qt::ISODate), currency, amount)
                            .arg(status)
                            .arg(order)
                            .arg(beneficiary, crossCheckGroupOf(beneficiary), account)
                            .toUtf8());
        }
        table.close();
        data_->setAllPayments(payments);
        for (const char* name : kCrossCheckBeneficiaries)
            for (const auto& payment : std::as_const(payments))
                if (payment->beneficiary() == QLatin1String(name)) {
                    // The first payment of each name serves as its beneficiary entry; the break
                    // keeps later payments of that name from being added again.
                    data_->addToBeneficiaries(payment);
                    break;
                }
        for (const char* name : {"Home", "Leisure"}) {
            auto group = std::make_shared<BenGroup>();
            group->setGroupName(QLatin1String(name));
            QVERIFY(data_->addBenGroup(group));
        }
        for (const char* name : kCrossCheckBeneficiaries) {
            const QString group = crossCheckGroupOf(QLatin1String(name));
            // The beneficiaries and both groups must exist by now, as the link is made by looking
            // them up. Unfiled beneficiaries are left without a group.
            if (group != localizedUnfiledGroupName())
                data_->addToBeneficiariesToBenGroup(data_->beneficiaryWithName(QLatin1String(name)), group);
        }
    }

    void cleanupTestCase()
    {
        // Either pointer may still be null if initTestCase stopped early; reset() accepts that.
        rates_.reset();
        data_.reset();
        ZVNExchangeRates::resetDownloadFailure();
    }

    // Works in three passes: write every query to a file, let the script answer them all in one
    // run, then compare answer i with query i.
    void everyTotalAgreesToTheCent()
    {
        struct Query
        {
            ZVNGraphData::Type type;
            QString element;
            QString year;
            QString currency;
        };
        // 1 + 6 + 3 + 2 = 12 subjects, each with 5 years and 5 currencies, make 300 queries.
        const std::pair<ZVNGraphData::Type, QStringList> subjects[] = {
            {ZVNGraphData::Type::All, {QString()}},
            {ZVNGraphData::Type::Beneficiaries, {"Rent", "Power", "Club", "Garage", "Books", "Travel"}},
            {ZVNGraphData::Type::Groups, {"Home", "Leisure", localizedUnfiledGroupName()}},
            {ZVNGraphData::Type::MyAccounts, {"Household", "Business"}},
        };
        // Indexed by the enum's numeric value, so this order must follow that of
        // ZVNGraphData::Type.
        const char* const typeNames[] = {"All", "Beneficiaries", "Groups", "MyAccounts"};
        QList<Query> queries;
        QFile file(dir_.filePath(QStringLiteral("queries.tsv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (const auto& [type, elements] : subjects)
            for (const QString& element : elements)
                for (const char* year : {"2021", "2022", "2023", "2024", "all"})
                    for (const char* currency : {"CHF", "EUR", "USD", "RUB", "all"}) {
                        CrossCheckChoice choice;
                        choice.year = QLatin1String(year);
                        // This graph serves only to name the previous year, which the script takes
                        // as given. That choice of year is therefore not cross-checked here;
                        // tst_GraphData.cpp tests it.
                        ZVNGraphData graph(type, *data_, choice, rates_.get());
                        queries.append({type, element, QLatin1String(year), QLatin1String(currency)});
                        file.write(QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                                       .arg(QLatin1String(typeNames[int(type)]), element, QLatin1String(year),
                                            QLatin1String(currency), graph.previousYear())
                                       .toUtf8());
                    }
        // Writes out the buffered lines before the script opens the file.
        file.close();

        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(ZV_SOURCE_DIR "/tests/panes/graph_totals.py"),
                      dir_.filePath(QStringLiteral("payments.tsv")), dir_.filePath(QStringLiteral("queries.tsv")),
                      feedPath_});
        // Also false when python could not be started, so that case fails here too.
        QVERIFY(python.waitForFinished(120000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        QByteArray output = python.readAllStandardOutput();
        if (output.endsWith('\n'))
            output.chop(1); // a last empty field is kept: only the final line break goes
        const QList<QByteArray> lines = output.split('\n');
        // Must hold before the loop, which reads lines by query index.
        QCOMPARE(lines.size(), queries.size());

        int withBars = 0;
        for (qsizetype i = 0; i < queries.size(); ++i) {
            const Query& q = queries.at(i);
            CrossCheckChoice choice;
            choice.year = q.year;
            choice.currency = q.currency;
            choice.element = q.element;
            // graphMax() takes no arguments and reads its scope from the choice, so the choice
            // must match the arguments passed for the months.
            ZVNGraphData graph(q.type, *data_, choice, rates_.get());
            // Fourteen fields in the script's column order: twelve months in cents, the maximum at
            // index 12, and the currencies without a rate, empty unless all currencies are asked
            // for.
            QStringList ours;
            for (const Decimal& month : graph.toGraphArrayForYearCurrencyElement(q.year, q.currency, q.element))
                ours << month.toString(0, Decimal::RoundingMode::Plain);
            ours << graph.graphMax().toString(0, Decimal::RoundingMode::Plain);
            ours << (q.currency == u"all" ? graph.currenciesWithoutRate().join(QLatin1Char(',')) : QString());
            const QStringList theirs = QString::fromUtf8(lines.at(i)).split(QLatin1Char('\t'));
            QVERIFY2(ours == theirs, qPrintable(QStringLiteral("%1 %2 %3 %4:\n ours   %5\n python %6")
                                                    .arg(QLatin1String(typeNames[int(q.type)]), q.element, q.year,
                                                         q.currency, ours.join(u' '), theirs.join(u' '))));
            // Counts scopes with a maximum above zero. Without this, a binder whose totals were
            // all zero could agree with the script and prove nothing.
            withBars += ours.at(12) != u"0" ? 1 : 0;
        }
        // The fixture is not empty where it matters: most scopes have bars.
        QVERIFY2(withBars > queries.size() / 2, qPrintable(QString::number(withBars)));
    }
};

ZV_TEST_CLASS(GraphCrossCheck)
#include "tst_GraphCrossCheck.moc"
