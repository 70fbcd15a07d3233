#include "FormatterCases.h"
#include "TestMain.h"
#include "foundation/ZVNErrorsReporting.h"
#include "rules/EzagSpecsForForeignPayments.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using formattercases::kNil;

// A small product table written for a test, over the built-in country table.
class TableFixture
{
public:
    explicit TableFixture(const QByteArray& rows)
    {
        path_ = dir_.filePath(QStringLiteral("EZAG_2.txt"));
        QFile file(path_);
        if (file.open(QIODevice::WriteOnly))
            file.write(rows);
    }
    EzagSpecsForForeignPayments specs()
    {
        return EzagSpecsForForeignPayments(QStringLiteral(":/ISO.json"), path_,
                                           [this](const QString& description, const QString& context) {
                                               reports.append({description, context});
                                           });
    }
    QList<QPair<QString, QString>> reports;

private:
    QTemporaryDir dir_;
    QString path_;
};

const QByteArray kRows = "Comment line without tabs\n"
                         "\n"
                         "1\tDE\tPCA\tEUR\t0\t0\n"
                         "1\tDE\tPCA\tEUR\t1\t0\n"
                         "1\tFR\tCI\tEUR\t0\t0\n"
                         "1\tDE\tPCA\tUSD\t0\t0\n"
                         "2\tAT\tPCA\tEUR\t1\t1\n"
                         "1\tAT\tBGI\tEUR\t0\t1\n"
                         "1\tCH\tGI\tUSD\t0\t0\n"
                         "1\tIT\tGIP\tEUR\t0\t0\n"
                         "3\tNL\tPGI\tEUR\t0\t0\n"
                         "1\tES\tPCA\tEUR\t0\n"
                         "1\tPT\tPCA\tEUR\t0\t0\textra\n"
                         "1\tBE\tXX\tEUR\t0\t0\r\n";

EzagPaymentFacts payment(const char* className, const QString& country, const QString& currency,
                         const QString& myCurrency = kNil)
{
    EzagPaymentFacts facts;
    facts.className = QString::fromLatin1(className);
    facts.benCountryISO = country;
    facts.currency = currency;
    facts.myCurrency = myCurrency;
    return facts;
}

} // namespace

class TestEzagSpecs : public QObject
{
    Q_OBJECT
private slots:
    void readsRowsOfSixFields()
    {
        TableFixture fixture(kRows);
        const EzagSpecsForForeignPayments specs = fixture.specs();
        // Five and seven fields are no rows: ES and PT are missing.
        QCOMPARE(specs.countriesISOForProductKeyTypeKey("epm", "swiss"), QStringList({"DE", "FR"}));
        QCOMPARE(specs.countriesISOForProductKeyTypeKey("epm", "foreign"), QStringList({"AT"}));
        QCOMPARE(specs.countriesISOForProductKeyTypeKey("epb", "swiss"), QStringList({"AT", "CH"}));
        QCOMPARE(specs.countriesISOForProductKeyTypeKey("gip", "swiss"), QStringList({"IT"}));
        // A type other than "2" is the Swiss type; the unknown product is filed as "epp".
        QCOMPARE(specs.countriesISOForProductKeyTypeKey("epp", "swiss"), QStringList({"BE", "NL"}));
        QCOMPARE(specs.currenciesISOForProductKeyTypeKeyCountryISO("epm", "swiss", "DE"),
                 QStringList({"EUR", "USD"}));
        QCOMPARE(specs.countriesFullNamesForProductKeyTypeKey("epm", "swiss"),
                 QStringList({"France", "Germany"}));
        QCOMPARE(EzagSpecsForForeignPayments::dbVersion(), 3);
    }

    void reportsAnUnknownProductOnce()
    {
        TableFixture fixture(kRows);
        const EzagSpecsForForeignPayments specs = fixture.specs();
        QCOMPARE(fixture.reports.size(), 1);
        QCOMPARE(fixture.reports.at(0).first,
                 QStringLiteral("Unknown product type in file: neither PGI, nor PCA, nor BGI butXX "));
        QCOMPARE(fixture.reports.at(0).second,
                 QStringLiteral("-[EzagSpecsForForeignPayments ezagDBWithEzagArray:]"));
    }

    void reportsToTheErrorLogByDefault()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("EZAG_2.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1\tBE\tZZ\tEUR\t0\t0\n");
        file.close();
        const EzagSpecsForForeignPayments specs(QStringLiteral(":/ISO.json"), file.fileName());
        const QString report = ZVNErrorsReporting::sharedErrorsReporting().lastReportForHelpDesk();
        QVERIFY2(report.contains(QStringLiteral("neither PGI, nor PCA, nor BGI butZZ")), qPrintable(report));
        QCOMPARE(specs.countriesISOForProductKeyTypeKey("epp", "swiss"), QStringList({"BE"}));
    }

    void keepsEveryRowInFileOrder()
    {
        TableFixture fixture(kRows);
        const EzagSpecsForForeignPayments specs = fixture.specs();
        QCOMPARE(specs.ourCostFlagsWithProductKeyTypeKeyCountryISOCurrency("epm", "swiss", "DE", "EUR"),
                 QStringList({"0", "1"}));
        QCOMPARE(specs.urgentFlagsWithProductKeyTypeKeyCountryISOCurrency("epm", "swiss", "DE", "EUR"),
                 QStringList({"0", "0"}));
        const auto dictionary = specs.ezagDictionaryWithProductKeyTypeKeyCountryISO("epm", "swiss", "DE");
        QVERIFY(dictionary.has_value());
        QCOMPARE(dictionary->value("EUR"),
                 QList<EzagRow>({EzagRow{"EUR", "0", "0"}, EzagRow{"EUR", "1", "0"}}));
    }

    void answersEmptyForAbsentArguments()
    {
        TableFixture fixture(kRows);
        const EzagSpecsForForeignPayments specs = fixture.specs();
        QVERIFY(specs.currenciesISOForProductKeyTypeKeyCountryISO("epm", "swiss", kNil).isEmpty());
        const auto withNil = specs.ezagDictionaryWithProductKeyTypeKeyCountryISO("epm", kNil, "DE");
        QVERIFY(withNil.has_value() && withNil->isEmpty());
        QVERIFY(!specs.ezagDictionaryWithProductKeyTypeKeyCountryISO("epm", "swiss", "GB").has_value());
        QVERIFY(specs.countriesISOForProductKeyTypeKey("nothing", "swiss").isEmpty());
    }

    void countryNamesAndCodes()
    {
        TableFixture fixture(kRows);
        const EzagSpecsForForeignPayments specs = fixture.specs();
        QCOMPARE(specs.isoCodeForCountryName("Germany"), QStringLiteral("DE"));
        QCOMPARE(specs.countryNameForIsoCode("DE"), QStringLiteral("Germany"));
        QVERIFY(specs.countryNameForIsoCode("QQ").isNull());
        QCOMPARE(specs.localizedCountryNameForIBAN("DE89370400440532013000"), QStringLiteral("Germany"));
        QVERIFY(specs.localizedCountryNameForIBAN("DE8937040044053201300").size() == 7);
        QVERIFY(specs.localizedCountryNameForIBAN("DE893704004405320130").isNull());
        QVERIFY(specs.localizedCountryNameForIBAN(kNil).isNull());
        QVERIFY(specs.allCurrenciesISO().contains("CHF"));
        QVERIFY(specs.allCurrenciesISO().contains("EUR"));
        QVERIFY(specs.isBIC("ubswchzh80a"));
        QVERIFY(!specs.isBIC("UBSWCHZ"));
        QVERIFY(specs.isGipPossibleForCountry("IT"));
        QVERIFY(!specs.isGipPossibleForCountry("DE"));
        QVERIFY(!specs.isGipPossibleForCountry(kNil));
    }

    void keysOfAPayment_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("productKey");
        QTest::newRow("EPM") << "PaymentEPM"
                             << "epm";
        QTest::newRow("EPP") << "PaymentEPP"
                             << "epp";
        QTest::newRow("EPB") << "PaymentEPB"
                             << "epb";
        QTest::newRow("GIP") << "PaymentGIP"
                             << "gip";
        QTest::newRow("euro red slip of a bank") << "PaymentEUROVB"
                                                 << "epb";
        QTest::newRow("SEPA kind derived from EPB") << "PaymentEPSEPA" << kNil;
        QTest::newRow("domestic") << "PaymentCH" << kNil;
    }
    void keysOfAPayment()
    {
        QFETCH(QString, className);
        QFETCH(QString, productKey);
        EzagPaymentFacts facts;
        facts.className = className;
        QCOMPARE(EzagSpecsForForeignPayments::productKeyForPayment(facts), productKey);
        QCOMPARE(EzagSpecsForForeignPayments::productKeyForPayment(facts).isNull(), productKey.isNull());
    }

    void typeFollowsTheDebitAccountCurrency()
    {
        TableFixture fixture(kRows);
        const EzagSpecsForForeignPayments specs = fixture.specs();
        const EzagPaymentFacts fromChf = payment("PaymentEPM", "DE", "EUR", "CHF");
        const EzagPaymentFacts fromNothing = payment("PaymentEPM", "DE", "EUR");
        const EzagPaymentFacts fromEur = payment("PaymentEPM", "AT", "EUR", "EUR");
        QCOMPARE(EzagSpecsForForeignPayments::typeKeyForPayment(fromChf), QStringLiteral("swiss"));
        QCOMPARE(EzagSpecsForForeignPayments::typeKeyForPayment(fromNothing), QStringLiteral("swiss"));
        QCOMPARE(EzagSpecsForForeignPayments::typeKeyForPayment(fromEur), QStringLiteral("foreign"));
        QCOMPARE(specs.countriesISOForPayment(fromChf), QStringList({"DE", "FR"}));
        QCOMPARE(specs.countriesISOForPayment(fromEur), QStringList({"AT"}));
        QCOMPARE(specs.currenciesISOForPayment(fromChf), QStringList({"EUR", "USD"}));
        QCOMPARE(specs.ourCostFlagsWithPayment(fromEur), QStringList({"1"}));
        QCOMPARE(specs.urgentFlagsWithPayment(fromEur), QStringList({"1"}));
    }

    void paymentValidity_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("myCurrency");
        QTest::addColumn<bool>("our");
        QTest::addColumn<bool>("urgent");
        QTest::addColumn<bool>("valid");
        QTest::newRow("allowed, no options") << "PaymentEPM"
                                             << "DE"
                                             << "EUR" << kNil << false << false << true;
        QTest::newRow("charges to the payer offered") << "PaymentEPM"
                                                      << "DE"
                                                      << "EUR" << kNil << true << false << true;
        QTest::newRow("urgent not offered") << "PaymentEPM"
                                            << "DE"
                                            << "EUR" << kNil << false << true << false;
        QTest::newRow("charges to the payer not offered") << "PaymentEPM"
                                                          << "DE"
                                                          << "USD" << kNil << true << false << false;
        QTest::newRow("both offered from a EUR account") << "PaymentEPM"
                                                         << "AT"
                                                         << "EUR"
                                                         << "EUR" << true << true << true;
        QTest::newRow("country only for a EUR account") << "PaymentEPM"
                                                        << "AT"
                                                        << "EUR" << kNil << false << false << false;
        QTest::newRow("currency not offered") << "PaymentEPM"
                                              << "FR"
                                              << "USD" << kNil << false << false << false;
        QTest::newRow("no country") << "PaymentEPM" << kNil << "EUR" << kNil << false << false << false;
        QTest::newRow("no currency") << "PaymentEPM"
                                     << "DE" << kNil << kNil << false << false << false;
        QTest::newRow("euro red slip of a bank") << "PaymentEUROVB"
                                                 << "CH"
                                                 << "USD" << kNil << false << false << true;
        QTest::newRow("urgent bank payment") << "PaymentEPB"
                                             << "AT"
                                             << "EUR" << kNil << false << true << true;
        QTest::newRow("SEPA kind has no product") << "PaymentEPSEPA"
                                                  << "AT"
                                                  << "EUR" << kNil << false << false << false;
    }
    void paymentValidity()
    {
        QFETCH(QString, className);
        QFETCH(QString, country);
        QFETCH(QString, currency);
        QFETCH(QString, myCurrency);
        QFETCH(bool, our);
        QFETCH(bool, urgent);
        QFETCH(bool, valid);
        TableFixture fixture(kRows);
        const EzagSpecsForForeignPayments specs = fixture.specs();
        EzagPaymentFacts facts = payment(qPrintable(className), country, currency, myCurrency);
        facts.isTaxcodeOur = our;
        facts.isUrgent = urgent;
        QCOMPARE(specs.areEzagSpecsValidInPayment(facts), valid);
    }

    void flagTestsNeedCountryAndCurrency()
    {
        TableFixture fixture(kRows);
        const EzagSpecsForForeignPayments specs = fixture.specs();
        QVERIFY(!specs.isTaxCodeOURPossibleForPayment(payment("PaymentEPM", kNil, "EUR")));
        QVERIFY(!specs.isUrgentPossibleForPayment(payment("PaymentEPM", "DE", kNil)));
        QVERIFY(specs.isTaxCodeOURPossibleForPayment(payment("PaymentEPM", "DE", "EUR")));
        QVERIFY(!specs.isCountryISOPossibleForPayment(payment("PaymentEPM", kNil, "EUR")));
        QVERIFY(!specs.isCurrencyISOPossibleForPayment(payment("PaymentEPM", "DE", kNil)));
    }

    // The table that travels with the application: every row names a known country and currency, and each
    // product serves the cases the payment kinds and forms rely on.
    void builtInTable()
    {
        const EzagSpecsForForeignPayments& specs = EzagSpecsForForeignPayments::sharedEzagSpecs();
        for (const QString product : {"epm", "epp", "epb", "gip"})
            for (const QString type : {"swiss", "foreign"})
                for (const QString& country : specs.countriesISOForProductKeyTypeKey(product, type)) {
                    QVERIFY2(!specs.countryNameForIsoCode(country).isEmpty(), qPrintable(country));
                    for (const QString& currency :
                         specs.currenciesISOForProductKeyTypeKeyCountryISO(product, type, country))
                        QVERIFY2(specs.allCurrenciesISO().contains(currency), qPrintable(currency));
                }
        QVERIFY(!specs.countriesISOForProductKeyTypeKey("epp", "swiss").isEmpty());
        QVERIFY(specs.areEzagSpecsValidInPayment(payment("PaymentEPM", "DE", "EUR")));
        QVERIFY(specs.areEzagSpecsValidInPayment(payment("PaymentEPM", "DE", "EUR", "EUR")));
        QVERIFY(specs.currenciesISOForProductKeyTypeKeyCountryISO("epb", "swiss", "CH").contains("EUR"));
        QVERIFY(specs.isGipPossibleForCountry("DE"));
        QVERIFY(!specs.isGipPossibleForCountry("CH"));
        QVERIFY(!specs.isGipPossibleForCountry("GB"));
        QCOMPARE(specs.currenciesISOForProductKeyTypeKeyCountryISO("gip", "swiss", "FR"),
                 QStringList({"EUR"}));
    }
};

ZV_TEST_CLASS(TestEzagSpecs)
#include "tst_EzagSpecs.moc"
