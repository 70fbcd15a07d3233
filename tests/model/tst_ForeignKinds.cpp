// The foreign postal kinds (postal money order abroad and the deprecated payments to postal accounts,
// banks and giro accounts abroad): defaults, status, the products table on pasting, archives, printed
// lines, and their transaction elements, the money order's validated against the official schema.
#include "KindTestSupport.h"
#include "TestMain.h"
#include "model/kinds/PaymentEB.h"
#include "model/kinds/PaymentEBCH.h"
#include "model/kinds/PaymentEBSWIFT.h"
#include "model/kinds/PaymentEPB.h"
#include "model/kinds/PaymentEPM.h"
#include "model/kinds/PaymentEPP.h"
#include "model/kinds/PaymentEPSEPA.h"
#include "model/kinds/PaymentEUROVB.h"
#include "model/kinds/PaymentGIP.h"
#include "model/kinds/PaymentIPI.h"
#include "model/kinds/PaymentKindSupport.h"
#include "model/PaymentStatus.h"
#include "model/kinds/PaymentVB.h"
#include "platform/NotificationCenter.h"
#include "platform/XmlSchema.h"

#include <QTest>

namespace {

template <class Kind> std::shared_ptr<Kind> moneyOrder(const char* country, const char* currency)
{
    auto p = Entry::create<Kind>();
    p->setBeneficiary(QStringLiteral("Anna"));
    p->setBenName(QStringLiteral("Anna Muster"));
    p->setBenAdress(QStringLiteral("Hauptstrasse 5"));
    p->setBenZip(QStringLiteral("10115"));
    p->setBenCity(QStringLiteral("Berlin"));
    p->setBenCountryISO(QString::fromLatin1(country));
    p->setCurrency(QString::fromLatin1(currency));
    p->setAmount(Decimal::fromString(QStringLiteral("250")));
    p->setDate(QDateTime(QDate(2026, 5, 4), QTime(8, 0)));
    p->setBenCommunications(QStringLiteral("Birthday\nwith love"));
    return p;
}

// A one-transaction pain.001 document around the element, as the file writer lays it out.
XmlElement pain001Document(const XmlElement& transaction, const QString& pmtMtd)
{
    XmlElement document(QStringLiteral("Document"));
    document.declareNamespace(QString(), XmlSchema::pain001Namespace());
    XmlElement& initiation = document.addElement(QStringLiteral("CstmrCdtTrfInitn"));
    initiation.addElement(QStringLiteral("GrpHdr"))
        .add(QStringLiteral("MsgId"), QStringLiteral("MSG-1"))
        .add(QStringLiteral("CreDtTm"), QStringLiteral("2026-12-14T10:00:00"))
        .add(QStringLiteral("NbOfTxs"), QStringLiteral("1"))
        .add(QStringLiteral("InitgPty/Nm"), QStringLiteral("Tester"));
    XmlElement& information = initiation.addElement(QStringLiteral("PmtInf"));
    information.add(QStringLiteral("PmtInfId"), QStringLiteral("PMTINF-1"))
        .add(QStringLiteral("PmtMtd"), pmtMtd)
        .add(QStringLiteral("BtchBookg"), QStringLiteral("false"))
        .add(QStringLiteral("ReqdExctnDt"), QStringLiteral("2026-12-15"))
        .add(QStringLiteral("Dbtr/Nm"), QStringLiteral("Debtor"))
        .add(QStringLiteral("DbtrAcct/Id/IBAN"), QStringLiteral("CH3909000000305000039"))
        .add(QStringLiteral("DbtrAgt/FinInstnId/BIC"), QStringLiteral("POFICHBEXXX"));
    information.append(transaction);
    return document;
}

QString text(const XmlElement& element, const char* path)
{
    const XmlElement* found = element.find(QString::fromLatin1(path));
    return found ? found->text() : QString();
}

} // namespace

class TestForeignKinds : public QObject
{
    Q_OBJECT

private slots:
    void defaults_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("ezag");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<bool>("deprecated");
        QTest::addColumn<bool>("throughBank");
        QTest::newRow("EPM") << "PaymentEPM"
                             << "34" << QString() << false << false;
        QTest::newRow("EPP") << "PaymentEPP"
                             << "32" << QString() << true << false;
        QTest::newRow("EPB") << "PaymentEPB"
                             << "37" << QString() << true << true;
        QTest::newRow("GIP") << "PaymentGIP"
                             << "38"
                             << "EUR" << true << true;
        QTest::newRow("EPSEPA") << "PaymentEPSEPA"
                                << "37"
                                << "EUR" << true << true;
    }
    void defaults()
    {
        QFETCH(QString, kind);
        QFETCH(QString, ezag);
        QFETCH(QString, currency);
        QFETCH(bool, deprecated);
        QFETCH(bool, throughBank);
        const auto payment = std::dynamic_pointer_cast<PaymentEPM>(AllPayments::newPaymentOfClass(kind));
        QVERIFY(payment);
        QVERIFY(payment->benCountryISO().isNull());
        QCOMPARE(payment->currency(), currency);
        QCOMPARE(payment->ezagPaymentType(), ezag);
        QCOMPARE(payment->isTaxcodeOur(), kind == QLatin1String("PaymentEPSEPA"));
        QVERIFY(!payment->isUrgent());
        QCOMPARE(payment->isDeprecated(), deprecated);
        QCOMPARE(payment->isPaymentThroughBank(), throughBank);
        QVERIFY(payment->canBeDebitedByPostAccount());
        QVERIFY(!payment->canBeDebitedByBankAccount());
        QCOMPARE(payment->calculatedStatus(), deprecated ? int(PaymentStatus::Deprecated) : 0);
    }

    void moneyOrderIsCompleteOnceCountryAndCurrencyAreChosen()
    {
        auto epm = moneyOrder<PaymentEPM>("DE", "EUR");
        epm->setMyAccountName(QStringLiteral("Post"));
        QVERIFY(epm->isCompletedWithoutChanges());
        epm->setBenCountryISO(QString());
        QVERIFY(!epm->isCompletedWithoutChanges());
        // The giro payment requests the clearing that the postal order kinds never answer.
        auto gip = moneyOrder<PaymentGIP>("DE", "EUR");
        gip->setMyAccountName(QStringLiteral("Post"));
        gip->setBenAccount(QStringLiteral("DE89370400440532013000"));
        gip->setBankName(QStringLiteral("Bank"));
        gip->setBankZip(QStringLiteral("1"));
        gip->setBankCity(QStringLiteral("Town"));
        gip->setBenClearing(QStringLiteral("37040044"));
        QVERIFY(!gip->isCompletedWithoutChanges());
    }

    void pastingResetsWhatTheProductsTableRefuses_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<bool>("our");
        QTest::addColumn<bool>("urgent");
        QTest::addColumn<bool>("kept");
        QTest::newRow("allowed") << "DE"
                                 << "EUR" << false << false << true;
        QTest::newRow("charges to the payer offered") << "DE"
                                                      << "EUR" << true << false << true;
        QTest::newRow("urgent delivery not offered") << "DE"
                                                     << "EUR" << false << true << false;
        QTest::newRow("country not offered") << "JP"
                                             << "JPY" << false << false << false;
        QTest::newRow("currency not offered") << "DE"
                                              << "USD" << false << false << false;
    }
    void pastingResetsWhatTheProductsTableRefuses()
    {
        QFETCH(QString, country);
        QFETCH(QString, currency);
        QFETCH(bool, our);
        QFETCH(bool, urgent);
        QFETCH(bool, kept);
        auto epm = moneyOrder<PaymentEPM>("DE", "EUR");
        epm->setBenCountryISO(country);
        epm->setCurrency(currency);
        epm->setIsTaxcodeOur(our);
        epm->setIsUrgent(urgent);
        QVariantMap info;
        const auto token = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("ZVNPaymentShouldBeIndexedNotification"), epm.get(), nullptr,
            [&](const Notification& n) {
                if (n.userInfo.value(QStringLiteral("attribute")) == QStringLiteral("currency"))
                    info = n.userInfo;
            });
        epm->resetPastedPaymentButDates();
        NotificationCenter::defaultCenter().removeObserver(token);
        if (kept) {
            QCOMPARE(epm->benCountryISO(), country);
            QCOMPARE(epm->currency(), currency);
            QCOMPARE(epm->isTaxcodeOur(), our);
            QVERIFY(info.isEmpty());
        } else {
            QVERIFY(epm->benCountryISO().isNull());
            QVERIFY(epm->currency().isNull());
            QVERIFY(!epm->isTaxcodeOur() && !epm->isUrgent());
            QCOMPARE(info.value(QStringLiteral("oldValue")).toString(), currency);
        }
    }

    void archiveRoundTripAndEarlierEditions()
    {
        auto epb = moneyOrder<PaymentEPB>("DE", "EUR");
        epb->setIsUrgent(true);
        epb->setBankName(QStringLiteral("Deutsche Musterbank"));
        epb->setBankAdress(QStringLiteral("Bankplatz 1"));
        epb->setBankZip(QStringLiteral("60311"));
        epb->setBankCity(QStringLiteral("Frankfurt"));
        epb->setBankComplement(QStringLiteral("Filiale"));
        epb->setBenBIC(QStringLiteral("DEUTDEFF"));
        QString error;
        const auto decoded = std::dynamic_pointer_cast<PaymentEPB>(archiveRoundTrip(*epb, &error));
        QVERIFY2(decoded, qPrintable(error));
        QVERIFY2(firstDifferingAttribute(*epb, *decoded).isNull(),
                 qPrintable(firstDifferingAttribute(*epb, *decoded)));
        QVERIFY(decoded->isUrgent());
        QCOMPARE(decoded->benBIC(), QStringLiteral("DEUTDEFF"));

        const LegacyKindArchive record(QStringLiteral("PaymentEPM"),
                                       {"PaymentEPM", "PaymentMP", "Payment", "Entry", "NSObject"},
                                       {{"isTaxcodeOur", ArchiveValue(int64_t(1))},
                                        {"benCountryISO", ArchiveValue("FR")},
                                        {"currency", ArchiveValue("EUR")},
                                        {"benCommunications", ArchiveValue("Merci")}});
        const auto epm = std::dynamic_pointer_cast<PaymentEPM>(decodeLegacy(record, &error));
        QVERIFY2(epm, qPrintable(error));
        QVERIFY(epm->isTaxcodeOur());
        QVERIFY(!epm->isUrgent());
        QCOMPARE(epm->benCountryISO(), QStringLiteral("FR"));
        QCOMPARE(epm->benCommunications(), QStringLiteral("Merci"));
    }

    void printedLines()
    {
        auto epm = moneyOrder<PaymentEPM>("DE", "EUR");
        const QString date = QStringLiteral("04.05.26");
        const QString post = KindPrinting::post();
        const QList<QStringList> lines{line(date, "Anna", post, "EUR", "250.00"),
                                       line("", "10115 Berlin", "", "", ""), line("", "DE", "", "", ""),
                                       line("", "Birthday\nwith love", "", "", ""),
                                       Entry::emptyLineForPrinting()};
        QCOMPARE(epm->severalLinesForPrinting(), lines);
        QCOMPARE(epm->severalLinesForPrintingForVAT()[1][0], epm->serialAsString());

        auto epp = moneyOrder<PaymentEPP>("DE", "EUR");
        epp->setBenAccount(QStringLiteral("DE89370400440532013000"));
        QCOMPARE(epp->severalLinesForPrinting()[3], line("", "DE89 3704 0044 0532 0130 00", "", "", ""));

        auto epb = moneyOrder<PaymentEPB>("DE", "EUR");
        epb->setBankName(QStringLiteral("Bank"));
        epb->setBankCity(QStringLiteral("Köln"));
        epb->setBenCommunications(QString());
        const auto bankLines = epb->severalLinesForPrinting();
        QCOMPARE(bankLines[0], line(date, "Anna", "Bank", "EUR", "250.00"));
        QCOMPARE(bankLines[1], line("", "10115 Berlin", " Köln", "", ""));
        QCOMPARE(bankLines.size(), 5);
    }

    void moneyOrderElement()
    {
        auto epm = moneyOrder<PaymentEPM>("DE", "EUR");
        QCOMPARE(epm->pmtMtd(), QStringLiteral("CHK"));
        QCOMPARE(epm->chrgBr(), QStringLiteral("CRED"));
        epm->setIsTaxcodeOur(true);
        QCOMPARE(epm->chrgBr(), QStringLiteral("DEBT"));
        QVERIFY(epm->serviceLevelCode().isNull());
        const XmlElement element = epm->cdtTrfTxInfNeedsLocalInstrumentOnCLevel(false);
        QVERIFY(!element.find(QStringLiteral("CdtrAgt")));
        QVERIFY(!element.find(QStringLiteral("CdtrAcct")));
        QCOMPARE(text(element, "ChrgBr"), QStringLiteral("DEBT"));
        QCOMPARE(text(element, "RmtInf/Ustrd"), QStringLiteral("Birthday with love"));
        epm->setBenCommunications(QStringLiteral(""));
        QVERIFY(!epm->rmtInf());
    }

    void moneyOrderValidatesAgainstTheSchema_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<bool>("our");
        QTest::addColumn<QString>("town");
        QTest::newRow("DE EUR shared") << "DE"
                                       << "EUR" << false << "Berlin";
        QTest::newRow("FR EUR to the payer") << "FR"
                                             << "EUR" << true << "Paris";
        QTest::newRow("GB GBP") << "GB"
                                << "GBP" << false << "London";
        QTest::newRow("US USD, long town") << "US"
                                           << "USD" << true << QString(60, QLatin1Char('x'));
    }
    void moneyOrderValidatesAgainstTheSchema()
    {
        if (!XmlSchema::pain001().isAvailable())
            QSKIP("the pain.001 schema is not available in this build");
        QFETCH(QString, country);
        QFETCH(QString, currency);
        QFETCH(bool, our);
        QFETCH(QString, town);
        auto epm = moneyOrder<PaymentEPM>("DE", "EUR");
        epm->setBenCountryISO(country);
        epm->setCurrency(currency);
        epm->setIsTaxcodeOur(our);
        epm->setBenCity(town);
        QVERIFY(epm->areEzagSpecsValid());
        const XmlElement document =
            pain001Document(epm->cdtTrfTxInfNeedsLocalInstrumentOnCLevel(false), epm->pmtMtd());
        const XmlValidation result = XmlSchema::pain001().validate(document);
        QVERIFY2(result.isValid(),
                 qPrintable(result.errorText() + QLatin1Char('\n') + QString::fromUtf8(document.toXml())));
    }

    void bankPaymentThroughThePost()
    {
        auto epb = moneyOrder<PaymentEPB>("DE", "EUR");
        QCOMPARE(epb->pmtMtd(), QStringLiteral("TRF"));
        epb->setIsUrgent(true);
        QCOMPARE(epb->serviceLevelCode(), QStringLiteral("SDVA"));
        epb->setBankName(QStringLiteral("Musterbank"));
        epb->setBankAdress(QStringLiteral("Bankplatz 1"));
        epb->setBankZip(QStringLiteral("60311"));
        epb->setBankCity(QStringLiteral("Frankfurt"));
        // A BIC typed with spaces is written cleaned and stored back so.
        epb->setBenBIC(QStringLiteral("deut de ff"));
        auto agent = epb->cdtrAgt();
        QVERIFY(agent);
        QCOMPARE(text(*agent, "FinInstnId/BIC"), QStringLiteral("DEUTDEFF"));
        QCOMPARE(epb->benBIC(), QStringLiteral("DEUTDEFF"));
        // A text that is no BIC is a clearing member with the country's clearing system.
        epb->setBenBIC(QStringLiteral("37040044"));
        agent = epb->cdtrAgt();
        QCOMPARE(text(*agent, "FinInstnId/ClrSysMmbId/MmbId"), QStringLiteral("37040044"));
        QCOMPARE(text(*agent, "FinInstnId/ClrSysMmbId/ClrSysId/Cd"), QStringLiteral("DEBLZ"));
        QCOMPARE(text(*agent, "FinInstnId/PstlAdr/TwnNm"), QStringLiteral("Frankfurt"));
        // No BIC: the bank by name and address.
        epb->setBenBIC(QString());
        agent = epb->cdtrAgt();
        QCOMPARE(text(*agent, "FinInstnId/Nm"), QStringLiteral("Musterbank"));
        QCOMPARE(text(*agent, "FinInstnId/PstlAdr/BldgNb"), QStringLiteral("1"));
        QCOMPARE(text(*agent, "FinInstnId/PstlAdr/Ctry"), QStringLiteral("DE"));

        epb->setBenAccount(QStringLiteral("CH93 0076 2011 6238 5295 7"));
        QCOMPARE(text(*epb->cdtrAcct(), "Id/IBAN"), QStringLiteral("CH9300762011623852957"));
        epb->setBenAccount(QStringLiteral("0532013000"));
        QCOMPARE(text(*epb->cdtrAcct(), "Id/Othr/Id"), QStringLiteral("0532013000"));

        auto sepa = moneyOrder<PaymentEPSEPA>("DE", "CHF");
        sepa->setIsUrgent(true);
        sepa->setIsTaxcodeOur(false);
        QCOMPARE(sepa->currency(), QStringLiteral("EUR"));
        QVERIFY(sepa->serviceLevelCode().isNull());
        QCOMPARE(sepa->chrgBr(), QStringLiteral("SLEV"));
        QVERIFY(!sepa->areEzagSpecsValid()); // no product of its own
    }
    // Every kind of the table decodes what it wrote, under its own class; the table lists thirty kinds.
    void everyBuiltKindRoundTrips()
    {
        QStringList missing;
        for (const QString& kind : AllPayments::allPaymentsClasses()) {
            const auto payment = AllPayments::newPaymentOfClass(kind);
            if (!payment) {
                missing.append(kind);
                continue;
            }
            QCOMPARE(payment->className(), kind);
            payment->setBeneficiary(QStringLiteral("Round trip"));
            payment->setAmount(Decimal::fromString(QStringLiteral("10.05")));
            QString error;
            const auto decoded = archiveRoundTrip(*payment, &error);
            QVERIFY2(decoded, qPrintable(kind + QStringLiteral(": ") + error));
            QCOMPARE(decoded->className(), kind);
            QVERIFY2(firstDifferingAttribute(*payment, *decoded).isNull(),
                     qPrintable(kind + QStringLiteral(": ") + firstDifferingAttribute(*payment, *decoded)));
        }
        QCOMPARE(AllPayments::allPaymentsClasses().size(), 30);
        if (!missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("kinds not part of this build yet: ") +
                             missing.join(QLatin1String(", "))));
    }
};

ZV_TEST_CLASS(TestForeignKinds)

// The foreign bank kinds and the red bank slips, all deprecated: rules, the values their readers complete,
// archives (the complement of an earlier edition's bank abroad), charges, creditor agents and printing.
class TestForeignBankKinds : public QObject
{
    Q_OBJECT

private slots:
    void rulesAndStatus_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("byPost");
        QTest::addColumn<bool>("byBank");
        QTest::addColumn<QString>("currency");
        QTest::newRow("EBSWIFT") << "PaymentEBSWIFT" << false << true << QString();
        QTest::newRow("EB") << "PaymentEB" << false << true << QString();
        QTest::newRow("IPI") << "PaymentIPI" << false << true << QString();
        QTest::newRow("EBCH") << "PaymentEBCH" << false << true << QString();
        QTest::newRow("VB") << "PaymentVB" << true << true << "CHF";
        QTest::newRow("EUROVB") << "PaymentEUROVB" << true << false << "CHF";
    }
    void rulesAndStatus()
    {
        QFETCH(QString, kind);
        QFETCH(bool, byPost);
        QFETCH(bool, byBank);
        QFETCH(QString, currency);
        const auto payment = AllPayments::newPaymentOfClass(kind);
        QVERIFY(payment);
        QVERIFY(payment->isDeprecated());
        QVERIFY(payment->isPaymentThroughBank());
        QCOMPARE(payment->canBeDebitedByPostAccount(), byPost);
        QCOMPARE(payment->canBeDebitedByBankAccount(), byBank);
        QCOMPARE(payment->currency(), currency);
        payment->setStatus(2);
        payment->updateStatus();
        QCOMPARE(payment->status(), std::optional<int>(16));
        payment->setStatus(27);
        QCOMPARE(payment->calculatedStatus(), 27);
    }

    void salaryFlagIsIgnoredAbroad()
    {
        auto swift = Entry::create<PaymentEBSWIFT>();
        swift->setStatus(2);
        swift->flagAsSalary(true);
        QCOMPARE(swift->status(), std::optional<int>(2));
        QVERIFY(!swift->isSalary());
        auto vb = Entry::create<PaymentVB>();
        vb->setStatus(2);
        vb->flagAsSalary(true);
        QCOMPARE(vb->status(), std::optional<int>(8));
    }

    void readersCompleteTheRecord()
    {
        auto swift = Entry::create<PaymentEBSWIFT>();
        swift->setBenCity(QStringLiteral("75001 Paris"));
        QCOMPARE(swift->benZip(), QStringLiteral("75001"));
        QCOMPARE(swift->benCity(), QStringLiteral("Paris"));
        swift->setBankName(QStringLiteral("BNPAFRPP"));
        QCOMPARE(swift->benBIC(), QStringLiteral("BNPAFRPP"));
        QCOMPARE(swift->valueForKey(QStringLiteral("benBIC")).toString(), QStringLiteral("BNPAFRPP"));
        // A bank's postal code typed with its town is split when first asked for; the printed line shows
        // it once.
        auto eb = Entry::create<PaymentEB>();
        eb->setBankCity(QStringLiteral("60311 Frankfurt"));
        QCOMPARE(eb->printedBankZipCityString(), QStringLiteral("60311 Frankfurt"));
        QCOMPARE(eb->bankCity(), QStringLiteral("Frankfurt"));
    }

    void charges_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("instructions");
        QTest::addColumn<QString>("chrgBr");
        QTest::newRow("swift, ours") << "PaymentEBSWIFT"
                                     << "CHG/OUR"
                                     << "DEBT";
        QTest::newRow("swift, beneficiary's") << "PaymentEBSWIFT"
                                              << "CHG/BEN"
                                              << "CRED";
        QTest::newRow("swift, empty") << "PaymentEBSWIFT"
                                      << ""
                                      << "SHAR";
        QTest::newRow("ipi, 0") << "PaymentIPI"
                                << "0"
                                << "DEBT";
        QTest::newRow("ipi, 1") << "PaymentIPI"
                                << "1"
                                << "CRED";
        QTest::newRow("ipi, CHG/OUR is no code of its") << "PaymentIPI"
                                                        << "CHG/OUR"
                                                        << "SHAR";
    }
    void charges()
    {
        QFETCH(QString, kind);
        QFETCH(QString, instructions);
        QFETCH(QString, chrgBr);
        auto payment = std::dynamic_pointer_cast<PaymentEBSWIFT>(AllPayments::newPaymentOfClass(kind));
        payment->setBankInstructions(instructions);
        QCOMPARE(payment->chrgBr(), chrgBr);
        QCOMPARE(Entry::create<PaymentIPI>()->chrgBr(), QStringLiteral("SHAR"));
    }

    void creditorAgents()
    {
        auto swift = Entry::create<PaymentEBSWIFT>();
        swift->setBankName(QStringLiteral("bnpa fr pp"));
        auto agent = swift->cdtrAgt();
        QVERIFY(agent);
        QCOMPARE(text(*agent, "FinInstnId/BIC"), QStringLiteral("BNPAFRPP"));
        QCOMPARE(swift->benBIC(), QStringLiteral("BNPAFRPP"));
        auto other = Entry::create<PaymentEBSWIFT>();
        other->setBankName(QStringLiteral("Banque Muster"));
        other->setBenBIC(QStringLiteral(""));
        agent = other->cdtrAgt();
        QVERIFY(agent);
        QCOMPARE(text(*agent, "FinInstnId/ClrSysMmbId/MmbId"), QStringLiteral("BanqueMuster"));

        auto eb = Entry::create<PaymentEB>();
        eb->setBankName(QStringLiteral("Musterbank"));
        eb->setBankComplement(QStringLiteral("DE"));
        eb->setBankCity(QStringLiteral("60311 Frankfurt"));
        eb->setBenClearing(QStringLiteral("37040044"));
        agent = eb->cdtrAgt();
        QCOMPARE(text(*agent, "FinInstnId/ClrSysMmbId/ClrSysId/Cd"), QStringLiteral("DEBLZ"));
        QCOMPARE(text(*agent, "FinInstnId/PstlAdr/PstCd"), QStringLiteral("60311"));
        eb->setBenClearing(QString());
        agent = eb->cdtrAgt();
        QVERIFY(!agent->find(QStringLiteral("FinInstnId/ClrSysMmbId")));
        QCOMPARE(text(*agent, "FinInstnId/Nm"), QStringLiteral("Musterbank"));

        auto ipi = Entry::create<PaymentIPI>();
        ipi->setBankName(QStringLiteral("deut deff"));
        QVERIFY(ipi->requestedFields().contains(QStringLiteral("bankCity")));
        ipi->setIsSwift(true);
        QVERIFY(!ipi->requestedFields().contains(QStringLiteral("bankCity")));
        // Cleaned (no blanks), not upper-cased: the agent writes it in upper case.
        QCOMPARE(ipi->benBIC(), QStringLiteral("deutdeff"));
        QCOMPARE(text(*ipi->cdtrAgt(), "FinInstnId/BIC"), QStringLiteral("DEUTDEFF"));
    }

    void earlierEditionsArchives()
    {
        QString error;
        const LegacyKindArchive eb(
            QStringLiteral("PaymentEB"),
            {"PaymentEB", "PaymentEBSWIFT", "PaymentCC", "PaymentVP", "Payment", "Entry", "NSObject"},
            {{"bankComplement", ArchiveValue("Deutschland")},
             {"bankInstructions", ArchiveValue("CHG/OUR")},
             {"conversionRate", ArchiveValue("1.05")}});
        const auto decoded = std::dynamic_pointer_cast<PaymentEB>(decodeLegacy(eb, &error));
        QVERIFY2(decoded, qPrintable(error));
        QVERIFY(decoded->bankComplement().isNull());
        QCOMPARE(decoded->conversionRate(), QStringLiteral("1.05"));
        const LegacyKindArchive ebch(QStringLiteral("PaymentEBCH"),
                                     {"PaymentEBCH", "PaymentIPI", "PaymentEBSWIFT", "PaymentCC", "PaymentVP",
                                      "Payment", "Entry", "NSObject"},
                                     {{"bankName", ArchiveValue("Bank")},
                                      {"bankCity", ArchiveValue("Bern")},
                                      {"reference", ArchiveValue("12345678901234567890")},
                                      {"isSwift", ArchiveValue(true)}});
        const auto swiss = std::dynamic_pointer_cast<PaymentEBCH>(decodeLegacy(ebch, &error));
        QVERIFY2(swiss, qPrintable(error));
        QVERIFY(swiss->bankName().isNull());
        QVERIFY(swiss->bankCity().isNull());
        QVERIFY(!swiss->isSwift());
        QCOMPARE(swiss->reference(), QStringLiteral("12345678901234567890"));
        auto vb = Entry::create<PaymentVB>();
        vb->setBankPostAccount(QStringLiteral("30-38657-3"));
        vb->setBankName(QStringLiteral("Regionalbank"));
        const auto back = std::dynamic_pointer_cast<PaymentVB>(archiveRoundTrip(*vb, &error));
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->bankPostAccount(), QStringLiteral("30-38657-3"));
        QVERIFY(firstDifferingAttribute(*vb, *back).isNull());
    }

    void redBankSlipAgents()
    {
        auto vb = Entry::create<PaymentVB>();
        vb->setBankName(QStringLiteral("Regionalbank"));
        vb->setBankPostAccount(QStringLiteral("30-38657-3"));
        auto agent = vb->cdtrAgt();
        QCOMPARE(text(*agent, "FinInstnId/Othr/Id"), QStringLiteral("30-38657-3"));
        vb->setBenClearing(QStringLiteral("8390"));
        agent = vb->cdtrAgt();
        QCOMPARE(text(*agent, "FinInstnId/ClrSysMmbId/ClrSysId/Cd"), QStringLiteral("CHBCC"));
        QCOMPARE(vb->localInstrument(), QStringLiteral("CH03"));

        auto euro = Entry::create<PaymentEUROVB>();
        euro->setBankName(QStringLiteral("Regionalbank"));
        euro->setBenClearing(QStringLiteral("8390"));
        euro->setBenAccount(QStringLiteral("12345"));
        euro->setBankZip(QStringLiteral("3600"));
        euro->setBankCity(QStringLiteral("Thun"));
        agent = euro->cdtrAgt();
        QCOMPARE(text(*agent, "FinInstnId/ClrSysMmbId/MmbId"), QStringLiteral("8390"));
        QStringList lines;
        for (const XmlElement& line : agent->find(QStringLiteral("FinInstnId/PstlAdr"))->children())
            lines.append(line.text());
        QCOMPARE(lines, (QStringList{"3600 Thun", "CH"}));
        euro->setBankCity(QString());
        QVERIFY(!euro->cdtrAgt());
        QVERIFY(euro->localInstrument().isNull());
    }
};

ZV_TEST_CLASS(TestForeignBankKinds)
#include "tst_ForeignKinds.moc"
