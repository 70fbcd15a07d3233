#include "FormatterCases.h"
#include "TestMain.h"
#include "rules/IbanRegistry.h"
#include "rules/ZVNISOCodes.h"
#include "rules/ZVNISOCountries.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using formattercases::kNil;

namespace {

QString tableFixture(const char* name)
{
    return QStringLiteral(ZV_TEST_DATA_DIR "/rules/") + QLatin1String(name);
}

// Switches the interface language for one test and restores it.
class LanguageScope
{
public:
    explicit LanguageScope(const char* code) : old_(qgetenv("ZOLVAN_LANGUAGE"))
    {
        qputenv("ZOLVAN_LANGUAGE", code);
    }
    ~LanguageScope() { qputenv("ZOLVAN_LANGUAGE", old_); }

private:
    QByteArray old_;
};

class RecordingPopup : public CountryPopupTarget
{
public:
    QStringList items;
    void removeAllItems() override { items.clear(); }
    void addItemWithTitle(const QString& title) override { items.append(title); }
    void addSeparatorItem() override { items.append(QStringLiteral("---")); }
};

constexpr char16_t kQuote = 0x22;

// Rows of a tab-separated text whose cells may be quoted and hold line breaks.
QList<QStringList> readTabSeparated(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == kQuote && i + 1 < text.size() && text.at(i + 1) == kQuote) {
                cell.append(c);
                ++i;
            } else if (c == kQuote) {
                quoted = false;
            } else {
                cell.append(c);
            }
        } else if (c == kQuote && cell.isEmpty()) {
            quoted = true;
        } else if (c == u'\t') {
            row.append(cell);
            cell.clear();
        } else if (c == u'\n') {
            if (cell.endsWith(u'\r'))
                cell.chop(1);
            row.append(cell);
            rows.append(row);
            row.clear();
            cell.clear();
        } else {
            cell.append(c);
        }
    }
    return rows;
}

} // namespace

class TestCountryTables : public QObject
{
    Q_OBJECT
private slots:
    void translatesCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("code2");
        QTest::addColumn<QString>("country");
        QTest::newRow("two letters") << "CH" << true << "CH"
                                     << "Switzerland";
        QTest::newRow("three letters") << "CHE" << true << "CH"
                                       << "Switzerland";
        // in the codes file, but the countries file has no name for it
        QTest::newRow("code without a name") << "XY" << true << kNil << kNil;
        QTest::newRow("three letters without a name") << "XYZ" << true << "XY" << kNil;
        QTest::newRow("unknown") << "QQ" << false << kNil << kNil;
        QTest::newRow("lower case") << "ch" << false << kNil << kNil;
        QTest::newRow("one letter") << "C" << false << kNil << kNil;
        QTest::newRow("four letters") << "CHEE" << false << kNil << kNil;
        QTest::newRow("nil") << kNil << false << kNil << kNil;
    }
    void translatesCodes()
    {
        QFETCH(QString, code);
        QFETCH(bool, exists);
        QFETCH(QString, code2);
        QFETCH(QString, country);
        const ZVNISOCodes codes(tableFixture("ISOCodes.json"), tableFixture("ISO.json"));
        QCOMPARE(codes.codeExists(code), exists);
        QCOMPARE(codes.isoCode2ForIsoCode3(code), code2);
        QCOMPARE(codes.isoCode2ForIsoCode3(code).isNull(), code2.isNull());
        QCOMPARE(codes.countryForIsoCode3(code), country);
    }

    void translatesNames()
    {
        const ZVNISOCodes codes(tableFixture("ISOCodes.json"), tableFixture("ISO.json"));
        QCOMPARE(codes.isoCode2ForCountry(QStringLiteral("Germany")), QStringLiteral("DE"));
        QCOMPARE(codes.countryForIsoCode2(QStringLiteral("DE")), QStringLiteral("Germany"));
        // names are kept as written
        QVERIFY(codes.isoCode2ForCountry(QStringLiteral("GERMANY")).isNull());
        // a record without a code or without a name adds nothing
        QVERIFY(codes.isoCode2ForCountry(QStringLiteral("Nameless")).isNull());
        QVERIFY(codes.countryForIsoCode2(QStringLiteral("XY")).isNull());
        QCOMPARE(codes.countries().size(), 4);
        QVERIFY(codes.isoCode2ForCountry(kNil).isNull());
    }

    void missingFilesLeaveEmptyTables()
    {
        const ZVNISOCodes codes(tableFixture("absent.json"), tableFixture("absent.json"));
        QVERIFY(!codes.codeExists(QStringLiteral("CH")));
        QVERIFY(codes.countryForIsoCode2(QStringLiteral("CH")).isNull());
        const ZVNISOCountries countries(tableFixture("absent.json"));
        QVERIFY(countries.allCountries().isEmpty());
        RecordingPopup popup;
        popup.items = {QStringLiteral("old")};
        countries.populateCountryPopup(popup);
        QCOMPARE(popup.items, (QStringList{ZVNISOCountries::title(), QStringLiteral("---")}));
    }

    void listsCapitalisedCountries()
    {
        LanguageScope english("en");
        const ZVNISOCountries countries(tableFixture("ISOCountriesAndCurrencies.json"));
        QCOMPARE(countries.allCountries(),
                 (QStringList{QStringLiteral("Bosnia And Herzegovina"), QStringLiteral("Germany"),
                              QStringLiteral("\u00d6sterreich"), QStringLiteral("Switzerland")}));
        QCOMPARE(countries.allCodes(), (QStringList{QStringLiteral("AT"), QStringLiteral("BA"),
                                                    QStringLiteral("CH"), QStringLiteral("DE")}));
        QCOMPARE(countries.isoCodeForCountry(QStringLiteral("Switzerland")), QStringLiteral("CH"));
        QVERIFY(countries.isoCodeForCountry(QStringLiteral("SWITZERLAND")).isNull());
        QCOMPARE(countries.countryForIsoCode(QStringLiteral("CH")), QStringLiteral("Switzerland"));
        QVERIFY(countries.isValidISOCode(QStringLiteral("CH")));
        QVERIFY(!countries.isValidISOCode(QStringLiteral("ch")));
        QVERIFY(!countries.isValidISOCode(kNil));
        QVERIFY(countries.isoCodeForCountry(kNil).isNull());
        QCOMPARE(
            countries.countriesAndCodes().value(QStringLiteral("country4Code")).value(QStringLiteral("DE")),
            QStringLiteral("Germany"));
        QCOMPARE(countries.countriesAndCodes().value(QStringLiteral("code4Country")).size(), 4);

        RecordingPopup popup;
        countries.populateCountryPopup(popup);
        QCOMPARE(popup.items.size(), 2 + 4);
        QCOMPARE(popup.items.at(0), QStringLiteral("Country"));
        QCOMPARE(popup.items.at(1), QStringLiteral("---"));
        QCOMPARE(popup.items.mid(2), countries.allCountries());
    }

    void capitalisesWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("capitals") << "SWITZERLAND"
                                  << "Switzerland";
        QTest::newRow("words") << "united STATES of america"
                               << "United States Of America";
        QTest::newRow("accented") << QStringLiteral("\u00e9MIRATS arabes")
                                  << QStringLiteral("\u00c9mirats Arabes");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("nil") << kNil << kNil;
    }
    void capitalisesWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ZVNISOCountries::capitalizedString(text), expected);
        QCOMPARE(ZVNISOCountries::capitalizedString(text).isNull(), expected.isNull());
    }

    void builtInTablesAgree()
    {
        const ZVNISOCodes& codes = ZVNISOCodes::sharedISOCodes();
        QVERIFY(codes.codeExists(QStringLiteral("CH")));
        QVERIFY(codes.codeExists(QStringLiteral("CHE")));
        QVERIFY(codes.codeExists(QStringLiteral("LI")));
        QCOMPARE(codes.countryForIsoCode3(QStringLiteral("CHE")), QStringLiteral("Switzerland"));
        QCOMPARE(codes.isoCode2ForIsoCode3(QStringLiteral("DEU")), QStringLiteral("DE"));
        QCOMPARE(codes.isoCode2ForCountry(QStringLiteral("Liechtenstein")), QStringLiteral("LI"));

        // Every record of the countries file and of each language's pop-up file has a known code, a name
        // and (Antarctica apart) a currency.
        QFile isoFile(QStringLiteral(":/ISO.json"));
        QVERIFY(isoFile.open(QIODevice::ReadOnly));
        const QJsonArray records = QJsonDocument::fromJson(isoFile.readAll()).array();
        QVERIFY(records.size() >= 249);
        QStringList isoCodes;
        for (const QJsonValue& value : records) {
            const QJsonObject record = value.toObject();
            const QString code = record.value(QLatin1String("countryISO")).toString();
            isoCodes.append(code);
            QVERIFY2(codes.codeExists(code), qPrintable(code));
            QVERIFY(!record.value(QLatin1String("country")).toString().isEmpty());
            if (code != u"AQ")
                QCOMPARE(record.value(QLatin1String("currencyISO")).toString().size(), 3);
        }
        isoCodes.sort();
        for (const char* language : {"en", "de", "fr", "it"}) {
            const ZVNISOCountries countries(
                QStringLiteral(":/ISOCountriesAndCurrencies.%1.json").arg(QLatin1String(language)));
            QCOMPARE(countries.allCodes(), isoCodes);
            QCOMPARE(countries.allCountries().size(), isoCodes.size());
        }
    }

    void currenciesOfTheBuiltInTable_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("currency");
        QTest::newRow("Switzerland") << "CH"
                                     << "CHF";
        QTest::newRow("Liechtenstein") << "LI"
                                       << "CHF";
        QTest::newRow("Germany") << "DE"
                                 << "EUR";
        QTest::newRow("Kosovo") << "XK"
                                << "EUR";
        QTest::newRow("United Kingdom") << "GB"
                                        << "GBP";
    }
    void currenciesOfTheBuiltInTable()
    {
        QFETCH(QString, code);
        QFETCH(QString, currency);
        QFile isoFile(QStringLiteral(":/ISO.json"));
        QVERIFY(isoFile.open(QIODevice::ReadOnly));
        for (const QJsonValue& value : QJsonDocument::fromJson(isoFile.readAll()).array())
            if (value.toObject().value(QLatin1String("countryISO")).toString() == code)
                QCOMPARE(value.toObject().value(QLatin1String("currencyISO")).toString(), currency);
    }

    void popupListInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("switzerland");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("en") << "en"
                            << "Switzerland"
                            << "Country"
                            << "Oman"
                            << "Pakistan";
        // collated as the language sorts: no accented initial at the end of the list
        QTest::newRow("de") << "de"
                            << "Schweiz"
                            << "Land"
                            << "Oman" << QStringLiteral("\u00d6sterreich");
        QTest::newRow("fr") << "fr"
                            << "Suisse"
                            << "Pays" << QStringLiteral("\u00c9gypte") << "Espagne";
        QTest::newRow("it") << "it"
                            << "Svizzera"
                            << "Paese"
                            << "Oman"
                            << "Paesi Bassi";
    }
    void popupListInTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, switzerland);
        QFETCH(QString, title);
        QFETCH(QString, before);
        QFETCH(QString, after);
        LanguageScope scope(qPrintable(language));
        const ZVNISOCountries countries(QStringLiteral(":/ISOCountriesAndCurrencies.%1.json").arg(language));
        QCOMPARE(countries.countryForIsoCode(QStringLiteral("CH")), switzerland);
        QCOMPARE(countries.isoCodeForCountry(switzerland), QStringLiteral("CH"));
        QCOMPARE(ZVNISOCountries::title(), title);
        const qsizetype first = countries.allCountries().indexOf(before);
        const qsizetype second = countries.allCountries().indexOf(after);
        QVERIFY2(first >= 0 && second >= 0, qPrintable(before + u' ' + after));
        QVERIFY2(first < second, qPrintable(countries.allCountries().join(u',')));
        QVERIFY(second < countries.allCountries().size() - 10);
    }

    void readsTheIbanRegistry_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("sepa");
        QTest::addColumn<QString>("ibanCountry");
        QTest::newRow("Switzerland") << "CH" << 21 << true << "CH";
        QTest::newRow("Liechtenstein") << "LI" << 21 << true << "LI";
        QTest::newRow("Germany") << "DE" << 22 << true << "DE";
        QTest::newRow("United Arab Emirates") << "AE" << 23 << false << "AE";
        QTest::newRow("Norway, shortest") << "NO" << 15 << true << "NO";
        QTest::newRow("Russia, longest") << "RU" << 33 << false << "RU";
        QTest::newRow("French Guiana") << "GF" << 0 << true << "FR";
        QTest::newRow("French Polynesia") << "PF" << 0 << false << "FR";
        QTest::newRow("Jersey") << "JE" << 0 << false << "GB";
        QTest::newRow("no IBANs") << "US" << 0 << false << kNil;
        QTest::newRow("lower case") << "ch" << 0 << false << kNil;
        QTest::newRow("nil") << kNil << 0 << false << kNil;
    }
    void readsTheIbanRegistry()
    {
        QFETCH(QString, code);
        QFETCH(int, length);
        QFETCH(bool, sepa);
        QFETCH(QString, ibanCountry);
        const IbanRegistry& registry = IbanRegistry::sharedIbanRegistry();
        QCOMPARE(registry.ibanLengthForCountry(code), length);
        QCOMPARE(registry.isSepaCountry(code), sepa);
        QCOMPARE(registry.ibanCountryForCode(code), ibanCountry);
    }

    void checksIbanStructure_data()
    {
        QTest::addColumn<QString>("iban");
        QTest::addColumn<bool>("conforms");
        QTest::newRow("Swiss, grouped") << "CH93 0076 2011 6238 5295 7" << true;
        QTest::newRow("letters in a Swiss account") << "LI21088100002324013AA" << true;
        QTest::newRow("letter in a Swiss clearing") << "CH930076A011623852957" << false;
        QTest::newRow("one character more") << "CH93007620116238529570" << false;
        QTest::newRow("British bank code in digits") << "GB29123460161331926819" << false;
        QTest::newRow("British") << "GB29NWBK60161331926819" << true;
        QTest::newRow("lower case where capitals belong") << "GB29nwbk60161331926819" << false;
        QTest::newRow("unknown country") << "US12345678901234" << false;
        QTest::newRow("letters as check digits") << "CHAB00762011623852957" << false;
        QTest::newRow("empty") << "" << false;
    }
    void checksIbanStructure()
    {
        QFETCH(QString, iban);
        QFETCH(bool, conforms);
        QCOMPARE(IbanRegistry::sharedIbanRegistry().conformsToRegistry(iban), conforms);
    }

    void ibanRegistryMatchesItsSource()
    {
        ZV_REQUIRE_SHARED(path, "data/samples/reference/sepa/swift_iban_registry_release100.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QStringList> rows = readTabSeparated(QString::fromLatin1(file.readAll()));
        QStringList codes, lengths, examples;
        for (const QStringList& row : rows) {
            if (row.isEmpty())
                continue;
            if (row.first() == u"IBAN prefix country code (ISO 3166)" && codes.isEmpty())
                codes = row.mid(1);
            else if (row.first() == u"IBAN length" && lengths.isEmpty())
                lengths = row.mid(1);
            else if (row.first() == u"IBAN electronic format example" && examples.isEmpty())
                examples = row.mid(1);
        }
        QCOMPARE(codes.size(), 89);
        const IbanRegistry& registry = IbanRegistry::sharedIbanRegistry();
        QCOMPARE(registry.countryCodes().size(), codes.size());
        for (qsizetype i = 0; i < codes.size(); ++i) {
            const IbanRegistry::Country* country = registry.country(codes.at(i).trimmed());
            QVERIFY2(country, qPrintable(codes.at(i)));
            QCOMPARE(country->length, lengths.at(i).trimmed().toInt());
            QCOMPARE(country->example, examples.at(i).trimmed().remove(u' '));
        }
    }
};

ZV_TEST_CLASS(TestCountryTables)
#include "tst_CountryTables.moc"
