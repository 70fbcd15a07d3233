#include "FormatterCases.h"
#include "TestMain.h"
#include "foundation/Localization.h"
#include "rules/AccountRules.h"
#include "rules/BicFormatter.h"
#include "rules/FormatterValidator.h"
#include "rules/IBANCHFormatter.h"
#include "rules/IBANFormatter.h"
#include "rules/IBANInSEPAFormatter.h"
#include "rules/ISOFormatter.h"
#include "rules/PaWithEuroRefFormatter.h"
#include "rules/PaWithRefFormatter.h"
#include "rules/PaWithoutRefFormatter.h"
#include "rules/RefFormatter.h"
#include "rules/TextLengthFormatter.h"
#include "rules/ZVNDateFormatter.h"
#include "rules/ZVNForOpticalReadingFormatter.h"
#include "rules/ZVNIbanFormatter.h"
#include "rules/ZVNMaybeIBANCHFormatter.h"
#include "rules/ZVNNumberFormatter.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace formattercases;

namespace {

QString amountMessage(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

// A fixed "today": a Tuesday in February of a year that is not a leap year.
const QDateTime kNow(QDate(2026, 2, 10), QTime(9, 30));

QDateTime day(int year, int month, int dayOfMonth)
{
    return QDateTime(QDate(year, month, dayOfMonth), kNow.time());
}

} // namespace

// The amount, date, currency, bounded-text and code-line fields, the rule shared by every keystroke, and
// the adapter for the entry widgets.
class TestValueFormatters : public QObject
{
    Q_OBJECT
private slots:
    void amount_data()
    {
        addColumns();
        QTest::newRow("default title gives the empty text") << kDefaultTitle << true << QVariant("") << kNil;
        QTest::newRow("empty: no object") << QString("") << true << kNoObject << kNil;
        accepts("as typed with thousands", "1'250.50", "1'250.50");
        accepts("one decimal", "1'234.5", "1'234.50");
        accepts("plain", "1250.5", "1'250.50");
        accepts("whole", "12", "12.00");
        accepts("space between thousands", "1 250.50", "1'250.50");
        accepts("typographic apostrophe", QStringLiteral("1\u2019250.50"), "1'250.50");
        accepts("no-break space", QStringLiteral("1\u00A0250"), "1'250.00");
        accepts("leading and trailing blanks", "  99.95 ", "99.95");
        accepts("leading zeros", "007.05", "7.05");
        accepts("only decimals", ".5", "0.50");
        accepts("final stop", "5.", "5.00");
        accepts("trailing zero decimals", "1.2500", "1.25");
        accepts("millions", "1'234'567.89", "1'234'567.89");
        accepts("sixteen digits", "9999999999999999.99", "9'999'999'999'999'999.99");
        // Commas as the typed-amount normalisation reads them: a lone one is the decimal mark, beside a full
        // stop or when there are several they stand between thousands.
        accepts("decimal comma", "1250,50", "1'250.50");
        accepts("decimal comma after a spaced thousand", "1 234,5", "1'234.50");
        accepts("comma between thousands", "1,250.50", "1'250.50");
        accepts("commas between thousands", "1,234,567", "1'234'567.00");
        accepts("only decimals after a comma", ",5", "0.50");
        refuses("comma in the decimals", "1.000,50", amountMessage("amountGroupingMessage"));
        refuses("misplaced comma between thousands", "12,50.00", amountMessage("amountGroupingMessage"));
        refuses("three decimals after a comma", "1,255", amountMessage("amountTooManyDecimalsMessage"));
        refuses("minus with a decimal comma", "-1,5", amountMessage("amountWithSignMessage"));
        refuses("letters with a decimal comma", "12,50 CHF",
                amountMessage("amountWithOtherCharactersMessage"));
        refuses("minus sign", "-12.50", amountMessage("amountWithSignMessage"));
        refuses("trailing minus", "12.50-", amountMessage("amountWithSignMessage"));
        refuses("plus sign", "+12", amountMessage("amountWithSignMessage"));
        refuses("trailing letters", "12.50 CHF", amountMessage("amountWithOtherCharactersMessage"));
        refuses("leading currency", "CHF 12.50", amountMessage("amountWithOtherCharactersMessage"));
        refuses("letter O for zero", "1O0", amountMessage("amountWithOtherCharactersMessage"));
        refuses("exponent", "1e3", amountMessage("amountWithOtherCharactersMessage"));
        refuses("no digits", "abc", amountMessage("amountWithOtherCharactersMessage"));
        refuses("only a stop", ".", amountMessage("amountWithOtherCharactersMessage"));
        refuses("two stops", "1.250.50", amountMessage("amountGroupingMessage"));
        refuses("misplaced thousands mark", "12'50", amountMessage("amountGroupingMessage"));
        refuses("thousands mark in the decimals", "1.2'5", amountMessage("amountGroupingMessage"));
        refuses("leading thousands mark", "'250", amountMessage("amountGroupingMessage"));
        refuses("three decimals", "1.255", amountMessage("amountTooManyDecimalsMessage"));
        refuses("zero", "0", amountMessage("amountNotAboveZeroMessage"));
        refuses("zero with decimals", "0.00", amountMessage("amountNotAboveZeroMessage"));
        refuses("seventeen digits", "12345678901234567", amountMessage("amountTooLargeMessage"));
    }
    void amount()
    {
        ZVNNumberFormatter formatter;
        formatter.setDefaultTitle(kDefaultTitle);
        verify(formatter);
    }

    void amountMessagesAreTranslated()
    {
        for (const char* key :
             {"amountWithCommaMessage", "amountWithSignMessage", "amountWithOtherCharactersMessage",
              "amountGroupingMessage", "amountTooManyDecimalsMessage", "amountTooLargeMessage",
              "amountNotAboveZeroMessage"})
            QVERIFY2(amountMessage(key) != QLatin1String(key), key);
    }

    void amountDisplay_data()
    {
        QTest::addColumn<QVariant>("object");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty text") << QVariant("") << kDefaultTitle;
        QTest::newRow("stored text") << QVariant("1'250.50") << "1'250.50";
        QTest::newRow("whole number") << QVariant(1250) << "1'250.00";
        QTest::newRow("binary number") << QVariant(1234.5) << "1'234.50";
        QTest::newRow("decimal, half to even")
            << QVariant::fromValue(*Decimal::fromString("2.345")) << "2.34";
        QTest::newRow("negative decimal")
            << QVariant::fromValue(*Decimal::fromString("-1234567.8")) << "-1'234'567.80";
        QTest::newRow("zero") << QVariant(0) << kDefaultTitle;
        QTest::newRow("a date") << QVariant(kNow) << kNil;
    }
    void amountDisplay()
    {
        QFETCH(QVariant, object);
        QFETCH(QString, shown);
        ZVNNumberFormatter formatter;
        formatter.setDefaultTitle(kDefaultTitle);
        QCOMPARE(formatter.stringForObjectValue(object), shown);
        QCOMPARE(formatter.stringForObjectValue(object).isNull(), shown.isNull());
    }

    void date_data()
    {
        addColumns();
        QTest::newRow("default title gives the empty text") << kDefaultTitle << true << QVariant("") << kNil;
        QTest::newRow("empty: no object") << QString("") << true << kNoObject << kNil;
        QTest::newRow("nil: no object") << kNil << true << kNoObject << kNil;
        QTest::newRow("day of this month") << QString("5") << true << QVariant(day(2026, 2, 5)) << kNil;
        QTest::newRow("day and month") << QString("1.3.") << true << QVariant(day(2026, 3, 1)) << kNil;
        QTest::newRow("short year") << QString("15.3.26") << true << QVariant(day(2026, 3, 15)) << kNil;
        QTest::newRow("full date") << QString("31.12.2026") << true << QVariant(day(2026, 12, 31)) << kNil;
        QTest::newRow("digits only") << QString("3112") << true << QVariant(day(2026, 12, 31)) << kNil;
        refuses("a day February lacks", "30");
        refuses("day zero", "0");
        QTest::newRow("day and month as four digits")
            << QString("0102") << true << QVariant(day(2026, 2, 1)) << kNil;
        refuses("29 February of a common year", "29.02.2026");
        refuses("month 13", "1.13.2026");
        refuses("words", "tomorrow");
        refuses("ISO order", "2026-12-31");
    }
    void date()
    {
        ZVNDateFormatter formatter;
        formatter.setDefaultTitle(kDefaultTitle);
        formatter.setDateFormat(QStringLiteral("dd'.'MM'.'yyyy"));
        formatter.setNow(kNow);
        verify(formatter);
    }

    void dateDisplay()
    {
        ZVNDateFormatter formatter;
        formatter.setDefaultTitle(kDefaultTitle);
        QCOMPARE(formatter.stringForObjectValue(day(2026, 3, 5)), QStringLiteral("05.03.2026"));
        QCOMPARE(formatter.stringForObjectValue(QDate(2027, 1, 9)), QStringLiteral("09.01.2027"));
        QCOMPARE(formatter.stringForObjectValue(QStringLiteral("")), kDefaultTitle);
        QVERIFY(formatter.stringForObjectValue(QStringLiteral("05.03.2026")).isNull());
        QVERIFY(formatter.stringForObjectValue(42).isNull());
    }

    void currency_data()
    {
        addColumns();
        acceptsNoInput();
        accepts("upper case", "EUR", "EUR");
        accepts("lower case", "eur", "EUR");
        refuses("two letters: object untouched", "EU");
        refuses("four letters: object untouched", "EURO");
        refuses("code outside the set: object emptied", "GBP", kNil, QVariant(""));
        refuses("unknown code: object emptied", "xyz", kNil, QVariant(""));
    }
    void currency()
    {
        ISOFormatter formatter;
        formatter.setDefaultTitle(kDefaultTitle);
        formatter.setAllCurrenciesIso({QStringLiteral("CHF"), QStringLiteral("EUR"), QStringLiteral("USD")});
        verify(formatter);
    }

    void boundedText_data()
    {
        addColumns();
        const QString longTitle = kDefaultTitle + QString(80, u'.');
        accepts("empty", "", "");
        QTest::newRow("nil") << kNil << true << kNoObject << kNil;
        accepts("default title longer than the field", longTitle, longTitle);
        const QString eighty = QString(60, u'a') + QString(20, u'b');
        accepts("70 characters", eighty.left(70), eighty.left(70));
        accepts("80 characters cut to 70", eighty, eighty.left(70));
        // An emoji is two code units; the cut must not split it.
        const QString emojiAtTheCut = QString(69, u'x') + QStringLiteral("\U0001F600") + QStringLiteral("yz");
        accepts("no half character", emojiAtTheCut, QString(69, u'x'));
    }
    void boundedText()
    {
        TextLengthFormatter formatter;
        formatter.setDefaultTitle(kDefaultTitle + QString(80, u'.'));
        formatter.setTextLength(70);
        verify(formatter);
    }

    void boundedTextWithoutLength()
    {
        TextLengthFormatter formatter;
        QVariant object;
        QVERIFY(formatter.getObjectValueForStringErrorDescription(&object, QStringLiteral("Anna Muster"),
                                                                  nullptr));
        QCOMPARE(object, QVariant(QStringLiteral("Anna Muster")));
    }

    void codeLine_data()
    {
        addColumns();
        acceptsNoInput();
        accepts("a code line", "0100000049508>210000000003139471430009017+ 010001628>",
                "0100000049508>210000000003139471430009017+ 010001628>");
        accepts("anything", "???", "???");
    }
    void codeLine()
    {
        ZVNForOpticalReadingFormatter formatter;
        formatter.setDefaultTitle(kDefaultTitle);
        verify(formatter);
    }

    // No field takes the character that the forms use as a marker.
    void keystrokeWithNotSignIsRefused()
    {
        std::vector<std::unique_ptr<FieldFormatter>> all;
        all.push_back(std::make_unique<ZVNForOpticalReadingFormatter>());
        all.push_back(std::make_unique<PaWithRefFormatter>());
        all.push_back(std::make_unique<PaWithEuroRefFormatter>());
        all.push_back(std::make_unique<PaWithoutRefFormatter>());
        all.push_back(std::make_unique<RefFormatter>());
        all.push_back(std::make_unique<TextLengthFormatter>());
        all.push_back(std::make_unique<ZVNNumberFormatter>());
        all.push_back(std::make_unique<IBANFormatter>());
        all.push_back(std::make_unique<IBANCHFormatter>());
        all.push_back(std::make_unique<ZVNIbanFormatter>());
        all.push_back(std::make_unique<ZVNMaybeIBANCHFormatter>());
        all.push_back(std::make_unique<IBANInSEPAFormatter>());
        all.push_back(std::make_unique<BicFormatter>());
        all.push_back(std::make_unique<ISOFormatter>());
        all.push_back(std::make_unique<ZVNDateFormatter>());
        for (const auto& formatter : all) {
            QVERIFY(!formatter->isPartialStringValidErrorDescription(QStringLiteral("12\u00AC"), nullptr));
            QVERIFY(formatter->isPartialStringValidErrorDescription(QStringLiteral("12"), nullptr));
            QVERIFY(formatter->isPartialStringValidErrorDescription(QStringLiteral(""), nullptr));
        }
    }

    void validatorAdapter()
    {
        auto formatter = std::make_shared<IBANInSEPAFormatter>();
        FormatterValidator validator(formatter);
        QSignalSpy refusals(&validator, &FormatterValidator::didFailToFormatString);
        int pos = 0;
        QString text = QStringLiteral("de89 3704");
        QCOMPARE(validator.validate(text, pos), QValidator::Intermediate);
        text = QStringLiteral("DE89\u00AC");
        QCOMPARE(validator.validate(text, pos), QValidator::Invalid);
        text = QStringLiteral("de89-3704-0044-0532-0130-00");
        QCOMPARE(validator.validate(text, pos), QValidator::Acceptable);
        validator.fixup(text);
        QCOMPARE(text, QStringLiteral("DE89 3704 0044 0532 0130 00"));

        QVariant object;
        QVERIFY(validator.commitString(QStringLiteral("DE89370400440532013000"), &object));
        QCOMPARE(refusals.count(), 0);
        QVERIFY(!validator.commitString(QStringLiteral("CH9300762011623852957"), &object));
        QCOMPARE(refusals.count(), 1);
        QCOMPARE(refusals.at(0).at(0).toString(), QStringLiteral("CH9300762011623852957"));
        QCOMPARE(refusals.at(0).at(1).toString(), QStringLiteral("CH_LI_IBAN"));
        QCOMPARE(validator.displayString(QStringLiteral("x")), QStringLiteral("x"));
    }
};

ZV_TEST_CLASS(TestValueFormatters)
#include "tst_ValueFormatters.moc"
