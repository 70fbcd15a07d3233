// The SEPA credit transfer on its logic: the IBAN of a SEPA country outside Switzerland and Liechtenstein
// and the BIC, each refused onto its sheet before anything is written; the euros it always gives; the
// checks before the selection moves; one payment entered through the form makes a file the official schema
// accepts.
#include "../model/Pain001TestDocument.h"
#include "PaperSlipFakes.h"
#include "TestMain.h"

#include "model/kinds/PaymentSEPA.h"
#include "paymentfiles/ZVNPain001.h"
#include "platform/Decimal.h"
#include "slips/SlipControllerSEPA.h"

#include <QtTest>

using namespace slipfakes;
using Kind = ZVNFormatterCorrectionController::Kind;
using Sepa = SlipControllerSEPA;

class TestSepaSlip : public QObject
{
    Q_OBJECT
private slots:
    void refusals_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("sheet"); // -1: taken
        QTest::addColumn<QString>("stored");
        QTest::newRow("German IBAN") << int(Sepa::TagBenAccount) << "de89 3704 0044 0532 0130 00" << -1
                                     << "DE89370400440532013000";
        QTest::newRow("Swiss IBAN") << int(Sepa::TagBenAccount) << "CH9300762011623852957"
                                    << int(Kind::CorrIBANInSEPA) << "";
        QTest::newRow("Liechtenstein IBAN")
            << int(Sepa::TagBenAccount) << "LI21088100002324013AA" << int(Kind::CorrIBANInSEPA) << "";
        QTest::newRow("outside SEPA")
            << int(Sepa::TagBenAccount) << "BR1800360305000010009795493C1" << int(Kind::CorrIBANInSEPA) << "";
        QTest::newRow("no IBAN") << int(Sepa::TagBenAccount) << "DE00123" << int(Kind::CorrIBANInSEPA) << "";
        QTest::newRow("BIC of 8") << int(Sepa::TagBic) << "deutdeff" << -1 << "DEUTDEFF";
        QTest::newRow("BIC of 11") << int(Sepa::TagBic) << "DEUTDEFF500" << -1 << "DEUTDEFF500";
        QTest::newRow("BIC of 9") << int(Sepa::TagBic) << "DEUTDEFF5" << int(Kind::CorrBic) << "";
    }
    // A text the form takes is stored (the IBAN compact); a refused one goes to its sheet with nothing
    // written: cancelled, it stays in the field as typed; cleared, the field and the payment are emptied.
    void refusals()
    {
        QFETCH(int, tag);
        QFETCH(QString, typed);
        QFETCH(int, sheet);
        QFETCH(QString, stored);
        const bool account = tag == Sepa::TagBenAccount;
        const QString identifier = account ? QStringLiteral("benAccount") : QStringLiteral("bankName");
        const QString before =
            account ? QStringLiteral("FR1420041010050500013M02606") : QStringLiteral("COBADEFFXXX");
        PaperSlip<SlipControllerSEPA, PaymentSEPA> s;
        s.payment().setValueForKey(identifier, before);
        s.payment().setValueForKey(QStringLiteral("currency"), QStringLiteral("USD"));
        s.show();
        QCOMPARE(s.form.pseudoFieldForIdentifier(QStringLiteral("currency")).value_or(QVariant()).toString(),
                 QStringLiteral("EUR"));
        QVERIFY(s.view.type(tag, typed));
        if (sheet < 0) {
            QVERIFY(s.sheets.kinds.isEmpty());
            QCOMPARE(s.value(identifier), stored);
            return;
        }
        QCOMPARE(s.sheets.kinds, QList<int>{sheet});
        QCOMPARE(s.sheets.shownText, typed);
        QVERIFY(s.list.writes.isEmpty());
        QVERIFY(!s.host.mainWindowEnabled);
        s.sheets.pending(0, QString());
        QVERIFY(s.host.mainWindowEnabled);
        QVERIFY(s.list.writes.isEmpty());
        QCOMPARE(s.view.fieldText(tag), typed);
        QCOMPARE(s.value(identifier), before);

        s.view.type(tag, typed);
        QCOMPARE(s.sheets.kinds.size(), 2);
        s.sheets.pending(1, QString());
        QVERIFY(s.value(identifier).isEmpty());
        QVERIFY(s.view.fieldText(tag).isEmpty());
    }

    // The sheet's correction is stored as the form stores a typed text.
    void correctedOnTheSheet()
    {
        PaperSlip<SlipControllerSEPA, PaymentSEPA> s;
        s.show();
        s.view.type(Sepa::TagBenAccount, QStringLiteral("CH9300762011623852957"));
        s.sheets.pending(1, QStringLiteral("fr14 2004 1010 0505 0001 3m02 606"));
        QCOMPARE(s.value(QStringLiteral("benAccount")), QStringLiteral("FR1420041010050500013M02606"));
        QCOMPARE(s.view.fieldText(Sepa::TagBenAccount), QStringLiteral("FR14 2004 1010 0505 0001 3M02 606"));
    }

    // Before the selection moves: an IBAN the form would refuse, a BIC that is none or no amount keep the
    // focus, with the reason beside the field; without sheets a refused text is said there too.
    void checksBeforeTheSelectionMoves()
    {
        PaperSlip<SlipControllerSEPA, PaymentSEPA> s;
        s.show();
        const auto check = [&s](int tag, const QString& text) {
            s.view.texts.insert(tag, text);
            return s.form.checkField(tag);
        };
        QVERIFY(!check(Sepa::TagBenAccount, QStringLiteral("CH9300762011623852957")));
        QVERIFY(s.view.refusals.contains(Sepa::TagBenAccount));
        QVERIFY(check(Sepa::TagBenAccount, QStringLiteral("de89370400440532013000")));
        QVERIFY(!check(Sepa::TagBic, QStringLiteral("DEUTDEFF5")));
        QVERIFY(check(Sepa::TagBic, QStringLiteral("DEUTDEFF")));
        QVERIFY(!check(Sepa::TagAmount, QStringLiteral("0.00")));
        QVERIFY(check(Sepa::TagBenAccount, QString()));

        s.form.setCorrections(nullptr);
        QVERIFY(!s.view.type(Sepa::TagBic, QStringLiteral("NOTABIC")));
        QVERIFY(s.view.refusals.contains(Sepa::TagBic));
        QVERIFY(s.list.writes.isEmpty());
    }

    // A payment entered through the form goes out in a file the official schema accepts, in euros.
    void exportedFileValidates()
    {
        ZV_REQUIRE_PAIN001_SCHEMA();
        PaperSlip<SlipControllerSEPA, PaymentSEPA> s;
        PaymentSEPA& p = s.payment();
        p.setMyIBAN(QStringLiteral("CH5604835012345678009"));
        p.setMyClearing(QStringLiteral("4835"));
        p.setMyName(QStringLiteral("Debtor Ltd"));
        p.setBenName(QStringLiteral("Muster AG"));
        p.setBeneficiary(QStringLiteral("Muster"));
        p.setAmount(Decimal::fromString(QStringLiteral("12.50")));
        p.setDate(QDateTime(QDate::currentDate().addDays(3), QTime(10, 0)));
        s.show();
        QVERIFY(s.view.type(Sepa::TagBenAccount, QStringLiteral("DE89370400440532013000")));
        QVERIFY(s.view.type(Sepa::TagBic, QStringLiteral("COBADEFFXXX")));
        QVERIFY(s.view.type(Sepa::TagReference, QStringLiteral("Rechnung 7")));
        QVERIFY(s.sheets.kinds.isEmpty());
        s.list.payment->updateStatus();

        ZVNPain001 writer({s.list.payment}, false);
        writer.setSchema(&pain001test::schema());
        QString rejected, error;
        const QString text = writer.xmlStringNamed(QStringLiteral("test.xml"), &rejected, &error);
        QVERIFY2(!text.isNull(), qPrintable(error + QLatin1Char(' ') + rejected));
        const XmlValidation validation = pain001test::schema().validate(text.toUtf8());
        QVERIFY2(validation.isValid(), qPrintable(validation.errorText() + QLatin1Char('\n') + text));
        QVERIFY2(text.contains(QStringLiteral("Ccy=\"EUR\"")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("<IBAN>DE89370400440532013000</IBAN>")), qPrintable(text));
    }
};

ZV_TEST_CLASS(TestSepaSlip)
#include "tst_SepaSlip.moc"
