// Packing on copies: records marked deleted leave the table, memo files are written anew in each family's
// layout (the documented block examples), the packed copy reads in python3-dbfread with the same records and
// memo texts, a table of a version without a memo format keeps its memo file, and the original stays whole
// until the packed table and memo file are both complete. Memos past 64 KiB stay whole; a memo its file cuts
// short refuses the pack.
#include "TestMain.h"
#include "XBaseTestTables.h"
#include "paymentfiles/import/xbase/DbfTable.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace xbasetest;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

quint32 le32(const QByteArray& bytes, int at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16
           | quint32(quint8(bytes[at + 3])) << 24;
}

quint32 be32(const QByteArray& bytes, int at)
{
    return quint32(quint8(bytes[at + 3])) | quint32(quint8(bytes[at + 2])) << 8
           | quint32(quint8(bytes[at + 1])) << 16 | quint32(quint8(bytes[at])) << 24;
}

// An empty memo and no memo are one thing: packing turns a field that points to an empty text into none.
QJsonArray emptyMemosAsNone(QJsonArray records)
{
    for (auto it = records.begin(); it != records.end(); ++it) {
        QJsonObject record = it->toObject();
        if (record.value("NOTE").toString() == QLatin1String("s:"))
            record.insert("NOTE", QStringLiteral("N:"));
        *it = record;
    }
    return records;
}

bool pack(const QString& path, int mode)
{
    auto table = xbase::dbfOpenTablePtr(QFile::encodeName(path).toStdString());
    std::string error;
    const bool ok = table && xbase::dbfPackTable(table.get(), mode, &error);
    if (!ok)
        qWarning("%s", error.c_str());
    return ok;
}

const QByteArray kWritePackTables = R"(
import sys, os, dbf, datetime
os.chdir(sys.argv[1])
for kind in ['db3', 'fp', 'vfp']:
    t = dbf.Table(kind + '.dbf', 'NAME C(20); AMOUNT N(10,2); NOTE M', dbf_type=kind, codepage='cp1252')
    t.open(dbf.READ_WRITE)
    for i in range(7):
        t.append(('row %d' % i, i * 1.25, ('memo %d ' % i) * (i * 40) if i != 4 else ''))
    for i in (0, 3, 5):
        dbf.delete(t[i])
    t.close()
)";

// Long memos: a FoxPro memo of 17 MiB and a dBASE III memo of 100,000 characters, each beside a short memo
// and a record marked deleted.
const QByteArray kWriteLongMemos = R"(
import sys, os, dbf
os.chdir(sys.argv[1])
for kind, text in [('fp', 'Zeile für Zeile\n' * (17 * 1024 * 1024 // 16)), ('db3', 'Zahlung 12\n' * 9091)]:
    t = dbf.Table(kind + '.dbf', 'NAME C(10); NOTE M', dbf_type=kind, codepage='cp1252')
    t.open(dbf.READ_WRITE)
    t.append(('gone', 'deleted'))
    t.append(('long', text[:100000] if kind == 'db3' else text))
    t.append(('short', 'kurz'))
    dbf.delete(t[0])
    t.close()
)";

// dbfread's view of the tables: per record its name, the memo's length and a digest of the memo's bytes.
const QByteArray kMemoDigests = R"(
import sys, json, hashlib, dbfread
out = []
for p in sys.argv[1:]:
    t = dbfread.DBF(p, char_decode_errors='surrogateescape')
    out.append(['%s %d %s' % (r['NAME'], len(r['NOTE'] or ''),
                hashlib.sha256((r['NOTE'] or '').encode(t.encoding, 'surrogateescape')).hexdigest()) for r in t])
print(json.dumps(out))
)";

QJsonArray memoDigests(const QStringList& paths)
{
    QString error;
    const QByteArray out = runPython(kMemoDigests, paths, &error);
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return QJsonDocument::fromJson(out).array();
}

bool copyFile(const QString& from, const QString& to)
{
    return QFile::copy(from, to);
}

} // namespace

class XBasePackTest : public QObject
{
    Q_OBJECT

    QTemporaryDir longMemos_;
    QString noLongMemos_;
    QJsonArray longMemoDigests_;

private slots:
    void initTestCase()
    {
        if (!havePythonModules(&noLongMemos_))
            return;
        QString error;
        runPython(kWriteLongMemos, {longMemos_.path()}, &error);
        if (!error.isEmpty())
            noLongMemos_ = error;
        longMemoDigests_ = memoDigests({longMemos_.filePath("fp.dbf"), longMemos_.filePath("db3.dbf")});
    }

    void deletedRecordsLeave()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.dbf");
        QVERIFY(writeFile(path, table(0x03, {{"N", 'C', 3}}, {"r0", "r1", "r2", "r3", "r4"}, {1, 3})));
        QVERIFY(pack(path, 0));
        const QByteArray packed = readAll(path);
        const int headerLength = 32 + 32 + 1;
        QCOMPARE(le32(packed, 4), 3u);
        QCOMPARE(packed.size(), headerLength + 3 * 4 + 1);
        QCOMPARE(packed.mid(headerLength), QByteArray(" r0  r2  r4 \x1a"));
        auto t = xbase::dbfOpenTablePtr(QFile::encodeName(path).toStdString());
        QCOMPARE(xbase::dbfRecordCount(t.get()), 3u);
    }

    // Nothing deleted and no memo: the table is not written at all.
    void untouchedWithoutDeletedRecords()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.dbf");
        const QByteArray bytes = table(0x03, {{"N", 'C', 3}}, {"r0", "r1"});
        QVERIFY(writeFile(path, bytes));
        QVERIFY(pack(path, 0));
        QCOMPARE(readAll(path), bytes);
    }

    void memoBlocks_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("memoName");
        QTest::addColumn<QByteArray>("oldMemo");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<int>("textLength");
        QTest::addColumn<int>("newBlock");
        QTest::addColumn<int>("nextFree");

        // FoxPro with blocks of 64: the first block is 512 bytes, so memos start at block 8; 108 bytes take
        // blocks 8 and 9.
        QByteArray fox(512, '\0');
        fox[7] = 64;
        fox += QByteArray("\0\0\0\x01\0\0\0\x64", 8) + QByteArray(100, 'x');
        QTest::newRow("FoxPro 64") << 0xF5 << "t.fpt" << fox << QByteArray("         8") << 100 << 8 << 10;
        // dBASE III: 600 characters and the end byte take blocks 1 and 2.
        QByteArray dbase3(512, '\0');
        dbase3 += QByteArray(600, 'y') + "\x1a\x1a";
        QTest::newRow("dBASE III 600") << 0x83 << "t.dbt" << dbase3 << QByteArray("         1") << 600 << 1 << 3;
    }
    void memoBlocks()
    {
        QFETCH(int, version);
        QFETCH(QString, memoName);
        QFETCH(QByteArray, oldMemo);
        QFETCH(QByteArray, field);
        QFETCH(int, textLength);
        QFETCH(int, newBlock);
        QFETCH(int, nextFree);
        QTemporaryDir dir;
        const QString path = dir.filePath("t.dbf");
        QVERIFY(writeFile(path, table(quint8(version), {{"NOTE", 'M', 10}},
                                      {field, QByteArray("         0"), field}, {2})));
        QVERIFY(writeFile(dir.filePath(memoName), oldMemo));
        QVERIFY(pack(path, 0));
        const QByteArray memo = readAll(dir.filePath(memoName));
        QCOMPARE(version == 0xF5 ? be32(memo, 0) : le32(memo, 0), quint32(nextFree));
        const QByteArray packed = readAll(path);
        QCOMPARE(packed.mid(32 + 32 + 1, 11), QByteArray(" ") + QByteArray::number(newBlock).rightJustified(10, ' '));
        QCOMPARE(packed.mid(32 + 32 + 1 + 11, 11), QByteArray(11, ' ')); // block 0 stays empty
        auto t = xbase::dbfOpenTablePtr(QFile::encodeName(path).toStdString());
        QVERIFY(xbase::dbfReadRecord(t.get(), 0));
        QCOMPARE(int(xbase::dbfMemoText(t.get(), 0).value_or("").size()), textLength);
        // The old memo file stays under its backup name.
        QCOMPARE(readAll(dir.filePath(memoName.left(memoName.size() - 3) + "~" + memoName.right(2))), oldMemo);
    }

    // A version byte without a memo format: the records are compacted, the memo file is kept as it is.
    void memosOfUnformattedVersionsCarriedOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.dbf");
        QVERIFY(writeFile(path, table(0x43, {{"NOTE", 'M', 10}}, {"         1", "         2"}, {0})));
        const QByteArray memo = QByteArray(512, '\1') + "memo";
        QVERIFY(writeFile(dir.filePath("t.dbt"), memo));
        QVERIFY(pack(path, 0));
        QCOMPARE(readAll(dir.filePath("t.dbt")), memo);
        QCOMPARE(le32(readAll(path), 4), 1u);
        QVERIFY(!QFile::exists(dir.filePath("t.~bt")));
    }

    // Memos beyond 64 KiB are carried over whole; a memo that its file cuts short is not dropped: the pack is
    // refused and neither the table nor the memo file changes.
    void longMemosKeptWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("memoName");
        QTest::addColumn<int>("memoCutTo");
        QTest::addColumn<bool>("packed");
        QTest::newRow("FoxPro memo of 17 MiB") << "fp" << "fp.fpt" << -1 << true;
        QTest::newRow("dBASE III memo of 100,000 characters") << "db3" << "db3.dbt" << -1 << true;
        QTest::newRow("FoxPro memo cut short by its file") << "fp" << "fp.fpt" << (1 << 20) << false;
    }
    void longMemosKeptWhole()
    {
        QFETCH(QString, name);
        QFETCH(QString, memoName);
        QFETCH(int, memoCutTo);
        QFETCH(bool, packed);
        if (!noLongMemos_.isEmpty())
            QSKIP(qPrintable(noLongMemos_));
        QTemporaryDir dir;
        const QString path = dir.filePath(name + ".dbf");
        const QString memoPath = dir.filePath(memoName);
        QVERIFY(copyFile(longMemos_.filePath(name + ".dbf"), path));
        QVERIFY(copyFile(longMemos_.filePath(memoName), memoPath));
        if (memoCutTo >= 0)
            QVERIFY(QFile::resize(memoPath, memoCutTo));
        const QByteArray tableBefore = readAll(path);
        const QByteArray memoBefore = readAll(memoPath);

        auto table = xbase::dbfOpenTablePtr(QFile::encodeName(path).toStdString());
        QVERIFY(table);
        std::string error;
        QCOMPARE(xbase::dbfPackTable(table.get(), 0, &error), packed);
        table.reset();
        if (!packed) {
            QVERIFY2(QString::fromStdString(error).contains("runs past the end of the memo file"), error.c_str());
            QCOMPARE(readAll(path), tableBefore);
            QCOMPARE(readAll(memoPath), memoBefore);
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
            return;
        }
        QVERIFY2(error.empty(), error.c_str());
        QCOMPARE(le32(readAll(path), 4), 2u);
        const QJsonArray after = memoDigests({path});
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.at(0).toArray(), longMemoDigests_.at(name == "fp" ? 0 : 1).toArray());
        QVERIFY(after.at(0).toArray().at(0).toString().startsWith(name == "fp" ? "long 17825792 " : "long 100000 "));
    }

    void packedCopiesReadInDbfread()
    {
        QString reason;
        if (!havePythonModules(&reason))
            QSKIP(qPrintable(reason));
        QTemporaryDir dir;
        QString error;
        runPython(kWritePackTables, {dir.path()}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (const QString name : {"db3.dbf", "fp.dbf", "vfp.dbf"}) {
            const QString path = dir.filePath(name);
            const QJsonArray before = emptyMemosAsNone(dbfreadRecords(path, &error));
            QCOMPARE(before.size(), 4);
            QVERIFY(pack(path, 0));
            QCOMPARE(emptyMemosAsNone(dbfreadRecords(path, &error)), before);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            auto t = xbase::dbfOpenTablePtr(QFile::encodeName(path).toStdString());
            QCOMPARE(xbase::dbfRecordCount(t.get()), 4u);
        }
        // Nothing of the work is left beside them.
        QCOMPARE(QDir(dir.path()).entryList({"*.pack*"}, QDir::Files), QStringList());
    }
};

ZV_TEST_CLASS(XBasePackTest)
#include "tst_XBasePack.moc"
