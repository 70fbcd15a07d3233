#include "TestKinds.h"
#include "TestMain.h"
#include "model/SerialGenerator.h"
#include "platform/NotificationCenter.h"

#include <QTest>
#include <algorithm>
#include <cmath>

namespace {

QDateTime at(int year, int month, int day, int hour, int minute, int second = 0, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms));
}

std::shared_ptr<Payment> paymentWith(const QString& attribute, const QVariant& value)
{
    auto payment = Entry::create<Payment>();
    payment->setValueForKey(attribute, value);
    return payment;
}

} // namespace

class TestEntry : public QObject
{
    Q_OBJECT

private slots:
    void serialHasTheStoredFormAndCounterSequence()
    {
        SerialGenerator generator;
        const QDateTime moment = at(2026, 12, 14, 13, 5, 7, 42);
        const qint64 first = generator.next(moment);
        // 12-hour clock: 13:05 is written "01".
        QCOMPARE(QString::number(first), QStringLiteral("2026121401050704201"));
        QCOMPARE(QString::number(first).size(), 19);
        qint64 last = first;
        for (int i = 2; i <= 100; ++i)
            last = generator.next(moment.addSecs(i));
        QVERIFY(QString::number(last).endsWith(QLatin1String("00")));
        QVERIFY(QString::number(generator.next(moment.addSecs(200))).endsWith(QLatin1String("01")));
    }

    void serialsAreUniqueWithinOneMillisecondAndAcrossNoon()
    {
        SerialGenerator generator;
        QSet<qint64> seen;
        const QDateTime morning = at(2026, 12, 14, 1, 5, 0, 0);
        const QDateTime evening = morning.addSecs(12 * 3600);
        for (int i = 0; i < 250; ++i) {
            const qint64 serial = generator.next(morning); // one millisecond: the counter wraps twice
            QVERIFY2(!seen.contains(serial), qPrintable(QString::number(serial)));
            seen.insert(serial);
        }
        // Morning and evening at the same 12-hour clock time write the same time text.
        SerialGenerator mixed;
        seen.clear();
        for (int i = 0; i < 300; ++i) {
            const qint64 serial = mixed.next(i % 2 ? evening : morning);
            QVERIFY2(!seen.contains(serial), qPrintable(QString::number(serial)));
            QCOMPARE(QString::number(serial).size(), 19);
            seen.insert(serial);
        }
    }

    // Calls at requested moments (milliseconds after a base, each repeated): every serial is unique and has
    // the stored form, and no call starts before the moment of the serial issued last, so a clock that stands
    // still or goes back uses each millisecond's hundred serials before moving on.
    void serialsContinueFromTheLastMomentIssued_data()
    {
        QTest::addColumn<QList<int>>("offsets"); // milliseconds after the base, one per call group
        QTest::addColumn<int>("repeat");         // calls per offset
        QTest::addColumn<int>("expectedMoments"); // distinct time texts among the serials
        QTest::newRow("fixed time") << QList<int>{0} << 20000 << 200;
        QTest::newRow("clock goes back") << QList<int>{1000, 0, 500} << 150 << 5;
        QTest::newRow("clock moves on") << QList<int>{0, 1, 2, 5000} << 30 << 4;
        QTest::newRow("one a millisecond") << QList<int>{0, 1, 2, 3, 4, 5} << 1 << 6;
    }
    void serialsContinueFromTheLastMomentIssued()
    {
        QFETCH(QList<int>, offsets);
        QFETCH(int, repeat);
        QFETCH(int, expectedMoments);
        const QDateTime base = at(2026, 12, 14, 9, 59, 59, 990);
        SerialGenerator generator;
        QSet<qint64> seen;
        QSet<qint64> moments;
        qint64 previousMoment = 0;
        for (const int offset : offsets) {
            for (int i = 0; i < repeat; ++i) {
                const qint64 serial = generator.next(base.addMSecs(offset));
                const QString digits = QString::number(serial);
                QCOMPARE(digits.size(), 19);
                const QDateTime written =
                    QDateTime::fromString(digits.left(17), QStringLiteral("yyyyMMddhhmmsszzz"));
                QVERIFY2(written.isValid(), qPrintable(digits));
                QVERIFY2(!seen.contains(serial), qPrintable(digits));
                seen.insert(serial);
                const qint64 moment = serial / 100;
                QVERIFY2(moment >= previousMoment, qPrintable(digits));
                previousMoment = moment;
                moments.insert(moment);
            }
        }
        QCOMPARE(moments.size(), expectedMoments);
    }

    void copyGetsNewSerialAndCreationDateOnly()
    {
        auto original = Entry::create<PaymentTestKind>();
        original->setCreationDate(QDateTime::currentDateTime().addDays(-3));
        original->setBeneficiary(QStringLiteral("Muster AG"));
        original->setMemo(QStringLiteral("rent"));
        original->setAmount(Decimal::fromString(QStringLiteral("1234.50")));
        original->setAccDate(QStringLiteral("1.2."));
        original->setBenReference(QStringLiteral("RF18539007547034"));
        const auto copy = std::dynamic_pointer_cast<PaymentTestKind>(original->copy());
        QVERIFY(copy);
        QVERIFY(copy != original);
        QVERIFY(copy->serial() != original->serial());
        QVERIFY(copy->creationDate() > original->creationDate());
        for (const QString& name : original->attributesNames()) {
            if (name != QLatin1String("serial"))
                QVERIFY2(copy->valueForKey(name) == original->valueForKey(name), qPrintable(name));
        }
        QCOMPARE(copy->benReference(), original->benReference());
        QVERIFY(original->copy()->serial() != copy->serial());
    }

    void indexingAnnouncesOnlyChanges()
    {
        auto payment = Entry::create<Payment>();
        QList<Notification> received;
        const auto token = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("ZVNPaymentShouldBeIndexedNotification"), nullptr, nullptr,
            [&received](const Notification& n) { received.append(n); });
        payment->indexWithOldValue(QVariant(), QVariant(), QStringLiteral("memo"));
        payment->indexWithOldValue(QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("memo"));
        QVERIFY(received.isEmpty());
        payment->indexWithOldValue(QVariant(), QStringLiteral("x"), QStringLiteral("memo"));
        NotificationCenter::defaultCenter().removeObserver(token);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received[0].object, static_cast<const void*>(payment.get()));
        QCOMPARE(received[0].userInfo.value(QStringLiteral("attribute")).toString(), QStringLiteral("memo"));
        QVERIFY(received[0].userInfo.value(QStringLiteral("oldValue")).isNull());
        QCOMPARE(received[0].userInfo.value(QStringLiteral("newValue")).toString(), QStringLiteral("x"));
    }

    void amountsAreWholeCentsFromEveryInput_data()
    {
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QString>("expected"); // null: no amount
        QTest::newRow("half to even down") << QVariant(QStringLiteral("1.005")) << QStringLiteral("1.00");
        QTest::newRow("half to even up") << QVariant(QStringLiteral("1.015")) << QStringLiteral("1.02");
        QTest::newRow("double sum") << QVariant(0.1 + 0.2) << QStringLiteral("0.30");
        QTest::newRow("double") << QVariant(1234.5) << QStringLiteral("1234.50");
        QTest::newRow("whole") << QVariant(qlonglong(12)) << QStringLiteral("12.00");
        QTest::newRow("decimal") << QVariant::fromValue(*Decimal::fromString(QStringLiteral("-7.125")))
                                 << QStringLiteral("-7.12");
        QTest::newRow("absent") << QVariant() << QString();
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << QString();
    }
    void amountsAreWholeCentsFromEveryInput()
    {
        QFETCH(QVariant, input);
        QFETCH(QString, expected);
        auto payment = paymentWith(QStringLiteral("amount"), input);
        if (expected.isNull()) {
            QVERIFY(!payment->amount());
            return;
        }
        QVERIFY(payment->amount());
        QCOMPARE(payment->amount()->toString(2, Decimal::RoundingMode::Bankers), expected);
        QCOMPARE(payment->amount()->rounded(2, Decimal::RoundingMode::Bankers), payment->amount());
    }

    // Amounts stored as reals come out digit for digit (mantissa and exponent, not only the value) as the
    // shortest decimal of the real gives them, rounded to cents: whole cents plain and in exponent
    // notation, reals that are no whole cents, zero with its sign, and what lies beyond the range where
    // whole cents are taken apart.
    void realAmountsReadAsTheirShortestDecimal_data()
    {
        QTest::addColumn<double>("real");
        const double reals[] = {0.01, 0.05, 0.1, 0.15, 0.3, 0.1 + 0.2, 1, 9.99, 10, 12.5, 100, 1234.5, 1e5,
                                1.5e5, 120000, 1e6, 1234567.89, 2e10, 99999999999.99, 1e11, 1e11 + 0.5,
                                123456789012.34, 1e15, 1e22, 0.001, 0.125, 1.005, 5e-324, 0.0, -0.0,
                                -0.01, -12.5, -1e5, -98765432.1};
        for (const double real : reals)
            QTest::addRow("%.17g", real) << real;
    }
    void realAmountsReadAsTheirShortestDecimal()
    {
        QFETCH(double, real);
        const auto check = [](double value) {
            auto payment = Entry::create<Payment>();
            payment->initWithArchiveValues({{QStringLiteral("amount"), QVariant(value)}});
            // A real whose shortest decimal lies outside the decimals' range is no amount either way.
            const Decimal shortest = Decimal::fromDouble(value);
            const std::optional<Decimal> expected =
                shortest.isNaN() ? std::nullopt : shortest.rounded(2, Decimal::RoundingMode::Bankers);
            QCOMPARE(payment->amount().has_value(), expected.has_value());
            if (!expected)
                return;
            QCOMPARE(payment->amount()->mantissa() == expected->mantissa(), true);
            QCOMPARE(payment->amount()->exponent(), expected->exponent());
            QCOMPARE(payment->amount()->isNegative(), expected->isNegative());
            QCOMPARE(payment->amount()->toString(), expected->toString());
        };
        check(real);
        // And the reals around it, a cent apart and one step of the real apart.
        for (const double near : {real + 0.01, real - 0.01, std::nextafter(real, 1e300),
                                  std::nextafter(real, -1e300)}) {
            check(near);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("at %1").arg(near, 0, 'g', 17)));
        }
    }

    void legacyTextAmountIsReadWithoutBinaryFloatingPoint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("12.50") << QStringLiteral("12.50");
        QTest::newRow("long fraction") << QStringLiteral("0.125") << QStringLiteral("0.12");
        QTest::newRow("typed") << QStringLiteral("1'234.55") << QStringLiteral("1234.55");
        QTest::newRow("not a number") << QStringLiteral("abc") << QStringLiteral("0.00");
    }
    void legacyTextAmountIsReadWithoutBinaryFloatingPoint()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        auto payment = Entry::create<Payment>();
        payment->initWithArchiveValues({{QStringLiteral("amount"), text}});
        QVERIFY(payment->amount());
        QCOMPARE(payment->amount()->toString(2, Decimal::RoundingMode::Bankers), expected);
    }

    // Strict weak ordering: irreflexive, asymmetric, and "same" is transitive, checked on every triple of
    // a mixed set of records: kinds with and without the attribute, values missing, equal and different.
    void compareIsAStrictWeakOrdering_data()
    {
        QTest::addColumn<QString>("attribute");
        for (const char* name :
             {"benReference", "benName", "amount", "date", "accDate", "calculatedStatus", "memo", "swico40"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void compareIsAStrictWeakOrdering()
    {
        QFETCH(QString, attribute);
        std::vector<std::shared_ptr<Entry>> records;
        const QList<QVariant> values = {
            QVariant(),          QStringLiteral("b"),    QStringLiteral("B"),
            QStringLiteral("a"), QVariant(qlonglong(3)), QVariant::fromValue(Decimal(0))};
        for (const QVariant& value : values) {
            auto kind = Entry::create<PaymentTestKind>();
            kind->setValueForKey(attribute, value);
            records.push_back(kind);
            auto base = Entry::create<Payment>();
            base->setValueForKey(attribute, value);
            records.push_back(base);
        }
        records.push_back(Entry::create<Entry>());
        const auto cmp = [&attribute](const std::shared_ptr<Entry>& a, const std::shared_ptr<Entry>& b) {
            return a->compareForAttribute(*b, attribute);
        };
        for (const auto& a : records) {
            QCOMPARE(cmp(a, a), 0);
            for (const auto& b : records) {
                QCOMPARE(cmp(a, b), -cmp(b, a));
                for (const auto& c : records) {
                    if (cmp(a, b) < 0 && cmp(b, c) < 0)
                        QVERIFY(cmp(a, c) < 0);
                    if (cmp(a, b) == 0 && cmp(b, c) == 0)
                        QCOMPARE(cmp(a, c), 0);
                }
            }
        }
    }

    void comparatorsFollowTheirColumnRules_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QVariant>("left");
        QTest::addColumn<QVariant>("right");
        QTest::addColumn<int>("expected");
        QTest::newRow("amount missing vs zero")
            << "amount" << QVariant() << QVariant(QStringLiteral("0.00")) << 0;
        QTest::newRow("amount numeric")
            << "amount" << QVariant(QStringLiteral("9.5")) << QVariant(QStringLiteral("10")) << -1;
        QTest::newRow("empty accDate first")
            << "accDate" << QVariant(QStringLiteral("")) << QVariant(QStringLiteral("15.03.2001")) << -1;
        QTest::newRow("accDate completed") << "accDate" << QVariant(QStringLiteral("1.2.2024"))
                                           << QVariant(QStringLiteral("31.12.2023")) << 1;
        QTest::newRow("missing date as 2000")
            << "date" << QVariant() << QVariant(QDateTime(QDate(1999, 12, 31), QTime(12, 0))) << 1;
        QTest::newRow("text case-insensitive")
            << "benName" << QVariant(QStringLiteral("abc")) << QVariant(QStringLiteral("ABC")) << 0;
        QTest::newRow("missing text last") << "benName" << QVariant() << QVariant(QStringLiteral("x")) << 1;
        QTest::newRow("both missing same") << "benName" << QVariant() << QVariant() << 0;
    }
    void comparatorsFollowTheirColumnRules()
    {
        QFETCH(QString, attribute);
        QFETCH(QVariant, left);
        QFETCH(QVariant, right);
        QFETCH(int, expected);
        const auto a = paymentWith(attribute, left);
        const auto b = paymentWith(attribute, right);
        const Entry::Comparator comparator = Entry::comparatorForAttribute(attribute);
        QVERIFY(comparator);
        QCOMPARE((a.get()->*comparator)(*b), expected);
        QCOMPARE((b.get()->*comparator)(*a), -expected);
    }

    void recordsLackingAnAttributeSortAfterThoseWithIt()
    {
        auto kind = Entry::create<PaymentTestKind>();
        auto base = Entry::create<Payment>();
        auto other = Entry::create<Payment>();
        QCOMPARE(kind->compareForBenReference(*base), -1);
        QCOMPARE(base->compareForBenReference(*kind), 1);
        QCOMPARE(base->compareForBenReference(*other), 0);
        QCOMPARE(base->compareForSwico40(*other), 0);
    }

    void printingDefaultsAndNames()
    {
        auto payment = Entry::create<Payment>();
        payment->setMemo(QStringLiteral(""));
        QVERIFY(!payment->memoLineForPrinting());
        payment->setMemo(QStringLiteral("note"));
        QCOMPARE(*payment->memoLineForPrinting(), (QStringList{"", "note", "", "", ""}));
        QVERIFY(payment->oneLineForPrinting().isEmpty());
        QCOMPARE(Entry::setterFromGetterString(QStringLiteral("benName")), QStringLiteral("setBenName:"));
        QVERIFY(Entry::setterFromGetterString(QStringLiteral("")).isNull());
        QCOMPARE(Entry::firstLetterCapitalizedStringWithString(QStringLiteral("")), QStringLiteral(""));
        QVERIFY(payment->description().contains(QLatin1String("\nmemo: note")));
        QVERIFY(payment->description().contains(QLatin1String("\nbenName: nil")));
    }

    void createdRecentlyWithinTwoHours()
    {
        auto payment = Entry::create<Payment>();
        const QDateTime now = payment->creationDate();
        QVERIFY(payment->createdRecently(now.addSecs(7199)));
        QVERIFY(payment->createdRecently(now.addSecs(-7199)));
        QVERIFY(!payment->createdRecently(now.addSecs(7200)));
        payment->setCreationDate(QDateTime());
        QVERIFY(!payment->createdRecently());
    }
};

ZV_TEST_CLASS(TestEntry)
#include "tst_Entry.moc"
