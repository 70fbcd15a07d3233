#include "Pain001TestDocument.h"
#include "TestMain.h"
#include "foundation/StringExtensions.h"
#include "model/AllPayments.h"
#include "model/CreditTransferElement.h"
#include "model/kinds/PaymentCH.h"
#include "model/kinds/PaymentISO.h"
#include "model/PaymentIdentifiers.h"
#include "model/kinds/PaymentSEPA.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using CTE = CreditTransferElement;

namespace {

QString childrenText(const std::optional<XmlElement>& element)
{
    QStringList parts;
    if (element)
        for (const XmlElement& child : element->children())
            parts.append(child.name() + QLatin1Char('=') + child.text());
    return parts.join(QLatin1Char(' '));
}

// Every text and attribute value in the tree.
void collectTexts(const XmlElement& element, QStringList& texts, QStringList& ibansAndBICs)
{
    if (!element.text().isEmpty()) {
        if (element.name() == QLatin1String("IBAN") || element.name() == QLatin1String("BIC"))
            ibansAndBICs.append(element.text());
        texts.append(element.text());
    }
    for (const auto& attribute : element.attributes())
        texts.append(attribute.second);
    for (const XmlElement& child : element.children())
        collectTexts(child, texts, ibansAndBICs);
}

// A kind with a local instrument of its own.
class PaymentWithInstrument : public PaymentCH
{
    ZVN_RECORD_CLASS(PaymentWithInstrument, PaymentCH)

public:
    QString instrument;
    QString localInstrument() const override { return instrument; }

protected:
    PaymentWithInstrument() = default;
};

const AttributeTable& PaymentWithInstrument::classAttributeTable()
{
    return PaymentCH::classAttributeTable();
}

const QString hostile = QStringLiteral("Zoë «Ärger» & <Co> \"quoted\" ; 100% €\t#@!\u0001\u200B漢字");

} // namespace

class CreditTransferElementTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void splittingLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("number");
        QTest::newRow("street and number") << "Bahnhofstrasse 12a"
                                           << "Bahnhofstrasse"
                                           << "12a";
        QTest::newRow("postal line") << "8001 Zürich"
                                     << "Zuerich"
                                     << "8001";
        QTest::newRow("double spaces") << "Rue  du  Lac   3"
                                       << "Rue du Lac"
                                       << "3";
        QTest::newRow("no number") << "Marktplatz"
                                   << "Marktplatz" << QString();
        QTest::newRow("lower first letter") << "via Roma 1"
                                            << "Via Roma"
                                            << "1";
        QTest::newRow("only number") << "42" << QString() << "42";
        QTest::newRow("null") << QString() << QString() << QString();
        QTest::newRow("number cut to 16") << "Weg 12345678901234567890"
                                          << "Weg"
                                          << "1234567890123456";
    }

    void splittingLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, text);
        QFETCH(QString, number);
        QString found;
        QCOMPARE(CTE::streetInAddressGetStreetNumber(line, &found), text);
        QCOMPARE(found, number);
    }

    void clearingCodes()
    {
        QCOMPARE(CTE::clearingCodeForCountryISO(QStringLiteral("CN")), QStringLiteral("CNAPS"));
        QCOMPARE(CTE::clearingCodeForCountryISO(QStringLiteral("US")), QStringLiteral("USABA"));
        QVERIFY(CTE::clearingCodeForCountryISO(QStringLiteral("FR")).isNull());
    }

    void countries()
    {
        QCOMPARE(CTE::iso2CountryCodeForCountryOrIsoCountryCode3(QStringLiteral("DEU")),
                 QStringLiteral("DE"));
        QCOMPARE(CTE::iso2CountryCodeForCountryOrIsoCountryCode3(QStringLiteral("CH")), QStringLiteral("CH"));
        QVERIFY(CTE::iso2CountryCodeForCountryOrIsoCountryCode3(QStringLiteral("Atlantis")).isNull());
        QString iso;
        QVERIFY(CTE::isCountryISOGetISO(QStringLiteral("FRA"), &iso));
        QCOMPARE(iso, QStringLiteral("FRA"));
        QVERIFY(!CTE::isCountryISOGetISO(QStringLiteral("XX"), &iso));
        QVERIFY(iso.isNull());
    }

    void bankAddress_data()
    {
        QTest::addColumn<QString>("street");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("expected");
        QTest::newRow("structured from a three-letter code")
            << "Hauptstrasse"
            << "1"
            << "DEU"
            << "StrtNm=Hauptstrasse BldgNb=1 PstCd=50667 TwnNm=Koeln Ctry=DE";
        QTest::newRow("partial") << "Hauptstrasse"
                                 << ""
                                 << "DE"
                                 << "StrtNm=Hauptstrasse TwnNm=Koeln Ctry=DE";
        QTest::newRow("no country") << "Hauptstrasse"
                                    << "1"
                                    << ""
                                    << "";
    }

    void bankAddress()
    {
        QFETCH(QString, street);
        QFETCH(QString, number);
        QFETCH(QString, country);
        QFETCH(QString, expected);
        QCOMPARE(childrenText(CTE::bankPstlAdrWithBankStreetBankStreetNumberBankZipBankCityBankCountry(
                     street, number, QStringLiteral("50667"), QStringLiteral("Köln"), country)),
                 expected);
    }

    void beneficiaryAddressLines_data()
    {
        QTest::addColumn<QStringList>("parts"); // street, number, zip, town, country
        QTest::addColumn<QString>("expected");
        QTest::newRow("structured") << QStringList{"Hauptstrasse", "1", "50667", "Köln", "Germany"}
                                    << "StrtNm=Hauptstrasse BldgNb=1 PstCd=50667 TwnNm=Koeln Ctry=DE";
        QTest::newRow("no street") << QStringList{"", "", "50667", "Köln", "DE"}
                                   << "AdrLine=50667 Koeln AdrLine=DE";
        QTest::newRow("unknown country") << QStringList{"Hauptstrasse", "1", "50667", "Köln", "Atlantis"}
                                         << "AdrLine=Hauptstrasse 1 AdrLine=50667 Koeln";
        QTest::newRow("street only") << QStringList{"Hauptstrasse", "", "", "", ""} << "AdrLine=Hauptstrasse";
        QTest::newRow("nothing") << QStringList{"", "", "", "", ""} << "";
        QTest::newRow("long town cut")
            << QStringList{"Weg", "1", "1234", QString(50, QLatin1Char('t')), "CH"}
            << "StrtNm=Weg BldgNb=1 PstCd=1234 TwnNm=" + QString(35, QLatin1Char('t')) + " Ctry=CH";
    }

    void beneficiaryAddressLines()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, expected);
        QCOMPARE(childrenText(CTE::benPstlAdrWithStreetStreetNumberZipCityCountry(
                     parts[0], parts[1], parts[2], parts[3], parts[4])),
                 expected);
    }

    void townLookUpOnlyForSwissAndLiechtensteinAddresses_data()
    {
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("proposal");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no town typed") << "8001" << QString() << "CH"
                                       << "Zuerich";
        QTest::newRow("part of the town") << "8001"
                                          << "rich"
                                          << "CH"
                                          << "Zuerich";
        QTest::newRow("typed town kept") << "8001"
                                         << "Hottingen"
                                         << "CH"
                                         << "Hottingen";
        QTest::newRow("Liechtenstein") << "9490" << QString() << "LI"
                                       << "Vaduz";
        QTest::newRow("abroad") << "8001" << QString() << "DE" << QString();
        QTest::newRow("abroad typed") << "8001"
                                      << "rich"
                                      << "AT"
                                      << "rich";
        QTest::newRow("unknown code") << "0000" << QString() << "CH" << QString();
    }

    void townLookUpOnlyForSwissAndLiechtensteinAddresses()
    {
        QFETCH(QString, zip);
        QFETCH(QString, proposal);
        QFETCH(QString, country);
        QFETCH(QString, expected);
        QCOMPARE(CTE::cityForZipProposal(zip, proposal, country), expected);
    }

    void textsAndLengths()
    {
        QVERIFY(CTE::pain01FilteredCommunications(QStringLiteral("")).isNull());
        QCOMPARE(CTE::pain01FilteredCommunications(QStringLiteral("line one\r\nline two")),
                 QStringLiteral("line one  line two"));
        QCOMPARE(CTE::pain01FilteredCommunications(QString(300, QLatin1Char('a'))).size(), 140);
        QVERIFY(CTE::isISOEmpty(QStringLiteral("   ")));
        QVERIFY(CTE::isISOEmpty(QString()));
        QVERIFY(!CTE::isISOEmpty(QStringLiteral(" x ")));
        auto p = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"));
        p->setBenName(QString(80, QLatin1Char('n')));
        QCOMPARE(CTE::pain001BenName(*p).size(), 70);
    }

    void accountsArePrepared_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("postal account with dashes") << "80-2-2"
                                                    << "Id/Othr/Id"
                                                    << "800000022";
        QTest::newRow("IBAN with spaces") << "ch47 0023 0000 1234 5678 9"
                                          << "Id/IBAN"
                                          << "CH4700230000123456789";
        QTest::newRow("plain account") << "1234-5678.90"
                                       << "Id/Othr/Id"
                                       << "1234-5678.90";
    }

    void accountsArePrepared()
    {
        QFETCH(QString, account);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        auto p = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"));
        p->setBenAccount(account);
        const std::optional<XmlElement> element = p->cdtrAcct();
        QVERIFY(element);
        QVERIFY(element->find(path));
        QCOMPARE(element->find(path)->text(), expected);
    }

    void creditorAgentByBIC()
    {
        auto p = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"));
        // A German IBAN, no BIC, a clearing the directory does not know: no agent.
        p->setBenAccount(QStringLiteral("DE89370400440532013000"));
        p->setBenClearing(QStringLiteral("99999"));
        QVERIFY(!p->cdtrAgtBIC());
        // A Swiss IBAN without BIC or known clearing: the BIC of its institution id.
        p->setBenAccount(QStringLiteral("CH4700230000123456789"));
        QCOMPARE(p->cdtrAgtBIC()->find(QStringLiteral("FinInstnId/BIC"))->text(),
                 QStringLiteral("UBSWCHZH80A"));
        // A stored BIC wins, filtered and in upper case.
        p->setBenBIC(QStringLiteral(" ubsw chzh.80a\n"));
        QCOMPARE(p->cdtrAgtBIC()->find(QStringLiteral("FinInstnId/BIC"))->text(),
                 QStringLiteral("UBSWCHZH80A"));
    }

    void localInstrumentOnlyWhenAskedAndGiven()
    {
        auto p = Entry::create<PaymentWithInstrument>();
        for (const char* instrument : {"NULL", "   ", ""}) {
            p->instrument = QString::fromLatin1(instrument);
            QVERIFY(!p->cdtTrfTxInfNeedsLocalInstrumentOnCLevel(true).find(QStringLiteral("PmtTpInf")));
        }
        p->instrument = QStringLiteral("CH01");
        QVERIFY(!p->cdtTrfTxInfNeedsLocalInstrumentOnCLevel(false).find(QStringLiteral("PmtTpInf")));
        QCOMPARE(p->cdtTrfTxInfNeedsLocalInstrumentOnCLevel(true)
                     .find(QStringLiteral("PmtTpInf/LclInstrm/Prtry"))
                     ->text(),
                 QStringLiteral("CH01"));
        p->instrument = QString();
        p->setAmount(Decimal::fromString(QStringLiteral("1")));
        p->setCurrency(QString());
        const XmlElement tx = p->cdtTrfTxInfNeedsLocalInstrumentOnCLevel(true);
        QVERIFY(!tx.find(QStringLiteral("PmtTpInf")));
        QCOMPARE(tx.find(QStringLiteral("Amt/InstdAmt"))->attribute(QStringLiteral("Ccy")),
                 QStringLiteral("CHF"));
        QCOMPARE(tx.find(QStringLiteral("Amt/InstdAmt"))->text(), QStringLiteral("1.00"));
        // The children in the schema's order.
        QStringList names;
        for (const XmlElement& child : tx.children())
            names.append(child.name());
        QCOMPARE(names.first(), QStringLiteral("PmtId"));
        QCOMPARE(names.at(1), QStringLiteral("Amt"));
    }

    void everyTextPassesTheSwiftFilter_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("PaymentCH") << "PaymentCH";
        QTest::newRow("PaymentISO") << "PaymentISO";
        QTest::newRow("PaymentSEPA") << "PaymentSEPA";
    }

    void everyTextPassesTheSwiftFilter()
    {
        QFETCH(QString, kind);
        auto p = AllPayments::newPaymentOfClass(kind);
        p->setAmount(Decimal::fromString(QStringLiteral("12.3")));
        for (const char* attribute :
             {"benName", "benZip", "benCity", "benStreet", "benStreetNumber", "bankZip", "bankCity",
              "benCommunications", "reference", "conversionRate"})
            p->setValueForKey(QString::fromLatin1(attribute), hostile);
        p->setValueForKey(QStringLiteral("bankName"), kind == QLatin1String("PaymentSEPA")
                                                          ? QStringLiteral(" psst FR pp.par ")
                                                          : hostile);
        p->setBenCountryISO(QStringLiteral("CH"));
        p->setBenAccount(QStringLiteral(" ch47 0023 0000 1234 5678 9 "));
        p->setBenBIC(QStringLiteral("ubsw chzh 80a"));
        p->setBenClearing(QStringLiteral("230"));
        if (auto iso = std::dynamic_pointer_cast<PaymentISO>(p))
            iso->setIsBic(false);
        const XmlElement tx = p->cdtTrfTxInfNeedsLocalInstrumentOnCLevel(true);
        QStringList texts;
        QStringList ibansAndBICs;
        collectTexts(tx, texts, ibansAndBICs);
        QVERIFY(texts.size() > 5);
        for (const QString& text : texts)
            for (QChar c : text)
                QVERIFY2(swiftCharacterSet().contains(c), qPrintable(text));
        QVERIFY(!ibansAndBICs.isEmpty());
        for (const QString& value : ibansAndBICs)
            QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z0-9]+$")).match(value).hasMatch(),
                     qPrintable(value));
    }

    void identifiersHaveTheirFormAndNeverRepeat()
    {
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("lease"));
        qint64 now = 1765706400000; // a fixed clock: every draw falls in the same millisecond
        const auto clock = [&now] { return now; };
        QSet<QString> seen;
        {
            PaymentIdentifiers ids(state, clock);
            const QString first = ids.newEndToEndId();
            QVERIFY(QRegularExpression(QStringLiteral("^EndToEndID\\d{17}$")).match(first).hasMatch());
            QVERIFY(QRegularExpression(QStringLiteral("^InstructionID\\d{17}$"))
                        .match(ids.newInstructionId())
                        .hasMatch());
            QCOMPARE(first, QStringLiteral("EndToEndID") + PaymentIdentifiers::stampForMSecs(now));
            seen.insert(first);
            for (int i = 0; i < 50; ++i) {
                const QString id = ids.newEndToEndId();
                QVERIFY2(!seen.contains(id), qPrintable(id));
                seen.insert(id);
            }
        }
        // The next run, with a clock set back by an hour, still draws identifiers never seen.
        now -= 3600 * 1000;
        PaymentIdentifiers nextRun(state, clock);
        for (int i = 0; i < 20; ++i) {
            const QString id = nextRun.newEndToEndId();
            QVERIFY2(!seen.contains(id), qPrintable(id));
            QVERIFY(id > *std::max_element(seen.begin(), seen.end()));
        }
        // Two programs at once share the lease file and still never meet.
        PaymentIdentifiers other(state, clock);
        QSet<QString> fromOther;
        for (int i = 0; i < 20; ++i)
            fromOther.insert(other.newEndToEndId());
        for (int i = 0; i < 20; ++i)
            QVERIFY(!fromOther.contains(nextRun.newEndToEndId()));
    }

    void schemaCheckRefusesAFaultyElement()
    {
        ZV_REQUIRE_PAIN001_SCHEMA();
        auto p = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"));
        p->setBenName(QStringLiteral("Muster AG"));
        p->setBenAccount(QStringLiteral("CH4700230000123456789"));
        XmlElement tx = p->cdtTrfTxInfNeedsLocalInstrumentOnCLevel(false);
        QVERIFY(pain001test::validationErrors(tx).isEmpty());
        tx.add(QStringLiteral("ChrgBr"), QStringLiteral("SHAR")); // a second one, out of order
        QVERIFY(!pain001test::validationErrors(tx).isEmpty());
    }

    void stampIsUTCWithMilliseconds()
    {
        QCOMPARE(PaymentIdentifiers::stampForMSecs(0), QStringLiteral("19700101000000000"));
        QCOMPARE(PaymentIdentifiers::stampForMSecs(1765706400123), QStringLiteral("20251214100000123"));
    }

    // The stamp's digits written directly agree with the calendar of QDateTime at the turns of days, months,
    // leap years and centuries, and at the ends of the range they are written for.
    void stampAgreesWithTheCalendar_data()
    {
        QTest::addColumn<qint64>("msecs");
        const auto at = [](int y, int m, int d, int h, int min, int s, int ms) {
            return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), Qt::UTC).toMSecsSinceEpoch();
        };
        QTest::newRow("epoch") << qint64(0);
        QTest::newRow("before the epoch") << qint64(-1);
        QTest::newRow("end of 1999") << at(1999, 12, 31, 23, 59, 59, 999);
        QTest::newRow("29 February 2000") << at(2000, 2, 29, 12, 30, 1, 7);
        QTest::newRow("1 March 2000") << at(2000, 3, 1, 0, 0, 0, 0);
        QTest::newRow("28 February 2100") << at(2100, 2, 28, 23, 59, 59, 999);
        QTest::newRow("1 March 2100") << at(2100, 3, 1, 0, 0, 0, 1);
        QTest::newRow("29 February 2024") << at(2024, 2, 29, 9, 8, 7, 65);
        QTest::newRow("31 December 2026") << at(2026, 12, 31, 23, 59, 59, 999);
        QTest::newRow("last of 9999") << at(9999, 12, 31, 23, 59, 59, 999);
        QTest::newRow("year 10000") << at(10000, 1, 1, 0, 0, 0, 0);
    }
    void stampAgreesWithTheCalendar()
    {
        QFETCH(qint64, msecs);
        const auto calendarStamp = [](qint64 at) {
            const QDateTime moment = QDateTime::fromMSecsSinceEpoch(at, Qt::UTC);
            const QDate day = moment.date();
            const QTime time = moment.time();
            return QString::asprintf("%04d%02d%02d%02d%02d%02d%03d", day.year(), day.month(), day.day(),
                                     time.hour(), time.minute(), time.second(), time.msec());
        };
        for (const qint64 step : {qint64(0), qint64(1), qint64(999), qint64(86399999)})
            QCOMPARE(PaymentIdentifiers::stampForMSecs(msecs + step), calendarStamp(msecs + step));
    }
};

ZV_TEST_CLASS(CreditTransferElementTest)
#include "tst_CreditTransferElement.moc"
