// QuickPay data that go wrong: a QR-bill whose payload cannot be written is refused with "QR error: …" in the
// log and copied whole into the rejects file while the others come in; a payments file that breaks part way
// (cut off, crossed tags, an undeclared entity) is refused whole, the message naming the payment where it
// broke, and leaves neither payments, accounts nor a rejects file behind.
#include "TestMain.h"
#include "foundation/Localization.h"
#include "model/Payment.h"
#include "paymentfiles/import/QuickPayConverter.h"
#include "rules/ZVNClearingsManager.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

using QpfFields = QMap<QString, QString>;

QByteArray qpfElement(const QpfFields& fields)
{
    QString text = QStringLiteral("<Payment>");
    for (auto it = fields.begin(); it != fields.end(); ++it)
        text += QStringLiteral("<%1>%2</%1>").arg(it.key(), it.value().toHtmlEscaped());
    return (text + QStringLiteral("</Payment>\n")).toUtf8();
}

// A red slip that converts.
QpfFields qpfRedSlip(const QString& amount)
{
    return QpfFields{{"Pmt_TransactionType", "1"},
                     {"Pmt_Amount", amount},
                     {"Pmt_Currency", "CHF"},
                     {"Pmt_DtaDate", "01.03.2024"},
                     {"Pmt_BeneficiaryAddessL1", "Strom AG"},
                     {"Pmt_HolderBankAccountName", "Main"}};
}

// A QR-bill to the given IBAN and reference.
QpfFields qpfQRBill(const QString& iban, const QString& reference)
{
    return QpfFields{{"Pmt_TransactionType", "4"},
                     {"Pmt_Amount", "12.50"},
                     {"Pmt_Currency", "CHF"},
                     {"Pmt_DtaDate", "01.03.2024"},
                     {"Pmt_HolderBankAccountName", "Main"},
                     {"Pmt_BeneficiaryIban", iban},
                     {"Pmt_BeneficiaryAddessL1", "Robert Schneider AG"},
                     {"Pmt_BeneficiaryAddessL2", "Rue du Lac 1268"},
                     {"Pmt_BeneficiaryZipCode", "2501"},
                     {"Pmt_BeneficiaryCity", "Biel"},
                     {"Pmt_BeneficiaryCountryCode", "CH"},
                     {"Pmt_BvrReference", reference},
                     {"Pmt_CommunicationL1", "Order 4711"}};
}

// A QuickPay folder: the accounts file and a payments file of exactly these bytes.
QString qpfFolder(const QTemporaryDir& dir, const QString& name, const QByteArray& payments)
{
    const QString folder = dir.filePath(name);
    QDir().mkpath(folder);
    QFile accounts(QDir(folder).filePath(QStringLiteral("accounts.xml")));
    if (!accounts.open(QIODevice::WriteOnly))
        return QString();
    accounts.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuickPay><Accounts><Account><Acc_Name>Main"
                   "</Acc_Name><Acc_Number>25-9876-7</Acc_Number></Account></Accounts></QuickPay>\n");
    QFile file(QDir(folder).filePath(QStringLiteral("payments.xml")));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(payments);
    return folder;
}

QByteArray qpfPayments(const QByteArray& elements, bool closed = true)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuickPay><Payments>\n" + elements;
    if (closed)
        text += "</Payments></QuickPay>\n";
    return text;
}

} // namespace

class QuickPayFaultsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        zvtest::isolatedRoot();
        ZVNClearingsManager::sharedClearingsManager();
    }

    // The payload writer's refusal reaches the log as "QR error: <reason>"; the payment is refused and kept
    // in the rejects file, the red slip beside it comes in.
    void qrErrorRefusesThePayment_data()
    {
        QTest::addColumn<QpfFields>("qrBill");
        QTest::addColumn<QString>("reason");
        QTest::newRow("reference too long for a creditor reference")
            << qpfQRBill("CH93 0076 2011 6238 5295 7", "ABCDEFGHIJKLMNOPQRSTUVWXY") << "QR reference (SCOR) is missing";
        QpfFields broken = qpfQRBill("CH93 0076 2011 6238 5295 7", "RF18 5390 0754 7034");
        broken.insert("Pmt_BeneficiaryZipCode", "25\n01");
        QTest::newRow("line break in the postal code") << broken << "EPD index is wrong";
    }
    void qrErrorRefusesThePayment()
    {
        QFETCH(QpfFields, qrBill);
        QFETCH(QString, reason);
        const QString folder = qpfFolder(dir_, QString::fromLatin1(QTest::currentDataTag()),
                                         qpfPayments(qpfElement(qrBill) + qpfElement(qpfRedSlip("7.05"))));
        QVERIFY(!folder.isEmpty());
        QTemporaryDir desktop;
        QuickPayConverter converter(folder);
        converter.setRejectsFolder(desktop.path());
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("QR error: ") + reason));
        QString message;
        QVERIFY2(converter.parseGetErrorMessage(&message), qPrintable(message));
        const auto payments = converter.zvnPayments();
        QCOMPARE(payments.size(), 1);
        QCOMPARE(payments.first()->beneficiary(), QStringLiteral("Strom AG"));
        QCOMPARE(converter.rejectedCount(), 1);
        const auto rejects = XmlDocument::parseFile(converter.rejectsFilePath());
        QVERIFY(rejects);
        QCOMPARE(rejects->nodes(QStringLiteral("//Payments/Payment")).size(), 1);
        QCOMPARE(rejects->firstText(QStringLiteral("//Pmt_BeneficiaryIban")), qrBill.value("Pmt_BeneficiaryIban"));
        QCOMPARE(rejects->firstText(QStringLiteral("//Pmt_BvrReference")), qrBill.value("Pmt_BvrReference"));
    }

    // An amount or date that is not in the export's form ("1234.50", "dd.MM.yyyy") refuses the payment: it
    // goes whole into the rejects file and the result names it with the field and text, while the red slip
    // after it comes in. None of them becomes a done payment of a guessed amount or date.
    void unreadableAmountOrDateRefusesThePayment_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("decimal comma") << "Pmt_Amount" << "1234,50" << "the amount “1234,50” (Pmt_Amount)";
        QTest::newRow("dotted thousands") << "Pmt_Amount" << "1.234,50" << "the amount “1.234,50” (Pmt_Amount)";
        QTest::newRow("letters") << "Pmt_Amount" << "abc" << "the amount “abc” (Pmt_Amount)";
        QTest::newRow("letters after digits") << "Pmt_Amount" << "12.50abc" << "the amount “12.50abc” (Pmt_Amount)";
        QTest::newRow("empty amount") << "Pmt_Amount" << "" << "the field Pmt_Amount is empty";
        QTest::newRow("negative") << "Pmt_Amount" << "-5.00" << "“-5.00” (Pmt_Amount) is negative";
        QTest::newRow("two-digit year") << "Pmt_DueDate" << "01.03.25" << "the date “01.03.25” (Pmt_DueDate)";
        QTest::newRow("day the month lacks") << "Pmt_DtaDate" << "31.02.2024" << "the date “31.02.2024” (Pmt_DtaDate)";
    }
    void unreadableAmountOrDateRefusesThePayment()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        QpfFields refused = qpfRedSlip(QStringLiteral("10.00"));
        refused.insert(field, text);
        refused.insert(QStringLiteral("Pmt_BeneficiaryAddessL1"), QStringLiteral("Refused AG"));
        const QString folder = qpfFolder(dir_, QStringLiteral("refused ") + QString::fromLatin1(QTest::currentDataTag()),
                                         qpfPayments(qpfElement(refused) + qpfElement(qpfRedSlip("1'234.50"))));
        QVERIFY(!folder.isEmpty());
        QTemporaryDir desktop;
        QuickPayConverter converter(folder);
        converter.setRejectsFolder(desktop.path());
        QString message;
        QVERIFY2(converter.parseGetErrorMessage(&message), qPrintable(message));
        const auto payments = converter.zvnPayments();
        QCOMPARE(payments.size(), 1);
        QCOMPARE(payments.first()->beneficiary(), QStringLiteral("Strom AG"));
        QCOMPARE(payments.first()->amount().value_or(Decimal()).toString(2, Decimal::RoundingMode::Plain),
                 QStringLiteral("1234.50"));
        QCOMPARE(converter.rejectedCount(), 1);
        const auto rejects = XmlDocument::parseFile(converter.rejectsFilePath());
        QVERIFY(rejects);
        QCOMPARE(rejects->firstText(QStringLiteral("//Pmt_BeneficiaryAddessL1")), QStringLiteral("Refused AG"));
        QCOMPARE(converter.refusals().size(), 1);
        QVERIFY2(converter.refusals().first().startsWith(QStringLiteral("Payment 1: ")) &&
                     converter.refusals().first().contains(reason),
                 qPrintable(converter.refusals().first()));
    }

    // A file that breaks: the first payment is refused and the second converts before the break, yet
    // nothing is kept (no payment, no account, no rejects file) and the message names the place.
    void brokenPaymentsFileKeepsNothing_data()
    {
        QTest::addColumn<QByteArray>("payments");
        QTest::addColumn<QString>("where");
        const QByteArray refused = qpfElement(QpfFields{{"Pmt_TransactionType", "9"}});
        const QByteArray good = refused + qpfElement(qpfRedSlip("10.00"));
        QTest::newRow("cut off within payment 3")
            << qpfPayments(good + "<Payment><Pmt_TransactionType>1</Pmt_Transac", false)
            << "payments.xml, payment 3 (line 5";
        QTest::newRow("crossed tags in payment 3")
            << qpfPayments(good + "<Payment><Pmt_Amount>5</Pmt_Currency></Payment>\n") << "payment 3 (line 5";
        QTest::newRow("undeclared entity in payment 2")
            << qpfPayments(refused + "<Payment><Pmt_BeneficiaryAddessL1>A &nbsp; B</Pmt_BeneficiaryAddessL1>"
                                     "</Payment>\n")
            << "payment 2 (line 4";
        QTest::newRow("stray text after payment 2")
            << qpfPayments(good + "&bogus;\n") << "after payment 2 (line 5";
        QTest::newRow("cut off after payment 2") << qpfPayments(good, false) << "after payment 2";
    }
    void brokenPaymentsFileKeepsNothing()
    {
        QFETCH(QByteArray, payments);
        QFETCH(QString, where);
        const QString folder = qpfFolder(dir_, QString::fromLatin1(QTest::currentDataTag()), payments);
        QVERIFY(!folder.isEmpty());
        QTemporaryDir desktop;
        QuickPayConverter converter(folder);
        converter.setRejectsFolder(desktop.path());
        QString message;
        QVERIFY(!converter.parseGetErrorMessage(&message));
        const QString start = localizedMiscString(QStringLiteral("qpXmlImportXMLError")).section(QStringLiteral("%@"), 0, 0);
        QVERIFY2(message.startsWith(start), qPrintable(message));
        QVERIFY2(message.contains(where), qPrintable(message));
        QVERIFY(converter.zvnPayments().isEmpty());
        QVERIFY(converter.zvnMyAccounts().isEmpty());
        QCOMPARE(converter.rejectedCount(), 0);
        QVERIFY(converter.rejectsFilePath().isEmpty());
        QVERIFY(QDir(desktop.path()).isEmpty());
    }
};

ZV_TEST_CLASS(QuickPayFaultsTest)
#include "tst_QuickPayFaults.moc"
