#include "TestMain.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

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
        offsets.push_back(quint32(out.size()));
        if (i + 1 < levels) {
            out.append(char(0xA1));
            quint32 ref = qToBigEndian(quint32(i + 1));
            out.append(reinterpret_cast<const char*>(&ref), 4);
        } else {
            out.append(char(0xA0));
        }
    }
    const quint64 table = quint64(out.size());
    for (quint32 o : offsets) {
        quint32 be = qToBigEndian(o);
        out.append(reinterpret_cast<const char*>(&be), 4);
    }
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
    out.append(char(0x4F));
    out.append(char(0x12));
    quint32 be = qToBigEndian(claimed);
    out.append(reinterpret_cast<const char*>(&be), 4);
    out.append("abc");
    const char trailer[32] = {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1,
                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 17};
    out.append(char(8));
    out.append(trailer, 32);
    return out;
}

} // namespace

class TestPropertyList : public QObject
{
    Q_OBJECT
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
        PropertyList::Format detected{};
        const std::optional<PlistValue> back = PropertyList::read(bytes, &error, {}, &detected);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(int(detected), format);
        if (PropertyList::Format(format) == PropertyList::Format::Xml) {
            // The XML form has no unsigned integers beyond the signed range.
            PlistValue expected = value;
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
        QVERIFY(d.value("missing").isNone());
        QCOMPARE(a.at(5).type(), PlistValue::Type::None);
    }

    void largeDictionaryLookups()
    {
        PlistValue d = PlistValue::dictionary();
        for (int i = 0; i < 500; ++i)
            d.insert(QString::number(i), i);
        d.insert("250", -1);
        QCOMPARE(d.size(), 500);
        QCOMPARE(d.value("250").toInt64(), -1);
        QCOMPARE(d.value("499").toInt64(), 499);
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
        QVERIFY(bytes.size() < 400);
        const std::optional<PlistValue> back = PropertyList::read(bytes);
        QVERIFY(back && *back == root);
    }

    void refusesBadInput_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        const QByteArray good = PropertyList::write(sample(), PropertyList::Format::Binary);
        QTest::newRow("empty") << QByteArray() << "not a property list";
        QTest::newRow("text") << QByteArray("hello") << "not a property list";
        QTest::newRow("truncated") << good.left(good.size() / 2) << "truncated";
        QTest::newRow("header only") << QByteArray("bplist00") << "truncated";
        QByteArray badRef = nestedArrays(3);
        badRef[8 + 4] = char(9); // first array refers to object 9 of 3
        QTest::newRow("reference past the end") << badRef << "past the last one";
        QByteArray selfRef = nestedArrays(2);
        selfRef[8 + 4] = char(0); // object 0 contains itself
        QTest::newRow("cycle") << selfRef << "contains itself";
        QTest::newRow("1 GB length") << dataWithLength(1u << 30) << "runs past the end";
        QTest::newRow("too deep binary") << nestedArrays(300) << "deeper than 256";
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
        QVERIFY(PropertyList::read(nestedArrays(200)));
        QVERIFY(PropertyList::read(dataWithLength(3)));
        PlistLimits tight;
        tight.maxObjects = 10;
        QString error;
        QVERIFY(!PropertyList::read(nestedArrays(50), &error, tight));
        QVERIFY(error.contains("more than 10 objects"));
        tight.maxBytes = 10;
        QVERIFY(!PropertyList::read(nestedArrays(2), &error, tight));
        QVERIFY(error.contains("larger than 10 bytes"));
    }

    void writesFilesAtomically()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Settings.plist");
        QVERIFY(PropertyList::writeFile(path, sample(), PropertyList::Format::Xml));
        const QByteArray before = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QVERIFY(before.startsWith("<?xml"));
        QString error;
        PlistValue bad = PlistValue::array({PlistValue()});
        QVERIFY(!PropertyList::writeFile(path, bad, PropertyList::Format::Binary, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!PropertyList::writeFile(dir.filePath("missing/x.plist"), sample(),
                                         PropertyList::Format::Binary, &error));
        const std::optional<PlistValue> back = PropertyList::readFile(path, &error);
        QVERIFY2(back, qPrintable(error));
        QVERIFY(!PropertyList::readFile(dir.filePath("absent.plist"), &error));
        QVERIFY(error.contains("absent.plist"));
    }
};

ZV_TEST_CLASS(TestPropertyList)
#include "tst_PropertyList.moc"
