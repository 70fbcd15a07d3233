#include "Pain001TestDocument.h"
#include "TestMain.h"
#include "model/AllPayments.h"
#include "model/kinds/PaymentSEPA.h"

#include <QTest>

namespace {

std::shared_ptr<PaymentSEPA> baseSepaPayment()
{
    auto p =
        std::static_pointer_cast<PaymentSEPA>(AllPayments::newPaymentOfClass(QStringLiteral("PaymentSEPA")));
    p->setBeneficiary(QStringLiteral("Dupont"));
    p->setBenName(QStringLiteral("Dupont & Fils SARL"));
    p->setAmount(Decimal::fromString(QStringLiteral("250")));
    p->setBenAccount(QStringLiteral("fr1420041010050500013m02606"));
    p->setBankName(QStringLiteral("psst fr pp par"));
    p->setReference(QStringLiteral("Facture n° 2026-04"));
    return p;
}

} // namespace

class PaymentSEPATest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void elementValidatesAndMatchesGolden_data()
    {
        QTest::addColumn<bool>("expressAsked");
        QTest::addColumn<bool>("salary");
        QTest::newRow("sepa") << false << false;
        QTest::newRow("sepa_express_asked") << true << false;
        QTest::newRow("sepa_salary") << false << true;
    }

    void elementValidatesAndMatchesGolden()
    {
        QFETCH(bool, expressAsked);
        QFETCH(bool, salary);
        auto p = baseSepaPayment();
        p->setWantsPain001ExpressHandling(expressAsked);
        p->setIsSalary(salary);
        QVERIFY(!p->wantsPain001ExpressHandling());
        const XmlElement tx = p->cdtTrfTxInfNeedsLocalInstrumentOnCLevel(false);
        QCOMPARE(tx.find(QStringLiteral("ChrgBr"))->text(), QStringLiteral("SLEV"));
        QCOMPARE(tx.find(QStringLiteral("Amt/InstdAmt"))->attribute(QStringLiteral("Ccy")),
                 QStringLiteral("EUR"));
        QCOMPARE(tx.find(QStringLiteral("CdtrAgt/FinInstnId/BIC"))->text(), QStringLiteral("PSSTFRPPPAR"));
        QCOMPARE(tx.find(QStringLiteral("CdtrAcct/Id/IBAN"))->text(),
                 QStringLiteral("FR1420041010050500013M02606"));
        QCOMPARE(tx.find(QStringLiteral("Cdtr/PstlAdr/AdrLine"))->text(), QStringLiteral("FR"));

        QString message;
        QVERIFY2(
            pain001test::matchesGolden(
                tx, QStringLiteral("PaymentSEPA_") + QString::fromLatin1(QTest::currentDataTag()), &message),
            qPrintable(message));
        ZV_REQUIRE_PAIN001_SCHEMA();
        pain001test::Options options;
        options.serviceLevel = p->serviceLevelCode();
        options.salary = salary;
        const QString errors = pain001test::validationErrors(tx, options);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    }

    void kindRules()
    {
        auto p = baseSepaPayment();
        QCOMPARE(p->ezagPaymentType(), QStringLiteral("37"));
        QCOMPARE(p->dtaPaymentType(), QStringLiteral("836"));
        p->setCurrency(QStringLiteral("CHF"));
        QCOMPARE(p->currency(), QStringLiteral("EUR"));
        QCOMPARE(p->benCountryISO(), QStringLiteral("FR"));
        p->setBenAccount(QStringLiteral("DE"));
        QCOMPARE(p->benCountryISO(), QStringLiteral("FR"));
        p->setBenZip(QStringLiteral("75001"));
        QCOMPARE(p->benZip(), QString(10, QLatin1Char(' ')));
        QCOMPARE(p->benCity(), QString(25, QLatin1Char(' ')));
        QCOMPARE(p->valueForKey(QStringLiteral("benAdress")).toString(), QString(35, QLatin1Char(' ')));
        QCOMPARE(p->serviceLevelCode(), QStringLiteral("SEPA"));
        QCOMPARE(p->requestedFields(), (QStringList{"beneficiary", "benName", "benAccount", "amount",
                                                    "myAccountName", "reference", "bankName"}));
        QVERIFY(!p->attributesNames().contains(QStringLiteral("conversionRate")));
    }

    void remittance()
    {
        auto p = baseSepaPayment();
        p->setReference(QString(200, QLatin1Char('r')));
        QCOMPARE(p->rmtInf()->find(QStringLiteral("Ustrd"))->text().size(), 140);
        p->setReference(QStringLiteral(""));
        QVERIFY(!p->rmtInf());
    }

    void archiveRoundTrip()
    {
        auto p = baseSepaPayment();
        p->setConversionRate(QStringLiteral("1.07"));
        auto decoded = std::dynamic_pointer_cast<PaymentSEPA>(pain001test::throughArchive(*p));
        QVERIFY(decoded);
        QCOMPARE(decoded->archiveValues(), p->archiveValues());
        QCOMPARE(decoded->conversionRate(), QStringLiteral("1.07"));
        QCOMPARE(decoded->reference(), p->reference());
        QVariantMap older = p->archiveValues();
        older.remove(QStringLiteral("conversionRate"));
        decoded->initWithArchiveValues(older);
        QVERIFY(decoded->conversionRate().isNull());
    }
};

ZV_TEST_CLASS(PaymentSEPATest)
#include "tst_PaymentSEPA.moc"
