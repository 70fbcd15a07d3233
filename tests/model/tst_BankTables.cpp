/*
 * Checks the tables that lead from a clearing number, an IBAN or a bank code to a connection
 * interface, a short name and the bank's abilities. Before the tests, a fixture of the bank master
 * is converted, written to a folder and read back as a clearing directory, which
 * MyAccountBankTables then consults. Lookups that need the directory depend on this setup, and the
 * pointer is taken back at the end. Null, unknown and known inputs are kept apart because they
 * give different answers.
 */
#include "TestMain.h"
#include "model/MyAccountBankTables.h"
#include "rules/BankCapabilityTable.h"
#include "rules/ClearingsConverter.h"
#include "rules/ZVNClearingsManager.h"

#include <QFile>
#include <QSet>
#include <QTest>
#include <memory>

namespace {

// A file that cannot be opened gives an empty array, so the failure shows in the caller's check of
// readMasterFile and not here.
QByteArray masterFixture(const QString& name)
{
    QFile file(QStringLiteral(ZV_TEST_DATA_DIR "/bankmaster/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The test object owns the directory, while MyAccountBankTables is handed a bare pointer to it.
// The directory therefore has to live until cleanupTestCase has set that pointer back to null.
class TestBankTables : public QObject
{
    Q_OBJECT
    std::unique_ptr<ZVNClearingsManager> m_directory;

private slots:
    // The order matters: the folder must be written before the manager is made from it. If a check
    // fails here, Qt Test skips the test functions, so none of them runs without the directory.
    void initTestCase()
    {
        ClearingsConverter converter;
        QVERIFY(converter.readMasterFile(masterFixture(QStringLiteral("master_fixture.txt"))));
        // The folder lies under the root kept for tests, so the converted tables do not mix with
        // other data.
        const QString folder = zvtest::isolatedRoot() + QStringLiteral("/bank-tables-directory");
        QVERIFY(converter.writeToFolder(folder));
        m_directory = std::make_unique<ZVNClearingsManager>(folder);
        MyAccountBankTables::setClearingsManager(m_directory.get());
    }
    // Runs before the test object and its directory are destroyed, so test classes that follow in
    // the same process do not meet a dangling pointer.
    void cleanupTestCase() { MyAccountBankTables::setClearingsManager(nullptr); }

    void tableHoldsEveryIdentifierOnce()
    {
        const BankCapabilityTable& table = BankCapabilityTable::shared();
        // Identifiers 0 to 14 are 15 interfaces and 30 to 57 are 28, which makes 43.
        QCOMPARE(table.interfaceCount(), 43);
        QSet<QString> codes;
        for (int id = 0; id <= 57; ++id) {
            const QString code = table.codeForIdentifier(id);
            QCOMPARE(code == QLatin1String("???"), id >= 15 && id <= 29);
            if (code != QLatin1String("???"))
                codes.insert(code);
        }
        // The set drops duplicates, so 43 codes means that no two identifiers share one.
        QCOMPARE(codes.size(), 43);
        QString error;
        // A JSON array at the top level is refused. The next check uses an entry with an id but no
        // code, and its message has to name both required fields.
        QVERIFY(!BankCapabilityTable::fromJson("[]", &error));
        QVERIFY(!BankCapabilityTable::fromJson(R"({"connectionInterfaces": [{"id": 1}]})", &error));
        QVERIFY(error.contains(QStringLiteral("id and code")));
    }

    // Covers both ends of each range, the gap between them and the numbers just outside, 58 and
    // -1.
    void shortNameOfConnectionInterfaceID_data()
    {
        QTest::addColumn<long long>("identifier");
        QTest::addColumn<QString>("code");
        QTest::newRow("0") << 0LL << "MISC";
        QTest::newRow("1") << 1LL << "UBS";
        QTest::newRow("3") << 3LL << "PF";
        QTest::newRow("14") << 14LL << "KBSG";
        QTest::newRow("15 has no bank") << 15LL << "???";
        QTest::newRow("20 has no bank") << 20LL << "???";
        QTest::newRow("29 has no bank") << 29LL << "???";
        QTest::newRow("30") << 30LL << "AKB";
        QTest::newRow("57") << 57LL << "VLH";
        QTest::newRow("58") << 58LL << "???";
        QTest::newRow("-1") << -1LL << "???";
        // 4294967297 is 2^32 + 1. Cut down to 32 bits it would be 1 and find a bank, so the row
        // shows that the identifier is compared at full width.
        QTest::newRow("huge") << 4294967297LL << "???";
    }
    void shortNameOfConnectionInterfaceID()
    {
        QFETCH(long long, identifier);
        QFETCH(QString, code);
        QCOMPARE(MyAccountBankTables::shortNameOfConnectionInterfaceID(identifier), code);
    }

    // A null group gives -1, while a group that is present but has no interface gives 0; callers
    // can tell the two apart.
    void connectionInterfaceIdentifierForBankGroup_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("identifier");
        QTest::newRow("null") << QString() << -1;
        QTest::newRow("02") << "02" << 1;
        QTest::newRow("04") << "04" << 2;
        // Two groups can share an interface: "04" and "5" both give 2.
        QTest::newRow("5") << "5" << 2;
        QTest::newRow("09") << "09" << 3;
        QTest::newRow("80000") << "80000" << 4;
        QTest::newRow("6156") << "6156" << 5;
        // Leading zeros do not count here: "00700" gives 6, the identifier that clearing 700 has
        // in the rows of bankOfClearing.
        QTest::newRow("00700") << "00700" << 6;
        QTest::newRow("781") << "781" << 14;
        QTest::newRow("89117") << "89117" << 57;
        QTest::newRow("788 has no interface") << "788" << 0;
        QTest::newRow("761") << "761" << 30;
        QTest::newRow("770") << "770" << 31;
        QTest::newRow("8440") << "8440" << 32;
        QTest::newRow("6850") << "6850" << 41;
        QTest::newRow("6877") << "6877" << 55;
        // Group 06 alone does not settle the bank. In bankOfClearing, 6180 and 6200 both belong to
        // it, yet the first has interface 5 and the second has none.
        QTest::newRow("06 itself") << "06" << 0;
        QTest::newRow("text") << "abc" << 0;
    }
    void connectionInterfaceIdentifierForBankGroup()
    {
        QFETCH(QString, group);
        QFETCH(int, identifier);
        QCOMPARE(MyAccountBankTables::connectionInterfaceIdentifierForBankGroup(group), identifier);
    }

    // The short name and the name come from different lookups and can differ for one clearing.
    void bankOfClearing_data()
    {
        QTest::addColumn<QString>("clearing");
        QTest::addColumn<int>("identifier");
        QTest::addColumn<QString>("bankShort");
        QTest::addColumn<QString>("bankName");
        // This clearing is a word and not a number: it has an interface and a short name, but no
        // bank name.
        QTest::newRow("EZAG") << "EZAG" << 3 << "PF" << QString();
        QTest::newRow("09000 without the directory") << "09000" << 3 << "PF"
                                                     << "PF";
        QTest::newRow("9000") << "9000" << 3 << "PF"
                              << "PF";
        QTest::newRow("group 06 under 768") << "6180" << 5 << "BCF"
                                            << "BCF";
        // no interface: the directory's short name, while the head office still names the bank
        QTest::newRow("group 06 under 788") << "6200" << 0 << "CE Genève"
                                            << "BCGE";
        QTest::newRow("781") << "781" << 14 << "KBSG"
                             << "KBSG";
        QTest::newRow("700") << "700" << 6 << "ZKB"
                             << "ZKB";
        // An unknown clearing gives -1 like a null one, whereas 6200 above is known and gives 0.
        QTest::newRow("unknown") << "99999" << -1 << QString() << QString();
        QTest::newRow("null") << QString() << -1 << QString() << QString();
    }
    void bankOfClearing()
    {
        QFETCH(QString, clearing);
        QFETCH(int, identifier);
        QFETCH(QString, bankShort);
        QFETCH(QString, bankName);
        QCOMPARE(MyAccountBankTables::bankConnectionInterfaceForClearing(clearing), identifier);
        QCOMPARE(MyAccountBankTables::bankShortForClearing(clearing), bankShort);
        // QCOMPARE takes a null and an empty QString as equal, so the line above cannot tell "no
        // bank" from an empty name. This check can.
        QCOMPARE(MyAccountBankTables::bankShortForClearing(clearing).isNull(), bankShort.isNull());
        QCOMPARE(MyAccountBankTables::bankNameForClearing(clearing), bankName);
    }

    // In a Swiss IBAN the five digits after the country code and the two check digits are the
    // clearing. CH56 00700 110000012345 therefore leads to clearing 700, and CH56 06200
    // 000000012345 to 6200.
    void bankShortForIBAN_data()
    {
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("bankShort");
        QTest::newRow("PostFinance") << "CH9009000000250098767"
                                     << "PF";
        QTest::newRow("cantonal bank") << "CH5600700110000012345"
                                       << "ZKB";
        QTest::newRow("no interface") << "CH5606200000000012345"
                                      << "CE Genève";
        QTest::newRow("unknown") << "CH5699999000000012345" << QString();
        QTest::newRow("null") << QString() << QString();
    }
    void bankShortForIBAN()
    {
        QFETCH(QString, iban);
        QFETCH(QString, bankShort);
        QCOMPARE(MyAccountBankTables::bankShortForIBAN(iban), bankShort);
    }

    // A head office has to match exactly: "788" is found, "0788" is not, although bank groups are
    // found with leading zeros.
    void bankNameForClearingHead_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("code");
        QTest::newRow("788") << "788"
                             << "BCGE";
        QTest::newRow("leading zero matches nothing") << "0788" << QString();
        QTest::newRow("8440") << "8440"
                              << "CLER";
        QTest::newRow("89117") << "89117"
                               << "VLH";
        QTest::newRow("other") << "8800" << QString();
        QTest::newRow("null") << QString() << QString();
    }
    void bankNameForClearingHead()
    {
        QFETCH(QString, head);
        QFETCH(QString, code);
        QCOMPARE(MyAccountBankTables::bankNameForClearingHead(head), code);
        // Asks for a null result where the row has none, which the comparison above would also
        // accept as an empty text.
        QCOMPARE(MyAccountBankTables::bankNameForClearingHead(head).isNull(), code.isNull());
    }

    // A code can be in use and still have no full name: MISC belongs to identifier 0, and TKB
    // stands in the list of banks using the IBAN, yet both give null.
    void bankNameForBankIdentifier_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("ZKB") << "ZKB"
                             << "Zürcher Kantonalbank";
        QTest::newRow("PF") << "PF"
                            << "PostFinance";
        QTest::newRow("VLH") << "VLH"
                             << "Vorarlberger Landes- und Hypothekenbank";
        QTest::newRow("TKB") << "TKB" << QString();
        QTest::newRow("LUKB") << "LUKB" << QString();
        QTest::newRow("MISC") << "MISC" << QString();
        QTest::newRow("null") << QString() << QString();
    }
    void bankNameForBankIdentifier()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(MyAccountBankTables::bankNameForBankIdentifier(code), name);
        QCOMPARE(MyAccountBankTables::bankNameForBankIdentifier(code).isNull(), name.isNull());
    }

    void everyInterfaceCodeHasAName()
    {
        // Runs over 1 to 14 here and 30 to 57 below. 0 is left out because its code MISC has no
        // name, and 15 to 29 because they have no bank.
        for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}) {
            const QString code = MyAccountBankTables::shortNameOfConnectionInterfaceID(id);
            // Fails if a lookup merely hands the code back as the name. The message is the code,
            // since the loop's identifier would not appear otherwise.
            QVERIFY2(MyAccountBankTables::bankNameForBankIdentifier(code) != code, qPrintable(code));
        }
        for (int id = 30; id <= 57; ++id) {
            const QString code = MyAccountBankTables::shortNameOfConnectionInterfaceID(id);
            QVERIFY2(MyAccountBankTables::bankNameForBankIdentifier(code) != code, qPrintable(code));
        }
    }

    void listsOfBankCodes()
    {
        const QStringList implemented = MyAccountBankTables::banksImplementedForConnectionShortNames();
        // One code stands in the list twice, as the next line checks, so 42 entries are at most 41
        // different banks. A list freed of duplicates would fail here.
        QCOMPARE(implemented.size(), 42);
        QCOMPARE(implemented.count(QStringLiteral("UBS")), 2);
        QCOMPARE(implemented.first(), QStringLiteral("CS"));
        // This code opens the list of planned banks below, so it must not be among the implemented
        // ones yet.
        QVERIFY(!implemented.contains(QStringLiteral("BCGE")));
        const QStringList planned = MyAccountBankTables::banksImplementedInFutureForConnectionShortNames();
        QCOMPARE(planned.size(), 30);
        // The first and last entries pin the order of the list, which the count alone would not.
        QCOMPARE(planned.first(), QStringLiteral("BCGE"));
        QCOMPARE(planned.last(), QStringLiteral("LUKB"));
        // Compared as a whole, so the order of the codes counts as well as their presence.
        QCOMPARE(MyAccountBankTables::banksUsingIBANForBankConnection(),
                 QStringList({"PF", "ZKB", "KBSG", "KBTG", "TKB"}));
        QCOMPARE(MyAccountBankTables::banksSupportingChrgsAcct(), QStringList({"PF"}));
        QVERIFY(MyAccountBankTables::banksNotSupportingISO20022Pain001Messages().isEmpty());
        QVERIFY(MyAccountBankTables::banksNotWantingPain001AdvideTypes().isEmpty());
    }

    // The unknown code shows the defaults: no IBAN as account, ISO 20022 wanted, no charges
    // account, advice type 2. A null code differs from them only in the advice type, which is 0.
    void capabilitiesOfABank_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("ibanAsAccount");
        QTest::addColumn<bool>("iso20022");
        QTest::addColumn<bool>("chargesAccount");
        QTest::addColumn<int>("adviceType");
        QTest::newRow("PF") << "PF" << true << true << true << 2;
        QTest::newRow("ZKB") << "ZKB" << true << true << false << 2;
        QTest::newRow("UBS") << "UBS" << false << true << false << 2;
        QTest::newRow("unknown") << "XYZ" << false << true << false << 2;
        QTest::newRow("null") << QString() << false << true << false << 0;
    }
    void capabilitiesOfABank()
    {
        QFETCH(QString, code);
        QFETCH(bool, ibanAsAccount);
        QFETCH(bool, iso20022);
        QFETCH(bool, chargesAccount);
        QFETCH(int, adviceType);
        QCOMPARE(MyAccountBankTables::bankUsesIbanAsAccountForConnection(code), ibanAsAccount);
        QCOMPARE(MyAccountBankTables::bankWantsISO20022(code), iso20022);
        QCOMPARE(MyAccountBankTables::bankSupportsChrgsAcct(code), chargesAccount);
        QCOMPARE(MyAccountBankTables::pain001AdviceTypeForBank(code), adviceType);
    }

    // Tests both sides of the limit, 1 and 2, and the two ends of the identifiers, 0 and 57.
    void eDocumentsFromInterfaceTwoOn()
    {
        QVERIFY(!MyAccountBankTables::hasEDocumentsForConnectionInterfaceIdentifier(0));
        QVERIFY(!MyAccountBankTables::hasEDocumentsForConnectionInterfaceIdentifier(1));
        QVERIFY(MyAccountBankTables::hasEDocumentsForConnectionInterfaceIdentifier(2));
        QVERIFY(MyAccountBankTables::hasEDocumentsForConnectionInterfaceIdentifier(57));
    }
};

ZV_TEST_CLASS(TestBankTables)
#include "tst_BankTables.moc"
