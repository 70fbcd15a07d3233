// The UBS Pay converter over folders that python3-dbf writes (accounts, open payments in a DOS code page,
// archived payments with a deleted record) and a categories file: every record not marked deleted comes in
// with dbfread's amounts to the cent, orders by date, the kind table, debit accounts found through IBANs or
// matched by the user, made-up names after the binder's highest, and the folder left byte for byte.
#include "TestMain.h"
#include "XBaseTestTables.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "paymentfiles/import/UBSPayConverter.h"
#include "paymentfiles/import/xbase/DbfTable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace xbasetest;

namespace {

QByteArray writeFolderScript()
{
    QFile file(QStringLiteral(ZV_TEST_DATA_DIR "/ubspay/write_folder.py"));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QMap<QString, QByteArray> hashes(const QString& folder)
{
    QMap<QString, QByteArray> result;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(QDir(folder).filePath(name));
        file.open(QIODevice::ReadOnly);
        result.insert(name, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    return result;
}

// dbfread's sum of BETRAG over the records not marked deleted, in cents.
qint64 dbfreadCents(const QString& path)
{
    const QByteArray out = runPython(
        "import sys, dbfread\nprint(sum(round(r['BETRAG'] * 100) for r in dbfread.DBF(sys.argv[1])))", {path});
    return out.trimmed().toLongLong();
}

qint64 cents(const Payment& payment)
{
    return payment.amount().value_or(Decimal()).toString(2, Decimal::RoundingMode::Bankers).remove('.').toLongLong();
}

} // namespace

class UBSPayConverterTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    QString folder(bool withMissingAccounts)
    {
        const QString path = dir_.filePath(withMissingAccounts ? "missing" : "plain");
        QDir().mkpath(path);
        QString error;
        QStringList arguments{path};
        if (withMissingAccounts)
            arguments << "missing";
        runPython(writeFolderScript(), arguments, &error);
        if (!error.isEmpty())
            qWarning("%s", qPrintable(error));
        return path;
    }

private slots:
    void initTestCase()
    {
        QString reason;
        if (!havePythonModules(&reason))
            QSKIP(qPrintable(reason));
    }

    void folderComesInWholeAndUnchanged()
    {
        const QString path = folder(false);
        const auto before = hashes(path);
        UBSPayConverter converter(path);
        converter.setExistingBeneficiaryNames({"Beneficiary-0006", "Beneficiary-12", "Other"});
        QCOMPARE(converter.parse(), int(UBSPayConverter::Done));
        QCOMPARE(hashes(path), before);

        const auto& payments = converter.zvnPayments();
        // Archive: 5 records, one deleted and one of an unknown kind; two current payments.
        QCOMPARE(payments.size(), 5);
        qint64 sum = 0;
        for (const auto& p : payments)
            if (p->orderNumber().value_or(0) != 0)
                sum += cents(*p);
        qint64 sumCurrent = 0;
        for (const auto& p : payments)
            if (p->orderNumber().value_or(0) == 0)
                sumCurrent += cents(*p);
        QCOMPARE(sum, dbfreadCents(QDir(path).filePath("eparchiv.dbf")) - 999);
        QCOMPARE(sumCurrent, dbfreadCents(QDir(path).filePath("epopen.dbf")));

        // Orders by date: 1 May (the earlier of TERMIN and ARCHIV for the "B" record) before 3 May.
        // Within a day the records come per debit account, by the account's name.
        QCOMPARE(payments[0]->className(), QStringLiteral("PaymentEBSWIFT"));
        QCOMPARE(payments[0]->valueForKey("benCommunications").toString(), QStringLiteral("Urgent"));
        QCOMPARE(payments[0]->benName(), QStringLiteral("Beneficiary-0007"));
        QCOMPARE(payments[0]->myAccountName(), QStringLiteral("Post"));
        QCOMPARE(payments[1]->className(), QStringLiteral("PaymentBB"));
        QCOMPARE(payments[1]->orderNumber().value_or(-1), 1);
        QCOMPARE(payments[1]->status().value_or(-1), 12);
        QCOMPARE(payments[1]->valueForKey("benReference").toString(), QStringLiteral("000000000000000000000000016"));
        QCOMPARE(payments[1]->myAccountName(), QStringLiteral("Salär")); // found through the IBAN's digits
        QCOMPARE(payments[2]->className(), QStringLiteral("PaymentVP"));
        QCOMPARE(payments[2]->orderNumber().value_or(-1), 2);
        QCOMPARE(payments[2]->benName(), QStringLiteral("Müller AG"));
        QCOMPARE(payments[2]->accDate(), QStringLiteral("03.05.2024"));
        QCOMPARE(converter.upMyAccountsMappings().value("80-2-5")->bezeichner, QStringLiteral("Salär"));

        // Current payments: no order, status 0; a DOS table's umlauts read in its code page.
        QCOMPARE(payments[3]->benName(), QStringLiteral("Zürcher Söhne"));
        QCOMPARE(payments[3]->status().value_or(-1), 0);
        QCOMPARE(payments[3]->amount()->toString(2, Decimal::RoundingMode::Bankers), QStringLiteral("1234567.89"));
        QCOMPARE(payments[4]->benName(), QStringLiteral("Beneficiary-0008"));

        QCOMPARE(converter.zvnGroupNamesDictionary().value("Lieferanten"),
                 (QSet<QString>{"Müller AG", "Zürcher Söhne"}));
        QCOMPARE(converter.zvnGroupNamesDictionary().value("Essen"), QSet<QString>{"Bäckerei"});
        QCOMPARE(converter.zvnBenGroups().size(), 2);

        const auto accounts = converter.myAccounts();
        QCOMPARE(accounts.size(), 2);
        QCOMPARE(accounts[0]->myAccountName(), QStringLiteral("Post"));
        // A blank BC gives "?", which an own account keeps as the clearing number 0.
        QCOMPARE(accounts[0]->myClearing(), QStringLiteral("0"));
        QCOMPARE(accounts[0]->myZip(), QStringLiteral("?"));
        QCOMPARE(accounts[1]->myClearing(), QStringLiteral("235"));
        QCOMPARE(accounts[1]->myIBAN(), QStringLiteral("CH8100235235802512345"));

        // A second run makes the same names again and keeps nothing of the first.
        QCOMPARE(converter.parse(), int(UBSPayConverter::Done));
        QCOMPARE(converter.beneficiariesByName().size(), 5);
        QVERIFY(converter.beneficiariesByName().contains("Beneficiary-0007"));
        QVERIFY(!converter.beneficiariesByName().contains("Beneficiary-0009"));
    }

    void unknownAccountsAreMatchedOneByOne()
    {
        const QString path = folder(true);
        UBSPayConverter converter(path);
        QCOMPARE(converter.parse(), int(UBSPayConverter::AccountsToMatch));
        QVERIFY(converter.zvnPayments().isEmpty());
        QCOMPARE(converter.upMyAccountsToMap(), (QStringList{"11-111-1", "55-555-5", "99-999-9"}));
        QCOMPARE(converter.indexOfUpMyAccountToMap("99-999-9"), 2);
        QVERIFY(converter.upMyAccountNumberToMapAtIndex(3).isNull());
        converter.setMappingForAccount("55-555-5", converter.upMyAccountForAccount("12-345-6"));
        converter.setMappingForAccount("11-111-1", converter.upMyAccountForAccount("12-345-6"));
        auto unknown = std::make_shared<UPMyAccount>();
        unknown->kontoStored = "99-999-9";
        unknown->bezeichner = "UBSPay: 99-999-9";
        converter.setMappingForAccount("99-999-9", unknown);
        QCOMPARE(converter.parse(), int(UBSPayConverter::Done));
        QCOMPARE(converter.zvnPayments().size(), 8);
        QCOMPARE(converter.zvnPayments()[3]->myAccountName(), QStringLiteral("Post"));
        QCOMPARE(converter.zvnPayments()[3]->orderNumber().value_or(-1), 3);
        QCOMPARE(converter.zvnPayments()[4]->myAccountName(), QStringLiteral("UBSPay: 99-999-9"));
    }

    // A table that is there but cannot be read stops the import with its name, rather than leaving its
    // records out.
    void unreadableTableStopsTheImport()
    {
        const QString path = folder(false);
        QFile archive(QDir(path).filePath("eparchiv.dbf"));
        QVERIFY(archive.open(QIODevice::ReadWrite));
        QByteArray bytes = archive.readAll();
        bytes[8] = 0x10, bytes[9] = 0; // a header length without room for a field
        archive.seek(0);
        archive.write(bytes);
        archive.close();
        UBSPayConverter converter(path);
        QCOMPARE(converter.parse(), int(UBSPayConverter::Unreadable));
        QVERIFY2(converter.lastError().contains("eparchiv.dbf"), qPrintable(converter.lastError()));
        QVERIFY(converter.zvnPayments().isEmpty());
    }

    // A record whose amount or date python3-dbf wrote in no form a payment can have is left out with its
    // table, record number, field and text; the others come in. Never 0.00 for letters, never a negative
    // payment, never a date run on into the next month.
    void unreadableRecordsAreRefused_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::newRow("letters") << "Record 2 of eparchiv.dbf: the amount “abc” (BETRAG)";
        QTest::newRow("negative in a text field") << "Record 3 of eparchiv.dbf: the amount “-5.00” (BETRAG) is negative";
        QTest::newRow("blank") << "Record 4 of eparchiv.dbf: the field BETRAG is empty";
        QTest::newRow("dotted thousands") << "Record 5 of eparchiv.dbf: the amount “1.234,50” (BETRAG)";
        QTest::newRow("day the month lacks") << "Record 6 of eparchiv.dbf: the date “20240231” (TERMIN)";
        QTest::newRow("two-digit year") << "Record 7 of eparchiv.dbf: the date “240301” (ARCHIV)";
        QTest::newRow("negative in a numeric field") << "Record 1 of epopen.dbf: the amount “-5.00” (BETRAG) is negative";
    }
    void unreadableRecordsAreRefused()
    {
        QFETCH(QString, reason);
        const QString path = dir_.filePath("refusals");
        if (!QDir(path).exists()) {
            QDir().mkpath(path);
            QString error;
            runPython(R"(
import sys, os, dbf
os.chdir(sys.argv[1])
t = dbf.Table('eplast.dbf', 'KONTO C(34); BC C(6); BEZEICHNER C(30)', dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE); t.append(('12-345-6', '', 'Post')); t.close()
fields = 'ZA C(1); TERMIN C(8); ARCHIV C(8); LASTKONTO C(30); BETRAG %s; ENDKONTO C(30); ENDADDR1 C(30); WAEHRUNG C(3)'
t = dbf.Table('eparchiv.dbf', fields % 'C(12)', dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
for termin, archiv, betrag in [('20240503', '20240503', '12.50'), ('20240503', '20240503', 'abc'),
                               ('20240503', '20240503', '-5.00'), ('20240503', '20240503', ''),
                               ('20240503', '20240503', '1.234,50'), ('20240231', '20240503', '12.50'),
                               ('20240503', '240301', '12.50')]:
    t.append(('R', termin, archiv, '12-345-6', betrag, '80-2-5', 'Muster AG', 'CHF'))
t.close()
t = dbf.Table('epopen.dbf', fields % 'N(12,2)', dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('R', '20241201', '', '12-345-6', -5.00, '80-2-5', 'Muster AG', 'CHF'))
t.append(('R', '20241201', '', '12-345-6', 7.00, '80-2-5', 'Muster AG', 'CHF'))
t.close()
)",
                      {path}, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        UBSPayConverter converter(path);
        QCOMPARE(converter.parse(), int(UBSPayConverter::Done));
        QStringList amounts;
        for (const auto& p : converter.zvnPayments())
            amounts << p->amount().value_or(Decimal()).toString(2, Decimal::RoundingMode::Plain);
        QCOMPARE(amounts, (QStringList{"12.50", "7.00"}));
        QCOMPARE(converter.refusals().size(), 7);
        const QString all = converter.refusals().join('\n');
        QVERIFY2(all.contains(reason), qPrintable(all));
    }

    void emptyFolderIsDoneWithNothing()
    {
        QTemporaryDir empty;
        UBSPayConverter converter(empty.path());
        QCOMPARE(converter.parse(), int(UBSPayConverter::Done));
        QVERIFY(converter.zvnPayments().isEmpty());
        QVERIFY(converter.myAccounts().isEmpty());
    }
};

ZV_TEST_CLASS(UBSPayConverterTest)
#include "tst_UBSPayConverter.moc"
