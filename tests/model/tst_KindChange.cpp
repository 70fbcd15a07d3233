// Change of payment kind when a slip form refuses a postal account: the target kind by the account's
// prefix, the fields copied by the source's kind, the accounts set afterwards, and the cases that keep
// the source.
#include "KindTestSupport.h"
#include "TestKinds.h"
#include "TestMain.h"
#include "model/kinds/PaymentBB.h"
#include "model/kinds/PaymentBP.h"
#include "model/kinds/PaymentEUROREF.h"
#include "model/kinds/PaymentVP.h"
#include "model/ZVNPaymentsConverter.h"

#include <QTest>

namespace {

const QString kOrange = QStringLiteral("01-12345-3");
const QString kRed = QStringLiteral("30-38657-3");
const QString kEuro = QStringLiteral("03-12345-6");
const QString kNone = QStringLiteral("30-38657-4"); // wrong check digit

void fillShared(Payment& p)
{
    p.setBeneficiary(QStringLiteral("Muster"));
    p.setBenName(QStringLiteral("Muster AG"));
    p.setBenZip(QStringLiteral("8001"));
    p.setBenCity(QStringLiteral("Zürich"));
    p.setAmount(Decimal::fromString(QStringLiteral("120.35")));
    p.setDate(QDateTime(QDate(2026, 4, 1), QTime(9, 0)));
    p.setMemo(QStringLiteral("memo"));
    p.setAccText(QStringLiteral("rent"));
    p.setMyAccountName(QStringLiteral("Main"));
    p.setValueForKey(QStringLiteral("benComplement"), QStringLiteral("c/o Meier"));
    p.setValueForKey(QStringLiteral("benAdress"), QStringLiteral("Weg 3"));
    p.setValueForKey(QStringLiteral("benReference"), QStringLiteral("1234567890123456"));
    p.setBenCommunications(QStringLiteral("Invoice 17"));
}

} // namespace

class TestKindChange : public QObject
{
    Q_OBJECT

    FakeCurrentBinder binder;

private slots:
    void initTestCase()
    {
        binder.add(QStringLiteral("Main"), QStringLiteral("9000"), QStringLiteral("80-2-2"))
            ->setMyName(QStringLiteral("Me"));
        ExportServices::install(&binder);
    }
    void cleanupTestCase() { ExportServices::install(nullptr); }

    void targetByAccountPrefix_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("target"); // null: the source is kept
        QTest::newRow("VP, orange account") << "PaymentVP" << kOrange << "PaymentBP";
        QTest::newRow("VP, euro account") << "PaymentVP" << kEuro << "PaymentEUROREF";
        QTest::newRow("VP, own kind") << "PaymentVP" << kRed << QString();
        QTest::newRow("VP, no valid account") << "PaymentVP" << kNone << QString();
        QTest::newRow("BP, red account") << "PaymentBP" << kRed << "PaymentVP";
        QTest::newRow("BP, euro account") << "PaymentBP" << kEuro << "PaymentEUROREF";
        QTest::newRow("BP, own kind") << "PaymentBP" << kOrange << QString();
        QTest::newRow("EUROREF, orange account") << "PaymentEUROREF" << kOrange << "PaymentBP";
        QTest::newRow("EUROREF, red account") << "PaymentEUROREF" << kRed << "PaymentVP";
        QTest::newRow("BB, red account") << "PaymentBB" << kRed << "PaymentVB";
        QTest::newRow("BB, euro account") << "PaymentBB" << kEuro << QString();
        QTest::newRow("VB, orange account") << "PaymentVB" << kOrange << "PaymentBB";
        QTest::newRow("VB, euro account") << "PaymentVB" << kEuro << QString();
        QTest::newRow("other kind") << "PaymentCH" << kOrange << QString();
        QTest::newRow("test kind") << "PaymentTestKind" << kOrange << QString();
    }
    void targetByAccountPrefix()
    {
        QFETCH(QString, source);
        QFETCH(QString, account);
        QFETCH(QString, target);
        std::shared_ptr<Payment> payment = source == QLatin1String("PaymentTestKind")
                                               ? std::shared_ptr<Payment>(Entry::create<PaymentTestKind>())
                                               : AllPayments::newPaymentOfClass(source);
        if (!payment)
            QSKIP("this kind is not part of this build yet");
        if (!target.isNull() && !AllPayments::isKindAvailable(target))
            QSKIP("the target kind is not part of this build yet");
        fillShared(*payment);
        const ZVNPaymentsConverter converter(payment, account);
        const auto converted = converter.convertedPayment();
        QVERIFY(converted);
        if (target.isNull()) {
            QCOMPARE(converted, payment);
            return;
        }
        QVERIFY(converted != payment);
        QCOMPARE(converted->className(), target);
        // Fields both kinds share are copied; identity, currency and status are the new kind's.
        QCOMPARE(converted->beneficiary(), QStringLiteral("Muster"));
        QCOMPARE(converted->benName(), QStringLiteral("Muster AG"));
        QCOMPARE(converted->benCity(), QStringLiteral("Zürich"));
        QCOMPARE(converted->amount(), payment->amount());
        QCOMPARE(converted->date(), payment->date());
        QCOMPARE(converted->memo(), QStringLiteral("memo"));
        QCOMPARE(converted->accText(), QStringLiteral("rent"));
        QCOMPARE(converted->valueForKey(QStringLiteral("benComplement")).toString(),
                 QStringLiteral("c/o Meier"));
        QVERIFY(converted->serial() != payment->serial());
        QCOMPARE(converted->currency(), converted->defaultCurrency());
        QCOMPARE(converted->calculatedStatus(), 16);
        // Debited from the source's own account, which brings the debit fields along.
        QCOMPARE(converted->myAccountName(), QStringLiteral("Main"));
        QCOMPARE(converted->myAccount(), QStringLiteral("80-2-2"));
    }

    void redToOrangeDropsTheMessageAndOrangeToRedTheReference()
    {
        auto vp = Entry::create<PaymentVP>();
        fillShared(*vp);
        const auto bp =
            std::dynamic_pointer_cast<PaymentBP>(ZVNPaymentsConverter(vp, kOrange).convertedPayment());
        QVERIFY(bp);
        QCOMPARE(bp->benAccount(), kOrange);
        QVERIFY(bp->benReference().isNull()); // the red slip had none to give
        QVERIFY(!bp->respondsToAttribute(QStringLiteral("benCommunications")));
        QCOMPARE(bp->benAdress(), QStringLiteral("Weg 3"));
        QCOMPARE(bp->benStreetNumber(), QStringLiteral("3"));

        bp->setBenReference(QStringLiteral("42"));
        const auto back =
            std::dynamic_pointer_cast<PaymentVP>(ZVNPaymentsConverter(bp, kRed).convertedPayment());
        QVERIFY(back);
        QCOMPARE(back->benAccount(), kRed);
        QVERIFY(back->benCommunications().isNull());
        QVERIFY(!back->respondsToAttribute(QStringLiteral("benReference")));
    }

    void francSlipToEuroKeepsTheAmountInEuros()
    {
        auto vp = Entry::create<PaymentVP>();
        fillShared(*vp);
        QCOMPARE(vp->currency(), QStringLiteral("CHF"));
        const auto euro = ZVNPaymentsConverter(vp, kEuro).convertedPayment();
        QCOMPARE(euro->className(), QStringLiteral("PaymentEUROREF"));
        QCOMPARE(euro->currency(), QStringLiteral("EUR"));
        QCOMPARE(euro->amount()->toString(2, Decimal::RoundingMode::Bankers), QStringLiteral("120.35"));
    }

    void bankSlipsMoveTheirAccounts()
    {
        if (!AllPayments::isKindAvailable(QStringLiteral("PaymentVB")))
            QSKIP("the red bank slip is not part of this build yet");
        auto bb = Entry::create<PaymentBB>();
        fillShared(*bb);
        bb->setBenAccount(kOrange);
        bb->setBenBankAccount(QStringLiteral("4711-00"));
        bb->setBankName(QStringLiteral("Regionalbank"));
        bb->setBankZip(QStringLiteral("3600"));
        const auto vb = ZVNPaymentsConverter(bb, kRed).convertedPayment();
        QCOMPARE(vb->className(), QStringLiteral("PaymentVB"));
        QCOMPARE(vb->benAccount(), QStringLiteral("4711-00"));
        QCOMPARE(vb->valueForKey(QStringLiteral("bankPostAccount")).toString(), kRed);
        QCOMPARE(vb->bankName(), QStringLiteral("Regionalbank"));
        QCOMPARE(vb->bankZip(), QStringLiteral("3600"));

        const auto again =
            std::dynamic_pointer_cast<PaymentBB>(ZVNPaymentsConverter(vb, kOrange).convertedPayment());
        QVERIFY(again);
        QCOMPARE(again->benAccount(), kOrange);
        QCOMPARE(again->benBankAccount(), QStringLiteral("4711-00"));
        QCOMPARE(again->bankName(), QStringLiteral("Regionalbank"));
    }

    void namesOfConversionsAndAttributeLists()
    {
        QCOMPARE(ZVNPaymentsConverter::selectorForSourceTypeTargetType(QStringLiteral("PaymentVP"),
                                                                       QStringLiteral("PaymentBP")),
                 QStringLiteral("PaymentVP2PaymentBP"));
        QVERIFY(ZVNPaymentsConverter::hasConversion(QStringLiteral("PaymentBB2PaymentVB")));
        QVERIFY(!ZVNPaymentsConverter::hasConversion(QStringLiteral("PaymentVB2PaymentEUROREF")));
        const QStringList bp = ZVNPaymentsConverter::attributesForClass(QStringLiteral("PaymentBP"));
        QCOMPARE(bp.size(), 15);
        QCOMPARE(ZVNPaymentsConverter::attributesForClass(QStringLiteral("PaymentEUROREF")), bp);
        QCOMPARE(ZVNPaymentsConverter::attributesForClass(QStringLiteral("PaymentBB")).size(), 18);
        const QStringList vp = ZVNPaymentsConverter::attributesForClass(QStringLiteral("PaymentVP"));
        QCOMPARE(vp.mid(0, 14), bp.mid(0, 14));
        QCOMPARE(vp.last(), QStringLiteral("benCommunications"));
        QCOMPARE(ZVNPaymentsConverter::attributesForClass(QStringLiteral("PaymentVB")).size(), 20);
        QVERIFY(ZVNPaymentsConverter::attributesForClass(QStringLiteral("PaymentCH")).isEmpty());
        auto vp0 = Entry::create<PaymentVP>();
        QCOMPARE(ZVNPaymentsConverter(vp0, kOrange).targetType(), QStringLiteral("PaymentBP"));
        QVERIFY(ZVNPaymentsConverter(vp0, kNone).targetType().isNull());
    }
};

ZV_TEST_CLASS(TestKindChange)
#include "tst_KindChange.moc"
