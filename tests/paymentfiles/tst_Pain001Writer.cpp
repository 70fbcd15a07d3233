// The credit-transfer file writer: files across the payment kinds checked against the official schema (in
// process and with xmllint when installed), control sums against the written amounts, the grouping into
// payment-information blocks, hostile texts, refusals by payment, and identifiers that never repeat.
#include "../model/Pain001TestDocument.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "foundation/AmountHelpers.h"
#include "model/AllPayments.h"
#include "model/Payment.h"
#include "model/PaymentIdentifiers.h"
#include "model/kinds/PaymentBP.h"
#include "model/kinds/PaymentCH.h"
#include "model/kinds/PaymentQR.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "model/kinds/PaymentSEPA.h"
#include "model/kinds/PaymentVP.h"
#include "paymentfiles/ZVNPain001.h"
#include "platform/XmlDocument.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

namespace {

using PaymentList = QList<std::shared_ptr<Payment>>;

// In a Swiss IBAN the five digits after the check digits are the bank's clearing number. CH56
// 04835 012345678009 therefore gives 4835, and the second account, CH47 00230 000123456789, gives
// 230.
const QString kDebitIBAN = QStringLiteral("CH5604835012345678009"); // clearing 4835
const QString kOtherDebitIBAN = QStringLiteral("CH4700230000123456789");

// Fills the debtor's side of a payment. The date is the same for every payment here, so no test
// sees blocks that differ by day.
void writerTestDebit(Payment& p, const QString& iban = kDebitIBAN)
{
    p.setMyIBAN(iban);
    // Only the first account is recognised; whatever other IBAN is passed gets 230. A third test
    // account needs its own case, or its clearing will contradict its IBAN.
    p.setMyClearing(iban == kDebitIBAN ? QStringLiteral("4835") : QStringLiteral("230"));
    p.setMyName(QStringLiteral("Debtor Ltd"));
    p.setDate(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
}

// Builds a payment that the tokens then complete. The beneficiary "Muster" is more than filler:
// the refusal tests look for it in the writer's messages to tell which payment was named.
template <class Kind> std::shared_ptr<Kind> writerTestKind(const QString& amount)
{
    auto p = Entry::create<Kind>();
    p->setBeneficiary(QStringLiteral("Muster"));
    p->setBenName(QStringLiteral("Muster AG"));
    p->setBenZip(QStringLiteral("8001"));
    // The umlaut is deliberate test data: the grouping table expects this town in the file as
    // "Zuerich".
    p->setBenCity(QStringLiteral("Zürich"));
    p->setAmount(Decimal::fromString(amount));
    writerTestDebit(*p);
    return p;
}

// One payment of a kind named by a token of the table.
std::shared_ptr<Payment> writerTestPayment(const QString& token, int index)
{
    // The amount follows from the index, so payments of one list have different amounts: index 0
    // gives 10.00, index 7 gives 17.07 and index 123 gives 133.23. The cents wrap at 100, but the
    // whole francs keep the amounts apart.
    const QString amount = QStringLiteral("%1.%2").arg(10 + index).arg(index % 100, 2, 10, QLatin1Char('0'));
    // These six tokens share one payment class and one beneficiary account. Each but the plain
    // "CH" changes a single trait, so a difference in the file can be traced to that trait.
    if (token == QLatin1String("CH") || token == QLatin1String("salary") ||
        token == QLatin1String("express") || token == QLatin1String("noBIC") ||
        token == QLatin1String("EUR") || token == QLatin1String("other")) {
        auto p = writerTestKind<PaymentCH>(amount);
        p->setBenAccount(QStringLiteral("CH5300700001234567890"));
        if (token == QLatin1String("salary"))
            p->flagAsSalary(true);
        if (token == QLatin1String("express"))
            p->setWantsPain001ExpressHandling(true);
        // Only the clearing number changes, while the IBAN still belongs to the first account. The
        // table below expects 99999 as the clearing-system member id, so the agent has to come
        // from this field and not from the IBAN.
        if (token == QLatin1String("noBIC"))
            p->setMyClearing(QStringLiteral("99999"));
        if (token == QLatin1String("EUR"))
            p->setCurrency(QStringLiteral("EUR"));
        if (token == QLatin1String("other"))
            writerTestDebit(*p, kOtherDebitIBAN);
        return p;
    }
    if (token == QLatin1String("SEPA")) {
        auto p = writerTestKind<PaymentSEPA>(amount);
        p->setBenAccount(QStringLiteral("FR1420041010050500013M02606"));
        // A bank identifier in small letters with blanks. A BIC element takes only capitals and
        // digits without blanks, so copying this text into one unchanged would make the file
        // invalid.
        p->setBankName(QStringLiteral("psst fr pp par"));
        p->setCurrency(QStringLiteral("EUR"));
        p->setReference(QStringLiteral("Facture 2026-04"));
        return p;
    }
    if (token == QLatin1String("orange")) {
        auto p = writerTestKind<PaymentBP>(amount);
        p->setBenAccount(QStringLiteral("01-12345-3"));
        p->setBenReference(QStringLiteral("1234567890123456"));
        return p;
    }
    if (token == QLatin1String("red")) {
        auto p = writerTestKind<PaymentVP>(amount);
        p->setBenAccount(QStringLiteral("30-38657-3"));
        p->setBenCommunications(QStringLiteral("one\ntwo"));
        return p;
    }
    // The reference type must fit the IBAN. A QRR reference goes with a QR-IBAN, whose institution
    // number lies between 30000 and 31999 (here 31999), and an RF creditor reference goes with an
    // ordinary IBAN (here 00791). Swapping the two accounts would give payments that break the
    // QR-bill rules.
    if (token == QLatin1String("QRR") || token == QLatin1String("SCOR")) {
        auto p = writerTestKind<PaymentQR>(amount);
        if (token == QLatin1String("QRR")) {
            p->setBenIban(QStringLiteral("CH4431999123000889012"));
            p->setBenReferenceQr(QStringLiteral("210000000003139471430009017"));
        } else {
            p->setBenIban(QStringLiteral("CH5800791123000889012"));
            p->setBenReferenceQr(QStringLiteral("RF18539007547034"));
        }
        return p;
    }
    if (token == QLatin1String("typedQR")) {
        // Typed into the slip: separate street, number, postal code and town, and no address type.
        auto p = writerTestKind<PaymentQRMANUAL>(amount);
        p->setBenStreet(QStringLiteral("Bahnhofstrasse"));
        p->setBenStreetNumber(QStringLiteral("12a"));
        p->setBenIban(QStringLiteral("CH5800791123000889012"));
        p->setBenReferenceQr(QStringLiteral("RF18539007547034"));
        return p;
    }
    // Ends the whole test program, so a misspelt token in a table cannot pass as an empty payment.
    // As qFatal does not return, no return statement is needed after it.
    qFatal("unknown payment token %s", qPrintable(token));
}

// "CH SEPA*3" gives one CH payment and three SEPA payments.
PaymentList writerTestPayments(const QString& spec)
{
    PaymentList payments;
    for (const QString& part : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList pieces = part.split(QLatin1Char('*'));
        // A part without a star counts once. A count that is not a number reads as 0, and the part
        // then adds nothing.
        const int count = pieces.size() > 1 ? pieces[1].toInt() : 1;
        // The index is the number of payments so far, not i, so amounts stay distinct across the
        // parts: "CH SEPA*3" gives 10.00, 11.01, 12.02 and 13.03.
        for (int i = 0; i < count; ++i)
            payments.append(writerTestPayment(pieces[0], int(payments.size())));
    }
    return payments;
}

// Writes with the schema set, unlike the tests that pass a null schema to look at the structure
// alone. The out parameters are assigned on success too, which lets a caller check that nothing
// was rejected.
QString writerTestWrite(const PaymentList& payments, QString* rejected = nullptr, QString* error = nullptr)
{
    ZVNPain001 writer(payments, false);
    writer.setSchema(&pain001test::schema());
    QString r, e;
    const QString text = writer.xmlStringNamed(QStringLiteral("test.xml"), &r, &e);
    if (rejected)
        *rejected = r;
    if (error)
        *error = e;
    return text;
}

// The sum of the written amounts, exactly.
Decimal writerTestSum(const QStringList& amounts)
{
    Decimal sum;
    // A text that is no number is added as not-a-number rather than skipped or taken as zero, so a
    // badly written amount is not quietly left out of the sum.
    for (const QString& amount : amounts)
        sum = sum + Decimal::fromString(amount).value_or(Decimal::notANumber());
    return sum;
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name and the suffix _data. Most
// tests build payments from a short text of tokens, have the writer turn them into a file, and
// read that file back by XPath, so the expectations rest on the written XML and not on the
// writer's inner state.
class Pain001WriterTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void filesValidateAndAddUp_data()
    {
        QTest::addColumn<QString>("payments");
        QTest::addColumn<int>("pmtInfCount");
        QTest::newRow("one CH") << "CH" << 1;
        QTest::newRow("orange CH01") << "orange" << 1;
        QTest::newRow("red CH02") << "red" << 1;
        QTest::newRow("QR with QRR") << "QRR" << 1;
        QTest::newRow("QR with SCOR") << "SCOR" << 1;
        QTest::newRow("typed QR") << "typedQR" << 1;
        QTest::newRow("SEPA") << "SEPA*2" << 1;
        QTest::newRow("salary") << "salary CH" << 2;
        QTest::newRow("express") << "express CH" << 2;
        QTest::newRow("no BIC") << "noBIC" << 1;
        // Three CH payments stand on both sides of an EUR one, yet two blocks are expected: equal
        // payments are gathered from the whole list, not just from neighbours. The next row asks
        // the same for debit accounts.
        QTest::newRow("several currencies") << "CH EUR CH*2" << 2;
        QTest::newRow("several own accounts") << "CH other CH" << 2;
        // The six blocks add up as one for the plain payments of the first account (CH, orange,
        // red, QRR, SCOR and noBIC), and one each for SEPA, salary, express, EUR and the other
        // account. A different clearing number alone adds no block, since noBIC keeps the IBAN.
        QTest::newRow("every kind") << "CH orange red QRR SCOR SEPA salary express noBIC EUR other" << 6;
        QTest::newRow("10000 payments") << "CH*10000" << 1;
    }

    void filesValidateAndAddUp()
    {
        ZV_REQUIRE_PAIN001_SCHEMA();
        QFETCH(QString, payments);
        QFETCH(int, pmtInfCount);
        const PaymentList list = writerTestPayments(payments);
        QString rejected, error;
        const QString text = writerTestWrite(list, &rejected, &error);
        QVERIFY2(!text.isNull(), qPrintable(error));
        QVERIFY(rejected.isNull());

        // Validates the finished text again as UTF-8 bytes, independently of what the writer did
        // with the schema it was given.
        const XmlValidation validation = pain001test::schema().validate(text.toUtf8());
        QVERIFY2(validation.isValid(), qPrintable(validation.errorText()));

        const std::optional<XmlDocument> document = XmlDocument::parseText(text);
        QVERIFY(document);
        QCOMPARE(document->nodes(QStringLiteral("//PmtInf")).size(), pmtInfCount);
        // These come in file order. Grouping can move payments, as in "CH EUR CH*2", so they must
        // not be compared with the list position by position.
        const QStringList amounts = document->texts(QStringLiteral("//CdtTrfTxInf/Amt/InstdAmt"));
        QCOMPARE(amounts.size(), list.size());
        QCOMPARE(document->firstText(QStringLiteral("/Document/CstmrCdtTrfInitn/GrpHdr/CtrlSum")),
                 plainAmountString(writerTestSum(amounts)));
        QCOMPARE(document->firstText(QStringLiteral("/Document/CstmrCdtTrfInitn/GrpHdr/NbOfTxs")),
                 QString::number(list.size()));
        // A correct total for the file could hide amounts booked to the wrong block, so each
        // block's sum is compared with its own transactions. The paths are relative to the block
        // node.
        for (const XmlNode& information : document->nodes(QStringLiteral("//PmtInf")))
            QCOMPARE(information.firstText(QStringLiteral("CtrlSum")),
                     plainAmountString(
                         writerTestSum(information.texts(QStringLiteral("CdtTrfTxInf/Amt/InstdAmt")))));

        // Every payment comes back with its amount, end-to-end id and identifiers of this file.
        const QStringList endToEnd = document->texts(QStringLiteral("//CdtTrfTxInf/PmtId/EndToEndId"));
        // A set drops duplicates, so equal sizes prove that there is one end-to-end id for each
        // payment and that none occurs twice.
        QCOMPARE(QSet<QString>(endToEnd.begin(), endToEnd.end()).size(), list.size());
        const QString msgId = document->firstText(QStringLiteral("//GrpHdr/MsgId"));
        const QStringList blockIds = document->texts(QStringLiteral("//PmtInf/PmtInfId"));
        const QSet<QString> blocks(blockIds.begin(), blockIds.end());
        QCOMPARE(blocks.size(), blockIds.size());
        // Writing also stores the identifiers in the payment objects. They must match this file,
        // because exported payments are later looked up by them.
        for (const auto& payment : list) {
            QCOMPARE(payment->msgId(), msgId);
            QVERIFY(blocks.contains(payment->pmtInfId()));
        }
        // The search is linear for each payment; with 10000 payments it could take up to 100
        // million comparisons. The sums above still cover the long list.
        if (list.size() <= 20) {
            for (qsizetype i = 0; i < list.size(); ++i)
                QVERIFY(amounts.contains(plainAmountString(list[i]->amountAsDecimalISO())));
        }

        // The same check by the command-line tool, where installed.
        const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        const QString xsd = zvtest::pain001SchemaFile();
        if (!xmllint.isEmpty()) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("file.xml"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0);
            // Closing flushes the buffer; without it xmllint, a separate process, could read an
            // incomplete file.
            file.close();
            QProcess lint;
            lint.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--schema"), xsd, path});
            QVERIFY(lint.waitForFinished(60000));
            QVERIFY2(lint.exitCode() == 0, lint.readAllStandardError().left(2000).constData());
        }
    }

    void groupsIntoPaymentInformation_data()
    {
        QTest::addColumn<QString>("payments");
        QTest::addColumn<QString>("xpath");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two alike form one block") << "CH*2"
                                                  << "//PmtInf/NbOfTxs"
                                                  << "2";
        QTest::newRow("express asks HIGH") << "express"
                                           << "//PmtInf/PmtTpInf/InstrPrty"
                                           << "HIGH";
        QTest::newRow("SEPA at the block") << "SEPA"
                                           << "//PmtInf/PmtTpInf/SvcLvl/Cd"
                                           << "SEPA";
        // This row and the next belong together: the instrument stands in the transaction and the
        // block has no payment type. That is what lets an orange payment share a block with plain
        // ones.
        QTest::newRow("orange instrument in the transaction") << "orange"
                                                              << "//CdtTrfTxInf/PmtTpInf/LclInstrm/Prtry"
                                                              << "CH01";
        QTest::newRow("orange without block type") << "orange"
                                                   << "count(//PmtInf/PmtTpInf)"
                                                   << "";
        QTest::newRow("salary books in batch") << "salary"
                                               << "//PmtInf/BtchBookg"
                                               << "true";
        QTest::newRow("salary purpose") << "salary"
                                        << "//PmtInf/PmtTpInf/CtgyPurp/Cd"
                                        << "SALA";
        QTest::newRow("no BIC: clearing system") << "noBIC"
                                                 << "//DbtrAgt/FinInstnId/ClrSysMmbId/MmbId"
                                                 << "99999";
        QTest::newRow("typed QR: street") << "typedQR"
                                          << "//Cdtr/PstlAdr/StrtNm"
                                          << "Bahnhofstrasse";
        QTest::newRow("typed QR: number") << "typedQR"
                                          << "//Cdtr/PstlAdr/BldgNb"
                                          << "12a";
        QTest::newRow("typed QR: postal code") << "typedQR"
                                               << "//Cdtr/PstlAdr/PstCd"
                                               << "8001";
        QTest::newRow("typed QR: town") << "typedQR"
                                        << "//Cdtr/PstlAdr/TwnNm"
                                        << "Zuerich";
        // The test debit account has clearing 4835, and no BIC is set on the payment, so this
        // value has to be looked up. The row with 99999 shows the other case, where the clearing
        // number itself is written.
        QTest::newRow("BIC from the clearing") << "CH"
                                               << "//DbtrAgt/FinInstnId/BIC"
                                               << "CRESCHZZ80A";
    }

    void groupsIntoPaymentInformation()
    {
        QFETCH(QString, payments);
        QFETCH(QString, xpath);
        QFETCH(QString, expected);
        ZVNPain001 writer(writerTestPayments(payments), false);
        writer.setSchema(nullptr); // the structure alone
        const QString text = writer.xmlStringNamed(QString(), nullptr, nullptr);
        QVERIFY(!text.isNull());
        const std::optional<XmlDocument> document = XmlDocument::parseText(text);
        QVERIFY(document);
        // "count(...)" is only a marker of this table and is not evaluated as XPath. The cut drops
        // the 6 characters of "count(" and the closing bracket: 24 characters leave the 17 of
        // "//PmtInf/PmtTpInf". Such a row passes when no node matches, and its expected column is
        // not read.
        if (xpath.startsWith(QLatin1String("count(")))
            QVERIFY(document->nodes(xpath.mid(6, xpath.size() - 7)).isEmpty());
        else
            QCOMPARE(document->firstText(xpath), expected);
    }

    void controlSumIsExact()
    {
        auto a = writerTestPayment(QStringLiteral("CH"), 0);
        auto b = writerTestPayment(QStringLiteral("CH"), 1);
        a->setAmount(Decimal::fromString(QStringLiteral("1000.50")));
        b->setAmount(Decimal::fromString(QStringLiteral("0.25")));
        QCOMPARE(ZVNPain001::totalForPayments({a, b}), QStringLiteral("1000.75"));
        // No payments give a zero with two decimals, not an empty text.
        QCOMPARE(ZVNPain001::totalForPayments({}), QStringLiteral("0.00"));
        // Many tenths that binary floating point cannot hold add up to the cent.
        PaymentList tenths;
        for (int i = 0; i < 1000; ++i) {
            auto p = writerTestPayment(QStringLiteral("CH"), i);
            p->setAmount(Decimal::fromString(QStringLiteral("0.10")));
            tenths.append(p);
        }
        QCOMPARE(ZVNPain001::totalForPayments(tenths), QStringLiteral("100.00"));
    }

    void hostileTextsGiveValidFileOrRefusal_data()
    {
        QTest::addColumn<QString>("text");
        // Besides the usual markup characters this holds "]]>", which XML forbids in plain
        // character data unless the bracket is escaped.
        QTest::newRow("markup") << "<b>Muster & Co</b> \"quoted\" 'x' ]]>";
        QTest::newRow("control characters") << QStringLiteral("Mu\x01ster\x1b\tAG\r\n\x7f");
        QTest::newRow("over-long") << QString(500, QLatin1Char('W'));
        QTest::newRow("non-Latin scripts") << QStringLiteral("Алексей 東京 مرحبا 😀");
        // An empty text and one of blanks test the lower limit: the schema's text types need at
        // least one character, so an element written without content would be invalid.
        QTest::newRow("empty") << "";
        QTest::newRow("only blanks") << "   \t  ";
        QTest::newRow("entities and declarations")
            << "&amp; &#0; &#x1; <!DOCTYPE x [<!ENTITY y 'z'>]> &y; <?xml version='1.0'?>";
        // The characters are joined one by one because neither surrogate has its partner: the high
        // one is followed by "s" and the low one ends the text. XML 1.0 permits neither of them,
        // nor NUL.
        QTest::newRow("NUL and lone surrogates")
            << (QStringLiteral("Mu") + QChar(0) + QChar(0xD800) + QStringLiteral("ster") + QChar(0xDFFF));
        // U+FFFE and U+FFFF are outside the characters XML allows, while U+202E and U+FEFF are
        // allowed, so the row mixes forbidden characters with merely invisible ones.
        QTest::newRow("non-characters and direction marks")
            << (QStringLiteral("A") + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0x202E) + QStringLiteral("G") +
                QChar(0xFEFF));
        QTest::newRow("over-long non-Latin") << QString(300, QChar(0x6771));
    }

    // Both outcomes are accepted: a file that passes the schema, or a refusal that names the
    // payment. What fails is an invalid file, or a refusal that leaves the user without a hint to
    // the payment.
    void hostileTextsGiveValidFileOrRefusal()
    {
        ZV_REQUIRE_PAIN001_SCHEMA();
        QFETCH(QString, text);
        for (const QString& token :
             {QStringLiteral("CH"), QStringLiteral("SEPA"), QStringLiteral("red"), QStringLiteral("QRR"),
              QStringLiteral("SCOR"), QStringLiteral("orange"), QStringLiteral("express")}) {
            auto p = writerTestPayment(token, 1);
            // The beneficiary set by writerTestKind is left alone, so "Muster" can still be found
            // in a refusal even when every text below is unreadable.
            p->setBenName(text);
            p->setBenCity(text);
            p->setBenZip(text);
            p->setBenStreet(text);
            p->setBenCommunications(text);
            p->setMyName(text);
            p->setMyClearing(text.left(5));
            QString rejected, error;
            const QString file = writerTestWrite({p}, &rejected, &error);
            if (file.isNull()) {
                QVERIFY2(rejected.contains(QStringLiteral("Muster")),
                         qPrintable(token + QStringLiteral(": ") + rejected));
            } else {
                const XmlValidation validation = pain001test::schema().validate(file.toUtf8());
                QVERIFY2(validation.isValid(),
                         qPrintable(token + QStringLiteral(": ") + validation.errorText()));
            }
        }
    }

    void refusesByPaymentWithoutPartialFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("no debit account") << "myIBAN";
        QTest::newRow("zero amount") << "amount";
    }

    void refusesByPaymentWithoutPartialFile()
    {
        ZV_REQUIRE_PAIN001_SCHEMA();
        QFETCH(QString, fault);
        PaymentList list = writerTestPayments(QStringLiteral("CH SEPA"));
        auto bad = writerTestPayment(QStringLiteral("CH"), 7);
        // The beneficiary's name stays "Muster AG" from writerTestKind. As the message must not
        // contain "Muster", it has to name the payment by this field and must not mention the two
        // good payments.
        bad->setBeneficiary(QStringLiteral("Faulty Beneficiary"));
        if (fault == QLatin1String("myIBAN")) {
            // Both are cleared, so the clearing number cannot stand in for the missing account.
            bad->setMyIBAN(QString());
            bad->setMyClearing(QString());
        } else {
            bad->setAmount(Decimal::fromString(QStringLiteral("0")));
        }
        // The faulty payment goes between two good ones, so the test shows that good payments
        // before and after it do not lead to a partial file.
        list.insert(1, bad);
        QString rejected, error;
        const QString text = writerTestWrite(list, &rejected, &error);
        QVERIFY(text.isNull());
        QVERIFY2(rejected.contains(QStringLiteral("Faulty Beneficiary")), qPrintable(rejected));
        QVERIFY2(!rejected.contains(QStringLiteral("Muster")), qPrintable(rejected));
        QVERIFY(error.contains(QStringLiteral("Faulty Beneficiary")));
    }

    void identifiersNeverRepeat()
    {
        // Eight digits for the day, an hour from 00 to 23, then seven digits for minutes, seconds
        // and milliseconds. An afternoon written as 03 would match as well, which is why the fixed
        // clock below checks 15:00 exactly.
        static const QRegularExpression msgFormat(QStringLiteral("^MsgID\\d{8}([01]\\d|2[0-3])\\d{7}$"));
        ZVNPain001 first(writerTestPayments(QStringLiteral("CH")), false);
        ZVNPain001 second(writerTestPayments(QStringLiteral("CH")), false);
        first.setSchema(nullptr);
        second.setSchema(nullptr);
        QVERIFY(!first.xmlStringNamed(QString(), nullptr, nullptr).isNull());
        QVERIFY(!second.xmlStringNamed(QString(), nullptr, nullptr).isNull());
        QVERIFY2(msgFormat.match(first.msgId()).hasMatch(), qPrintable(first.msgId()));
        QVERIFY(first.msgId() != second.msgId());
        QVERIFY(first.payments()[0]->pmtInfId() != second.payments()[0]->pmtInfId());
        QVERIFY(first.payments()[0]->pmtInfId().startsWith(QStringLiteral("PmtInfID")));

        // A later run with a clock standing at the same moment starts after the recorded lease; an afternoon
        // hour is written as such.
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("lease"));
        const qint64 afternoon = QDateTime(QDate(2026, 12, 14), QTime(15, 0), Qt::UTC).toMSecsSinceEpoch();
        QString before;
        {
            // The clock always returns the same moment, so different ids cannot come from passing
            // time. The braces end this run before the next one opens the same state file.
            PaymentIdentifiers run(state, [afternoon] { return afternoon; });
            before = run.newMsgId();
            QCOMPARE(before, QStringLiteral("MsgID20261214150000000"));
            QVERIFY(run.newPmtInfId() != run.newPmtInfId());
        }
        PaymentIdentifiers later(state, [afternoon] { return afternoon; });
        // Comparing as text gives the order in time, because the ids share a prefix and have a
        // fixed number of digits.
        QVERIFY(later.newMsgId() > before);
    }

    // The open binder finds exported payments by the identifiers of their latest file, whichever thread
    // wrote it, and no longer by those of an earlier file.
    void exportedIdentifiersAreIndexedInTheBinder()
    {
        ZVNData data;
        // The three CH payments form one block and the EUR payment a second, hence the split of
        // the list at position 3 below.
        const PaymentList list = writerTestPayments(QStringLiteral("CH*3 EUR"));
        for (const auto& payment : list)
            data.addPayment(payment);
        ZVNPain001 first(list, false);
        first.setSchema(nullptr);
        QVERIFY(!first.xmlStringNamed(QString(), nullptr, nullptr).isNull());
        QCOMPARE(data.paymentsWithMsgId(first.msgId()), list);
        QCOMPARE(data.paymentsWithPmtInfId(list[0]->pmtInfId()), list.mid(0, 3));
        QCOMPARE(data.paymentsWithPmtInfId(list[3]->pmtInfId()), list.mid(3));
        QCOMPARE(data.paymentWithEndToEndId(list[1]->endToEndId()), list[1]);

        // Must be kept before the second writer runs, since that replaces the identifiers in the
        // same payment objects.
        const QString firstBlock = list[0]->pmtInfId();
        ZVNPain001 second(list, false);
        second.setSchema(nullptr);
        std::thread worker([&second] { second.xmlStringNamed(QString(), nullptr, nullptr); });
        worker.join();
        // Joining the thread does not process events. QTRY_COMPARE does so while it retries, so an
        // index update queued to this thread can still arrive; the plain checks after it depend on
        // that.
        QTRY_COMPARE(data.paymentsWithMsgId(second.msgId()), list);
        QVERIFY(data.paymentsWithMsgId(first.msgId()).isEmpty());
        QVERIFY(data.paymentsWithPmtInfId(firstBlock).isEmpty());
        QCOMPARE(data.paymentsWithPmtInfId(list[0]->pmtInfId()).size(), 3);
    }

    void installsAsTheFilesWriter()
    {
        ZVNPain001::installAsPain001Writer();
        QVERIFY(Pain001WriterInterface::current());
        QString error;
        const QString text = Pain001WriterInterface::current()->xmlStringNamed(
            writerTestPayments(QStringLiteral("CH")), false, QStringLiteral("a.xml"), nullptr, &error);
        // Either outcome is accepted here, as this test sets no schema itself. Only a null text
        // without a reason fails.
        QVERIFY2(!text.isNull() || !error.isEmpty(), "a null text always comes with its reason");
        // The installed writer is shared through a static interface, so it is removed again to
        // keep it from reaching tests that run later in the same process.
        Pain001WriterInterface::install(nullptr);
    }
};

ZV_TEST_CLASS(Pain001WriterTest)
#include "tst_Pain001Writer.moc"
