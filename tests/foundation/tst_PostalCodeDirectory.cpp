#include "TestMain.h"
#include "foundation/PostalCodeDirectory.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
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
        // Post-office-box and large-customer codes as printed on bills.
        QTest::newRow("8000 Zürich") << "8000"
                                     << "CH" << QStringList{"Zürich"};
        QTest::newRow("3000 Bern") << "3000"
                                   << "CH" << QStringList{"Bern"};
        QTest::newRow("4000 Basel") << "4000"
                                    << "CH" << QStringList{"Basel"};
        QTest::newRow("6000 Luzern") << "6000"
                                     << "CH" << QStringList{"Luzern"};
        QTest::newRow("1211 Genève") << "1211"
                                     << "CH" << QStringList{"Genève"};
        QTest::newRow("2501 Biel/Bienne") << "2501"
                                          << "CH" << QStringList{"Biel/Bienne"};
        QTest::newRow("8010 Zürich") << "8010"
                                     << "CH" << QStringList{"Zürich"};
        QTest::newRow("numbered districts answer their town")
            << "1000"
            << "CH" << QStringList{"Lausanne", "Lausanne 25", "Lausanne 26", "Lausanne 27"};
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

    // The converter's rule for Swiss Post's codes, on a directory of localities of four codes: a code
    // the localities lack is added by its code type, internal codes are left out, a code they have keeps
    // their towns.
    void converterAddsPostCodesByType_data()
    {
        QTest::addColumn<QString>("postRow"); // POSTLEITZAHL;PLZ_TYP;ORTBEZ27;KANTON, empty: none
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QStringList>("towns");
        QTest::newRow("10 domicile and boxes, new code") << "8099;10;Neudorf;ZH" << true << "8099"
                                                         << "CH" << QStringList{"Neudorf"};
        QTest::newRow("20 domicile only, new code") << "8098;20;Neudorf;ZH" << true << "8098"
                                                    << "CH" << QStringList{"Neudorf"};
        QTest::newRow("30 post-office boxes only") << "8000;30;Zürich;ZH" << true << "8000"
                                                   << "CH" << QStringList{"Zürich"};
        QTest::newRow("40 firm code") << "8010;40;Zürich;ZH" << true << "8010"
                                      << "CH" << QStringList{"Zürich"};
        QTest::newRow("80 internal code left out") << "8097;80;Zürich Briefzentrum;ZH" << true << "8097"
                                                   << "CH" << QStringList{};
        QTest::newRow("type not given") << "1211;;Genève;GE" << true << "1211"
                                        << "CH" << QStringList{"Genève"};
        QTest::newRow("code of the localities keeps their towns") << "8001;20;Zürich 1;ZH" << true << "8001"
                                                                  << "CH" << QStringList{"Zürich"};
        QTest::newRow("Liechtenstein") << "9491;30;Vaduz 1;FL" << true << "9491"
                                       << "LI" << QStringList{"Vaduz 1"};
        QTest::newRow("numbered districts") << "" << true << "1000"
                                            << "CH" << QStringList{"Lausanne", "Lausanne 25", "Lausanne 26"};
        QTest::newRow("main locality ending in a number stays whole") << "" << true << "7032"
                                                                      << "CH" << QStringList{"Laax GR 2"};
        QTest::newRow("unknown type refused") << "8096;99;Zürich;ZH" << false << "8096"
                                              << "CH" << QStringList{};
    }
    void converterAddsPostCodesByType()
    {
        QFETCH(QString, postRow);
        QFETCH(bool, accepted);
        QFETCH(QString, code);
        QFETCH(QString, country);
        QFETCH(QStringList, towns);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const auto write = [&folder](const QString& name, const QString& text) {
            QFile file(folder.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
        };
        QVERIFY(write(QStringLiteral("localities.csv"),
                      QStringLiteral("Ortschaftsname;PLZ4;Zusatzziffer;BFS-Nr;Kantonskürzel\n"
                                     "Zürich;8001;00;261;ZH\n"
                                     "Lausanne 25;1000;25;5586;VD\n"
                                     "Lausanne 26;1000;26;5586;VD\n"
                                     "Laax GR 2;7032;00;3575;GR\n"
                                     "Vaduz;9490;00;7001;\n")));
        QVERIFY(write(QStringLiteral("post.csv"),
                      QStringLiteral("POSTLEITZAHL;PLZ_TYP;ORTBEZ27;KANTON\n") + postRow + u'\n'));
        QProcess converter;
        converter.start(QStringLiteral("python3"), {QStringLiteral(ZV_SOURCE_DIR "/tools/make_npa.py"),
                                                    folder.filePath("localities.csv"),
                                                    QStringLiteral("--post"), folder.filePath("post.csv")});
        QVERIFY(converter.waitForFinished(60000));
        QCOMPARE(converter.exitCode() == 0, accepted);
        if (!accepted)
            return;
        const std::optional<PostalCodeDirectory> made =
            PostalCodeDirectory::fromJson(converter.readAllStandardOutput());
        QVERIFY(made);
        QCOMPARE(made->townsForPostalCode(code, country), towns);
        QCOMPARE(made->townsForPostalCode(QStringLiteral("8001"), QStringLiteral("CH")),
                 QStringList{"Zürich"});
        QCOMPARE(made->townsForPostalCode(QStringLiteral("9490"), QStringLiteral("LI")),
                 QStringList{"Vaduz"});
    }

    // The committed resource is what the converter makes of its sources.
    void resourceMatchesItsSource()
    {
        ZV_REQUIRE_SHARED(source, "data/samples/reference/plz/AMTOVZ_CSV_LV95.csv");
        QProcess converter;
        converter.start(QStringLiteral("python3"),
                        {QStringLiteral(ZV_SOURCE_DIR "/tools/make_npa.py"), source, QStringLiteral("--post"),
                         QStringLiteral(ZV_SOURCE_DIR "/tools/data/post_codes.csv")});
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
