#include "QRBillTestSupport.h"
#include "TestMain.h"
#include "model/AllPayments.h"
#include "model/PaymentStatus.h"
#include "model/kinds/PaymentOpticalQR.h"
#include "model/kinds/PaymentQRMANUAL.h"

#include <QBuffer>
#include <QTest>
#include <algorithm>

using namespace qrbilltest;

namespace {

std::shared_ptr<PaymentQR> parsed(const QStringList& lines)
{
    auto payment = PaymentQR::initWithQrImage(QImage(), joined(lines));
    payment->parse();
    return payment;
}

QString xml(const std::optional<XmlElement>& element)
{
    return element ? QString::fromUtf8(element->toXml(XmlElement::Output::Fragment)) : QString();
}

std::shared_ptr<PaymentQR> roundTrip(const PaymentQR& payment)
{
    QString error;
    const QByteArray data = payment.archivedData(&error);
    auto copy = std::dynamic_pointer_cast<PaymentQR>(
        Entry::entryWithArchivedData(data, AllPayments::archiveClassSet(), &error));
    if (!copy)
        qWarning() << error;
    return copy;
}

} // namespace

class PaymentQRTest : public QObject
{
    Q_OBJECT

private slots:
    void qrTypeAndRequestedFields_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("manualType");
        QTest::addColumn<QString>("referenceField");
        QTest::newRow("QR-IBAN") << QStringLiteral("CH4431999123000889012") << QStringLiteral("1") << 2 << 2
                                 << QStringLiteral("benReferenceQr");
        QTest::newRow("IBAN with reference")
            << QStringLiteral("CH3709000000304442225") << QStringLiteral("RF18539007547034") << 1 << 1
            << QStringLiteral("benReference");
        QTest::newRow("IBAN without reference")
            << QStringLiteral("CH3709000000304442225") << QString() << 0 << 0 << QString();
        QTest::newRow("German IBAN") << QStringLiteral("DE89370400440532013000") << QString() << 3 << 0
                                     << QString();
        QTest::newRow("no account") << QString() << QString() << 3 << 3 << QString();
    }
    void qrTypeAndRequestedFields()
    {
        QFETCH(QString, account);
        QFETCH(QString, reference);
        QFETCH(int, type);
        QFETCH(int, manualType);
        QFETCH(QString, referenceField);
        auto payment = Entry::create<PaymentQR>();
        payment->setBenAccount(account);
        payment->setBenReference(reference);
        QCOMPARE(payment->qrType(), type);
        QCOMPARE(payment->valueForKey(QStringLiteral("qrType")).toInt(), type);
        if (!referenceField.isEmpty())
            QVERIFY(payment->requestedFields().contains(referenceField));
        else
            QVERIFY(!payment->requestedFields().contains(QStringLiteral("benReference")));
        auto manual = Entry::create<PaymentQRMANUAL>();
        manual->setBenAccount(account);
        manual->setBenReference(reference);
        QCOMPARE(manual->qrType(), manualType);
        payment->setValueForKey(QStringLiteral("qrType"), 1); // computed: writing it changes nothing
        QCOMPARE(payment->qrType(), type);
    }

    void remittanceOfTheThreeReferenceTypes()
    {
        QStringList lines = qrrLines();
        lines[28] = QStringLiteral("10000000003139471430009017"); // 26 digits
        auto payment = parsed(lines);
        QCOMPARE(payment->parseErrorCode(), 0);
        QCOMPARE(payment->isoFilteredReference(), QStringLiteral("010000000003139471430009017"));
        QString remittance = xml(payment->rmtInf());
        QVERIFY(remittance.contains(QLatin1String("<Prtry>QRR</Prtry>")));
        QVERIFY(remittance.contains(QLatin1String("<AddtlRmtInf>Order of 15 June 2024</AddtlRmtInf>")));
        QVERIFY(!payment->cdtrAgt());
        QCOMPARE(payment->pain01FormattedBenAccount(), QStringLiteral("CH4431999123000889012"));

        payment = parsed(scorLines());
        remittance = xml(payment->rmtInf());
        QVERIFY(remittance.contains(QLatin1String("<Cd>SCOR</Cd>")));
        QVERIFY(remittance.contains(QLatin1String("<Ref>RF18539007547034</Ref>")));

        lines = scorLines();
        lines[27] = QStringLiteral("NON");
        lines[28] = QString();
        lines[29] = QString();
        payment = parsed(lines);
        QCOMPARE(payment->qrType(), 0);
        remittance = xml(payment->rmtInf());
        QVERIFY(!remittance.contains(QLatin1String("Strd")));
        QVERIFY(!remittance.contains(QLatin1String("Ustrd")));
        payment->setBenCommunications(QStringLiteral("my note"));
        QVERIFY(xml(payment->rmtInf()).contains(QLatin1String("<Ustrd>my note</Ustrd>")));
    }

    void messageIsCutTo137Characters()
    {
        auto payment = Entry::create<PaymentQR>();
        payment->setUnstructuredCommunicationsQR(QString(100, QLatin1Char('q')));
        payment->setBenCommunications(QString(60, QLatin1Char('u')));
        const QString message = payment->qrCommunications();
        QCOMPARE(message.size(), 137);
        QCOMPARE(message, QString(100, QLatin1Char('q')) + QLatin1Char(' ') + QString(36, QLatin1Char('u')));
        QVERIFY(Entry::create<PaymentQR>()->qrCommunications().isNull());
    }

    void combinedAddressGivesAddressLines()
    {
        QStringList lines = scorLines();
        setCombinedAddress(lines, kCreditor, QStringLiteral("Rue du Lac 1268"), QStringLiteral("2501 Biel"));
        auto payment = parsed(lines);
        const QString address = xml(payment->benPstlAdr());
        QCOMPARE(address.count(QLatin1String("<AdrLine>")), 2);
        QVERIFY(!address.contains(QLatin1String("Ctry")));

        lines = scorLines();
        lines[9] = QString();
        lines[8] = QStringLiteral("9999");
        payment = parsed(lines);
        QVERIFY(!payment->benPstlAdr());
    }

    // The faulty-code status follows from the data at once, without the receipt ever being shown.
    void faultyCodeIsPartOfTheComputedStatus()
    {
        QStringList lines = qrrLines();
        lines[5] = QString();
        auto payment = parsed(lines);
        QCOMPARE(payment->parseErrorCode(), 0);
        QCOMPARE(payment->calculatedStatus(), int(PaymentStatus::QRCodeError));
        payment->updateStatus();
        QCOMPARE(payment->status(), std::optional<int>(PaymentStatus::QRCodeError));

        payment = parsed(qrrLines());
        QVERIFY(payment->calculatedStatus() != PaymentStatus::QRCodeError);
        payment->setBenReference(QString()); // a QR-IBAN without reference
        QCOMPARE(payment->calculatedStatus(), int(PaymentStatus::QRCodeError));

        auto manual = PaymentQRMANUAL::initWithQrImage(QImage(), joined(lines));
        manual->parse();
        QVERIFY(manual->calculatedStatus() != PaymentStatus::QRCodeError);
    }

    void archiveKeepsTheBillAndDropsTheImageOnceExported()
    {
        QStringList lines = qrrLines();
        lines << QStringLiteral("//S1/11/240315/32/8.1:1000;2.6:51.8/40/2:10;0:30");
        auto payment = PaymentQR::initWithQrImage(QImage(8, 8, QImage::Format_Grayscale8), joined(lines));
        QVERIFY(payment->parse());
        payment->attributedBeneficiaryIbanRefAndFinalBeneficiary();
        auto copy = roundTrip(*payment);
        QVERIFY(copy);
        QCOMPARE(copy->benReference(), payment->benReference());
        QCOMPARE(copy->parsedQrCode(), payment->parsedQrCode());
        QCOMPARE(copy->amount(), payment->amount());
        // A dictionary: the same rates, in whatever order the archive lists them.
        const auto byRate = [](PaymentQR::SwicoRates rates) {
            std::sort(rates.begin(), rates.end(),
                      [](const auto& a, const auto& b) { return a.rate < b.rate; });
            return rates;
        };
        QCOMPARE(byRate(*copy->swico32()), byRate(*payment->swico32()));
        QCOMPARE(*copy->swico40(), *payment->swico40());
        QCOMPARE(copy->swico32Flattened(), payment->swico32Flattened());
        QCOMPARE(copy->dateDue().date(), payment->dateDue().date());
        QCOMPARE(copy->attributedBeneficiaryIbanRefAndFinalBeneficiaryFlattened(),
                 payment->attributedBeneficiaryIbanRefAndFinalBeneficiaryFlattened());
        QCOMPARE(copy->qrCode().size(), QSize(8, 8));

        payment->setOrderDate(QDateTime::currentDateTime());
        copy = roundTrip(*payment);
        QVERIFY(copy->qrCode().isNull());
    }

    // The image is written as its PNG: the one read, byte for byte (it is not made anew at every save), or
    // the one made when the image was set. A new image is what the next save writes.
    void qrImageIsWrittenAsReadOrAsLastSet()
    {
        QImage scanned(8, 8, QImage::Format_Grayscale8);
        scanned.fill(40);
        QByteArray stored;
        {
            QBuffer buffer(&stored);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(scanned.save(&buffer, "PNG", 100)); // uncompressed: not what a save makes of it
        }
        const QString storedText = QString::fromLatin1(stored.toBase64());
        auto payment = PaymentQR::initWithQrImage(QImage(), joined(qrrLines()));
        QVERIFY(payment->parse());
        payment->setQrCodeValue(storedText);
        QCOMPARE(payment->qrCodeValue().toString(), storedText);
        QString error;
        const QByteArray first = payment->archivedData(&error);
        QCOMPARE(payment->archivedData(&error), first);
        auto copy = roundTrip(*payment);
        QVERIFY(copy);
        QCOMPARE(copy->qrCodeValue().toString(), storedText);
        QCOMPARE(copy->qrCode().convertToFormat(QImage::Format_Grayscale8), scanned);

        QImage rescanned(12, 12, QImage::Format_Grayscale8);
        rescanned.fill(200);
        copy->setQrCode(rescanned);
        const QByteArray second = copy->archivedData(&error);
        QVERIFY(second != first);
        QCOMPARE(copy->archivedData(&error), second);
        auto again = roundTrip(*copy);
        QVERIFY(again);
        QCOMPARE(again->qrCode().convertToFormat(QImage::Format_Grayscale8), rescanned);

        // By name, as a form or an import sets it; a text that holds no image leaves none.
        again->setValueForKey(QStringLiteral("qrCode"), QVariant::fromValue(scanned));
        QCOMPARE(roundTrip(*again)->qrCode().convertToFormat(QImage::Format_Grayscale8), scanned);
        again->setQrCodeValue(QStringLiteral("bm90IGEgcG5n"));
        QVERIFY(again->qrCode().isNull());
        QVERIFY(!again->qrCodeValue().isValid());
        QVERIFY(roundTrip(*again)->qrCode().isNull());
        again->setQrCode(rescanned);
        again->setQrCode(QImage());
        QVERIFY(!again->qrCodeValue().isValid());
    }

    void olderArchiveKeys()
    {
        auto payment = Entry::create<PaymentQR>();
        QVariantMap values = payment->archiveValues();
        values.insert(QStringLiteral("benAccount"), QStringLiteral("CH0000"));
        values.insert(QStringLiteral("benIban"), QStringLiteral("CH3709000000304442225"));
        values.insert(QStringLiteral("benIbanQr"), QStringLiteral("CH4431999123000889012"));
        values.insert(QStringLiteral("benReferenceQr"), QStringLiteral("210000000003139471430009017"));
        auto decoded = Entry::create<PaymentQR>();
        decoded->initWithArchiveValues(values);
        QCOMPARE(decoded->benAccount(), QStringLiteral("CH4431999123000889012"));
        QCOMPARE(decoded->benReference(), QStringLiteral("210000000003139471430009017"));
    }

    void manualFromRead()
    {
        QStringList lines = scorLines();
        setCombinedAddress(lines, kCreditor, QStringLiteral("Bahnhofstrasse 12a"),
                           QStringLiteral("8001 Zürich"));
        auto read = parsed(lines);
        read->setMemo(QStringLiteral("memo"));
        read->setQrCode(QImage(4, 4, QImage::Format_Grayscale8));
        auto manual = PaymentQRMANUAL::initWithPaymentQR(read);
        QVERIFY(manual);
        QCOMPARE(manual->benStreet(), QStringLiteral("Bahnhofstrasse"));
        QCOMPARE(manual->benStreetNumber(), QStringLiteral("12a"));
        QCOMPARE(manual->benZip(), QStringLiteral("8001"));
        QCOMPARE(manual->benCity(), QStringLiteral("Zürich"));
        QCOMPARE(manual->memo(), QStringLiteral("memo"));
        QVERIFY(manual->qrCode().isNull());
        QCOMPARE(PaymentQRMANUAL::initWithPaymentQR(manual), manual);
        QVERIFY(
            !PaymentQRMANUAL::initWithPaymentQR(AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"))));
    }

    void opticalWrapsTheReadPayment()
    {
        auto optical = PaymentOpticalQR::initWithQrCodeDecodedString(QImage(), joined(scorLines()));
        QVERIFY(optical->paymentQr());
        QCOMPARE(optical->amount(), Decimal::fromString(QStringLiteral("1949.75")));
        QCOMPARE(optical->iban(), QStringLiteral("CH3709000000304442225"));
        QCOMPARE(optical->benName(), QStringLiteral("Robert Schneider AG"));
        QCOMPARE(optical->mappedPayment(), std::static_pointer_cast<Payment>(optical->paymentQr()));
        QVERIFY(optical->requestedFields().isEmpty());
        QCOMPARE(optical->status(), std::optional<int>(3));

        QString error;
        auto copy = std::dynamic_pointer_cast<PaymentOpticalQR>(Entry::entryWithArchivedData(
            optical->archivedData(&error), AllPayments::archiveClassSet(), &error));
        QVERIFY2(copy, qPrintable(error));
        QVERIFY(copy->paymentQr());
        QCOMPARE(copy->paymentQr()->benReference(), QStringLiteral("RF18539007547034"));
    }

    void kindsAreListed()
    {
        for (const char* name : {"PaymentQR", "PaymentQRMANUAL", "PaymentOpticalQR"})
            QVERIFY(AllPayments::newPaymentOfClass(QString::fromLatin1(name)));
    }
};

ZV_TEST_CLASS(PaymentQRTest)
#include "tst_PaymentQR.moc"
