/*
 * Proves that sorting records by keys worked out once per record gives the same sequence as
 * comparing the records two at a time. The reference functions spell out the pairwise order:
 * compare looks the attribute up in both records, picks a rule by its kind and hands the values to
 * the helpers for amounts, days or plain values. The sorting tests draw records from a seeded pool
 * or from rows of texts, stable-sort one copy pairwise and another through AttributeOrder, and
 * require the same pointers in the same places.
 */
#include "TestKinds.h"
#include "TestMain.h"
#include "foundation/DateHelpers.h"
#include "model/AttributeOrder.h"
#include "model/kinds/PaymentQR.h"

#include <QTest>
#include <algorithm>
#include <limits>
#include <random>

namespace {

// The order as records compared pair by pair through QVariant before sorting resolved keys: kept here as the
// yardstick the keys must match exactly.
namespace reference {

// A variant can carry a type and yet be null, so both conditions are asked. An empty text that is
// not null counts as present and sorts among the texts, ahead of missing values.
bool isAbsent(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

// The result stays empty when the conversion yields no number; the callers then use Decimal() in
// its place, so such a value is compared as an amount and not put last.
std::optional<Decimal> asDecimal(const QVariant& value)
{
    // Truth values become 1 or 0 before the general conversion is asked, so true sorts after false
    // and ties with the number 1.
    if (value.metaType().id() == QMetaType::Bool)
        return Decimal(value.toBool() ? 1 : 0);
    std::optional<Decimal> number;
    AttributeValue::to(value, number);
    return number;
}

// QString::compare promises only the sign of its result, not its size. The tests check results for
// equality, so a result of -32 has to become -1 here.
int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// The result of <=> is an ordering object and not an int, so it is tested against 0 and mapped to
// the same -1, 0 or 1 that the other helpers return.
int compareDecimals(const Decimal& a, const Decimal& b)
{
    const auto order = a <=> b;
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Values of different sorts are ordered by rank before their content is looked at, so the number
// 12 (rank 1) comes before the text "10" (rank 2).
int valueRank(const QVariant& value)
{
    // Decimal is a type of the program whose id is given out at run time, so it cannot be a case
    // label. Without this test it would fall to rank 4 and be compared as text.
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return 1;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return 1;
    case QMetaType::QString:
        return 2;
    case QMetaType::QDateTime:
        return 3;
    default:
        return 4;
    }
}

// Expects two present values; compareWithMissingLast deals with absent ones first.
int comparePresentValues(const QVariant& a, const QVariant& b)
{
    const int rankA = valueRank(a);
    const int rankB = valueRank(b);
    if (rankA != rankB)
        return rankA < rankB ? -1 : 1;
    // Both ranks are equal from here on, so rankA speaks for both. Texts ignore case, which makes
    // "abc" and "ABC" tie, while the default branch compares with case.
    switch (rankA) {
    case 1:
        return compareDecimals(asDecimal(a).value_or(Decimal()), asDecimal(b).value_or(Decimal()));
    case 2:
        return sign(QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive));
    case 3: {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    default:
        return sign(QString::compare(a.toString(), b.toString()));
    }
}

// A missing value goes after a present one whatever that one holds. Two missing values tie, so a
// stable sort keeps their first order.
int compareWithMissingLast(const QVariant& a, const QVariant& b)
{
    const bool aMissing = isAbsent(a), bMissing = isAbsent(b);
    if (aMissing || bMissing)
        return aMissing == bMissing ? 0 : (aMissing ? 1 : -1);
    return comparePresentValues(a, b);
}

// An absent date counts as 1 January 2000 and not as missing: it sorts after the pool's 31
// December 1999 and before its dates of 2024.
QDate sortableDay(const QVariant& date)
{
    if (isAbsent(date))
        return QDate(2000, 1, 1);
    // The change to local time comes before the time of day is dropped. The other way round, a
    // moment held in UTC shortly before midnight could be counted to the neighbouring day.
    return date.toDateTime().toLocalTime().date();
}

// The accounting day is read from text, so an empty text gets the same default day as an absent
// value, where sortableDay asks for absence alone.
QDate sortableAccountingDay(const QVariant& value)
{
    const QString text = value.toString();
    if (isAbsent(value) || text.isEmpty())
        return QDate(2000, 1, 1);
    return dateFromPartialDateString(text).date();
}

// An invalid day gets the smallest 64-bit number, so it sorts before valid days and ties with
// another invalid one. Valid days compare by Julian day: 31 December 1999 is 2451544, 1 January
// 2000 is 2451545, which gives -1.
int compareDays(const QDate& a, const QDate& b)
{
    const qint64 x = a.isValid() ? a.toJulianDay() : std::numeric_limits<qint64>::min();
    const qint64 y = b.isValid() ? b.toJulianDay() : std::numeric_limits<qint64>::min();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The two records can be of different kinds, so each is asked for its own attribute table. The
// rule applied is the one declared by self's attribute.
int compare(const Entry& self, const Entry& other, const QString& attribute)
{
    const AttributeSpec* mine = self.attributeTable().find(attribute);
    const AttributeSpec* theirs = other.attributeTable().find(attribute);
    // An attribute without a getter cannot be read, so it is treated as if the table lacked it.
    if (mine && !mine->get)
        mine = nullptr;
    if (theirs && !theirs->get)
        theirs = nullptr;
    // A record that has the attribute comes before one that lacks it. If both lack it, the two
    // null pointers are equal and the pair ties.
    if (!mine || !theirs)
        return mine == theirs ? 0 : (mine ? -1 : 1);
    const QVariant a = mine->get(self);
    const QVariant b = theirs->get(other);
    switch (mine->comparison) {
    case AttributeComparison::Amount:
        return compareDecimals(asDecimal(a).value_or(Decimal()), asDecimal(b).value_or(Decimal()));
    // A status that yields no whole number counts as 0, so it ties with 0 and comes after -7.
    case AttributeComparison::Status: {
        std::optional<qint64> x, y;
        AttributeValue::to(a, x);
        AttributeValue::to(b, y);
        const qint64 left = x.value_or(0), right = y.value_or(0);
        return left < right ? -1 : (left > right ? 1 : 0);
    }
    case AttributeComparison::Date:
    case AttributeComparison::BillDate:
        return compareDays(sortableDay(a), sortableDay(b));
    case AttributeComparison::AccDate:
        return compareDays(sortableAccountingDay(a), sortableAccountingDay(b));
    // The order comes from another attribute, named in flattenedName, so the comparison starts
    // again with that name and that attribute's own rule.
    case AttributeComparison::BillFlattened:
        return compare(self, other, mine->flattenedName);
    case AttributeComparison::Generic:
        break;
    }
    // Only the Generic rule arrives here; it alone puts missing values last instead of giving them
    // a default.
    return compareWithMissingLast(a, b);
}

} // namespace reference

// Values of every kind the attributes meet, in every case and with accents, set by name (so each setter
// converts them as it does for stored and typed values).
QList<QVariant> valuePool()
{
    // Eleven hours after noon is still 23:00 of the same day, so the pool holds two moments that
    // differ as times but tie as days.
    const QDateTime noon(QDate(2024, 3, 15), QTime(12, 0));
    // Among the texts: punctuation between the two cases of ASCII letters, a sign beyond ASCII that folds
    // into an ASCII letter (Kelvin), and texts that differ beyond ASCII only after a common ASCII start.
    return {QVariant(),
            QStringLiteral(""),
            QStringLiteral("abc"),
            QStringLiteral("ABC"),
            QStringLiteral("abcd"),
            QStringLiteral("Äpfel"),
            QStringLiteral("apfel"),
            QStringLiteral("Zürich"),
            QStringLiteral("zurich"),
            QStringLiteral("straße"),
            QStringLiteral("STRASSE"),
            QStringLiteral("éa"),
            QStringLiteral("Ea"),
            QStringLiteral("ab_"),
            QStringLiteral("AB["),
            QStringLiteral("ABd"),
            QStringLiteral("\u212Aelvin"),
            QStringLiteral("kelvin"),
            QStringLiteral("Kelvio"),
            QStringLiteral("abc\u00E9"),
            QStringLiteral("ABCe"),
            QStringLiteral("10"),
            QStringLiteral("9.5"),
            QStringLiteral("-3"),
            QStringLiteral("1.2.2024"),
            QStringLiteral("31.12.2023"),
            QStringLiteral("15.3."),
            QStringLiteral("70.1.2024"),
            QVariant(qlonglong(3)),
            QVariant(qlonglong(-7)),
            QVariant(true),
            QVariant::fromValue(Decimal(0)),
            QVariant::fromValue(Decimal(12)),
            QVariant(noon),
            QVariant(noon.addSecs(3600 * 11)),
            QVariant(noon.addDays(-400)),
            QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59)))};
}

// Each pass takes four numbers from the generator in a fixed sequence: kind, value, status and
// date. Adding or moving a draw changes the records that follow, though the seed stays the same.
std::vector<std::shared_ptr<Entry>> variedRecords(const QString& attribute, int count, unsigned seed)
{
    std::mt19937 random(seed);
    const QList<QVariant> pool = valuePool();
    std::vector<std::shared_ptr<Entry>> records;
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<Entry> record;
        // Remainders 3 and 4 both reach the default branch. Case 2 gives a bare Entry when i is a
        // multiple of 3 and a Payment otherwise, so records with different attribute tables meet
        // in one list.
        switch (random() % 5) {
        case 0:
            record = Entry::create<PaymentTestKind>();
            break;
        case 1:
            record = Entry::create<PaymentQR>();
            break;
        case 2:
            record = i % 3 ? std::shared_ptr<Entry>(Entry::create<Payment>()) : Entry::create<Entry>();
            break;
        default:
            record = Entry::create<Payment>();
            break;
        }
        const QVariant value = pool.at(qsizetype(random() % pool.size()));
        record->setValueForKey(attribute, value);
        // The flattened text a bill column sorts by, and what the calculated status follows.
        record->setValueForKey(attribute + QStringLiteral("Flattened"), value);
        // When the attribute under test is itself "status" or "date", this call or the next
        // replaces the value set above, and the later draw is what gets compared.
        record->setValueForKey(QStringLiteral("status"), pool.at(qsizetype(random() % pool.size())));
        record->setValueForKey(QStringLiteral("date"), pool.at(qsizetype(random() % pool.size())));
        records.push_back(record);
    }
    return records;
}

} // namespace

// Qt Test pairs a slot ending in _data with the slot of the same name without the ending, so the
// two must be renamed together.
class TestAttributeOrder : public QObject
{
    Q_OBJECT

private slots:
    void keysOrderAsRecordsComparedPairByPair_data()
    {
        // The attribute's name also names the row. For a name found in neither record's table, as
        // noSuchAttribute is meant to be, each pair ties and a sort must leave the records as they
        // were drawn.
        QTest::addColumn<QString>("attribute");
        for (const char* name :
             {"benName",      "beneficiary", "memo",         "amount",      "amountAsDecimal",
              "date",         "orderDate",   "dateDue",      "accDate",     "calculatedStatus",
              "status",       "orderNumber", "isExportable", "serial",      "creationDate",
              "benReference", "swico11",     "swico40",      "benClearing", "noSuchAttribute"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    // Every pair compares as before, through the records and through an order's keys, and a whole sort gives
    // the same sequence as a stable sort with the pairwise comparison.
    void keysOrderAsRecordsComparedPairByPair()
    {
        QFETCH(QString, attribute);
        // 120 records make 14,400 pairs. Each pair is met in both directions and each record also
        // meets itself, so a comparison that is not symmetrical shows up too.
        const auto records = variedRecords(attribute, 120, 17);
        // One order serves the pairs and both sorts, so nothing it keeps from an earlier call may
        // change a later result.
        const AttributeOrder order(attribute);
        for (const auto& a : records) {
            for (const auto& b : records) {
                const int expected = reference::compare(*a, *b, attribute);
                QCOMPARE(a->compareForAttribute(*b, attribute), expected);
                QCOMPARE(order.compare(*a, *b), expected);
            }
        }
        auto expected = records;
        std::stable_sort(expected.begin(), expected.end(), [&attribute](const auto& a, const auto& b) {
            return reference::compare(*a, *b, attribute) < 0;
        });
        auto sorted = records;
        order.sort(sorted);
        // The elements are shared pointers, so equality means the same record in the same place.
        // Two tied records that swapped places fail here although their values match.
        QVERIFY(sorted == expected);
        // The list starts again from the unsorted records, so the sort of a QList is tested for
        // itself and not on input already in order.
        QList<std::shared_ptr<Entry>> list(records.begin(), records.end());
        order.sort(list);
        QVERIFY(std::equal(list.begin(), list.end(), expected.begin(), expected.end()));
    }

    // Amounts sort as whole hundredths when every one is exact in hundredths, and as decimals otherwise: both
    // give the order of the pairwise comparison, also for amounts finer than a cent, beyond 64 bits, negative,
    // equal in value but written with other scales, and for records without an amount.
    void amountsSortAsDecimalsAtEveryScale_data()
    {
        QTest::addColumn<QStringList>("amounts"); // "-": a record without the attribute
        QTest::newRow("hundredths") << QStringList{"12.50", "-3", "0", "12.5", "1e3", "0.01", "-0.01", "7"};
        // 12.505 is 1250.5 hundredths and must land between 12.50 and 12.51; rounded to hundredths
        // it would tie with one of them.
        QTest::newRow("finer than a hundredth")
            << QStringList{"12.505", "12.50", "12.51", "-0.001", "0", "12.5"};
        // In hundredths the first amount is 9223372036854775807, the largest signed 64-bit number.
        // The second is one more, and the third is one below the smallest.
        QTest::newRow("beyond 64 bits in hundredths")
            << QStringList{"92233720368547758.07", "92233720368547758.08", "-92233720368547758.09", "1", "1e30"};
        // Records lacking the amount go last, after 5, while 0.10 and 0.1 tie and keep their
        // shuffled order.
        QTest::newRow("with records lacking it") << QStringList{"5", "-", "0.10", "-", "0.1", "-2"};
    }
    void amountsSortAsDecimalsAtEveryScale()
    {
        QFETCH(QStringList, amounts);
        std::vector<std::shared_ptr<Entry>> records;
        // Each amount three times in a shuffled order, so that ties must keep their first order.
        std::mt19937 random(3);
        for (int round = 0; round < 3; ++round) {
            for (const QString& text : amounts) {
                if (text == QLatin1String("-")) {
                    records.push_back(Entry::create<Entry>());
                    continue;
                }
                auto payment = Entry::create<Payment>();
                payment->setAmount(Decimal::fromString(text));
                records.push_back(payment);
            }
        }
        std::shuffle(records.begin(), records.end(), random);
        const QString attribute = QStringLiteral("amount");
        auto expected = records;
        std::stable_sort(expected.begin(), expected.end(), [&attribute](const auto& a, const auto& b) {
            return reference::compare(*a, *b, attribute) < 0;
        });
        auto sorted = records;
        AttributeOrder(attribute).sort(sorted);
        QVERIFY(sorted == expected);
    }

    // A column's name need not be the attribute it sorts by: status leads to calculatedStatus.
    // isExportable is compared as an attribute in the first test, yet as a column it has no order.
    void columnsSortByTheirAttribute_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("attribute"); // empty: no order for the column
        QTest::newRow("status") << "status" << "calculatedStatus";
        QTest::newRow("date") << "date" << "date";
        QTest::newRow("benName") << "benName" << "benName";
        QTest::newRow("unknown column") << "isExportable" << "";
    }
    void columnsSortByTheirAttribute()
    {
        QFETCH(QString, column);
        QFETCH(QString, attribute);
        const std::optional<AttributeOrder> order = AttributeOrder::forColumn(column);
        // An empty attribute in the row means that forColumn must return nothing, and the test
        // ends there because no order exists to look into.
        QCOMPARE(order.has_value(), !attribute.isEmpty());
        if (!order)
            return;
        QCOMPARE(order->attribute(), attribute);
        // The comparator is asked for by the column's name while the records vary in the attribute
        // behind it, so this also checks that both names lead to one order.
        const Entry::Comparator comparator = Entry::comparatorForAttribute(column);
        const auto records = variedRecords(attribute, 40, 5);
        for (const auto& a : records) {
            for (const auto& b : records)
                QCOMPARE(order->compare(*a, *b), (a.get()->*comparator)(*b));
        }
    }

    // A sort by a text column folds each name once and compares the folded units (past the start all names
    // share) where the column's comparator compares the payments' texts pair by pair: both give one order,
    // ties kept in their first order. Each row's names three times over, shuffled.
    void textColumnsSortAsTheirComparator_data()
    {
        // A new row must name a column that has both a comparator and an order, since the test
        // uses the two directly.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("names"); // "<null>": no name; "<lacking>": a record without the column
        QTest::newRow("accents and case")
            << "benName"
            << QStringList{"Müller", "muller", "MÜLLER", "Mueller", "Zürich", "zurich", "Äpfel", "apfel",
                           "Ölwerk", "éa", "Ea", "straße", "STRASSE", "Straße AG", "\u212Aelvin", "kelvin"};
        QTest::newRow("empty, missing and lacking")
            << "benName" << QStringList{"", "<null>", "b", "<lacking>", "", "B", "<null>", "a", "<lacking>"};
        QTest::newRow("equal names") << "beneficiary" << QStringList{"Meier", "meier", "Meier", "MEIER", "Meier"};
        // Digits compare as characters and not as numbers: "Beneficiary 10" comes before
        // "Beneficiary 9" because 1 is less than 9 at the first difference.
        QTest::newRow("numbers in names")
            << "benName"
            << QStringList{"Beneficiary 10", "Beneficiary 9", "beneficiary 100", "Beneficiary 1",
                           "BENEFICIARY 09", "Beneficiary 1a", "Beneficiary", "Beneficiary 1 ", "Beneficiary 2"};
        // The names agree in their first 17 characters once case is folded. "Rechnung 2024-001"
        // consists of just those, so nothing is left of it past the shared start.
        QTest::newRow("a long shared start")
            << "memo"
            << QStringList{"Rechnung 2024-001 Miete", "Rechnung 2024-001 miete", "Rechnung 2024-001",
                           "Rechnung 2024-0011", "Rechnung 2024-001 Mietè", "Rechnung 2024-001\u0000",
                           "RECHNUNG 2024-001 MIETE X"};
        QTest::newRow("one shared text") << "benName" << QStringList{"Alpha", "ALPHA", "alpha"};
        // These signs lie between Z and a, so the direction of folding matters: "_" (5F) comes
        // before "d" (64) but after "D" (44).
        QTest::newRow("punctuation between the cases")
            << "benName" << QStringList{"ab_", "AB[", "ABd", "ab`", "AB^", "abc", "ab"};
        // Such characters take two 16-bit units each in a QString. U+10400 and U+10428 are the two
        // cases of one letter, which folding unit by unit cannot see.
        QTest::newRow("beyond the first plane") // left to the pairwise order
            << "benName" << QStringList{"\U0001D400 Bold", "\U00010400", "\U00010428", "Zeta", "alpha"};
    }
    void textColumnsSortAsTheirComparator()
    {
        QFETCH(QString, column);
        QFETCH(QStringList, names);
        std::vector<std::shared_ptr<Entry>> records;
        for (int round = 0; round < 3; ++round) {
            for (const QString& name : std::as_const(names)) {
                if (name == QLatin1String("<lacking>")) {
                    records.push_back(Entry::create<Entry>());
                    continue;
                }
                auto payment = Entry::create<Payment>();
                // "<null>" goes in as an invalid variant and "" as a real but empty text, so the
                // setter meets two different inputs.
                payment->setValueForKey(column, name == QLatin1String("<null>") ? QVariant() : QVariant(name));
                records.push_back(payment);
            }
        }
        std::shuffle(records.begin(), records.end(), std::mt19937(5));
        const Entry::Comparator comparator = Entry::comparatorForAttribute(column);
        // QVERIFY leaves the test when the pointer is null, so the sort below does not call
        // through it.
        QVERIFY(comparator);
        auto expected = records;
        std::stable_sort(expected.begin(), expected.end(), [comparator](const auto& a, const auto& b) {
            return (a.get()->*comparator)(*b) < 0;
        });
        auto sorted = records;
        AttributeOrder::forColumn(column)->sort(sorted);
        const auto shownOf = [&column](const std::vector<std::shared_ptr<Entry>>& list) {
            QStringList shown;
            for (const auto& record : list)
                shown.append(record->valueForKey(column).toString());
            return shown;
        };
        // The texts are compared first because a failure then shows which names differ. The
        // pointers checked afterwards also catch ties that changed places.
        QCOMPARE(shownOf(sorted), shownOf(expected));
        QVERIFY(sorted == expected);
    }
};

ZV_TEST_CLASS(TestAttributeOrder)
#include "tst_AttributeOrder.moc"
