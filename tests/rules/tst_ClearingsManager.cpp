/*
 * Runs the bank directory look-ups of ZVNClearingsManager against two sources: a small directory
 * that ClearingsConverter writes from fixture files, and the one shipped with the application. The
 * fixture folder is written on first need and then reused, while each test loads its own manager
 * from it. The later tests cover the way in: a master file and optional current directories are
 * checked, installed as a folder and then preferred over the shipped data. Those tests share the
 * installed path on disk, so the one that fills it has to empty it again before the next one runs.
 */
#include "TestMain.h"
#include "foundation/PathUtilities.h"
#include "rules/ClearingsConverter.h"
#include "rules/ZVNClearingsManager.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <limits>
#include <memory>

namespace {

// An unreadable file gives an empty array instead of a failure, so a missing fixture shows up
// later, as look-ups that find nothing. The path is joined from adjacent literals, which requires
// ZV_TEST_DATA_DIR to be a string literal.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(ZV_TEST_DATA_DIR "/bankmaster/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fixture directory, brought up to date with the fixture's current directory, as the application reads
// it.
std::unique_ptr<ZVNClearingsManager> fixtureManager()
{
    const QString folder = zvtest::isolatedRoot() + QStringLiteral("/fixture-directory");
    // A complete folder from an earlier call is reused, so the conversion is not repeated for
    // every data row. Tests must therefore leave this folder unchanged; the install tests work on
    // other paths.
    if (!ZVNClearingsManager::isCompleteDirectory(folder)) {
        ClearingsConverter converter;
        converter.readMasterFile(fixture(QStringLiteral("master_fixture.txt")));
        // The current directory goes on top of the master file and has to follow it. It is what
        // turns the name of 9000 from "Die Schweizerische Post - Postfinance" into "PostFinance
        // AG", which the look-up tests expect.
        converter.applyCurrentDirectory(fixture(QStringLiteral("current_fixture.json")));
        converter.writeToFolder(folder);
    }
    return std::make_unique<ZVNClearingsManager>(folder);
}

// Gives one string per entry, in the order of the entries and with duplicates kept, so a
// comparison checks count and order together. An entry without the key contributes a null string.
QStringList values(const ClearingEntries& entries, const QString& key)
{
    QStringList list;
    for (const ClearingEntry& entry : entries)
        list.append(entry.value(key));
    return list;
}

} // namespace

// Qt Test runs the slots in the order of their declaration and calls a test once per row of the
// _data slot of the same name. The order matters for the tests near the end, which look at the
// same installed directory.
class TestClearingsManager : public QObject
{
    Q_OBJECT
private slots:
    void normalisesClearingNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<long long>("longLongValue");
        QTest::newRow("leading zeros") << "00762"
                                       << "762" << 762LL;
        // Reading skips leading spaces and stops at the first character that is not a digit, so "
        // 762abc" counts as 762.
        QTest::newRow("spaces and trailing letters") << "  762abc"
                                                     << "762" << 762LL;
        QTest::newRow("no digits") << "EZAG"
                                   << "0" << 0LL;
        // A null text gives the same zero as a text without digits, so callers cannot tell the two
        // apart by the result.
        QTest::newRow("null") << QString() << "0" << 0LL;
        QTest::newRow("sign") << "-5"
                              << "-5" << -5LL;
        // The text form is limited to the range of int: 99999999999 becomes 2147483647. The long
        // long form still holds the full number, so the two functions differ from here on.
        QTest::newRow("beyond int") << "99999999999"
                                    << "2147483647" << 99999999999LL;
        // Twenty digits exceed long long as well, so this value is capped at its maximum instead
        // of wrapping or falling to 0.
        QTest::newRow("beyond long long") << "99999999999999999999"
                                          << "2147483647" << std::numeric_limits<long long>::max();
    }
    void normalisesClearingNumbers()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        QFETCH(long long, longLongValue);
        QCOMPARE(normalizedClearing(text), normalized);
        QCOMPARE(clearingLongLongValue(text), longLongValue);
    }

    void singleValuesFromTheFixture_data()
    {
        // A clearing that is not found answers "?" for the bank name but a null string for every
        // other column. The rows spell out QString() for these, because the test tells null from
        // empty for the BIC.
        QTest::addColumn<QString>("clearing");
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("bankShort");
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("bic");
        // What the fixture says of a bank, whichever of its clearings is asked.
        struct Bank
        {
            const char* name;
            const char* shortName;
            const char* zip;
            const char* city;
            const char* head;
            QString bic;
        };
        // Qt Test stores a const char* in a row as a QString decoded from UTF-8, which is why the
        // plain literals, umlauts included, fit the QString columns.
        const auto row = [](const char* name, const char* clearing, const Bank& bank) {
            QTest::newRow(name) << clearing << bank.name << bank.shortName << bank.zip << bank.city
                                << bank.head << bank.bic;
        };
        // the entry whose place sorts last answers: Zürich after Winterthur
        const Bank zkb{"Zürcher Kantonalbank", "ZKB", "8010", "Zürich", "700", "ZKBKCHZZ80A"};
        const Bank postFinance{"PostFinance AG", "PostFinance AG", "3002", "Bern", "9000", "POFICHBEXXX"};
        row("700", "700", zkb);
        row("00700 normalised", "00700", zkb);
        row("renamed 9000", "9000", postFinance);
        // A QR-IID answers with the values of its bank, the head office included: 30000 reports
        // head 9000, and 30700 below reports 700.
        row("QR-IID 30000", "30000", postFinance);
        row("QR-IID 30700", "30700", zkb);
        // 781 lists a taken-over bank under another head office; only the head office's own lines count
        row("781", "781", {"St. Galler Kantonalbank", "SG KB", "9001", "St. Gallen", "781", "KBSGCH22XXX"});
        row("head office without BIC", "6200",
            {"Caisse d’Epargne de Genève", "CE Genève", "1204", "Genève", "788", QString()});
        QTest::newRow("unknown") << "99999"
                                 << "?" << QString() << QString() << QString() << QString() << QString();
        // 8585 is still the head office stored for 781, as foundForClearingFiltersAndSorts shows,
        // but asked for as a clearing it is as unknown as 99999.
        QTest::newRow("renumbered away")
            << "8585"
            << "?" << QString() << QString() << QString() << QString() << QString();
    }
    void singleValuesFromTheFixture()
    {
        QFETCH(QString, clearing);
        QFETCH(QString, bank);
        QFETCH(QString, bankShort);
        QFETCH(QString, zip);
        QFETCH(QString, city);
        QFETCH(QString, head);
        QFETCH(QString, bic);
        const auto manager = fixtureManager();
        QCOMPARE(manager->bankNameForClearing(clearing), bank);
        QCOMPARE(manager->bankNameShortForClearing(clearing), bankShort);
        QCOMPARE(manager->bankZipForClearing(clearing), zip);
        QCOMPARE(manager->bankCityForClearing(clearing), city);
        QCOMPARE(manager->clearingHeadForClearing(clearing), head);
        QCOMPARE(manager->bicForClearing(clearing), bic);
        // QCOMPARE takes a null and an empty QString as equal, so the difference between "no BIC"
        // and an empty one needs its own check.
        QCOMPARE(manager->bicForClearing(clearing).isNull(), bic.isNull());
    }

    // Pins down which look-ups strip leading zeros. The existence check and the connection
    // interface take the text as it stands, so "00700" gives -1 where "700" gives 6, while both
    // name look-ups find "00762" as 762. A caller holding the five digits of an IBAN has to
    // normalise them before using the first two.
    void lookUpsThatDoNotNormalise()
    {
        const auto manager = fixtureManager();
        QVERIFY(manager->clearingExists(QStringLiteral("762")));
        QVERIFY(!manager->clearingExists(QStringLiteral("00762")));
        QCOMPARE(manager->bankNameShortForClearing(QStringLiteral("00762")), QStringLiteral("Beispielbank"));
        QCOMPARE(manager->connectionInterfaceIdentifierForClearing(QStringLiteral("00700")), -1);
        QCOMPARE(manager->firstSixBankNameForClearing(QStringLiteral("00762")),
                 QStringLiteral("Beispielbank"));
    }

    void foundForClearingFiltersAndSorts()
    {
        const auto manager = fixtureManager();
        // two of the three lines of 700 share a postal code and count once; sorted by place
        const ClearingEntries zkb = manager->foundForClearing(QStringLiteral("700"));
        QCOMPARE(values(zkb, ClearingKeys::city), QStringList({"Winterthur", "Zürich"}));
        // The line of 781 that belongs to another head office is dropped, so both entries left
        // name 781 as their head. They too are sorted by place: Kronbühl comes before St. Gallen.
        const ClearingEntries stGallen = manager->foundForClearing(QStringLiteral("781"));
        QCOMPARE(values(stGallen, ClearingKeys::clearingHead), QStringList({"781", "781"}));
        QCOMPARE(values(stGallen, ClearingKeys::city), QStringList({"Kronbühl", "St. Gallen"}));
        // the directory keeps the head office of the last line, the look-up answers 781 itself
        QCOMPARE(manager->clearingHeadsDatabase().value(QStringLiteral("781")), QStringLiteral("8585"));
    }

    void filteredByZipRules()
    {
        // A null argument leaves its key out of the entry altogether, which is how the cases of an
        // absent clearing, postal code or place are built.
        auto entry = [](const QString& clearing, const QString& zip, const QString& city) {
            ClearingEntry e;
            if (!clearing.isNull())
                e.insert(ClearingKeys::clearing, clearing);
            if (!zip.isNull())
                e.insert(ClearingKeys::zip, zip);
            if (!city.isNull())
                e.insert(ClearingKeys::city, city);
            return e;
        };
        const ClearingEntries input{entry("1", "8000", "Zürich"),     entry("1", QString(), "Aarau"),
                                    entry("1", "8000", "Zürich 2"),   entry("2", "8000", "Basel"),
                                    entry(QString(), "3000", "Bern"), entry(QString(), "3000", "Bern 2"),
                                    entry("3", "4000", QString())};
        // Of the entries with the same clearing and postal code the first one stays, so "Zürich 2"
        // and "Bern 2" fall away. Basel shares 8000 but has another clearing and is kept. Aarau
        // has no postal code and is dropped, whereas an absent clearing is no reason to drop Bern.
        // The four left are sorted by place, the one without a place first.
        const ClearingEntries kept = ZVNClearingsManager::filteredByZip(input);
        QCOMPARE(values(kept, ClearingKeys::city), QStringList({QString(), "Basel", "Bern", "Zürich"}));
    }

    // "found" and "unique" are separate answers: 700 exists but has two places after filtering, so
    // it is found without being unique and its bank details stay null.
    void uniqueClearing_data()
    {
        QTest::addColumn<QString>("clearing");
        QTest::addColumn<bool>("unique");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("bankName");
        QTest::addColumn<QString>("bic");
        QTest::newRow("one entry") << "762" << true << true << "Beispielbank"
                                   << "BSPLCH22XXX";
        QTest::newRow("two places") << "700" << false << true << QString() << QString();
        QTest::newRow("none") << "99999" << false << false << QString() << QString();
    }
    void uniqueClearing()
    {
        QFETCH(QString, clearing);
        QFETCH(bool, unique);
        QFETCH(bool, found);
        QFETCH(QString, bankName);
        QFETCH(QString, bic);
        const auto manager = fixtureManager();
        // Starts as the opposite of the expected value, so a call that does not write the
        // parameter fails the check below.
        bool foundClearing = !found;
        QString name, zip, city, foundBic;
        QCOMPARE(manager->forUniqueClearingGetFoundClearingGetBankNameGetBankZipGetBankCityGetBic(
                     clearing, &foundClearing, &name, &zip, &city, &foundBic),
                 unique);
        QCOMPARE(foundClearing, found);
        QCOMPARE(name, bankName);
        // The null checks show that nothing, not even an empty string, is written for a clearing
        // that is not unique. The comparison of the text alone would let an empty string pass.
        QCOMPARE(name.isNull(), bankName.isNull());
        QCOMPARE(foundBic, bic);
        QCOMPARE(zip.isNull(), !unique);
        // every out-parameter may be absent
        QCOMPARE(manager->forUniqueClearingGetFoundClearingGetBankNameGetBankZipGetBankCityGetBic(
                     clearing, nullptr, nullptr, nullptr, nullptr, nullptr),
                 unique);
    }

    void foundByClearingAndZip()
    {
        const auto manager = fixtureManager();
        // An exact postal code picks its own entry. With an unmatched one, such as 1234, the first
        // entry in order of place answers, here Winterthur.
        QCOMPARE(manager->firstFoundForClearingZip(QStringLiteral("700"), QStringLiteral("8010"))
                     ->value(ClearingKeys::city),
                 QStringLiteral("Zürich"));
        QCOMPARE(manager->firstFoundForClearingZip(QStringLiteral("700"), QStringLiteral("1234"))
                     ->value(ClearingKeys::city),
                 QStringLiteral("Winterthur"));
        // A null postal code gives no entry at all, although 700 exists; the fallback to the first
        // entry needs a postal code to be given. An unknown clearing has nothing to fall back to.
        QVERIFY(!manager->firstFoundForClearingZip(QStringLiteral("700"), QString()));
        QVERIFY(!manager->firstFoundForClearingZip(QStringLiteral("99999"), QStringLiteral("8010")));

        // A match is returned as a reduced entry with just four keys. The whole entry is compared,
        // so any further key, such as the postal account, would make the test fail.
        const ClearingEntries match =
            manager->foundForClearingInIBANZip(QStringLiteral("700"), QStringLiteral("8401"));
        QCOMPARE(match.size(), 1);
        QCOMPARE(match.first(), ClearingEntry({{"zip", "8401"},
                                               {"clearing", "700"},
                                               {"bank", "Zürcher Kantonalbank"},
                                               {"city", "Winterthur"}}));
        // no match: every line of the clearing, unfiltered, in directory order
        const ClearingEntries all =
            manager->foundForClearingInIBANZip(QStringLiteral("700"), QStringLiteral("1234"));
        QCOMPARE(values(all, ClearingKeys::city), QStringList({"Zürich", "Winterthur", "Zürich-Mülligen"}));
    }

    void foundForValueTags()
    {
        const auto manager = fixtureManager();
        int beeps = 0;
        // The handler stands in for the signal given to the user and counts its calls. It has to
        // be set before the searches: one with results leaves the count at 0, the one for "xyzzy"
        // raises it to 1.
        manager->setNoMatchHandler([&beeps] { ++beeps; });
        // The search ignores case and looks through each of the given tags, so PostFinance with
        // 30000 is found by its place Bern although its name does not contain the word. The order
        // of the hits is left open, hence the checks with contains.
        const ClearingEntries bern = manager->foundForValueTags(
            QStringLiteral("bern"), {QStringLiteral("bank"), QStringLiteral("city")});
        QCOMPARE(values(bern, ClearingKeys::clearing).size(), 3);
        QVERIFY(values(bern, ClearingKeys::clearing).contains(QStringLiteral("790")));
        QVERIFY(values(bern, ClearingKeys::clearing).contains(QStringLiteral("30000")));
        QCOMPARE(beeps, 0);
        QVERIFY(manager->foundForValueTags(QStringLiteral("xyzzy"), {QStringLiteral("bank")}).isEmpty());
        QCOMPARE(beeps, 1);
        QCOMPARE(manager->foundForValueTags(QStringLiteral("700"), {QStringLiteral("clearing")}).size(), 2);
        // A null search text finds nothing; it does not match every entry.
        QVERIFY(manager->foundForValueTags(QString(), {QStringLiteral("bank")}).isEmpty());
    }

    // A given clearing decides alone: 00700 finds its three lines even with the foreign account
    // 90-219-8 beside it. With an empty or null clearing the account is searched, and 80-151-4
    // belongs to 700 and 30700 alike, which makes four lines. Nine digits find them with coding
    // line type 3, but not with type 2, where they are not converted into the stored form.
    void banksByClearingOrPostalAccount_data()
    {
        QTest::addColumn<QString>("clearing");
        QTest::addColumn<QString>("postAccount");
        QTest::addColumn<int>("codingLineType");
        QTest::addColumn<QStringList>("clearings");
        QTest::newRow("clearing with leading zeros decides alone")
            << "00700"
            << "90-219-8" << 0 << QStringList({"700", "700", "700"});
        QTest::newRow("postal account as stored")
            << ""
            << "80-151-4" << 0 << QStringList({"700", "700", "700", "30700"});
        QTest::newRow("nine digits of a coding line")
            << QString() << "800001514" << 3 << QStringList({"700", "700", "700", "30700"});
        QTest::newRow("nine digits outside coding lines") << QString() << "800001514" << 2 << QStringList();
        QTest::newRow("nothing given") << ""
                                       << "" << 3 << QStringList();
        QTest::newRow("absent") << QString() << QString() << 3 << QStringList();
    }
    void banksByClearingOrPostalAccount()
    {
        QFETCH(QString, clearing);
        QFETCH(QString, postAccount);
        QFETCH(int, codingLineType);
        QFETCH(QStringList, clearings);
        const ClearingEntries banks = fixtureManager()->banksWithClearingPostAccountCodingLineType(
            clearing, postAccount, codingLineType);
        // Both lists are sorted because the order of the banks is not part of what is checked.
        // Repeated clearings stay in, so the number of lines counts.
        QStringList found = values(banks, ClearingKeys::clearing);
        found.sort();
        clearings.sort();
        QCOMPARE(found, clearings);
        // Each row that finds banks leads to the same account, so one expected value serves them
        // all. The rows without a result skip the loop.
        for (const ClearingEntry& bank : banks)
            QCOMPARE(bank.value(ClearingKeys::postAccount), QStringLiteral("80-151-4"));
    }

    // Nine digits are split into two, six and one, and the zeros in front of the middle part are
    // dropped: 80, 000151 and 4 become 80-151-4. Types 3 and 8 are converted, 2 and 9 are not, and
    // a text that is too short is returned as it came.
    void postAccountAsFormattedInDB_data()
    {
        QTest::addColumn<QString>("postAccount");
        QTest::addColumn<int>("codingLineType");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("type 3") << "800001514" << 3 << "80-151-4";
        QTest::newRow("type 8") << "800001514" << 8 << "80-151-4";
        QTest::newRow("type 2 unchanged") << "800001514" << 2 << "800001514";
        QTest::newRow("type 9 unchanged") << "800001514" << 9 << "800001514";
        QTest::newRow("short unchanged") << "8015" << 3 << "8015";
    }
    void postAccountAsFormattedInDB()
    {
        QFETCH(QString, postAccount);
        QFETCH(int, codingLineType);
        QFETCH(QString, formatted);
        QCOMPARE(
            ZVNClearingsManager::postAccountAsFormattedInDBWithCodingLineType(postAccount, codingLineType),
            formatted);
    }

    // The five digits after the country code and the check digits are the clearing: "0076 2" in
    // the first row gives 762, and 30700 in the QR-IBAN leads to the same bank as 00700. For 6180
    // the two answers differ, CE Broye as the bank's own short name and BCF for the folder. An
    // unknown bank gives null here, not the "?" of bankNameForClearing.
    void banksOfIBANs_data()
    {
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("bankShort");
        QTest::addColumn<QString>("bankCode");
        QTest::newRow("grouped, lower case") << "ch93 0076 2011 6238 5295 7"
                                             << "Beispielbank" << QString();
        QTest::newRow("cantonal bank") << "CH5600700110000012345"
                                       << "ZKB"
                                       << "ZKB";
        QTest::newRow("QR-IBAN") << "CH4430700110000012345"
                                 << "ZKB"
                                 << "ZKB";
        QTest::newRow("branch under another head") << "CH5606180000000012345"
                                                   << "CE Broye"
                                                   << "BCF";
        QTest::newRow("unknown bank") << "CH5699999000000012345" << QString() << QString();
        QTest::newRow("too short") << "CH56" << QString() << QString();
        QTest::newRow("null") << QString() << QString() << QString();
    }
    void banksOfIBANs()
    {
        QFETCH(QString, iban);
        QFETCH(QString, bankShort);
        QFETCH(QString, bankCode);
        const auto manager = fixtureManager();
        // This look-up takes the IBAN as typed, with spaces and in lower case, unlike the one for
        // the folder name further down.
        QCOMPARE(manager->bankNameShortInIBAN(iban), bankShort);
        QCOMPARE(manager->bankNameShortInIBAN(iban).isNull(), bankShort.isNull());
        // the folder name needs the upper-case form without spaces
        const QString compact = iban.isNull() ? QString() : QString(iban).remove(QLatin1Char(' ')).toUpper();
        QCOMPARE(manager->bankNameShortForIbanAsDirectory(compact), bankCode);
    }

    // The group alone does not decide: 6180 and 6200 are both in group 06, yet their heads 768 and
    // 788 lead to 5 and 0. The value 0 is returned for a bank the directory holds, -1 for a
    // clearing it does not hold, so the two must not be mixed up.
    void connectionInterfaceOfClearing_data()
    {
        QTest::addColumn<QString>("clearing");
        QTest::addColumn<int>("identifier");
        QTest::newRow("group 09") << "9000" << 3;
        QTest::newRow("cantonal bank by head") << "700" << 6;
        QTest::newRow("group 06 under head 768") << "6180" << 5;
        QTest::newRow("group 06 under head 788") << "6200" << 0;
        QTest::newRow("781 whatever its lines") << "781" << 14;
        QTest::newRow("QR-IID by its head office") << "30700" << 6;
        QTest::newRow("unknown") << "99999" << -1;
        QTest::newRow("null") << QString() << -1;
    }
    void connectionInterfaceOfClearing()
    {
        QFETCH(QString, clearing);
        QFETCH(int, identifier);
        QCOMPARE(fixtureManager()->connectionInterfaceIdentifierForClearing(clearing), identifier);
        // Without any entries even 9000 and 781 give -1, which shows that the rules apply only
        // once the clearing is found in the directory.
        const ZVNClearingsManager empty(ClearingEntries{}, {}, {});
        QCOMPARE(empty.connectionInterfaceIdentifierForClearing(clearing), -1);
    }

    void logoNames()
    {
        QCOMPARE(ZVNClearingsManager::logoNameForClearing(QStringLiteral("00762")),
                 QStringLiteral("bankLogo-762"));
        const auto manager = fixtureManager();
        // The shared name is built from the head office, so 30700 uses the logo of 700. An unknown
        // clearing has no head office and ends up at 0, the value normalizedClearing gives for a
        // null text.
        QCOMPARE(manager->sharedLogoNameForClearing(QStringLiteral("30700")), QStringLiteral("bankLogo-700"));
        QCOMPARE(manager->sharedLogoNameForClearing(QStringLiteral("99999")), QStringLiteral("bankLogo-0"));
    }

    void missingListsFindNothing()
    {
        // A folder that does not exist gives an empty manager that can still be asked. Its
        // look-ups answer just as they do for an unknown clearing.
        const ZVNClearingsManager manager(zvtest::isolatedRoot() + QStringLiteral("/no-such-folder"));
        QVERIFY(manager.allClearingsInfos().isEmpty());
        QCOMPARE(manager.bankNameForClearing(QStringLiteral("700")), QStringLiteral("?"));
        QVERIFY(manager.bicForClearing(QStringLiteral("700")).isNull());
        QVERIFY(manager.foundForClearing(QStringLiteral("700")).isEmpty());
    }

    // The directory shipped with the application.
    void shippedDirectory_data()
    {
        QTest::addColumn<QString>("clearing");
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("bic");
        QTest::addColumn<int>("identifier");
        const auto row = [](const char* name, const char* clearing, const char* bank, const char* bic,
                            int identifier) { QTest::newRow(name) << clearing << bank << bic << identifier; };
        const char* const postFinance = "PostFinance AG";
        const char* const zkb = "Zürcher Kantonalbank";
        row("PostFinance", "9000", postFinance, "POFICHBEXXX", 3);
        row("PostFinance QR-IID", "30000", postFinance, "POFICHBEXXX", 3);
        row("Zürcher Kantonalbank", "700", zkb, "ZKBKCHZZ80A", 6);
        // Name and BIC are found because those look-ups normalise the number. The identifier
        // look-up does not, so the same text gives -1 where 700 gives 6.
        row("ZKB as in an IBAN", "00700", zkb, "ZKBKCHZZ80A", -1);
        row("ZKB QR-IID", "30700", zkb, "ZKBKCHZZ80A", 6);
        row("QR-IID of a merged bank", "31000", "UBS Switzerland AG (formerly Credit Suisse)", "CRESCHZZ80A",
            2);
        row("St. Galler Kantonalbank", "781", "St. Galler Kantonalbank AG", "KBSGCH22XXX", 14);
        row("Raiffeisen", "80000", "Raiffeisen Schweiz", "RAIFCH22XXX", 4);
        row("Liechtenstein", "8800", "Liechtensteinische Landesbank Aktiengesellschaft", "LILALI2XXXX", 0);
        QTest::newRow("unknown") << "99"
                                 << "?" << QString() << -1;
    }
    void shippedDirectory()
    {
        QFETCH(QString, clearing);
        QFETCH(QString, bank);
        QFETCH(QString, bic);
        QFETCH(int, identifier);
        ZVNClearingsManager& shared = ZVNClearingsManager::sharedClearingsManager();
        // Each call must hand out the same object, so a reference kept by one caller sees the same
        // directory as the others.
        QCOMPARE(&shared, &ZVNClearingsManager::sharedClearingsManager());
        // ":" is the root of Qt's resource system, so these rows read the data built into the
        // program and not a folder on disk.
        QCOMPARE(shared.sourceFolder(), QStringLiteral(":"));
        // A lower bound instead of an exact count, so that the test still holds when entries are
        // added to the shipped data.
        QVERIFY(shared.allClearingsInfos().size() > 3000);
        QCOMPARE(shared.bankNameForClearing(clearing), bank);
        QCOMPARE(shared.bicForClearing(clearing), bic);
        QCOMPARE(shared.connectionInterfaceIdentifierForClearing(clearing), identifier);
    }

    void shippedPostalAccountsAndHeads()
    {
        const ZVNClearingsManager& shared = ZVNClearingsManager::sharedClearingsManager();
        QCOMPARE(shared.foundForClearing(QStringLiteral("700")).first().value(ClearingKeys::postAccount),
                 QStringLiteral("80-151-4"));
        // The same rules as in the fixture hold for the shipped data: a QR-IID leads to its bank's
        // head office, and 781 is its own.
        QCOMPARE(shared.clearingHeadForClearing(QStringLiteral("30000")), QStringLiteral("9000"));
        QCOMPARE(shared.clearingHeadForClearing(QStringLiteral("781")), QStringLiteral("781"));
        QCOMPARE(shared.bicsDatabase().value(QStringLiteral("9000")).value(ClearingKeys::bic),
                 QStringLiteral("POFICHBEXXX"));
    }

    // The rebuild installs a complete directory or leaves the one in use untouched.
    void installReplacesTheDirectoryWhole()
    {
        const QString target = zvtest::isolatedRoot() + QStringLiteral("/installed/BankDirectory");
        QDir().mkpath(target);
        // The marker turns the target into a folder that is in use but not a complete directory.
        // Its survival shows that a refused install touched nothing; its disappearance later shows
        // that the folder was replaced and not merged into.
        QFile marker(target + QStringLiteral("/old-marker"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();

        const QByteArray master = fixture(QStringLiteral("master_fixture.txt"));
        QString error;
        // cut off inside a line, or too few entries: nothing changes
        QVERIFY(!ZVNClearingsManager::installDirectoryFromMasterFile(master.left(master.size() - 10), {},
                                                                     target, 1, &error));
        // The minimum of one entry was no obstacle in the call above, so the refusal must come
        // from the broken last line, and the message has to say so.
        QVERIFY(error.contains(QStringLiteral("incomplete")));
        // The file is whole this time, but the fixture holds fewer than the 1000 entries asked
        // for.
        QVERIFY(!ZVNClearingsManager::installDirectoryFromMasterFile(master, {}, target, 1000, &error));
        // A current directory that is not valid JSON stops the whole install, even though the
        // master file alone would have been accepted.
        QVERIFY(!ZVNClearingsManager::installDirectoryFromMasterFile(master, {QByteArray("{")}, target, 1,
                                                                     &error));
        QVERIFY(QFileInfo::exists(marker.fileName()));
        QVERIFY(!ZVNClearingsManager::isCompleteDirectory(target));

        // Imitates what an interrupted install leaves beside the target. The next successful
        // install has to clear it away, which the listing of the parent folder checks at the end.
        QVERIFY(QDir().mkpath(target + QStringLiteral(".new-left-by-a-crash")));
        QVERIFY2(ZVNClearingsManager::installDirectoryFromMasterFile(
                     master, {fixture(QStringLiteral("current_fixture.json"))}, target, 5, &error),
                 qPrintable(error));
        QVERIFY(!QFileInfo::exists(marker.fileName()));
        QVERIFY(ZVNClearingsManager::isCompleteDirectory(target));
        const ZVNClearingsManager installed(target);
        // This name comes from the current directory, not from the master file, so it proves that
        // both inputs reached the installed folder.
        QCOMPARE(installed.bankNameForClearing(QStringLiteral("30000")), QStringLiteral("PostFinance AG"));
        // no temporary folders are left beside it
        QCOMPARE(QDir(target + QStringLiteral("/..")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral("BankDirectory")}));
    }

    void installIntoAFolderNotYetThere()
    {
        // Neither the target nor its parent exists yet, so the install has to create the whole
        // path. A parent of its own also keeps this folder out of the listing in the test above.
        const QString target = zvtest::isolatedRoot() + QStringLiteral("/first-install/BankDirectory");
        QString error;
        QVERIFY2(ZVNClearingsManager::installDirectoryFromMasterFile(
                     fixture(QStringLiteral("master_fixture.txt")), {}, target, 5, &error),
                 qPrintable(error));
        const ZVNClearingsManager installed(target);
        QVERIFY(installed.isComplete());
        // No current directory is passed, so 9000 keeps the name from the master file. The list
        // may be empty; it only adds to the master data.
        QCOMPARE(installed.bankNameForClearing(QStringLiteral("9000")),
                 QStringLiteral("Die Schweizerische Post - Postfinance"));
    }

    void rebuiltDirectoryIsPreferredWhenComplete()
    {
        const QString installedPath = ZVNClearingsManager::installedDirectoryPath();
        // Nothing is installed at this point, so the shipped directory answers. This fails if an
        // earlier test has left a rebuilt one at the installed path.
        QCOMPARE(ZVNClearingsManager::loadPreferredDirectory()->sourceFolder(), QStringLiteral(":"));
        QString error;
        QVERIFY2(ZVNClearingsManager::installDirectoryFromMasterFile(
                     fixture(QStringLiteral("master_fixture.txt")), {}, installedPath, 5, &error),
                 qPrintable(error));
        QCOMPARE(ZVNClearingsManager::loadPreferredDirectory()->sourceFolder(), installedPath);
        // a damaged list sends the application back to the shipped directory as a whole
        QFile bics(installedPath + QStringLiteral("/Bics.plist"));
        QVERIFY(bics.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bics.write("not a property list");
        bics.close();
        QCOMPARE(ZVNClearingsManager::loadPreferredDirectory()->sourceFolder(), QStringLiteral(":"));
        // The next test expects no installed directory, so the damaged one must not stay behind.
        QVERIFY(QDir(installedPath).removeRecursively());
    }

    void rebuildFromAFileNeedsAWholeMasterFile()
    {
        QString error;
        QVERIFY(!ZVNClearingsManager::updateClearingsAndBicsFromFile(
            zvtest::isolatedRoot() + QStringLiteral("/no-master-file"), &error));
        QVERIFY(error.contains(QStringLiteral("cannot read")));
        // a file of a few lines is taken for a cut-off download
        QVERIFY(!ZVNClearingsManager::updateClearingsAndBicsFromFile(
            QStringLiteral(ZV_TEST_DATA_DIR "/bankmaster/master_fixture.txt"), &error));
        // The same file passes installDirectoryFromMasterFile with a minimum of 5. This entry
        // point sets its own, higher minimum, and the message names the low count as the reason.
        QVERIFY2(error.contains(QStringLiteral("fewer")), qPrintable(error));
        // Both refusals must leave the installed path as it was, which here means not there at
        // all.
        QVERIFY(!QFileInfo::exists(ZVNClearingsManager::installedDirectoryPath()));
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output has to be included here,
// after the class, for its slots to be known to Qt Test.
ZV_TEST_CLASS(TestClearingsManager)
#include "tst_ClearingsManager.moc"
