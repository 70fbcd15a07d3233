/*
 * Checks that property list values come back equal from the binary and the XML form, and that
 * damaged or oversized input is refused with a reason. Helpers at the top build a value of many
 * types, binary files assembled byte by byte, and arrays shared so often that handling each
 * occurrence on its own would never end. The tests write a value, read the bytes back and compare,
 * or patch bytes and look for words in the error. Files are covered as well: size limits, pipes
 * and devices, and writes that fail.
 */
#include "FifoFeeder.h"
#include "TestMain.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The values are picked for their encodings: text outside ASCII beside plain text, an integer
// beyond 32 bits, one beyond the signed 64-bit range, a uid too large for one byte, and empty
// containers. A new kind of value added here is covered by the round trip in both forms.
PlistValue sample()
{
    PlistValue dict = PlistValue::dictionary();
    dict.insert("text", QStringLiteral("Zürich – ½ ✓"));
    dict.insert("ascii", "plain");
    dict.insert("empty", "");
    dict.insert("small", 7);
    dict.insert("negative", int64_t(-123456789012));
    dict.insert("big unsigned", uint64_t(0xFFFFFFFFFFFFFFF0ull));
    dict.insert("real", 1234.5678);
    dict.insert("yes", true);
    dict.insert("no", false);
    dict.insert("date", PlistValue::fromDateTime(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3), Qt::UTC)));
    // The length is given because the first byte is zero; without it the constructor would stop
    // there and store nothing.
    dict.insert("data", QByteArray("\x00\x01\xFF", 3));
    dict.insert("uid", PlistUid{300});
    PlistValue list = PlistValue::array({PlistValue(1), PlistValue("two"), PlistValue::dictionary()});
    list.append(PlistValue::array());
    dict.insert("list", list);
    return dict;
}

// A binary property list of one array nesting `levels` arrays, built by hand.
QByteArray nestedArrays(int levels)
{
    QByteArray out("bplist00");
    std::vector<quint32> offsets;
    for (int i = 0; i < levels; ++i) {
        // Notes where each object starts, for the offset table. The header takes 8 bytes and each
        // outer array 5, so the objects start at 8, 13, 18 and so on.
        offsets.push_back(quint32(out.size()));
        if (i + 1 < levels) {
            // 0xA1 marks an array of one element. Its reference follows as four big-endian bytes
            // and names the next object, so object i holds object i + 1.
            out.append(char(0xA1));
            quint32 ref = qToBigEndian(quint32(i + 1));
            out.append(reinterpret_cast<const char*>(&ref), 4);
        } else {
            // 0xA0 is an empty array, which ends the chain without a reference.
            out.append(char(0xA0));
        }
    }
    // The table begins right after the objects. For two levels they take 5 and 1 bytes after the
    // header, so it starts at 14.
    const quint64 table = quint64(out.size());
    for (quint32 o : offsets) {
        quint32 be = qToBigEndian(o);
        out.append(reinterpret_cast<const char*>(&be), 4);
    }
    // The trailer is 32 bytes: six zeros, the width of an offset, the width of a reference, then
    // the object count, the top object and the table position at 8 bytes each. Both widths are 4,
    // matching what was appended above.
    out.append(6, '\0');
    out.append(char(4));
    out.append(char(4));
    for (quint64 v : {quint64(levels), quint64(0), table}) {
        quint64 be = qToBigEndian(v);
        out.append(reinterpret_cast<const char*>(&be), 8);
    }
    return out;
}

// A well-formed file of one data object whose stored length is patched afterwards.
QByteArray dataWithLength(quint32 claimed)
{
    QByteArray out("bplist00");
    // 0x4F marks data whose length follows as an integer object, and 0x12 is an integer of four
    // bytes. The claimed length is therefore stored apart from the three bytes that really follow.
    out.append(char(0x4F));
    out.append(char(0x12));
    quint32 be = qToBigEndian(claimed);
    out.append(reinterpret_cast<const char*>(&be), 4);
    out.append("abc");
    // Offsets and references are one byte wide, there is one object, and it is the top one. The
    // table position is 17: 8 for the header, 2 markers, 4 length bytes and the 3 bytes of data.
    const char trailer[32] = {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1,
                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 17};
    // The offset table has this one entry: the object starts right after the 8 byte header.
    out.append(char(8));
    out.append(trailer, 32);
    return out;
}

// `levels` arrays, each holding `fan` times the next one, the last holding `leaf`: a few hundred bytes in the
// binary form that expand to fan^(levels - 1) leaves.
PlistValue fannedArrays(int levels, int fan, const PlistValue& leaf = PlistValue("leaf"))
{
    // Works from the leaf outwards, so three levels with a fan of 3 hold 3 * 3 = 9 leaves. Copies
    // of a value must share their contents for this to end: 40 levels of 15 are then 39 * 15 + 1 =
    // 586 stored elements instead of 15^39.
    PlistValue level = PlistValue::array({leaf});
    for (int i = 1; i < levels; ++i)
        level = PlistValue::array(PlistValue::Array(size_t(fan), level));
    return level;
}

} // namespace

// The slots ending in _data supply the rows for the slot of the same name. kFileLimit is the size
// limit handed to both file readers, small enough that inputs on either side of it are quick to
// build.
class TestPropertyList : public QObject
{
    Q_OBJECT
    static constexpr int kFileLimit = 4096;
private slots:
    void roundTripsBothForms_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("binary") << int(PropertyList::Format::Binary);
        QTest::newRow("xml") << int(PropertyList::Format::Xml);
    }
    void roundTripsBothForms()
    {
        QFETCH(int, format);
        const PlistValue value = sample();
        QString error;
        const QByteArray bytes = PropertyList::write(value, PropertyList::Format(format), &error);
        QVERIFY2(!bytes.isEmpty(), qPrintable(error));
        // Filled by the reader, which is not told the form and has to recognise it from the bytes.
        PropertyList::Format detected{};
        const std::optional<PlistValue> back = PropertyList::read(bytes, &error, {}, &detected);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(int(detected), format);
        if (PropertyList::Format(format) == PropertyList::Format::Xml) {
            // The XML form has no unsigned integers beyond the signed range.
            PlistValue expected = value;
            // The cast keeps the 64 bits and reads them as signed, so the expected value is -16.
            // The other entries must come back unchanged.
            expected.insert("big unsigned", int64_t(0xFFFFFFFFFFFFFFF0ull));
            QVERIFY(*back == expected);
        } else {
            QVERIFY(*back == value);
        }
        QCOMPARE(back->value("text").toString(), QStringLiteral("Zürich – ½ ✓"));
        QCOMPARE(back->value("date").toDate().toDateTime(),
                 QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3), Qt::UTC));
        QCOMPARE(back->value("uid").toUid()->value, uint64_t(300));
        QCOMPARE(back->entries().front().first, QStringLiteral("text")); // insertion order kept
    }

    // A copy may share storage with its source until one of them changes. Appending to b or
    // replacing a key in e must leave a and d as they were.
    void valuesCopyOnWrite()
    {
        PlistValue a = PlistValue::array({PlistValue(1)});
        PlistValue b = a;
        b.append(2);
        QCOMPARE(a.size(), 1);
        QCOMPARE(b.size(), 2);
        PlistValue d = PlistValue::dictionary();
        d.insert("k", 1);
        PlistValue e = d;
        e.insert("k", 2);
        QCOMPARE(d.value("k").toInt64(), 1);
        QCOMPARE(e.value("k").toInt64(), 2);
        // A missing key, and below an index past the end, give a value of type None. Callers can
        // therefore look things up without checking first.
        QVERIFY(d.value("missing").isNone());
        QCOMPARE(a.at(5).type(), PlistValue::Type::None);
    }

    void largeDictionaryLookups()
    {
        PlistValue d = PlistValue::dictionary();
        for (int i = 0; i < 500; ++i)
            d.insert(QString::number(i), i);
        // Inserting an existing key replaces its value: the size stays 500 and the lookup gives
        // -1.
        d.insert("250", -1);
        QCOMPARE(d.size(), 500);
        QCOMPARE(d.value("250").toInt64(), -1);
        QCOMPARE(d.value("499").toInt64(), 499);
        // Removing the last key must take it out of the lookup and leave its neighbour "498" to be
        // found.
        d.remove("499");
        QVERIFY(!d.contains("499"));
        QVERIFY(d.contains("498"));
    }

    void sharedContainersAreWrittenOnce()
    {
        const PlistValue shared = PlistValue::array({PlistValue("a long shared text"), PlistValue(42)});
        PlistValue root = PlistValue::array();
        for (int i = 0; i < 100; ++i)
            root.append(shared);
        const QByteArray bytes = PropertyList::write(root, PropertyList::Format::Binary);
        // The text alone is 18 characters, so a hundred copies of it would pass 1800 bytes.
        // Staying under 400 is possible only if the list is stored once and referred to a hundred
        // times.
        QVERIFY(bytes.size() < 400);
        const std::optional<PlistValue> back = PropertyList::read(bytes);
        QVERIFY(back && *back == root);
        // The XML form writes them out for each parent, so lists shared many times over are refused there.
        QString error;
        // Written out in full this value would have 15^39 leaves, so the writer has to stop at a
        // limit and return nothing with a reason.
        QVERIFY(PropertyList::write(fannedArrays(40, 15), PropertyList::Format::Xml, &error).isEmpty());
        QVERIFY2(error.contains("expands to more than"), qPrintable(error));
    }

    // Containers shared many times over are compared once per pair: 40 levels of 15 would otherwise take
    // 15^39 steps. Read from two files, the values share nothing with each other.
    void sharedContainersCompareOnce_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        const auto binary = [](const PlistValue& v) {
            return PropertyList::write(v, PropertyList::Format::Binary);
        };
        const QByteArray fanned = binary(fannedArrays(40, 15));
        QTest::newRow("equal") << fanned << fanned << true;
        // The two values have the same shape and differ only in the innermost text, so the
        // comparison must go down all 40 levels to find out.
        QTest::newRow("deepest leaf differs")
            << fanned << binary(fannedArrays(40, 15, PlistValue("other"))) << false;
        PlistValue last = fannedArrays(40, 15);
        // An element of the 40-level value is itself 39 levels deep, so the replacement keeps the
        // shape. The 14 branches before it are equal and must be settled cheaply before the last
        // one shows the difference.
        last.mutableItems().back() = fannedArrays(39, 15, PlistValue("other"));
        QTest::newRow("last branch differs deep down") << fanned << binary(last) << false;
        const PlistValue shared = fannedArrays(30, 15);
        // Both keys hold the same array, so sharing has to be noticed through dictionaries as well
        // as arrays.
        PlistValue keyed = PlistValue::dictionary({{"a", shared}, {"b", shared}});
        QTest::newRow("dictionaries of shared arrays") << binary(keyed) << binary(keyed) << true;
    }
    void sharedContainersCompareOnce()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        // Makes sure the writer kept the sharing; expanded input would make the comparison below
        // meaningless.
        QVERIFY(a.size() < 2000);
        const std::optional<PlistValue> x = PropertyList::read(a);
        const std::optional<PlistValue> y = PropertyList::read(b);
        QVERIFY(x && y);
        QCOMPARE(*x == *y, equal);
        // Asked the other way round as well, since the result must not depend on which side is
        // walked first.
        QCOMPARE(*y == *x, equal);
    }

    // The size a file states bounds nothing: a file may grow while it is read, so both readers of files read
    // at most one byte past their limit. Only regular files are read: a device or a FIFO under the name is
    // refused before anything waits on it, even when a writer behind the FIFO holds a valid input.
    void readsFilesOnlyUpToTheLimit_data()
    {
        QTest::addColumn<QString>("source"); // a device, or "pipe" or "file" holding `content`
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("archive");
        QTest::addColumn<QString>("refusal"); // what the error says, empty when the input is read
        // This list and the archive below are valid, so when a pipe holding them is refused, only
        // the kind of file can be the reason.
        const QByteArray list = PropertyList::write(fannedArrays(3, 3), PropertyList::Format::Binary);
        const QByteArray archive = KeyedArchiver::archivedDataWithRootObject(ArchiveValue("piped"));
        const QByteArray tooLarge(kFileLimit + 1, 'x');
        const QString notRegular = QStringLiteral("not a regular file");
        const QString larger = QStringLiteral("larger than %1 bytes").arg(kFileLimit);
        QTest::newRow("endless device, property list") << "/dev/zero" << QByteArray() << false << notRegular;
        QTest::newRow("endless device, archive") << "/dev/zero" << QByteArray() << true << notRegular;
        QTest::newRow("pipe holding a property list") << "pipe" << list << false << notRegular;
        QTest::newRow("pipe holding an archive") << "pipe" << archive << true << notRegular;
        QTest::newRow("pipe holding too much, property list") << "pipe" << tooLarge << false << notRegular;
        QTest::newRow("pipe holding too much, archive") << "pipe" << tooLarge << true << notRegular;
        QTest::newRow("file one byte too large") << "file" << tooLarge << false << larger;
        QTest::newRow("file one byte too large, archive") << "file" << tooLarge << true << larger;
        QByteArray atLimit;
        // The first round measures the overhead and the second makes up the difference. If 4032
        // data bytes gave a file of 4077, n would grow by 4096 - 4077 = 19 to 4051, and the second
        // file would be exactly 4096 bytes. The rounds differ too little for the overhead to
        // change.
        for (int i = 0, n = kFileLimit - 64; i < 2; ++i, n += kFileLimit - int(atLimit.size()))
            atLimit = PropertyList::write(PlistValue(QByteArray(n, 'a')), PropertyList::Format::Binary);
        QTest::newRow("file at the limit") << "file" << atLimit << false << QString();
    }
    void readsFilesOnlyUpToTheLimit()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, content);
        QFETCH(bool, archive);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        QString path = source;
        // Declared after the folder, so when a check returns early the feeder is destroyed before
        // the folder that holds its pipe.
        std::unique_ptr<FifoFeeder> fifo;
        if (source == QLatin1String("pipe")) {
            path = dir.filePath("pipe");
            fifo = std::make_unique<FifoFeeder>(path, content);
            QVERIFY(fifo->made());
        } else if (source == QLatin1String("file")) {
            // Guards the rows themselves: a file below the limit would prove nothing about it.
            QVERIFY(content.size() >= kFileLimit);
            path = dir.filePath("file");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        } else if (!QFileInfo::exists(path)) {
            QSKIP("This system has no such device.");
        }
        QString error;
        bool read = false;
        if (archive) {
            ArchiveLimits limits;
            limits.maxBytes = kFileLimit;
            // The two readers report failure differently, a nil object here and an empty optional
            // below. Both are turned into one flag so that the checks can be shared.
            read = !KeyedUnarchiver::unarchivedObjectFromFile(ArchiveClassSet().addFoundation({"NSString"}),
                                                              path, &error, limits)
                        .isNil();
        } else {
            PlistLimits limits;
            limits.maxBytes = kFileLimit;
            read = PropertyList::readFile(path, &error, limits).has_value();
        }
        fifo.reset();
        // An empty refusal means that the input must be read. Otherwise reading must fail, and the
        // error must also give the expected reason.
        QVERIFY2(read == refusal.isEmpty(), qPrintable(error));
        if (!refusal.isEmpty())
            QVERIFY2(error.contains(refusal), qPrintable(error));
    }

    // What the fuzzer once tripped on reads or is refused with a reason; what reads writes in the binary form
    // and reads back equal, as the fuzzer checks.
    void regressionInputsRoundTrip()
    {
        const QDir dir(QStringLiteral(ZV_TEST_DATA_DIR "/archives/regressions"));
        const QStringList files = dir.entryList(QDir::Files);
        // Without this an empty or missing folder would pass, as the loop would have nothing to
        // check.
        QVERIFY(!files.isEmpty());
        for (const QString& name : files) {
            // Notes kept beside the inputs are not inputs themselves.
            if (name.endsWith(QLatin1String(".md")))
                continue;
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            PlistLimits limits;
            // 1 << 20 is 1 MiB. Together with the object limit this bounds what a single input can
            // cost.
            limits.maxBytes = 1 << 20;
            limits.maxObjects = 100000;
            QString error;
            const std::optional<PlistValue> value = PropertyList::read(file.readAll(), &error, limits);
            if (!value) {
                // A refusal is a good result as long as it says why.
                QVERIFY2(!error.isEmpty(), qPrintable(name));
                continue;
            }
            const QByteArray binary = PropertyList::write(*value, PropertyList::Format::Binary, &error);
            QVERIFY2(!binary.isEmpty(), qPrintable(name + QStringLiteral(": ") + error));
            const std::optional<PlistValue> back = PropertyList::read(binary, &error);
            QVERIFY2(back && *back == *value, qPrintable(name));
        }
    }

    void refusesBadInput_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        const QByteArray good = PropertyList::write(sample(), PropertyList::Format::Binary);
        QTest::newRow("empty") << QByteArray() << "not a property list";
        QTest::newRow("text") << QByteArray("hello") << "not a property list";
        // The trailer stands at the end of a binary list, so the first half has lost it and the
        // offset table.
        QTest::newRow("truncated") << good.left(good.size() / 2) << "truncated";
        QTest::newRow("header only") << QByteArray("bplist00") << "truncated";
        QByteArray badRef = nestedArrays(3);
        // The first array starts at byte 8 with its marker, followed by the reference in bytes 9
        // to 12. Byte 12 is the lowest of the four, so setting it to 9 makes the reference 9,
        // while the objects are numbered 0 to 2.
        badRef[8 + 4] = char(9); // first array refers to object 9 of 3
        QTest::newRow("reference past the end") << badRef << "past the last one";
        QByteArray selfRef = nestedArrays(2);
        // The same byte again: it held 1, the inner array, and now names the array it belongs to.
        // A reader that follows references without remembering its path would never return.
        selfRef[8 + 4] = char(0); // object 0 contains itself
        QTest::newRow("cycle") << selfRef << "contains itself";
        // Claims 1,073,741,824 bytes where three are present. The length must be checked against
        // the input before it is used.
        QTest::newRow("1 GB length") << dataWithLength(1u << 30) << "runs past the end";
        QTest::newRow("too deep binary") << nestedArrays(300) << "deeper than 256";
        // None of the 300 arrays is closed, so the input is broken XML as well. The expected
        // message shows that the depth is checked while reading and not once the document is
        // complete.
        QTest::newRow("too deep xml")
            << QByteArray("<plist>") + QByteArray("<array>").repeated(300) << "deeper than 256";
        QTest::newRow("broken xml") << QByteArray("<plist><dict><key>a</key>") << "cannot be parsed";
    }
    void refusesBadInput()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        QString error;
        QVERIFY(!PropertyList::read(data, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    void deepNestingWithinLimitsReads()
    {
        // 200 levels stay below the limit of 256 that the 300 levels above run into.
        QVERIFY(PropertyList::read(nestedArrays(200)));
        // With the true length of 3 the hand-built file reads, so the refusal of the huge length
        // comes from the claim and not from a mistake in the helper.
        QVERIFY(PropertyList::read(dataWithLength(3)));
        PlistLimits tight;
        tight.maxObjects = 10;
        QString error;
        // 50 nested arrays are 50 objects, five times the limit set here.
        QVERIFY(!PropertyList::read(nestedArrays(50), &error, tight));
        QVERIFY(error.contains("more than 10 objects"));
        tight.maxBytes = 10;
        // Two arrays are within the ten objects still allowed, but the file takes 8 + 6 + 8 + 32 =
        // 54 bytes, so only the byte limit can refuse it.
        QVERIFY(!PropertyList::read(nestedArrays(2), &error, tight));
        QVERIFY(error.contains("larger than 10 bytes"));
    }

    void writesFilesAtomically()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Settings.plist");
        QVERIFY(PropertyList::writeFile(path, sample(), PropertyList::Format::Xml));
        // Run at once, so the file is closed again before the next write goes to the same path.
        const QByteArray before = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QVERIFY(before.startsWith("<?xml"));
        QString error;
        // An array holding a value of type None has no form in a property list. The write aims at
        // the existing file, whose content must outlast the failure.
        PlistValue bad = PlistValue::array({PlistValue()});
        QVERIFY(!PropertyList::writeFile(path, bad, PropertyList::Format::Binary, &error));
        QVERIFY(!error.isEmpty());
        // Here the value is good and the folder is missing, so the failure comes from the file
        // system.
        QVERIFY(!PropertyList::writeFile(dir.filePath("missing/x.plist"), sample(),
                                         PropertyList::Format::Binary, &error));
        // Reading succeeds only if the failed binary write left a complete list under this name.
        const std::optional<PlistValue> back = PropertyList::readFile(path, &error);
        QVERIFY2(back, qPrintable(error));
        QVERIFY(!PropertyList::readFile(dir.filePath("absent.plist"), &error));
        // The error names the file, so that a user can tell which one could not be read.
        QVERIFY(error.contains("absent.plist"));
    }
};

// The .moc file below has to be included at the end because the Q_OBJECT class is defined in this
// source file and not in a header.
ZV_TEST_CLASS(TestPropertyList)
#include "tst_PropertyList.moc"
