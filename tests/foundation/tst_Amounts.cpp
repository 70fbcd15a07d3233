/*
 * Checks the helpers that format amounts, read typed or imported text, find debit and credit
 * marks, split versions, and report application identity and modifier keys. The table-driven cases
 * come in pairs: a slot ending in _data fills the rows, and Qt Test runs the slot of the same name
 * once per row, which fetches the columns by name. Where a reader can refuse its input, the
 * expected column holds a word for the fault or a null date, so refusals are compared like
 * results. importedDates() changes the time zone of the whole process and puts it back before it
 * compares anything.
 */
#include "TestMain.h"
#include "foundation/AmountHelpers.h"
#include "foundation/ApplicationIdentity.h"
#include "foundation/ImportedValues.h"
#include "foundation/ModifierKeys.h"

#include <QKeyEvent>
#include <QTest>
#include <ctime>

namespace {
// Dereferences the parse result without checking it, so the text must be a valid decimal. That
// also holds for the "amount" column of typedAmounts_data(), which passes through here.
Decimal dec(const char* text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}
} // namespace

class TestAmounts : public QObject
{
    Q_OBJECT
private slots:
    void formattedAmounts_data()
    {
        QTest::addColumn<QVariant>("object");
        QTest::addColumn<QString>("formatted");
        // Compared only in rows that hold a Decimal; the int, double, text and null rows leave it
        // empty.
        QTest::addColumn<QString>("plain");
        QTest::newRow("millions") << QVariant::fromValue(dec("1234567.8")) << "1'234'567.80"
                                  << "1234567.80";
        QTest::newRow("zero") << QVariant::fromValue(Decimal()) << "0.00"
                              << "0.00";
        // 0.125 lies exactly between 0.12 and 0.13, and the even last digit wins: 0.12. In the
        // next row 0.375 lies between 0.37 and 0.38 and goes up to 0.38 by the same rule.
        QTest::newRow("half to even down") << QVariant::fromValue(dec("0.125")) << "0.12"
                                           << "0.12";
        QTest::newRow("half to even up") << QVariant::fromValue(dec("0.375")) << "0.38"
                                         << "0.38";
        QTest::newRow("negative") << QVariant::fromValue(dec("-1500")) << "-1'500.00"
                                  << "-1500.00";
        QTest::newRow("small") << QVariant::fromValue(dec("0.05")) << "0.05"
                               << "0.05";
        // Rounding leaves zero, and the minus sign must go with the lost digits: "0.00", not
        // "-0.00".
        QTest::newRow("rounds to negative zero") << QVariant::fromValue(dec("-0.004")) << "0.00"
                                                 << "0.00";
        // Grouping has to follow rounding: 999.999 has three whole digits and needs no separator
        // until it becomes 1000.00.
        QTest::newRow("three digits") << QVariant::fromValue(dec("999.999")) << "1'000.00"
                                      << "1000.00";
        QTest::newRow("exactly thousand") << QVariant::fromValue(dec("1000")) << "1'000.00"
                                          << "1000.00";
        // Eighteen whole digits are more than a double can carry exactly, so a detour through
        // double would change them. The tie .015 goes to the even .02.
        QTest::newRow("beyond double precision")
            << QVariant::fromValue(dec("123456789012345678.015")) << "123'456'789'012'345'678.02"
            << "123456789012345678.02";
        QTest::newRow("int") << QVariant(1234) << "1'234.00"
                             << "";
        QTest::newRow("long long") << QVariant(qint64(-1234567)) << "-1'234'567.00"
                                   << "";
        QTest::newRow("double") << QVariant(1234567.8) << "1'234'567.80"
                                << "";
        // 0.125 is exact in binary, so this is a true tie for a double too.
        QTest::newRow("double half to even") << QVariant(0.125) << "0.12"
                                             << "";
        // A text inside a QVariant is not parsed, even if it looks like a number; reading text is
        // the job of formattedAmountStringFromString().
        QTest::newRow("text is not a number") << QVariant(QStringLiteral("12.50")) << "0.00"
                                              << "";
        QTest::newRow("null") << QVariant() << "0.00"
                              << "";
        QTest::newRow("not a number") << QVariant::fromValue(Decimal::notANumber()) << "0.00"
                                      << "0.00";
        QTest::newRow("NaN double") << QVariant(qQNaN()) << "0.00"
                                    << "";
    }
    void formattedAmounts()
    {
        QFETCH(QVariant, object);
        QFETCH(QString, formatted);
        QFETCH(QString, plain);
        QCOMPARE(formattedAmountString(object), formatted);
        // Compares the exact type, so an int or double row is not converted and skips this block.
        // For a Decimal the overload, the number string and both pattern routes must agree, and
        // only the plain string differs, by leaving out the grouping.
        if (object.metaType() == QMetaType::fromType<Decimal>()) {
            const Decimal amount = object.value<Decimal>();
            QCOMPARE(formattedAmountString(amount), formatted);
            QCOMPARE(formattedNumberString(amount), formatted);
            QCOMPARE(patternFormattedAmountString(amount), formatted);
            QCOMPARE(patternAmountFormatter().stringFromNumber(amount), formatted);
            QCOMPARE(plainAmountString(amount), plain);
        }
    }

    void patternFormatterIsSharedAndFixed()
    {
        const PatternAmountFormatter& formatter = patternAmountFormatter();
        // Compares addresses: each call must return the same object, not an equal copy.
        QCOMPARE(&formatter, &patternAmountFormatter());
        // The comma in the pattern only marks where groups go; the character actually written is
        // the apostrophe checked below.
        QCOMPARE(formatter.formatPattern(), QStringLiteral("#,##0.00"));
        QCOMPARE(formatter.groupingSeparator(), QStringLiteral("'"));
        QCOMPARE(formatter.decimalSeparator(), QStringLiteral("."));
    }

    void typedAmounts_data()
    {
        // One text goes through two readers with different rules: "formatted" is what
        // formattedAmountStringFromString() shows, "amount" is what amountWithString() returns.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("formatted");
        QTest::addColumn<QString>("amount");
        QTest::newRow("swiss with decimal comma") << "1'000,5"
                                                  << "1'000.50"
                                                  << "10005"; // machine texts only: separators are not read
        // Here both readers skip the comma as grouping, but only the formatted one rounds:
        // 1'234.57 against the full 1234.567.
        QTest::newRow("english") << "1,234.567"
                                 << "1'234.57"
                                 << "1234.567";
        // The comma before two digits is a decimal mark for the formatter, giving 12'345.00.
        // amountWithString() drops the space and the comma and joins all the digits to 1234500.
        QTest::newRow("german with space") << "12 345,00"
                                           << "12'345.00"
                                           << "1234500";
        // Letters make the formatter give up with 0.00, while amountWithString() passes over them
        // and finds 12. The minus row splits the same way: 0.00 against -12.5.
        QTest::newRow("currency") << "CHF 12"
                                  << "0.00"
                                  << "12";
        QTest::newRow("minus") << "-12.5"
                               << "0.00"
                               << "-12.5";
        QTest::newRow("empty") << ""
                               << "0.00"
                               << "0";
    }
    void typedAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, formatted);
        QFETCH(QString, amount);
        QCOMPARE(formattedAmountStringFromString(typed), formatted);
        QCOMPARE(amountWithString(typed), dec(amount.toLatin1().constData()));
    }

    void amountsFromDoubles()
    {
        // The sum is slightly above 0.3 in binary; the excess must not show after rounding to two
        // decimals.
        QCOMPARE(formattedAmountStringFromDouble(0.1 + 0.2), QStringLiteral("0.30"));
        QCOMPARE(formattedAmountStringFromDouble(2.675),
                 QStringLiteral("2.68")); // the decimal 2.675, not 2.67499..
        QCOMPARE(formattedAmountStringFromDouble(qInf()), QStringLiteral("0.00"));
        QCOMPARE(amountWithString(QString()), Decimal());
        // A second point spoils the whole text: the result is zero, not the 1.2 in front of it.
        QCOMPARE(amountWithString("1.2.3"), Decimal());
    }

    // The imports' one reader: a whole number in the file's convention or a fault, never its leading digits
    // or its digits with the rest dropped.
    void importedAmounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mark"); // DecimalMark
        // Expected results use the words that importedAmounts() derives from the fault: "not",
        // "negative" or "missing".
        QTest::addColumn<QString>("amount"); // two decimals, or the fault's name
        const int point = int(DecimalMark::Point), either = int(DecimalMark::PointOrComma),
                  comma = int(DecimalMark::Comma);
        QTest::newRow("plain") << "1234.50" << point << "1234.50";
        QTest::newRow("grouped, blanks around") << " 1'234.50 " << point << "1234.50";
        QTest::newRow("grouped by spaces") << "1 234 567.5" << point << "1234567.50";
        QTest::newRow("no whole digits") << ".5" << point << "0.50";
        // A minus sign alone is no fault: zero is accepted and loses it, whereas -5.00 further
        // down is refused as negative.
        QTest::newRow("negative zero") << "-0.00" << point << "0.00";
        QTest::newRow("comma where only point") << "1234,50" << point << "not";
        QTest::newRow("comma where either") << "1234,50" << either << "1234.50";
        // With either mark allowed, a text holding both is refused. The next row reads the same
        // text as 1234.50, because there only the comma can be the decimal mark.
        QTest::newRow("dotted thousands where either") << "1.234,50" << either << "not";
        QTest::newRow("dotted thousands where comma") << "1.234,50" << comma << "1234.50";
        QTest::newRow("comma thousands") << "1,234.50" << point << "not";
        // The apostrophe is followed by two whole digits, 34, where a group needs three.
        QTest::newRow("groups not of three") << "12'34.50" << point << "not";
        QTest::newRow("two kinds of groups") << "1'234 567" << point << "not";
        QTest::newRow("letters after digits") << "12.50abc" << point << "not";
        QTest::newRow("letters") << "abc" << point << "not";
        QTest::newRow("exponent") << "1e3" << point << "not";
        QTest::newRow("two points") << "1.2.3" << point << "not";
        // Decimal itself can hold more, as the eighteen-digit row in formattedAmounts_data()
        // shows; the limit belongs to the import reader.
        QTest::newRow("sixteen whole digits") << "1234567890123456" << point << "not";
        QTest::newRow("negative") << "-5.00" << point << "negative";
        QTest::newRow("empty") << "" << point << "missing";
    }
    void importedAmounts()
    {
        QFETCH(QString, text);
        QFETCH(int, mark);
        QFETCH(QString, amount);
        const ImportedAmount read = importedAmount(text, DecimalMark(mark));
        // Faults are looked at before the amount. A result with neither becomes "none", a word no
        // row expects, so it fails instead of passing unnoticed.
        const QString got = read.fault == ImportedValueFault::NotAnAmount ? QStringLiteral("not")
                            : read.fault == ImportedValueFault::Negative  ? QStringLiteral("negative")
                            : read.fault == ImportedValueFault::Missing   ? QStringLiteral("missing")
                            : read.amount ? read.amount->toString(2, Decimal::RoundingMode::Plain)
                                          : QStringLiteral("none");
        QCOMPARE(got, amount);
    }

    void importedDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("form"); // ImportedDateForm
        QTest::addColumn<QDate>("date"); // null for a refused text
        const int dotted = int(ImportedDateForm::DayMonthYear), loose = int(ImportedDateForm::LooseDayMonthYear),
                  shortYear = int(ImportedDateForm::DayMonthShortYear), compact = int(ImportedDateForm::CompactDate),
                  stamp = int(ImportedDateForm::UtcStamp);
        QTest::newRow("dotted") << "01.03.2025" << dotted << QDate(2025, 3, 1);
        QTest::newRow("two-digit year where four") << "01.03.25" << dotted << QDate();
        // Four digits alone do not make a year acceptable: 0025 is refused, not taken as 2025.
        QTest::newRow("year 0025") << "01.03.0025" << dotted << QDate();
        QTest::newRow("one-digit day where two") << "1.3.2025" << dotted << QDate();
        QTest::newRow("one-digit day where allowed") << "1.3.2025" << loose << QDate(2025, 3, 1);
        QTest::newRow("29 February of a common year") << "29.02.2023" << dotted << QDate();
        QTest::newRow("29 February of a leap year") << "29.02.2024" << dotted << QDate(2024, 2, 29);
        QTest::newRow("short year, this century") << "01.03.25" << shortYear << QDate(2025, 3, 1);
        // The test passes 1 June 2026 as the reference date. 46 still becomes 2046, but 2047 would
        // lie more than 20 years ahead, so 47 falls back to 1947.
        QTest::newRow("short year, 20 years ahead") << "01.03.46" << shortYear << QDate(2046, 3, 1);
        QTest::newRow("short year, last century") << "01.03.47" << shortYear << QDate(1947, 3, 1);
        QTest::newRow("compact") << "20240301" << compact << QDate(2024, 3, 1);
        QTest::newRow("compact, day the month lacks") << "20240231" << compact << QDate();
        // 23:30 at +0100 is 22:30 UTC. Zurich is also at +0100 in early March, so the local day is
        // 1 March.
        QTest::newRow("stamp east of here") << "2024-03-01 23:30:00 +0100" << stamp << QDate(2024, 3, 1);
        // Hour 24 is refused and does not roll over to 2 March.
        QTest::newRow("stamp, hour 24") << "2024-03-01 24:00:00 +0000" << stamp << QDate();
    }
    void importedDates()
    {
        QFETCH(QString, text);
        QFETCH(int, form);
        QFETCH(QDate, date);
        // The zone is fixed so that the stamp rows do not depend on the machine. A null value
        // means TZ was unset, which the restore below keeps apart from a TZ set to an empty text.
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Europe/Zurich");
        tzset();
        const ImportedDate read = importedDate(text, {ImportedDateForm(form)}, false, QDate(2026, 6, 1));
        // The restore must come before the comparisons, because a failing QCOMPARE returns at once
        // and would leave later cases in the Zurich zone.
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
        QCOMPARE(read.date, date);
        QCOMPARE(read.isRefused(), date.isNull());
    }

    void debitCreditMarks_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<qsizetype>("location");
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<qsizetype>("after");
        QTest::addColumn<bool>("debit");
        // Ten digits fill positions 0 to 9, so the mark sits at 10 with length 1 and reading goes
        // on at 11.
        QTest::newRow("credit") << "2603150315C1234,50NTRF" << qsizetype(10) << qsizetype(1) << qsizetype(11)
                                << false;
        QTest::newRow("debit") << "2603150315D12,00NMSC" << qsizetype(10) << qsizetype(1) << qsizetype(11)
                               << true;
        // RD is one mark of two characters at 6, so reading goes on at 8. Reversing a debit gives
        // a credit, hence false, and the C at the end of the line must not be picked up instead.
        QTest::newRow("reversal of debit, C later")
            << "260315RD5,00NTRFC" << qsizetype(6) << qsizetype(2) << qsizetype(8) << false;
        QTest::newRow("reversal of credit")
            << "260315RC5,00" << qsizetype(6) << qsizetype(2) << qsizetype(8) << true;
        // Without a mark both outputs are still written: position becomes -1 and the debit flag
        // false.
        QTest::newRow("no mark") << "260315 5,00" << qsizetype(-1) << qsizetype(0) << qsizetype(-1) << false;
    }
    void debitCreditMarks()
    {
        QFETCH(QString, line);
        QFETCH(qsizetype, location);
        QFETCH(qsizetype, length);
        QFETCH(qsizetype, after);
        QFETCH(bool, debit);
        // Both start with values no row expects, 99 and the opposite flag, so the checks pass only
        // if the function really writes them.
        qsizetype position = 99;
        bool isDebit = !debit;
        QCOMPARE(debitCreditMarkRange(line, &position, &isDebit), (TextRange{location, length}));
        QCOMPARE(position, after);
        QCOMPARE(isDebit, debit);
        // With no place for the flag, the position is left alone too, so a caller who wants the
        // position must pass both pointers.
        qsizetype untouched = 99;
        debitCreditMarkRange(line, &untouched, nullptr);
        QCOMPARE(untouched, qsizetype(99));
    }

    void versions_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("parts");
        // Parts the text lacks come back as "0", not as empty strings; an empty version gives four
        // zeros.
        QTest::newRow("two parts") << "4.2" << QStringList{"4", "2", "0", "0"};
        // The beta part is cut out of the third component and keeps its letter as typed: "1B3"
        // gives "1" and "B3".
        QTest::newRow("beta capital") << "4.2.1B3" << QStringList{"4", "2", "1", "B3"};
        QTest::newRow("beta small") << "5.0.3b2" << QStringList{"5", "0", "3", "b2"};
        // A fourth number is not a beta, so the 4 is dropped and that part stays "0".
        QTest::newRow("fourth part ignored") << "1.2.3.4" << QStringList{"1", "2", "3", "0"};
        QTest::newRow("nothing") << QString() << QStringList{"0", "0", "0", "0"};
    }
    void versions()
    {
        QFETCH(QString, version);
        QFETCH(QStringList, parts);
        QString major, minor, patch, beta;
        splitVersionString(version, &major, &minor, &patch, &beta);
        QCOMPARE((QStringList{major, minor, patch, beta}), parts);
        // Every output may be null; the check is simply that this call returns.
        splitVersionString(version, nullptr, nullptr, nullptr, nullptr);
    }

    // Names, version and host depend on the build and the machine, so only their form is checked.
    // The interface language is compared exactly.
    void identity()
    {
        QVERIFY(!applicationName().isEmpty());
        QCOMPARE(applicationNameAndVersion(), applicationName() + ' ' + applicationVersion());
        QVERIFY(updateDiskImageName().startsWith("Zolvan"));
        QVERIFY(updateDiskImageName().endsWith("P.dmg"));
        QCOMPARE(interfaceLanguageName(), QStringLiteral("english"));
        QCOMPARE(languageCode(), QStringLiteral("en"));
        QVERIFY(hostAndUserName().contains('-'));
    }

    void modifierKeys()
    {
        // Nothing is held in a test run.
        QVERIFY(!isOptionKeyDown());
        QVERIFY(!isCommandKeyDown());
        QVERIFY(!isControlKeyDown());
        // The events are built by hand while no key is down, so the answer must come from the
        // event's own modifiers. Control or Alt is enough, an added Shift does no harm, and L
        // without either, or K with Control, is turned down.
        QVERIFY(isOptionOrCommandLEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier, "l")));
        QVERIFY(isOptionOrCommandLEvent(
            QKeyEvent(QEvent::KeyPress, Qt::Key_L, Qt::AltModifier | Qt::ShiftModifier, "L")));
        QVERIFY(!isOptionOrCommandLEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, "l")));
        QVERIFY(!isOptionOrCommandLEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, "k")));
    }
};

ZV_TEST_CLASS(TestAmounts)
#include "tst_Amounts.moc"
