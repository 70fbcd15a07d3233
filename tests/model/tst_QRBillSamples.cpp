// Published QR-bill codes, each beside the exact text it holds: every image is decoded and read, the values
// are checked against the text line by line, and the writer's text for the same values reads back equal.
#include "TestMain.h"
#include "model/kinds/PaymentQR.h"
#include "model/QRBillPayload.h"
#include "model/QRBillPayloadWriter.h"
#include "platform/Barcode.h"

#include <QDir>
#include <QTest>

namespace {

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString lineAt(const QStringList& lines, int index)
{
    return index < lines.size() ? lines.at(index).trimmed() : QString();
}

} // namespace

class QRBillSamplesTest : public QObject
{
    Q_OBJECT

private slots:
    void everySampleImage_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("payload");
        const QString dir = zvtest::sharedDataPath(QStringLiteral("data/samples/qrbill/sprain_qrcodes"));
        if (dir.isNull())
            QSKIP("shared reference data not found: ../shared/data/samples/qrbill/sprain_qrcodes");
        for (const QString& png : QDir(dir).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
            const QString txt =
                dir + QLatin1Char('/') + QString(png).replace(QLatin1String(".png"), QLatin1String(".txt"));
            if (QFile::exists(txt))
                QTest::newRow(qPrintable(png)) << dir + QLatin1Char('/') + png << txt;
        }
    }
    void everySampleImage()
    {
        ZV_REQUIRE_SHARED(dir, "data/samples/qrbill/sprain_qrcodes");
        QFETCH(QString, image);
        QFETCH(QString, payload);
        const QString expected = readText(payload);
        const QList<Barcode> codes = Barcode::findQrCodes(QImage(image));
        QCOMPARE(codes.size(), 1);
        QCOMPARE(codes.first().text(), expected);
        QVERIFY(PaymentQR::isSwissQR(codes.first().text()));

        auto payment = PaymentQR::initWithQrImage(QImage(image), codes.first().text());
        QVERIFY2(payment->parse(), qPrintable(QRBillPayload::errorDescription(payment->parseErrorCode())));
        const QStringList l = expected.split(QLatin1Char('\n'));
        QCOMPARE(payment->benAccount(), lineAt(l, 3));
        QCOMPARE(payment->adrTp(), lineAt(l, 4));
        QCOMPARE(payment->benName(), lineAt(l, 5));
        if (lineAt(l, 4) == QLatin1String("S")) {
            QCOMPARE(payment->benAdress(), lineAt(l, 6));
            QCOMPARE(payment->benStreetNumber(), lineAt(l, 7));
            QCOMPARE(payment->benZip(), lineAt(l, 8));
            QCOMPARE(payment->benCity(), lineAt(l, 9));
        } else {
            QCOMPARE(payment->benAdrLine1(), lineAt(l, 6));
            QCOMPARE(payment->benAdrLine2(), lineAt(l, 7));
        }
        QCOMPARE(payment->benCountryISO(), lineAt(l, 10));
        if (lineAt(l, 18).isEmpty())
            QVERIFY(!payment->amount());
        else
            QCOMPARE(payment->amount(), Decimal::fromString(lineAt(l, 18)));
        QCOMPARE(payment->currency(), lineAt(l, 19));
        if (!lineAt(l, 20).isEmpty()) {
            QCOMPARE(payment->debtorName(), lineAt(l, 21));
            QCOMPARE(payment->debtorCountryISO(), lineAt(l, 26));
            if (lineAt(l, 20) == QLatin1String("S"))
                QCOMPARE(payment->debtorCity(), lineAt(l, 25));
            else
                QCOMPARE(payment->deptorAdrLine1(), lineAt(l, 22));
        } else {
            QVERIFY(payment->debtorName().isNull());
        }
        QCOMPARE(payment->parsedQrType(), lineAt(l, 27));
        QCOMPARE(payment->benReference(), lineAt(l, 28));
        QCOMPARE(payment->unstructuredCommunicationsQR(),
                 lineAt(l, 29).isEmpty() ? QString() : lineAt(l, 29));
        QCOMPARE(payment->additionalInfosQr(), lineAt(l, 31).isEmpty() ? QString() : lineAt(l, 31));
        QCOMPARE(payment->alternateProcedureQr1(), lineAt(l, 32).isEmpty() ? QString() : lineAt(l, 32));
        QCOMPARE(payment->alternateProcedureQr2(), lineAt(l, 33).isEmpty() ? QString() : lineAt(l, 33));
        const int expectedType =
            lineAt(l, 27) == QLatin1String("QRR") ? 2 : (lineAt(l, 27) == QLatin1String("SCOR") ? 1 : 0);
        QCOMPARE(payment->qrType(), expectedType);

        // The writer, given the same values, makes a text that reads back equal (its creditor address is
        // always structured, so only structured creditors are compared).
        if (lineAt(l, 4) != QLatin1String("S"))
            return;
        const QString reference = expectedType == 2
                                      ? payment->benReference()
                                      : (expectedType == 1 ? payment->benReference().mid(4) : QString());
        auto info = ZVNQRSlipInfo::
            qrSlipInfoWithCdtrFirstNameAndNameCdtrIBANCdtrReferenceCdtrCommunicationsCdtrStreetCdtrStreetNumberCdtrZipCdtrCityCdtrCountryISOAmountCurrencyPrintedOnPunchedPaperWantsAddressPrintedIsGenericAdditionalInfo(
                payment->benName(), payment->benAccount(), reference, payment->unstructuredCommunicationsQR(),
                payment->benAdress(), payment->benStreetNumber(), payment->benZip(), payment->benCity(),
                payment->benCountryISO(), lineAt(l, 18).isEmpty() ? QString() : lineAt(l, 18),
                payment->currency(), false, false, false, QString());
        QVERIFY(info);
        info->swico = payment->additionalInfosQr();
        const QString written = info->qrStringGetError();
        QVERIFY(!written.isNull());
        auto again = PaymentQR::initWithQrImage(QImage(), written);
        QVERIFY(again->parse());
        QCOMPARE(again->benAccount(), payment->benAccount());
        QCOMPARE(again->parsedQrType(), payment->parsedQrType());
        QCOMPARE(again->benReference(), payment->benReference());
        QCOMPARE(again->amount(), payment->amount());
        QCOMPARE(again->currency(), payment->currency());
        QCOMPARE(again->benZip(), payment->benZip());
        QCOMPARE(again->additionalInfosQr(), payment->additionalInfosQr());
        QCOMPARE(again->swico10(), payment->swico10());
        // Names and towns pass the SWIFT filter: equal where they already were in its character set.
        if (ZVNQRSlipInfo::swiftFilteredString(payment->benName()) == payment->benName())
            QCOMPARE(again->benName(), payment->benName());

        // And the code drawn for the written text decodes to that text.
        const QImage drawn = Barcode::makeQrImage(written, 4);
        const QList<Barcode> redecoded = Barcode::findQrCodes(drawn);
        QCOMPARE(redecoded.size(), 1);
        QCOMPARE(redecoded.first().text(), written);
    }

    // Bill information of the published PDF samples' texts, read as the Swico syntax defines it.
    void swicoOfThePublishedTexts()
    {
        ZV_REQUIRE_SHARED(dir, "data/samples/qrbill/payloads");
        const QString text = readText(dir + QStringLiteral("/manuelbl_a4bill_ex1.pdf.page1.txt"));
        auto payment = PaymentQR::initWithQrImage(QImage(), text);
        QVERIFY(payment->parse());
        QCOMPARE(payment->swicoVersion(), QStringLiteral("S1"));
        QCOMPARE(payment->amount(), Decimal::fromString(QStringLiteral("123949.75")));
        QCOMPARE(payment->alternateProcedureQr1(), QStringLiteral("UV;UltraPay005;12345"));
        QCOMPARE(payment->swico30(), QStringLiteral("CH106017086"));
        for (const QString& name : QDir(dir).entryList({QStringLiteral("*.txt")})) {
            auto each = PaymentQR::initWithQrImage(QImage(), readText(dir + QLatin1Char('/') + name));
            QVERIFY2(each->parse(),
                     qPrintable(name + QLatin1Char(' ') + QString::number(each->parseErrorCode())));
        }
    }
};

ZV_TEST_CLASS(QRBillSamplesTest)
#include "tst_QRBillSamples.moc"
