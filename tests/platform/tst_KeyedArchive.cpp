/*
 * Checks that KeyedArchiver and KeyedUnarchiver keep values, shared objects and class names, and
 * that damaged archives are refused with a message. The data comes from stored files, from
 * property lists put together by archiveOf(), and from objects the archiver writes here. Small
 * classes derived from ArchiveObject take part through encodeWithCoder and initWithCoder, and the
 * tests look at the objects that result. In archives made by hand an object's number is its place
 * in "$objects", so the order of entries matters. The alive counts, FinishingNode's log and
 * FlatHolder's switch are static and outlast a single test.
 */
#include "TestMain.h"
#include "TestTimeZone.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A stored class like the model's: texts, a decimal, a date, collections, a weak back reference.
class TestNode : public ArchiveObject
{
public:
    // Goes up in the constructor and down in the destructor. Tests compare it with 0 to show that
    // no node of a written graph or a refused archive is still held somewhere.
    static inline int alive = 0;
    TestNode() { ++alive; }
    ~TestNode() override { --alive; }
    // Static, so that the name can be had from the type alone, before there is an instance.
    static QString staticArchiveClassName() { return QStringLiteral("TestNode"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }

    // Each key here has its counterpart in initWithCoder under the same name and kind; a key
    // changed in one of them has to change in the other.
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        coder.encodeStringForKey(name, "name");
        // The weak reference is locked for the call; a node without a living parent passes a null
        // pointer.
        coder.encodeObjectForKey(parent.lock(), "parent");
        coder.encodeObjectForKey(children, "children");
        // An empty amount writes no key, which keeps it apart from a stored zero.
        if (amount)
            coder.encodeDecimalForKey(*amount, "amount");
        coder.encodeDateForKey(date, "date");
        coder.encodeObjectForKey(tags, "tags");
        coder.encodeObjectForKey(byNumber, "byNumber");
        // A null note writes no key. The other notes go out as mutable strings, and the round trip
        // looks for NSMutableString among the written classes because of them.
        if (!note.isNull())
            coder.encodeMutableStringForKey(note, "note");
        coder.encodeInt64ForKey(count, "count");
        coder.encodeBoolForKey(flag, "flag");
        coder.encodeObjectForKey(legacy, "legacy");
    }
    bool initWithCoder(KeyedUnarchiver& coder) override
    {
        name = coder.decodeStringForKey("name");
        // In a cycle one of the two nodes is met again while its own initWithCoder is still
        // running. The reference may be kept here, but the fields behind it may not be filled yet.
        parent = coder.decodeObjectOfClassForKey<TestNode>("parent");
        children = coder.decodeObjectForKey("children").toArray();
        amount = coder.decodeDecimalForKey("amount");
        date = coder.decodeDateForKey("date");
        tags = coder.decodeObjectForKey("tags").toSet();
        byNumber = coder.decodeObjectForKey("byNumber").toDictionary();
        note = coder.decodeStringForKey("note");
        count = coder.decodeInt64ForKey("count");
        flag = coder.decodeBoolForKey("flag");
        legacy = coder.decodeObjectForKey("legacy").toObject();
        // The name "refuse" lets an archive ask for a refusal. The method still returns true, so
        // the read must fail through the error noted in the coder, not through the return value.
        if (name == QLatin1String("refuse"))
            coder.failWithError("TestNode refuses");
        return true;
    }

    QString name;
    // Weak because the parent holds its children strongly: two strong directions would keep both
    // nodes alive for good, and alive would not return to 0.
    std::weak_ptr<TestNode> parent;
    std::shared_ptr<ArchiveArray> children;
    std::optional<Decimal> amount;
    QDateTime date;
    std::shared_ptr<ArchiveSet> tags;
    std::shared_ptr<ArchiveDictionary> byNumber;
    QString note;
    int64_t count = 0;
    bool flag = false;
    // Typed as the base class, since what arrives here in the tests is an ArchivePlaceholder and
    // not a class of its own.
    std::shared_ptr<ArchiveObject> legacy;
};

// Asks for a step after decoding that notes its name and its child's.
struct FinishingNode : ArchiveObject
{
    // One list for all nodes, so that the order between parent and child can be compared. Writing
    // adds nothing to it; the test clears it before each read.
    static inline QStringList log;
    static inline int alive = 0;
    FinishingNode() { ++alive; }
    ~FinishingNode() override { --alive; }
    static QString staticArchiveClassName() { return "FinishingNode"; }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        coder.encodeStringForKey(name, "name");
        coder.encodeObjectForKey(child, "child");
    }
    bool initWithCoder(KeyedUnarchiver& coder) override
    {
        name = coder.decodeStringForKey("name");
        // The child is read in full before this node notes its own name, so "init child" stands
        // before "init parent" in the log.
        child = coder.decodeObjectOfClassForKey<FinishingNode>("child");
        log << "init " + name;
        // The refusal does not leave the method: the step below is still handed to the coder,
        // which must then drop it instead of running it.
        if (name == QLatin1String("refuse"))
            coder.failWithError("refused");
        // The object is kept alive until its step ran, whoever else holds it.
        coder.finishAfterDecoding(
            [this] { log << "finish " + name + (child ? " of " + child->name : QString()); });
        return true;
    }
    QString name;
    std::shared_ptr<FinishingNode> child;
};

// Hands the archiver a value built for the occasion under each key, as records do with their lists and
// maps: each is freed once written, so the next one may be made at the same address.
class Occasional : public ArchiveObject
{
public:
    enum class Built { Array, Set, Dictionary, Object };
    static QString staticArchiveClassName() { return QStringLiteral("Occasional"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }

    // Static and dependent on its arguments alone, so the test can build the expected value again
    // with the same call that encoding used.
    static ArchiveValue build(Built kind, int i)
    {
        const ArchiveValue number{int64_t(i)};
        const ArchiveValue text(QStringLiteral("item %1").arg(i));
        switch (kind) {
        case Built::Array:
            // The second argument makes the array mutable, as does the one for the dictionary
            // below; the set is left immutable.
            return ArchiveValue(ArchiveArray::make({number, text}, true));
        case Built::Set:
            return ArchiveValue(ArchiveSet::make({number, text}));
        case Built::Dictionary: {
            auto dictionary = ArchiveDictionary::make(true);
            dictionary->insert(ArchiveValue("number"), number);
            dictionary->insert(ArchiveValue("text"), text);
            return ArchiveValue(dictionary);
        }
        // The only kind that creates a TestNode, so with it the alive count shows whether the
        // archiver has let go of the values it was given.
        case Built::Object: {
            auto node = std::make_shared<TestNode>();
            node->name = text.toString();
            node->count = i;
            return ArchiveValue(node);
        }
        }
        // None of the four kinds gets here; it gives a value of Built outside them a defined
        // result.
        return ArchiveValue();
    }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        // kind and count go first under fixed names because reading needs count to know how many
        // keys "v0", "v1" and so on to ask for.
        coder.encodeIntForKey(int(kind), "kind");
        coder.encodeIntForKey(count, "count");
        // The value from build() lives only for the one call. An archiver that knew objects by
        // address, without holding on to them, could take value 1 for value 0 once the memory is
        // used again.
        for (int i = 0; i < count; ++i)
            coder.encodeObjectForKey(build(kind, i), QStringLiteral("v%1").arg(i));
    }
    bool initWithCoder(KeyedUnarchiver& coder) override
    {
        kind = Built(coder.decodeIntForKey("kind"));
        count = coder.decodeIntForKey("count");
        // Reads the values back in the order of their numbers, so that values[i] can be compared
        // with build(kind, i).
        for (int i = 0; i < count; ++i)
            values.push_back(coder.decodeObjectForKey(QStringLiteral("v%1").arg(i)));
        return true;
    }

    Built kind = Built::Array;
    int count = 0;
    std::vector<ArchiveValue> values;
};

const ArchiveClassSet& foundationClasses()
{
    // Built at the first call and shared afterwards. Only the immutable names are listed, yet the
    // graph with its NSMutableArray is read with this set too: a name covers the mutable form as
    // well.
    static const ArchiveClassSet set =
        ArchiveClassSet().addFoundation({"NSString", "NSNumber", "NSDecimalNumber", "NSDate", "NSData",
                                         "NSNull", "NSArray", "NSSet", "NSDictionary"});
    return set;
}

const ArchiveClassSet& nodeClasses()
{
    // ZVNLegacyThing has no C++ class here. Being tolerated, it is read into an
    // ArchivePlaceholder, whereas a name outside the set makes the whole read fail.
    static const ArchiveClassSet set = ArchiveClassSet()
                                           .unite(foundationClasses())
                                           .add<TestNode>()
                                           .add<Occasional>()
                                           .tolerate({"ZVNLegacyThing"});
    return set;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty bytes as an empty file, so a wrong path
    // shows up later, in the checks of the calling test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString archivePath(const char* name)
{
    // ZV_TEST_DATA_DIR has to be a string literal, since the compiler joins it with the folder
    // name.
    return QStringLiteral(ZV_TEST_DATA_DIR "/archives/") + QLatin1String(name);
}

Decimal decimalOf(const char* text)
{
    // The result is used without a check, so the text must be a valid decimal; the callers pass
    // fixed literals.
    return *Decimal::fromString(QString::fromLatin1(text));
}

// Builds a keyed archive by hand from "$objects", to make damaged ones.
QByteArray archiveOf(PlistValue::Array objects, uint64_t root = 1,
                     PropertyList::Format format = PropertyList::Format::Binary)
{
    // The first entry of objects should be "$null", as number 0 stands for nil in a keyed archive.
    // root is the number of the top object and is not checked against the list, which lets a test
    // point it past the end.
    const PlistValue plist = PlistValue::dictionary({
        {"$archiver", PlistValue("NSKeyedArchiver")},
        {"$version", PlistValue(100000)},
        {"$top", PlistValue::dictionary({{"root", PlistValue(PlistUid{root})}})},
        {"$objects", PlistValue::array(std::move(objects))},
    });
    return PropertyList::write(plist, format);
}

PlistValue classDescription(const QString& name, const QStringList& chain)
{
    // The chain is taken as given, from the class up to its base, and not checked against name.
    // That allows a chain that repeats itself, as in the row "cycle in $classes".
    PlistValue::Array names;
    for (const QString& c : chain)
        names.emplace_back(c);
    return PlistValue::dictionary({{"$classname", PlistValue(name)}, {"$classes", PlistValue::array(names)}});
}

PlistValue nodeObject(uint64_t classUid, std::vector<PlistValue::Entry> keys)
{
    // Puts "$class" in front of the other keys. A test that needs it elsewhere has to build its
    // dictionary directly, as readsKeysInAnyOrderAndForm_data does.
    keys.insert(keys.begin(), {"$class", PlistValue(PlistUid{classUid})});
    return PlistValue::dictionary(std::move(keys));
}

// Reads its keys twice: in one pass with a key list, and one by one under texts made at run time (their
// addresses come back between calls) and under other text forms; both readings are kept as texts.
struct KeyListReader : ArchiveObject
{
    static QString staticArchiveClassName() { return QStringLiteral("KeyListReader"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    // Empty because this class is read from archives made by hand and never written.
    void encodeWithCoder(KeyedArchiver&) const override {}
    bool initWithCoder(KeyedUnarchiver& coder) override
    {
        // The literal is split before the last letter because a hex escape takes all hex digits
        // that follow: "\xdfe" would be read as one number. 0xDF is the Latin-1 code of the sharp
        // s.
        static const KeyedUnarchiver::KeyList keys{QLatin1StringView("name"), QLatin1StringView("count"),
                                                   QLatin1StringView("missing"),
                                                   QLatin1StringView("Stra\xdf" "e")};
        // One place for each key of the list, in the list's order; a key the record lacks leaves
        // nil at its place.
        ArchiveValue values[4];
        coder.decodeKeys(keys, values);
        for (const ArchiveValue& value : values)
            inOnePass << text(value);
        for (const char* name : {"name", "count", "missing"})
            oneByOne << text(coder.decodeObjectForKey(QString::fromLatin1(name)));
        // The same key as UTF-8, where the sharp s takes two bytes, C3 9F. The literal is split
        // for the same reason as above.
        oneByOne << text(coder.decodeObjectForKey(QUtf8StringView("Stra\xc3\x9f" "e")));
        // The same keys again as literals of the other forms.
        otherForms << text(coder.decodeObjectForKey(u"name")) << text(coder.decodeObjectForKey("count"))
                   << text(coder.decodeObjectForKey(QLatin1StringView("missing")))
                   << text(coder.decodeObjectForKey(QString::fromUtf8("Straße")));
        // Every key with its value and number in one pass, and the same by name.
        coder.decodeAllKeys([&](const QString& key, uint32_t number, const ArchiveValue& value) {
            everyKeyInOnePass << key + QLatin1Char('=') + text(value);
            // The view in the next line only points at these bytes, so they need a variable that
            // outlives the call. The keys used in these tests all fit Latin-1.
            const QByteArray latin1 = key.toLatin1();
            // Once a number disagrees the flag stays false, whatever the later keys give; a record
            // without keys leaves it true.
            numbersAgree = numbersAgree && number == coder.keyNumberOf(QLatin1StringView(latin1));
        });
        // allKeys() has to give the keys in the same order as the single pass, since the test
        // compares the two lists entry by entry.
        const QStringList names = coder.allKeys();
        for (const QString& key : names)
            everyKeyByName << key + QLatin1Char('=') + text(coder.decodeObjectForKey(key));
        return true;
    }
    static QString text(const ArchiveValue& value)
    {
        // Numbers and texts end up in one list of strings, so that a row can state its expectation
        // as plain texts. Nil gets a word of its own and is not mistaken for an empty text.
        if (value.kind() == ArchiveValue::Kind::Integer)
            return QString::number(value.toInt64());
        return value.isNil() ? QStringLiteral("nil") : value.toString();
    }
    QStringList inOnePass, oneByOne, otherForms;
    QStringList everyKeyInOnePass, everyKeyByName;
    bool numbersAgree = true;
};

// A record of plain values and one value of any kind, as the statement store's entries are.
struct FlatRecord : ArchiveObject
{
    static QString staticArchiveClassName() { return QStringLiteral("FlatRecord"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    void encodeWithCoder(KeyedArchiver&) const override {}
    bool initWithCoder(KeyedUnarchiver& coder) override
    {
        static const KeyedUnarchiver::KeyList keys{QLatin1StringView("name"), QLatin1StringView("amount"),
                                                   QLatin1StringView("date"), QLatin1StringView("extra")};
        ArchiveValue values[4];
        coder.decodeKeys(keys, values);
        name = values[0].toString();
        // Turns the value into a decimal without the coder; a record without an amount leaves the
        // field empty.
        amount = KeyedUnarchiver::decimalOfValue(values[1]);
        // The time depends on the local zone, which is why the comparing test sets one for its
        // duration.
        date = coder.localDateTime(values[2]);
        // Kept undecided, so that a row can put a number, an array, another record or the whole
        // set here.
        extra = values[3];
        if (name == QLatin1String("refuse"))
            coder.failWithError("FlatRecord refuses");
        return true;
    }
    QString name;
    std::optional<Decimal> amount;
    QDateTime date;
    ArchiveValue extra;
};

// Holds "items", read on two threads or by the general path, and "after", read once the items are.
struct FlatHolder : ArchiveObject
{
    // Chooses the path for the next read. initWithCoder takes no arguments of the test's own, so
    // the choice has to come in from outside; it must be false again afterwards.
    static inline bool onTwoThreads = false;
    static QString staticArchiveClassName() { return QStringLiteral("FlatHolder"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    void encodeWithCoder(KeyedArchiver&) const override {}
    bool initWithCoder(KeyedUnarchiver& coder) override
    {
        if (onTwoThreads) {
            items = coder.decodeFlatCollectionForKey(
                "items", QLatin1StringView("FlatRecord"),
                [this](const ArchiveValue& element, qsizetype count) {
                    // A plain vector without a lock, so the elements must be handed over one at a
                    // time. Their order is compared with that of the finished collection later.
                    taken.push_back(element);
                    takenCount = count;
                },
                2);
        } else {
            items = coder.decodeObjectForKey("items");
            // The general path has no such callback, so its elements are copied over. Both paths
            // then fill the same fields and can be described in the same way.
            taken = items.elements();
            takenCount = qsizetype(taken.size());
        }
        // Read after the items on purpose: it usually refers to a record among them and has to
        // give that very object, not a second copy.
        after = coder.decodeObjectForKey("after");
        return true;
    }
    ArchiveValue items, after;
    std::vector<ArchiveValue> taken;
    qsizetype takenCount = 0;
};

// The read items as texts: each record's values, and which objects are one and the same.
QStringList flatHolderDescription(const FlatHolder& holder)
{
    const std::vector<ArchiveValue>& items = holder.items.elements();
    const auto describe = [&items](const ArchiveValue& value) -> QString {
        if (const auto object = value.toObject()) {
            // An object found among the items is described by its position, which shows identity
            // and not just equal contents. The first match counts, so one object at two places
            // gets the same number twice.
            for (size_t i = 0; i < items.size(); ++i) {
                if (items[i].toObject() == object)
                    return QStringLiteral("item %1").arg(i);
            }
            return value.archiveClassName();
        }
        // Only the size is given, without going into the elements; a record that refers to its own
        // set would otherwise lead round in a circle.
        if (value.toArray() || value.toSet())
            return QStringLiteral("collection of %1").arg(value.elements().size());
        return value.isNil() ? QStringLiteral("nil") : value.toString();
    };
    // The first three lines are the kind of collection, the value read after it, and the elements
    // handed over against the announced count, such as "taken: 10 of 10".
    QStringList lines{holder.items.toSet()     ? "set"
                      : holder.items.toArray() ? "array"
                                               : "none",
                      "after: " + describe(holder.after),
                      QStringLiteral("taken: %1 of %2").arg(holder.taken.size()).arg(holder.takenCount)};
    for (size_t i = 0; i < items.size(); ++i) {
        QString line = describe(items[i]);
        if (const auto record = items[i].toObjectOfClass<FlatRecord>())
            line += " " + record->name + " " + (record->amount ? record->amount->toString() : "-") + " " +
                    record->date.toString(Qt::ISODate) + " " + describe(record->extra);
        // Compares the objects themselves. For a plain text on both sides both pointers are null,
        // so such an element passes here and is told by its own text.
        if (i < holder.taken.size() && holder.taken[i].toObject() != items[i].toObject())
            line += " taken out of order";
        lines << line;
    }
    return lines;
}

} // namespace

class TestKeyedArchive : public QObject
{
    Q_OBJECT
private slots:
    void readsIndependentGraph()
    {
        QString error;
        // The result is nil on failure, and error then holds the reason, which the next line
        // prints.
        const ArchiveValue root = KeyedUnarchiver::unarchivedObjectOfClasses(
            nodeClasses(), readFile(archivePath("graph.archive")), &error);
        QVERIFY2(!root.isNil(), qPrintable(error));
        QCOMPARE(root.archiveClassName(), QStringLiteral("NSMutableArray"));
        // A reference into root, which has to stay alive as long as items is used.
        const auto& items = root.elements();
        QCOMPARE(items.size(), size_t(3));
        const auto parent = items[0].toObjectOfClass<TestNode>();
        const auto child = items[1].toObjectOfClass<TestNode>();
        QVERIFY(parent && child);
        QCOMPARE(items[2].toObject(), items[0].toObject()); // one UID, one object
        QCOMPARE(child->parent.lock(), parent);             // the cycle back to the parent
        // QCOMPARE needs the same type on both sides, and the array hands out its elements as
        // pointers to the base class.
        QCOMPARE(parent->children->items.at(0).toObject(), std::static_pointer_cast<ArchiveObject>(child));
        QCOMPARE(parent->tags, child->tags); // shared set
        // Both nodes hold one set, so checking the parent's copy for mutability covers the child's
        // too.
        QVERIFY(parent->tags->isMutable);
        QCOMPARE(parent->name, QStringLiteral("Parent"));
        QCOMPARE(child->name, QStringLiteral("Child – ü"));
        QCOMPARE(parent->amount->toString(), QStringLiteral("1234.5"));
        QCOMPARE(child->amount->toString(), QStringLiteral("-0.05"));
        QCOMPARE(parent->date, QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3), Qt::UTC));
        // The child was stored without a date, which reads as an invalid QDateTime and not as some
        // default day.
        QVERIFY(!child->date.isValid());
        QCOMPARE(parent->note, QStringLiteral("mutable note"));
        QCOMPARE(parent->count, 42);
        QCOMPARE(child->count, -3);
        QVERIFY(parent->flag && !child->flag);
        QVERIFY(parent->tags->contains(ArchiveValue("rent")));
        // Dictionary keyed by numbers and null.
        QCOMPARE(parent->byNumber->value(ArchiveValue(1)).toString(), QStringLiteral("one"));
        // Numbers are found by value, so a fraction serves as a key as well as a whole number, and
        // null has an entry of its own.
        QCOMPARE(parent->byNumber->value(ArchiveValue(2.5)).toString(), QStringLiteral("two and a half"));
        QCOMPARE(parent->byNumber->value(ArchiveValue::null()).toString(), QStringLiteral("none"));
        // The tolerated class of an earlier edition is an inert placeholder.
        const auto legacy = std::dynamic_pointer_cast<ArchivePlaceholder>(parent->legacy);
        QVERIFY(legacy);
        QCOMPARE(legacy->className, QStringLiteral("ZVNLegacyThing"));
        QCOMPARE(legacy->plainValue("NSTitle").toString(), QStringLiteral("Old menu title"));
        QCOMPARE(legacy->plainValue("NSTag").toInt64(), 7);
        // rawKeys keeps the reference as it stood in the archive, while plainValue() above gives
        // the values behind the simple keys.
        QVERIFY(legacy->rawKeys.value("NSMenu").isUid());
    }

    void readsIndependentFoundationValues()
    {
        QString error;
        const ArchiveValue root = KeyedUnarchiver::unarchivedObjectOfClasses(
            foundationClasses(), readFile(archivePath("foundation.archive")), &error);
        const auto d = root.toDictionary();
        QVERIFY2(d, qPrintable(error));
        // The mutability of the root and of the values inside it is told from the class names in
        // the archive, so each is checked for itself.
        QVERIFY(!d->isMutable);
        QCOMPARE(d->value("text").toString(), QStringLiteral("Zürich"));
        QVERIFY(!d->value("text").isMutable());
        QVERIFY(d->value("mutableText").isMutable());
        QCOMPARE(d->value("integer").toInt64(), -123456789012);
        QCOMPARE(d->value("real").toDouble(), 0.1);
        // Booleans are a kind of their own and must not come back as the integer 1.
        QCOMPARE(d->value("yes").kind(), ArchiveValue::Kind::Boolean);
        QCOMPARE(d->value("date").toDateTime(), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::UTC));
        // The length is given because the first byte is zero and would otherwise end the text at
        // once.
        QCOMPARE(d->value("data").toData(), QByteArray("\x00\x01\xfe\xff", 4));
        QVERIFY(d->value("mutableData").isMutable());
        QVERIFY(d->value("null").isNull());
        QVERIFY(*d->value("decimalCents").toDecimal() == decimalOf("123.45"));
        QVERIFY(d->value("decimalZero").toDecimal()->isZero());
        // 38 digits are far more than a double (about 16) or a 64-bit integer (19) can hold, so a
        // detour through either would show in the last digits.
        QCOMPARE(d->value("decimalBig").toDecimal()->toString(),
                 QStringLiteral("12345678901234567890123456789012345678"));
        QCOMPARE(d->value("array").elements().size(), size_t(2));
        QCOMPARE(d->value("set").archiveClassName(), QStringLiteral("NSSet"));
    }

    void roundTripsKeepingSharingAndClassNames()
    {
        const ArchiveValue original =
            KeyedUnarchiver::unarchivedObjectOfClasses(nodeClasses(), readFile(archivePath("graph.archive")));
        QString error;
        const QByteArray bytes = KeyedArchiver::archivedDataWithRootObject(original, &error);
        QVERIFY2(!bytes.isEmpty(), qPrintable(error));
        const ArchiveValue back = KeyedUnarchiver::unarchivedObjectOfClasses(nodeClasses(), bytes, &error);
        QVERIFY2(!back.isNil(), qPrintable(error));
        // Compares by content. That two references still lead to one object is not told by this,
        // hence the pointer comparisons below.
        QVERIFY(ArchiveValue::deepEquals(original, back));
        const auto parent = back.elements()[0].toObjectOfClass<TestNode>();
        const auto child = back.elements()[1].toObjectOfClass<TestNode>();
        QCOMPARE(back.elements()[2].toObject(), back.elements()[0].toObject());
        QCOMPARE(child->parent.lock(), parent);
        QCOMPARE(parent->tags, child->tags);
        QVERIFY(*parent->amount == decimalOf("1234.5"));
        QCOMPARE(parent->note, QStringLiteral("mutable note"));
        QCOMPARE(parent->byNumber->value(ArchiveValue::null()).toString(), QStringLiteral("none"));

        // Class names as written: mutable where the value is mutable, the chains of the platform.
        const PlistValue plist = *PropertyList::read(bytes);
        QCOMPARE(plist.value("$archiver").toString(), QStringLiteral("NSKeyedArchiver"));
        QCOMPARE(plist.value("$version").toInt64(), 100000);
        // Place 0 is kept for nil, so the first real object is number 1.
        QCOMPARE(plist.value("$objects").at(0).toString(), QStringLiteral("$null"));
        QStringList names;
        // Only class descriptions have "$classname", so this gathers the name of each class as
        // often as it was described.
        for (const PlistValue& o : plist.value("$objects").items())
            if (o.contains("$classname"))
                names.append(o.value("$classname").toString());
        // ZVNLegacyThing is among them because a placeholder is written back under the name it was
        // read with, so an archive keeps its older objects.
        for (const char* expected :
             {"NSMutableArray", "NSMutableSet", "NSMutableDictionary", "NSMutableString", "NSDecimalNumber",
              "NSDate", "NSNull", "TestNode", "ZVNLegacyThing"})
            QVERIFY2(names.contains(QLatin1String(expected)), expected);
        QCOMPARE(names.count("TestNode"), 1); // each class described once
    }

    // Values built while encoding are written by value, however many of one shape come and go: none is taken
    // for an earlier one that was freed (a fault only seen where freed memory is handed out again at once).
    void valuesBuiltWhileEncodingKeepTheirContents_data()
    {
        QTest::addColumn<Occasional::Built>("kind");
        QTest::newRow("arrays") << Occasional::Built::Array;
        QTest::newRow("sets") << Occasional::Built::Set;
        QTest::newRow("dictionaries") << Occasional::Built::Dictionary;
        QTest::newRow("stored objects") << Occasional::Built::Object;
    }
    void valuesBuiltWhileEncodingKeepTheirContents()
    {
        QFETCH(Occasional::Built, kind);
        auto root = ArchiveArray::make();
        // Five objects with 200 values each make 1000 values, all built and freed during one
        // write, which gives the same address many chances to come back.
        const int perObject = 200;
        for (int o = 0; o < 5; ++o) {
            auto occasional = std::make_shared<Occasional>();
            occasional->kind = kind;
            occasional->count = perObject;
            root->items.push_back(ArchiveValue(occasional));
        }
        QString error;
        const QByteArray bytes = KeyedArchiver::archivedDataWithRootObject(ArchiveValue(root), &error);
        QVERIFY2(!bytes.isEmpty(), qPrintable(error));
        // With the kind Object 1000 nodes were made during the write. Having them all gone here
        // shows that the archiver kept them no longer than needed.
        QCOMPARE(TestNode::alive, 0); // what was kept alive for the writing is gone with it
        const ArchiveValue back = KeyedUnarchiver::unarchivedObjectOfClasses(nodeClasses(), bytes, &error);
        QVERIFY2(!back.isNil(), qPrintable(error));
        QCOMPARE(back.elements().size(), root->items.size());
        for (const ArchiveValue& item : back.elements()) {
            const auto occasional = item.toObjectOfClass<Occasional>();
            QVERIFY(occasional);
            QCOMPARE(int(occasional->values.size()), perObject);
            for (int i = 0; i < perObject; ++i) {
                const ArchiveValue& value = occasional->values[size_t(i)];
                // Nodes are checked by the two fields build() sets: value 7 must have the name
                // "item 7" and the count 7.
                if (kind == Occasional::Built::Object) {
                    const auto node = value.toObjectOfClass<TestNode>();
                    QVERIFY(node);
                    QCOMPARE(node->name, QStringLiteral("item %1").arg(i));
                    QCOMPARE(node->count, i);
                } else {
                    // The expected value is made afresh, so a value mixed up with its neighbour
                    // differs in both its number and its text.
                    QVERIFY2(ArchiveValue::deepEquals(value, Occasional::build(kind, i)),
                             qPrintable(QStringLiteral("value %1").arg(i)));
                }
            }
        }
    }

    void immutableCollectionsStayImmutable()
    {
        // Made without the flag, so the array is immutable and is written as NSArray.
        auto array = ArchiveArray::make({ArchiveValue("a"), ArchiveValue(Decimal(5))});
        const QByteArray bytes = KeyedArchiver::archivedDataWithRootObject(ArchiveValue(array));
        // A reader that allows the mutable names reads the immutable ones too, and back.
        const ArchiveClassSet mutableNames =
            ArchiveClassSet().addFoundation({"NSMutableArray", "NSMutableString", "NSDecimalNumber"});
        QString error;
        const ArchiveValue back = KeyedUnarchiver::unarchivedObjectOfClasses(mutableNames, bytes, &error);
        QVERIFY2(!back.isNil(), qPrintable(error));
        // The name comes from the archive and not from the allowed set: NSMutableArray permits the
        // read but does not make the array mutable.
        QCOMPARE(back.archiveClassName(), QStringLiteral("NSArray"));
        QVERIFY(ArchiveValue::deepEquals(ArchiveValue(array), back));
    }

    void pythonReadsWhatWeWrite()
    {
        const QString python = QStandardPaths::findExecutable("python3");
        // Without Python there is nothing to compare with, so the test is skipped and not failed.
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        auto dict = ArchiveDictionary::make(true);
        // The order of these inserts is the order of the printed lines, which are checked by index
        // further down.
        dict->insert(ArchiveValue("text"), ArchiveValue("Zürich ✓"));
        dict->insert(ArchiveValue(7), ArchiveValue(decimalOf("-123.45")));
        dict->insert(ArchiveValue::null(),
                     ArchiveValue::fromDateTime(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3), Qt::UTC)));
        // 2 to the power of 40 is 1099511627776 and does not fit 32 bits, so a shortened integer
        // would be seen in the output.
        auto list = ArchiveArray::make({ArchiveValue("shared"), ArchiveValue(int64_t(1) << 40)}, true);
        dict->insert(ArchiveValue("list1"), ArchiveValue(list));
        dict->insert(ArchiveValue("list2"), ArchiveValue(list));
        QTemporaryDir dir;
        const QString path = dir.filePath("out.archive");
        QString error;
        QVERIFY2(KeyedArchiver::archiveRootObjectToFile(ArchiveValue(dict), path, &error), qPrintable(error));
        // Resolves the archive in Python and prints each key and value in a fixed form.
        const char* script = R"PY(
import plistlib, sys, datetime
p = plistlib.load(open(sys.argv[1], 'rb'))
assert p['$archiver'] == 'NSKeyedArchiver' and p['$version'] == 100000 and p['$objects'][0] == '$null'
objs = p['$objects']
def cls(o): return objs[o['$class'].data]['$classname']
def val(u):
    o = objs[u.data]
    if not isinstance(o, dict): return repr(o)
    c = cls(o)
    if c == 'NSNull': return 'null'
    if c == 'NSDate': return 'date %s' % (datetime.datetime(2001,1,1) + datetime.timedelta(seconds=o['NS.time'])).isoformat()
    if c == 'NSDecimalNumber':
        m = int.from_bytes(o['NS.mantissa'][:2*o['NS.length']], 'little')
        return 'decimal %s%de%d' % ('-' if o['NS.negative'] else '', m, o['NS.exponent'])
    if c in ('NSArray', 'NSMutableArray'): return '%s id%d [%s]' % (c, u.data, ', '.join(val(x) for x in o['NS.objects']))
    return c
root = objs[p['$top']['root'].data]
print(cls(root))
for k, v in zip(root['NS.keys'], root['NS.objects']):
    print(val(k), '=>', val(v))
)PY";
        // Python takes the text after -c as the program, so the path becomes sys.argv[1].
        QProcess process;
        process.start(python, {"-c", QString::fromUtf8(script), path});
        QVERIFY(process.waitForFinished(30000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        // A failed assert or a missing key in the script ends Python with a code other than 0, and
        // its trace on the error channel becomes the message.
        QVERIFY2(process.exitCode() == 0, qPrintable(QString::fromUtf8(process.readAllStandardError())));
        QStringList lines = out.trimmed().split('\n');
        // Takes the class name of the root off the list, so that index 0 is the first entry of the
        // dictionary.
        QCOMPARE(lines.takeFirst(), QStringLiteral("NSMutableDictionary"));
        QCOMPARE(lines.at(0), QStringLiteral("'text' => 'Zürich ✓'"));
        // -123.45 is stored as the sign, the whole number 12345 and the exponent -2.
        QCOMPARE(lines.at(1), QStringLiteral("7 => decimal -12345e-2"));
        QCOMPARE(lines.at(2), QStringLiteral("null => date 2024-03-07T09:05:03"));
        // Both keys refer to the same array object.
        QVERIFY(lines.at(3).startsWith("'list1' => NSMutableArray id"));
        // From " id" on the lines hold the object number and the contents. Equal numbers mean that
        // the list was written once and referred to twice.
        QCOMPARE(lines.at(3).mid(lines.at(3).indexOf(" id")), lines.at(4).mid(lines.at(4).indexOf(" id")));
        QVERIFY(lines.at(3).endsWith("['shared', 1099511627776]"));
    }

    // Keys are found whatever order they are stored in and whatever text form they take (non-ASCII keys are
    // stored as UTF-16), in binary and XML archives alike.
    void readsKeysInAnyOrderAndForm_data()
    {
        QTest::addColumn<QByteArray>("data");
        // The keys of the node stand in another order than initWithCoder asks for them, with
        // "$class" last. The numbers follow the list: 1 the node, 2 its class, 3 the name, 4 the
        // old object, 5 its class, 6 the street.
        const PlistValue::Array objects{
            PlistValue("$null"),
            PlistValue::dictionary({{"legacy", PlistValue(PlistUid{4})},
                                    {"count", PlistValue(7)},
                                    {"name", PlistValue(PlistUid{3})},
                                    {"$class", PlistValue(PlistUid{2})}}),
            classDescription("TestNode", {"TestNode", "NSObject"}),
            PlistValue(QString::fromUtf8("Zürich Süd")),
            nodeObject(5, {{QString::fromUtf8("Straße"), PlistValue(PlistUid{6})}, {"n", PlistValue(42)}}),
            classDescription("ZVNLegacyThing", {"ZVNLegacyThing", "NSObject"}),
            PlistValue(QString::fromUtf8("Bahnhofstraße 1")),
        };
        QTest::newRow("binary") << archiveOf(objects);
        // The same objects as text. A reader that leaned on the byte layout of the binary form
        // would pass the first row and not this one.
        QTest::newRow("xml") << archiveOf(objects, 1, PropertyList::Format::Xml);
    }
    void readsKeysInAnyOrderAndForm()
    {
        QFETCH(QByteArray, data);
        QString error;
        const auto node = KeyedUnarchiver::unarchivedObjectOfClass<TestNode>(nodeClasses(), data, &error);
        QVERIFY2(node, qPrintable(error));
        QCOMPARE(node->name, QString::fromUtf8("Zürich Süd"));
        QCOMPARE(node->count, 7);
        const auto legacy = std::dynamic_pointer_cast<ArchivePlaceholder>(node->legacy);
        QVERIFY(legacy);
        // plainValue() follows reference 6 to the street name, while rawKeys below still shows the
        // reference itself.
        QCOMPARE(legacy->plainValue(QString::fromUtf8("Straße")).toString(),
                 QString::fromUtf8("Bahnhofstraße 1"));
        QCOMPARE(legacy->plainValue("n").toInt64(), 42);
        QVERIFY(legacy->rawKeys.value(QString::fromUtf8("Straße")).isUid());
    }

    void refusesBadArchives_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        const QByteArray good = readFile(archivePath("graph.archive"));
        const PlistValue nodeClass = classDescription("TestNode", {"TestNode", "NSObject"});
        // A binary property list ends in a trailer of 32 bytes that says where its parts are, so
        // cutting 40 bytes takes all of it away.
        QTest::newRow("truncated") << good.left(good.size() - 40) << "truncated";
        QTest::newRow("not an archive")
            << PropertyList::write(PlistValue::array(), PropertyList::Format::Binary)
            << "not a keyed archive";
        // The list holds the objects 0 to 2, and the node asks for number 99.
        QTest::newRow("uid past objects")
            << archiveOf({"$null", nodeObject(2, {{"parent", PlistValue(PlistUid{99})}}), nodeClass})
            << "refers to object 99, past its 3 objects";
        // With "$null" alone the list has one object, and the root is said to be number 5.
        QTest::newRow("root past objects") << archiveOf({"$null"}, 5) << "past its 1 objects";
        QTest::newRow("class not allowed")
            << archiveOf(
                   {"$null", nodeObject(2, {}), classDescription("EvilThing", {"EvilThing", "NSObject"})})
            << "class EvilThing, which is not allowed";
        // NSURL exists on the platform but is not in foundationClasses(): being a known name does
        // not make a class allowed.
        QTest::newRow("foundation class not allowed")
            << archiveOf({"$null", nodeObject(2, {}), classDescription("NSURL", {"NSURL", "NSObject"})})
            << "class NSURL, which is not allowed";
        // "$class" leads back to object 1, the node itself, which has no "$classname".
        QTest::newRow("class refers to itself") << archiveOf({"$null", nodeObject(1, {})}) << "damaged";
        QTest::newRow("cycle in $classes")
            << archiveOf({"$null", nodeObject(2, {}),
                          classDescription("TestNode", {"TestNode", "Base", "TestNode"})})
            << "repeats itself";
        // Object 1 lists itself as an element. Nodes may form a cycle through their parent, but an
        // array inside itself is refused.
        QTest::newRow("array contains itself")
            << archiveOf({"$null",
                          nodeObject(2, {{"NS.objects", PlistValue::array({PlistValue(PlistUid{1})})}}),
                          classDescription("NSArray", {"NSArray", "NSObject"})})
            << "contains an object that contains";
        // The length counts units of two bytes, so 9 claims 18 bytes where the mantissa has 16.
        QTest::newRow("damaged decimal")
            << archiveOf({"$null",
                          nodeObject(2, {{"NS.length", PlistValue(9)},
                                         {"NS.exponent", PlistValue(0)},
                                         {"NS.mantissa", PlistValue(QByteArray(16, '\1'))}}),
                          classDescription("NSDecimalNumber", {"NSDecimalNumber", "NSNumber", "NSObject"})})
            << "NSDecimalNumber of the archive (object 1) is damaged";
        // The message comes from TestNode itself, which shows that the text given to failWithError
        // reaches the caller.
        QTest::newRow("object refuses its keys")
            << archiveOf({"$null", nodeObject(2, {{"name", PlistValue(PlistUid{3})}}), nodeClass,
                          PlistValue("refuse")})
            << "TestNode refuses";
        // A chain of 300 nodes, each the parent of the next.
        PlistValue::Array chain{PlistValue("$null"), nodeClass};
        // Numbers 2 to 301 are the 300 nodes, and node i refers to i + 1. The last refers to 302,
        // the text added after the loop, so no reference is broken and only the depth can be
        // refused.
        for (uint64_t i = 2; i < 302; ++i)
            chain.push_back(nodeObject(1, {{"children", PlistValue(PlistUid{i + 1})}}));
        chain.push_back(PlistValue("end"));
        QTest::newRow("nesting past the limit") << archiveOf(chain, 2) << "deeper than 200 levels";
        // A data object claiming 1 GB.
        QByteArray huge = archiveOf({"$null", PlistValue(QByteArray(70000, 'x'))});
        // 70000 is 0x11170, so the pattern ends in the four bytes of the length, which begin two
        // bytes after at.
        const qsizetype at = huge.indexOf(QByteArray("\x4F\x12\x00\x01\x11\x70", 6));
        QVERIFY(at > 0);
        // The length becomes 0x40000000, or 1073741824 bytes, while the data stays at 70000. The
        // reader has to compare the length with the file before it uses it.
        huge.replace(at + 2, 4, QByteArray("\x40\x00\x00\x00", 4));
        QTest::newRow("1 GB length") << huge << "runs past the end";
    }
    void refusesBadArchives()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        // Starting from 0 makes sure that nodes counted at the end belong to this row and not to
        // an earlier one.
        QCOMPARE(TestNode::alive, 0);
        QString error;
        const ArchiveValue root = KeyedUnarchiver::unarchivedObjectOfClasses(nodeClasses(), data, &error);
        QVERIFY(root.isNil());
        QVERIFY(!error.isEmpty());
        // A row gives only the telling part of the message, so the wording around it is free to
        // change.
        QVERIFY2(error.contains(message), qPrintable(error));
        QCOMPARE(TestNode::alive, 0); // nothing of the partial graph survives
    }

    // A class's keys read in one pass with a key list give what reading them one by one gives, whatever
    // order, form (ASCII, Latin-1, UTF-16 in the file; literal or made at run time when asked) and presence.
    void keyListReadsAsKeysOneByOne_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("expected");
        // Makes an archive around one set of keys: object 1 is the reader, 2 its class, 3 "Anna"
        // and 4 "Gasse". Rows refer to the texts by these numbers.
        const auto reader = [](std::vector<PlistValue::Entry> keys) {
            return archiveOf({PlistValue("$null"), nodeObject(2, std::move(keys)),
                              classDescription("KeyListReader", {"KeyListReader", "NSObject"}),
                              PlistValue(QStringLiteral("Anna")), PlistValue(QString::fromUtf8("Gasse"))});
        };
        QTest::newRow("in order") << reader({{"name", PlistValue(PlistUid{3})}, {"count", PlistValue(7)}})
                                  << QStringList{"Anna", "7", "nil", "nil"};
        // The expected texts keep the order of the key list and not that of the archive, so they
        // begin with "Anna" although its key is stored last.
        QTest::newRow("reversed, a key of another text form")
            << reader({{QString::fromUtf8("Straße"), PlistValue(PlistUid{4})},
                       {"count", PlistValue(7)},
                       {"name", PlistValue(PlistUid{3})}})
            << QStringList{"Anna", "7", "nil", "Gasse"};
        // The one key present is not in the list, so all four places must stay nil.
        QTest::newRow("none of them") << reader({{"other", PlistValue(1)}})
                                      << QStringList{"nil", "nil", "nil", "nil"};
        QTest::newRow("xml") << archiveOf({PlistValue("$null"),
                                           nodeObject(2, {{"count", PlistValue(7)},
                                                          {"name", PlistValue(PlistUid{3})}}),
                                           classDescription("KeyListReader", {"KeyListReader", "NSObject"}),
                                           PlistValue(QStringLiteral("Anna"))},
                                          1, PropertyList::Format::Xml)
                             << QStringList{"Anna", "7", "nil", "nil"};
    }
    void keyListReadsAsKeysOneByOne()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, expected);
        QString error;
        const auto read = KeyedUnarchiver::unarchivedObjectOfClass<KeyListReader>(
            ArchiveClassSet().add<KeyListReader>().addFoundation({"NSString", "NSNumber"}), data, &error);
        QVERIFY2(read, qPrintable(error));
        // All three ways are held against the row's own expectation, since comparing them with
        // each other would miss a mistake they share.
        QCOMPARE(read->inOnePass, expected);
        QCOMPARE(read->oneByOne, expected);
        QCOMPARE(read->otherForms, expected);
    }

    // Record after record of one class, their keys in runs that come back, change order, or differ from
    // an earlier run only inside (same length, same first and last keys): each record's keys read in one
    // pass give what reading them one by one gives, and what was stored.
    void keyListReadsRecordAfterRecord_data()
    {
        QTest::addColumn<QList<QStringList>>("records");
        const QStringList shortRun{"name", "count"};
        const QStringList reordered{"count", "name"};
        const QStringList withText{"name", "count", QString::fromUtf8("Straße")};
        // Each run comes back after a different one, so what was remembered about the places of
        // the keys in one record must not be used for the next without a check.
        QTest::newRow("short runs, orders alternating")
            << QList<QStringList>{shortRun, reordered, withText, reordered, shortRun, withText, shortRun,
                                  reordered, QStringList{"other"}, shortRun, QStringList{}, reordered};
        // Twenty keys: their references are compared beyond their first and last eight bytes.
        QStringList longRun{"name"};
        for (int i = 1; i <= 18; ++i)
            longRun << QStringLiteral("a%1").arg(i);
        // Together with "name" and a1 to a18 this makes 20 keys, with asked-for keys at both ends.
        longRun << "count";
        QStringList missingInside = longRun, textInside = longRun, noneOfThem = longRun;
        // "name" is at index 0 and a1 at 1, so index 10 replaces a10. Length, first key and last
        // key stay the same as in longRun.
        missingInside[10] = "missing";
        textInside[10] = QString::fromUtf8("Straße");
        // Two keys go and two others come, so the run keeps its 20 keys while none of them is
        // asked for.
        noneOfThem.removeAll("name");
        noneOfThem.removeAll("count");
        noneOfThem << "b1" << "b2";
        QStringList swappedInside = longRun;
        // Swaps a9 and a11, which the list does not ask for: the answers for "name" and "count"
        // must not be disturbed.
        swappedInside.swapItemsAt(9, 11);
        QTest::newRow("long runs differing inside")
            << QList<QStringList>{longRun, missingInside, textInside, longRun, swappedInside, noneOfThem,
                                  missingInside, longRun, textInside, swappedInside, noneOfThem, longRun};
        // Past 64 keys a record's keys are looked up one by one: between records of short runs.
        QStringList veryLong{"count"};
        for (int i = 1; i <= 70; ++i)
            veryLong << QStringLiteral("v%1").arg(i);
        // 72 keys in all, with the two asked-for ones at the far ends, so stopping after 64 would
        // lose the name.
        veryLong << "name";
        QTest::newRow("more than 64 keys")
            << QList<QStringList>{shortRun, veryLong, shortRun, veryLong, reordered, withText, veryLong};
    }
    void keyListReadsRecordAfterRecord()
    {
        QFETCH(QList<QStringList>, records);
        // Objects: $null, the array, its class, KeyListReader's class, then the records.
        PlistValue::Array objects{PlistValue("$null"), PlistValue(),
                                  classDescription("NSArray", {"NSArray", "NSObject"}),
                                  classDescription("KeyListReader", {"KeyListReader", "NSObject"})};
        PlistValue::Array members;
        QList<QStringList> expected;
        for (qsizetype r = 0; r < records.size(); ++r) {
            std::vector<PlistValue::Entry> keys;
            // Starts with nil for each of the four listed keys; the loop fills in those that the
            // record has.
            QStringList values{"nil", "nil", "nil", "nil"};
            for (qsizetype k = 0; k < records[r].size(); ++k) {
                // Records have fewer than 100 keys, so each value occurs once: record 3, key 1
                // holds 301. A value taken from the wrong record or place is recognised at once.
                const int value = int(r * 100 + k);
                keys.emplace_back(records[r][k], PlistValue(value));
                // This order must be the one of the key list in KeyListReader, because values is
                // compared with inOnePass by position. Other keys give -1 and are not expected
                // there.
                const qsizetype listed = QStringList{"name", "count", "missing", QString::fromUtf8("Straße")}
                                             .indexOf(records[r][k]);
                if (listed >= 0)
                    values[listed] = QString::number(value);
            }
            expected << values;
            // Taken before the record is added, so the size is the number the record is about to
            // get; the first one becomes 4.
            members.emplace_back(PlistUid{uint64_t(objects.size())});
            objects.push_back(nodeObject(3, std::move(keys)));
        }
        // Place 1 was held free so that the array is the root, and it is filled now that the
        // numbers of all its members are known.
        objects[1] = PlistValue::dictionary(
            {{"$class", PlistValue(PlistUid{2})}, {"NS.objects", PlistValue::array(std::move(members))}});
        QString error;
        const ArchiveValue root = KeyedUnarchiver::unarchivedObjectOfClasses(
            ArchiveClassSet().add<KeyListReader>().addFoundation({"NSArray", "NSString", "NSNumber"}),
            archiveOf(std::move(objects)), &error);
        QVERIFY2(!root.isNil(), qPrintable(error));
        QCOMPARE(root.elements().size(), size_t(records.size()));
        for (qsizetype r = 0; r < records.size(); ++r) {
            const auto read = root.elements()[size_t(r)].toObjectOfClass<KeyListReader>();
            QVERIFY(read);
            QCOMPARE(read->inOnePass, expected[r]);
            QCOMPARE(read->oneByOne, expected[r]);
            QCOMPARE(read->otherForms, expected[r]);
            // Covers the keys outside the list too, such as a1 or v70, with their order and
            // values.
            QCOMPARE(read->everyKeyInOnePass, read->everyKeyByName);
            // The count equals the keys named in the row, so "$class" is not reported as one of
            // them.
            QCOMPARE(read->everyKeyInOnePass.size(), records[r].size());
            QVERIFY(read->numbersAgree);
        }
    }

    // A large collection of records read on two threads gives what the general path gives: the same
    // records, the same objects shared, the same message when the archive is refused, whatever the
    // second thread meets in its part.
    void flatCollectionReadsAsTheGeneralPath_data()
    {
        QTest::addColumn<QByteArray>("data");
        // Objects: $null, the holder, the classes, a shared name, then the records (10 to 19) and their
        // amounts (20 to 29); the holder lists them as "items" and refers to "after".
        enum : uint64_t {
            // The names without a value count on from 1, which makes SharedName 9, right before
            // the first record. A name added there would run into FirstRecord.
            Holder = 1,
            HolderClass,
            Items,
            SetClass,
            RecordClass,
            DecimalClass,
            DateClass,
            ArrayClass,
            SharedName,
            FirstRecord = 10,
            FirstAmount = 20,
            Extra = 30
        };
        // Builds the plain archive and lets tweak change objects and members before the list is
        // put together, so that a row states only what is different.
        const auto archive = [](const std::function<void(PlistValue::Array&, PlistValue::Array&)>& tweak,
                                uint64_t after = FirstRecord + 7) {
            // Extra is 30 and three places follow it, so the list has 34 objects, numbered 0 to
            // 33.
            PlistValue::Array objects(Extra + 4);
            objects[0] = PlistValue("$null");
            objects[HolderClass] = classDescription("FlatHolder", {"FlatHolder", "NSObject"});
            objects[SetClass] = classDescription("NSSet", {"NSSet", "NSObject"});
            objects[RecordClass] = classDescription("FlatRecord", {"FlatRecord", "NSObject"});
            objects[DecimalClass] =
                classDescription("NSDecimalNumber", {"NSDecimalNumber", "NSNumber", "NSObject"});
            objects[DateClass] = classDescription("NSDate", {"NSDate", "NSObject"});
            objects[ArrayClass] = classDescription("NSArray", {"NSArray", "NSObject"});
            objects[SharedName] = PlistValue("Muster AG");
            PlistValue::Array members;
            for (uint64_t i = 0; i < 10; ++i) {
                // One unit of two bytes, low byte first, with the exponent -2: record 4 has 104,
                // that is 1.04, and record 3 has 103 with the sign set, that is -1.03.
                objects[FirstAmount + i] = nodeObject(
                    DecimalClass,
                    {{"NS.exponent", PlistValue(-2)},
                     {"NS.length", PlistValue(1)},
                     {"NS.negative", PlistValue(i % 3 == 0)},
                     {"NS.mantissa.bo", PlistValue(1)},
                     {"NS.mantissa", PlistValue(QByteArray(1, char(100 + i)) + QByteArray(15, '\0'))}});
                // Odd records refer to the one shared name, even ones hold their text in place.
                // All ten refer to the same date, so objects shared between the two parts occur in
                // every row.
                objects[FirstRecord + i] =
                    nodeObject(RecordClass, {{"name", i % 2 ? PlistValue(PlistUid{SharedName})
                                                            : PlistValue(QStringLiteral("record %1").arg(i))},
                                             {"amount", PlistValue(PlistUid{FirstAmount + i})},
                                             {"date", PlistValue(PlistUid{Extra})}});
                members.emplace_back(PlistUid{FirstRecord + i});
            }
            // One day, the last Sunday of March (Zurich changes to summer time at 01:00 UTC).
            objects[Extra] = nodeObject(DateClass, {{"NS.time", PlistValue(733539600.0)}});
            objects[Extra + 1] = PlistValue("extra text");
            // An array with one text in it, for a record whose extra value is itself a collection.
            objects[Extra + 2] = nodeObject(
                ArrayClass, {{"NS.objects", PlistValue::array({PlistValue(PlistUid{Extra + 1})})}});
            objects[Extra + 3] = PlistValue(int64_t(7));
            // Runs after the default objects are set, so it can replace them, but before the two
            // lines that write Items and Holder; a change to those two places would be
            // overwritten.
            tweak(objects, members);
            objects[Items] = nodeObject(SetClass, {{"NS.objects", PlistValue::array(std::move(members))}});
            objects[Holder] = nodeObject(HolderClass, {{"items", PlistValue(PlistUid{Items})},
                                                       {"after", PlistValue(PlistUid{after})}});
            return archiveOf(std::move(objects));
        };
        // The new record has a name and the extra value but neither amount nor date, so these rows
        // also read records with keys missing.
        const auto setExtra = [](PlistValue::Array& objects, uint64_t record, uint64_t extra) {
            objects[record] = nodeObject(
                RecordClass, {{"name", PlistValue("with extra")}, {"extra", PlistValue(PlistUid{extra})}});
        };
        QTest::newRow("plain records") << archive([](auto&, auto&) {});
        QTest::newRow("a text and a number in place")
            << archive([&](auto& objects, auto&) { setExtra(objects, FirstRecord + 8, Extra + 3); });
        QTest::newRow("an array inside the second part")
            << archive([&](auto& objects, auto&) { setExtra(objects, FirstRecord + 8, Extra + 2); });
        // A FlatHolder without keys stands where a record is expected. The class is allowed, so
        // the general path can read it and the other one has to follow.
        QTest::newRow("a record of another class in the second part")
            << archive([](auto& objects, auto&) { objects[FirstRecord + 9] = nodeObject(HolderClass, {}); });
        // Element 8 is the shared name and so no object with keys at all.
        QTest::newRow("a plain text among the records")
            << archive([](auto&, auto& members) { members[8] = PlistValue(PlistUid{SharedName}); });
        // Element 9 is record 2 once more, which must give the same object again and not a second
        // one with equal values.
        QTest::newRow("a record listed twice")
            << archive([](auto&, auto& members) { members[9] = PlistValue(PlistUid{FirstRecord + 2}); });
        // Record 1 needs record 8 before its turn. The description must show it as the item at its
        // own place, not as a separate object.
        QTest::newRow("a record of the first part refers to one of the second")
            << archive([&](auto& objects, auto&) { setExtra(objects, FirstRecord + 1, FirstRecord + 8); });
        QTest::newRow("a record of the second part refers to one of the first")
            << archive([&](auto& objects, auto&) { setExtra(objects, FirstRecord + 8, FirstRecord + 1); });
        // The record refers to the collection that is still being read, which closes a circle
        // through the set.
        QTest::newRow("a record refers to the set")
            << archive([&](auto& objects, auto&) { setExtra(objects, FirstRecord + 8, Items); });
        // As in refusesBadArchives, a length of 9 units does not fit. Here it is the amount of the
        // last record, and the message has to be the one the general path gives.
        QTest::newRow("a damaged decimal in the second part") << archive([](auto& objects, auto&) {
            objects[FirstAmount + 9] = nodeObject(DecimalClass, {{"NS.length", PlistValue(9)}});
        });
        QTest::newRow("a damaged decimal in the first part") << archive([](auto& objects, auto&) {
            objects[FirstAmount + 1] = nodeObject(DecimalClass, {{"NS.length", PlistValue(9)}});
        });
        QTest::newRow("a record refuses in the second part") << archive([](auto& objects, auto&) {
            objects[FirstRecord + 7] = nodeObject(RecordClass, {{"name", PlistValue("refuse")}});
        });
        // 999 is past the 34 objects; the bad reference sits inside the last record here and in
        // the list of members in the row after it.
        QTest::newRow("a reference past the objects")
            << archive([&](auto& objects, auto&) { setExtra(objects, FirstRecord + 9, 999); });
        QTest::newRow("an element past the objects")
            << archive([](auto&, auto& members) { members[9] = PlistValue(PlistUid{999}); });
        // Only the class description is exchanged. The place keeps its name in the enum, but
        // "items" is now a mutable array.
        QTest::newRow("an array of records") << archive([](auto& objects, auto&) {
            objects[SetClass] = classDescription("NSMutableArray", {"NSMutableArray", "NSArray", "NSObject"});
        });
        // The object still has "NS.objects" but calls itself a string, so the class and not the
        // keys must decide whether it is a collection.
        QTest::newRow("no collection") << archive([](auto& objects, auto&) {
            objects[SetClass] = classDescription("NSString", {"NSString", "NSObject"});
        });
    }
    void flatCollectionReadsAsTheGeneralPath()
    {
        QFETCH(QByteArray, data);
        // The stored 733539600 seconds after the start of 2001 are 8490 days and one hour: 31
        // March 2024, 01:00 UTC. At that moment clocks in Zurich go from 02:00 to 03:00, so a
        // wrong offset shows as a wrong hour.
        const zvtest::TimeZoneScope zone("Europe/Zurich");
        const ArchiveClassSet classes = ArchiveClassSet().add<FlatHolder>().add<FlatRecord>().addFoundation(
            {"NSString", "NSNumber", "NSDecimalNumber", "NSDate", "NSArray", "NSSet"});
        // Index 0 is the general path and index 1 the one on two threads, as the bool of the loop
        // is used as the index.
        QStringList read[2];
        QString errors[2];
        for (const bool onTwoThreads : {false, true}) {
            FlatHolder::onTwoThreads = onTwoThreads;
            const auto holder =
                KeyedUnarchiver::unarchivedObjectOfClass<FlatHolder>(classes, data, &errors[onTwoThreads]);
            // After a refusal the description stays empty. A path that reads what the other
            // refuses therefore differs both here and in its message.
            if (holder)
                read[onTwoThreads] = flatHolderDescription(*holder);
        }
        // Set back before the comparisons, since a failing QCOMPARE leaves the method and would
        // otherwise leave the switch on for later reads.
        FlatHolder::onTwoThreads = false;
        QCOMPARE(errors[1], errors[0]);
        QCOMPARE(read[1], read[0]);
    }

    void intBeyond32BitsFailsInDecodeInt()
    {
        struct IntReader : ArchiveObject
        {
            static QString staticArchiveClassName() { return "IntReader"; }
            QString archiveClassName() const override { return staticArchiveClassName(); }
            void encodeWithCoder(KeyedArchiver& coder) const override
            {
                // Written as 64 bits and read as 32 below: 2 to the power of 40 is far past the
                // largest int, 2147483647.
                coder.encodeInt64ForKey(int64_t(1) << 40, "n");
            }
            // The result is true whatever was read, so the refusal can only come from the error
            // decodeIntForKey notes in the coder.
            bool initWithCoder(KeyedUnarchiver& coder) override { return coder.decodeIntForKey("n") || true; }
        };
        const QByteArray bytes =
            KeyedArchiver::archivedDataWithRootObject(ArchiveValue(std::make_shared<IntReader>()));
        QString error;
        QVERIFY(KeyedUnarchiver::unarchivedObjectOfClasses(ArchiveClassSet().add<IntReader>(), bytes, &error)
                    .isNil());
        QVERIFY2(error.contains("does not fit 32 bits"), qPrintable(error));
    }

    void finishingStepsRunOnceTheReadSucceeds_data()
    {
        QTest::addColumn<QString>("childName");
        QTest::addColumn<QStringList>("expected");
        // The child's step runs first, as it was handed in first, and by then the parent's step
        // can use the finished child.
        QTest::newRow("read") << "child"
                              << QStringList{"init child", "init parent", "finish child",
                                             "finish parent of child"};
        // The parent's init is still logged after the child has refused, but no step may run for a
        // graph that is given up.
        QTest::newRow("refused") << "refuse" << QStringList{"init refuse", "init parent"};
    }
    void finishingStepsRunOnceTheReadSucceeds()
    {
        QFETCH(QString, childName);
        QFETCH(QStringList, expected);
        auto parent = std::make_shared<FinishingNode>();
        parent->name = "parent";
        parent->child = std::make_shared<FinishingNode>();
        parent->child->name = childName;
        const QByteArray bytes = KeyedArchiver::archivedDataWithRootObject(ArchiveValue(parent));
        // Frees the originals, parent and child together, so that the nodes counted after the read
        // are the ones it made.
        parent.reset();
        QCOMPARE(FinishingNode::alive, 0);
        FinishingNode::log.clear();
        QString error;
        const ArchiveValue root = KeyedUnarchiver::unarchivedObjectOfClasses(
            ArchiveClassSet().add<FinishingNode>().addFoundation({"NSString"}), bytes, &error);
        QCOMPARE(FinishingNode::log, expected);
        QCOMPARE(root.isNil(), childName == QLatin1String("refuse"));
        // After a good read root holds two nodes, the parent and its child. After a refused one
        // there must be none, so the steps that never ran have let go of theirs too.
        QCOMPARE(FinishingNode::alive, root.isNil() ? 0 : 2);
    }

    void limitsAreEnforced()
    {
        const QByteArray good = readFile(archivePath("graph.archive"));
        ArchiveLimits limits;
        limits.maxObjects = 10;
        QString error;
        QVERIFY(KeyedUnarchiver::unarchivedObjectOfClasses(nodeClasses(), good, &error, limits).isNil());
        QVERIFY2(error.contains("more than 10 objects"), qPrintable(error));
        // Back to the defaults, so that the next refusal is due to the size alone and not to the
        // limit of 10 objects.
        limits = ArchiveLimits();
        limits.maxBytes = 100;
        QVERIFY(KeyedUnarchiver::unarchivedObjectOfClasses(nodeClasses(), good, &error, limits).isNil());
        QVERIFY2(error.contains("larger than 100 bytes"), qPrintable(error));
        // Without the tolerance the earlier edition's class is refused by name.
        const ArchiveClassSet strict = ArchiveClassSet().unite(foundationClasses()).add<TestNode>();
        // The same file is read without trouble when the name is tolerated, so the refusal comes
        // from the missing tolerate() alone.
        QVERIFY(KeyedUnarchiver::unarchivedObjectOfClasses(strict, good, &error).isNil());
        QVERIFY2(error.contains("ZVNLegacyThing"), qPrintable(error));
        QCOMPARE(TestNode::alive, 0);
        // The root of another class than asked for.
        QVERIFY(!KeyedUnarchiver::unarchivedObjectOfClass<TestNode>(nodeClasses(), good, &error));
        QVERIFY2(error.contains("NSMutableArray, not a TestNode"), qPrintable(error));
    }

    void writingIsAtomic()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Store");
        QVERIFY(KeyedArchiver::archiveRootObjectToFile(ArchiveValue("first"), path));
        // The bytes of the good file, against which the failed write is measured.
        const QByteArray before = readFile(path);
        QString error;
        // A nil root cannot be archived. The file already there must keep its contents, neither
        // emptied nor half replaced.
        QVERIFY(!KeyedArchiver::archiveRootObjectToFile(ArchiveValue(), path, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(path), before);
        // The folder "none" does not exist, so the file cannot be made; the message has to name
        // the path.
        QVERIFY(
            !KeyedArchiver::archiveRootObjectToFile(ArchiveValue("x"), dir.filePath("none/Store"), &error));
        QVERIFY(error.contains("none/Store"));
        // Graphs deeper than the writer's bound are refused, not overflowing the stack.
        auto top = ArchiveArray::make();
        auto cur = top;
        // Puts 50 arrays one inside the other below top, well past the bound of 20 passed to the
        // writer.
        for (int i = 0; i < 50; ++i) {
            auto next = ArchiveArray::make();
            cur->items.push_back(ArchiveValue(next));
            cur = next;
        }
        QVERIFY(KeyedArchiver::archivedDataWithRootObject(ArchiveValue(top), &error, 20).isEmpty());
        QVERIFY2(error.contains("deeper than 20"), qPrintable(error));
        // Read last, to show that the file from the first write is still whole after all the
        // refused writes.
        const ArchiveValue back =
            KeyedUnarchiver::unarchivedObjectFromFile(foundationClasses(), path, &error);
        QCOMPARE(back.toString(), QStringLiteral("first"));
    }

    // Files written one after another in quick succession: the later ones fill the buffers the earlier
    // ones left (kept for reuse), and must hold exactly their own bytes, none of the earlier file's.
    void filesWrittenInSuccessionHoldTheirOwnBytes()
    {
        QTemporaryDir dir;
        // Each text is the prefix with its number, so no two texts are alike and bytes left from
        // another file would not match.
        const auto graph = [](int count, const QString& prefix) {
            auto items = ArchiveArray::make();
            for (int i = 0; i < count; ++i)
                items->items.push_back(ArchiveValue(prefix + QString::number(i)));
            return ArchiveValue(items);
        };
        // Past a megabyte each, so that their buffers are the large ones kept; the later ones smaller.
        const ArchiveValue graphs[] = {graph(120000, QStringLiteral("first archive, text ")),
                                       graph(70000, QStringLiteral("second ")),
                                       graph(90000, QStringLiteral("third archive ")), graph(3, QStringLiteral("x"))};
        // In the second round the largest graph follows the one with three texts and the files
        // exist already, so growing buffers and replaced files are covered too.
        for (int round = 0; round < 2; ++round) {
            for (size_t g = 0; g < std::size(graphs); ++g) {
                QString error;
                const QString path = dir.filePath(QStringLiteral("Store%1").arg(g));
                QVERIFY2(KeyedArchiver::archiveRootObjectToFile(graphs[g], path, &error), qPrintable(error));
                // Archived a second time in memory; writing the same graph twice must give the
                // same bytes for this to hold.
                const QByteArray expected = KeyedArchiver::archivedDataWithRootObject(graphs[g], &error);
                // Makes sure that the first three archives really pass 1048576 bytes, as the test
                // would otherwise miss the large buffers. The last one is small on purpose.
                QVERIFY(g == 3 || expected.size() > (1 << 20));
                QCOMPARE(readFile(path), expected);
            }
        }
    }

    void regressionInputsAreRefusedCleanly()
    {
        const QDir dir(QStringLiteral(ZV_TEST_DATA_DIR "/archives/regressions"));
        const QStringList files = dir.entryList(QDir::Files);
        // An empty or missing folder would let the loop pass without having read anything.
        QVERIFY(!files.isEmpty());
        for (const QString& name : files) {
            if (name.endsWith(".md"))
                continue;
            const QByteArray data = readFile(dir.filePath(name));
            QString error;
            // The results are not looked at: each input has to be read to the end or refused,
            // without a crash, first as a plain property list and then as an archive.
            PropertyList::read(data, &error);
            KeyedUnarchiver::unarchivedObjectOfClasses(nodeClasses(), data, &error);
        }
        // Counted once after all the files, so a node left behind by one of them shows up here.
        QCOMPARE(TestNode::alive, 0);
    }
};

ZV_TEST_CLASS(TestKeyedArchive)
#include "tst_KeyedArchive.moc"
