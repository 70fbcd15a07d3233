#include "TestMain.h"
#include "foundation/PostalCodeDirectory.h"

#include <QFile>
#include <QProcess>
#include <QTest>

class TestPostalCodeDirectory : public QObject
{
    Q_OBJECT
private slots:
    void findsTownsOfSwissAndLiechtensteinCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QStringList>("towns");
        QTest::newRow("Zürich") << "8001"
                                << "CH" << QStringList{"Zürich"};
        QTest::newRow("Vaduz") << "9490"
                               << "LI" << QStringList{"Vaduz"};
        QTest::newRow("blanks and case") << " 8001 "
                                         << "ch" << QStringList{"Zürich"};
        QTest::newRow("main locality first") << "1008"
                                             << "CH" << QStringList{"Prilly", "Jouxtens-Mézery"};
        QTest::newRow("Liechtenstein code in Switzerland") << "9490"
                                                           << "CH" << QStringList{};
        QTest::newRow("Swiss code in Liechtenstein") << "8001"
                                                     << "LI" << QStringList{};
        QTest::newRow("other country") << "8001"
                                       << "DE" << QStringList{};
        QTest::newRow("country name is no code") << "8001"
                                                 << "Schweiz" << QStringList{};
        QTest::newRow("unknown code") << "0000"
                                      << "CH" << QStringList{};
        QTest::newRow("null code") << QString() << "CH" << QStringList{};
        QTest::newRow("null country") << "8001" << QString() << QStringList{};
    }
    void findsTownsOfSwissAndLiechtensteinCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, country);
        QFETCH(QStringList, towns);
        QCOMPARE(PostalCodeDirectory::sharedPostalCodeDirectory().townsForPostalCode(code, country), towns);
    }

    void tellsTheCountryOfACode()
    {
        const PostalCodeDirectory& directory = PostalCodeDirectory::sharedPostalCodeDirectory();
        QVERIFY(directory.count() > 3000);
        QCOMPARE(directory.countryForPostalCode(QStringLiteral("9490")), QStringLiteral("LI"));
        QCOMPARE(directory.countryForPostalCode(QStringLiteral("3011")), QStringLiteral("CH"));
        QVERIFY(directory.countryForPostalCode(QStringLiteral("12345")).isNull());
        QVERIFY(directory.countryForPostalCode(QString()).isNull());
    }

    void readsOnlyItsOwnForm()
    {
        QString error;
        QVERIFY(!PostalCodeDirectory::fromJson("[1, 2]", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!PostalCodeDirectory::fromJson("{", &error));
        const std::optional<PostalCodeDirectory> mixed = PostalCodeDirectory::fromJson(
            R"({"CH": {"8000": ["Zürich", 7, ""], "8001": []}, "DE": {"10115": ["Berlin"]}})");
        QVERIFY(mixed);
        QCOMPARE(mixed->count(), 1);
        QCOMPARE(mixed->townsForPostalCode(QStringLiteral("8000"), QStringLiteral("CH")),
                 QStringList{"Zürich"});
        QVERIFY(mixed->townsForPostalCode(QStringLiteral("10115"), QStringLiteral("DE")).isEmpty());
    }

    // The committed resource is what the converter makes of the official directory.
    void resourceMatchesItsSource()
    {
        ZV_REQUIRE_SHARED(source, "data/samples/reference/plz/AMTOVZ_CSV_LV95.csv");
        QProcess converter;
        converter.start(QStringLiteral("python3"),
                        {QStringLiteral(ZV_SOURCE_DIR "/tools/make_npa.py"), source});
        QVERIFY(converter.waitForFinished(60000));
        QCOMPARE(converter.exitCode(), 0);
        QFile committed(QStringLiteral(ZV_SOURCE_DIR "/resources/NPA.json"));
        QVERIFY(committed.open(QIODevice::ReadOnly));
        QVERIFY2(converter.readAllStandardOutput() == committed.readAll(),
                 "resources/NPA.json is out of date: run tools/make_npa.py (see resources/README.md)");
    }
};

ZV_TEST_CLASS(TestPostalCodeDirectory)
#include "tst_PostalCodeDirectory.moc"
