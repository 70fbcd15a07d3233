#include "QRBillTestSupport.h"
#include "TestMain.h"
#include "foundation/Localization.h"
#include "model/QRBillPayload.h"
#include "model/kinds/PaymentQR.h"

#include <QTest>

using namespace qrbilltest;

namespace {

std::shared_ptr<PaymentQR> read(const QString& text, bool* accepted = nullptr)
{
    auto payment = PaymentQR::initWithQrImage(QImage(), text);
    const bool ok = payment->parse();
    if (accepted)
        *accepted = ok;
    return payment;
}

QDateTime midnightOf(int year, int month, int dayOfMonth)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0));
}

} // namespace

class QRBillReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryLineOfAStructuredBill()
    {
        bool accepted = false;
        const auto payment = read(joined(qrrLines()), &accepted);
        QVERIFY(accepted);
        QCOMPARE(payment->parseErrorCode(), 0);
        QCOMPARE(payment->benAccount(), QStringLiteral("CH4431999123000889012"));
        QCOMPARE(payment->benName(), QStringLiteral("Robert Schneider AG"));
        QCOMPARE(payment->beneficiary(), QStringLiteral("Robert Schneider AG"));
        QCOMPARE(payment->benAdress(), QStringLiteral("Rue du Lac"));
        QCOMPARE(payment->benStreet(), QStringLiteral("Rue du Lac"));
        QCOMPARE(payment->benStreetNumber(), QStringLiteral("1268"));
        QCOMPARE(payment->benZip(), QStringLiteral("2501"));
        QCOMPARE(payment->benCity(), QStringLiteral("Biel"));
        QCOMPARE(payment->benCountryISO(), QStringLiteral("CH"));
        QCOMPARE(payment->adrTp(), QStringLiteral("S"));
        QCOMPARE(payment->amount(), Decimal::fromString(QStringLiteral("1949.75")));
        QCOMPARE(payment->currency(), QStringLiteral("CHF"));
        QCOMPARE(payment->debtorName(), QStringLiteral("Pia-Maria Rutschmann-Schnyder"));
        QCOMPARE(payment->debtorAdress(), QStringLiteral("Grosse Marktgasse"));
        QCOMPARE(payment->debtorStreetNumber(), QStringLiteral("28"));
        QCOMPARE(payment->debtorZip(), QStringLiteral("9400"));
        QCOMPARE(payment->debtorCity(), QStringLiteral("Rorschach"));
        QCOMPARE(payment->debtorCountryISO(), QStringLiteral("CH"));
        QCOMPARE(payment->parsedQrType(), QStringLiteral("QRR"));
        QCOMPARE(payment->benReference(), QStringLiteral("210000000003139471430009017"));
        QCOMPARE(payment->unstructuredCommunicationsQR(), QStringLiteral("Order of 15 June 2024"));
        QVERIFY(payment->additionalInfosQr().isNull());
        QVERIFY(payment->finalBenName().isNull());
        QCOMPARE(payment->qrType(), 2);
    }

    void readsCombinedAddressesAndAlternativeSchemes()
    {
        QStringList lines = scorLines();
        setCombinedAddress(lines, kCreditor, QStringLiteral("Rue du Lac 1268"), QStringLiteral("2501 Biel"));
        setCombinedAddress(lines, kDebtor, QStringLiteral("Grosse Marktgasse 28"),
                           QStringLiteral("9400 Rorschach"));
        lines << QString() << QStringLiteral("UV;UltraPay005;12345") << QStringLiteral("XY;XYService;54321");
        bool accepted = false;
        const auto payment = read(joined(lines), &accepted);
        QVERIFY(accepted);
        QCOMPARE(payment->adrTp(), QStringLiteral("K"));
        QCOMPARE(payment->benAdrLine1(), QStringLiteral("Rue du Lac 1268"));
        QCOMPARE(payment->benAdrLine2(), QStringLiteral("2501 Biel"));
        QVERIFY(payment->benZip().isNull());
        QCOMPARE(payment->deptorAdrLine1(), QStringLiteral("Grosse Marktgasse 28"));
        QCOMPARE(payment->debtorAdrLine2(), QStringLiteral("9400 Rorschach"));
        QVERIFY(payment->debtorAdress().isNull());
        QCOMPARE(payment->alternateProcedureQr1(), QStringLiteral("UV;UltraPay005;12345"));
        QCOMPARE(payment->alternateProcedureQr2(), QStringLiteral("XY;XYService;54321"));
        QCOMPARE(payment->parsedQrType(), QStringLiteral("SCOR"));
        QCOMPARE(payment->qrType(), 1);
    }

    void acceptsLineEndsAndTrimsValues_data()
    {
        QTest::addColumn<QString>("text");
        const QStringList lines = qrrLines();
        QTest::newRow("LF") << joined(lines);
        QTest::newRow("CRLF") << joined(lines, QStringLiteral("\r\n"));
        QTest::newRow("CR") << joined(lines, QStringLiteral("\r"));
        QTest::newRow("LF and a final LF") << joined(lines) + QStringLiteral("\n");
        QStringList padded = lines;
        padded[0] = QStringLiteral(" SPC");
        padded[27] = QStringLiteral("QRR ");
        padded[18] = QStringLiteral("\t1949.75 ");
        QTest::newRow("spaces and tabs around values") << joined(padded);
        QTest::newRow("version 2.1") << joined(
            QStringList(lines).replaceInStrings(QStringLiteral("0200"), QStringLiteral("0201")));
        QStringList longest = lines; // trailing spaces count, each CR LF counts one
        longest[29] += QString(997 - joined(lines).size(), QLatin1Char(' '));
        QTest::newRow("997 characters in CRLF lines") << joined(longest, QStringLiteral("\r\n"));
    }
    void acceptsLineEndsAndTrimsValues()
    {
        QFETCH(QString, text);
        bool accepted = false;
        const auto payment = read(text, &accepted);
        QVERIFY2(accepted, qPrintable(QString::number(payment->parseErrorCode())));
        QCOMPARE(payment->amount(), Decimal::fromString(QStringLiteral("1949.75")));
        QCOMPARE(payment->parsedQrType(), QStringLiteral("QRR"));
        QCOMPARE(payment->debtorCity(), QStringLiteral("Rorschach"));
        QCOMPARE(payment->unstructuredCommunicationsQR(), QStringLiteral("Order of 15 June 2024"));
        QVERIFY(payment->additionalInfosQr().isNull());
    }

    // Every malformed text is refused with its own code, never read in part as if it were a bill.
    void refusesMalformedTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        using namespace QRBillPayload;
        const auto changed = [](int index, const QString& value, const QStringList& base = qrrLines()) {
            QStringList lines = base;
            lines[index] = value;
            return joined(lines);
        };
        const QStringList lines = qrrLines();
        QTest::newRow("30 lines") << joined(lines.mid(0, 30)) << int(TooFewLines);
        QTest::newRow("empty text") << QString() << int(TooFewLines);
        QTest::newRow("line missing in the middle")
            << joined(QStringList(lines.mid(0, 12)) + lines.mid(13)) << int(TooFewLines);
        QTest::newRow("trailer with a space") << changed(30, QStringLiteral("EPD ")) << int(MissingTrailer);
        QTest::newRow("trailer in lower case") << changed(30, QStringLiteral("epd")) << int(MissingTrailer);
        QTest::newRow("extra line before the trailer")
            << joined(QStringList(lines.mid(0, 29)) << QStringLiteral("x") << lines.mid(29))
            << int(MissingTrailer);
        QTest::newRow("header SPD") << changed(0, QStringLiteral("SPD")) << int(WrongQRType);
        QTest::newRow("header lower case") << changed(0, QStringLiteral("spc")) << int(WrongQRType);
        QTest::newRow("version 0100") << changed(1, QStringLiteral("0100")) << int(WrongVersion);
        QTest::newRow("version 200") << changed(1, QStringLiteral("200")) << int(WrongVersion);
        QTest::newRow("version 02000") << changed(1, QStringLiteral("02000")) << int(WrongVersion);
        QTest::newRow("version +200") << changed(1, QStringLiteral("+200")) << int(WrongVersion);
        QTest::newRow("coding 2") << changed(2, QStringLiteral("2")) << int(WrongCodingType);
        QTest::newRow("currency USD") << changed(19, QStringLiteral("USD")) << int(WrongCurrency);
        QTest::newRow("currency empty") << changed(19, QString()) << int(WrongCurrency);
        QTest::newRow("reference type qrr") << changed(27, QStringLiteral("qrr")) << int(WrongReferenceType);
        QTest::newRow("reference type empty") << changed(27, QString()) << int(WrongReferenceType);
        QTest::newRow("address type empty") << changed(4, QString()) << int(WrongCreditorAddressType);
        QTest::newRow("address type X") << changed(4, QStringLiteral("X")) << int(WrongCreditorAddressType);
        QTest::newRow("QR-IBAN with SCOR")
            << changed(27, QStringLiteral("SCOR"),
                       QStringList(lines).replaceInStrings(QStringLiteral("210000000003139471430009017"),
                                                           QStringLiteral("RF18539007547034")))
            << int(QRIBANWithoutQRReference);
        QTest::newRow("QR-IBAN with NON")
            << changed(28, QString(),
                       QStringList(lines).replaceInStrings(QStringLiteral("QRR"), QStringLiteral("NON")))
            << int(QRIBANWithoutQRReference);
        QTest::newRow("IBAN with QRR")
            << changed(3, QStringLiteral("CH3709000000304442225")) << int(QRReferenceWithoutQRIBAN);
        QTest::newRow("account of 22 characters")
            << changed(3, QStringLiteral("CH44319991230008890123")) << int(AccountTooLong);
        QTest::newRow("name of 71 characters")
            << changed(5, QString(71, QLatin1Char('N'))) << int(CreditorNameTooLong);
        QTest::newRow("street of 71 characters")
            << changed(6, QString(71, QLatin1Char('S'))) << int(CreditorAddressTooLong);
        QTest::newRow("house number of 17 characters")
            << changed(7, QString(17, QLatin1Char('1'))) << int(CreditorAddressTooLong);
        QTest::newRow("postal code of 17 characters")
            << changed(8, QString(17, QLatin1Char('1'))) << int(CreditorZipTooLong);
        QTest::newRow("town of 36 characters")
            << changed(9, QString(36, QLatin1Char('T'))) << int(CreditorCityTooLong);
        QTest::newRow("country of 3 letters")
            << changed(10, QStringLiteral("CHE")) << int(WrongCreditorCountry);
        QTest::newRow("ultimate creditor name of 71 characters")
            << changed(12, QString(71, QLatin1Char('U'))) << int(UltimateCreditorTooLong);
        QTest::newRow("debtor name of 71 characters")
            << changed(21, QString(71, QLatin1Char('D'))) << int(DebtorNameTooLong);
        QTest::newRow("debtor town of 36 characters")
            << changed(25, QString(36, QLatin1Char('D'))) << int(DebtorCityTooLong);
        QTest::newRow("debtor country 1 letter")
            << changed(26, QStringLiteral("C")) << int(WrongDebtorCountry);
        QTest::newRow("QR reference of 28 digits")
            << changed(28, QStringLiteral("2100000000031394714300090170")) << int(ReferenceTooLong);
        QTest::newRow("message of 141 characters")
            << changed(29, QString(141, QLatin1Char('m'))) << int(MessageTooLong);
        QTest::newRow("bill information of 141 characters")
            << joined(QStringList(lines) << QStringLiteral("//S1/10/") + QString(133, QLatin1Char('1')))
            << int(BillInformationTooLong);
        QTest::newRow("alternative scheme of 101 characters")
            << joined(QStringList(lines) << QString() << QString(101, QLatin1Char('a')))
            << int(AlternativeSchemeTooLong);
        QTest::newRow("text of 998 characters")
            << joined(QStringList(lines)
                      << QString() << QString() << QString() << QString(998, QLatin1Char('x')))
            << int(TextTooLong);
        // Refused by their length before they are split into millions of lines.
        QTest::newRow("line breaks past the longest text")
            << fixture(QStringLiteral("many-line-breaks.txt")) << int(TextTooLong);
        QTest::newRow("four million line breaks")
            << QStringLiteral("\r\n").repeated(4'000'000) << int(TextTooLong);
    }
    void refusesMalformedTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        bool accepted = true;
        const auto payment = read(text, &accepted);
        QVERIFY(!accepted);
        QCOMPARE(payment->parseErrorCode(), code);
        QVERIFY(!payment->amount());
        // Every code has its text in every language.
        QVERIFY(!QRBillPayload::errorDescription(code).startsWith(QLatin1String("QRParsingError")));
        QCOMPARE(QRBillPayload::error(code).code(), qint64(code));
    }

    // An amount the reader cannot take does not cost the bill: the payment is read without amount, for the
    // user to type it, and the receipt flags the missing amount.
    void refusedAmountLeavesTheBillWithoutAmount_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("letters") << QStringLiteral("12.5O") << true;
        QTest::newRow("no decimal mark") << QStringLiteral("100") << true;
        QTest::newRow("both marks") << QStringLiteral("1.234,50") << true;
        QTest::newRow("three decimals") << QStringLiteral("12.505") << true;
        QTest::newRow("13 characters") << QStringLiteral("1000000000.00") << true;
        QTest::newRow("too large") << QStringLiteral("1000000000.0") << true;
        QTest::newRow("negative") << QStringLiteral("-5.00") << true;
        QTest::newRow("no amount on the bill") << QString() << false;
    }
    void refusedAmountLeavesTheBillWithoutAmount()
    {
        QFETCH(QString, amount);
        QFETCH(bool, flagged);
        QStringList lines = qrrLines();
        lines[18] = amount;
        bool accepted = false;
        const auto payment = read(joined(lines), &accepted);
        QVERIFY(accepted);
        QCOMPARE(payment->parseErrorCode(), 0);
        QVERIFY(!payment->amount());
        QCOMPARE(payment->benName(), QStringLiteral("Robert Schneider AG"));
        QCOMPARE(payment->benReference(), QStringLiteral("210000000003139471430009017"));
        QCOMPARE(payment->debtorCity(), QStringLiteral("Rorschach"));
        QCOMPARE(payment->currency(), QStringLiteral("CHF"));
        QCOMPARE(payment->billAmountWasRefused(), flagged);

        const QRBillText receipt = payment->attributedBeneficiaryIbanRefAndFinalBeneficiary();
        const QString amountLabel = localizedMiscString(QStringLiteral("qrLabelAmount"));
        QCOMPARE(receipt.string().contains(amountLabel), flagged);
        QCOMPARE(receipt.hasHighlightedText(), flagged);
        QVERIFY(payment->requestedFields().contains(QStringLiteral("amount"))); // the user must type it
    }

    void readAmountIsNotFlagged()
    {
        const auto payment = read(joined(qrrLines()));
        QCOMPARE(payment->amount(), Decimal::fromString(QStringLiteral("1949.75")));
        QVERIFY(!payment->billAmountWasRefused());
        const QString amountLabel = localizedMiscString(QStringLiteral("qrLabelAmount"));
        QVERIFY(!payment->attributedBeneficiaryIbanRefAndFinalBeneficiary().string().contains(amountLabel));
    }

    // What a refused text leaves set tells the caller nothing more; it must not be taken for a bill.
    void refusalLeavesOnlyTheLinesReadBeforeIt()
    {
        QStringList lines = qrrLines();
        lines[19] = QStringLiteral("GBP");
        auto payment = read(joined(lines));
        QVERIFY(payment->benAccount().isNull());
        lines = qrrLines();
        lines[4] = QString();
        lines << QStringLiteral("//S1/10/4711");
        payment = read(joined(lines));
        QCOMPARE(payment->parseErrorCode(), int(QRBillPayload::WrongCreditorAddressType));
        QCOMPARE(payment->benAccount(), QStringLiteral("CH4431999123000889012"));
        QCOMPARE(payment->swico10(), QStringLiteral("4711"));
        QCOMPARE(payment->benName(), QStringLiteral("Robert Schneider AG"));
        QVERIFY(payment->benCity().isNull());
        QVERIFY(payment->amount() == std::nullopt);
    }

    void amountTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // null: no amount
        QTest::newRow("plain") << QStringLiteral("25.90") << QStringLiteral("25.9");
        QTest::newRow("apostrophes") << QStringLiteral("1'234.50") << QStringLiteral("1234.5");
        QTest::newRow("spaces") << QStringLiteral("1 234.50") << QStringLiteral("1234.5");
        QTest::newRow("decimal comma") << QStringLiteral("12,50") << QStringLiteral("12.5");
        QTest::newRow("dot thousands, comma decimals") << QStringLiteral("1.234,50") << QString();
        QTest::newRow("no decimal mark") << QStringLiteral("100") << QString();
        QTest::newRow("letters") << QStringLiteral("12.5abc") << QString();
        QTest::newRow("two dots") << QStringLiteral("1.2.3") << QString();
        QTest::newRow("dot alone") << QStringLiteral(".") << QString();
        QTest::newRow("large exact") << QStringLiteral("999999999.99") << QStringLiteral("999999999.99");
    }
    void amountTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<Decimal> amount = PaymentQR::amountWithString(text);
        if (expected.isNull())
            QVERIFY(!amount);
        else
            QCOMPARE(amount, Decimal::fromString(expected));
    }

    void isSwissQRLooksAtTheUntrimmedFirstLine()
    {
        QStringList lines = qrrLines();
        QVERIFY(PaymentQR::isSwissQR(joined(lines)));
        QVERIFY(!PaymentQR::isSwissQR(joined(lines.mid(0, 30))));
        lines[0] = QStringLiteral(" SPC");
        QVERIFY(!PaymentQR::isSwissQR(joined(lines)));
        QVERIFY(read(joined(lines))->parseErrorCode() == 0);
        QVERIFY(!PaymentQR::isSwissQR(QString()));
    }

    void readsSwicoBillInformation()
    {
        QStringList lines = qrrLines();
        lines << QStringLiteral("//S1/10/10201409/11/240315/20/1400.000-53/30/106017086/32/8.1/40/2:10;0:30");
        const auto payment = read(joined(lines));
        QCOMPARE(payment->parseErrorCode(), 0);
        QCOMPARE(payment->swicoVersion(), QStringLiteral("S1"));
        QCOMPARE(payment->swico10(), QStringLiteral("10201409"));
        QCOMPARE(payment->swico11().date(), QDate(2024, 3, 15));
        QCOMPARE(payment->swico20(), QStringLiteral("1400.000-53"));
        QCOMPARE(payment->swico30(), QStringLiteral("106017086"));
        QCOMPARE(payment->swico32()->size(), 1);
        QCOMPARE(payment->swico32()->first().rate, 8.1f);
        QVERIFY(!payment->swico32()->first().amount);
        const PaymentQR::SwicoConditions expected{{2, 10}, {0, 30}};
        QCOMPARE(*payment->swico40(), expected);
        QCOMPARE(payment->dateDue().date(), QDate(2024, 4, 14));
        QCOMPARE(payment->date().date(), QDate(2024, 4, 14));
    }

    void swicoValues_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("VAT period") << QStringLiteral("//S1/31/240101240331") << QStringLiteral("swico31a")
                                    << QVariant(midnightOf(2024, 1, 1));
        QTest::newRow("VAT period end") << QStringLiteral("//S1/31/240101240331")
                                        << QStringLiteral("swico31b") << QVariant(midnightOf(2024, 3, 31));
        QTest::newRow("VAT date of four digits")
            << QStringLiteral("//S1/31/2401") << QStringLiteral("swico31") << QVariant();
        QTest::newRow("bill number empty before the date")
            << QStringLiteral("//S1/10//11/240315") << QStringLiteral("swico10") << QVariant();
        QTest::newRow("date still read") << QStringLiteral("//S1/10//11/240315") << QStringLiteral("swico11")
                                         << QVariant(midnightOf(2024, 3, 15));
        QTest::newRow("tags out of order") << QStringLiteral("//S1/20/ABC/10/123")
                                           << QStringLiteral("swico10") << QVariant(QStringLiteral("123"));
        QTest::newRow("out of order, earlier tag")
            << QStringLiteral("//S1/20/ABC/10/123") << QStringLiteral("swico20")
            << QVariant(QStringLiteral("ABC/10/123"));
        QTest::newRow("no prefix") << QStringLiteral("S1/10/123") << QStringLiteral("swico10") << QVariant();
        QTest::newRow("only the prefix")
            << QStringLiteral("//") << QStringLiteral("swicoVersion") << QVariant();
        QTest::newRow("bill date of 8 digits")
            << QStringLiteral("//S1/11/20240315") << QStringLiteral("swico11") << QVariant();
        // A date that names no real day stays unset rather than running on into another month.
        QTest::newRow("bill date on day 70")
            << QStringLiteral("//S1/11/240370") << QStringLiteral("swico11") << QVariant();
        QTest::newRow("bill date in month 13")
            << QStringLiteral("//S1/11/241301") << QStringLiteral("swico11") << QVariant();
        QTest::newRow("bill date with a letter")
            << QStringLiteral("//S1/11/24031a") << QStringLiteral("swico11") << QVariant();
        QTest::newRow("VAT date on 30 February")
            << QStringLiteral("//S1/31/240230") << QStringLiteral("swico31") << QVariant();
        QTest::newRow("leap day") << QStringLiteral("//S1/31/240229") << QStringLiteral("swico31")
                                  << QVariant(day(2024, 2, 29));
        QTest::newRow("VAT period ending on day 70")
            << QStringLiteral("//S1/31/240101240370") << QStringLiteral("swico31a") << QVariant();
        QTest::newRow("VAT period starting in month 0")
            << QStringLiteral("//S1/31/240001240331") << QStringLiteral("swico31b") << QVariant();
        // "\/" and "\\" stand for "/" and "\" inside a value; an escaped tag is part of the value.
        QTest::newRow("escaped slash and backslash")
            << QStringLiteral("//S1/10/AB\\/12\\\\3/20/X") << QStringLiteral("swico10")
            << QVariant(QStringLiteral("AB/12\\3"));
        QTest::newRow("escaped tag is text")
            << QStringLiteral("//S1/10/A\\/20/B") << QStringLiteral("swico10")
            << QVariant(QStringLiteral("A/20/B"));
        QTest::newRow("escaped tag is no tag")
            << QStringLiteral("//S1/10/A\\/20/B") << QStringLiteral("swico20") << QVariant();
        QTest::newRow("escaped backslash before a tag")
            << QStringLiteral("//S1/10/A\\\\/20/B") << QStringLiteral("swico20")
            << QVariant(QStringLiteral("B"));
        QTest::newRow("escaped customer reference")
            << QStringLiteral("//S1/20/1400\\/53") << QStringLiteral("swico20")
            << QVariant(QStringLiteral("1400/53"));
    }
    void swicoValues()
    {
        QFETCH(QString, info);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        QStringList lines = qrrLines();
        lines << info;
        const auto payment = read(joined(lines));
        QCOMPARE(payment->parseErrorCode(), 0);
        const QVariant value = payment->valueForKey(field);
        if (!expected.isValid()) {
            QVERIFY2(!value.isValid(), qPrintable(value.toString()));
        } else if (expected.metaType().id() == QMetaType::QDateTime) {
            QCOMPARE(value.toDateTime().date(), expected.toDateTime().date());
        } else {
            QCOMPARE(value, expected);
        }
    }

    void swicoRatesAndConditions()
    {
        QStringList lines = qrrLines();
        lines << QStringLiteral("//S1/11/240315/32/8.1:1000;2.6:51.8/33/7.7/40/3:15");
        const auto payment = read(joined(lines));
        const PaymentQR::SwicoRates rates{{8.1f, 1000.0f}, {2.6f, 51.8f}};
        QCOMPARE(*payment->swico32(), rates);
        QVERIFY(payment->swico33().has_value());
        QVERIFY(payment->swico33()->isEmpty());
        QVERIFY(!payment->dateDue().isValid()); // only a discount term: no due date
        QVERIFY(!payment->swico32Flattened().isEmpty());
        QVERIFY(payment->swico33Flattened().isNull());

        lines = qrrLines();
        lines << QStringLiteral("//S1/40/0:30");
        QVERIFY(!read(joined(lines))->dateDue().isValid()); // no bill date
    }

    // A single pair of rate and amount keeps its amount, as each pair of a list does.
    void swicoSinglePairsKeepTheirAmount_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<float>("rate");
        QTest::addColumn<float>("amount"); // negative: none
        QTest::newRow("VAT pair") << QStringLiteral("//S1/32/8.1:1000") << "32" << 8.1f << 1000.0f;
        QTest::newRow("VAT rate alone") << QStringLiteral("//S1/32/8.1") << "32" << 8.1f << -1.0f;
        QTest::newRow("VAT pair, list closed by ;")
            << QStringLiteral("//S1/32/7.7:80.5;") << "32" << 7.7f << 80.5f;
        QTest::newRow("import VAT pair") << QStringLiteral("//S1/33/7.7:48.2") << "33" << 7.7f << 48.2f;
    }
    void swicoSinglePairsKeepTheirAmount()
    {
        QFETCH(QString, info);
        QFETCH(QString, tag);
        QFETCH(float, rate);
        QFETCH(float, amount);
        QStringList lines = qrrLines();
        lines << info;
        const auto payment = read(joined(lines));
        QCOMPARE(payment->parseErrorCode(), 0);
        const std::optional<PaymentQR::SwicoRates> rates =
            tag == QLatin1String("32") ? payment->swico32() : payment->swico33();
        QVERIFY(rates.has_value());
        QCOMPARE(rates->size(), 1);
        QCOMPARE(rates->first().rate, rate);
        if (amount < 0) {
            QVERIFY(!rates->first().amount);
        } else {
            QCOMPARE(rates->first().amount, std::optional<float>(amount));
            // Shown with its amount, not as a rate on the whole bill.
            const QString shown = payment->parsedSwico()->string();
            QVERIFY2(shown.contains(QString::number(double(amount), 'f', 2)), qPrintable(shown));
        }
    }

    void fixturesFromDisk_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::newRow("crlf bill") << QStringLiteral("crlf-scor.txt") << 0;
        QTest::newRow("combined addresses") << QStringLiteral("combined-addresses.txt") << 0;
        QTest::newRow("qr-iban with scor")
            << QStringLiteral("qriban-scor.txt") << int(QRBillPayload::QRIBANWithoutQRReference);
    }
    void fixturesFromDisk()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        const QString text = fixture(name);
        QVERIFY(!text.isNull());
        const auto payment = read(text);
        QCOMPARE(payment->parseErrorCode(), code);
    }
};

ZV_TEST_CLASS(QRBillReaderTest)
#include "tst_QRBillReader.moc"
