#include "QRBillTestSupport.h"
#include "TestMain.h"
#include "foundation/Localization.h"
#include "model/kinds/PaymentQR.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace qrbilltest;

namespace {

std::shared_ptr<PaymentQR> parsedBill(const QStringList& lines)
{
    auto payment = PaymentQR::initWithQrImage(QImage(), joined(lines));
    payment->parse();
    return payment;
}

QString misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

QString highlighted(const QRBillText& text)
{
    QString out;
    for (const QRBillText::Run& run : text.runs()) {
        if (run.style == QRBillText::Style::Highlighted)
            out += run.text;
    }
    return out;
}

} // namespace

class QRBillTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void receiptOfACompleteBill()
    {
        auto payment = parsedBill(qrrLines());
        const QRBillText receipt = payment->attributedBeneficiaryIbanRefAndFinalBeneficiary();
        QVERIFY(!receipt.hasHighlightedText());
        const QString text = receipt.string();
        QVERIFY(text.startsWith(misc("qrLabelBeneficiary") +
                                QStringLiteral("\nRobert Schneider AG\nRue du Lac 1268\n2501 Biel")));
        QVERIFY(text.contains(QStringLiteral("CH44 3199 9123 0008 8901 2")));
        QVERIFY(text.contains(misc("qrLabelReference")));
        QVERIFY(!text.contains(misc("qrLabelFinalBeneficiary")));
        QVERIFY(!payment->hasFaultyQRCode());
    }

    void missingDataIsHighlighted_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("faulty");
        QTest::newRow("no creditor name") << 5 << QString() << true;
        QTest::newRow("structured address without postal code") << 8 << QString() << false;
        QTest::newRow("QR-IBAN without reference") << 28 << QString() << true;
    }
    void missingDataIsHighlighted()
    {
        QFETCH(int, line);
        QFETCH(QString, value);
        QFETCH(bool, faulty);
        QStringList lines = qrrLines();
        lines[line] = value;
        auto payment = parsedBill(lines);
        QCOMPARE(payment->parseErrorCode(), 0);
        const QRBillText receipt = payment->attributedBeneficiaryIbanRefAndFinalBeneficiary();
        QVERIFY(highlighted(receipt).contains(misc("qrError")));
        QCOMPARE(payment->hasFaultyQRCode(), faulty);
    }

    void combinedAddressWithoutSecondLineIsFaulty()
    {
        auto payment = Entry::create<PaymentQR>();
        payment->setBenName(QStringLiteral("Muster AG"));
        payment->setBenAccount(QStringLiteral("CH3709000000304442225"));
        payment->setAdrTp(QStringLiteral("K"));
        payment->setBenAdrLine1(QStringLiteral("Hauptstrasse 1"));
        QVERIFY(payment->hasFaultyQRCode());
        QVERIFY(highlighted(payment->attributedBeneficiaryIbanRefAndFinalBeneficiary())
                    .contains(QLatin1String("Hauptstrasse 1")));
        // An IBAN without reference has no reference block at all.
        QVERIFY(!payment->attributedBeneficiaryIbanRefAndFinalBeneficiary().string().contains(
            misc("qrLabelReference")));
    }

    void receiptIsCachedUntilPasted()
    {
        auto payment = parsedBill(qrrLines());
        const QRBillText first = payment->attributedBeneficiaryIbanRefAndFinalBeneficiary();
        payment->setBenName(QStringLiteral("Other"));
        QCOMPARE(payment->attributedBeneficiaryIbanRefAndFinalBeneficiary(), first);
        payment->resetPastedPayment();
        QVERIFY(payment->attributedBeneficiaryIbanRefAndFinalBeneficiaryFlattened() == std::nullopt);
        QVERIFY(payment->attributedBeneficiaryIbanRefAndFinalBeneficiary().string().contains(
            QLatin1String("Other")));
    }

    void debtorAndBillInformation()
    {
        QStringList lines = qrrLines();
        lines << QStringLiteral("//S1/10/4711/11/240315/30/106017086/32/8.1/40/2:10;0:30");
        auto payment = parsedBill(lines);
        const QString text = payment->attributedDebtorAndInfos().string();
        QVERIFY(text.startsWith(
            misc("qrLabelDeptor") +
            QStringLiteral("\nPia-Maria Rutschmann-Schnyder\nGrosse Marktgasse 28\n9400 Rorschach\n")));
        QVERIFY(text.contains(misc("qrLabelAdditionalInfos")));
        QVERIFY(text.contains(QStringLiteral("Order of 15 June 2024\n")));
        QVERIFY(text.contains(misc("swicoLabel10").replace(QLatin1String("%@"), QLatin1String("4711"))));
        QVERIFY(
            text.contains(misc("swicoLabel11").replace(QLatin1String("%@"), QLatin1String("15.03.2024"))));
        QVERIFY(text.contains(misc("qrLabelVAT")));
        QVERIFY(text.contains(misc("swicoLabel32a").replace(QLatin1String("%@"), QLatin1String("8.1"))));
        // The net term first, then the discount.
        const QString net = misc("swicoLabel40a").replace(QLatin1String("%@"), QLatin1String("30"));
        QString discount = misc("swicoLabel40b");
        discount.replace(discount.indexOf(QLatin1String("%@")), 2, QStringLiteral("2"));
        discount.replace(discount.indexOf(QLatin1String("%@")), 2, QStringLiteral("10"));
        QVERIFY(text.contains(net + QLatin1Char('\n') + discount));
        QCOMPARE(payment->dateDueString(), QStringLiteral("14.04.2024"));
        QVERIFY(payment->attributedDateDue().string().contains(QLatin1String("14.04.2024")));
        QCOMPARE(payment->flattenedSwico40(*payment->swico40()).count(QLatin1String(", ")), 1);
    }

    void vatLinesAndOneLineTexts()
    {
        PaymentQR::SwicoRates two{{8.1f, 1000.0f}, {2.6f, 51.8f}};
        const QString flat = PaymentQR::flattenedSwico32(two);
        QVERIFY(flat.contains(QLatin1String("1000.00")));
        QVERIFY(flat.contains(QLatin1String("51.80")));
        QVERIFY(flat.contains(QLatin1String(" | ")));
        QCOMPARE(PaymentQR::flattenedSwico32(PaymentQR::SwicoRates{{8.1f, std::nullopt}}), QString(""));
        QVERIFY(PaymentQR::flattenedSwico32({}).isNull());
        QVERIFY(PaymentQR::flattenedSwico40({}).isNull());

        auto payment = Entry::create<PaymentQR>();
        payment->setSwicoVersion(QStringLiteral("S1"));
        payment->setSwico32(two);
        const QString swico = payment->parsedSwico()->string();
        QCOMPARE(swico.count(QLatin1Char('\n')), 2); // label line, then two rate lines
        QVERIFY(payment->hasVatInfos());
        QCOMPARE(payment->vat(), QStringLiteral("8.1"));
    }

    void noDueDate()
    {
        auto payment = parsedBill(qrrLines());
        QVERIFY(payment->attributedDateDue().isEmpty());
        QCOMPARE(payment->dateDueString(), QStringLiteral(""));
        QVERIFY(!payment->parsedSwico());
    }

    void textsInEveryLanguage()
    {
        const QStringList keys{QStringLiteral("qrLabelBeneficiary"), QStringLiteral("qrError"),
                               QStringLiteral("swicoLabel31a"), QStringLiteral("swicoLabel40b")};
        for (const QString& language :
             {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("it")}) {
            for (const QString& table :
                 {QStringLiteral("LocalizedMiscs"), QStringLiteral("LocalizedErrorString")}) {
                QFile file(
                    QStringLiteral(ZV_SOURCE_DIR "/resources/strings/%1.%2.json").arg(table, language));
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
                if (table == QLatin1String("LocalizedMiscs")) {
                    for (const QString& key : keys)
                        QVERIFY2(!object.value(key).toString().isEmpty(), qPrintable(language + key));
                } else {
                    for (int code = 1; code <= 29; ++code)
                        QVERIFY(!object.value(QStringLiteral("QRParsingError-%1").arg(code))
                                     .toString()
                                     .isEmpty());
                }
            }
        }
    }
};

ZV_TEST_CLASS(QRBillTextsTest)
#include "tst_QRBillTexts.moc"
