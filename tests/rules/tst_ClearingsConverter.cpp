#include "TestMain.h"
#include "platform/PropertyList.h"
#include "rules/ClearingsConverter.h"
#include "rules/ClearingsPropertyLists.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray masterFixture(const QString& name)
{
    QFile file(QStringLiteral(ZV_TEST_DATA_DIR "/bankmaster/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ClearingEntries entriesWithClearing(const ClearingEntries& entries, const QString& clearing)
{
    ClearingEntries found;
    for (const ClearingEntry& entry : entries) {
        if (entry.value(ClearingKeys::clearing) == clearing)
            found.append(entry);
    }
    return found;
}

} // namespace

class TestClearingsConverter : public QObject
{
    Q_OBJECT
private slots:
    void rangesCoverTheLineWithoutGaps()
    {
        const QStringList ranges = ClearingsConverter::rangesArray();
        QCOMPARE(ranges.size(), 23);
        QCOMPARE(ranges.first(), QStringLiteral("0 2"));
        QCOMPARE(ranges.last(), QStringLiteral("284 14"));
        int next = 0;
        for (const QString& range : ranges) {
            const QStringList parts = range.split(QLatin1Char(' '));
            QCOMPARE(parts.at(0).toInt(), next);
            next += parts.at(1).toInt();
        }
        QCOMPARE(next, ClearingsConverter::masterLineLength);
    }

    void cutsOnlyLinesOfTheExactLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("fieldCount");
        QTest::newRow("297") << 297 << 0;
        QTest::newRow("298") << 298 << 23;
        QTest::newRow("299") << 299 << 0;
        QTest::newRow("empty") << 0 << 0;
    }
    void cutsOnlyLinesOfTheExactLength()
    {
        QFETCH(int, length);
        QFETCH(int, fieldCount);
        QString line(length, QLatin1Char(' '));
        if (length >= 298) {
            line.replace(0, 7, QStringLiteral("07700  "));
            line.replace(284, 14, QStringLiteral("ZKBKCHZZ80A   "));
        }
        const QStringList fields = ClearingsConverter::arrayWithLineString(line);
        QCOMPARE(fields.size(), fieldCount);
        if (fieldCount) {
            QCOMPARE(fields.at(0), QStringLiteral("07"));
            QCOMPARE(fields.at(1), QStringLiteral("700"));
            QCOMPARE(fields.at(22), QStringLiteral("ZKBKCHZZ80A"));
            QCOMPARE(fields.at(12), QString(""));
        }
    }

    void refusesBytesWindows1252DoesNotDefine()
    {
        QByteArray data = masterFixture(QStringLiteral("master_fixture.txt"));
        data[60] = '\x81';
        ClearingsConverter converter;
        QString error;
        QVERIFY(!converter.readMasterFile(data, &error));
        QVERIFY2(error.contains(QStringLiteral("81")), qPrintable(error));
        QVERIFY(converter.entries().isEmpty());
    }

    void readsTheFixtureAndReportsLinesOfWrongLength_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CRLF as published") << QByteArray("\r\n");
    }
    void readsTheFixtureAndReportsLinesOfWrongLength()
    {
        QFETCH(QByteArray, lineEnd);
        QByteArray data = masterFixture(QStringLiteral("master_fixture.txt"));
        QVERIFY(!data.isEmpty());
        data.replace("\n", lineEnd);
        ClearingsConverter converter;
        QVERIFY(converter.readMasterFile(data));
        QCOMPARE(converter.skippedLines(), QList<int>({5, 10}));
        QVERIFY(!converter.endsInsideLine());

        const ClearingEntries entries = converter.entries();
        QCOMPARE(entries.size(), 11);
        const ClearingEntry& zkb = entries.first();
        QCOMPARE(zkb.keys().size(), 10);
        QCOMPARE(zkb.value(ClearingKeys::bankGroup), QStringLiteral("07"));
        QCOMPARE(zkb.value(ClearingKeys::clearing), QStringLiteral("700"));
        QCOMPARE(zkb.value(ClearingKeys::clearingHead), QStringLiteral("700"));
        QCOMPARE(zkb.value(ClearingKeys::bank), QStringLiteral("Zürcher Kantonalbank"));
        QCOMPARE(zkb.value(ClearingKeys::bankShort), QStringLiteral("ZKB"));
        QCOMPARE(zkb.value(ClearingKeys::address), QStringLiteral("Bahnhofstrasse 9"));
        QCOMPARE(zkb.value(ClearingKeys::zip), QStringLiteral("8010"));
        QCOMPARE(zkb.value(ClearingKeys::city), QStringLiteral("Zürich"));
        QCOMPARE(zkb.value(ClearingKeys::bic), QStringLiteral("ZKBKCHZZ80A"));
        // branches write their postal account with a "*" that the directory drops
        QCOMPARE(entries.at(1).value(ClearingKeys::postAccount), QStringLiteral("80-151-4"));
        QCOMPARE(entriesWithClearing(entries, QStringLiteral("6180")).first().value(ClearingKeys::bank),
                 QStringLiteral("Caisse d’Epargne de la Broye"));
    }

    void renumberedLineIsNoHeadOffice()
    {
        ClearingsConverter converter;
        QVERIFY(converter.readMasterFile(masterFixture(QStringLiteral("master_fixture.txt"))));
        const ClearingEntries under781 = entriesWithClearing(converter.entries(), QStringLiteral("781"));
        QCOMPARE(under781.size(), 3);
        QCOMPARE(under781.last().value(ClearingKeys::bank), QStringLiteral("Bank Thorbecke AG"));
        QCOMPARE(under781.last().value(ClearingKeys::clearingHead), QStringLiteral("8585"));
        QVERIFY(entriesWithClearing(converter.entries(), QStringLiteral("8585")).isEmpty());

        const QVariantMap bics = converter.bics();
        QCOMPARE(QStringList(bics.keys()),
                 QStringList({QStringLiteral("700"), QStringLiteral("762"), QStringLiteral("781"),
                              QStringLiteral("790"), QStringLiteral("9000")}));
        // the branch line after the head office's main line has no BIC and does not take its place
        QCOMPARE(bics.value(QStringLiteral("781")).toMap().value(ClearingKeys::bic).toString(),
                 QStringLiteral("KBSGCH22XXX"));
        QCOMPARE(bics.value(QStringLiteral("700")).toMap().value(ClearingKeys::city).toString(),
                 QStringLiteral("Zürich"));
        // the last line of a clearing decides its head office
        const QVariantMap heads = converter.clearingHeads();
        QCOMPARE(heads.value(QStringLiteral("781")).toString(), QStringLiteral("8585"));
        QCOMPARE(heads.value(QStringLiteral("6180")).toString(), QStringLiteral("768"));
        QCOMPARE(heads.size(), 7);
    }

    void headOfficeLineWithABicWins()
    {
        // a head office whose main line lacks the BIC takes it from a later line of its own
        const QStringList lines = QString::fromLatin1(masterFixture(QStringLiteral("master_fixture.txt")))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QString withoutBic = lines.at(0);
        withoutBic.replace(284, 14, QString(14, QLatin1Char(' ')));
        QString branchWithBic = lines.at(1);
        branchWithBic.replace(284, 14, QStringLiteral("ZKBKCHZZ84A   "));
        ClearingsConverter converter;
        QVERIFY(converter.readMasterText(withoutBic + QLatin1Char('\n') + branchWithBic + QLatin1Char('\n') +
                                         lines.at(0) + QLatin1Char('\n')));
        QCOMPARE(converter.bics().value(QStringLiteral("700")).toMap().value(ClearingKeys::bic).toString(),
                 QStringLiteral("ZKBKCHZZ84A"));
    }

    void cutOffTextIsNoticed()
    {
        const QByteArray data = masterFixture(QStringLiteral("master_fixture.txt"));
        ClearingsConverter converter;
        QVERIFY(converter.readMasterFile(data.left(data.size() - 100)));
        QVERIFY(converter.endsInsideLine());
        QCOMPARE(converter.skippedLines().last(), 13);

        ClearingsConverter nothing;
        QVERIFY(!nothing.readMasterFile(QByteArray("no master file\n")));
        QString error;
        QVERIFY(!nothing.writeToFolder(zvtest::isolatedRoot() + QStringLiteral("/none"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(zvtest::isolatedRoot() + QStringLiteral("/none/Clearings.plist")));
    }

    void currentDirectoryBringsEntriesUpToDate()
    {
        ClearingsConverter converter;
        QVERIFY(converter.readMasterFile(masterFixture(QStringLiteral("master_fixture.txt"))));
        QString error;
        QVERIFY2(converter.applyCurrentDirectory(masterFixture(QStringLiteral("current_fixture.json")), &error),
                 qPrintable(error));
        const ClearingEntries entries = converter.entries();
        QCOMPARE(entries.size(), 14);
        QCOMPARE(converter.addedEntryCount(), 3);

        // a renamed bank takes the new name and short name; an unchanged one keeps its short name
        const ClearingEntry postFinance = entriesWithClearing(entries, QStringLiteral("9000")).first();
        QCOMPARE(postFinance.value(ClearingKeys::bank), QStringLiteral("PostFinance AG"));
        QCOMPARE(postFinance.value(ClearingKeys::bankShort), QStringLiteral("PostFinance AG"));
        QCOMPARE(postFinance.value(ClearingKeys::city), QStringLiteral("Bern"));
        QCOMPARE(entriesWithClearing(entries, QStringLiteral("700")).first().value(ClearingKeys::bankShort),
                 QStringLiteral("ZKB"));

        // QR-IIDs belong to their bank's head office and domicile
        const ClearingEntry qrIid = entriesWithClearing(entries, QStringLiteral("30000")).first();
        QCOMPARE(qrIid.value(ClearingKeys::clearingHead), QStringLiteral("9000"));
        QCOMPARE(qrIid.value(ClearingKeys::bankGroup), QStringLiteral("09"));
        QCOMPARE(qrIid.value(ClearingKeys::zip), QStringLiteral("3002"));
        QCOMPARE(
            entriesWithClearing(entries, QStringLiteral("30700")).first().value(ClearingKeys::clearingHead),
            QStringLiteral("700"));
        QCOMPARE(converter.clearingHeads().value(QStringLiteral("30700")).toString(), QStringLiteral("700"));
        QVERIFY(!converter.bics().contains(QStringLiteral("30000")));

        // a bank unknown to the master file is its own head office, with its BIC
        const ClearingEntry newBank = entriesWithClearing(entries, QStringLiteral("8999")).first();
        QCOMPARE(newBank.value(ClearingKeys::clearingHead), QStringLiteral("8999"));
        QCOMPARE(newBank.value(ClearingKeys::zip), QString(""));
        QCOMPARE(converter.bics().value(QStringLiteral("8999")).toMap().value(ClearingKeys::bic).toString(),
                 QStringLiteral("NTBKCH22XXX"));
    }

    void currentDirectoryForms_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("entryCount");
        QTest::newRow("plain list with bank_code")
            << QByteArray(
                   R"([{"name": "Liechtensteinische Landesbank", "short_name": "LLB", "bic": "LILALI2XXXX",
                             "bank_code": "08800"}])")
            << true << 12;
        QTest::newRow("id with letters ignored")
            << QByteArray(R"({"entries": [{"name": "X", "bic": "", "bank_codes": ["12a45"]}]})") << true
            << 11;
        QTest::newRow("not JSON") << QByteArray("{entries") << false << 11;
        QTest::newRow("wrong shape") << QByteArray(R"({"banks": []})") << false << 11;
    }
    void currentDirectoryForms()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        QFETCH(int, entryCount);
        ClearingsConverter converter;
        QVERIFY(converter.readMasterFile(masterFixture(QStringLiteral("master_fixture.txt"))));
        QString error;
        QCOMPARE(converter.applyCurrentDirectory(json, &error), accepted);
        QCOMPARE(error.isEmpty(), accepted);
        QCOMPARE(converter.entries().size(), entryCount);
    }

    void writesThreeListsThatReadBack()
    {
        ClearingsConverter converter;
        QVERIFY(converter.readMasterFile(masterFixture(QStringLiteral("master_fixture.txt"))));
        const QString folder = zvtest::isolatedRoot() + QStringLiteral("/written");
        QString error;
        QVERIFY2(converter.writeToFolder(folder, &error), qPrintable(error));
        const auto clearings = ClearingsPropertyLists::readFile(folder + QStringLiteral("/Clearings.plist"));
        const auto bics = ClearingsPropertyLists::readFile(folder + QStringLiteral("/Bics.plist"));
        const auto heads = ClearingsPropertyLists::readFile(folder + QStringLiteral("/ClearingHeads.plist"));
        QVERIFY(clearings && bics && heads);
        QCOMPARE(clearings->toList(), converter.clearings());
        QCOMPARE(bics->toMap(), converter.bics());
        QCOMPARE(heads->toMap(), converter.clearingHeads());
        // the binary form is the same on every run
        QCOMPARE(ClearingsPropertyLists::binary(converter.clearings()),
                 ClearingsPropertyLists::binary(clearings->toList()));
    }

    void refusesWhatIsNotAPropertyList_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("text") << QByteArray("07700  0000") << QString();
        QTest::newRow("truncated binary") << QByteArray("bplist00\xd1\x01\x02", 11) << QString();
        // A list of 200 times a list of 200 times ...: read once, it would be copied out 8 million times.
        PlistValue shared = PlistValue::array({PlistValue("07700")});
        for (int level = 1; level < 4; ++level)
            shared = PlistValue::array(PlistValue::Array(200, shared));
        const QByteArray fanned = PropertyList::write(shared, PropertyList::Format::Binary);
        QVERIFY(fanned.size() < 2000);
        QTest::newRow("lists shared many times over") << fanned << "expands to more than";
    }
    void refusesWhatIsNotAPropertyList()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        QString error;
        QVERIFY(!ClearingsPropertyLists::parse(data, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(message), qPrintable(error));
    }
};

ZV_TEST_CLASS(TestClearingsConverter)
#include "tst_ClearingsConverter.moc"
