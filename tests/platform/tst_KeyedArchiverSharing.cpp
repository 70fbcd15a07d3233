#include "TestMain.h"
#include "platform/ArchiveBinaryPlist.h"
#include "platform/KeyedArchiver.h"
#include "platform/PagedArray.h"
#include "platform/PropertyList.h"

#include <QTest>
#include <string>

namespace {

// Encodes a list of (key, value) pairs, the keys given as UTF-16, Latin-1 or UTF-8 views as callers do.
class Fields : public ArchiveObject
{
public:
    enum class KeyForm { Utf16, Latin1, Utf8 };
    struct Field
    {
        QString key;
        KeyForm form;
        ArchiveValue value;
    };
    QString archiveClassName() const override { return QStringLiteral("Fields"); }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        for (const Field& f : fields) {
            const QByteArray latin1 = f.key.toLatin1();
            const QByteArray utf8 = f.key.toUtf8();
            // Through the typed operations where there is one, as stored classes call them.
            const auto put = [&](QAnyStringView key) {
                if (f.value.kind() == ArchiveValue::Kind::Decimal)
                    coder.encodeDecimalForKey(*f.value.toDecimal(), key);
                else if (f.value.kind() == ArchiveValue::Kind::String && !f.value.isMutable())
                    coder.encodeStringForKey(f.value.toString(), key);
                else if (f.value.kind() == ArchiveValue::Kind::String)
                    coder.encodeMutableStringForKey(f.value.toString(), key);
                else
                    coder.encodeObjectForKey(f.value, key);
            };
            switch (f.form) {
            case KeyForm::Utf16:
                put(QStringView(f.key));
                break;
            case KeyForm::Latin1:
                put(QLatin1StringView(latin1));
                break;
            case KeyForm::Utf8:
                put(QUtf8StringView(utf8));
                break;
            }
        }
    }
    bool initWithCoder(KeyedUnarchiver&) override { return true; }
    std::vector<Field> fields;
};

Decimal sharedDecimal(const char* text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

// The stored object's dictionary and the archive's "$objects".
// The binary form read directly: a reader keeps one entry of a key given twice, so the number of
// entries a dictionary really has is only seen here.
struct RawPlist
{
    const uchar* d;
    int offsetSize;
    uint64_t table;
    int refSize;
    const uchar* end;
    explicit RawPlist(const QByteArray& bytes)
        : d(reinterpret_cast<const uchar*>(bytes.constData())), offsetSize(d[bytes.size() - 26]),
          table(number(d + bytes.size() - 8, 8)), refSize(d[bytes.size() - 25]), end(d + bytes.size())
    {}
    static uint64_t number(const uchar* p, int width)
    {
        uint64_t v = 0;
        for (int i = 0; i < width; ++i)
            v = v << 8 | p[i];
        return v;
    }
    const uchar* object(uint64_t ref) const { return d + number(d + table + ref * offsetSize, offsetSize); }
    // The count of a container or text and where its contents start.
    std::pair<uint64_t, const uchar*> count(const uchar* marker) const
    {
        if ((*marker & 0xF) != 0xF)
            return {*marker & 0xF, marker + 1};
        const int width = 1 << (marker[1] & 0xF);
        return {number(marker + 2, width), marker + 2 + width};
    }
    uint64_t ref(const uchar* refs, uint64_t i) const { return number(refs + i * refSize, refSize); }
    // The value under an ASCII key of a dictionary.
    uint64_t value(uint64_t dictionary, const char* key) const
    {
        const auto [n, refs] = count(object(dictionary));
        for (uint64_t i = 0; i < n; ++i) {
            const auto [length, chars] = count(object(ref(refs, i)));
            if (QByteArrayView(chars, qsizetype(length)) == QByteArrayView(key))
                return ref(refs, n + i);
        }
        return ~uint64_t(0);
    }
    uint64_t top() const { return number(end - 16, 8); }
};

struct Written
{
    PlistValue object;
    PlistValue objects;
    int entriesInFile = 0;
    QStringList keys() const
    {
        QStringList k;
        for (const auto& e : object.entries())
            k.append(e.first);
        return k;
    }
    uint64_t uid(const QString& key) const { return object.value(key).toUid()->value; }
};

Written archivedFields(std::vector<Fields::Field> fields)
{
    auto object = std::make_shared<Fields>();
    object->fields = std::move(fields);
    QString error;
    const QByteArray bytes = KeyedArchiver::archivedDataWithRootObject(ArchiveValue(object), &error);
    if (bytes.isEmpty())
        qWarning() << error;
    const PlistValue plist = PropertyList::read(bytes).value_or(PlistValue());
    const PlistValue objects = plist.value("$objects");
    const uint64_t root = plist.value("$top").value("root").toUid()->value;
    const RawPlist raw(bytes);
    const uchar* refs = raw.count(raw.object(raw.value(raw.top(), "$objects"))).second;
    const int entries = int(raw.count(raw.object(raw.ref(refs, root))).first);
    return {objects.at(qsizetype(root)), objects, entries};
}

using Form = Fields::KeyForm;

// Collections built by hand, one of each class named, each of one text, stored under "c0", "c1", ...
// `fresh`: each name a text of its own, dropped once the collection is encoded (as a caller's temporary).
class Collections : public ArchiveObject
{
public:
    QString archiveClassName() const override { return QStringLiteral("Collections"); }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        for (qsizetype i = 0; i < classes.size(); ++i) {
            const uint64_t member = coder.encodedReference(ArchiveValue(QStringLiteral("m%1").arg(i)));
            uint64_t uid = 0;
            if (fresh) {
                const QString name = QString::fromLatin1(classes[i].toLatin1());
                uid = coder.encodedCollection(name, std::span(&member, 1));
            } else {
                uid = coder.encodedCollection(classes[i], std::span(&member, 1));
            }
            coder.encodeReferenceForKey(uid, QStringLiteral("c%1").arg(i));
        }
    }
    bool initWithCoder(KeyedUnarchiver&) override { return true; }
    QStringList classes;
    bool fresh = false;
};

// Texts under "t0", "t1", ...: the texts held, each encoded as it is (copies share their characters);
// each built anew as it is encoded and dropped right after, so that the next one may come where it lay; or
// each on raw data in one buffer that every text overwrites; or each written into one text's own block,
// in place unless something else holds that block (which then makes the text move to a new one).
enum class TextsAre { Held, Fresh, RawInOneBuffer, OneBlockRewritten };

class Texts : public ArchiveObject
{
public:
    QString archiveClassName() const override { return QStringLiteral("Texts"); }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        std::vector<QChar> buffer(1000);
        QString block;
        block.reserve(1000);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString key = QStringLiteral("t%1").arg(i);
            const QString& text = texts[i];
            switch (are) {
            case TextsAre::Held:
                coder.encodeStringForKey(text, key);
                break;
            case TextsAre::Fresh:
                coder.encodeStringForKey(text.isNull() ? QString() : QString(text.constData(), text.size()),
                                         key);
                break;
            case TextsAre::RawInOneBuffer:
                std::copy(text.cbegin(), text.cend(), buffer.begin());
                coder.encodeStringForKey(
                    text.isNull() ? QString() : QString::fromRawData(buffer.data(), text.size()), key);
                break;
            case TextsAre::OneBlockRewritten:
                if (text.isNull()) {
                    coder.encodeStringForKey(QString(), key);
                    break;
                }
                block.resize(text.size());
                std::copy(text.cbegin(), text.cend(), block.data());
                coder.encodeStringForKey(block, key);
                break;
            }
        }
    }
    bool initWithCoder(KeyedUnarchiver&) override { return true; }
    QStringList texts;
    TextsAre are = TextsAre::Held;
};

// Fields written under keys of a KeyList or under the same keys as texts; `inner`, when set, is written under
// "inner" with keys of another list that shares some names with the first.
class Listed : public ArchiveObject
{
public:
    enum Key { Text, Amount, Date, Count, Big, Inner, Note };
    static inline const KeyedArchiver::KeyList kKeys{QLatin1StringView("text"), QLatin1StringView("amount"),
                                                     QLatin1StringView("date"), QLatin1StringView("count"),
                                                     QLatin1StringView("big"),  QLatin1StringView("inner"),
                                                     QLatin1StringView("note")};
    static inline const KeyedArchiver::KeyList kInnerKeys{QLatin1StringView("note"),
                                                          QLatin1StringView("text")};
    QString archiveClassName() const override { return QStringLiteral("Listed"); }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        if (inner && byList)
            coder.encodeObjectForKey(ArchiveValue(inner), kKeys[Inner]);
        else if (inner)
            coder.encodeObjectForKey(ArchiveValue(inner), "inner");
        if (innerOnly) {
            if (byList) {
                coder.encodeStringForKey(text, kInnerKeys[1]);
                coder.encodeStringForKey(note, kInnerKeys[0]);
            } else {
                coder.encodeStringForKey(text, "text");
                coder.encodeStringForKey(note, QStringLiteral("note"));
            }
            return;
        }
        if (byList) {
            coder.encodeStringForKey(text, kKeys[Text]);
            coder.encodeDecimalForKey(amount, kKeys[Amount]);
            coder.encodeDateForKey(date, kKeys[Date]);
            coder.encodeIntForKey(count, kKeys[Count]);
            coder.encodeInt64ForKey(big, kKeys[Big]);
            coder.encodeStringForKey(note, kKeys[Note]);
            if (textTwice)
                coder.encodeStringForKey(note, kKeys[Text]);
        } else {
            coder.encodeStringForKey(text, QLatin1StringView("text"));
            coder.encodeDecimalForKey(amount, u"amount");
            coder.encodeDateForKey(date, "date");
            coder.encodeIntForKey(count, "count");
            coder.encodeInt64ForKey(big, QStringLiteral("big"));
            coder.encodeStringForKey(note, "note");
            if (textTwice)
                coder.encodeStringForKey(note, "text");
        }
    }
    bool initWithCoder(KeyedUnarchiver&) override { return true; }
    bool byList = false;
    bool innerOnly = false;
    bool textTwice = false;
    QString text;
    QString note;
    Decimal amount;
    QDateTime date;
    int count = 0;
    int64_t big = 0;
    std::shared_ptr<Listed> inner;
};

// An object's archive read back: "$objects" and the root object; none and the reason when the archive was
// not written or cannot be read.
struct ReadBack
{
    PlistValue objects;
    PlistValue root;
    static std::optional<ReadBack> of(const ArchiveValue& object, QString* error)
    {
        const QByteArray bytes = KeyedArchiver::archivedDataWithRootObject(object, error);
        const auto plist = bytes.isEmpty() ? std::nullopt : PropertyList::read(bytes, error);
        if (!plist)
            return std::nullopt;
        const PlistValue& objects = plist->value("$objects");
        return ReadBack{objects, objects.at(qsizetype(plist->value("$top").value("root").toUid()->value))};
    }
};

// A dictionary's entries in the order of the file, each value as a text: a UID as the class name or the
// value it refers to.
QStringList entriesOf(const PlistValue& dictionary, const PlistValue& objects)
{
    QStringList entries;
    for (const auto& [key, value] : dictionary.entries()) {
        QString v;
        if (const auto uid = value.toUid()) {
            const PlistValue& target = objects.at(qsizetype(uid->value));
            v = target.isDictionary() ? target.value("$classname").toString()
                                      : QString::fromLatin1(target.toData().toHex());
        } else if (value.type() == PlistValue::Type::Data) {
            v = QString::fromLatin1(value.toData().toHex());
        } else if (value.type() == PlistValue::Type::Boolean) {
            v = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        } else {
            v = QString::number(value.toInt64());
        }
        entries << key + '=' + v;
    }
    return entries;
}

} // namespace

class TestKeyedArchiverSharing : public QObject
{
    Q_OBJECT

private slots:
    // Parts written beside a writer and joined into it in rounds: the file handed out piece by piece (the
    // bytes up to each join as it is made, then the rest) is the file finish() gives in one block; the parts'
    // references and own UIDs are renumbered; texts the writer wrote before a join, and UIDs the parts
    // wrote, are found after it.
    void partsJoinedInRoundsReadBack_data()
    {
        QTest::addColumn<int>("rounds");
        QTest::addColumn<int>("partsPerRound");
        QTest::addColumn<int>("textsPerPart");
        QTest::newRow("one round, one part") << 1 << 1 << 3;
        QTest::newRow("one round of empty parts") << 1 << 3 << 0;
        QTest::newRow("three rounds of four parts") << 3 << 4 << 5;
        QTest::newRow("long texts, many objects") << 2 << 3 << 400;
    }
    void partsJoinedInRoundsReadBack()
    {
        QFETCH(int, rounds);
        QFETCH(int, partsPerRound);
        QFETCH(int, textsPerPart);
        const QString shared = QStringLiteral("shared text");
        const auto partText = [](int round, int part, int t) {
            return QStringLiteral("round %1 part %2 text %3 ").arg(round).arg(part).arg(t) +
                   QString(t % 7 * 10, QChar(0xE9)); // some in UTF-16
        };
        // Writes the same objects into `w`, the top object last; `take`, when given, receives the bytes each
        // join made final. `expected` gets what the top array holds, flattened.
        const auto build = [&](ArchiveBinaryPlistWriter& w, QStringList& expected, uint32_t& topRef,
                               const std::function<void(QByteArray &&)>& take) {
            std::vector<uint32_t> top;
            const uint32_t sharedRef = w.string(shared);
            top.push_back(sharedRef);
            expected << shared;
            for (int round = 0; round < rounds; ++round) {
                const uint32_t base = w.objectCount();
                const uint64_t ownUidsFrom = 5000; // what the parts number their UIDs from
                std::vector<std::unique_ptr<ArchiveBinaryPlistWriter>> parts;
                std::vector<uint32_t> arrays;
                std::vector<uint64_t> firstUids;
                for (int p = 0; p < partsPerRound; ++p) {
                    // Where the part's UIDs go once joined: apart for each part and round.
                    firstUids.push_back(uint64_t(100000 * (round + 1) + 1000 * p));
                    parts.push_back(std::make_unique<ArchiveBinaryPlistWriter>(w, ownUidsFrom));
                    ArchiveBinaryPlistWriter& part = *parts.back();
                    std::vector<uint32_t> items;
                    for (int t = 0; t < textsPerPart; ++t) {
                        QCOMPARE(part.string(shared), sharedRef); // found in the parent, not written again
                        items.push_back(part.string(partText(round, p, t)));
                        // Its own text is found again, not written twice.
                        QCOMPARE(part.string(partText(round, p, t)), items.back());
                        items.push_back(part.uid(ownUidsFrom + uint64_t(t)));
                        items.push_back(part.uid(7)); // not its own: kept as it is
                    }
                    arrays.push_back(part.array(items));
                }
                std::vector<const ArchiveBinaryPlistWriter*> writers;
                for (const auto& part : parts)
                    writers.push_back(part.get());
                const auto places = w.reserveParts(writers, firstUids);
                for (size_t p = 0; p < parts.size(); ++p) {
                    w.takePart(*parts[p], places[p]);
                    top.push_back(places[p].firstRef + (arrays[p] - base));
                    QStringList items;
                    for (int t = 0; t < textsPerPart; ++t)
                        items << partText(round, int(p), t)
                              << QStringLiteral("uid %1").arg(firstUids[p] + uint64_t(t))
                              << QStringLiteral("uid 7");
                    expected << QStringLiteral("[%1]").arg(items.join(u'|'));
                }
                if (take)
                    w.handOverJoined(take);
                // A UID a part wrote is the writer's now: referred to, not written again.
                if (textsPerPart > 0) {
                    const uint32_t objects = w.objectCount();
                    top.push_back(w.uid(firstUids.back() + uint64_t(textsPerPart) - 1));
                    QCOMPARE(w.objectCount(), objects);
                    expected << QStringLiteral("uid %1").arg(firstUids.back() + uint64_t(textsPerPart) - 1);
                }
                QCOMPARE(w.string(shared), sharedRef);
                const QString own = QStringLiteral("written after round %1").arg(round);
                const uint32_t ownRef = w.string(own);
                QCOMPARE(w.string(own), ownRef);
                top.push_back(ownRef);
                expected << own;
            }
            topRef = w.array(top);
        };
        const auto flatten = [](const PlistValue& value) {
            if (value.isArray()) {
                QStringList items;
                for (const PlistValue& item : value.items())
                    items << (item.toUid() ? QStringLiteral("uid %1").arg(item.toUid()->value)
                                           : item.toString());
                return QStringLiteral("[%1]").arg(items.join(u'|'));
            }
            return value.toUid() ? QStringLiteral("uid %1").arg(value.toUid()->value) : value.toString();
        };

        QStringList expected, expectedAgain;
        uint32_t top = 0;
        ArchiveBinaryPlistWriter whole;
        build(whole, expected, top, nullptr);
        const QByteArray inOne = whole.finish(top);
        ArchiveBinaryPlistWriter handed;
        QByteArray inPieces;
        const auto take = [&](QByteArray&& piece) { inPieces += piece; };
        build(handed, expectedAgain, top, take);
        handed.finish(top, take);
        QCOMPARE(inPieces, inOne);

        QString error;
        const auto read = PropertyList::read(inOne, &error);
        QVERIFY2(read, qPrintable(error));
        QStringList found;
        for (const PlistValue& item : read->items())
            found << flatten(item);
        QCOMPARE(found, expected);
    }

    // Values written once are referred to by one UID; values that differ in what is written never share.
    void sharesEqualValuesOnly_data()
    {
        QTest::addColumn<ArchiveValue>("a");
        QTest::addColumn<ArchiveValue>("b");
        QTest::addColumn<bool>("shared");
        QTest::newRow("equal decimals")
            << ArchiveValue(sharedDecimal("12.5")) << ArchiveValue(sharedDecimal("12.5")) << true;
        QTest::newRow("trailing zeros are written compacted")
            << ArchiveValue(sharedDecimal("12.50")) << ArchiveValue(sharedDecimal("12.5")) << true;
        QTest::newRow("negative zero is zero")
            << ArchiveValue(sharedDecimal("-0.00")) << ArchiveValue(sharedDecimal("0")) << true;
        QTest::newRow("not-a-number")
            << ArchiveValue(Decimal::notANumber()) << ArchiveValue(Decimal::notANumber()) << true;
        QTest::newRow("sign differs")
            << ArchiveValue(sharedDecimal("-7")) << ArchiveValue(sharedDecimal("7")) << false;
        QTest::newRow("exponent differs")
            << ArchiveValue(sharedDecimal("0.7")) << ArchiveValue(sharedDecimal("7")) << false;
        QTest::newRow("wide mantissas, equal")
            << ArchiveValue(sharedDecimal("123456789012345678901234567890"))
            << ArchiveValue(sharedDecimal("123456789012345678901234567890")) << true;
        QTest::newRow("wide mantissas, last digit differs")
            << ArchiveValue(sharedDecimal("123456789012345678901234567891"))
            << ArchiveValue(sharedDecimal("123456789012345678901234567890")) << false;
        QTest::newRow("mantissas differing above 64 bits")
            << ArchiveValue(*Decimal::fromParts(Decimal::Mantissa(1) << 70 | 5, 0, false))
            << ArchiveValue(*Decimal::fromParts(Decimal::Mantissa(1) << 71 | 5, 0, false)) << false;
        // Amounts of 64-bit mantissas are compacted by a shortcut and filed at once when new: the shortcut's
        // key and the compacted decimal's agree, also where the shortcut cannot be taken.
        const auto parts = [](Decimal::Mantissa mantissa, int exponent, bool negative = false) {
            return ArchiveValue(*Decimal::fromParts(mantissa, exponent, negative));
        };
        QTest::newRow("1000 and 1E3") << parts(1000, 0) << parts(1, 3) << true;
        QTest::newRow("-0.50 and -0.5") << parts(50, -2, true) << parts(5, -1, true) << true;
        QTest::newRow("trailing zeros at the top exponent")
            << parts(100, Decimal::maxExponent) << parts(100, Decimal::maxExponent) << true;
        QTest::newRow("top exponent, trailing zeros differ")
            << parts(100, Decimal::maxExponent) << parts(10, Decimal::maxExponent) << false;
        QTest::newRow("mantissa of 2^53, equal")
            << parts(Decimal::Mantissa(1) << 53, -2) << parts(Decimal::Mantissa(1) << 53, -2) << true;
        QTest::newRow("2^53 and 2^53 + 1")
            << parts(Decimal::Mantissa(1) << 53, -2) << parts((Decimal::Mantissa(1) << 53) + 1, -2) << false;
        QTest::newRow("64-bit mantissa with zeros and its compacted form")
            << parts(Decimal::Mantissa(18446744073709551610ull), -3)
            << parts(Decimal::Mantissa(1844674407370955161ull), -2) << true;
        QTest::newRow("equal texts") << ArchiveValue(QString("Zürich")) << ArchiveValue(QString("Zürich"))
                                     << true;
        QTest::newRow("text and mutable text")
            << ArchiveValue(QString("x")) << ArchiveValue(QString("x"), true) << false;
        QTest::newRow("equal mutable texts")
            << ArchiveValue(QString("x"), true) << ArchiveValue(QString("x"), true) << true;
        QTest::newRow("empty texts") << ArchiveValue(QString("")) << ArchiveValue(QString("")) << true;
        QTest::newRow("text differs in a unit above Latin-1")
            << ArchiveValue(QString("a\u0141")) << ArchiveValue(QString("aA")) << false;
        QTest::newRow("equal texts of 19 units") << ArchiveValue(QString("CH93 0076 2011 6238"))
                                                 << ArchiveValue(QString("CH93 0076 2011 6238")) << true;
        QTest::newRow("equal texts, Latin-1 past the first eight units")
            << ArchiveValue(QString("Bahnhofstrasse Zürich"))
            << ArchiveValue(QString("Bahnhofstrasse Zürich")) << true;
        QTest::newRow("integer and real") << ArchiveValue(int64_t(1)) << ArchiveValue(1.0) << false;
        QTest::newRow("equal dates") << ArchiveValue(PlistDate{12.5}) << ArchiveValue(PlistDate{12.5})
                                     << true;
        QTest::newRow("integer and boolean") << ArchiveValue(int64_t(1)) << ArchiveValue(true) << false;
        // Integers below 256 are found by value, the others in a table: both ways, and across the border.
        QTest::newRow("equal zeros") << ArchiveValue(int64_t(0)) << ArchiveValue(int64_t(0)) << true;
        QTest::newRow("equal 255") << ArchiveValue(int64_t(255)) << ArchiveValue(int64_t(255)) << true;
        QTest::newRow("equal 256") << ArchiveValue(int64_t(256)) << ArchiveValue(int64_t(256)) << true;
        QTest::newRow("255 and 256") << ArchiveValue(int64_t(255)) << ArchiveValue(int64_t(256)) << false;
        QTest::newRow("-1 and 255") << ArchiveValue(int64_t(-1)) << ArchiveValue(int64_t(255)) << false;
        QTest::newRow("equal -1") << ArchiveValue(int64_t(-1)) << ArchiveValue(int64_t(-1)) << true;
        QTest::newRow("0 and 2^32") << ArchiveValue(int64_t(0)) << ArchiveValue(int64_t(1) << 32) << false;
    }

    // A decimal's "NS.length" counts the 16-bit words of its mantissa up to the last non-zero one, and its
    // integers read back as written, on both sides of each word's border.
    void decimalLengthsAsTheDecimalCounts_data()
    {
        QTest::addColumn<Decimal>("value");
        const auto of = [](Decimal::Mantissa m) { return *Decimal::fromParts(m, 0, false); };
        QTest::newRow("one") << of(1);
        QTest::newRow("65535") << of(0xFFFF);
        QTest::newRow("65536") << of(0x10000);
        QTest::newRow("2^64 - 1") << of(~uint64_t(0));
        QTest::newRow("2^64") << of(Decimal::Mantissa(1) << 64);
        QTest::newRow("2^112") << of(Decimal::Mantissa(1) << 112);
        QTest::newRow("negative, exponent") << *Decimal::fromParts(123456789, -2, true);
        QTest::newRow("zero") << of(0);
        QTest::newRow("not-a-number") << Decimal::notANumber();
    }
    void decimalLengthsAsTheDecimalCounts()
    {
        QFETCH(Decimal, value);
        const Written w = archivedFields({{"d", Form::Utf16, ArchiveValue(value)}});
        const PlistValue written = w.objects.at(qsizetype(w.uid("d")));
        const Decimal compacted = value.compacted();
        QCOMPARE(written.value("NS.length").toInt64(), int64_t(compacted.archiveLength()));
        QCOMPARE(written.value("NS.exponent").toInt64(), int64_t(compacted.exponent()));
        QCOMPARE(written.value("NS.mantissa").toData(), compacted.archiveMantissa());
    }

    // The writers' index arrays: blocks of their own first, then blocks cut from larger runs; every entry
    // keeps its value and every entry grown into holds the fill, past each border.
    void pagedArraysKeepEveryEntry_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("within the first block") << 100;
        QTest::newRow("the last own block's end") << 8 * 8192;
        QTest::newRow("one past it") << 8 * 8192 + 1;
        QTest::newRow("past a whole run") << 8 * 8192 + 64 * 8192 + 5;
    }
    void pagedArraysKeepEveryEntry()
    {
        QFETCH(int, size);
        PagedArray<uint32_t> array(7);
        std::vector<uint32_t> expected;
        for (int i = 0; i < size; ++i) {
            if (i % 3 == 0) {
                array.push_back(uint32_t(i));
                expected.push_back(uint32_t(i));
            } else {
                array.grownTo(size_t(i)); // grown into, left as filled
                expected.push_back(7);
            }
        }
        QCOMPARE(array.size(), size_t(size));
        for (int i = 0; i < size; ++i)
            if (array[size_t(i)] != expected[size_t(i)])
                QFAIL(qPrintable(QStringLiteral("entry %1 holds %2").arg(i).arg(array[size_t(i)])));
    }
    void sharesEqualValuesOnly()
    {
        QFETCH(ArchiveValue, a);
        QFETCH(ArchiveValue, b);
        QFETCH(bool, shared);
        const Written w = archivedFields({{"a", Form::Utf16, a}, {"b", Form::Utf16, b}});
        QCOMPARE(w.uid("a") == w.uid("b"), shared);
    }

    // Decimals after the first of their shape are written from the layout the first one left: each one, in
    // any sequence of shapes, is written as the only decimal of an archive is (same keys in the same order,
    // same values) and is its own object unless equal to one before.
    void decimalsInSequenceAsEachAlone_data()
    {
        QTest::addColumn<QStringList>("decimals");
        QTest::newRow("amounts of one shape") << QStringList{"1.25", "2.50", "3.75", "1000.05", "0.01"};
        QTest::newRow("signs alternating") << QStringList{"-1.25", "2.25", "-3.25", "4.25", "-1.25"};
        QTest::newRow("each 16-bit length, twice") << QStringList{
            "1",        "65536",          "4294967296",        "281474976710656", "18446744073709551615",
            "7",        "65537",          "4294967297",        "281474976710657", "-0.07",
            "-0.65537", "-0.04294967297", "-0.281474976710657"};
        QTest::newRow("exponents past the layout's range")
            << QStringList{"1E-40", "2E-40", "1E40", "3E40", "1E-32", "2E-32", "1E31", "2E31", "1E32"};
        QTest::newRow("wide, zero and not-a-number between") << QStringList{
            "1.5", "123456789012345678901234567890", "2.5", "0", "3.5", "NaN", "4.5", "-0.00", "5.5"};
        QTest::newRow("equal after compacting") << QStringList{"12.50", "12.5", "12.500", "-12.5", "-12.50"};
    }
    void decimalsInSequenceAsEachAlone()
    {
        QFETCH(QStringList, decimals);
        const auto decimal = [](const QString& text) {
            return text == "NaN" ? Decimal::notANumber() : *Decimal::fromString(text);
        };
        std::vector<Fields::Field> fields;
        for (qsizetype i = 0; i < decimals.size(); ++i)
            fields.push_back({QStringLiteral("d%1").arg(i), Form::Utf16, ArchiveValue(decimal(decimals[i]))});
        const Written all = archivedFields(fields);
        QHash<QString, uint64_t> uidOfCompacted;
        for (qsizetype i = 0; i < decimals.size(); ++i) {
            const Written alone = archivedFields({{"d", Form::Utf16, ArchiveValue(decimal(decimals[i]))}});
            const uint64_t uid = all.uid(QStringLiteral("d%1").arg(i));
            QCOMPARE(entriesOf(all.objects.at(qsizetype(uid)), all.objects),
                     entriesOf(alone.objects.at(qsizetype(alone.uid("d"))), alone.objects));
            const Decimal compacted = decimal(decimals[i]).compacted();
            const QString form = compacted.isNaN() ? QStringLiteral("NaN") : compacted.toString();
            QCOMPARE(uidOfCompacted.value(form, uid), uid);
            uidOfCompacted.insert(form, uid);
        }
        QCOMPARE(QSet<uint64_t>(uidOfCompacted.cbegin(), uidOfCompacted.cend()).size(),
                 uidOfCompacted.size());
    }

    // A text met again is compared with the bytes written for it several units at a time: any unit that
    // differs, in its low byte or only in its high one, at any place, tells them apart.
    void unitsComparedWithWrittenBytes_data()
    {
        QTest::addColumn<int>("length");
        for (const int length : {0, 1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 23, 24, 31})
            QTest::addRow("%d units", length) << length;
    }
    void unitsComparedWithWrittenBytes()
    {
        QFETCH(int, length);
        QByteArray bytes;
        std::u16string units;
        for (int i = 0; i < length; ++i) {
            bytes.append(char('a' + i % 26));
            units.push_back(char16_t('a' + i % 26));
        }
        const auto* written = reinterpret_cast<const uchar*>(bytes.constData());
        QVERIFY(BinaryPlistBytes::unitsEqualBytes(units.data(), written, size_t(length)));
        for (int at = 0; at < length; ++at) {
            for (const char16_t changed :
                 {char16_t(units[size_t(at)] ^ 0x01), char16_t(units[size_t(at)] | 0x100),
                  char16_t(units[size_t(at)] | 0x8000)}) {
                std::u16string other = units;
                other[size_t(at)] = changed;
                QVERIFY2(!BinaryPlistBytes::unitsEqualBytes(other.data(), written, size_t(length)),
                         qPrintable(QStringLiteral("unit %1 as %2").arg(at).arg(int(changed), 0, 16)));
            }
        }
    }

    // Texts are found again by where their characters lie as well as by their contents: whether records
    // share one text, hold equal copies or hand over texts that are freed at once (the next one often
    // taking the same place), each key reads back its own text, and equal texts are one object.
    void textsFoundAgainWhereverTheyLie_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<TextsAre>("are");
        QStringList mixed;
        for (int i = 0; i < 60; ++i)
            mixed << QStringLiteral("CHF") << QStringLiteral("Account %1").arg(i % 4) << QString()
                  << QString("") << QStringLiteral("Zürich %1").arg(i % 3)
                  << QStringLiteral("Account %1").arg(i);
        QTest::newRow("literals, equal copies, null and empty") << mixed << TextsAre::Held;
        QTest::newRow("freed as soon as encoded") << mixed << TextsAre::Fresh;
        QTest::newRow("raw data overwritten") << mixed << TextsAre::RawInOneBuffer;
        QTest::newRow("one block rewritten") << mixed << TextsAre::OneBlockRewritten;
        const QString one = QStringLiteral("one text shared by all");
        QTest::newRow("one text shared") << QStringList(40, one) << TextsAre::Held;
        QStringList ofOneLength;
        for (int i = 0; i < 200; ++i)
            ofOneLength << QStringLiteral("text %1").arg(i % 7 == 0 ? 0 : i % 10);
        QTest::newRow("texts of one length, freed") << ofOneLength << TextsAre::Fresh;
        QTest::newRow("texts of one length, raw data overwritten") << ofOneLength << TextsAre::RawInOneBuffer;
        // Each text once or twice in a row (a record's identifier, then the index key that is the same
        // text), of one length; some past eight units with letters above ASCII at either end.
        QStringList twiceInARow;
        for (int i = 0; i < 120; ++i) {
            static const QStringList forms = {QStringLiteral("id %1"), QStringLiteral("Überweisung %1"),
                                              QStringLiteral("Zahlung %1 \u0141"),
                                              QStringLiteral("Zahlung an Müller AG %1"),
                                              QStringLiteral("Zahlung \u0141odz %1")};
            const QString text = forms[i % forms.size()].arg(i, 4, 10, QLatin1Char('0'));
            twiceInARow << text;
            if (i % 4 != 0)
                twiceInARow << text;
        }
        QTest::newRow("texts twice in a row, shared") << twiceInARow << TextsAre::Held;
        QTest::newRow("texts twice in a row, freed") << twiceInARow << TextsAre::Fresh;
        QTest::newRow("texts twice in a row, raw data overwritten")
            << twiceInARow << TextsAre::RawInOneBuffer;
        QTest::newRow("texts of one length, one block rewritten")
            << ofOneLength << TextsAre::OneBlockRewritten;
        QStringList unique;
        for (int i = 0; i < 40; ++i)
            unique << QStringLiteral("id %1").arg(i, 4, 10, QLatin1Char('0'));
        QTest::newRow("unique texts of one length, one block rewritten")
            << unique << TextsAre::OneBlockRewritten;
    }
    void textsFoundAgainWhereverTheyLie()
    {
        QFETCH(QStringList, texts);
        QFETCH(TextsAre, are);
        auto object = std::make_shared<Texts>();
        object->texts = texts;
        object->are = are;
        QString error;
        const auto read = ReadBack::of(ArchiveValue(object), &error);
        QVERIFY2(read, qPrintable(error));
        const PlistValue& objects = read->objects;
        const PlistValue& root = read->root;
        QHash<QString, uint64_t> uidOfText;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const PlistValue& value = root.value(QStringLiteral("t%1").arg(i));
            if (texts[i].isNull()) {
                QVERIFY(value.type() == PlistValue::Type::None);
                continue;
            }
            const uint64_t uid = value.toUid()->value;
            QCOMPARE(objects.at(qsizetype(uid)).toString(), texts[i]);
            QCOMPARE(uidOfText.value(texts[i], uid), uid);
            uidOfText.insert(texts[i], uid);
        }
        QCOMPARE(QSet<uint64_t>(uidOfText.cbegin(), uidOfText.cend()).size(), uidOfText.size());
    }

    // Keys given from a list write the archive the same keys given as texts write, byte for byte: values
    // skipped (null texts, invalid dates), a key given twice, a nested object whose list shares names with
    // the outer one's, and a copy of the graph archived later.
    void keysFromAListAsKeysGivenAsTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<bool>("textTwice");
        QTest::addColumn<bool>("nested");
        const QDateTime noon(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
        QTest::newRow("every kind") << "Zürich"
                                    << "note" << noon << false << false;
        QTest::newRow("null text, invalid date") << QString() << "note" << QDateTime() << false << false;
        QTest::newRow("a key given twice") << "first"
                                           << "second" << noon << true << false;
        QTest::newRow("nested, names shared") << "text"
                                              << "note" << noon << false << true;
        QTest::newRow("nested, null texts") << QString() << QString() << QDateTime() << true << true;
    }
    void keysFromAListAsKeysGivenAsTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, note);
        QFETCH(QDateTime, date);
        QFETCH(bool, textTwice);
        QFETCH(bool, nested);
        const auto make = [&](bool byList) {
            std::vector<ArchiveValue> records;
            for (int i = 0; i < 3; ++i) {
                auto object = std::make_shared<Listed>();
                object->byList = byList;
                object->textTwice = textTwice;
                object->text = text;
                object->note = note;
                object->date = date.isValid() ? date.addDays(i) : date;
                object->amount = *Decimal::fromParts(Decimal::Mantissa(1250 + i), -2, i == 1);
                object->count = i;
                object->big = int64_t(1) << (40 + i);
                if (nested) {
                    object->inner = std::make_shared<Listed>();
                    object->inner->byList = byList;
                    object->inner->innerOnly = true;
                    object->inner->text = text;
                    object->inner->note = QStringLiteral("inner %1").arg(i);
                }
                records.push_back(ArchiveValue(object));
            }
            return ArchiveValue(ArchiveArray::make(records, false));
        };
        QString error;
        const QByteArray byTexts = KeyedArchiver::archivedDataWithRootObject(make(false), &error);
        QVERIFY2(!byTexts.isEmpty(), qPrintable(error));
        QCOMPARE(KeyedArchiver::archivedDataWithRootObject(make(true), &error), byTexts);
        const ArchiveValue copy = KeyedArchiver::snapshotOfGraph(make(true), &error);
        QVERIFY2(!copy.isNil(), qPrintable(error));
        QCOMPARE(KeyedArchiver::archivedDataWithRootObject(copy, &error), byTexts);
    }

    // Each collection built by hand is of the class it was given, whichever came before it and however its
    // name was held; one class is one class object.
    void handBuiltCollectionsKeepTheirClasses_data()
    {
        QTest::addColumn<QStringList>("classes");
        QTest::addColumn<bool>("fresh");
        const QStringList alternating = {"NSSet",   "NSMutableSet", "NSSet",
                                         "NSArray", "NSArray",      "NSMutableSet"};
        QTest::newRow("one class") << QStringList{"NSMutableSet", "NSMutableSet", "NSMutableSet"} << false;
        QTest::newRow("classes alternating") << alternating << false;
        QTest::newRow("classes alternating, each name a new text") << alternating << true;
        // Names of one length, each freed after its collection: another may come where it lay.
        QTest::newRow("names of one length, freed")
            << QStringList{"ClassA", "ClassB", "ClassA", "ClassC"} << true;
    }
    void handBuiltCollectionsKeepTheirClasses()
    {
        QFETCH(QStringList, classes);
        QFETCH(bool, fresh);
        auto object = std::make_shared<Collections>();
        object->classes = classes;
        object->fresh = fresh;
        QString error;
        const auto read = ReadBack::of(ArchiveValue(object), &error);
        QVERIFY2(read, qPrintable(error));
        const PlistValue& objects = read->objects;
        const PlistValue& root = read->root;
        QHash<QString, uint64_t> classObjects;
        for (qsizetype i = 0; i < classes.size(); ++i) {
            const PlistValue& collection =
                objects.at(qsizetype(root.value(QStringLiteral("c%1").arg(i)).toUid()->value));
            const uint64_t classUid = collection.value("$class").toUid()->value;
            QCOMPARE(objects.at(qsizetype(classUid)).value("$classname").toString(), classes[i]);
            QCOMPARE(classObjects.value(classes[i], classUid), classUid);
            classObjects.insert(classes[i], classUid);
            const PlistValue& members = collection.value("NS.objects");
            QCOMPARE(members.size(), 1);
            QCOMPARE(objects.at(qsizetype(members.at(0).toUid()->value)).toString(),
                     QStringLiteral("m%1").arg(i));
        }
        QCOMPARE(QSet<uint64_t>(classObjects.cbegin(), classObjects.cend()).size(), classObjects.size());
    }

    // One key, however the caller spells its view, is one key: written again, it replaces the value.
    void aKeyGivenAgainReplacesItsValue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Form>("first");
        QTest::addColumn<Form>("second");
        QTest::addColumn<int>("keysBetween");
        QTest::newRow("same view") << "amount" << Form::Utf16 << Form::Utf16 << 0;
        QTest::newRow("UTF-16 then UTF-8") << "amount" << Form::Utf16 << Form::Utf8 << 3;
        QTest::newRow("Latin-1 then UTF-16, non-ASCII") << "Straße" << Form::Latin1 << Form::Utf16 << 1;
        QTest::newRow("UTF-8 then UTF-16, beyond Latin-1") << "ключ" << Form::Utf8 << Form::Utf16 << 2;
        QTest::newRow("many keys in between") << "amount" << Form::Utf8 << Form::Latin1 << 200;
    }
    void aKeyGivenAgainReplacesItsValue()
    {
        QFETCH(QString, key);
        QFETCH(Form, first);
        QFETCH(Form, second);
        QFETCH(int, keysBetween);
        std::vector<Fields::Field> fields{{key, first, ArchiveValue(QString("first"))}};
        for (int i = 0; i < keysBetween; ++i)
            fields.push_back({QStringLiteral("k%1").arg(i), Form::Utf8, ArchiveValue(int64_t(i))});
        fields.push_back({key, second, ArchiveValue(QString("second"))});
        const Written w = archivedFields(fields);
        QCOMPARE(w.keys().count(key), 1);
        QCOMPARE(w.entriesInFile, keysBetween + 2);
        QCOMPARE(w.keys().size(), keysBetween + 2); // with "$class"
        QCOMPARE(w.objects.at(qsizetype(w.uid(key))).toString(), QStringLiteral("second"));
    }
};

ZV_TEST_CLASS(TestKeyedArchiverSharing)
#include "tst_KeyedArchiverSharing.moc"
