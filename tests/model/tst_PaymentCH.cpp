#include "Pain001TestDocument.h"
#include "TestMain.h"
#include "model/AllPayments.h"
#include "model/kinds/PaymentCC.h"
#include "model/kinds/PaymentCH.h"
#include "model/kinds/PaymentMP.h"
#include "model/PaymentStatus.h"

#include <QTest>

namespace {

const QString ubsIBAN = QStringLiteral("CH4700230000123456789");     // clearing 230, UBSWCHZH80A
const QString zkbIBAN = QStringLiteral("CH5300700001234567890");     // clearing 700, ZKBKCHZZ80A
const QString qrIBAN = QStringLiteral("CH1930111001234567890");      // QR-IID 30111, AMNSLI22XXX
const QString unknownIBAN = QStringLiteral("CH2000999001234567890"); // institution 999: not in the directory
const QString llbIBAN = QStringLiteral("LI4108800000123456789");     // clearing 8800, LILALI2XXXX

std::shared_ptr<PaymentCH> basePayment()
{
    auto p = std::static_pointer_cast<PaymentCH>(AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH")));
    p->setBeneficiary(QStringLiteral("Muster"));
    p->setBenName(QStringLiteral("Muster AG"));
    p->setAmount(Decimal::fromString(QStringLiteral("1234.5")));
    p->setBenZip(QStringLiteral("8001"));
    p->setBenCity(QStringLiteral("Zürich"));
    p->setBankName(QStringLiteral("Bank"));
    p->setBankZip(QStringLiteral("8001"));
    p->setBankCity(QStringLiteral("Zürich"));
    return p;
}

struct Case
{
    std::shared_ptr<PaymentCH> payment;
    pain001test::Options options;
};

Case makeCase(const QString& name)
{
    Case c{basePayment(), {}};
    PaymentCH& p = *c.payment;
    if (name == QLatin1String("iban_bic_structured")) {
        p.setBenAccount(ubsIBAN);
        p.setBenBIC(QStringLiteral("ubswchzh80a"));
        p.setBenStreet(QStringLiteral("Bahnhofstrasse"));
        p.setBenStreetNumber(QStringLiteral("12a"));
        p.setBenCommunications(QStringLiteral("Invoice 4711\nthank you"));
    } else if (name == QLatin1String("iban_stale_clearing_unstructured")) {
        p.setBenAccount(zkbIBAN);
        p.setBenClearing(QStringLiteral("230")); // left over from the bank the beneficiary had before
    } else if (name == QLatin1String("qr_iban")) {
        p.setBenAccount(qrIBAN);
        p.setBenStreet(QStringLiteral("Seestrasse 5"));
    } else if (name == QLatin1String("iban_unknown_bank")) {
        p.setBenAccount(unknownIBAN);
        p.setBenClearing(QStringLiteral("999"));
    } else if (name == QLatin1String("account_not_iban")) {
        p.setBenAccount(QStringLiteral("1234-5678.90"));
        p.setBenClearing(QStringLiteral("230"));
    } else if (name == QLatin1String("liechtenstein_town_from_directory")) {
        p.setBenAccount(llbIBAN);
        p.setBenCountryISO(QStringLiteral("LI"));
        p.setBenZip(QStringLiteral("9490"));
        p.setBenCity(QString());
    } else if (name == QLatin1String("salary")) {
        p.setBenAccount(ubsIBAN);
        p.setStatus(PaymentStatus::Complete);
        p.flagAsSalary(true);
        c.options.salary = true;
    } else if (name == QLatin1String("express_eur")) {
        p.setBenAccount(ubsIBAN);
        p.setCurrency(QStringLiteral("EUR"));
        p.setWantsPain001ExpressHandling(true);
        c.options.express = true;
    }
    return c;
}

} // namespace

class PaymentCHTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void elementValidatesAndMatchesGolden_data()
    {
        QTest::addColumn<QString>("agentBIC");
        QTest::addColumn<QString>("agentClearing");
        QTest::addColumn<QString>("account");
        QTest::newRow("iban_bic_structured") << "UBSWCHZH80A"
                                             << ""
                                             << "IBAN";
        QTest::newRow("iban_stale_clearing_unstructured") << "ZKBKCHZZ80A"
                                                          << ""
                                                          << "IBAN";
        QTest::newRow("qr_iban") << "AMNSLI22XXX"
                                 << ""
                                 << "IBAN";
        QTest::newRow("iban_unknown_bank") << ""
                                           << "999"
                                           << "IBAN";
        QTest::newRow("account_not_iban") << ""
                                          << "230"
                                          << "Othr";
        QTest::newRow("liechtenstein_town_from_directory") << "LILALI2XXXX"
                                                           << ""
                                                           << "IBAN";
        QTest::newRow("salary") << "UBSWCHZH80A"
                                << ""
                                << "IBAN";
        QTest::newRow("express_eur") << "UBSWCHZH80A"
                                     << ""
                                     << "IBAN";
    }

    void elementValidatesAndMatchesGolden()
    {
        QFETCH(QString, agentBIC);
        QFETCH(QString, agentClearing);
        QFETCH(QString, account);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        Case c = makeCase(name);
        const XmlElement tx = c.payment->cdtTrfTxInfNeedsLocalInstrumentOnCLevel(true);

        const XmlElement* bic = tx.find(QStringLiteral("CdtrAgt/FinInstnId/BIC"));
        QCOMPARE(bic ? bic->text() : QString(), agentBIC);
        const XmlElement* member = tx.find(QStringLiteral("CdtrAgt/FinInstnId/ClrSysMmbId/MmbId"));
        QCOMPARE(member ? member->text() : QString(), agentClearing);
        if (member)
            QCOMPARE(tx.find(QStringLiteral("CdtrAgt/FinInstnId/ClrSysMmbId/ClrSysId/Cd"))->text(),
                     QStringLiteral("CHBCC"));
        QVERIFY(tx.find(QStringLiteral("CdtrAcct/Id/") + account));
        QCOMPARE(tx.find(QStringLiteral("ChrgBr"))->text(), QStringLiteral("SHAR"));
        QCOMPARE(tx.find(QStringLiteral("Amt/InstdAmt"))->text(), QStringLiteral("1234.50"));
        QVERIFY(!tx.find(QStringLiteral("PmtTpInf"))); // the domestic kind has no local instrument

        QString message;
        QVERIFY2(pain001test::matchesGolden(tx, QStringLiteral("PaymentCH_") + name, &message),
                 qPrintable(message));
        ZV_REQUIRE_PAIN001_SCHEMA();
        const QString errors = pain001test::validationErrors(tx, c.options);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    }

    void identifiersAreStoredInThePayment()
    {
        auto p = makeCase(QStringLiteral("iban_bic_structured")).payment;
        const XmlElement first = p->cdtTrfTxInfNeedsLocalInstrumentOnCLevel(false);
        QCOMPARE(first.find(QStringLiteral("PmtId/EndToEndId"))->text(), p->endToEndId());
        QCOMPARE(first.find(QStringLiteral("PmtId/InstrId"))->text(), p->instrId());
        QCOMPARE(p->endToEndId().size(), 27);
        QCOMPARE(p->instrId().size(), 30);
        const QString firstId = p->endToEndId();
        p->cdtTrfTxInfNeedsLocalInstrumentOnCLevel(false);
        QVERIFY(p->endToEndId() != firstId);
    }

    void addressesFollowTheDataGiven_data()
    {
        QTest::addColumn<QString>("street");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("expected");
        QTest::newRow("structured") << "Bahnhofstrasse"
                                    << "1"
                                    << "8001"
                                    << "Zürich"
                                    << "StrtNm=Bahnhofstrasse BldgNb=1 PstCd=8001 TwnNm=Zuerich Ctry=CH";
        QTest::newRow("street line split") << "Seestrasse 5b"
                                           << ""
                                           << "8001"
                                           << "Zürich"
                                           << "StrtNm=Seestrasse BldgNb=5b PstCd=8001 TwnNm=Zuerich Ctry=CH";
        QTest::newRow("no street") << ""
                                   << ""
                                   << "8001"
                                   << "Zürich"
                                   << "AdrLine=8001 Zuerich AdrLine=CH";
        QTest::newRow("typed town corrected from directory") << ""
                                                             << ""
                                                             << "8001"
                                                             << "zür"
                                                             << "AdrLine=8001 Zuerich AdrLine=CH";
        QTest::newRow("no postal code") << "Seestrasse"
                                        << "5" << QString() << "Zürich"
                                        << "";
        QTest::newRow("empty town stays empty") << "Seestrasse"
                                                << "5"
                                                << "8001"
                                                << ""
                                                << "AdrLine=Seestrasse 5 AdrLine=CH";
    }

    void addressesFollowTheDataGiven()
    {
        QFETCH(QString, street);
        QFETCH(QString, number);
        QFETCH(QString, zip);
        QFETCH(QString, city);
        QFETCH(QString, expected);
        auto p = basePayment();
        p->setBenStreet(street);
        p->setBenStreetNumber(number);
        p->setBenZip(zip);
        p->setBenCity(city);
        const std::optional<XmlElement> address = p->benPstlAdr();
        QStringList parts;
        if (address)
            for (const XmlElement& child : address->children())
                parts.append(child.name() + QLatin1Char('=') + child.text());
        QCOMPARE(parts.join(QLatin1Char(' ')), expected);
        // The export reads the payment; it never writes into it.
        QCOMPARE(p->benCity(), city);
    }

    void foreignBeneficiaryTownIsNotLookedUp()
    {
        auto p = basePayment();
        p->setBenAccount(ubsIBAN);
        p->setBenCountryISO(QStringLiteral("DE"));
        p->setBenZip(QStringLiteral("8001")); // a Swiss code that also exists abroad
        p->setBenCity(QString());
        QVERIFY(!p->benPstlAdr());
        p->setBenCity(QStringLiteral("Zür"));
        const std::optional<XmlElement> address = p->benPstlAdr();
        QVERIFY(address);
        QCOMPARE(address->children().front().text(), QStringLiteral("8001 Zuer"));
    }

    void agentFollowsIBANRatherThanStoredClearing()
    {
        auto p = basePayment();
        p->setBenAccount(zkbIBAN);
        p->setBenClearing(QStringLiteral("230"));
        const std::optional<XmlElement> agent = p->cdtrAgt();
        QVERIFY(agent);
        QCOMPARE(agent->find(QStringLiteral("FinInstnId/BIC"))->text(), QStringLiteral("ZKBKCHZZ80A"));
        // No IBAN: the clearing decides.
        p->setBenAccount(QStringLiteral("1234-5678.90"));
        QCOMPARE(p->cdtrAgt()->find(QStringLiteral("FinInstnId/ClrSysMmbId/MmbId"))->text(),
                 QStringLiteral("230"));
        p->setBenClearing(QString());
        QVERIFY(!p->cdtrAgt());
    }

    void kindRules()
    {
        auto p = basePayment();
        QCOMPARE(p->currency(), QStringLiteral("CHF"));
        QCOMPARE(p->benCountryISO(), QStringLiteral("CH"));
        QVERIFY(!p->isDeprecated());
        QVERIFY(p->canBeDebitedByBankAccount() && p->canBeDebitedByPostAccount() &&
                p->isPaymentThroughBank());
        QVERIFY(p->currencyIsCHF());
        p->setCurrency(QString());
        QVERIFY(!p->currencyIsCHF());
        QCOMPARE(p->pmtMtd(), QStringLiteral("TRF"));
        QVERIFY(p->localInstrument().isNull() && p->serviceLevelCode().isNull());
        // The bank country answers "CH" and keeps it.
        QCOMPARE(p->archiveValues().value(QStringLiteral("bankCountryISO")), QVariant());
        QCOMPARE(p->bankCountryISO(), QStringLiteral("CH"));
        QCOMPARE(p->archiveValues().value(QStringLiteral("bankCountryISO")).toString(), QStringLiteral("CH"));
        QCOMPARE(p->attributesNames().mid(p->attributesNames().indexOf(QStringLiteral("benCommunications"))),
                 (QStringList{"benCommunications", "benBIC", "bankName", "bankZip", "bankCity",
                              "bankCountryISO"}));
        QCOMPARE(p->requestedFields().size(), 11);
    }

    void salaryMapsTheStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("salary");
        QTest::addColumn<int>("expected");
        QTest::newRow("complete to salary") << 1 << true << 7;
        QTest::newRow("salary back") << 7 << false << 1;
        QTest::newRow("exported stays") << 12 << true << 12;
        QTest::newRow("exported stays back") << 12 << false << 12;
    }

    void salaryMapsTheStatus()
    {
        QFETCH(int, status);
        QFETCH(bool, salary);
        QFETCH(int, expected);
        auto p = basePayment();
        p->setStatus(status);
        p->flagAsSalary(salary);
        QCOMPARE(p->status().value_or(-1), expected);
        QCOMPARE(p->isSalary(), salary);
    }

    void archiveRoundTrip()
    {
        auto p = makeCase(QStringLiteral("iban_bic_structured")).payment;
        p->setBankCountryISO(QStringLiteral("LI"));
        auto decoded = pain001test::throughArchive(*p);
        QVERIFY(decoded);
        QCOMPARE(decoded->className(), QStringLiteral("PaymentCH"));
        for (const char* key : {"benCommunications", "bankName", "bankZip", "bankCity", "bankCountryISO",
                                "benBIC", "benAccount", "benStreet", "benStreetNumber"})
            QCOMPARE(decoded->valueForKey(key), p->valueForKey(key));
        QCOMPARE(decoded->archiveValues(), p->archiveValues());
    }

    void printingLines()
    {
        auto p = makeCase(QStringLiteral("iban_bic_structured")).payment;
        p->setMemo(QStringLiteral("memo"));
        const QList<QStringList> lines = p->severalLinesForPrinting();
        QCOMPARE(lines.size(), 6); // payment, towns, account, message, memo, empty
        QCOMPARE(lines.at(0).at(2), QStringLiteral("Bank"));
        QCOMPARE(lines.at(3).at(1), p->benCommunications());
        QCOMPARE(lines.at(1).at(0), QStringLiteral(""));
        QCOMPARE(p->severalLinesForPrintingForVAT().at(1).at(0), p->serialAsString());
        p->setBenCommunications(QStringLiteral(""));
        QCOMPARE(p->severalLinesForPrinting().size(), 5);
    }

    void domesticBankTransferOfEarlierVersions()
    {
        auto p =
            std::static_pointer_cast<PaymentCC>(AllPayments::newPaymentOfClass(QStringLiteral("PaymentCC")));
        QVERIFY(p->isDeprecated());
        QCOMPARE(p->ezagPaymentType(), QStringLiteral("27"));
        QCOMPARE(p->bankCountryISO(), QStringLiteral("CH"));
        p->setBenName(QStringLiteral("Muster AG"));
        p->setBenAccount(QStringLiteral("1234-5678.90"));
        p->setBankName(QStringLiteral("Bank Muster"));
        p->setBankAdress(QStringLiteral("Hauptgasse 12"));
        p->setBankZip(QStringLiteral("3000"));
        p->setBankCity(QStringLiteral("Bern"));
        p->setBankComplement(QStringLiteral("CH"));
        // Without clearing: the bank by name and address; the street line is split once asked.
        std::optional<XmlElement> agent = p->cdtrAgt();
        QVERIFY(agent);
        QCOMPARE(agent->find(QStringLiteral("FinInstnId/Nm"))->text(), QStringLiteral("Bank Muster"));
        QCOMPARE(agent->find(QStringLiteral("FinInstnId/PstlAdr/BldgNb"))->text(), QStringLiteral("12"));
        QCOMPARE(p->bankAdress(), QStringLiteral("Hauptgasse"));
        QCOMPARE(p->bankStreetNumber(), QStringLiteral("12"));
        p->setBenClearing(QStringLiteral("230"));
        QCOMPARE(p->cdtrAgt()->find(QStringLiteral("FinInstnId/ClrSysMmbId/MmbId"))->text(),
                 QStringLiteral("230"));
        p->setBenAccount(QStringLiteral("CH5300700001234567890"));
        QCOMPARE(p->cdtrAgt()->find(QStringLiteral("FinInstnId/BIC"))->text(), QStringLiteral("ZKBKCHZZ80A"));
        p->setBenAccount(QStringLiteral("1234-5678.90"));
        p->setBenClearing(QString());
        p->setBankName(QStringLiteral(""));
        QVERIFY(!p->cdtrAgt());
        auto decoded = pain001test::throughArchive(*p);
        QVERIFY(decoded);
        QCOMPARE(decoded->archiveValues(), p->archiveValues());
    }

    void postalOrderKind()
    {
        auto p =
            std::static_pointer_cast<PaymentMP>(AllPayments::newPaymentOfClass(QStringLiteral("PaymentMP")));
        QVERIFY(p->isDeprecated());
        QCOMPARE(p->calculatedStatus(), int(PaymentStatus::Deprecated));
        QCOMPARE(p->ezagPaymentType(), QStringLiteral("24"));
        QVERIFY(p->canBeDebitedByPostAccount() && !p->canBeDebitedByBankAccount() &&
                !p->isPaymentThroughBank());
        p->setBenName(QStringLiteral("Hans Muster"));
        p->setBenAdress(QStringLiteral("Dorfstrasse 7"));
        QCOMPARE(p->benStreet(), QStringLiteral("Dorfstrasse"));
        QCOMPARE(p->benStreetNumber(), QStringLiteral("7"));
        p->setBenZip(QStringLiteral("3000"));
        p->setBenCity(QStringLiteral("Bern"));
        p->setBenCommunications(QStringLiteral("printed, not sent"));
        p->setBenClearing(QStringLiteral("230"));
        p->setBenBIC(QStringLiteral("UBSWCHZH80A"));
        p->setAmount(Decimal::fromString(QStringLiteral("10")));
        const XmlElement tx = p->cdtTrfTxInfNeedsLocalInstrumentOnCLevel(true);
        QCOMPARE(p->pmtMtd(), QStringLiteral("CHK"));
        QVERIFY(!tx.find(QStringLiteral("CdtrAgt")));
        QVERIFY(!tx.find(QStringLiteral("CdtrAcct")));
        QVERIFY(!tx.find(QStringLiteral("RmtInf")));
        QVERIFY(tx.find(QStringLiteral("Cdtr/PstlAdr/StrtNm")));
        p->setIsHanded(true);
        p->setFinalBenAdress(QStringLiteral("Weg 1"));
        auto decoded = pain001test::throughArchive(*p);
        QVERIFY(decoded);
        QCOMPARE(decoded->archiveValues(), p->archiveValues());
        QVERIFY(!p->attributesNames().contains(QStringLiteral("finalBenAdress")));
    }
};

ZV_TEST_CLASS(PaymentCHTest)
#include "tst_PaymentCH.moc"
