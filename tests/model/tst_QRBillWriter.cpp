#include "TestMain.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/kinds/PaymentQR.h"
#include "model/QRBillPayloadWriter.h"

#include <QDir>
#include <QTest>

namespace {

std::unique_ptr<ZVNQRSlipInfo> slip(const QString& iban, const QString& reference,
                                    const QString& name = QStringLiteral("Robert Schneider AG"))
{
    return ZVNQRSlipInfo::
        qrSlipInfoWithCdtrFirstNameAndNameCdtrIBANCdtrReferenceCdtrCommunicationsCdtrStreetCdtrStreetNumberCdtrZipCdtrCityCdtrCountryISOAmountCurrencyPrintedOnPunchedPaperWantsAddressPrintedIsGenericAdditionalInfo(
            name, iban, reference, QStringLiteral("Invoice 4711"), QStringLiteral("Rue du Lac"),
            QStringLiteral("1268"), QStringLiteral("2501"), QStringLiteral("Biel"), QStringLiteral("ch"),
            QStringLiteral("199.95"), QStringLiteral("chf"), false, false, false, QString());
}

const QString qrIban = QStringLiteral("CH44 3199 9123 0008 8901 2");
const QString iban = QStringLiteral("CH3709000000304442225");
const QString qrReference = QStringLiteral("210000000003139471430009017");

} // namespace

class QRBillWriterTest : public QObject
{
    Q_OBJECT

private slots:
    void writesTheLineFrame()
    {
        auto info = slip(qrIban, qrReference);
        QVERIFY(info);
        QVERIFY(info->isQRIban);
        ZVNError error;
        const QString text = info->qrStringGetError(&error);
        QVERIFY(error.isNull());
        const QStringList lines = text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 31);
        QCOMPARE(lines.at(0), QStringLiteral("SPC"));
        QCOMPARE(lines.at(1), QStringLiteral("0200"));
        QCOMPARE(lines.at(3), QStringLiteral("CH4431999123000889012"));
        QCOMPARE(lines.at(4), QStringLiteral("S"));
        QCOMPARE(lines.at(10), QStringLiteral("CH"));
        QCOMPARE(lines.at(19), QStringLiteral("CHF"));
        QCOMPARE(lines.at(20), QString());
        QCOMPARE(lines.at(27), QStringLiteral("QRR"));
        QCOMPARE(lines.at(28), qrReference);
        QCOMPARE(lines.last(), QStringLiteral("EPD"));
        QVERIFY(!text.endsWith(QLatin1Char('\n')));
    }

    void formsTheCreditorReference_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("expected"); // null: refused
        QTest::newRow("example of ISO 11649")
            << QStringLiteral("5390 0754 7034") << QStringLiteral("RF18539007547034");
        QTest::newRow("letters, spaces, dashes")
            << QStringLiteral("inv-2024 abc")
            << ZVNQRSlipInfo::scorForReference(QStringLiteral("INV2024ABC"));
        QTest::newRow("21 characters") << QString(21, QLatin1Char('7'))
                                       << ZVNQRSlipInfo::scorForReference(QString(21, QLatin1Char('7')));
        QTest::newRow("22 characters") << QString(22, QLatin1Char('7')) << QString();
        QTest::newRow("nothing left after filtering") << QStringLiteral("--") << QString();
    }
    void formsTheCreditorReference()
    {
        QFETCH(QString, reference);
        QFETCH(QString, expected);
        QCOMPARE(ZVNQRSlipInfo::scorForReference(reference), expected);
        if (!expected.isNull()) {
            QVERIFY(expected.startsWith(QLatin1String("RF")));
            // A valid creditor reference: the check digits make the whole text 1 modulo 97.
            QString digits;
            for (QChar c : expected.mid(4) + expected.left(4))
                digits += ZVNQRSlipInfo::numberForLetter(c);
            QCOMPARE(ZVNQRSlipInfo::mod97WithString(digits), qint64(1));
        }
    }

    void refusesWhatWouldBreakTheBill_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("debtorCity");
        QTest::addColumn<QString>("houseNumber");
        QTest::addColumn<QString>("message");
        QTest::newRow("QR-IBAN without reference")
            << qrIban << QString() << QStringLiteral("Bern") << QStringLiteral("1")
            << QStringLiteral("QR reference (QRR) is missing");
        QTest::newRow("IBAN with empty reference")
            << iban << QStringLiteral("") << QStringLiteral("Bern") << QStringLiteral("1")
            << QStringLiteral("QR reference (SCOR) is missing");
        QTest::newRow("reference too long")
            << iban << QString(22, QLatin1Char('1')) << QStringLiteral("Bern") << QStringLiteral("1")
            << QStringLiteral("QR reference (SCOR) is missing");
        QTest::newRow("debtor without town") << iban << QString() << QString() << QStringLiteral("1")
                                             << QStringLiteral("Structured address elements are missing");
        QTest::newRow("line break in house number")
            << iban << QString() << QStringLiteral("Bern") << QStringLiteral("12\n3")
            << QStringLiteral("EPD index is wrong");
    }
    void refusesWhatWouldBreakTheBill()
    {
        QFETCH(QString, account);
        QFETCH(QString, reference);
        QFETCH(QString, debtorCity);
        QFETCH(QString, houseNumber);
        QFETCH(QString, message);
        auto info = slip(account, reference);
        QVERIFY(info);
        info->cdtrStreetNumber = houseNumber;
        info->dbtrFirstNameAndName = QStringLiteral("Pia Rutschmann");
        info->dbtrStreet = QStringLiteral("Marktgasse");
        info->dbtrStreetNumber = QStringLiteral("28");
        info->dbtrZip = QStringLiteral("9400");
        info->dbtrCity = debtorCity;
        info->dbtrCountryISO = QStringLiteral("CH");
        ZVNError error;
        QVERIFY(info->qrStringGetError(&error).isNull());
        QCOMPARE(error.domain(), QStringLiteral("QRSlipErrorDomain"));
        QCOMPARE(error.code(), qint64(1));
        QCOMPARE(error.localizedDescription(), message);
        QVERIFY(info->qrStringGetError(nullptr).isNull());
    }

    // A text that failed is never left on the desktop (it holds names and accounts); the error log gets a
    // note naming the field, without any of the values.
    void brokenFrameIsLoggedWithoutAccountData()
    {
        const QString desktopFile = desktopPathForFileName(QStringLiteral("EPDIndexInStringIsCorrect.txt"));
        QFile::remove(desktopFile);
        auto info = slip(iban, QString());
        info->cdtrZip = QStringLiteral("25\n01");
        auto& log = ZVNErrorsReporting::sharedErrorsReporting();
        log.clear();
        QVERIFY(info->qrStringGetError().isNull());
        QVERIFY(!QFile::exists(desktopFile));
        const QString logged = log.allReportsForHelpDesk();
        QVERIFY2(logged.contains(QLatin1String("cdtrZip")), qPrintable(logged));
        QVERIFY(!logged.contains(QLatin1String("0900")));
        QVERIFY(!logged.contains(QLatin1String("Schneider")));

        info->cdtrZip = QStringLiteral("2501");
        info->swico = QStringLiteral("//S1/10/1\n/11/240101");
        QVERIFY(info->qrStringGetError().isNull()); // after the trailer, but still a broken line
    }

    void classOperationRefusesIncompleteCreditors()
    {
        QVERIFY(!slip(QStringLiteral("DE89370400440532013000"), QString()));
        QVERIFY(!slip(iban, QString(), QString()));
        QVERIFY(slip(QStringLiteral("LI21088100002324013AA"), QString()));
    }

    void filtersNamesAndWritesBillInformation()
    {
        auto info = slip(iban, QString(), QStringLiteral("Zürich Früchte & Söhne"));
        info->isGeneric = true;
        info->dbtrFirstNameAndName = QStringLiteral("Someone");
        info->swicoVATEndDate31 = QStringLiteral("240331");
        const QStringList lines = info->qrStringGetError().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 32);
        QVERIFY(!lines.at(5).contains(QLatin1Char('&')));
        QVERIFY(!lines.at(5).contains(QChar(0xFC)));
        QCOMPARE(lines.at(20), QString()); // generic: no debtor
        QCOMPARE(lines.at(27), QStringLiteral("NON"));
        QCOMPARE(lines.at(31), QStringLiteral("//S1"));

        info->swicoVATEndDate31.clear();
        info->swicoBillNumber10 = QStringLiteral("10201409");
        info->swicoBillDate11 = QStringLiteral("240315");
        info->swicoVATStartDate31 = QStringLiteral("240101");
        info->swicoVATEndDate31 = QStringLiteral("240331");
        info->swicoConditions40 = QStringLiteral("2:10;0:30");
        QCOMPARE(info->swicoString(),
                 QStringLiteral("//S1/10/10201409/11/240315/31/240101240331/40/2:10;0:30"));
    }

    // The written text reads back into the same values.
    void readsBackEqual_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("type");
        QTest::newRow("QRR") << qrIban << qrReference << QStringLiteral("QRR");
        QTest::newRow("SCOR") << iban << QStringLiteral("5390 0754 7034") << QStringLiteral("SCOR");
        QTest::newRow("NON") << iban << QString() << QStringLiteral("NON");
    }
    void readsBackEqual()
    {
        QFETCH(QString, account);
        QFETCH(QString, reference);
        QFETCH(QString, type);
        auto info = slip(account, reference);
        info->dbtrFirstNameAndName = QStringLiteral("Pia Rutschmann");
        info->dbtrStreet = QStringLiteral("Marktgasse");
        info->dbtrStreetNumber = QStringLiteral("28");
        info->dbtrZip = QStringLiteral("9400");
        info->dbtrCity = QStringLiteral("Rorschach");
        info->dbtrCountryISO = QStringLiteral("CH");
        info->swicoBillDate11 = QStringLiteral("240315");
        info->swicoConditions40 = QStringLiteral("0:30");
        auto payment = PaymentQR::initWithQrImage(QImage(), info->qrStringGetError());
        QVERIFY(payment->parse());
        QCOMPARE(payment->benAccount(), account.remove(QLatin1Char(' ')));
        QCOMPARE(payment->parsedQrType(), type);
        QCOMPARE(payment->benReference(), type == QLatin1String("SCOR")
                                              ? info->scor()
                                              : (reference.isNull() ? QStringLiteral("") : reference));
        QCOMPARE(payment->amount(), Decimal::fromString(QStringLiteral("199.95")));
        QCOMPARE(payment->currency(), QStringLiteral("CHF"));
        QCOMPARE(payment->benName(), QStringLiteral("Robert Schneider AG"));
        QCOMPARE(payment->benAdress(), QStringLiteral("Rue du Lac"));
        QCOMPARE(payment->benStreetNumber(), QStringLiteral("1268"));
        QCOMPARE(payment->benZip(), QStringLiteral("2501"));
        QCOMPARE(payment->benCity(), QStringLiteral("Biel"));
        QCOMPARE(payment->benCountryISO(), QStringLiteral("CH"));
        QCOMPARE(payment->unstructuredCommunicationsQR(), QStringLiteral("Invoice 4711"));
        QCOMPARE(payment->debtorCity(), QStringLiteral("Rorschach"));
        QCOMPARE(payment->dateDue().date(), QDate(2024, 4, 14));
    }
};

ZV_TEST_CLASS(QRBillWriterTest)
#include "tst_QRBillWriter.moc"
