// The xBase reader against python3-dbfread, the shared sample tables and tables python3-dbf writes (dBASE III,
// FoxPro, Visual FoxPro; memos, deleted records, DOS and Windows code pages), then the documented edge cases
// built byte by byte: record counts from the file size, short character lengths, number, date and memo
// texts, level-7 headers, memo formats of dBASE IV, level 7 and SIx, and the tables the reader refuses.
#include "TestMain.h"
#include "XBaseTestTables.h"
#include "paymentfiles/import/xbase/DbfTable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace xbasetest;

namespace {

// Only trailing spaces and zero bytes go; leading ones stay, so a wrongly shifted text still
// shows. Used for 's' values alone, where "11   " has to equal "11".
QByteArray trimmedRight(QByteArray bytes)
{
    while (!bytes.isEmpty() && (bytes.endsWith(' ') || bytes.endsWith('\0')))
        bytes.chop(1);
    return bytes;
}

// The library's field text in dbfread's tagged form, for the field's type and dbfread's tag.
QString ourTagged(xbase::DbfTable* table, int index, const QString& theirs)
{
    // The field text belongs to the record last read, so dbfReadRecord must have succeeded on this
    // table first.
    const xbase::DbfField* field = xbase::dbfField(table, index);
    const std::string_view view = xbase::dbfFieldString(table, index);
    const QByteArray text(view.data(), qsizetype(view.size()));
    const QByteArray trimmed = text.trimmed();
    // An empty tag, as for a field dbfread does not know, is treated as 'N' and lands in the
    // default branch.
    const char kind = theirs.isEmpty() ? 'N' : theirs.at(0).toLatin1();
    // B has two meanings: with length 10 it holds a memo's block number as text, while Visual
    // FoxPro's 8-byte B is a double and goes through the switch.
    const bool memo = field->type == 'M' || field->type == 'G' || (field->type == 'B' && field->length == 10);
    if (memo) {
        const auto memoText = xbase::dbfMemoText(table, index);
        // No memo and an empty memo count as equal, so the answer follows whichever of the two
        // dbfread gave. Where dbfread has a real text, the result is "N:" and the comparison
        // fails.
        if (!memoText || memoText->empty())
            return theirs == QLatin1String("s:") ? theirs : QStringLiteral("N:");
        // Memo bytes are compared untrimmed and in hex, so neither padding nor a code page
        // conversion can hide a difference.
        return QStringLiteral("s:") + QString::fromLatin1(QByteArray::fromStdString(*memoText).toHex());
    }
    // dbfread's tag picks the form, not the field type, because one N field may come back as a
    // whole number in one record and as a fraction in another. A text that does not suit the tag
    // gives a different value and fails.
    switch (kind) {
    case 's':
        return QStringLiteral("s:") + QString::fromLatin1(trimmedRight(text).toHex());
    case 'i':
        // toLongLong gives 0 for a text that is no whole number, so "12.50" under an 'i' tag
        // becomes "i:0".
        return QStringLiteral("i:%1").arg(trimmed.toLongLong());
    case 'f':
        // Six fixed decimals give both sides one spelling: "12.50" becomes "f:12.500000".
        return QStringLiteral("f:%1").arg(trimmed.toDouble(), 0, 'f', 6);
    case 'd':
        return trimmed.isEmpty() ? QStringLiteral("N:") : QStringLiteral("d:") + QString::fromLatin1(text);
    case 't':
        return trimmed.isEmpty() ? QStringLiteral("N:") : QStringLiteral("t:") + QString::fromLatin1(text);
    case 'L': {
        // An empty text stands in as '?', which is in neither list and so ends as "N:", the same
        // as a blank flag.
        const char c = text.isEmpty() ? '?' : text.at(0);
        return QString::fromLatin1(QByteArrayLiteral("TtYy").contains(c)   ? "L:T"
                                   : QByteArrayLiteral("FfNn").contains(c) ? "L:F"
                                                                           : "N:");
    }
    default: // dbfread has no value: a blank number, date, time or flag
        // The library writes a blank number as zero, "0.00" for two decimals, where dbfread has no
        // value, so zero is accepted here. A number other than zero is returned as it is and fails
        // the comparison with its text in view.
        if (field->type == 'N' || field->type == 'F')
            return trimmed.toDouble() == 0 ? QStringLiteral("N:") : QString::fromLatin1(text);
        return trimmed.isEmpty() || text == "?" ? QStringLiteral("N:") : QString::fromLatin1(text);
    }
}

// Walks both readings in step, record by record and field by field. QVERIFY and QCOMPARE return
// from this function only, so a caller with more to do has to ask QTest::currentTestFailed()
// itself.
void compareWithDbfread(const QString& path)
{
    QString error;
    const QJsonArray theirs = dbfreadRecords(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    std::string reason;
    auto table = xbase::dbfOpenTablePtr(QFile::encodeName(path).toStdString(), &reason);
    QVERIFY2(table, reason.c_str());
    // Runs apart from n because dbfread leaves deleted records out: with the second of four
    // deleted, n = 0, 2, 3 pair with next = 0, 1, 2.
    qsizetype next = 0;
    for (std::uint32_t n = 0; n < xbase::dbfRecordCount(table.get()); ++n) {
        QVERIFY(xbase::dbfReadRecord(table.get(), n));
        if (xbase::dbfRecordIsDeleted(table.get()))
            continue;
        // Checked before at(), which would give an empty object past the end and make the failure
        // look like a field difference.
        QVERIFY2(next < theirs.size(), "more records than dbfread reads");
        const QJsonObject record = theirs.at(next++).toObject();
        for (int i = 0; i < xbase::dbfFieldCount(table.get()); ++i) {
            const xbase::DbfField* field = xbase::dbfField(table.get(), i);
            if (field->type == '0')
                continue; // the null flags, which dbfread hands out as raw bytes
            const QString name = QString::fromStdString(field->name);
            // A name dbfread lacks gives an empty text. ourTagged returns at least a tag or the
            // field's text, so such a field fails instead of passing unnoticed.
            const QString expected = record.value(name).toString();
            // Record number and field name are put into both sides so that a failure message tells
            // where the texts differ.
            QCOMPARE(QStringLiteral("%1 %2 %3").arg(n).arg(name, ourTagged(table.get(), i, expected)),
                     QStringLiteral("%1 %2 %3").arg(n).arg(name, expected));
        }
    }
    // Catches the other direction: records dbfread has and the library did not deliver.
    QCOMPARE(next, theirs.size());
}

// Digest of the whole file, to show that reading changed no byte. A file that cannot be opened
// gives an empty array.
QByteArray sha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Writes three kinds of table in three code pages into the folder given as the first argument. The
// first memo is 20 characters times 40, so 800, which needs more than one 512-byte block. A name
// the code page cannot encode is replaced by 'Cizek', and the second row is marked deleted. The
// Visual FoxPro rows add negative, blank and large values, among them a currency amount whose
// ten-thousandths do not fit in 32 bits.
const QByteArray kWriteTables = R"(
import sys, os, dbf, datetime, decimal
os.chdir(sys.argv[1])
specs = {
 'db3': 'NAME C(30); AMOUNT N(12,2); WHEN D; OK L; NOTE M; COUNT N(6,0)',
 'fp':  'NAME C(30); AMOUNT N(12,2); WHEN D; OK L; NOTE M; RATE F(12,4)',
 'vfp': 'NAME C(30); AMOUNT N(12,2); WHEN D; OK L; NOTE M; COUNT I; CASH Y; STAMP T; DBL B',
}
rows = [
 ('Zürich Müller', 12.5, datetime.date(2024, 2, 29), True, 'Ein Memo mit Ümlaut ' * 40),
 ('Gelöscht', 3.25, None, False, 'weg'),
 ('Genève', -7.05, datetime.date(2023, 12, 31), None, ''),
 ('Čížek', 1234567.89, datetime.date(1999, 1, 1), False, 'kurz'),
]
extra = {
 'db3': [(12,), (0,), (-3,), (999999,)],
 'fp':  [(1.5,), (0,), (-2.25,), (12345.6789,)],
 'vfp': [(42, decimal.Decimal('12.3456'), datetime.datetime(2024, 5, 1, 13, 45, 7), 2.5),
         (0, decimal.Decimal('0'), None, 0.0),
         (-7, decimal.Decimal('-1.5'), datetime.datetime(1970, 1, 1, 0, 0, 0), -1e10),
         (2000000000, decimal.Decimal('92233720368.4775'), datetime.datetime(2099, 12, 31, 23, 59, 59), 1.0/3)],
}
for kind in specs:
    for cp in ['cp437', 'cp850', 'cp1252']:
        t = dbf.Table('%s_%s.dbf' % (kind, cp), specs[kind], dbf_type=kind, codepage=cp)
        t.open(dbf.READ_WRITE)
        for row, more in zip(rows, extra[kind]):
            name = row[0]
            try:
                name.encode(cp)
            except UnicodeEncodeError:
                name = 'Cizek'
            t.append((name,) + row[1:] + more)
        dbf.delete(t[1])
        t.close()
)";

} // namespace

// Qt Test runs each private slot as a test, and one with a _data partner once per row. Tests that
// write files do so in a temporary folder of their own, so they can run alone and in any order.
class XBaseReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void sharedSamplesMatchDbfread_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("deleted record") << "people.dbf";
        QTest::newRow("Visual FoxPro memos in .FPT") << "memotest.dbf";
        QTest::newRow("memo file missing") << "no_memofile.dbf";
    }
    void sharedSamplesMatchDbfread()
    {
        QFETCH(QString, file);
        const QString folder = QStringLiteral(ZV_SHARED_DIR "/data/samples/xbase/dbfread");
        if (!QDir(folder).exists())
            QSKIP("../shared/data/samples/xbase/dbfread is not there: the sample tables are not compared");
        QString reason;
        if (!havePythonModules(&reason))
            QSKIP(qPrintable(reason));
        const QString path = QDir(folder).filePath(file);
        // Taken before the library or dbfread opens the file; the digest after the comparison must
        // equal it.
        const QByteArray before = sha256(path);
        compareWithDbfread(path);
        QCOMPARE(sha256(path), before);
    }

    void invalidDateReadsBlank()
    {
        const QString path = QStringLiteral(ZV_SHARED_DIR "/data/samples/xbase/dbfread/invalid_value.dbf");
        if (!QFile::exists(path))
            QSKIP("../shared/data/samples/xbase/dbfread is not there");
        auto table = xbase::dbfOpenTablePtr(QFile::encodeName(path).toStdString());
        QVERIFY(table);
        QVERIFY(xbase::dbfReadRecord(table.get(), 0));
        // A date that does not exist reads as eight spaces, the full width of a date, not as an
        // empty text.
        QCOMPARE(QByteArray(xbase::dbfFieldString(table.get(), 1).data()).left(8), QByteArray("        "));
    }

    void tablesOfPythonDbfMatchDbfread()
    {
        QString reason;
        if (!havePythonModules(&reason))
            QSKIP(qPrintable(reason));
        QTemporaryDir dir;
        QString error;
        runPython(kWriteTables, {dir.path()}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QStringList tables = QDir(dir.path()).entryList({QStringLiteral("*.dbf")});
        // Three kinds times three code pages. Without this check a script that wrote fewer tables
        // would only shorten the loop and still pass.
        QCOMPARE(tables.size(), 9);
        for (const QString& name : tables) {
            const QString path = dir.filePath(name);
            compareWithDbfread(path);
            // A failure inside compareWithDbfread does not end this loop, so it is asked for here,
            // and QFAIL adds which table it was.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(name));
            // The language driver names the code page the texts are in.
            auto table = xbase::dbfOpenTablePtr(QFile::encodeName(path).toStdString());
            // The expected number comes from the file name: db3_cp850.dbf must report 850.
            const int expected = name.contains(QLatin1String("cp437"))   ? 437
                                 : name.contains(QLatin1String("cp850")) ? 850
                                                                         : 1252;
            QCOMPARE(xbase::dbfCodePage(table.get()), expected);
        }
    }

    void edgeCases_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("count");

        // The fields are 10, 3 and 8 bytes wide: a blank record is 21 spaces, and D starts after
        // 13.
        const QList<FieldSpec> numbers{{"A", 'N', 10, 2}, {"B", 'N', 3, 2}, {"D", 'D', 8}};
        // Stored left-aligned as "12.5"; the reader's text is right-aligned to the field's 10
        // characters with both decimals filled in.
        QTest::newRow("N 12.5 with two decimals")
            << table(0x03, numbers, {"12.5      " + QByteArray(".5 20240229")}) << 0 << "A"
            << QByteArray("     12.50") << 1;
        QTest::newRow("blank N") << table(0x03, numbers, {QByteArray(21, ' ')}) << 0 << "A"
                                 << QByteArray("      0.00") << 1;
        // "0.50" needs four characters and the field has three, so the leading zero goes and the
        // decimals stay.
        QTest::newRow("N length 3 drops the leading 0")
            << table(0x03, numbers, {"12.5      " + QByteArray("0.5")}) << 0 << "B" << QByteArray(".50") << 1;
        // Numbers are rounded as decimals, not through binary floating point: 1.005 is 1.01, and amounts
        // of sixteen digits keep every cent.
        const QList<FieldSpec> amounts{{"A", 'N', 6, 2}, {"B", 'N', 18, 2}};
        // The double nearest to 1.005 lies slightly below it, so rounding through a double would
        // give 1.00.
        QTest::newRow("N rounds as a decimal") << table(0x03, amounts, {"1.005 " + QByteArray(18, ' ')}) << 0 << "A"
                                               << QByteArray("  1.01") << 1;
        // Sign, fourteen digits, point and two decimals fill the 18 characters exactly, leaving no
        // padding.
        QTest::newRow("N keeps every cent")
            << table(0x03, amounts, {"      " + QByteArray("-12345678901234.56")}) << 0 << "B"
            << QByteArray("-12345678901234.56") << 1;
        QTest::newRow("29 Feb 2024 valid") << table(0x03, numbers, {QByteArray(13, ' ') + "20240229"}) << 0 << "D"
                                           << QByteArray("20240229") << 1;
        QTest::newRow("29 Feb 2023 blank") << table(0x03, numbers, {QByteArray(13, ' ') + "20230229"}) << 0 << "D"
                                           << QByteArray(8, ' ') << 1;
        QTest::newRow("month 00 blank") << table(0x03, numbers, {QByteArray(13, ' ') + "20230015"}) << 0 << "D"
                                        << QByteArray(8, ' ') << 1;

        // The header says 10 records; the file holds 12 and an end-of-file byte.
        QList<QByteArray> twelve;
        for (int i = 0; i < 12; ++i)
            twelve << QByteArray::number(i);
        // Reads record 11, the last of the twelve, which the header's count of 10 would refuse.
        // The field is asked for as "name" to show that case does not matter.
        QTest::newRow("count from the file size")
            << table(0x03, {{"NAME", 'C', 5}}, twelve, {}, -1, 10) << 11 << "name" << QByteArray("11   ") << 12;

        // A C field of length bytes 0x2C, 0x01: 300 bytes, or 44 when only the length bytes add up.
        QTest::newRow("C of 300 bytes")
            << table(0x03, {{"LONG", 'C', 300}, {"X", 'C', 2}}, {QByteArray(300, 'a') + "zz"}) << 0 << "X"
            << QByteArray("zz") << 1;
        // The record length decides between the two readings: 1 + 300 + 2 = 303 for the full
        // length, but 1 + 44 + 2 = 47 here, as 300 is 0x012C and its low byte 0x2C is 44. X is
        // found right only with the short one.
        QTest::newRow("short character lengths")
            << table(0x03, {{"LONG", 'C', 300}, {"X", 'C', 2}}, {QByteArray(44, 'a') + "zz"}, {}, 1 + 44 + 2) << 0
            << "X" << QByteArray("zz") << 1;

        // The field text of a memo tells only whether the block number is zero, in ten characters;
        // the memo itself comes from dbfMemoText. No memo file is written for these rows, and the
        // table must open all the same.
        QTest::newRow("memo block 0") << table(0x83, {{"NOTE", 'M', 10}}, {QByteArray(9, ' ') + "0"}) << 0 << "NOTE"
                                      << QByteArray("Empty memo") << 1;
        QTest::newRow("memo block 3") << table(0x83, {{"NOTE", 'M', 10}}, {QByteArray(9, ' ') + "3"}) << 0 << "NOTE"
                                      << QByteArray("Full memo ") << 1;
        // 0xFFFFFFFE read as signed is -2. The four stored bytes become a text of ten characters.
        QTest::newRow("I little-endian") << table(0x30, {{"I", 'I', 4}}, {QByteArray("\xfe\xff\xff\xff", 4)}) << 0
                                         << "I" << QByteArray("        -2") << 1;
        // The bytes are 0x075BCD15 = 123456789, counted in ten-thousandths, so 12345.6789,
        // right-aligned to 24 characters.
        QTest::newRow("Y four decimals") << table(0x30, {{"Y", 'Y', 8}}, {QByteArray("\x15\xcd\x5b\x07\0\0\0\0", 8)})
                                         << 0 << "Y" << QByteArray(14, ' ') + "12345.6789" << 1;
        // The index looked up for an unknown name may be passed straight on to dbfFieldString,
        // which answers with an empty text.
        QTest::newRow("unknown field name") << table(0x03, {{"NAME", 'C', 5}}, {"abc"}) << 0 << "nope"
                                            << QByteArray() << 1;
    }
    void edgeCases()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, record);
        QFETCH(QString, field);
        QFETCH(QByteArray, text);
        QFETCH(int, count);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.dbf"));
        QVERIFY(writeFile(path, bytes));
        std::string reason;
        auto t = xbase::dbfOpenTablePtr(QFile::encodeName(path).toStdString(), &reason);
        QVERIFY2(t, reason.c_str());
        QCOMPARE(int(xbase::dbfRecordCount(t.get())), count);
        QVERIFY(xbase::dbfReadRecord(t.get(), std::uint32_t(record)));
        const auto view = xbase::dbfFieldString(t.get(), xbase::dbfFieldIndexForName(t.get(), field.toStdString()));
        QCOMPARE(QByteArray(view.data(), qsizetype(view.size())), text);
        // Records count from 0, so the number equal to the count is the first one past the end and
        // must be refused.
        QVERIFY(!xbase::dbfReadRecord(t.get(), std::uint32_t(count)));
    }

    void unacceptedVersionByteFollowsTheMemoFields()
    {
        QTemporaryDir dir;
        const QString withMemo = dir.filePath(QStringLiteral("m.dbf"));
        const QString without = dir.filePath(QStringLiteral("p.dbf"));
        QVERIFY(writeFile(withMemo, table(0x07, {{"N", 'C', 4}, {"NOTE", 'M', 10}}, {"abcd"})));
        QVERIFY(writeFile(without, table(0x07, {{"N", 'C', 4}}, {"abcd"})));
        auto a = xbase::dbfOpenTablePtr(QFile::encodeName(withMemo).toStdString());
        auto b = xbase::dbfOpenTablePtr(QFile::encodeName(without).toStdString());
        // Version 0x07 is replaced by 0xF5 where there is an M field and by 0x03 where there is
        // none. The memo path follows the replaced version, though no m.fpt exists here.
        QCOMPARE(int(xbase::dbfVersion(a.get())), 0xF5);
        QVERIFY(QString::fromStdString(xbase::dbfMemoPath(a.get())).endsWith(QLatin1String("m.fpt")));
        QCOMPARE(int(xbase::dbfVersion(b.get())), 0x03);
    }

    // Level 7: a 68-byte header and 48-byte descriptors with 32-character names, integers big-endian.
    void level7TableWithItsMemo()
    {
        // Header, two descriptors and the end byte make 165 bytes. The header length at offset 8
        // must say the same, as the records start there.
        QByteArray bytes(68 + 2 * 48 + 1, '\0');
        bytes[0] = char(0x8C);
        putLE(bytes, 8, quint32(bytes.size()), 2);
        // Record length: the deletion mark, 40 characters of text and 10 for the memo's block
        // number, 51 in all.
        putLE(bytes, 10, 1 + 40 + 10, 2);
        // 31 characters, so the last of the 32 name bytes stays zero and ends the name.
        const QByteArray name = "A_RATHER_LONG_FIELD_NAME_OF_32C";
        bytes.replace(68, name.size(), name);
        // Within a descriptor the type is at offset 32 and the length at 33, right after the name.
        bytes[68 + 32] = 'C', bytes[68 + 33] = 40;
        bytes.replace(68 + 48, 4, "NOTE");
        bytes[68 + 48 + 32] = 'M', bytes[68 + 48 + 33] = 10;
        bytes[68 + 96] = 0x0D;
        bytes += ' ' + QByteArray("Hello").leftJustified(40, ' ') + QByteArray("         1");
        QByteArray memo(512, '\0');
        // Blocks of 512 bytes put block 1, which the record points to, right behind the memo
        // file's header block.
        putLE(memo, 20, 512, 2);
        memo += QByteArray("\xff\xff\x08\x00", 4) + QByteArray(4, '\0') + "level seven";
        // The stored length counts the memo's own 8-byte header as well: 8 + 11 = 19 for "level
        // seven".
        putLE(memo, 512 + 4, 8 + 11, 4);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("l7.dbf"), bytes));
        QVERIFY(writeFile(dir.filePath("l7.dbt"), memo));
        auto t = xbase::dbfOpenTablePtr(QFile::encodeName(dir.filePath("l7.dbf")).toStdString());
        QVERIFY(t);
        QVERIFY(xbase::dbfIsLevel7(t.get()));
        QCOMPARE(xbase::dbfFieldIndexForName(t.get(), "a_rather_long_field_name_of_32c"), 0);
        QVERIFY(xbase::dbfReadRecord(t.get(), 0));
        QCOMPARE(QByteArray(xbase::dbfFieldString(t.get(), 0).data(), 5), QByteArray("Hello"));
        QCOMPARE(xbase::dbfMemoText(t.get(), 1).value_or(""), std::string("level seven"));
    }

    void memoFormats_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("memoName");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("memo");
        const QByteArray text = "Zahlung für Müller";
        QByteArray dbase4(512, '\0');
        // With blocks of 64 the 512-byte header takes blocks 0 to 7, so the memo starts at block
        // 8. Its length again includes the 8 bytes in front of the text.
        putLE(dbase4, 20, 64, 2);
        dbase4 += QByteArray("\xff\xff\x08\x00", 4) + QByteArray(4, '\0') + text;
        putLE(dbase4, 512 + 4, quint32(8 + text.size()), 4);
        QTest::newRow("dBASE IV") << 0x8B << "t.dbt" << QByteArray("         8") << dbase4;
        QByteArray six(512, '\0');
        // Blocks of 32 bytes: the text at offset 512 is block 16.
        putLE(six, 4, 32, 2);
        six.replace(6, 7, "SIxMemo");
        six += text;
        QByteArray sixField(10, '\0');
        // SIx keeps the text's length in the table's field, not in the memo file, and both length
        // and block number are binary rather than digits.
        putLE(sixField, 2, quint32(text.size()), 4);
        putLE(sixField, 6, 16, 4);
        QTest::newRow("SIx") << 0xE5 << "t.smt" << sixField << six;
        QByteArray dbase3(512, '\0');
        // No length is stored in this format; the text runs up to the 0x1A bytes.
        dbase3 += text + "\x1a\x1a";
        QTest::newRow("dBASE III") << 0x83 << "t.dbt" << QByteArray("         1") << dbase3;
        QByteArray fox(512, '\0');
        fox[7] = 64;
        // FoxPro stores type and length big-endian, and the length counts the text alone. Three
        // zero bytes and one char hold it only while the text stays under 256 bytes.
        fox += QByteArray("\0\0\0\x01", 4) + QByteArray("\0\0\0", 3) + char(text.size()) + text;
        QTest::newRow("FoxPro, upper-case extension") << 0xF5 << "t.FPT" << QByteArray("         8") << fox;
    }
    void memoFormats()
    {
        QFETCH(int, version);
        QFETCH(QString, memoName);
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, memo);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("t.dbf"), table(quint8(version), {{"NOTE", 'M', 10}}, {field})));
        QVERIFY(writeFile(dir.filePath(memoName), memo));
        auto t = xbase::dbfOpenTablePtr(QFile::encodeName(dir.filePath("t.dbf")).toStdString());
        QVERIFY(t);
        QVERIFY(xbase::dbfReadRecord(t.get(), 0));
        QCOMPARE(QByteArray::fromStdString(xbase::dbfMemoText(t.get(), 0).value_or("<none>")),
                 QByteArray("Zahlung für Müller"));
    }

    void refusedTables_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QList<FieldSpec> huge;
        // 257 fields are the fewest that pass the limit: 256 × 65535 = 16,776,960 is still under
        // 16 MiB (16,777,216), 257 × 65535 = 16,842,495 is over.
        for (int i = 0; i < 257; ++i)
            huge << FieldSpec{"F" + QByteArray::number(i), 'C', 65535};
        QTest::newRow("records past 16 MiB") << table(0x03, huge, {}) << "more than this reader takes";
        QTest::newRow("short header") << QByteArray("\x03\x7c\x05\x01", 4) << "shorter than its header";
        QByteArray noRoom = table(0x03, {{"A", 'C', 3}}, {"abc"});
        // Header, one descriptor and the end byte need 32 + 32 + 1 = 65 bytes; a header length of
        // 64 is one short.
        putLE(noRoom, 8, 64, 2);
        QTest::newRow("no room for a descriptor") << noRoom << "no room for a field";
        // Z and K are unknown and only C is known, so the unknown types are in the majority.
        QTest::newRow("unknown types outnumber")
            << table(0x03, {{"A", 'Z', 3}, {"B", 'K', 1}, {"C", 'C', 1}}, {"abcde"}) << "unknown types";
    }
    void refusedTables()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("bad.dbf"), bytes));
        std::string error;
        QVERIFY(!xbase::dbfOpenTablePtr(QFile::encodeName(dir.filePath("bad.dbf")).toStdString(), &error));
        // Only a fragment of the message is compared, enough to show that the table was refused
        // for the reason meant and not for another.
        QVERIFY2(QString::fromStdString(error).contains(reason), error.c_str());
    }

    // A memo whose length runs past its file is none, and nothing is allocated for it first (found by the
    // fuzz target, where every such field cost megabytes).
    void memoLengthPastTheFile()
    {
        QFile input(QStringLiteral(ZV_TEST_DATA_DIR "/xbase/regression-memo-length-past-file.bin"));
        QVERIFY(input.open(QIODevice::ReadOnly));
        const QByteArray bytes = input.readAll();
        // One input file carries both parts: the table before the marker, the memo file after its
        // 10 bytes. A missing marker gives -1 and an empty table 0, and both fail the next check.
        const qsizetype marker = bytes.indexOf("\n--memo--\n");
        QVERIFY(marker > 0);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("t.dbf"), bytes.left(marker)));
        QVERIFY(writeFile(dir.filePath("t.fpt"), bytes.mid(marker + 10)));
        auto t = xbase::dbfOpenTablePtr(QFile::encodeName(dir.filePath("t.dbf")).toStdString());
        QVERIFY(t);
        const int memo = xbase::dbfFirstMemoField(t.get());
        QVERIFY(memo >= 0);
        for (std::uint32_t n = 0; n < xbase::dbfRecordCount(t.get()); ++n) {
            QVERIFY(xbase::dbfReadRecord(t.get(), n));
            // The result must be no value at all; an empty text would fail here.
            QVERIFY(!xbase::dbfMemoText(t.get(), memo));
        }
    }

    // The user's tables are opened read-only: a table nobody may write is read all the same, and reading
    // leaves every byte as it was.
    void readOnlyTablesAreReadAndKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("ro.dbf");
        QVERIFY(writeFile(path, table(0x03, {{"NAME", 'C', 5}}, {"abc", "def"}, {1})));
        QFile::setPermissions(path, QFile::ReadOwner);
        const QByteArray before = sha256(path);
        auto t = xbase::dbfOpenTablePtr(QFile::encodeName(path).toStdString());
        QVERIFY(t);
        QVERIFY(xbase::dbfReadRecord(t.get(), 1));
        // dbfReadRecord delivers deleted records too; skipping them is up to the caller, as
        // compareWithDbfread does.
        QVERIFY(xbase::dbfRecordIsDeleted(t.get()));
        // The table is closed before the second digest, so that anything written on closing would
        // show as well.
        t.reset();
        QCOMPARE(sha256(path), before);
    }
};

ZV_TEST_CLASS(XBaseReaderTest)
#include "tst_XBaseReader.moc"
