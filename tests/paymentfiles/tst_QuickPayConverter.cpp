// The QuickPay import: the folder's two files found by their root elements and the messages when they are not,
// the kind table over small payment elements, order numbers per DTA date, debit accounts found or added, the
// rejects file (each refused element copied whole, never replacing an earlier file), and QR-bills made from
// the published sample payloads giving back their fields.
#include "TestMain.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "paymentfiles/import/QuickPayConverter.h"
#include "rules/ZVNClearingsManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Two debit accounts in different notations, one with a postal account number and one with an
// IBAN, the second without holder fields and with quotes in its name. Their sequence matters:
// ordersAccountsAndRejects() expects them back in this order, before any account the import adds.
const char* const kAccounts = R"(<?xml version="1.0" encoding="UTF-8"?>
<QuickPay><Accounts>
<Account><Acc_Clearing>9000</Acc_Clearing><Acc_Currency>CHF</Acc_Currency><Acc_HolderAddressL1>Anna Muster</Acc_HolderAddressL1><Acc_HolderAddressL2>Weg 1</Acc_HolderAddressL2><Acc_HolderZipCode>8001</Acc_HolderZipCode><Acc_HolderCity>Zürich</Acc_HolderCity><Acc_Imputation>1010</Acc_Imputation><Acc_Name>Post</Acc_Name><Acc_Number>25-9876-7</Acc_Number></Account>
<Account><Acc_Clearing>762</Acc_Clearing><Acc_Currency>CHF</Acc_Currency><Acc_Name>Bank 'A'</Acc_Name><Acc_Number>CH9300762011623852957</Acc_Number></Account>
</Accounts></QuickPay>
)";

// Builds one payment element. The values are escaped, so a text such as "Fish & <Chips>" keeps the
// XML well formed, but the keys become tag names as they are and must be valid ones. The map sorts
// its keys, so the fields appear alphabetically.
QString qpElement(const QMap<QString, QString>& fields)
{
    QString text = QStringLiteral("<Payment>");
    for (auto it = fields.begin(); it != fields.end(); ++it)
        text += QStringLiteral("<%1>%2</%1>").arg(it.key(), it.value().toHtmlEscaped());
    return text + QStringLiteral("</Payment>\n");
}

using Fields = QMap<QString, QString>;

// The fields that the tests' payments have in common. The holder account is the first one in
// kAccounts, so by default the debit account is found and none is added. Dates are written with
// two-digit day and month. A test changes a field by inserting its key again, which replaces the
// value.
Fields qpBase(const QString& type, const QString& amount, const QString& dtaDate = QStringLiteral("01.03.2024"))
{
    return Fields{{"Pmt_TransactionType", type},
                  {"Pmt_Amount", amount},
                  {"Pmt_Currency", "CHF"},
                  {"Pmt_DueDate", "05.03.2024"},
                  {"Pmt_DtaDate", dtaDate},
                  {"Pmt_HolderBankAccount", "25-9876-7"},
                  {"Pmt_HolderBankAccountName", "Post"},
                  {"Pmt_HolderAddessL1", "Anna Muster"},
                  {"Pmt_HolderAddessL4", "8001 Zürich"}};
}

// QVERIFY leaves the function with a plain return, so this helper has to be void, and a failure
// here ends the helper but not the test that called it. The file is closed when the function
// returns, so its content is complete before a converter reads it.
void qpWrite(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Writes a complete import folder with the fixed accounts and the given payment elements. The
// folder lies in a directory that several tests share, so each caller needs a name of its own; a
// repeated name would overwrite the two files.
QString qpFolder(const QTemporaryDir& dir, const QString& name, const QStringList& payments)
{
    const QString folder = dir.filePath(name);
    QDir().mkpath(folder);
    qpWrite(QDir(folder).filePath("accounts.xml"), kAccounts);
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuickPay><Payments>\n";
    for (const QString& p : payments)
        text += p.toUtf8();
    text += "</Payments></QuickPay>\n";
    qpWrite(QDir(folder).filePath("payments.xml"), text);
    return folder;
}

} // namespace

// The shared directory lasts as long as the test object and takes the import folders from
// qpFolder(). Rejects go to a separate temporary folder in each test, so a rejects file from one
// run cannot change the file name chosen in another.
class QuickPayConverterTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        // Asks for the shared manager once before the first test; kinds() hands the same one to
        // its converters.
        ZVNClearingsManager::sharedClearingsManager();
    }

    void folderMessages_data()
    {
        QTest::addColumn<QStringList>("files"); // name=content
        QTest::addColumn<QString>("key");
        // The list is the root element itself here, while qpFolder() wraps it in an outer element.
        const QString payments = "payments.xml=<Payments><Payment/></Payments>";
        const QString accounts = "accounts.xml=<Accounts/>";
        QTest::newRow("only the payments file") << QStringList{payments} << "qpXmlImportNotEnoughFiles";
        // There are two files in the folder, but a text file does not make up for the missing
        // accounts file.
        QTest::newRow("payments and a text file") << QStringList{payments, "notes.txt=x"} << "qpXmlImportNotEnoughFiles";
        QTest::newRow("two payments files")
            << QStringList{payments, "more.xml=<Payments/>", accounts} << "qpXmlImportDuplicateFiles";
        // Both proper files are present as well, so the import has to stop at the bad one and not
        // skip it. Its name sorts before theirs.
        QTest::newRow("a file that is no XML first") << QStringList{"a.xml=", payments, accounts}
                                                     << "qpXmlImportXMLError";
        // A lone dash is no file entry: folderMessages() then writes nothing and points the
        // converter at a path that does not exist.
        QTest::newRow("missing folder") << QStringList{"-"} << "qpXmlImportStandardError";
    }
    void folderMessages()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, key);
        QTemporaryDir folder;
        QString path = folder.path();
        for (const QString& file : files) {
            if (file == QLatin1String("-")) {
                path = folder.filePath("nothing here");
                continue;
            }
            // The split is at the first equals sign, so the content after it may contain further
            // ones.
            const qsizetype eq = file.indexOf('=');
            qpWrite(folder.filePath(file.left(eq)), file.mid(eq + 1).toUtf8());
        }
        QuickPayConverter converter(path);
        // The rejects folder is set even when the import path does not exist, so a rejects file
        // could only land in the temporary folder.
        converter.setRejectsFolder(folder.path());
        QString message;
        QVERIFY(!converter.parseGetErrorMessage(&message));
        const QString expected = localizedMiscString(key);
        // Some messages have a "%@" that is filled in at run time. The comparison covers the text
        // before it, or the whole message when there is no placeholder.
        QVERIFY2(message.startsWith(expected.section(QStringLiteral("%@"), 0, 0)), qPrintable(message));
        QVERIFY(converter.zvnPayments().isEmpty());
    }

    // The kind table: one element per row, the kind made (empty: rejected) and a field that tells it.
    void kinds_data()
    {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // The field set is carried from row to row and changed step by step, so a row contains all
        // inserts since the last qpBase() call. Each row stores its own copy, and later changes do
        // not reach back. Moving a row can therefore change what it tests.
        Fields f = qpBase("1", "10");
        QTest::newRow("1 without first lines") << f << "PaymentBP" << "benName" << localizedMiscString("qpMissingBeneficiary");
        f.insert("Pmt_BeneficiaryAddessL1", "Strom AG");
        f.insert("Pmt_RecipientAddessL1", "Bank");
        f.insert("Pmt_BvrReference", "210000000003139471430009017");
        QTest::newRow("1 with both first lines") << f << "PaymentBB" << "benReference" << "210000000003139471430009017";
        f = qpBase("2", "10");
        // 25-9876-7 becomes an IBAN in steps: the middle part is padded to six digits, giving
        // 250098767, then the whole to twelve, giving 000250098767. The clearing 09000 goes in
        // front, and CH90 completes it.
        f.insert("Pmt_BeneficiaryBankAccount", "25-9876-7");
        QTest::newRow("2 to a postal account") << f << "PaymentCH" << "benAccount" << "CH9009000000250098767";
        QTest::newRow("2 postal account's clearing") << f << "PaymentCH" << "benClearing" << "9000";
        f = qpBase("2", "10");
        f.insert("Pmt_RecipientPostalAccount", "80-2-2");
        f.insert("Pmt_RecipientAddessL3", "Weg 3");
        QTest::newRow("2 otherwise a red slip") << f << "PaymentVP" << "benAdress" << "Weg 3";
        f = qpBase("3", "10");
        f.insert("Pmt_TransactionType3", "IBAN");
        // Lower case and spaces must not matter. The clearing 762 is read from the IBAN itself:
        // the five digits after CH93 are 00762, without their leading zeros.
        f.insert("Pmt_BeneficiaryIban", "ch93 0076 2011 6238 5295 7");
        f.insert("Pmt_BeneficiaryCountryCode", "CH");
        QTest::newRow("3 IBAN in CHF to CH") << f << "PaymentCH" << "benClearing" << "762";
        // Only the currency changes, and that alone turns the same Swiss IBAN into another kind.
        // The account also has to come back in upper case and without spaces.
        f.insert("Pmt_Currency", "EUR");
        QTest::newRow("3 IBAN in EUR") << f << "PaymentSEPA" << "benAccount" << "CH9300762011623852957";
        f = qpBase("3", "10");
        f.insert("Pmt_TransactionType3", "IBAN");
        f.insert("Pmt_Currency", "USD");
        f.insert("Pmt_BeneficiaryIban", "DE89370400440532013000");
        f.insert("Pmt_RecipientSwift", "COBADEFFXXX");
        f.insert("Pmt_CostsSharing", "3");
        QTest::newRow("3 IBAN elsewhere with a BIC") << f << "PaymentISO" << "bankInstructions" << "CHG/OUR";
        // Only the BIC is taken away; the remaining fields are those of the row before, so its
        // absence decides the kind.
        f.remove("Pmt_RecipientSwift");
        QTest::newRow("3 IBAN elsewhere without a BIC") << f << "PaymentIPI" << "benAccount" << "DE89370400440532013000";
        f = qpBase("3", "10");
        f.insert("Pmt_TransactionType3", "Clearing");
        f.insert("Pmt_BeneficiaryCountryCode", "CH");
        f.insert("Pmt_RecipientClearing", "762");
        QTest::newRow("3 clearing in CHF") << f << "PaymentCC" << "benClearing" << "762";
        f = qpBase("3", "10");
        f.insert("Pmt_TransactionType3", "Other");
        // The postal code and the city arrive as two fields and are joined into one: 75001 and
        // Paris give "75001 Paris".
        f.insert("Pmt_BeneficiaryZipCode", "75001");
        f.insert("Pmt_BeneficiaryCity", "Paris");
        QTest::newRow("3 other") << f << "PaymentEB" << "benCity" << "75001 Paris";
        // Everything but the word stays as in the accepted row before, so the unknown word is the
        // reason for the refusal.
        f.insert("Pmt_TransactionType3", "Cheque");
        QTest::newRow("3 another word") << f << "" << "" << "";
        f = qpBase("4", "10");
        f.insert("Pmt_BeneficiaryIban", "CH00 1234");
        QTest::newRow("4 with an invalid IBAN") << f << "" << "" << "";
        QTest::newRow("type 5") << qpBase("5", "10") << "" << "" << "";
        f = qpBase("1", "10");
        // Without leading digits there is no postal code to cut off, and the whole line becomes
        // the town.
        f.insert("Pmt_HolderAddessL4", "Zürich");
        QTest::newRow("holder line without postal code") << f << "PaymentBP" << "myCity" << "Zürich";
        // A foreign postal code keeps its leading zero, and the town is what follows all of its digits.
        f.insert("Pmt_HolderAddessL4", "01067 Dresden");
        QTest::newRow("holder postal code") << f << "PaymentBP" << "myZip" << "01067";
        QTest::newRow("holder town after a postal code") << f << "PaymentBP" << "myCity" << "Dresden";
        f = qpBase("1", "10");
        // Compared with 05.03.2024 in qpBase() only the leading zeros are missing, and this is
        // enough to have the payment refused.
        f.insert("Pmt_DueDate", "5.3.2024");
        QTest::newRow("due date of one-digit day and month") << f << "" << "" << "";
        f = qpBase("1", "10");
        // The number belongs to the second listed account while the name fits neither. The number
        // wins, and the payment takes over the listed name.
        f.insert("Pmt_HolderBankAccount", "CH9300762011623852957");
        f.insert("Pmt_HolderBankAccountName", "Renamed");
        QTest::newRow("debit account found by number") << f << "PaymentBP" << "myAccountName" << "Bank 'A'";
        QTest::newRow("holder clearing from the IBAN") << f << "PaymentBP" << "myClearing" << "762";
    }
    void kinds()
    {
        QFETCH(Fields, fields);
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir rejects;
        // Row names are unique, so each row gets an import folder of its own.
        const QString folder = qpFolder(dir_, QString::fromLatin1(QTest::currentDataTag()), {qpElement(fields)});
        QuickPayConverter converter(folder);
        converter.setClearingsManager(&ZVNClearingsManager::sharedClearingsManager());
        converter.setRejectsFolder(rejects.path());
        QString message;
        // The parse succeeds even in rows where the only payment is refused: a rejected element is
        // counted, it is not an error of the whole import.
        QVERIFY2(converter.parseGetErrorMessage(&message), qPrintable(message));
        const auto payments = converter.zvnPayments();
        if (kind.isEmpty()) {
            QVERIFY(payments.isEmpty());
            QCOMPARE(converter.rejectedCount(), 1);
            return;
        }
        QCOMPARE(payments.size(), 1);
        QCOMPARE(payments[0]->className(), kind);
        const QVariant got = payments[0]->valueForKey(key);
        // A date would be compared by its day in ISO form, because its plain text form would
        // include the time.
        QCOMPARE(got.typeId() == QMetaType::QDateTime ? got.toDateTime().date().toString(Qt::ISODate) : got.toString(),
                 value);
        QCOMPARE(payments[0]->amount().value_or(Decimal()).toString(2, Decimal::RoundingMode::Plain), QStringLiteral("10.00"));
    }

    // Three DTA dates (later, earlier, later) make orders 2, 1, 2 after the binder's highest; two payments of
    // an unknown debit account add one account; rejected elements go whole into a new file.
    void ordersAccountsAndRejects()
    {
        Fields later = qpBase("1", "1.05", "10.03.2024");
        // The five digits after CH44 are 31999. The holder clearing is left blank below, so the
        // clearing checked at the end has to come from this IBAN.
        later.insert("Pmt_HolderBankAccount", "CH4431999123000889012");
        later.insert("Pmt_HolderBankAccountName", "New & <Account>");
        later.insert("Pmt_HolderClearing", "");
        Fields earlier = qpBase("1", "2.10", "01.03.2024");
        Fields refused = qpBase("3", "7", "01.03.2024");
        refused.insert("Pmt_TransactionType3", "Cheque");
        refused.insert("Pmt_CommunicationL1", "Fish & <Chips>");
        // The elements are deliberately not in date order, and the refused one shares its date
        // with an accepted one.
        const QString folder =
            qpFolder(dir_, "orders", {qpElement(later), qpElement(earlier), qpElement(later), qpElement(refused)});
        QTemporaryDir desktop;
        // The usual name for the rejects file is already taken, so the new file has to get a
        // number added.
        qpWrite(desktop.filePath("QuickPay payments not imported.xml"), "earlier file");
        QuickPayConverter converter(folder);
        converter.setRejectsFolder(desktop.path());
        // This is the highest number in use, not the first one given out: the earliest date gets 4
        // + 1 = 5 and the next date gets 6.
        converter.setFirstOrderNumber(4);
        QString message;
        QVERIFY2(converter.parseGetErrorMessage(&message), qPrintable(message));
        const auto payments = converter.zvnPayments();
        QCOMPARE(payments.size(), 3);
        // The payments come back sorted by order, not as they stand in the file: 1 March first
        // with 5, then both of 10 March with 6.
        QCOMPARE(payments[0]->orderNumber().value_or(0), 5);
        QCOMPARE(payments[1]->orderNumber().value_or(0), 6);
        QCOMPARE(payments[2]->orderNumber().value_or(0), 6);
        const auto accounts = converter.zvnMyAccounts();
        // Two accounts come from the accounts file. The third is added once, although two payments
        // name it.
        QCOMPARE(accounts.size(), 3);
        QCOMPARE(accounts[0]->myIBAN(), QStringLiteral("CH9009000000250098767"));
        QCOMPARE(accounts[1]->myIBAN(), QStringLiteral("CH9300762011623852957"));
        QCOMPARE(accounts[2]->myAccountName(), QStringLiteral("New & <Account>"));
        QCOMPARE(payments[1]->myAccountName(), QStringLiteral("New & <Account>"));
        QCOMPARE(payments[1]->myClearing(), QStringLiteral("31999"));

        QCOMPARE(converter.rejectedCount(), 1);
        QCOMPARE(QFileInfo(converter.rejectsFilePath()).fileName(), QStringLiteral("QuickPay payments not imported 2.xml"));
        QFile earlierFile(desktop.filePath("QuickPay payments not imported.xml"));
        QVERIFY(earlierFile.open(QIODevice::ReadOnly));
        QCOMPARE(earlierFile.readAll(), QByteArray("earlier file"));
        // The rejects file is parsed again and not compared as text, which shows that it is well
        // formed and that the special characters survive being copied.
        const auto rejects = XmlDocument::parseFile(converter.rejectsFilePath());
        QVERIFY(rejects);
        QCOMPARE(rejects->nodes("//Payments/Payment").size(), 1);
        QCOMPARE(rejects->firstText("//Pmt_CommunicationL1"), QStringLiteral("Fish & <Chips>"));
    }

    // Type 4 payments carrying the published sample payloads: each QR payment gives back the payload's
    // creditor, IBAN, amount, currency, reference and message; the amounts add up to the cent.
    void qrBillsFromSamplePayloads()
    {
        // The macro must be a string literal, as it is joined with the path when compiling.
        const QDir samples(QStringLiteral(ZV_SHARED_DIR "/data/samples/qrbill/sprain_qrcodes"));
        if (!samples.exists())
            QSKIP("../shared/data/samples/qrbill is not there");
        QStringList elements;
        QList<QStringList> payloads;
        qint64 totalCents = 0;
        // Sorting by name fixes the sequence in which elements and payloads are collected.
        for (const QString& name : samples.entryList({"*.txt"}, QDir::Files, QDir::Name)) {
            QFile file(samples.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            // Line numbers count from 0 as in the Swiss QR code layout: 4 is the creditor's
            // address type, 18 the amount, 27 the reference type. Samples without a structured
            // address, an amount or a reference are left out. value() gives an empty text past the
            // end, so a payload that is too short is skipped as well.
            if (lines.value(4) != QLatin1String("S") || lines.value(18).isEmpty() || lines.value(27) == QLatin1String("NON"))
                continue;
            Fields f = qpBase("4", lines.value(18));
            f.insert("Pmt_Currency", lines.value(19));
            f.insert("Pmt_BeneficiaryIban", lines.value(3));
            f.insert("Pmt_BeneficiaryAddessL1", lines.value(5));
            f.insert("Pmt_BeneficiaryAddessL2", lines.value(6) + QLatin1Char(' ') + lines.value(7));
            f.insert("Pmt_BeneficiaryZipCode", lines.value(8));
            f.insert("Pmt_BeneficiaryCity", lines.value(9));
            f.insert("Pmt_BeneficiaryCountryCode", lines.value(10));
            f.insert("Pmt_BvrReference", lines.value(28));
            f.insert("Pmt_CommunicationL1", lines.value(29));
            elements << qpElement(f);
            // Both lists grow only here, so element i and payload i stay a pair.
            payloads << lines;
            // Rounding is needed because the product can fall just short of the whole cent: 1.15 *
            // 100 gives 114.99999999999999 and would be cut to 114.
            totalCents += qRound64(lines.value(18).toDouble() * 100);
        }
        // Without a minimum the test would pass even if the filter had left out each sample.
        QVERIFY(payloads.size() >= 5);
        const QString folder = qpFolder(dir_, "qr", elements);
        QTemporaryDir desktop;
        QuickPayConverter converter(folder);
        converter.setRejectsFolder(desktop.path());
        QString message;
        QVERIFY2(converter.parseGetErrorMessage(&message), qPrintable(message));
        const auto payments = converter.zvnPayments();
        // No sample may be rejected, or the pairs below would shift. All elements also have the
        // same DTA date, so they belong to one order.
        QCOMPARE(payments.size(), payloads.size());
        qint64 sum = 0;
        for (int i = 0; i < payments.size(); ++i) {
            const QStringList& want = payloads[i];
            QCOMPARE(payments[i]->className(), QStringLiteral("PaymentQR"));
            const QStringList got = payments[i]->valueForKey("parsedQrCode").toString().split(QLatin1Char('\n'));
            for (int line : {3, 4, 5, 6, 7, 8, 9, 10, 18, 19, 27, 28, 29})
                QCOMPARE(got.value(line), want.value(line));
            // With exactly two decimals, dropping the point gives cents: 10.00 becomes 1000.
            sum += payments[i]->amount().value_or(Decimal()).toString(2, Decimal::RoundingMode::Plain).remove('.').toLongLong();
        }
        QCOMPARE(sum, totalCents);
    }
};

// As the class is defined in this source file, its moc output has to be included after it.
ZV_TEST_CLASS(QuickPayConverterTest)
#include "tst_QuickPayConverter.moc"
