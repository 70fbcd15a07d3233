// The optical kinds and the payment of an unreadable bill: the fixed status, the kinds they map to, the
// account a bank slip's optical payment keeps but does not answer, archives and printed lines.
#include "KindTestSupport.h"
#include "TestMain.h"
#include "foundation/Localization.h"
#include "model/kinds/PaymentBP.h"
#include "model/kinds/PaymentKindSupport.h"
#include "model/kinds/PaymentOCRFailed.h"
#include "model/kinds/PaymentOpticalBB.h"
#include "model/kinds/PaymentOpticalBP.h"
#include "model/kinds/PaymentOpticalVB.h"
#include "model/kinds/PaymentOpticalVP.h"
#include "model/PaymentStatus.h"
#include "model/kinds/PaymentVP.h"
#include "model/ZVNOpticalReader.h"

#include <QTest>

class TestOpticalKinds : public QObject
{
    Q_OBJECT

private slots:
    void statusIsAlwaysThree_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"PaymentOptical", "PaymentOpticalVP", "PaymentOpticalVB", "PaymentOpticalBP",
                                 "PaymentOpticalBB"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void statusIsAlwaysThree()
    {
        QFETCH(QString, kind);
        const auto payment = AllPayments::newPaymentOfClass(kind);
        QVERIFY(payment);
        QCOMPARE(payment->status(), std::optional<int>(3));
        payment->setStatus(1);
        QCOMPARE(payment->status(), std::optional<int>(3));
        QCOMPARE(payment->valueForKey(QStringLiteral("status")).toInt(), 3);
        QVERIFY(!payment->isDeprecated());
        QVERIFY(payment->canBeDebitedByPostAccount() && payment->canBeDebitedByBankAccount());
        QVERIFY(payment->requestedFields().isEmpty());
        // Nothing is requested, so it is complete; its status stays 3.
        QVERIFY(payment->isCompletedWithoutChanges());
        payment->updateStatus();
        QCOMPARE(payment->status(), std::optional<int>(3));
        QVERIFY(payment->benAdress().isNull());
        payment->setBankCountryISO(QStringLiteral("DE"));
        QCOMPARE(payment->bankCountryISO(), QStringLiteral("CH"));
    }

    void unreadableBillKeepsWhatIsSetButAnswersThree()
    {
        const auto payment = Entry::create<PaymentOCRFailed>();
        payment->setStatus(1);
        QCOMPARE(payment->storedStatus(), std::optional<int>(1));
        QCOMPARE(payment->status(), std::optional<int>(3));
        QVERIFY(payment->requestedFields().isEmpty());
        QVERIFY(!payment->isDeprecated());
        QCOMPARE(payment->attributesNames().last(), QStringLiteral("codingLine"));
        payment->setCodingLine(QStringLiteral("0100000012345>"));
        QString error;
        const auto decoded = std::dynamic_pointer_cast<PaymentOCRFailed>(archiveRoundTrip(*payment, &error));
        QVERIFY2(decoded, qPrintable(error));
        QCOMPARE(decoded->codingLine(), payment->codingLine());
        QCOMPARE(decoded->storedStatus(), std::optional<int>(1));
        // Printing is that of the base record: nothing.
        QVERIFY(payment->oneLineForPrinting().isEmpty());
    }

    void mappedPaymentIsANewPaymentOfTheRealKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("mapped");
        QTest::newRow("VP") << "PaymentOpticalVP"
                            << "PaymentVP";
        QTest::newRow("BP") << "PaymentOpticalBP"
                            << "PaymentBP";
        QTest::newRow("BB") << "PaymentOpticalBB"
                            << "PaymentBB";
        QTest::newRow("VB") << "PaymentOpticalVB"
                            << "PaymentVB";
        QTest::newRow("base") << "PaymentOptical" << QString();
    }
    void mappedPaymentIsANewPaymentOfTheRealKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, mapped);
        const auto optical = std::dynamic_pointer_cast<PaymentOptical>(AllPayments::newPaymentOfClass(kind));
        optical->setAmount(Decimal(50));
        optical->setBenAccount(QStringLiteral("01-12345-3"));
        const auto real = optical->mappedPayment();
        if (mapped.isNull()) {
            QVERIFY(!real);
            return;
        }
        if (!AllPayments::isKindAvailable(mapped))
            QSKIP("the real kind is not part of this build yet");
        QCOMPARE(real->className(), mapped);
        QVERIFY(!real->amount());
        QVERIFY(real->benAccount().isNull());
        QVERIFY(real != optical->mappedPayment());
        if (mapped == QLatin1String("PaymentBB")) {
            QCOMPARE(real->valueForKey(QStringLiteral("dtaPaymentType")).toString(), QStringLiteral("826"));
            QCOMPARE(real->valueForKey(QStringLiteral("ezagPaymentType")).toString(), QStringLiteral("28"));
        }
    }

    void bankSlipKeepsButDoesNotAnswerTheAccount()
    {
        auto payment = Entry::create<PaymentOpticalVB>();
        payment->setBenAccount(QStringLiteral("123-456.7"));
        payment->setBenClearing(QStringLiteral("00762"));
        payment->setBankPostAccount(QStringLiteral("30-38657-3"));
        payment->setBankName(QStringLiteral("Regionalbank"));
        QVERIFY(payment->benAccount().isNull());
        QVERIFY(!payment->valueForKey(QStringLiteral("benAccount")).isValid());
        QCOMPARE(payment->storedBenAccount(), QStringLiteral("123-456.7"));
        QCOMPARE(payment->archiveValues().value(QStringLiteral("benAccount")).toString(),
                 QStringLiteral("123-456.7"));
        QString error;
        const auto decoded = std::dynamic_pointer_cast<PaymentOpticalVB>(archiveRoundTrip(*payment, &error));
        QVERIFY2(decoded, qPrintable(error));
        QCOMPARE(decoded->storedBenAccount(), QStringLiteral("123-456.7"));
        QCOMPARE(decoded->benClearing(), QStringLiteral("762"));
        QCOMPARE(decoded->bankPostAccount(), QStringLiteral("30-38657-3"));
        QCOMPARE(decoded->bankName(), QStringLiteral("Regionalbank"));
    }

    void archiveKeepsWhatTheReaderFound()
    {
        auto beneficiary = Entry::create<PaymentVP>();
        beneficiary->setBeneficiary(QStringLiteral("Muster"));
        beneficiary->setBenAccount(QStringLiteral("30-38657-3"));
        auto payment = Entry::create<PaymentOpticalBB>();
        payment->setCodingLineType(4);
        payment->setCodingLine(QStringLiteral("042>000000000001234567890123456+ 010123453>"));
        payment->setLineType(QStringLiteral("04"));
        payment->setBenReference(QStringLiteral("1234567890123456"));
        payment->setBankName(QStringLiteral("Bank"));
        payment->setFoundBeneficiaries({beneficiary});
        payment->setFoundBanks({QVariantMap{{"clearing", "762"}, {"bankShort", "Bank"}, {"zip", "3000"}}});
        QString error;
        const auto decoded = std::dynamic_pointer_cast<PaymentOpticalBB>(archiveRoundTrip(*payment, &error));
        QVERIFY2(decoded, qPrintable(error));
        QCOMPARE(decoded->codingLineType(), std::optional<int>(4));
        QCOMPARE(decoded->codingLine(), payment->codingLine());
        QCOMPARE(decoded->lineType(), QStringLiteral("04"));
        QCOMPARE(decoded->benReference(), payment->benReference());
        QCOMPARE(decoded->foundBanks(), payment->foundBanks());
        QCOMPARE(decoded->foundBeneficiaries().size(), 1);
        QCOMPARE(decoded->foundBeneficiaries().first()->className(), QStringLiteral("PaymentVP"));
        QCOMPARE(decoded->foundBeneficiaries().first()->benAccount(), QStringLiteral("30-38657-3"));
        QCOMPARE(decoded->status(), std::optional<int>(3));
        QCOMPARE(decoded->attributesNames().mid(decoded->attributesNames().size() - 9),
                 (QStringList{"lineType", "codingLine", "codingLineType", "foundBeneficiaries", "foundBanks",
                              "benReference", "bankName", "bankZip", "bankCity"}));
    }

    void earlierEditionsArchiveDecodes()
    {
        const LegacyKindArchive record(QStringLiteral("PaymentOpticalVP"),
                                       {"PaymentOpticalVP", "PaymentOptical", "Payment", "Entry", "NSObject"},
                                       {{"codingLineType", ArchiveValue(int64_t(7))},
                                        {"benAccount", ArchiveValue("30-38657-3")},
                                        {"status", ArchiveValue(int64_t(0))},
                                        {"foundBanks", ArchiveValue(ArchiveArray::make())}});
        QString error;
        const auto payment = std::dynamic_pointer_cast<PaymentOpticalVP>(decodeLegacy(record, &error));
        QVERIFY2(payment, qPrintable(error));
        QCOMPARE(payment->codingLineType(), std::optional<int>(7));
        QCOMPARE(payment->benAccount(), QStringLiteral("30-38657-3"));
        QCOMPARE(payment->status(), std::optional<int>(3));
        QVERIFY(payment->foundBanks().isEmpty());
        QVERIFY(payment->foundBeneficiaries().isEmpty());
    }

    void printedLines()
    {
        const QString name = localizedMiscString(QStringLiteral("opticalBeneficiaryNameForPrint"));
        auto vp = Entry::create<PaymentOpticalVP>();
        vp->setAmount(Decimal::fromString(QStringLiteral("12.5")));
        const QList<QStringList> vpLines{line("", name, KindPrinting::post(), "", "12.50")};
        QCOMPARE(vp->oneLineForPrinting(), vpLines);
        QCOMPARE(vp->severalLinesForPrinting(), vpLines);
        auto bb = Entry::create<PaymentOpticalBB>();
        QCOMPARE(bb->oneLineForPrinting(), (QList<QStringList>{line("", name, "", "", "0.00")}));
        bb->setBankName(QStringLiteral("Bank"));
        QCOMPARE(bb->severalLinesForPrinting(), (QList<QStringList>{line("", name, "Bank", "", "0.00")}));
        // The VAT block and the base optical kind print as the base record: nothing.
        QVERIFY(bb->severalLinesForPrintingForVAT().isEmpty());
        QVERIFY(Entry::create<PaymentOptical>()->oneLineForPrinting().isEmpty());
    }
    void codingLineTypes_data()
    {
        QTest::addColumn<QString>("codingLine");
        QTest::addColumn<int>("type");
        QTest::newRow("red slip account") << "300386573>" << 7;
        QTest::newRow("red slip, wrong check digit") << "300386574>" << 0;
        QTest::newRow("orange, amount and 27 digits")
            << "0100003949753>120000000000234478943216899+ 010001628>" << 5;
        QTest::newRow("orange, 27 digits without amount")
            << "042>210000000003139471430009017+ 010001628>" << 6;
        QTest::newRow("orange, 16 digits") << "042>1234567890123456+ 010001628>" << 4;
        QTest::newRow("orange, 16 digits, wrong check digit") << "042>1234567890123457+ 010001628>" << 0;
        QTest::newRow("36 digits") << QString(36, QLatin1Char('1')) << 8;
        QTest::newRow("38 digits") << QString(38, QLatin1Char('2')) << 3;
        QTest::newRow("no digits") << "Invoice" << 0;
        QTest::newRow("null") << QString() << 0;
    }
    void codingLineTypes()
    {
        QFETCH(QString, codingLine);
        QFETCH(int, type);
        QCOMPARE(ZVNOpticalReader::isCodingLine(codingLine), type);
    }

    void opticalKindByTypeAndBank_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("firstBeneficiary");
        QTest::addColumn<bool>("bankEntry");
        QTest::addColumn<QString>("kind");
        QTest::newRow("nothing read") << 0 << QString() << true << QString();
        QTest::newRow("bank slip") << 8 << QString() << false << "PaymentOpticalVB";
        QTest::newRow("red, nothing found") << 7 << QString() << false << "PaymentOpticalVP";
        QTest::newRow("red, postal beneficiary") << 7 << "PaymentVP" << false << "PaymentOpticalVP";
        QTest::newRow("red, bank entry") << 7 << "PaymentVP" << true << "PaymentOpticalVB";
        QTest::newRow("red, bank beneficiary") << 7 << "PaymentBB" << false << "PaymentOpticalVB";
        QTest::newRow("orange, postal beneficiary") << 5 << "PaymentBP" << false << "PaymentOpticalBP";
        QTest::newRow("orange, bank entry") << 3 << QString() << true << "PaymentOpticalBB";
    }
    void opticalKindByTypeAndBank()
    {
        QFETCH(int, type);
        QFETCH(QString, firstBeneficiary);
        QFETCH(bool, bankEntry);
        QFETCH(QString, kind);
        PaymentList beneficiaries;
        if (!firstBeneficiary.isNull())
            beneficiaries.append(AllPayments::newPaymentOfClass(firstBeneficiary));
        QVariantList banks;
        if (bankEntry)
            banks.append(QVariantMap{{"clearing", "762"}});
        const auto payment = ZVNOpticalReader::paymentOptical(type, banks, beneficiaries);
        if (kind.isNull()) {
            QVERIFY(!payment);
            return;
        }
        QCOMPARE(payment->className(), kind);
        const auto optical = std::dynamic_pointer_cast<PaymentOptical>(payment);
        QCOMPARE(optical->codingLineType(), std::optional<int>(type));
        QCOMPARE(optical->foundBanks(), banks);
        QCOMPARE(optical->foundBeneficiaries(), beneficiaries);
        QCOMPARE(payment->status(), std::optional<int>(3));
    }
};

ZV_TEST_CLASS(TestOpticalKinds)
#include "tst_OpticalKinds.moc"
