#include "TestMain.h"
#include "foundation/Localization.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Switches the interface language for one test and restores it.
class LanguageScope
{
public:
    explicit LanguageScope(const char* code) : old_(qgetenv("ZOLVAN_LANGUAGE")) { qputenv("ZOLVAN_LANGUAGE", code); }
    ~LanguageScope() { qputenv("ZOLVAN_LANGUAGE", old_); }

private:
    QByteArray old_;
};

class TestLocalization : public QObject
{
    Q_OBJECT
private slots:
    void looksUpWithFallbacks_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("english") << "en" << "LocalizedAccessStrings" << "language" << "english";
        QTest::newRow("german") << "de" << "LocalizedAccessStrings" << "language" << "german";
        QTest::newRow("french alert") << "fr" << "LocalizedAlerts" << "90c" << "Quitter";
        QTest::newRow("italian misc") << "it" << "LocalizedMiscs" << "unfiledGroupName" << "Non archiviati";
        // only an English table exists: every language falls back to it
        QTest::newRow("fallback to English") << "de" << "UnlocalizedMiscStrings" << "defaultDocumentsPath" << "~/Documents";
        QTest::newRow("missing key is the key") << "de" << "LocalizedMiscs" << "noSuchKey" << "noSuchKey";
        QTest::newRow("missing table is the key") << "en" << "NoSuchTable" << "42a" << "42a";
        QTest::newRow("null key is empty") << "en" << "LocalizedMiscs" << QString() << "";
    }
    void looksUpWithFallbacks()
    {
        QFETCH(QString, language);
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        LanguageScope scope(language.toLatin1().constData());
        const QString text = localizedStringFromTable(table, key);
        QCOMPARE(text, expected);
        QVERIFY(!text.isNull());
    }

    void tableFunctionsUseTheirTables()
    {
        LanguageScope scope("en");
        QCOMPARE(localizedAlertString(QStringLiteral("90a")), QStringLiteral("Zolvan+ is already running"));
        QCOMPARE(localizedUnfiledGroupName(), QStringLiteral("Unfiled"));
        QCOMPARE(localizedMiscString(QStringLiteral("90a")), QStringLiteral("90a"));  // not in that table
        QCOMPARE(localizedAccessString(QStringLiteral("language")), QStringLiteral("english"));
    }

    void monthNamesFollowLanguage()
    {
        {
            LanguageScope scope("en");
            QCOMPARE(localizedMonthNames().value(2), QStringLiteral("March"));
            QCOMPARE(localizedShortMonthNames().size(), 12);
        }
        {
            LanguageScope scope("de");
            QCOMPARE(localizedMonthNames().value(2), QStringLiteral("März"));
        }
    }

    void identifierLookup()
    {
        LanguageScope scope("en");
        QCOMPARE(localizedTFDefaultsStringForIdentifier(QStringLiteral("benName")), QStringLiteral("Beneficiary name"));
        const QString unknown = localizedTFDefaultsStringForIdentifier(QStringLiteral("noSuchIdentifier"));
        QCOMPARE(unknown, QStringLiteral(""));
        QVERIFY(!unknown.isNull());
    }

    // Every language must hold the same keys as English in each table it has.
    // The rule of each language: French counts 0 as singular, the others only 1.
    void pluralCategoriesFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("one");
        for (const char* language : {"en", "de", "it"}) {
            const QString code = QString::fromLatin1(language);
            QTest::addRow("%s 0", language) << code << qint64(0) << false;
            QTest::addRow("%s 1", language) << code << qint64(1) << true;
            QTest::addRow("%s 2", language) << code << qint64(2) << false;
            QTest::addRow("%s 21", language) << code << qint64(21) << false;
        }
        QTest::newRow("fr 0") << "fr" << qint64(0) << true;
        QTest::newRow("fr 1") << "fr" << qint64(1) << true;
        QTest::newRow("fr 2") << "fr" << qint64(2) << false;
        QTest::newRow("fr 101") << "fr" << qint64(101) << false;
        QTest::newRow("fr -1") << "fr" << qint64(-1) << false;
        QTest::newRow("unknown language 0") << "rm" << qint64(0) << false;
        QTest::newRow("unknown language 1") << "rm" << qint64(1) << true;
    }
    void pluralCategoriesFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(qint64, count);
        QFETCH(bool, one);
        QCOMPARE(pluralCategory(language, count) == PluralCategory::One, one);
    }

    // The look-up takes the singular form where the language's rule says so, the general form otherwise,
    // and a key without a singular form always gives its only text.
    void pluralFormsLookedUpByCount_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en 0") << "en" << qint64(0) << "Account %1: %2 bookings read";
        QTest::newRow("en 1") << "en" << qint64(1) << "Account %1: %2 booking read";
        QTest::newRow("en 2") << "en" << qint64(2) << "Account %1: %2 bookings read";
        QTest::newRow("de 0") << "de" << qint64(0) << "Konto %1: %2 Buchungen eingelesen";
        QTest::newRow("de 1") << "de" << qint64(1) << "Konto %1: %2 Buchung eingelesen";
        QTest::newRow("fr 0") << "fr" << qint64(0) << "Compte %1 : %2 écriture lue";
        QTest::newRow("fr 1") << "fr" << qint64(1) << "Compte %1 : %2 écriture lue";
        QTest::newRow("fr 2") << "fr" << qint64(2) << "Compte %1 : %2 écritures lues";
        QTest::newRow("it 1") << "it" << qint64(1) << "Conto %1: %2 registrazione letta";
        QTest::newRow("it 3") << "it" << qint64(3) << "Conto %1: %2 registrazioni lette";
    }
    void pluralFormsLookedUpByCount()
    {
        QFETCH(QString, language);
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        LanguageScope scope(language.toLatin1().constData());
        QCOMPARE(localizedMiscPluralString(QStringLiteral("bankFileAccountLines"), count), expected);
        // No singular form: the only text, for every count; "%n" is the count.
        QCOMPARE(localizedMiscPluralString(QStringLiteral("unfiledGroupName"), count),
                 localizedMiscString(QStringLiteral("unfiledGroupName")));
        QCOMPARE(localizedPluralStringFromTable(QStringLiteral("NoSuchTable"), QStringLiteral("%n left"), count),
                 QStringLiteral("%1 left").arg(count));
    }

    void languagesHaveTheSameKeys()
    {
        const QStringList tables{QStringLiteral("LocalizedMiscs"), QStringLiteral("LocalizedAlerts"),
                                 QStringLiteral("LocalizedAccessStrings"), QStringLiteral("LocalizedTFDefaultsTV")};
        for (const QString& table : tables) {
            const QVariantMap english = readTable(table, QStringLiteral("en"));
            QVERIFY2(!english.isEmpty(), qPrintable(table));
            for (const char* code : {"de", "fr", "it"}) {
                const QVariantMap other = readTable(table, QString::fromLatin1(code));
                QVERIFY2(other.keys() == english.keys(), qPrintable(table + QLatin1Char('.') + QLatin1String(code)));
            }
        }
    }

private:
    static QVariantMap readTable(const QString& table, const QString& code)
    {
        QFile file(QStringLiteral(":/strings/%1.%2.json").arg(table, code));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
    }
};

ZV_TEST_CLASS(TestLocalization)
#include "tst_Localization.moc"
