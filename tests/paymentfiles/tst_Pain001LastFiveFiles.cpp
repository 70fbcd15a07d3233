// The copies of the last five payment files: six exports keep exactly five of each kind, the oldest by
// name gone; copies named by the message id without a file name; the ordering of common and UBS names;
// stray entries of the store cleared; outside names kept inside the store; validating writers keep none.
#include "../model/Pain001TestDocument.h"
#include "TestMain.h"
#include "foundation/DataTreePaths.h"
#include "model/AllPayments.h"
#include "model/kinds/PaymentCH.h"
#include "paymentfiles/ZVNPain001.h"
#include "platform/KeyedUnarchiver.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Exports payment files through ZVNPain001 and looks at the copies its store holds afterwards. An
// export goes through lastFiveTestWrite(), which builds the payments, gives the writer the schema
// and asks for the XML text; the copies then lie in two folders under one root, the XML by
// lastFivePainsPath() and the archived payments by lastFivePaymentsPath(). The root is removed
// before each test, so the counts start from nothing. Tests that export first require the schema,
// while the ordering test passes plain names and a year and touches no file.
QList<std::shared_ptr<Payment>> lastFiveTestPayments(int count)
{
    QList<std::shared_ptr<Payment>> payments;
    for (int i = 0; i < count; ++i) {
        auto p = Entry::create<PaymentCH>();
        p->setBeneficiary(QStringLiteral("Muster %1").arg(i));
        p->setBenName(QStringLiteral("Muster AG"));
        p->setBenZip(QStringLiteral("8001"));
        p->setBenCity(QStringLiteral("Zürich"));
        p->setBenAccount(QStringLiteral("CH5300700001234567890"));
        // Adding 10 keeps two decimals and makes the amounts differ: 12.10 for the first payment,
        // 12.15 for the sixth.
        p->setAmount(Decimal::fromString(QStringLiteral("12.%1").arg(10 + i)));
        p->setMyIBAN(QStringLiteral("CH5604835012345678009"));
        p->setMyClearing(QStringLiteral("4835"));
        p->setMyName(QStringLiteral("Debtor Ltd"));
        p->setDate(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        payments.append(p);
    }
    return payments;
}

// Returns the XML text, or a null string if the export failed, which is what the callers test for.
// The error is printed here, since they don't get to see it.
QString lastFiveTestWrite(const QString& name, int payments = 1, bool validating = false,
                          QString* msgId = nullptr)
{
    ZVNPain001 writer(lastFiveTestPayments(payments), validating);
    writer.setSchema(&pain001test::schema());
    QString error;
    const QString text = writer.xmlStringNamed(name, nullptr, &error);
    if (text.isNull())
        qWarning("%s", qPrintable(error));
    if (msgId)
        *msgId = writer.msgId();
    return text;
}

// Hidden files are listed too, so a leftover dot file would upset the counts. Sorting by name
// makes the result comparable, and a folder that doesn't exist gives an empty list.
QStringList lastFiveTestList(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void lastFiveTestEmptyStore()
{
    QDir(lastFivePaymentsUploadsFolderPath()).removeRecursively();
}

} // namespace

class Pain001LastFiveFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }
    // Runs before each test and each data row; removing a store that isn't there yet does no harm.
    void init() { lastFiveTestEmptyStore(); }

    void sixExportsKeepTheLastFive()
    {
        ZV_REQUIRE_PAIN001_SCHEMA();
        QStringList names;
        for (int i = 0; i < 6; ++i) {
            // The counter is padded to two digits, so the names run from "A-261215100000-BANK" to
            // "A-261215100005-BANK" and their order by name is the order of export. Export i holds
            // i + 1 payments, which tells the copies apart.
            names.append(QStringLiteral("A-2612151000%1-BANK").arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(!lastFiveTestWrite(names.last() + QStringLiteral(".xml"), i + 1).isNull());
        }
        QStringList xml, drag;
        // Starts at 1 because the first of the six names is the one that must have been dropped,
        // from both folders.
        for (int i = 1; i < 6; ++i) {
            xml.append(names[i] + QStringLiteral(".xml"));
            drag.append(names[i] + QStringLiteral(".ZVDrag"));
        }
        QCOMPARE(lastFiveTestList(ZVNPain001::lastFivePainsPath()), xml);
        QCOMPARE(lastFiveTestList(ZVNPain001::lastFivePaymentsPath()), drag);

        // The copy is the file's text, and the archive holds the file's payments.
        QFile copy(QDir(ZVNPain001::lastFivePainsPath()).filePath(xml.last()));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The copy has to pass the schema as well, so a text that was cut short wouldn't count as
        // kept.
        QVERIFY(pain001test::schema().validate(copy.readAll()).isValid());
        QFile archive(QDir(ZVNPain001::lastFivePaymentsPath()).filePath(drag.last()));
        QVERIFY(archive.open(QIODevice::ReadOnly));
        QString error;
        const ArchiveValue root = KeyedUnarchiver::unarchivedObjectOfClasses(AllPayments::archiveClassSet(),
                                                                             archive.readAll(), &error);
        QVERIFY2(!root.isNil(), qPrintable(error));
        // The sixth export was written with six payments, so the newest archive must hold six;
        // fewer would mean it belongs to an earlier file.
        QCOMPARE(int(root.elements().size()), 6);
        const auto first = root.elements()[0].toObjectOfClass<PaymentCH>();
        QVERIFY(first);
        QCOMPARE(first->beneficiary(), QStringLiteral("Muster 0"));
        // The fixture sets no message id, so the one found here was put on the payment during the
        // export, before the archive was made.
        QVERIFY(first->msgId().startsWith(QStringLiteral("MsgID")));
    }

    void withoutNameTheMessageIdNamesTheCopies()
    {
        ZV_REQUIRE_PAIN001_SCHEMA();
        QString msgId;
        // The id is read from the same writer after the export, as it can't be known beforehand.
        QVERIFY(!lastFiveTestWrite(QString(), 1, false, &msgId).isNull());
        QCOMPARE(lastFiveTestList(ZVNPain001::lastFivePainsPath()),
                 QStringList{msgId + QStringLiteral(".xml")});
        QCOMPARE(lastFiveTestList(ZVNPain001::lastFivePaymentsPath()),
                 QStringList{msgId + QStringLiteral(".ZVDrag")});
    }

    // A name from outside never leaves the store's folder.
    void outsideNamesStayInTheStore()
    {
        ZV_REQUIRE_PAIN001_SCHEMA();
        // The path is cut down to its last part. Followed literally from the XML folder, it would
        // lead to the folder above the store's root, where the last check looks.
        QVERIFY(!lastFiveTestWrite(QStringLiteral("../../escaped.xml")).isNull());
        QCOMPARE(lastFiveTestList(ZVNPain001::lastFivePainsPath()),
                 QStringList{QStringLiteral("escaped.xml")});
        QVERIFY(!lastFiveTestWrite(QStringLiteral("..")).isNull());
        // The name ".." leaves nothing to call a file by, yet a copy is kept. Just the number is
        // checked: "escaped.xml" and one more.
        QCOMPARE(lastFiveTestList(ZVNPain001::lastFivePainsPath()).size(), 2);
        QVERIFY(!QFile::exists(
            QDir(lastFivePaymentsUploadsFolderPath()).filePath(QStringLiteral("../escaped.xml"))));
    }

    void validatingWritersKeepNoCopy()
    {
        ZV_REQUIRE_PAIN001_SCHEMA();
        // The export itself succeeds and returns its text; what differs from the other tests is
        // the validating flag.
        QVERIFY(!lastFiveTestWrite(QStringLiteral("A-261215100000-BANK.xml"), 1, true).isNull());
        QVERIFY(lastFiveTestList(ZVNPain001::lastFivePainsPath()).isEmpty());
    }

    // Each row brings its own year, so the reading of one-digit years doesn't depend on the day
    // the test is run.
    void namesOrderedOldestFirst_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("year");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("empty") << QStringList{} << 2025 << QStringList{};
        // Without a UBS name the plain order of the text decides, which also places a message id,
        // having no date, after the names that begin with "A".
        QTest::newRow("common names by name")
            << QStringList{"A-250102120000-ZKB.xml", "A-241231235959-PF.xml", "MsgID2025"} << 2025
            << QStringList{"A-241231235959-PF.xml", "A-250102120000-ZKB.xml", "MsgID2025"};
        QTest::newRow("UBS names only, by name")
            << QStringList{"A50102120000-UBS.xml", "A41231235959-UBS.xml"} << 2025
            << QStringList{"A41231235959-UBS.xml", "A50102120000-UBS.xml"};
        // Digit 5 in 2025 is 2025 itself, so the UBS name means 1 March and belongs between 1
        // February and 1 April. Sorted as text it would come last, because "-" stands before the
        // digits.
        QTest::newRow("mixed, one year, by time")
            << QStringList{"A50301000000-UBS.xml", "A-250401000000-ZKB.xml", "A-250201000000-PF.xml"} << 2025
            << QStringList{"A-250201000000-PF.xml", "A50301000000-UBS.xml", "A-250401000000-ZKB.xml"};
        // Digit 7 in 2025 is 2017, digit 3 is 2023.
        QTest::newRow("year digits go back")
            << QStringList{"A-200101000000-PF.xml", "A70101000000-UBS.xml", "A30101000000-UBS.xml"} << 2025
            << QStringList{"A70101000000-UBS.xml", "A-200101000000-PF.xml", "A30101000000-UBS.xml"};
    }

    void namesOrderedOldestFirst()
    {
        QFETCH(QStringList, names);
        QFETCH(int, year);
        QFETCH(QStringList, sorted);
        QCOMPARE(ZVNPain001::lastFivePain001FilesSorted(names, year), sorted);
    }

    // Stray entries beside the two folders go at the next trim, and only once the root holds three.
    void strayEntriesAreCleared()
    {
        ZV_REQUIRE_PAIN001_SCHEMA();
        const QDir root(lastFivePaymentsUploadsFolderPath());
        // Creates just one of the two folders, so that with the stray file the root holds two
        // entries, one short of the number at which clearing begins.
        QVERIFY(root.mkpath(QStringLiteral("XML")));
        QFile stray(root.filePath(QStringLiteral("stray.txt")));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.close();
        ZVNPain001::clearObsoleteLastFiveFiles(); // "XML" and the stray: two entries
        QVERIFY(QFile::exists(stray.fileName()));
        for (int i = 0; i < 5; ++i)
            QVERIFY(!lastFiveTestWrite(QStringLiteral("A-26121510000%1-BANK.xml").arg(i)).isNull());
        // The exports have added "Payments", so the root now holds three entries, but five files
        // are within the limit and nothing had to be trimmed.
        QVERIFY(QFile::exists(stray.fileName())); // no trim yet
        // The sixth file goes over the limit of five. The trim it sets off also clears the stray
        // entry and leaves just the two folders.
        QVERIFY(!lastFiveTestWrite(QStringLiteral("A-261215100009-BANK.xml")).isNull());
        QVERIFY(!QFile::exists(stray.fileName()));
        QCOMPARE(root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{"Payments", "XML"}));
    }
};

ZV_TEST_CLASS(Pain001LastFiveFilesTest)
#include "tst_Pain001LastFiveFiles.moc"
