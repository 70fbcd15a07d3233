// Per-binder preferences: the defaults of a new binder, the getters that resolve an unset value, the keyed
// archive with every field, and files of earlier editions that lack keys.
#include "BinderTestSupport.h"
#include "FreshPreferencesFake.h"
#include "TestMain.h"
#include "binder/ZVNDocPrefs.h"
#include "foundation/AppPreferencesProvider.h"

#include <QScopeGuard>
#include <QTest>

namespace {

// Lets a test decide what the application-wide preferences answer for the accounting application;
// the rest comes from the fake base class. The getter reads the field on each call, so a test can
// change the answer while the object is installed.
class AccountingChoice : public FreshPreferencesFake
{
public:
    QString app;
    QString accountingApp() const override { return app; }
};

// Archives the preferences and decodes the bytes into a separate object. Returns null after
// logging the decoder's error, so callers check the result before using it. The optional out
// parameter receives the raw bytes, for tests that need to see which keys were written.
std::shared_ptr<ZVNDocPrefs> roundTrip(const ZVNDocPrefs& prefs, QByteArray* archive = nullptr)
{
    // The archiver wants a shared pointer, but the object belongs to the caller and may live on
    // the stack. The empty deleter keeps this handle from destroying it; the handle must therefore
    // not outlive the call.
    const std::shared_ptr<const ZVNDocPrefs> handle(&prefs, [](const ZVNDocPrefs*) {});
    const QByteArray data =
        KeyedArchiver::archivedDataWithRootObject(ArchiveValue(std::const_pointer_cast<ZVNDocPrefs>(handle)));
    // Handed out before decoding, so the caller has the bytes even if reading them back fails.
    if (archive)
        *archive = data;
    QString error;
    auto read =
        KeyedUnarchiver::unarchivedObjectOfClass<ZVNDocPrefs>(ZVNData::secureCodingClasses(), data, &error);
    if (!read)
        qWarning() << error;
    return read;
}

// Builds an archive whose root is a ZVNDocPrefs holding just the keys the callback encodes, then
// decodes it. This is how the tests produce files with missing, unknown or out-of-range entries.
// Returns null after logging when decoding fails.
std::shared_ptr<ZVNDocPrefs> readLegacy(std::function<void(KeyedArchiver&)> write)
{
    QString error;
    auto prefs = KeyedUnarchiver::unarchivedObjectOfClass<ZVNDocPrefs>(
        ZVNData::secureCodingClasses(),
        bindertest::archiveOf(QStringLiteral("ZVNDocPrefs"), std::move(write)), &error);
    if (!prefs)
        qWarning() << error;
    return prefs;
}

} // namespace

// Qt Test runs each private slot as a test of its own, except that a slot ending in _data supplies
// the rows for the slot of the same name.
class TestZVNDocPrefs : public QObject
{
    Q_OBJECT

private slots:
    void newBinderDefaults()
    {
        ZVNDocPrefs prefs;
        QCOMPARE(prefs.currentCurrency(), QStringLiteral("all"));
        QCOMPARE(prefs.currentYear(), QStringLiteral("all"));
        QCOMPARE(prefs.currentQuarter(), QStringLiteral("all"));
        QCOMPARE(prefs.currentAccount(), QStringLiteral("all"));
        QCOMPARE(prefs.markedDisplayModeInPreferences(), 1);
        QCOMPARE(prefs.tagForWantedGraph(), 0);
        QCOMPARE(prefs.tagForWantedPrintOption(), 0);
        QCOMPARE(prefs.pfExpressMode(), 0);
        QVERIFY(!prefs.wantsAccessKey() && !prefs.wantsBcnNetkey() && !prefs.wantsPfMobileID() &&
                !prefs.wantsPFAuthentificationApp());
        QVERIFY(!prefs.pfFileAdviceB() && !prefs.pfPaymentsAdviceB() && !prefs.pfFileOrPaymentsAdvice());
        // isNull() is stricter than isEmpty(): an empty but non-null string would fail here, so
        // this pins "never set" rather than "blank".
        QVERIFY(prefs.lastDebitedMyAccount().isNull());
        QVERIFY(prefs.chosenCSToken().isNull());
        QVERIFY(!prefs.archiveDrawerState());
        // The container must exist and be empty. The pointer is tested first, so a missing
        // dictionary fails the check instead of being dereferenced.
        QVERIFY(prefs.ezagOrderNumbers().toDictionary() &&
                prefs.ezagOrderNumbers().toDictionary()->entries.empty());
        QVERIFY(prefs.zkbInfos().toSet() && prefs.zkbInfos().elements().empty());
    }

    void accountingAppIsResolvedOnceAndKept_data()
    {
        QTest::addColumn<QString>("application");
        QTest::addColumn<QString>("expected");
        QTest::newRow("application has a choice") << QStringLiteral("Ledger") << QStringLiteral("Ledger");
        // A null string and an empty one are different QString states; this row and the next show
        // that both count as no choice and give "Standard".
        QTest::newRow("application has none") << QString() << QStringLiteral("Standard");
        QTest::newRow("application's choice is empty") << QStringLiteral("") << QStringLiteral("Standard");
    }
    void accountingAppIsResolvedOnceAndKept()
    {
        QFETCH(QString, application);
        QFETCH(QString, expected);
        AccountingChoice choice;
        choice.app = application;
        AppPreferencesProvider::install(&choice);
        // A failing QCOMPARE returns from the function at once. The guard still uninstalls the
        // fake then, and because it is declared after the fake it runs before the fake is
        // destroyed, so the provider is not left with a dangling pointer.
        const auto uninstall = qScopeGuard([] { AppPreferencesProvider::install(nullptr); });
        ZVNDocPrefs prefs;
        QCOMPARE(prefs.accountingApp(), expected);
        // The first call above has already fixed the name. In the "Ledger" row the application now
        // answers "Other", yet the binder still says "Ledger".
        choice.app = QStringLiteral("Other");
        QCOMPARE(prefs.accountingApp(), expected); // the binder keeps its name
        // Removed before the round trip, so the name read back cannot come from the fake.
        AppPreferencesProvider::install(nullptr);
        QByteArray archive;
        const auto read = roundTrip(prefs, &archive);
        QVERIFY(read);
        QCOMPARE(read->accountingApp(), expected);
        // Looks at the stored bytes as well, since the getter alone could not show whether
        // "Standard" was written or merely resolved again after reading.
        QCOMPARE(
            bindertest::referenced(archive, bindertest::rootObject(archive), u"accountingApp").toString(),
            expected);
    }

    // The values differ from what a missing key would give: display mode 2, for instance, is
    // neither the new binder's 1 nor the 0 of an absent key. The four numbers also differ from
    // each other, so mixed-up keys would show. The two carried collections have their own test
    // below.
    void everyFieldSurvivesTheArchive()
    {
        ZVNDocPrefs prefs;
        prefs.setCurrentCurrency(QStringLiteral("EUR"));
        prefs.setCurrentYear(QStringLiteral("2024"));
        prefs.setCurrentQuarter(QStringLiteral("Q3"));
        prefs.setCurrentAccount(QStringLiteral("CH9300762011623852957"));
        prefs.setAccountingApp(QStringLiteral("Ledger"));
        prefs.setLastDebitedMyAccount(QStringLiteral("Main"));
        prefs.setChosenCSToken(QStringLiteral("token-2"));
        prefs.setArchiveDrawerState(QVariantMap{{QStringLiteral("open"), true}});
        prefs.setTagForWantedGraph(5);
        prefs.setTagForWantedPrintOption(3);
        prefs.setMarkedDisplayModeInPreferences(2);
        prefs.setPfExpressMode(7);
        prefs.setPfFileAdviceB(true);
        prefs.setPfPaymentsAdviceB(true);
        prefs.setPfFileOrPaymentsAdvice(true);
        prefs.setWantsAccessKey(true);
        prefs.setWantsBcnNetkey(true);
        prefs.setWantsPfMobileID(true);
        prefs.setWantsPFAuthentificationApp(true);
        const auto read = roundTrip(prefs);
        QVERIFY(read);
        QCOMPARE(read->currentCurrency(), QStringLiteral("EUR"));
        QCOMPARE(read->currentYear(), QStringLiteral("2024"));
        QCOMPARE(read->currentQuarter(), QStringLiteral("Q3"));
        QCOMPARE(read->currentAccount(), QStringLiteral("CH9300762011623852957"));
        QCOMPARE(read->accountingApp(), QStringLiteral("Ledger"));
        QCOMPARE(read->lastDebitedMyAccount(), QStringLiteral("Main"));
        QCOMPARE(read->chosenCSToken(), QStringLiteral("token-2"));
        // The expected map is wrapped because QCOMPARE needs both sides to have the same type; an
        // empty optional would not match.
        QCOMPARE(read->archiveDrawerState(),
                 std::optional<QVariantMap>(QVariantMap{{QStringLiteral("open"), true}}));
        QCOMPARE(read->tagForWantedGraph(), 5);
        QCOMPARE(read->tagForWantedPrintOption(), 3);
        QCOMPARE(read->markedDisplayModeInPreferences(), 2);
        QCOMPARE(read->pfExpressMode(), 7);
        QVERIFY(read->pfFileAdviceB() && read->pfPaymentsAdviceB() && read->pfFileOrPaymentsAdvice());
        QVERIFY(read->wantsAccessKey() && read->wantsBcnNetkey() && read->wantsPfMobileID() &&
                read->wantsPFAuthentificationApp());
    }

    // Values no operation reads are carried through a read and a write as they were stored.
    void carriedValuesComeBackUnchanged()
    {
        const auto prefs = readLegacy([](KeyedArchiver& coder) {
            auto orders = ArchiveDictionary::make(true);
            orders->insert(ArchiveValue("20240307"), ArchiveValue(12));
            coder.encodeObjectForKey(ArchiveValue(orders), "ezagOrderNumbers");
            coder.encodeObjectForKey(ArchiveValue(ArchiveSet::make({ArchiveValue("zkb-1")}, true)),
                                     "zkbInfos");
        });
        QVERIFY(prefs);
        const auto again = roundTrip(*prefs);
        QVERIFY(again);
        // Compares by content, as the second read builds new objects. The literal checks that
        // follow are needed too: two equally empty collections would also compare equal.
        QVERIFY(ArchiveValue::deepEquals(again->ezagOrderNumbers(), prefs->ezagOrderNumbers()));
        QCOMPARE(again->ezagOrderNumbers().toDictionary()->value(ArchiveValue("20240307")).toInt64(), 12);
        QCOMPARE(again->zkbInfos().elements().size(), size_t(1));
        QCOMPARE(again->zkbInfos().elements().front().toString(), QStringLiteral("zkb-1"));
    }

    // An older file: absent texts read as "all" for the view choices, absent numbers as 0 (the display mode
    // too, unlike a new binder), and a key no longer used is ignored.
    void olderFileWithoutKeys()
    {
        const auto prefs = readLegacy([](KeyedArchiver& coder) {
            coder.encodeStringForKey(QStringLiteral("CHF"), "currentCurrency");
            coder.encodeIntForKey(4, "typeInEDocuments");
        });
        QVERIFY(prefs);
        QCOMPARE(prefs->currentCurrency(), QStringLiteral("CHF"));
        QCOMPARE(prefs->currentYear(), QStringLiteral("all"));
        QCOMPARE(prefs->currentQuarter(), QStringLiteral("all"));
        // The account is the exception among the view choices: it stays null here, although a new
        // binder starts with "all".
        QVERIFY(prefs->currentAccount().isNull());
        QCOMPARE(prefs->markedDisplayModeInPreferences(), 0);
        QVERIFY(!prefs->wantsAccessKey());
        QVERIFY(prefs->zkbInfos().toSet() && prefs->zkbInfos().elements().empty());
        QVERIFY(prefs->ezagOrderNumbers().toDictionary());
    }

    // Unset texts are not written; a getter that resolved "all" writes it from then on.
    void unsetTextsAreNotWritten()
    {
        const auto prefs = readLegacy([](KeyedArchiver&) {});
        QVERIFY(prefs);
        QByteArray archive;
        // Only the bytes matter here, so the returned object is dropped. This must happen before
        // currentYear() is called, because that getter stores "all" in the object.
        roundTrip(*prefs, &archive);
        PlistValue root = bindertest::rootObject(archive);
        QVERIFY(!root.contains(u"currentYear"));
        QVERIFY(!root.contains(u"accountingApp"));
        QVERIFY(!root.contains(u"lastDebitedMyAccount"));
        // Numbers, unlike texts, are written even when the file that was read had no such key.
        QVERIFY(root.contains(u"markedDisplayModeInPreferences"));
        // This call is a step of the test as well as a check: it changes the object, so the second
        // archive contains the key that the first one lacked.
        QCOMPARE(prefs->currentYear(), QStringLiteral("all"));
        roundTrip(*prefs, &archive);
        root = bindertest::rootObject(archive);
        QCOMPARE(bindertest::referenced(archive, root, u"currentYear").toString(), QStringLiteral("all"));
    }

    // A display mode beyond the 32-bit range spoils only that choice, not the binder.
    void outOfRangeDisplayModeReadsZero()
    {
        const auto prefs = readLegacy([](KeyedArchiver& coder) {
            // 2 to the power of 40 is 1099511627776, far above the 32-bit maximum of 2147483647.
            // The cast comes before the shift because shifting a 32-bit int by 40 is undefined.
            coder.encodeInt64ForKey(qint64(1) << 40, "markedDisplayModeInPreferences");
            // A second, valid key shows that the other fields are still decoded.
            coder.encodeBoolForKey(true, "wantsBcnNetkey");
        });
        QVERIFY(prefs);
        QCOMPARE(prefs->markedDisplayModeInPreferences(), 0);
        QVERIFY(prefs->wantsBcnNetkey());
    }
};

ZV_TEST_CLASS(TestZVNDocPrefs)
#include "tst_ZVNDocPrefs.moc"
