#include "TestMain.h"
#include "platform/FlatHashMap.h"
#include "platform/PagedArray.h"

#include <QScopeGuard>
#include <QTest>
#include <cstdlib>
#include <vector>

namespace {

// How the test hash spreads keys: as the real one, all on one hash, or on hashes that differ only in
// their lowest or highest bits (which a table that picks slots badly would pile up).
enum class Spread { Real, OneHash, LowBits, HighBits };
Spread spread = Spread::Real;

struct TestHash
{
    uint64_t operator()(uint64_t key, uint64_t seed) const
    {
        switch (spread) {
        case Spread::Real:
            return FlatHash{}(key, seed);
        case Spread::OneHash:
            return 42;
        case Spread::LowBits:
            return key & 0xF;
        case Spread::HighBits:
            return key << 60;
        }
        return key;
    }
};

} // namespace

class TestFlatHashMap : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { spread = Spread::Real; }

    void keepsEveryKeyThroughGrowthAndCollisions_data()
    {
        QTest::addColumn<Spread>("hashSpread");
        QTest::addColumn<int>("count");
        QTest::newRow("spread hashes, many") << Spread::Real << 100000;
        QTest::newRow("one hash for all") << Spread::OneHash << 300;
        QTest::newRow("hashes differ in low bits only") << Spread::LowBits << 2000;
        QTest::newRow("hashes differ in high bits only") << Spread::HighBits << 2000;
        QTest::newRow("empty") << Spread::Real << 0;
    }
    void keepsEveryKeyThroughGrowthAndCollisions()
    {
        QFETCH(Spread, hashSpread);
        QFETCH(int, count);
        spread = hashSpread;
        FlatHashMap<uint64_t, uint32_t, TestHash> map;
        // Keys in an order unrelated to their hashes, inserted twice: the second insertion keeps the first
        // value.
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < count; ++i) {
                const uint64_t key = uint64_t(i) * 2654435761u + 7;
                const auto [value, inserted] = map.insert(key, uint32_t(i + round * count));
                QCOMPARE(inserted, round == 0);
                QCOMPARE(*value, uint32_t(i));
            }
        QCOMPARE(map.size(), size_t(count));
        for (int i = 0; i < count; ++i) {
            const uint32_t* value = map.find(uint64_t(i) * 2654435761u + 7);
            QVERIFY2(value, qPrintable(QString::number(i)));
            QCOMPARE(*value, uint32_t(i));
            QVERIFY(!map.find(uint64_t(i) * 2654435761u + 8)); // absent, same collisions
        }
    }

    void findsTextsByAnyView_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("latin1");
        QTest::addColumn<bool>("equal");
        // Lengths around the four-unit words the text hash reads.
        QTest::newRow("empty") << QString("") << QByteArray("") << true;
        QTest::newRow("3 units") << QString("abc") << QByteArray("abc") << true;
        QTest::newRow("4 units") << QString("abcd") << QByteArray("abcd") << true;
        QTest::newRow("5 units") << QString("abcde") << QByteArray("abcde") << true;
        QTest::newRow("non-ASCII Latin-1") << QString("Zürich") << QByteArray("Z\xfcrich") << true;
        QTest::newRow("last unit differs") << QString("amount") << QByteArray("amounT") << false;
        QTest::newRow("one unit longer") << QString("fees") << QByteArray("fees ") << false;
        QTest::newRow("high byte of a unit differs") << QString(QChar(0x141)) << QByteArray("A") << false;
        // Past the first word, where whole words are read at once in either width.
        QTest::newRow("8 units") << QString("abcdefgh") << QByteArray("abcdefgh") << true;
        QTest::newRow("9 units") << QString("abcdefghi") << QByteArray("abcdefghi") << true;
        QTest::newRow("18 units") << QString("CH9300762011623852") << QByteArray("CH9300762011623852")
                                  << true;
        QTest::newRow("non-ASCII Latin-1 in the second word")
            << QString("Strasse Zürich") << QByteArray("Strasse Z\xfcrich") << true;
        QTest::newRow("units of the second word swapped")
            << QString("abcdefgh") << QByteArray("abcdfegh") << false;
        QTest::newRow("high byte of a unit in the second word differs")
            << QString("abcde") + QChar(0x166) + QString("gh") << QByteArray("abcdefgh") << false;
    }
    void findsTextsByAnyView()
    {
        QFETCH(QString, stored);
        QFETCH(QByteArray, latin1);
        QFETCH(bool, equal);
        FlatHashMap<QString, int> map;
        // Other texts around it, so that the look-up has neighbours to skip.
        for (int i = 0; i < 50; ++i)
            map.insert(QStringLiteral("key %1").arg(i), i);
        map.insert(stored, -1);
        const QLatin1StringView latin1View(latin1.constData(), latin1.size());
        if (equal)
            QCOMPARE(map.hashOf(latin1View), map.hashOf(stored));
        const int* byLatin1 = map.find(latin1View);
        const QString wide = QString::fromLatin1(latin1);
        const int* byUtf16 = map.find(QStringView(wide));
        QCOMPARE(byLatin1 != nullptr, equal);
        QCOMPARE(byUtf16 != nullptr, equal);
        if (equal)
            QCOMPARE(*byLatin1, -1);
    }
};

class TestPagedArray : public QObject
{
    Q_OBJECT

private slots:
    // Growing across blocks fills new entries and keeps both the old entries and references to them.
    void growsWithoutMovingEntries()
    {
        PagedArray<uint32_t> array(~0u);
        uint32_t& first = array.grownTo(3);
        first = 7;
        QCOMPARE(array[0], ~0u);
        array.grownTo(100000) = 9;
        QCOMPARE(array.size(), size_t(100001));
        QCOMPARE(first, 7u);
        QCOMPARE(&array[3], &first);
        QCOMPARE(array[99999], ~0u);
        QCOMPARE(array[100000], 9u);
        array.resize(10); // never shrinks
        QCOMPARE(array.size(), size_t(100001));
        for (uint32_t i = 0; i < 20000; ++i)
            array.push_back(i);
        QCOMPARE(array[100001 + 19999], 19999u);
    }

    // A freed block of whole huge pages serves the next array of its size, never one of another size, and
    // the arrays made over kept blocks show nothing of those before them.
    void reusesFreedLargeBlocks()
    {
        LargePageAllocator<uint32_t> allocator;
        const size_t entries = kHugePageSize / sizeof(uint32_t);
        // The store is the process's: blocks an earlier class freed would be served first. They are set
        // aside for the test and given back after it.
        std::vector<std::pair<void*, size_t>> earlier;
        for (const size_t bytes : {kHugePageSize, 2 * kHugePageSize})
            while (void* kept = KeptLargeBlocks::take(bytes))
                earlier.emplace_back(kept, bytes);
        const auto giveBack = qScopeGuard([&earlier] {
            for (const auto& [kept, bytes] : earlier)
                if (!KeptLargeBlocks::keep(kept, bytes))
                    std::free(kept);
        });
        uint32_t* block = allocator.allocate(entries);
        allocator.deallocate(block, entries);
        uint32_t* wider = allocator.allocate(2 * entries);
        QVERIFY(wider != block);
        QCOMPARE(allocator.allocate(entries), block);
        allocator.deallocate(block, entries);
        allocator.deallocate(wider, 2 * entries);
        // More than the store holds in all is never kept.
        int outsized = 0;
        QVERIFY(!KeptLargeBlocks::keep(&outsized, (size_t(64) << 20) + kHugePageSize));

        for (int round = 0; round < 3; ++round) {
            const uint32_t fill = 0xA0 + uint32_t(round);
            PagedArray<uint32_t> array(fill);
            array.resize(40 * 8192); // past the blocks of its own: cut from runs
            for (size_t i = 0; i < array.size(); i += 997)
                QCOMPARE(array[i], fill);
            for (size_t i = 0; i < array.size(); ++i)
                array[i] = ~fill;
            FlatHashMap<uint64_t, uint32_t> table;
            table.reserve(200000);
            for (uint64_t key = 1; key <= 1000; ++key) {
                QVERIFY(!table.find(key * 7));
                table.insert(key * 7, fill);
            }
            QCOMPARE(table.size(), size_t(1000));
        }
    }
};

ZV_TEST_CLASS(TestFlatHashMap)
ZV_TEST_CLASS(TestPagedArray)
#include "tst_FlatHashMap.moc"
