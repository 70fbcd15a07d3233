// The orange- and red-slip kinds: defaults and rules, archives (ours and the earlier editions'), printed
// lines, references and accounts prepared for the payment file, the salary mapping and the street split.
#include "KindTestSupport.h"
#include "TestMain.h"
#include "model/kinds/PaymentBB.h"
#include "model/kinds/PaymentBP.h"
#include "model/kinds/PaymentEURO.h"
#include "model/kinds/PaymentEUROREF.h"
#include "model/kinds/PaymentKindSupport.h"
#include "model/PaymentStatus.h"
#include "model/kinds/PaymentVP.h"
#include "platform/NotificationCenter.h"

#include <QTest>

namespace {

const QString kOrangeAccount = QStringLiteral("01-12345-3"); // prefix 01, valid check digit
const QString kRedAccount = QStringLiteral("30-38657-3");
const QString kEuroAccount = QStringLiteral("03-12345-6");

QString post()
{
    return KindPrinting::post();
}

template <class Kind> std::shared_ptr<Kind> filled()
{
    auto p = Entry::create<Kind>();
    p->setBeneficiary(QStringLiteral("Muster"));
    p->setBenName(QStringLiteral("Muster AG"));
    p->setBenZip(QStringLiteral("8001"));
    p->setBenCity(QStringLiteral("Zürich"));
    p->setAmount(Decimal::fromString(QStringLiteral("1234.5")));
    p->setDate(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
    p->setMyAccountName(QStringLiteral("Main"));
    p->setBenComplement(QStringLiteral("2nd floor"));
    p->setBenAdress(QStringLiteral("Bahnhofstrasse 12a"));
    return p;
}

} // namespace

class TestOrangeRedKinds : public QObject
{
    Q_OBJECT

private slots:
    void defaultsAndRules_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("dta");
        QTest::addColumn<QString>("ezag");
        QTest::addColumn<bool>("byPost");
        QTest::addColumn<bool>("byBank");
        QTest::addColumn<bool>("throughBank");
        QTest::newRow("BP") << "PaymentBP"
                            << "CHF"
                            << "826"
                            << "28" << true << true << false;
        QTest::newRow("BB") << "PaymentBB"
                            << "CHF"
                            << "826"
                            << "28" << true << true << true;
        QTest::newRow("EUROREF") << "PaymentEUROREF"
                                 << "EUR"
                                 << "826"
                                 << "28" << true << false << false;
        QTest::newRow("VP") << "PaymentVP"
                            << "CHF"
                            << "827"
                            << "22" << true << true << false;
        QTest::newRow("EURO") << "PaymentEURO"
                              << "EUR"
                              << "827"
                              << "22" << true << false << false;
    }
    void defaultsAndRules()
    {
        QFETCH(bool, byBank);
        QFETCH(bool, byPost);
        QFETCH(QString, currency);
        QFETCH(QString, dta);
        QFETCH(QString, ezag);
        QFETCH(bool, throughBank);
        QFETCH(QString, kind);
        const auto payment = AllPayments::newPaymentOfClass(kind);
        QVERIFY(payment);
        QCOMPARE(payment->className(), kind);
        QCOMPARE(payment->currency(), currency);
        QCOMPARE(payment->benCountryISO(), QStringLiteral("CH"));
        QCOMPARE(payment->dtaPaymentType(), dta);
        QCOMPARE(payment->ezagPaymentType(), ezag);
        QVERIFY(payment->isDeprecated());
        QCOMPARE(payment->canBeDebitedByPostAccount(), byPost);
        QCOMPARE(payment->canBeDebitedByBankAccount(), byBank);
        QCOMPARE(payment->isPaymentThroughBank(), throughBank);
    }

    void statusIsDeprecatedUnlessQRError_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"PaymentBP", "PaymentBB", "PaymentEUROREF", "PaymentVP", "PaymentEURO"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void statusIsDeprecatedUnlessQRError()
    {
        QFETCH(QString, kind);
        const auto payment = AllPayments::newPaymentOfClass(kind);
        QCOMPARE(payment->calculatedStatus(), int(PaymentStatus::Deprecated));
        payment->setIsExportable(true);
        payment->setStatus(2);
        payment->updateStatus();
        QCOMPARE(payment->status(), std::optional<int>(PaymentStatus::Deprecated));
        QVERIFY(!payment->isStatusExportable());
        payment->setStatus(PaymentStatus::QRCodeError);
        QCOMPARE(payment->calculatedStatus(), int(PaymentStatus::QRCodeError));
    }

    void requestedFields()
    {
        const QStringList orange{"beneficiary",  "benName",       "amount",
                                 "benReference", "myAccountName", "benAccount"};
        QCOMPARE(Entry::create<PaymentBP>()->requestedFields(), orange);
        QCOMPARE(Entry::create<PaymentBB>()->requestedFields(), orange);
        QCOMPARE(Entry::create<PaymentEUROREF>()->requestedFields(), orange);
        const QStringList red{"beneficiary", "benName", "benAccount",   "benZip",
                              "benCity",     "amount",  "myAccountName"};
        QCOMPARE(Entry::create<PaymentVP>()->requestedFields(), red);
        QCOMPARE(Entry::create<PaymentEURO>()->requestedFields(), red);
        const QStringList bbNames = Entry::create<PaymentBB>()->attributesNames();
        QCOMPARE(bbNames.mid(bbNames.size() - 7),
                 (QStringList{"benComplement", "benAdress", "benReference", "benBankAccount", "bankName",
                              "bankZip", "bankCity"}));
        QCOMPARE(Entry::create<PaymentEURO>()->attributesNames(),
                 Entry::create<PaymentVP>()->attributesNames());
    }

    void archiveRoundTripKeepsEveryAttribute()
    {
        auto bb = filled<PaymentBB>();
        bb->setBenAccount(kOrangeAccount);
        bb->setBenReference(QStringLiteral("210000000003139471430009017"));
        bb->setBenBankAccount(QStringLiteral("12-3456.78"));
        bb->setBankName(QStringLiteral("Bank Muster"));
        bb->setBankZip(QStringLiteral("3000"));
        bb->setBankCity(QStringLiteral("Bern"));
        auto euro = filled<PaymentEURO>();
        euro->setBenAccount(kRedAccount);
        euro->setBenCommunications(QStringLiteral("line 1\nline 2"));
        for (const std::shared_ptr<Payment>& original :
             {std::shared_ptr<Payment>(bb), std::shared_ptr<Payment>(euro)}) {
            QString error;
            const auto decoded = archiveRoundTrip(*original, &error);
            QVERIFY2(decoded, qPrintable(error));
            QCOMPARE(decoded->className(), original->className());
            QVERIFY2(firstDifferingAttribute(*original, *decoded).isNull(),
                     qPrintable(firstDifferingAttribute(*original, *decoded)));
            QCOMPARE(decoded->benStreet(), QStringLiteral("Bahnhofstrasse"));
            QCOMPARE(decoded->benStreetNumber(), QStringLiteral("12a"));
        }
    }

    void earlierEditionsArchivesDecode()
    {
        QString error;
        const LegacyKindArchive bb(QStringLiteral("PaymentBB"),
                                   {"PaymentBB", "PaymentBP", "Payment", "Entry", "NSObject"},
                                   {{"serial", ArchiveValue(int64_t(2009061112000000001))},
                                    {"amount", ArchiveValue("99.9")},
                                    {"currency", ArchiveValue("CHF")},
                                    {"benAccount", ArchiveValue("01-12345-3")},
                                    {"benReference", ArchiveValue("1234567890123456")},
                                    {"benComplement", ArchiveValue("c/o Meier")},
                                    {"benAdress", ArchiveValue("Weg 3")},
                                    {"benBankAccount", ArchiveValue("4711")},
                                    {"bankName", ArchiveValue("Regionalbank")},
                                    {"bankZip", ArchiveValue("3600")},
                                    {"bankCity", ArchiveValue("Thun")},
                                    {"dtaPaymentType", ArchiveValue("999")},
                                    {"myBankNameShort", ArchiveValue("PF")},
                                    {"status", ArchiveValue(int64_t(2))}});
        const auto payment = std::dynamic_pointer_cast<PaymentBB>(decodeLegacy(bb, &error));
        QVERIFY2(payment, qPrintable(error));
        QCOMPARE(payment->benReference(), QStringLiteral("1234567890123456"));
        QCOMPARE(payment->benBankAccount(), QStringLiteral("4711"));
        QCOMPARE(payment->bankName(), QStringLiteral("Regionalbank"));
        QCOMPARE(payment->bankCity(), QStringLiteral("Thun"));
        QCOMPARE(payment->benComplement(), QStringLiteral("c/o Meier"));
        QCOMPARE(payment->benStreet(), QStringLiteral("Weg"));
        QCOMPARE(payment->benStreetNumber(), QStringLiteral("3"));
        QCOMPARE(payment->myBankNameShortUserDefined(), QStringLiteral("PF"));
        // The stored code is kept, the kind answers its own.
        QCOMPARE(payment->valueForKey(QStringLiteral("dtaPaymentType")).toString(), QStringLiteral("826"));
        QCOMPARE(payment->calculatedStatus(), int(PaymentStatus::Deprecated));

        const LegacyKindArchive vp(
            QStringLiteral("PaymentVP"), {"PaymentVP", "Payment", "Entry", "NSObject"},
            {{"benCommunications", ArchiveValue("Invoice 17")}, {"benAccount", ArchiveValue("30-38657-3")}});
        const auto red = std::dynamic_pointer_cast<PaymentVP>(decodeLegacy(vp, &error));
        QVERIFY2(red, qPrintable(error));
        QCOMPARE(red->benCommunications(), QStringLiteral("Invoice 17"));
        // A key the archive lacks leaves the field absent, not at the kind's default.
        QVERIFY(red->benAdress().isNull());
        QVERIFY(red->currency().isNull());
    }

    void referencePaddedForOrangeFrancAccounts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("expected");
        QTest::newRow("16 digits, prefix 01") << "PaymentBP" << kOrangeAccount << "12 34567 89012 3456"
                                              << "000000000001234567890123456";
        QTest::newRow("27 digits unchanged") << "PaymentBP" << kOrangeAccount << "210000000003139471430009017"
                                             << "210000000003139471430009017";
        QTest::newRow("euro account not padded") << "PaymentEUROREF" << kEuroAccount << "1234 5678"
                                                 << "12345678";
        QTest::newRow("invalid account not padded") << "PaymentBB"
                                                    << "01-12345-4"
                                                    << "42"
                                                    << "42";
    }
    void referencePaddedForOrangeFrancAccounts()
    {
        QFETCH(QString, account);
        QFETCH(QString, expected);
        QFETCH(QString, reference);
        QFETCH(QString, kind);
        auto payment = std::dynamic_pointer_cast<PaymentBP>(AllPayments::newPaymentOfClass(kind));
        payment->setBenAccount(account);
        payment->setBenReference(reference);
        QCOMPARE(payment->isoFilteredReference(), expected);
    }

    void postalAccountInNineDigits()
    {
        auto payment = Entry::create<PaymentBP>();
        payment->setBenAccount(QStringLiteral("01-12345-6"));
        QCOMPARE(payment->pain01FormattedBenAccount(), QStringLiteral("010123456"));
        payment->setBenAccount(QStringLiteral(" 01-162-8 x"));
        QCOMPARE(payment->pain01FormattedBenAccount(), QStringLiteral("010001628"));
        payment->setBenAccount(QString());
        QCOMPARE(payment->pain01FormattedBenAccount(), QStringLiteral(""));
    }

    void printedLinesOfOrangeKinds()
    {
        auto bp = filled<PaymentBP>();
        bp->setBenAccount(kOrangeAccount);
        bp->setBenReference(QStringLiteral("1234567890123456"));
        const QString amount = QStringLiteral("1'234.50");
        const QString date = QStringLiteral("09.03.26");
        QCOMPARE(bp->oneLineForPrinting(), (QList<QStringList>{line(date, "Muster", post(), "", amount)}));
        QCOMPARE(
            bp->severalLinesForPrinting(),
            (QList<QStringList>{line(date, "Muster", post(), "", amount), line("", "8001 Zürich", "", "", ""),
                                line("", kOrangeAccount, "", "", ""),
                                line("", "1234567890123456", "", "", ""), Entry::emptyLineForPrinting()}));
        // Without postal code and town the row is left out; in the VAT block it stays, with the serial.
        bp->setBenZip(QString());
        bp->setBenCity(QString());
        bp->setMemo(QStringLiteral("note"));
        QCOMPARE(bp->severalLinesForPrinting().size(), 5);
        const auto vat = bp->severalLinesForPrintingForVAT();
        QCOMPARE(vat.size(), 6);
        QCOMPARE(vat[1], line(bp->serialAsString(), "", "", "", ""));
        QCOMPARE(vat[4], line("", "note", "", "", ""));

        auto bb = filled<PaymentBB>();
        bb->setBenAccount(kOrangeAccount);
        bb->setBenReference(QStringLiteral("42"));
        bb->setBankName(QStringLiteral("Regionalbank"));
        bb->setBankCity(QStringLiteral("Thun"));
        const QList<QStringList> bbLines{
            line(date, "Muster", "Regionalbank", "", amount), line("", "8001 Zürich", " Thun", "", ""),
            line("", "42", kOrangeAccount, "", ""), Entry::emptyLineForPrinting()};
        QCOMPARE(bb->severalLinesForPrinting(), bbLines);
        QCOMPARE(bb->severalLinesForPrintingForVAT(), bbLines);

        auto euro = filled<PaymentEUROREF>();
        euro->setBenAccount(kEuroAccount);
        euro->setBenReference(QStringLiteral("7"));
        QCOMPARE(euro->oneLineForPrinting(),
                 (QList<QStringList>{line(date, "Muster", post(), "EUR", amount)}));
        QCOMPARE(euro->severalLinesForPrinting().first(), line(date, "Muster", post(), "", amount));
        QCOMPARE(euro->severalLinesForPrintingForVAT()[1],
                 line(euro->serialAsString(), "8001 Zürich", "", "", ""));
    }

    void printedLinesOfRedKinds()
    {
        auto vp = filled<PaymentVP>();
        vp->setBenAccount(kRedAccount);
        vp->setBenCommunications(QStringLiteral("Invoice 17"));
        vp->setMemo(QStringLiteral("memo"));
        const QString amount = QStringLiteral("1'234.50");
        const QString date = QStringLiteral("09.03.26");
        const QList<QStringList> lines{line(date, "Muster", post(), "", amount),
                                       line("", "8001 Zürich", "", "", ""),
                                       line("", kRedAccount, "", "", ""),
                                       line("", "Invoice 17", "", "", ""),
                                       line("", "memo", "", "", ""),
                                       Entry::emptyLineForPrinting()};
        QCOMPARE(vp->severalLinesForPrinting(), lines);
        QList<QStringList> vat = lines;
        vat[1][0] = vp->serialAsString();
        QCOMPARE(vp->severalLinesForPrintingForVAT(), vat);
        // An empty message gives no row; a refused payment prints the refusal instead of the date.
        vp->setBenCommunications(QStringLiteral(""));
        QVERIFY(!vp->communicationsLineForPrinting());
        QCOMPARE(vp->severalLinesForPrinting().size(), 5);

        auto euro = filled<PaymentEURO>();
        euro->setBenAccount(kRedAccount);
        QCOMPARE(euro->oneLineForPrinting().first()[3], QStringLiteral("EUR"));
        QCOMPARE(euro->severalLinesForPrinting().first()[3], QStringLiteral(""));
        euro->setDate(QDateTime());
        QCOMPARE(euro->oneLineForPrinting().first()[0], QStringLiteral(""));
    }

    void salaryMapping_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("salary");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("2 to 8") << "PaymentVP" << 2 << true << 8 << true;
        QTest::newRow("0 to 6") << "PaymentVP" << 0 << true << 6 << true;
        QTest::newRow("8 back to 2") << "PaymentVP" << 8 << false << 2 << false;
        QTest::newRow("7 back to 1") << "PaymentVP" << 7 << false << 1 << false;
        QTest::newRow("3 stays") << "PaymentVP" << 3 << true << 3 << true;
        QTest::newRow("12 stays") << "PaymentVP" << 12 << true << 12 << true;
        QTest::newRow("euro slip unchanged") << "PaymentEURO" << 2 << true << 2 << false;
        QTest::newRow("orange slip unchanged") << "PaymentBP" << 2 << true << 2 << false;
    }
    void salaryMapping()
    {
        QFETCH(int, expected);
        QFETCH(bool, flagged);
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(bool, salary);
        const auto payment = AllPayments::newPaymentOfClass(kind);
        payment->setStatus(status);
        payment->setIsSalary(!salary && kind == QLatin1String("PaymentVP"));
        int notices = 0;
        QVariantMap info;
        const auto token = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("ZVNPaymentShouldBeIndexedNotification"), nullptr, nullptr,
            [&](const Notification& n) {
                ++notices;
                info = n.userInfo;
            });
        payment->flagAsSalary(salary);
        NotificationCenter::defaultCenter().removeObserver(token);
        QCOMPARE(payment->status(), std::optional<int>(expected));
        QCOMPARE(payment->isSalary(), flagged);
        const bool changed = status != expected;
        QCOMPARE(notices, changed ? 1 : 0);
        if (changed)
            QCOMPARE(info.value(QStringLiteral("attribute")).toString(), QStringLiteral("status"));
    }

    void streetLineSplitsIntoStreetAndNumber_data()
    {
        QTest::addColumn<QString>("lineText");
        QTest::addColumn<QString>("street");
        QTest::addColumn<QString>("number");
        QTest::newRow("number with letter") << "Bahnhofstrasse 12a"
                                            << "Bahnhofstrasse"
                                            << "12a";
        QTest::newRow("no number") << "Marktplatz"
                                   << "Marktplatz" << QString();
        QTest::newRow("number first") << "12 rue du lac"
                                      << "Rue du lac"
                                      << "12";
        QTest::newRow("double spaces") << "Weg  3"
                                       << "Weg"
                                       << "3";
        QTest::newRow("nothing") << QString() << QString() << QString();
    }
    void streetLineSplitsIntoStreetAndNumber()
    {
        QFETCH(QString, lineText);
        QFETCH(QString, number);
        QFETCH(QString, street);
        auto payment = Entry::create<PaymentVP>();
        payment->setBenAdress(lineText);
        QCOMPARE(payment->benStreet(), street);
        QCOMPARE(payment->benStreetNumber(), number);
        // Once both are filled, a new line leaves them.
        if (!payment->benStreet().isEmpty() && !payment->benStreetNumber().isEmpty()) {
            payment->setBenAdress(QStringLiteral("Other 9"));
            QCOMPARE(payment->benStreet(), street);
        }
    }
    void orangeSlipElement()
    {
        auto bp = filled<PaymentBP>();
        bp->setBenAccount(kOrangeAccount);
        bp->setBenReference(QStringLiteral("1234567890123456"));
        bp->setMyClearing(QStringLiteral("9000"));
        QCOMPARE(bp->localInstrument(), QStringLiteral("CH01"));
        XmlElement element = bp->cdtTrfTxInfNeedsLocalInstrumentOnCLevel(true);
        QVERIFY(!element.find(QStringLiteral("CdtrAgt")));
        QCOMPARE(element.find(QStringLiteral("PmtTpInf/LclInstrm/Prtry"))->text(), QStringLiteral("CH01"));
        QCOMPARE(element.find(QStringLiteral("CdtrAcct/Id/Othr/Id"))->text(), QStringLiteral("010123453"));
        QCOMPARE(element.find(QStringLiteral("RmtInf/Strd/CdtrRefInf/Ref"))->text(),
                 QStringLiteral("000000000001234567890123456"));
        // From a postal account the private reference follows the reference; from a bank account it does not.
        QCOMPARE(element.find(QStringLiteral("RmtInf/Strd/AddtlRmtInf"))->text(), QStringLiteral("Muster"));
        bp->setMyClearing(QStringLiteral("762"));
        QVERIFY(!bp->rmtInf()->find(QStringLiteral("Strd/AddtlRmtInf")));
        // The reference element is written even without a reference.
        bp->setBenReference(QString());
        bp->setBenAccount(kEuroAccount);
        QVERIFY(bp->rmtInf()->find(QStringLiteral("Strd/CdtrRefInf/Ref")));
    }

    void orangeBankSlipNamesTheBankFromAPostalAccount()
    {
        auto bb = filled<PaymentBB>();
        bb->setBankName(QStringLiteral("Regionalbank"));
        bb->setBankZip(QStringLiteral("3600"));
        bb->setBankCity(QStringLiteral("Thun"));
        bb->setMyClearing(QStringLiteral("9000"));
        auto creditor = bb->cdtr();
        QCOMPARE(creditor->find(QStringLiteral("Nm"))->text(), QStringLiteral("Regionalbank"));
        QStringList lines;
        for (const XmlElement& child : creditor->find(QStringLiteral("PstlAdr"))->children())
            lines.append(child.text());
        QCOMPARE(lines, (QStringList{"3600 Thun", "CH"}));
        bb->setBankZip(QString());
        bb->setBankCity(QString());
        QCOMPARE(bb->bankPstlAdr()->children().size(), size_t(1));
        bb->setMyClearing(QStringLiteral("762"));
        QCOMPARE(bb->cdtr()->find(QStringLiteral("Nm"))->text(), QStringLiteral("Muster AG"));
    }

    void redSlipElement()
    {
        auto vp = filled<PaymentVP>();
        vp->setBenAccount(kRedAccount);
        vp->setBenCommunications(QStringLiteral("one\ntwo\nthree"));
        QCOMPARE(vp->localInstrument(), QStringLiteral("CH02"));
        XmlElement element = vp->cdtTrfTxInfNeedsLocalInstrumentOnCLevel(false);
        QVERIFY(!element.find(QStringLiteral("CdtrAgt")));
        QVERIFY(!element.find(QStringLiteral("PmtTpInf")));
        QCOMPARE(element.find(QStringLiteral("RmtInf/Ustrd"))->text(), QStringLiteral("one two three"));
        vp->setBenCommunications(QString(200, QLatin1Char('a')));
        QCOMPARE(vp->rmtInf()->find(QStringLiteral("Ustrd"))->text().size(), 140);
        vp->setBenCommunications(QStringLiteral(""));
        QVERIFY(!vp->rmtInf());
    }
};

ZV_TEST_CLASS(TestOrangeRedKinds)
#include "tst_OrangeRedKinds.moc"
