#include "Pain001TestDocument.h"
#include "TestMain.h"
#include "model/AllPayments.h"
#include "model/kinds/PaymentISO.h"

#include <QTest>

namespace {

const QString germanIBAN = QStringLiteral("DE89370400440532013000");

std::shared_ptr<PaymentISO> baseIsoPayment()
{
    auto p =
        std::static_pointer_cast<PaymentISO>(AllPayments::newPaymentOfClass(QStringLiteral("PaymentISO")));
    p->setBeneficiary(QStringLiteral("Müller"));
    p->setBenName(QStringLiteral("Müller & Söhne GmbH"));
    p->setAmount(Decimal::fromString(QStringLiteral("99.9")));
    p->setCurrency(QStringLiteral("USD"));
    p->setBenCountryISO(QStringLiteral("DE"));
    p->setBenZip(QStringLiteral("50667"));
    p->setBenCity(QStringLiteral("Köln"));
    p->setBenAccount(germanIBAN);
    p->setBenCommunications(QStringLiteral("Rechnung 2026/17"));
    return p;
}

struct IsoCase
{
    std::shared_ptr<PaymentISO> payment;
    pain001test::Options options;
};

IsoCase makeIsoCase(const QString& name)
{
    IsoCase c{baseIsoPayment(), {}};
    PaymentISO& p = *c.payment;
    p.setBankName(QStringLiteral("Commerzbank"));
    p.setBankZip(QStringLiteral("50667"));
    p.setBankCity(QStringLiteral("Köln"));
    p.setBankCountryISO(QStringLiteral("DE"));
    if (name == QLatin1String("iban_bic_shar")) {
        p.setBenBIC(QStringLiteral("COBADEFF370"));
    } else if (name == QLatin1String("iban_bank_address_debt")) {
        p.setIsBic(false);
        p.setBenCountryISO(QString()); // taken from the IBAN while the element is built
        p.setBankInstructions(QStringLiteral("DEBT"));
    } else if (name == QLatin1String("account_bank_address_cred")) {
        p.setIsBic(false);
        p.setIsIban(false);
        p.setBenAccount(QStringLiteral("0532013000"));
        p.setBankInstructions(QStringLiteral("CRED"));
    } else if (name == QLatin1String("iban_no_clearing_code_express")) {
        p.setIsBic(false);
        p.setBenCountryISO(QStringLiteral("FR"));
        p.setBenAccount(QStringLiteral("FR1420041010050500013M02606"));
        p.setBankCountryISO(QStringLiteral("FR"));
        p.setWantsPain001ExpressHandling(true);
        c.options.express = true;
    } else if (name == QLatin1String("swiss_iban_without_bic_salary")) {
        p.setBenCountryISO(QStringLiteral("CH"));
        p.setBenZip(QStringLiteral("8001"));
        p.setBenCity(QStringLiteral("Zürich"));
        p.setBenAccount(QStringLiteral("CH5300700001234567890"));
        p.setCurrency(QStringLiteral("CHF"));
        p.flagAsSalary(true);
        c.options.salary = true;
    }
    return c;
}

} // namespace

class PaymentISOTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void elementValidatesAndMatchesGolden_data()
    {
        QTest::addColumn<QString>("charges");
        QTest::addColumn<QString>("agentPath");
        QTest::addColumn<QString>("agentValue");
        QTest::newRow("iban_bic_shar") << "SHAR"
                                       << "FinInstnId/BIC"
                                       << "COBADEFF370";
        QTest::newRow("iban_bank_address_debt") << "DEBT"
                                                << "FinInstnId/ClrSysMmbId/ClrSysId/Cd"
                                                << "DEBLZ";
        QTest::newRow("account_bank_address_cred") << "CRED"
                                                   << "FinInstnId/Nm"
                                                   << "Commerzbank";
        QTest::newRow("iban_no_clearing_code_express") << "SHAR"
                                                       << "FinInstnId/ClrSysMmbId/ClrSysId/Prtry"
                                                       << "FR1420041010050500013M02606";
        QTest::newRow("swiss_iban_without_bic_salary") << "SHAR"
                                                       << "FinInstnId/BIC"
                                                       << "ZKBKCHZZ80A";
    }

    void elementValidatesAndMatchesGolden()
    {
        QFETCH(QString, charges);
        QFETCH(QString, agentPath);
        QFETCH(QString, agentValue);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        IsoCase c = makeIsoCase(name);
        const XmlElement tx = c.payment->cdtTrfTxInfNeedsLocalInstrumentOnCLevel(true);
        QCOMPARE(tx.find(QStringLiteral("ChrgBr"))->text(), charges);
        const XmlElement* agent = tx.find(QStringLiteral("CdtrAgt/") + agentPath);
        QVERIFY(agent);
        QCOMPARE(agent->text(), agentValue);
        QCOMPARE(tx.find(QStringLiteral("Amt/InstdAmt"))->attribute(QStringLiteral("Ccy")),
                 c.payment->currency());
        // Street and number are never written for this kind.
        QVERIFY(!tx.find(QStringLiteral("Cdtr/PstlAdr/StrtNm")));

        QString message;
        QVERIFY2(pain001test::matchesGolden(tx, QStringLiteral("PaymentISO_") + name, &message),
                 qPrintable(message));
        ZV_REQUIRE_PAIN001_SCHEMA();
        const QString errors = pain001test::validationErrors(tx, c.options);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    }

    void countryFromIBANAndNoAgentWithoutBankName()
    {
        IsoCase c = makeIsoCase(QStringLiteral("iban_bank_address_debt"));
        c.payment->cdtrAgt();
        QCOMPARE(c.payment->benCountryISO(), QStringLiteral("DE"));
        c.payment->setBankName(QStringLiteral(""));
        QVERIFY(!c.payment->cdtrAgt());
        // An existing country is never replaced.
        c.payment->setBenCountryISO(QStringLiteral("AT"));
        c.payment->setBankName(QStringLiteral("Bank"));
        QCOMPARE(c.payment->cdtrAgt()->find(QStringLiteral("FinInstnId/ClrSysMmbId/ClrSysId/Cd"))->text(),
                 QStringLiteral("ATBLZ"));
    }

    void newPaymentDefaults()
    {
        auto p = std::static_pointer_cast<PaymentISO>(
            AllPayments::newPaymentOfClass(QStringLiteral("PaymentISO")));
        QVERIFY(p->isIban() && p->isBic());
        QVERIFY(p->requestedFields().contains(QStringLiteral("benBIC")));
        QVERIFY(!p->requestedFields().contains(QStringLiteral("bankName")));
        QVERIFY(p->bankCountryISO().isNull()); // no domestic default
        QCOMPARE(p->chrgBr(), QStringLiteral("SHAR"));
        QCOMPARE(p->archiveValues().value(QStringLiteral("bankInstructions")).toString(),
                 QStringLiteral("SHAR"));
        QVERIFY(!p->isDeprecated());
    }

    void remittanceAndAddress()
    {
        auto p = baseIsoPayment();
        p->setBenCommunications(QString(200, QLatin1Char('x')));
        QCOMPARE(p->rmtInf()->find(QStringLiteral("Ustrd"))->text().size(), 140);
        p->setBenCommunications(QStringLiteral(""));
        QVERIFY(!p->rmtInf());
        p->setBenCity(QStringLiteral(""));
        QVERIFY(!p->benPstlAdr());
    }

    void archiveRoundTripAndLegacyFlags()
    {
        IsoCase c = makeIsoCase(QStringLiteral("account_bank_address_cred"));
        c.payment->setConversionRate(QStringLiteral("0.93"));
        auto decoded = std::dynamic_pointer_cast<PaymentISO>(pain001test::throughArchive(*c.payment));
        QVERIFY(decoded);
        QCOMPARE(decoded->archiveValues(), c.payment->archiveValues());
        QCOMPARE(decoded->conversionRate(), QStringLiteral("0.93"));
        QCOMPARE(decoded->bankInstructions(), QStringLiteral("CRED"));

        // Archives of earlier versions have no flags: account and bank by name and address.
        QVariantMap legacy = baseIsoPayment()->archiveValues();
        legacy.remove(QStringLiteral("isIban"));
        legacy.remove(QStringLiteral("isBic"));
        auto old = std::static_pointer_cast<PaymentISO>(
            AllPayments::blankPaymentOfClass(QStringLiteral("PaymentISO")));
        old->initWithArchiveValues(legacy);
        QVERIFY(!old->isIban() && !old->isBic());
        for (const char* field : {"benStreet", "benStreetNumber", "benZip", "benCity", "benCountryISO",
                                  "bankName", "bankZip", "bankCity", "bankCountryISO"})
            QVERIFY2(old->requestedFields().contains(QString::fromLatin1(field)), field);
    }

    void printingLines()
    {
        auto p = baseIsoPayment();
        p->setBenBIC(QStringLiteral("COBADEFF370"));
        QCOMPARE(p->oneLineForPrinting().at(0).at(2), QStringLiteral("COBADEFF370"));
        QCOMPARE(p->oneLineForPrinting().at(0).at(3), QStringLiteral("USD"));
        p->setBenCity(QStringLiteral(""));
        p->setBenCommunications(QStringLiteral(""));
        // No towns: payment, countries, account, empty.
        QCOMPARE(p->severalLinesForPrinting().size(), 4);
        // The VAT list keeps the towns line for the serial.
        QCOMPARE(p->severalLinesForPrintingForVAT().size(), 5);
    }

    void pastingDropsInvalidValues()
    {
        auto p = baseIsoPayment();
        p->setBenBIC(QStringLiteral("COBADEF")); // 7 characters
        p->setIsBic(false);
        p->checkPastedPaymentsIntegrity();
        QCOMPARE(p->benBIC(), QStringLiteral("COBADEF"));
        p->setIsBic(true);
        p->setBenAccount(QStringLiteral("DE00370400440532013000"));
        p->checkPastedPaymentsIntegrity();
        QVERIFY(p->benBIC().isNull());
        QVERIFY(p->benAccount().isNull());
    }
};

ZV_TEST_CLASS(PaymentISOTest)
#include "tst_PaymentISO.moc"
