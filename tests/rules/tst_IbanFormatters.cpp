#include "FormatterCases.h"
#include "TestMain.h"
#include "foundation/Localization.h"
#include "rules/BicFormatter.h"
#include "rules/EzagSpecsForForeignPayments.h"
#include "rules/GipFormatter.h"
#include "rules/IBANCHFormatter.h"
#include "rules/IBANFormatter.h"
#include "rules/IBANInSEPAFormatter.h"
#include "rules/ZVNIbanFormatter.h"
#include "rules/ZVNMaybeIBANCHFormatter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace formattercases;

namespace {

const QString kSwissDisplay = QStringLiteral("CH93 0076 2011 6238 5295 7");
const QString kGermanDisplay = QStringLiteral("DE89 3704 0044 0532 0130 00");

template <typename F> void setTitle(F& formatter)
{
    formatter.setDefaultTitle(kDefaultTitle);
}

// The ways people type or paste the same Swiss IBAN.
void swissIbanAsTyped(const QString& display)
{
    accepts("compact", "CH9300762011623852957", display);
    accepts("grouped", "CH93 0076 2011 6238 5295 7", display);
    accepts("lower case", "ch9300762011623852957", display);
    accepts("dashes", "CH93-0076-2011-6238-5295-7", display);
    accepts("pasted with its label", "IBAN CH93 0076 2011 6238 5295 7", display);
    accepts("surrounded by spaces", "  CH93 0076 2011 6238 5295 7 ", display);
}

} // namespace

// The IBAN fields (any country, Swiss, maybe Swiss, SEPA, giro) and the BIC field.
class TestIbanFormatters : public QObject
{
    Q_OBJECT
private slots:
    void anyIban_data()
    {
        addColumns();
        acceptsNoInput();
        swissIbanAsTyped(kSwissDisplay);
        accepts("German", "de89 3704 0044 0532 0130 00", kGermanDisplay);
        accepts("Liechtenstein", "LI0608810000000123456", "LI06 0881 0000 0001 2345 6");
        refuses("wrong check digit", "CH9300762011623852958");
        refuses("an account number", "0762011623852957");
        refuses("only a label", "IBAN");
        refuses("the IBAN with a word after it", "CH9300762011623852957 private");
    }
    void anyIban()
    {
        IBANFormatter formatter;
        setTitle(formatter);
        verify(formatter);
    }

    void swissIban_data()
    {
        addColumns();
        accepts("empty", "", "");
        accepts("default title", kDefaultTitle, kDefaultTitle);
        accepts("nil becomes the empty text", kNil, "");
        accepts("blank", "   ", "");
        swissIbanAsTyped(kSwissDisplay);
        accepts("Liechtenstein", "li06 0881 0000 0001 2345 6", "LI06 0881 0000 0001 2345 6");
        refuses("German", "DE89370400440532013000");
        refuses("wrong check digit", "CH9300762011623852958");
        refuses("postal account", "25-9876-7");
    }
    void swissIban()
    {
        IBANCHFormatter formatter;
        setTitle(formatter);
        verify(formatter);
    }

    // The same rule, refused with the localized message.
    void swissIbanWithMessage_data()
    {
        addColumns();
        const QString message = localizedMiscString(QStringLiteral("wrongIbanMessage"));
        accepts("empty", "", "");
        accepts("default title", kDefaultTitle, kDefaultTitle);
        swissIbanAsTyped(kSwissDisplay);
        refuses("German", "DE89370400440532013000", message);
        refuses("wrong check digit", "CH93 0076 2011 6238 5295 8", message);
    }
    void swissIbanWithMessage()
    {
        QVERIFY(localizedMiscString(QStringLiteral("wrongIbanMessage")) != QLatin1String("wrongIbanMessage"));
        ZVNIbanFormatter formatter;
        setTitle(formatter);
        verify(formatter);
    }

    void swissIbanDisplay()
    {
        ZVNIbanFormatter formatter;
        setTitle(formatter);
        QCOMPARE(formatter.stringForObjectValue(QStringLiteral("ch9300762011623852957")), kSwissDisplay);
        QCOMPARE(formatter.stringForObjectValue(QStringLiteral("")), kDefaultTitle);
        QCOMPARE(formatter.stringForObjectValue(42), QStringLiteral("42"));
        QVERIFY(formatter.stringForObjectValue(QVariant()).isNull());
    }

    void maybeSwissIban_data()
    {
        addColumns();
        accepts("empty", "", "");
        accepts("default title", kDefaultTitle, kDefaultTitle);
        swissIbanAsTyped(kSwissDisplay);
        // Another account identifier is taken, in the IBAN display form.
        accepts("bank account number", "16.238.529-57", "1623 8529 57");
        accepts("short text starting CH", "CH12 3456", "CH12 3456");
        accepts("18 characters starting CH", "CH1234567890123456", "CH12 3456 7890 1234 56");
        refuses("19 characters starting CH", "CH12345678901234567");
        refuses("Swiss IBAN with a wrong check digit", "CH9300762011623852958");
        refuses("Liechtenstein IBAN too long", "LI06088100000001234567");
    }
    void maybeSwissIban()
    {
        ZVNMaybeIBANCHFormatter formatter;
        setTitle(formatter);
        verify(formatter);
    }

    void sepaIban_data()
    {
        addColumns();
        accepts("empty", "", "");
        accepts("default title", kDefaultTitle, kDefaultTitle);
        accepts("German", "DE89370400440532013000", kGermanDisplay);
        accepts("German, lower case with dashes", "de89-3704-0044-0532-0130-00", kGermanDisplay);
        accepts("French, pasted with its label", "IBAN FR14 2004 1010 0505 0001 3M02 606",
                "FR14 2004 1010 0505 0001 3M02 606");
        refuses("Swiss", "CH9300762011623852957", "CH_LI_IBAN");
        refuses("Swiss, grouped and lower case", "ch93 0076 2011 6238 5295 7", "CH_LI_IBAN");
        refuses("Liechtenstein", "LI0608810000000123456", "CH_LI_IBAN");
        refuses("wrong check digit", "DE89370400440532013001", "NOT_IBAN");
        refuses("Swiss with a wrong check digit", "CH9300762011623852958", "NOT_IBAN");
        refuses("not an IBAN", "12345", "NOT_IBAN");
    }
    void sepaIban()
    {
        IBANInSEPAFormatter formatter;
        setTitle(formatter);
        verify(formatter);
    }

    void giroIban_data()
    {
        addColumns();
        acceptsNoInput();
        accepts("German", "de89 3704 0044 0532 0130 00", kGermanDisplay);
        accepts("Austrian, pasted with its label", "IBAN AT61 1904 3002 3457 3201",
                "AT61 1904 3002 3457 3201");
        // Valid IBANs of countries without the product.
        refuses("Swiss", "CH9300762011623852957");
        refuses("British", "GB29NWBK60161331926819");
        refuses("wrong check digit", "DE89370400440532013001");
    }
    void giroIban()
    {
        GipFormatter formatter;
        setTitle(formatter);
        verify(formatter);
    }

    // The giro field follows the table it is given.
    void giroIbanFollowsTheProductTable()
    {
        QTemporaryDir dir;
        QFile table(dir.filePath(QStringLiteral("EZAG_2.txt")));
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write("1\tGB\tGIP\tEUR\t0\t0\n");
        table.close();
        const EzagSpecsForForeignPayments specs(QStringLiteral(":/ISO.json"), table.fileName());
        GipFormatter formatter(specs);
        QVariant object;
        QVERIFY(
            formatter.getObjectValueForStringErrorDescription(&object, "GB29NWBK60161331926819", nullptr));
        QCOMPARE(object, QVariant("GB29 NWBK 6016 1331 9268 19"));
        QVERIFY(
            !formatter.getObjectValueForStringErrorDescription(&object, "DE89370400440532013000", nullptr));
    }

    void bic_data()
    {
        addColumns();
        acceptsNoInput();
        accepts("eleven characters", "UBSWCHZH80A", "UBSWCHZH80A");
        accepts("lower case", "ubswchzh80a", "UBSWCHZH80A");
        accepts("eight characters with spaces", "UBSW CH ZH", "UBSWCHZH");
        refuses("unknown country", "UBSWQQZH");
        refuses("nine characters", "UBSWCHZH8");
        refuses("twelve characters", "UBSWCHZH80AX");
        refuses("letter O in the eighth place", "ABCDCHZO");
    }
    void bic()
    {
        BicFormatter formatter;
        setTitle(formatter);
        verify(formatter);
    }
};

ZV_TEST_CLASS(TestIbanFormatters)
#include "tst_IbanFormatters.moc"
