// The records' archive keys read through the index that decoding builds give what the plain map gives:
// present and absent keys, keys that differ in one character or only in length, more keys than the index's
// first table holds, a key outside Latin-1, and two records indexed at once. A record read from an archive
// takes its stored serial without using up one of the generator.
#include "KindTestSupport.h"
#include "TestMain.h"
#include "model/AllPayments.h"
#include "platform/Decimal.h"
#include "model/KindArchive.h"
#include "model/SerialGenerator.h"

#include <QTest>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Keys asked of every map: some stored, some not, neighbours of stored ones.
constexpr KindArchive::Key kindArchiveTestKeys[] = {
    "benName", "benNames", "benNam",    "benNamf",     "b",    "",       "serial",  "amount",
    "k0",      "k1",       "k31",       "k32",         "k33",  "k63",    "k64",     "k99",
    "date",    "memo",     "isoStatus", "beneficiary", "k100", "Serial", "benname", "paymentQr",
};

QVariantMap kindArchiveTestMap(int manyKeys)
{
    QVariantMap values{{QStringLiteral("benName"), QStringLiteral("Muster AG")},
                       {QStringLiteral("serial"), qlonglong(2024030709050304201)},
                       {QStringLiteral("amount"), 12.5},
                       {QStringLiteral("b"), true},
                       {QStringLiteral(""), QStringLiteral("empty key")},
                       {QStringLiteral("memo"), QString()},
                       {QStringLiteral("benNamé"), QStringLiteral("outside the literals")}};
    for (int i = 0; i < manyKeys; ++i)
        values.insert(QStringLiteral("k%1").arg(i), i);
    return values;
}

void compareWithPlainMap(const QVariantMap& values, const QVariantMap& plain)
{
    for (const KindArchive::Key& key : kindArchiveTestKeys) {
        const QString text = QString::fromLatin1(key.text);
        QCOMPARE(KindArchive::contains(values, key), plain.contains(text));
        QCOMPARE(KindArchive::value(values, key), plain.value(text));
        QCOMPARE(KindArchive::text(values, key), KindArchive::text(plain, key));
        QCOMPARE(KindArchive::read<std::optional<qint64>>(values, key),
                 KindArchive::read<std::optional<qint64>>(plain, key));
    }
}

// The values a record read from an archive of these keys is given: dates in local time, numbers as the
// reader makes them.
QVariantMap kindArchiveMapOf(const std::vector<std::pair<QString, ArchiveValue>>& keys)
{
    QVariantMap values;
    for (const auto& [key, value] : keys) {
        if (value.kind() == ArchiveValue::Kind::Date)
            values.insert(key, value.toDateTime().toLocalTime());
        else if (value.kind() == ArchiveValue::Kind::Integer)
            values.insert(key, qlonglong(value.toInt64()));
        else if (value.kind() == ArchiveValue::Kind::Real)
            values.insert(key, value.toDouble());
        else if (value.kind() == ArchiveValue::Kind::Boolean)
            values.insert(key, value.toBool());
        else
            values.insert(key, value.toString());
    }
    return values;
}

QStringList kindArchiveTestChain(const QString& kind)
{
    return {kind, QStringLiteral("Payment"), QStringLiteral("Entry"), QStringLiteral("NSObject")};
}

} // namespace

// Whether every function that writes a record's values takes a key of this type.
template <typename Key>
concept writesKey = requires(KindArchive::Values values, QVariantMap map, Key key)
{
    values.insert(key, QVariant());
    KindArchive::put(values, key, QVariant());
    KindArchive::putText(values, key, QString());
    KindArchive::put(map, key, QVariant());
    KindArchive::putText(map, key, QString());
};

class TestKindArchive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void indexedLookUpsAnswerAsTheMap_data()
    {
        QTest::addColumn<int>("manyKeys");
        QTest::newRow("few keys") << 0;
        QTest::newRow("first table full") << 25;
        QTest::newRow("larger table") << 100;
    }
    void indexedLookUpsAnswerAsTheMap()
    {
        QFETCH(int, manyKeys);
        const QVariantMap values = kindArchiveTestMap(manyKeys);
        const QVariantMap plain = values; // a map of its own: never indexed
        const QVariantMap other = kindArchiveTestMap(3);
        {
            const KindArchive::FastLookup lookup(values);
            QCOMPARE(KindArchive::FastLookup::forMap(values), &lookup);
            QVERIFY(!KindArchive::FastLookup::forMap(plain));
            compareWithPlainMap(values, plain);
            {
                // A second record indexed inside the first: each map answers from its own index.
                const KindArchive::FastLookup inner(other);
                compareWithPlainMap(other, QVariantMap(other));
                compareWithPlainMap(values, plain);
            }
            QVERIFY(!KindArchive::FastLookup::forMap(other));
        }
        QVERIFY(!KindArchive::FastLookup::forMap(values));
        compareWithPlainMap(values, plain);

        // Indexed from the values as a reader met them (any order, a key twice: the last one counts),
        // answering for a map left empty: what the map of them answers.
        std::vector<std::pair<QString, QVariant>> read;
        read.emplace_back(QStringLiteral("benName"), QStringLiteral("an earlier value"));
        read.emplace_back(QStringLiteral("serial"), QVariant());
        const QStringList keys = values.keys();
        for (auto key = keys.crbegin(); key != keys.crend(); ++key)
            read.emplace_back(*key, values.value(*key));
        const QVariantMap none;
        const KindArchive::FastLookup lookup(none, read);
        QCOMPARE(KindArchive::FastLookup::forMap(none), &lookup);
        compareWithPlainMap(none, plain);
    }

    // Every kind read from an archive (its values indexed as read) takes what the map of the same values
    // gives it: texts, numbers, flags, dates, an amount stored as text, older editions' keys, bank keys.
    void kindsReadFromAnArchiveAsFromTheMap_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : AllPayments::allPaymentsClasses())
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void kindsReadFromAnArchiveAsFromTheMap()
    {
        QFETCH(QString, kind);
        const auto blank = AllPayments::newPaymentOfClass(kind);
        if (!blank)
            QSKIP("kind not part of this build");
        const QDateTime moment(QDate(2024, 3, 7), QTime(9, 5, 3));
        const std::vector<std::pair<QString, ArchiveValue>> keys = {
            {QStringLiteral("amount"), ArchiveValue("1'234.565")},
            {QStringLiteral("bankName"), ArchiveValue("Muster Bank")},
            {QStringLiteral("bankZip"), ArchiveValue("8001")},
            {QStringLiteral("bankStreet"), ArchiveValue("Bahnhofstrasse")},
            {QStringLiteral("benAccount"), ArchiveValue("CH9300762011623852957")},
            {QStringLiteral("benName"), ArchiveValue("Muster AG")},
            {QStringLiteral("benCity"), ArchiveValue("Zürich")},
            {QStringLiteral("creationDate"), ArchiveValue::fromDateTime(moment)},
            {QStringLiteral("currency"), ArchiveValue("EUR")},
            {QStringLiteral("date"), ArchiveValue::fromDateTime(moment.addDays(3))},
            {QStringLiteral("isSalary"), ArchiveValue(true)},
            {QStringLiteral("isoStatus"), ArchiveValue(3)},
            {QStringLiteral("memo"), ArchiveValue("")},
            {QStringLiteral("myBankNameShort"), ArchiveValue("Older key")},
            {QStringLiteral("myAccountName"), ArchiveValue("Salaries")},
            {QStringLiteral("orderNumber"), ArchiveValue(int64_t(17))},
            {QStringLiteral("serial"), ArchiveValue(int64_t(2024030709050304201))},
            {QStringLiteral("status"), ArchiveValue(2.6)},
            {QStringLiteral("unknownKey"), ArchiveValue("kept out")},
        };
        QString error;
        const auto decoded = decodeLegacy(LegacyKindArchive(kind, kindArchiveTestChain(kind), keys), &error);
        QVERIFY2(decoded, qPrintable(error));

        const auto fromMap = AllPayments::newPaymentOfClass(kind);
        fromMap->initWithArchiveValues(kindArchiveMapOf(keys));
        QCOMPARE(firstDifferingAttribute(*decoded, *fromMap), QString());
        QCOMPARE(decoded->archiveValues(), fromMap->archiveValues());
        QCOMPARE(decoded->serial(), qint64(2024030709050304201));
    }

    // Records of one archive ask for their keys by the archive's numbers of them: each record reads what
    // the map of its own values gives, whatever the layouts of the records before it in the archive (keys
    // in another order, one missing, an unknown one, two layouts taking turns) or in the archives read
    // before (the same key has another number in each).
    void recordsOfManyKeyLayoutsReadAsTheirMaps_data()
    {
        QTest::addColumn<QList<QStringList>>("layouts"); // per record: its keys, in the order written
        QTest::addColumn<bool>("archiveEach");            // each record an archive of its own
        const QStringList all = {QStringLiteral("amount"), QStringLiteral("benName"), QStringLiteral("date"),
                                 QStringLiteral("isSalary"), QStringLiteral("myAccount"),
                                 QStringLiteral("orderNumber"), QStringLiteral("serial")};
        QStringList reversed = all;
        std::reverse(reversed.begin(), reversed.end());
        const QStringList missing = {QStringLiteral("amount"), QStringLiteral("date"), QStringLiteral("serial")};
        const QStringList unknown = {QStringLiteral("amount"), QStringLiteral("zzUnknown"),
                                     QStringLiteral("benName"), QStringLiteral("aaUnknown")};
        const QStringList others = {QStringLiteral("myAccount"), QStringLiteral("benCity"),
                                    QStringLiteral("benName")};
        for (const bool each : {false, true}) {
            const char* where = each ? ", archives of their own" : "";
            QTest::addRow("one layout%s", where) << QList<QStringList>{all, all} << each;
            QTest::addRow("keys in another order%s", where) << QList<QStringList>{all, reversed, all} << each;
            QTest::addRow("a key missing%s", where) << QList<QStringList>{all, missing, all} << each;
            QTest::addRow("unknown keys%s", where) << QList<QStringList>{unknown, all, unknown} << each;
            QTest::addRow("two layouts taking turns%s", where)
                << QList<QStringList>{others, missing, others, missing} << each;
            QTest::addRow("no keys at all%s", where) << QList<QStringList>{{}, all, {}} << each;
        }
    }
    void recordsOfManyKeyLayoutsReadAsTheirMaps()
    {
        QFETCH(QList<QStringList>, layouts);
        QFETCH(bool, archiveEach);
        const QString kind = QStringLiteral("PaymentQR");
        if (!AllPayments::newPaymentOfClass(kind))
            QSKIP("kind not part of this build");
        const QDateTime moment(QDate(2024, 3, 7), QTime(9, 5, 3));
        std::vector<std::vector<std::pair<QString, ArchiveValue>>> records;
        for (qsizetype r = 0; r < layouts.size(); ++r) {
            // Each record its own values, so a value found under another record's number shows.
            const QString tag = QString::number(r);
            std::vector<std::pair<QString, ArchiveValue>> keys;
            for (const QString& key : layouts.at(r)) {
                if (key == QLatin1String("amount"))
                    keys.emplace_back(key, ArchiveValue(QStringLiteral("1%1.25").arg(tag)));
                else if (key == QLatin1String("date"))
                    keys.emplace_back(key, ArchiveValue::fromDateTime(moment.addDays(r)));
                else if (key == QLatin1String("isSalary"))
                    keys.emplace_back(key, ArchiveValue(r % 2 == 0));
                else if (key == QLatin1String("orderNumber") || key == QLatin1String("serial"))
                    keys.emplace_back(key, ArchiveValue(int64_t(100 + r)));
                else
                    keys.emplace_back(key, ArchiveValue(key + tag));
            }
            records.push_back(std::move(keys));
        }

        std::vector<std::shared_ptr<Payment>> decoded;
        QString error;
        if (archiveEach) {
            for (const auto& keys : records) {
                decoded.push_back(decodeLegacy(LegacyKindArchive(kind, kindArchiveTestChain(kind), keys), &error));
                QVERIFY2(decoded.back(), qPrintable(error));
            }
        } else {
            std::vector<ArchiveValue> items;
            for (const auto& keys : records)
                items.emplace_back(std::shared_ptr<ArchiveObject>(
                    new LegacyKindArchive(kind, kindArchiveTestChain(kind), keys)));
            const QByteArray data =
                KeyedArchiver::archivedDataWithRootObject(ArchiveValue(ArchiveArray::make(std::move(items))), &error);
            QVERIFY2(!data.isEmpty(), qPrintable(error));
            const ArchiveValue root =
                KeyedUnarchiver::unarchivedObjectOfClasses(AllPayments::archiveClassSet(), data, &error);
            QVERIFY2(root.kind() == ArchiveValue::Kind::Array, qPrintable(error));
            for (const ArchiveValue& item : root.elements())
                decoded.push_back(item.toObjectOfClass<Payment>());
        }
        QCOMPARE(decoded.size(), records.size());
        for (size_t r = 0; r < records.size(); ++r) {
            QVERIFY(decoded[r]);
            const auto fromMap = AllPayments::newPaymentOfClass(kind);
            fromMap->initWithArchiveValues(kindArchiveMapOf(records[r]));
            QCOMPARE(firstDifferingAttribute(*decoded[r], *fromMap), QString());
            QCOMPARE(decoded[r]->archiveValues(), fromMap->archiveValues());
        }
    }

    // The values a record writes come out in the order a map keeps its keys, each key once with the value
    // written last, whatever the order written, whether a key is new to the thread (which renumbers the
    // keys' places) and whether it comes as a literal or as a text.
    void writtenValuesComeOutAsAMapHoldsThem_data()
    {
        QTest::addColumn<QList<int>>("writes"); // literal numbers; negative: the same key as a text
        QTest::newRow("in key order") << QList<int>{3, 1, 0, 4};
        QTest::newRow("reversed") << QList<int>{4, 0, 1, 3};
        QTest::newRow("a key twice, last wins") << QList<int>{0, 1, 0, 4, 1};
        QTest::newRow("new keys amid known ones") << QList<int>{1, 5, 0, 6, 4, 7};
        QTest::newRow("texts and literals mixed") << QList<int>{-2, 3, 2, -3, -8, 8};
        QTest::newRow("one key only, thrice") << QList<int>{2, -2, 2};
        QTest::newRow("keys differing in case and length") << QList<int>{9, 0, 10, 11, 9};
        QTest::newRow("nothing") << QList<int>{};
    }
    void writtenValuesComeOutAsAMapHoldsThem()
    {
        static const char* const literals[] = {
            "benName",       "amount",        "isoStatus",    "accDate", "zzzKey",  "keyOrderTestM",
            "keyOrderTestA", "keyOrderTestZ", "keyOrder\xe9", "benname", "BenName", "benNam"};
        // Keys written as literals, as records write them: only a literal is taken as a key.
        const auto insertLiteral = [](KindArchive::Values& values, int number, const QVariant& value) {
            switch (number) {
            case 0:
                values.insert("benName", value);
                break;
            case 1:
                values.insert("amount", value);
                break;
            case 2:
                values.insert("isoStatus", value);
                break;
            case 3:
                values.insert("accDate", value);
                break;
            case 4:
                values.insert("zzzKey", value);
                break;
            case 5:
                values.insert("keyOrderTestM", value);
                break;
            case 6:
                values.insert("keyOrderTestA", value);
                break;
            case 7:
                values.insert("keyOrderTestZ", value);
                break;
            case 8:
                values.insert("keyOrder\xe9", value);
                break;
            case 9:
                values.insert("benname", value);
                break;
            case 10:
                values.insert("BenName", value);
                break;
            case 11:
                values.insert("benNam", value);
                break;
            }
        };
        QFETCH(QList<int>, writes);
        KindArchive::Values values;
        QVariantMap expected;
        for (int i = 0; i < writes.size(); ++i) {
            const char* literal = literals[qAbs(writes.at(i))];
            const QVariant value = QVariant(qlonglong(i));
            if (writes.at(i) < 0)
                values.insert(QString::fromLatin1(literal), value);
            else
                insertLiteral(values, writes.at(i), value);
            expected.insert(QString::fromLatin1(literal), value);
        }
        QStringList keys;
        QVariantList written;
        values.forEachInKeyOrder([&](const KindArchive::Values::Item& item) {
            keys.append(item.key->text);
            written.append(item.value);
        });
        QCOMPARE(keys, expected.keys());
        QCOMPARE(written, expected.values());
        QCOMPARE(values.toMap(), expected);
    }

    // Keys are known again by their address: a pointer to characters that may change (a buffer, a text's
    // data) must not be taken for a key, neither by the record's values nor by a map's.
    void onlyLiteralsAreKeys()
    {
        static_assert(writesKey<const char(&)[8]>);
        static_assert(!writesKey<const char*>);
        static_assert(!writesKey<char*>);
        // A literal goes in by its address and comes out under its text.
        KindArchive::Values values;
        KindArchive::put(values, "benName", QStringLiteral("Muster AG"));
        QVariantMap map;
        KindArchive::putText(map, "benName", QStringLiteral("Muster AG"));
        QCOMPARE(values.toMap(), map);
        QCOMPARE(KindArchive::keyText("benName"), QStringLiteral("benName"));
    }

    void decodingUsesNoSerial()
    {
        const auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentQR"));
        payment->setBenName(QStringLiteral("Muster AG"));
        const qint64 serial = payment->serial();
        const qsizetype issued = Entry::sharedSerialGenerator().issuedCount();
        QString error;
        const auto decoded = archiveRoundTrip(*payment, &error);
        QVERIFY2(decoded, qPrintable(error));
        QCOMPARE(Entry::sharedSerialGenerator().issuedCount(), issued);
        QCOMPARE(decoded->serial(), serial);
        QCOMPARE(decoded->creationDate(), payment->creationDate());
        QCOMPARE(firstDifferingAttribute(*decoded, *payment), QString());
        // A new record still gets a serial of its own.
        QVERIFY(AllPayments::newPaymentOfClass(QStringLiteral("PaymentQR"))->serial() != serial);
        QCOMPARE(Entry::sharedSerialGenerator().issuedCount(), issued + 1);
    }

    // Numbers of a damaged binder that fit no whole number of the attribute's size read as absent, never
    // as a conversion (undefined for reals beyond 64 bits) or as their low 32 bits.
    void outOfRangeNumbersReadAsAbsent_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("asInt");   // invalid: absent
        QTest::addColumn<QVariant>("asInt64"); // invalid: absent
        const QVariant absent;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("1e300") << QVariant(1e300) << absent << absent;
        QTest::newRow("-1e300") << QVariant(-1e300) << absent << absent;
        QTest::newRow("NaN") << QVariant(nan) << absent << absent;
        QTest::newRow("2^63 as a real") << QVariant(0x1p63) << absent << absent;
        QTest::newRow("-2^63 as a real") << QVariant(-0x1p63) << absent << QVariant(qlonglong(INT64_MIN));
        QTest::newRow("2^32 + 3") << QVariant(qlonglong(0x100000003)) << absent
                                  << QVariant(qlonglong(0x100000003));
        QTest::newRow("lowest 64-bit")
            << QVariant(qlonglong(INT64_MIN)) << absent << QVariant(qlonglong(INT64_MIN));
        QTest::newRow("negative in range")
            << QVariant(qlonglong(-3)) << QVariant(-3) << QVariant(qlonglong(-3));
        QTest::newRow("real rounds") << QVariant(2.6) << QVariant(3) << QVariant(qlonglong(3));
    }
    void outOfRangeNumbersReadAsAbsent()
    {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, asInt);
        QFETCH(QVariant, asInt64);
        const QVariantMap values{{QStringLiteral("status"), stored}};
        const auto status = KindArchive::read<std::optional<int>>(values, "status");
        QCOMPARE(status.has_value(), asInt.isValid());
        if (status)
            QCOMPARE(*status, asInt.toInt());
        QCOMPARE(KindArchive::read<int>(values, "status"), asInt.toInt());
        const auto serial = KindArchive::read<std::optional<qint64>>(values, "status");
        QCOMPARE(serial.has_value(), asInt64.isValid());
        if (serial)
            QCOMPARE(*serial, asInt64.toLongLong());

        auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentQR"));
        payment->initWithArchiveValues(values);
        QCOMPARE(payment->status().has_value(), asInt.isValid());
    }

    // A text is read without the general conversion when the value is one: whatever is stored, the text
    // read is the one the conversion gives, null where it gives a null text.
    void textsReadAsTheConversionGivesThem_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("text") << QVariant(QStringLiteral("Muster AG"));
        QTest::newRow("empty text") << QVariant(QStringLiteral(""));
        QTest::newRow("null text") << QVariant(QString());
        QTest::newRow("null of the text type") << QVariant(QMetaType::fromType<QString>());
        QTest::newRow("absent") << QVariant();
        QTest::newRow("nil") << QVariant::fromValue(nullptr);
        QTest::newRow("whole number") << QVariant(qlonglong(762));
        QTest::newRow("real") << QVariant(12.5);
        QTest::newRow("decimal") << QVariant::fromValue(*Decimal::fromString(QStringLiteral("12.50")));
        QTest::newRow("flag") << QVariant(true);
        QTest::newRow("date") << QVariant(QDateTime(QDate(2024, 3, 31), QTime(2, 30)));
        QTest::newRow("list") << QVariant(QVariantList{QStringLiteral("a")});
    }
    void textsReadAsTheConversionGivesThem()
    {
        QFETCH(QVariant, stored);
        QString expected;
        AttributeValue::to(stored, expected);
        const QVariantMap values{{QStringLiteral("benName"), stored}};
        const auto check = [&expected](const QVariantMap& map) {
            const QString read = KindArchive::text(map, "benName");
            QCOMPARE(read, expected);
            QCOMPARE(read.isNull(), expected.isNull());
            QVERIFY(KindArchive::text(map, "benCity").isNull());
        };
        check(values);
        const KindArchive::FastLookup lookup(values);
        check(values);
    }
};

ZV_TEST_CLASS(TestKindArchive)
#include "tst_KindArchive.moc"
