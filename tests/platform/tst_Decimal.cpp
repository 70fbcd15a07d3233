/*
 * Checks decimal arithmetic, rounding, comparison and conversion, mostly by feeding text in and
 * comparing the text or value that comes out. The slots whose names end in _data fill a table, and
 * QtTest then runs the slot of the same name once per row, reading the columns back with QFETCH.
 * Results that may not exist come back as std::optional, so a test either requires the empty
 * optional or dereferences it on the strength of its own inputs. Comparing printed text checks the
 * scale as well as the value, while comparing Decimals checks the value alone.
 */
#include "TestMain.h"
#include "platform/Decimal.h"

#include <QRandomGenerator>
#include <QTest>
#include <cstring>

namespace {
// Ends the run through qFatal when the literal does not parse, so callers can use the result
// without a check of their own. Texts that are meant to be refused must therefore go to
// Decimal::fromString directly.
Decimal dec(const char* text)
{
    const std::optional<Decimal> d = Decimal::fromString(QString::fromLatin1(text));
    if (!d)
        qFatal("bad decimal literal in test: %s", text);
    return *d;
}
} // namespace

class TestDecimal : public QObject
{
    Q_OBJECT
private slots:
    void parsesAndPrints_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("printed");
        QTest::newRow("integer") << "1234"
                                 << "1234";
        QTest::newRow("keeps scale") << "-1234.50"
                                     << "-1234.50";
        QTest::newRow("small fraction") << "0.005"
                                        << "0.005";
        QTest::newRow("leading point") << ".25"
                                       << "0.25";
        // Exponents are worked into the digits, so the printed form has none: 1.5e3 comes out as
        // 1500 and 15E-4 as 0.0015.
        QTest::newRow("exponent") << "1.5e3"
                                  << "1500";
        QTest::newRow("negative exponent") << "15E-4"
                                           << "0.0015";
        QTest::newRow("plus sign") << "+7"
                                   << "7";
        QTest::newRow("38 digits exact") << "12345678901234567890123456789012345678"
                                         << "12345678901234567890123456789012345678";
        // The text has 37 digits before the point and two after it, one more than the 38 that are
        // kept. The dropped 5 is an exact tie, so the kept digit 8 stays because it is even.
        QTest::newRow("39th digit rounds half even") << "1234567890123456789012345678901234567.85"
                                                     << "1234567890123456789012345678901234567.8";
        QTest::newRow("negative zero prints zero") << "-0"
                                                   << "0";
    }
    void parsesAndPrints()
    {
        QFETCH(QString, text);
        QFETCH(QString, printed);
        const std::optional<Decimal> d = Decimal::fromString(text);
        QVERIFY(d);
        QCOMPARE(d->toString(), printed);
    }

    void refusesBadText_data()
    {
        QTest::addColumn<QString>("text");
        // Each text also names its row. 1e999999 is well formed but its exponent is out of range,
        // and it must be refused rather than clamped. Blanks, group marks and a decimal comma are
        // refused too, so callers have to strip or translate those first.
        for (const char* t :
             {"", "-", ".", "1.2.3", "12a", " 1", "1 ", "1'000", "1e", "1e999999", "NaN", "0x10", "1,5"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void refusesBadText()
    {
        QFETCH(QString, text);
        QVERIFY(!Decimal::fromString(text));
    }

    void arithmeticIsExact_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("sum");
        QTest::addColumn<QString>("difference");
        QTest::addColumn<QString>("product");
        QTest::newRow("cents") << "0.1"
                               << "0.2"
                               << "0.3"
                               << "-0.1"
                               << "0.02";
        QTest::newRow("signs") << "-12.5"
                               << "2.25"
                               << "-10.25"
                               << "-14.75"
                               << "-28.125";
        // Sum and difference keep the finer scale of the two operands, even when the value cancels
        // out: 100.00 - 100 prints 0.00, not 0.
        QTest::newRow("cancel") << "100.00"
                                << "100"
                                << "200.00"
                                << "0.00"
                                << "10000.00";
        // Both operands have to be brought to the exponent -10 first. There 1e20 becomes a
        // mantissa of 10^30, and adding 1 to it needs 31 digits, well past 64 bits but still
        // within 128.
        QTest::newRow("wide exponents") << "1e20"
                                        << "1e-10"
                                        << "100000000000000000000.0000000001"
                                        << "99999999999999999999.9999999999"
                                        << "10000000000";
        // Both operands are 2^64, the first value that no longer fits 64 bits. Their product is
        // 2^128, one more than 128 bits can hold. The expected text goes through the parser as
        // well, so both sides have to agree by value and not digit by digit.
        QTest::newRow("beyond 64 bits") << "18446744073709551616"
                                        << "18446744073709551616"
                                        << "36893488147419103232"
                                        << "0"
                                        << "340282366920938463463374607431768211456";
    }
    void arithmeticIsExact()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        // Dereferenced without a check, so a new row must hold texts that parse.
        const Decimal x = *Decimal::fromString(a);
        const Decimal y = *Decimal::fromString(b);
        QFETCH(QString, sum);
        QFETCH(QString, difference);
        QFETCH(QString, product);
        QCOMPARE(x.plus(y)->toString(), sum);
        QCOMPARE(x.minus(y)->toString(), difference);
        // The product's scale is not fixed by the table, so both sides are compacted first. 1e20 *
        // 1e-10 may be held as 1 * 10^10, while the expected text spells out all its zeros.
        QCOMPARE((x * y).compacted(), dec(product.toLatin1()).compacted());
        // The same comparison without compacting: equality itself must see past different
        // mantissas and exponents.
        QVERIFY(x * y == dec(product.toLatin1()));
    }

    void roundsToScale_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        // The modes travel through the table as int and are cast back to RoundingMode in the test.
        const int plain = int(Decimal::RoundingMode::Plain), down = int(Decimal::RoundingMode::Down),
                  up = int(Decimal::RoundingMode::Up), bankers = int(Decimal::RoundingMode::Bankers);
        // 0.125 lies exactly between 0.12 and 0.13, and the tie goes to the even digit 2. In the
        // next row 0.375 goes up to 0.38 for the same reason, while 0.1251 is past the tie and
        // simply rounds up.
        QTest::newRow("bankers half down to even") << "0.125" << 2 << bankers << "0.12";
        QTest::newRow("bankers half up to even") << "0.375" << 2 << bankers << "0.38";
        QTest::newRow("bankers above half") << "0.1251" << 2 << bankers << "0.13";
        QTest::newRow("bankers cents 2.5") << "2.5" << 0 << bankers << "2";
        QTest::newRow("bankers cents -3.5") << "-3.5" << 0 << bankers << "-4";
        QTest::newRow("plain half away") << "2.5" << 0 << plain << "3";
        QTest::newRow("plain negative half away") << "-2.5" << 0 << plain << "-3";
        QTest::newRow("plain below half") << "2.49" << 0 << plain << "2";
        QTest::newRow("down positive") << "2.99" << 0 << down << "2";
        // Down is a floor and not a cut towards zero, so -2.01 becomes -3. Up is the matching
        // ceiling, which takes -2.99 to -2.
        QTest::newRow("down negative toward -inf") << "-2.01" << 0 << down << "-3";
        QTest::newRow("up positive") << "2.01" << 0 << up << "3";
        QTest::newRow("up negative toward +inf") << "-2.99" << 0 << up << "-2";
        QTest::newRow("already at scale") << "1.5" << 2 << bankers << "1.50";
        // 999.5 hundredths round to 1000, so the carry runs through all the nines and the result
        // gains a digit.
        QTest::newRow("carry through nines") << "9.995" << 2 << plain << "10.00";
        // A negative scale rounds to the left of the point, here to hundreds. 1250 is 12.5
        // hundreds, and the tie goes to the even 12.
        QTest::newRow("tens") << "1250" << -2 << bankers << "1200";
        // The value is 10^-40, so none of its digits come near the second place. What is dropped
        // is still not zero, and rounding up must notice that and give 0.01.
        QTest::newRow("far below scale") << "0.0000000000000000000000000000000000000001" << 2 << up << "0.01";
    }
    void roundsToScale()
    {
        QFETCH(QString, value);
        QFETCH(int, scale);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        const Decimal d = *Decimal::fromString(value);
        // A scale of zero or more is checked through the printing overload, which also pads 1.5 to
        // 1.50. A negative scale goes through rounded(), whose result is optional.
        if (scale >= 0)
            QCOMPARE(d.toString(scale, Decimal::RoundingMode(mode)), expected);
        else
            QCOMPARE(d.rounded(scale, Decimal::RoundingMode(mode))->toString(), expected);
    }

    void overflowIsReported()
    {
        // All mantissa bits set at the highest exponent: there is no room left to shift digits or
        // raise the exponent, so doubling it has to fail.
        const Decimal huge = *Decimal::fromParts(~Decimal::Mantissa(0), Decimal::maxExponent, false);
        QVERIFY(!huge.plus(huge));
        QVERIFY(!huge.times(dec("10")));
        // The operator cannot return an empty optional as times() does, so it reports the overflow
        // as NaN.
        QVERIFY((huge * huge).isNaN());
        // The same overflow on the negative side, reached by subtracting from the negated value.
        QVERIFY(!huge.negated().minus(huge));
        // Tiny results lose digits below the range, never wrap.
        const Decimal tiny = *Decimal::fromParts(1, Decimal::minExponent, false);
        QVERIFY((tiny * tiny).isZero());
        QVERIFY(!Decimal::fromParts(1, 128, false));
        QVERIFY(Decimal::notANumber().plus(dec("1")) == std::nullopt);
    }

    void comparesByValue()
    {
        QVERIFY(dec("1.50") == dec("1.5"));
        // Equal values must hash alike although 1.50 and 1.5 can be held as 150 * 10^-2 and 15 *
        // 10^-1. Otherwise a hash table would treat them as two keys.
        QCOMPARE(dec("1.50").hash(), dec("1.5").hash());
        QVERIFY(dec("-0") == dec("0"));
        QVERIFY(dec("-1") < dec("0.5"));
        QVERIFY(dec("-2") < dec("-1.5"));
        // The two differ by far less than neighbouring doubles do at this size, so a comparison by
        // way of double would call them equal.
        QVERIFY(dec("1e30") > dec("999999999999999999999999999999.9"));
        // 1e120 written out in full does not fit 128 bits, so the order has to be found without
        // bringing both sides to one exponent.
        QVERIFY(dec("1e120") > dec("340282366920938463463374607431768211455"));
        const Decimal nan = Decimal::notANumber();
        // NaN is unordered, as in floating point: it does not equal itself and is neither below
        // nor above a number.
        QVERIFY(!(nan == nan));
        QVERIFY(!(nan < dec("1")) && !(nan > dec("1")));
    }

    void convertsNumbers()
    {
        // The magnitude of INT64_MIN is 2^63, one more than the largest int64_t, so the sign
        // cannot be split off by negating within that type.
        QCOMPARE(Decimal(INT64_MIN).toString(), QStringLiteral("-9223372036854775808"));
        QCOMPARE(Decimal(INT64_MIN).toInt64(), std::optional<int64_t>(INT64_MIN));
        QCOMPARE(dec("12e3").toInt64(), std::optional<int64_t>(12000));
        // A fraction gives no integer instead of a rounded one, and neither does 2^63, the first
        // value past the positive range.
        QVERIFY(!dec("1.5").toInt64());
        QVERIFY(!dec("9223372036854775808").toInt64());
        // The conversion yields the short decimal that stands for the double, not its full binary
        // expansion, which for 0.1 starts 0.1000000000000000055.
        QCOMPARE(Decimal::fromDouble(0.1).toString(), QStringLiteral("0.1"));
        QCOMPARE(Decimal::fromDouble(123.45).toString(), QStringLiteral("123.45"));
        QCOMPARE(Decimal::fromDouble(-1e-7).toString(), QStringLiteral("-0.0000001"));
        QVERIFY(Decimal::fromDouble(std::numeric_limits<double>::infinity()).isNaN());
        QCOMPARE(dec("1234.5").toDouble(), 1234.5);
    }

    // The double of a decimal is the one its text reads as, bit for bit (archives store amounts so), on
    // the short way for amounts and the long way for the rest.
    void toDoubleEqualsTextReading()
    {
        // Compares bytes, because == would let 0.0 pass for -0.0. A failing QVERIFY2 returns from
        // the lambda alone, so the loops below go on and can report further values.
        const auto check = [](const Decimal& d) {
            const double expected = d.toString().toDouble();
            const double actual = d.toDouble();
            QVERIFY2(std::memcmp(&expected, &actual, sizeof actual) == 0, qPrintable(d.toString()));
        };
        // Chosen around the limits of double: 1e22 is the last power of ten it holds exactly, and
        // 9007199254740993 is 2^53 + 1, halfway between two doubles.
        for (const char* text :
             {"0", "-0.00", "0.1", "0.3", "-123.45", "1e22", "1e23", "9007199254740993", "9007199254740992.5",
              "123456789012345678901234567890", "1e-22", "7e-23", "4.35", "1.005", "-99999999.99"})
            check(dec(text));
        // The fixed seed gives the same values on each run, so a failure can be repeated.
        QRandomGenerator random(19);
        for (int i = 0; i < 20000; ++i) {
            // Odd rounds stay below 2^53, where a double holds the mantissa exactly. Even rounds
            // shift 64 random bits right by 0 to 63, so that short and long mantissas both occur.
            const Decimal::Mantissa mantissa =
                i % 2 ? random.bounded(quint64(1) << 53) : random.generate64() >> random.bounded(64);
            const int exponent = random.bounded(-26, 26);
            if (const auto d = Decimal::fromParts(mantissa, exponent, random.bounded(2) == 1))
                check(*d);
        }
    }

    void archiveFormRoundTrips_data()
    {
        QTest::addColumn<QString>("value");
        for (const char* v :
             {"0", "1", "-123.45", "65536", "340282366920938463463374607431768211455", "1e-128"})
            QTest::newRow(v) << QString::fromLatin1(v);
    }
    void archiveFormRoundTrips()
    {
        QFETCH(QString, value);
        const Decimal d = *Decimal::fromString(value);
        const QByteArray m = d.archiveMantissa();
        // The mantissa takes sixteen bytes however few words are in use. archiveLength() tells how
        // many of its 16-bit words count.
        QCOMPARE(m.size(), 16);
        const std::optional<Decimal> back =
            Decimal::fromArchive(m, d.exponent(), d.archiveLength(), d.isNegative(), true);
        QVERIFY(back);
        // This also rules out NaN, which would not equal d.
        QVERIFY(*back == d);
    }

    void archiveFormDetails()
    {
        // 123.45 is 12345 * 10^-2: one word, 0x3039 little-endian.
        const Decimal d = dec("-123.45");
        QCOMPARE(d.archiveLength(), 1);
        QCOMPARE(d.archiveMantissa().left(2), QByteArray("\x39\x30", 2));
        // The last argument gives the byte order: with false the high byte comes first, so the
        // same word 0x3039 arrives as 30 39.
        QVERIFY(*Decimal::fromArchive(QByteArray("\x30\x39", 2), -2, 1, true, false) == d);
        QCOMPARE(Decimal::notANumber().archiveLength(), 0);
        // A length of zero together with the negative sign is the form of NaN.
        QVERIFY(Decimal::fromArchive(QByteArray(16, '\0'), 0, 0, true, true)->isNaN());
        // Nine words are more than the eight that sixteen bytes hold. The next two lines are
        // refused as well: one claims two words but brings two bytes, the other has an exponent
        // out of range.
        QVERIFY(!Decimal::fromArchive(QByteArray(16, '\0'), 0, 9, false, true));
        QVERIFY(!Decimal::fromArchive(QByteArray(2, '\1'), 0, 2, false, true));
        QVERIFY(!Decimal::fromArchive(QByteArray(2, '\1'), 200, 1, false, true));
    }
};

ZV_TEST_CLASS(TestDecimal)
#include "tst_Decimal.moc"
