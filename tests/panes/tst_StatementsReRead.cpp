// "Read Again" of one own account on small Downloads trees made here: the files are read on the thread pool
// and swapped into the store in one step, replacing the account's stale entries without doubling any and
// leaving other accounts alone; the worker keeps exactly what the store's own re-read keeps where camt.053
// and MT940 overlap; a file that gives nothing keeps its entries; a cancelled run, an account without files
// and one whose files all fail change nothing. A child process killed at several moments of a re-read
// leaves a saved store that holds the account's old entries or its new ones, never a mix or none.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/PathUtilities.h"
#include "model/MyAccount.h"
#include "panes/ZVNReparseBankEntries.h"
#include "rules/AccountRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <optional>
#include <signal.h>
#include <sys/types.h>

namespace {

// The account the re-reads below run on, written without spaces. The same text serves as folder
// name, as IBAN inside the statement files and as the key the registry returns, so the three agree
// without any conversion.
const QString rereadIban = QStringLiteral("CH9300762011623852957");
const QString rereadOtherIban = QStringLiteral("CH5604835012345678009");
const QString rereadBank = QStringLiteral("BCGE");

// Answers the account lookups for the tests without a database of accounts: the two IBANs above
// are known, any other text gives an empty result.
class ReReadRegistry : public DatabaseServicesProvider
{
public:
    static QString ibanOf(const QString& account)
    {
        // The spaces are removed from a copy, so "CH93 0076 2011 6238 5295 7" and the compact form
        // both give the compact one. Being static, the method also serves ReReadRules, which has
        // no registry at hand.
        const QString compact = QString(account).remove(QLatin1Char(' '));
        return compact == rereadIban || compact == rereadOtherIban ? compact : QString();
    }
    QString myIBANForAccountInCurrentBinder(const QString& account) const override { return ibanOf(account); }
    QString myIBANForAccountWithAnyRepresentation(const QString& account, const QString&) const override
    {
        return ibanOf(account);
    }
    QStringList myAccountsForBankConnectionForAnyRepresentation(const QString& account) const override
    {
        const QString iban = ibanOf(account);
        // An unknown account gives an empty list, not a list holding one empty text, which a
        // caller would take for an account.
        return iban.isEmpty() ? QStringList() : QStringList{iban};
    }
};

// Passes the bank rules on to the free functions of rules/AccountRules.h. The leading :: is needed
// there: without it the name would find the member itself and the call would never end.
class ReReadRules : public AccountRulesProvider
{
public:
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
    QString bankShortForIBAN(const QString& iban) const override
    {
        // Any valid Swiss IBAN belongs to the one test bank, so both test accounts lie under the
        // same bank folder and differ by their account folder alone.
        return ::isSwissIBAN(iban) ? rereadBank : QString();
    }
    // The postal bank's folders are named by the account's IBAN (the test's account stands for one).
    QString ibanForPostalAccount(const QString& account) const override
    {
        // The test accounts come back as they were passed, since they are IBANs already; other
        // texts go through the real conversion.
        return ReReadRegistry::ibanOf(account).isEmpty() ? ::ibanForPostalAccount(account) : account;
    }
};

// Gives downloads/bank/IBAN, by default for the account that is re-read. The postal bank tests
// build their own path, as this one has rereadBank fixed in it.
QString rereadFolder(const QString& iban = rereadIban)
{
    return downloadsFolderPath() + QLatin1Char('/') + rereadBank + QLatin1Char('/') + iban;
}

// Creates the missing folders and writes the file, cutting off what it held before, so the same
// call makes a file and later changes it. A failed write returns -1, which never equals the
// content's size. The file is closed when the function returns, so its content is on hand for the
// next reader.
bool rereadWrite(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(content) == content.size();
}

// An MT940 statement of the account with one booking per (day "yyMMdd", amount "5,00").
QByteArray rereadMT940(const QString& iban, const QList<std::pair<QByteArray, QByteArray>>& bookings)
{
    // The booking day follows the value day without its year: day "240210" and amount "10,00" give
    // ":61:2402100210C10,00NTRFNONREF". Header and balances stay the same for any bookings; only
    // the account and the lines vary.
    QByteArray lines;
    for (const auto& [day, amount] : bookings)
        lines += ":61:" + day + day.mid(2) + "C" + amount + "NTRFNONREF\n:86:Zahlung " + day + " " + amount + "\n";
    return ":20:STARTUMS\n:25:" + iban.toLatin1() + "\n:28C:1/1\n:60F:C240101CHF100,00\n" + lines +
           ":62F:C240331CHF100,00\n";
}

// A statement of the postal bank's XML for the account, with one credit of that day ("yyyyMMdd").
QByteArray rereadPostalStatement(const QByteArray& day, const QByteArray& amount)
{
    // The one day is used for the statement, the booking and the value date alike. The amount is
    // written with a point ("10.00"), not with the comma of MT940, and the account is the main
    // test IBAN whatever folder the file goes to.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<IC xmlns:PF=\"http://www.post.ch/xml\"><KONAUS>"
           "<DTM><C507><D_2005 Value=\"202\"/><D_2380>" + day + "</D_2380></C507></DTM>"
           "<SG2><FII><C078><D_3194>30-1234-5</D_3194><D_3192>" + rereadIban.toLatin1() +
           "</D_3192><D_6345 Value=\"CHF\"/></C078></FII></SG2>"
           "<SG4><LIN><PF:D_0805 Value=\"LNE\"/></LIN><SG5><MOA><C516><D_5025 Value=\"15\"/><D_5004>" + amount +
           "</D_5004></C516><PF:D_5003>+</PF:D_5003></MOA><DTM><C507><D_2005 Value=\"202\"/><D_2380>" + day +
           "</D_2380></C507></DTM></SG5><SG6><DTM><C507><D_2005 Value=\"209\"/><D_2380>" + day +
           "</D_2380></C507></DTM><MOA><C516><D_5025 Value=\"210\"/><D_5004>" + amount +
           "</D_5004></C516><PF:D_5003>+</PF:D_5003></MOA><FTX><D_4451 Value=\"AAI\"/><C108><D_4440>Credit " +
           day + "</D_4440></C108></FTX></SG6></SG4></KONAUS></IC>\n";
}

// A camt.053 statement of the main test account with one booked credit per (day "yyyy-MM-dd",
// amount "100.00").
QByteArray rereadCamt(const QList<std::pair<QByteArray, QByteArray>>& bookings)
{
    QByteArray entries;
    // Numbers the bookings R-1, R-2 and so on, so two bookings of the same day and amount would
    // still carry different references.
    int n = 0;
    for (const auto& [day, amount] : bookings)
        entries += "<Ntry><Amt Ccy=\"CHF\">" + amount + "</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>" +
                   day + "</Dt></BookgDt><ValDt><Dt>" + day + "</Dt></ValDt><AcctSvcrRef>R-" +
                   QByteArray::number(++n) + "</AcctSvcrRef></Ntry>\n";
    return "<?xml version=\"1.0\"?>\n<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.04\">"
           "<BkToCstmrStmt><GrpHdr><MsgId>M1</MsgId><CreDtTm>2024-04-01T10:00:00</CreDtTm></GrpHdr>\n"
           "<Stmt><Id>S1</Id><ElctrncSeqNb>7</ElctrncSeqNb><CreDtTm>2024-04-01T10:00:00</CreDtTm>"
           "<Acct><Id><IBAN>" +
           rereadIban.toLatin1() +
           "</IBAN></Id></Acct>\n"
           "<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"CHF\">100.00</Amt><CdtDbtInd>CRDT"
           "</CdtDbtInd><Dt><Dt>2024-03-01</Dt></Dt></Bal>\n"
           "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"CHF\">700.00</Amt><CdtDbtInd>CRDT"
           "</CdtDbtInd><Dt><Dt>2024-03-31</Dt></Dt></Bal>\n" +
           entries + "</Stmt></BkToCstmrStmt></Document>\n";
}

// A binder with one own account, the one that is re-read. The other test account is left out on
// purpose of the list: it exists in the store and in the registry, but not here.
std::shared_ptr<ZVNData> rereadBinder()
{
    auto data = std::make_shared<ZVNData>();
    auto account = MyAccount::create();
    account->setMyAccountName(QStringLiteral("Main"));
    account->setMyClearing(QStringLiteral("762"));
    account->setMyIBAN(rereadIban);
    data->allMyAccounts() = {account};
    // The index is built from the list, so it has to come after the list is set.
    data->indexMyAccounts(data->allMyAccounts());
    return data;
}

// Two decimals make equal amounts equal as text, and an entry without an amount gives "none"
// instead of reading through an empty value.
QString rereadAmount(const ZVNBankEntry& entry)
{
    return entry.amount() ? entry.amount()->toString(2, Decimal::RoundingMode::Bankers) : QStringLiteral("none");
}

// The entries of an account as "file|value day|amount" texts, sorted: what a re-read must give.
QStringList rereadLines(const ZVNSharedBankEntries& store, const QString& iban)
{
    // A list and not a set: an entry that was added twice shows as two equal lines and fails the
    // comparison. Sorting takes the store's own order out of it. An entry counts for the account
    // when either its account or its IBAN matches.
    QStringList lines;
    for (const ZVNBankEntryPtr& entry : store.allBankEntries())
        if (entry->account() == iban || entry->iban() == iban)
            lines << entry->fileName() + QLatin1Char('|') + entry->dateValue().date().toString(Qt::ISODate) +
                         QLatin1Char('|') + rereadAmount(*entry);
    lines.sort();
    return lines;
}

// Brings a store to the state after a normal first reading: the entries of every listed file are
// added, and the file is recorded as parsed. Tests that compare parsedFiles() need the second step
// as much as the first.
void rereadFill(ZVNSharedBankEntries& store, const QString& iban)
{
    const QStringList paths = store.abstractFilesPathsForBankAccount(rereadBank, iban);
    for (const QString& path : paths) {
        store.addAndIndexBankEntries(ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(path));
        store.indexParsedFileAtPath(path);
    }
}

// Runs the re-read as the sheet does and waits for its end.
ZVNReparseBankEntries::Outcome rereadRun(ZVNSharedBankEntries& store, const ZVNData* data, QList<int>* progress = nullptr,
                                         QList<int>* stages = nullptr, bool cancel = false,
                                         const QString& bank = rereadBank)
{
    // The callbacks write into this function's outcome and into the caller's lists, so all of
    // these have to live until the wait below is over.
    QObject context;
    std::optional<ZVNReparseBankEntries::Outcome> outcome;
    ZVNReparseBankEntries::Callbacks callbacks;
    // Both lists may be null, for tests that look at the outcome alone.
    callbacks.progress = [progress](int percent) {
        if (progress)
            progress->append(percent);
    };
    callbacks.stage = [stages](ZVNReparseBankEntries::Stage stage) {
        if (stages)
            stages->append(int(stage));
    };
    callbacks.done = [&outcome](const ZVNReparseBankEntries::Outcome& result) { outcome = result; };
    auto run = ZVNReparseBankEntries::start(store, data, bank, rereadIban, &context, std::move(callbacks));
    // Cancelled before this thread handles any event, so a result of the run cannot have been
    // taken in here yet.
    if (cancel)
        run->cancel();
    // qWaitFor goes on handling events while it waits, so callbacks posted to this thread can
    // arrive. After 60 seconds without a result a default outcome is returned, as reading the
    // empty optional would be undefined.
    if (!QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 60000))
        return {};
    return *outcome;
}

// Version A and B of the files the kill test's child reads: same days, amounts ending in .00 or .50.
QByteArray rereadKillFile(int file, bool b)
{
    QList<std::pair<QByteArray, QByteArray>> bookings;
    const QDate day = QDate(2023, 1, 1).addDays(file * 7);
    for (int line = 0; line < 40; ++line)
        bookings.append({day.addDays(line % 7).toString(QStringLiteral("yyMMdd")).toLatin1(),
                         QByteArray::number(file * 100 + line + 1) + (b ? ",50" : ",00")});
    return rereadMT940(rereadIban, bookings);
}
// With 40 bookings per file this makes 800 entries, the number a whole version A or B must show in
// the saved store.
constexpr int rereadKillFiles = 20;

} // namespace

// Every test method and every data row runs between init() and cleanup(), so each starts with an
// empty database folder, a new binder and the providers installed. The providers are plain
// pointers to members of this object, which outlives all its tests.
class StatementsReRead : public QObject
{
    Q_OBJECT
    ReReadRules rules;
    ReReadRegistry registry;
    // Owns the data that the provider set in init() hands out as a raw pointer, so it must not be
    // replaced while that provider is still set.
    std::shared_ptr<ZVNData> binder;

private slots:
    void init()
    {
        // Removes what an earlier run may have left, since a stale statement file would be listed
        // and read along with the test's own files.
        QDir(currentDatabasePath()).removeRecursively();
        QVERIFY(QDir().mkpath(currentDatabasePath()));
        AccountRulesProvider::install(&rules);
        DatabaseServicesProvider::install(&registry);
        binder = rereadBinder();
        const ZVNData* data = binder.get();
        ZVNSharedBankEntries::setCurrentDataProvider([data] { return data; });
    }
    // Qt Test calls this after a failed test too, so the next one never meets providers or files
    // of the last. The data provider goes first, before init() replaces the binder it points to.
    void cleanup()
    {
        ZVNSharedBankEntries::setCurrentDataProvider({});
        DatabaseServicesProvider::install(nullptr);
        AccountRulesProvider::install(nullptr);
        QDir(currentDatabasePath()).removeRecursively();
    }

    // The account's entries become what its files hold now: a changed file's new amount in, its old one and
    // an entry of a file no longer there out; another account stays; a second run adds nothing; the store
    // is saved and reads back the same.
    void readAgainReplacesTheAccountsEntries()
    {
        QVERIFY(rereadWrite(rereadFolder() + "/20240229-feb.sta",
                            rereadMT940(rereadIban, {{"240210", "10,00"}, {"240228", "20,00"}})));
        QVERIFY(rereadWrite(rereadFolder() + "/20240331-mar.sta",
                            rereadMT940(rereadIban, {{"240301", "1,00"}, {"240315", "2,00"}})));
        QVERIFY(rereadWrite(rereadFolder(rereadOtherIban) + "/20240105-b.sta",
                            rereadMT940(rereadOtherIban, {{"240105", "7,00"}})));
        ZVNSharedBankEntries store;
        // This store gets a real path, as the test also checks what is written to disk; tests that
        // look at memory alone use setSkipSaving instead.
        store.setPath(currentDatabasePath() + QStringLiteral("/SharedBankEntries"));
        rereadFill(store, rereadIban);
        rereadFill(store, rereadOtherIban);
        // A file since gone left an entry; the March file changed since it was read.
        QVERIFY(rereadWrite(rereadFolder() + "/20240120-jan.sta", rereadMT940(rereadIban, {{"240120", "99,00"}})));
        // The January file is parsed and then removed, which leaves an entry whose file is gone.
        // It is not recorded as parsed.
        store.addAndIndexBankEntries(
            ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(rereadFolder() + "/20240120-jan.sta"));
        QVERIFY(QFile::remove(rereadFolder() + "/20240120-jan.sta"));
        QVERIFY(rereadWrite(rereadFolder() + "/20240331-mar.sta",
                            rereadMT940(rereadIban, {{"240301", "1,00"}, {"240315", "2,25"}, {"240331", "3,00"}})));
        const QStringList other = rereadLines(store, rereadOtherIban);
        QCOMPARE(other.size(), 1);
        // Two of February, two of March and the one of January. After the run there are five again
        // (two and three), so the count alone would not show a swap; the full lines compared below
        // do.
        QCOMPARE(rereadLines(store, rereadIban).size(), 5);

        QList<int> progress;
        QList<int> stages;
        const ZVNReparseBankEntries::Outcome outcome = rereadRun(store, binder.get(), &progress, &stages);
        QVERIFY(outcome.changed);
        QVERIFY2(outcome.saved, qPrintable(outcome.error));
        // The file in the other account's folder is not counted.
        QCOMPARE(outcome.files, 2);
        QCOMPARE(outcome.entries, qsizetype(5));
        const QStringList expected{"20240229-feb.sta|2024-02-10|10.00", "20240229-feb.sta|2024-02-28|20.00",
                                   "20240331-mar.sta|2024-03-01|1.00", "20240331-mar.sta|2024-03-15|2.25",
                                   "20240331-mar.sta|2024-03-31|3.00"};
        QCOMPARE(rereadLines(store, rereadIban), expected);
        QCOMPARE(rereadLines(store, rereadOtherIban), other);
        // The record is kept by bank and then by account, with bare file names here.
        QCOMPARE(store.parsedFiles().value(rereadBank).value(rereadIban),
                 (QSet<QString>{"20240229-feb.sta", "20240331-mar.sta"}));
        // Comparing the whole list checks the order and also that no stage is reported twice.
        QCOMPARE(stages, (QList<int>{int(ZVNReparseBankEntries::Stage::reading), int(ZVNReparseBankEntries::Stage::adding),
                                     int(ZVNReparseBankEntries::Stage::reindexing)}));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.first(), 0);
        QCOMPARE(progress.last(), 100);
        // Equal neighbours are allowed, a step back is not.
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        // The index follows the swap: the account's entries are found through it.
        QCOMPARE(store.bankEntriesForAccountWithAnyRepresentation(rereadIban).size(), qsizetype(5));

        // The files are unchanged since the first run, so a re-read that added instead of
        // replacing would now show ten lines.
        QCOMPARE(rereadRun(store, binder.get()).entries, qsizetype(5));
        QCOMPARE(rereadLines(store, rereadIban), expected);
        QString error;
        // Reads the file into a second store, so the check does not lean on what the first one
        // holds in memory. The other account must have been saved along with the re-read one.
        const auto saved = ZVNSharedBankEntries::loadedBankEntries(store.path(), &error);
        QVERIFY2(saved, qPrintable(error));
        QCOMPARE(rereadLines(*saved, rereadIban), expected);
        QCOMPARE(rereadLines(*saved, rereadOtherIban), other);
    }

    // The worker keeps what the store's own re-read keeps, camt.053 over MT940 where both cover the days.
    void theWorkerKeepsWhatTheStoresRuleKeeps_data()
    {
        QTest::addColumn<bool>("isoAccount");
        QTest::addColumn<QByteArray>("camtFirstDay");
        QTest::addColumn<int>("mt940Kept");
        // The MT940 files hold five bookings, two in February and three in March. A camt.053
        // statement beginning on 1 March takes the place of the three, which leaves 2.
        QTest::newRow("ISO account, camt.053 from 1 March") << true << QByteArray("2024-03-01") << 2;
        // The last MT940 booking is of 31 March, so nothing overlaps and all 5 stay.
        QTest::newRow("ISO account, camt.053 after the MT940 end") << true << QByteArray("2024-04-02") << 5;
        // The same days as in the first row, but without account data no camt.053 precedence
        // applies and all 5 stay.
        QTest::newRow("account without ISO statements") << false << QByteArray("2024-03-01") << 5;
    }
    void theWorkerKeepsWhatTheStoresRuleKeeps()
    {
        QFETCH(bool, isoAccount);
        QFETCH(QByteArray, camtFirstDay);
        QFETCH(int, mt940Kept);
        QVERIFY(rereadWrite(rereadFolder() + "/20240229-feb.sta",
                            rereadMT940(rereadIban, {{"240210", "10,00"}, {"240228", "20,00"}})));
        QVERIFY(rereadWrite(rereadFolder() + "/20240331-mar.sta",
                            rereadMT940(rereadIban, {{"240301", "1,00"}, {"240315", "2,00"}, {"240331", "3,00"}})));
        const QDate first = QDate::fromString(QString::fromLatin1(camtFirstDay), Qt::ISODate);
        // Two bookings five days apart, such as 1 and 6 March. They are the "+ 2" in the total at
        // the end.
        QVERIFY(rereadWrite(rereadFolder() + "/20240401-camt.xml",
                            rereadCamt({{camtFirstDay, "100.00"},
                                        {first.addDays(5).toString(Qt::ISODate).toLatin1(), "200.00"}})));
        // The worker gets its data as an argument, the store through the provider. Both must be
        // null in the same row, or the two results would be compared under different conditions.
        const ZVNData* data = isoAccount ? binder.get() : nullptr;
        if (!isoAccount)
            ZVNSharedBankEntries::setCurrentDataProvider([] { return nullptr; });

        // Both stores start empty and read the same files: this one by the store's own call, the
        // other by the run under test.
        ZVNSharedBankEntries landed;
        landed.setSkipSaving(true);
        landed.reparseForBankAccount(rereadBank, rereadIban);
        ZVNSharedBankEntries worked;
        worked.setSkipSaving(true);
        const ZVNReparseBankEntries::Outcome outcome = rereadRun(worked, data);
        QVERIFY(outcome.changed);
        QCOMPARE(rereadLines(worked, rereadIban), rereadLines(landed, rereadIban));
        // The comparison above would also pass if both ways were wrong alike, so the number of
        // MT940 entries is checked against the row's fixed value as well.
        int mt940 = 0;
        for (const ZVNBankEntryPtr& entry : worked.allBankEntries())
            mt940 += entry->isISOEntry() ? 0 : 1;
        QCOMPARE(mt940, mt940Kept);
        QCOMPARE(worked.count(), qsizetype(mt940Kept + 2));
    }

    // A file that now gives nothing keeps the entries it gave and stays recorded; the others are read.
    void aFileThatGivesNothingKeepsItsEntries()
    {
        QVERIFY(rereadWrite(rereadFolder() + "/20240229-feb.sta",
                            rereadMT940(rereadIban, {{"240210", "10,00"}, {"240228", "20,00"}})));
        QVERIFY(rereadWrite(rereadFolder() + "/20240331-mar.sta",
                            rereadMT940(rereadIban, {{"240301", "1,00"}, {"240315", "2,00"}})));
        ZVNSharedBankEntries store;
        store.setSkipSaving(true);
        rereadFill(store, rereadIban);
        // The file keeps its name, so it is still listed for the account but gives no entries.
        QVERIFY(rereadWrite(rereadFolder() + "/20240331-mar.sta", QByteArray("<html>Service unavailable</html>")));
        // The amount changes from 20 to 21 to show that this file was really read anew, and not
        // kept like the other one.
        QVERIFY(rereadWrite(rereadFolder() + "/20240229-feb.sta",
                            rereadMT940(rereadIban, {{"240210", "10,00"}, {"240228", "21,00"}})));
        const ZVNReparseBankEntries::Outcome outcome = rereadRun(store, binder.get());
        QVERIFY(outcome.changed);
        QCOMPARE(outcome.unreadPaths, QStringList{rereadFolder() + "/20240331-mar.sta"});
        QCOMPARE(rereadLines(store, rereadIban),
                 (QStringList{"20240229-feb.sta|2024-02-10|10.00", "20240229-feb.sta|2024-02-28|21.00",
                              "20240331-mar.sta|2024-03-01|1.00", "20240331-mar.sta|2024-03-15|2.00"}));
        QCOMPARE(store.parsedFiles().value(rereadBank).value(rereadIban),
                 (QSet<QString>{"20240229-feb.sta", "20240331-mar.sta"}));
    }

    // The same for the postal bank, whose statements lie each in a download folder of its own and whose
    // entries name their file behind that folder: a statement that now gives nothing, under a name without
    // a date, stays in the list and keeps its entries, as the sheet promises.
    void aPostalBankFileThatGivesNothingKeepsItsEntries_data()
    {
        QTest::addColumn<QByteArray>("now");
        // The first 120 bytes end before the first day, the account and the amount, so there is
        // nothing to take from them.
        QTest::newRow("cut off, no XML") << rereadPostalStatement("20240228", "20.00").left(120);
        QTest::newRow("an error page") << QByteArray("<html>Service unavailable</html>");
    }
    void aPostalBankFileThatGivesNothingKeepsItsEntries()
    {
        QFETCH(QByteArray, now);
        const QString folder = downloadsFolderPath() + QStringLiteral("/PF/") + rereadIban;
        QVERIFY(rereadWrite(folder + "/jan/20240131-jan.xml", rereadPostalStatement("20240131", "10.00")));
        QVERIFY(rereadWrite(folder + "/feb/statement.xml", rereadPostalStatement("20240228", "20.00")));
        ZVNSharedBankEntries store;
        store.setSkipSaving(true);
        // The same steps as rereadFill, which cannot be used here because it lists the files of
        // rereadBank.
        for (const QString& path : store.abstractFilesPathsForBankAccount(QStringLiteral("PF"), rereadIban)) {
            store.addAndIndexBankEntries(ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(path));
            store.indexParsedFileAtPath(path);
        }
        // The file names carry the download folder, and the lines are in sorted order, "feb"
        // before "jan".
        const QStringList before{"feb/statement.xml|2024-02-28|20.00", "jan/20240131-jan.xml|2024-01-31|10.00"};
        QCOMPARE(rereadLines(store, rereadIban), before);
        QVERIFY(rereadWrite(folder + "/feb/statement.xml", now));
        const ZVNReparseBankEntries::Outcome outcome =
            rereadRun(store, binder.get(), nullptr, nullptr, false, QStringLiteral("PF"));
        // True although the lines stay the same: the January statement was read and swapped in,
        // and only February gave nothing.
        QVERIFY(outcome.changed);
        QCOMPARE(outcome.unreadPaths, QStringList{folder + "/feb/statement.xml"});
        QCOMPARE(rereadLines(store, rereadIban), before);
    }

    // A file that arrives while the others are read (a download meanwhile) keeps the entries it gave.
    void aFileArrivingMeanwhileKeepsItsEntries()
    {
        QVERIFY(rereadWrite(rereadFolder() + "/20240229-feb.sta",
                            rereadMT940(rereadIban, {{"240210", "10,00"}, {"240228", "20,00"}})));
        ZVNSharedBankEntries store;
        store.setSkipSaving(true);
        // The three steps of a run are called one by one, because only so can a file be put
        // between the reading and the swap. The plan is made while the folder holds one file and
        // the store is empty.
        const ZVNReparseBankEntries::Plan plan =
            ZVNReparseBankEntries::planForBankAccount(store, binder.get(), rereadBank, rereadIban);
        QCOMPARE(plan.paths.size(), qsizetype(1));
        const ZVNReparseBankEntries::Reading reading = ZVNReparseBankEntries::readFiles(plan);
        QVERIFY(rereadWrite(rereadFolder() + "/20240331-mar.sta", rereadMT940(rereadIban, {{"240301", "1,00"}})));
        // The meantime fills the store with both files, so it now holds the February entries that
        // the reading holds as well.
        rereadFill(store, rereadIban);
        // Two entries of February, replaced and not doubled, and the one of March, which the plan
        // does not know and the swap must leave alone.
        QCOMPARE(ZVNReparseBankEntries::swapIn(store, plan, reading), qsizetype(3));
        QCOMPARE(rereadLines(store, rereadIban),
                 (QStringList{"20240229-feb.sta|2024-02-10|10.00", "20240229-feb.sta|2024-02-28|20.00",
                              "20240331-mar.sta|2024-03-01|1.00"}));
        QCOMPARE(store.parsedFiles().value(rereadBank).value(rereadIban),
                 (QSet<QString>{"20240229-feb.sta", "20240331-mar.sta"}));
    }

    // Nothing changes, in memory or on disk, when the run is cancelled or has nothing it could read.
    void nothingReadChangesNothing_data()
    {
        QTest::addColumn<QString>("files"); // "changed", "none", "unreadable"
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled while reading") << "changed" << true;
        QTest::newRow("account without files") << "none" << false;
        QTest::newRow("every file unreadable") << "unreadable" << false;
    }
    void nothingReadChangesNothing()
    {
        QFETCH(QString, files);
        QFETCH(bool, cancel);
        QVERIFY(rereadWrite(rereadFolder() + "/20240229-feb.sta",
                            rereadMT940(rereadIban, {{"240210", "10,00"}, {"240228", "20,00"}})));
        ZVNSharedBankEntries store;
        store.setPath(currentDatabasePath() + QStringLiteral("/SharedBankEntries"));
        rereadFill(store, rereadIban);
        // Saved before the files change, so the bytes read next are what the store file must still
        // hold after the run.
        QVERIFY(store.save());
        QFile file(store.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        const QStringList lines = rereadLines(store, rereadIban);
        // The changed file has another day and amount, so a cancelled run that still swapped
        // something in would show in the lines.
        if (files == u"changed")
            QVERIFY(rereadWrite(rereadFolder() + "/20240229-feb.sta", rereadMT940(rereadIban, {{"240211", "11,00"}})));
        else if (files == u"none")
            QVERIFY(QDir(rereadFolder()).removeRecursively());
        else
            QVERIFY(rereadWrite(rereadFolder() + "/20240229-feb.sta", QByteArray("not a statement")));

        const ZVNReparseBankEntries::Outcome outcome = rereadRun(store, binder.get(), nullptr, nullptr, cancel);
        // Checked before the rest because in all three rows nothing may be swapped in; only the
        // first row may also report itself as cancelled.
        QVERIFY(!outcome.changed);
        QCOMPARE(outcome.cancelled, cancel);
        QCOMPARE(rereadLines(store, rereadIban), lines);
        QCOMPARE(store.bankEntriesForAccountWithAnyRepresentation(rereadIban).size(), qsizetype(2));
        // Opened again by name, so a store file that was replaced by a new one would be noticed
        // too, even if it had the same length.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void progressFollowsTheFiles_data()
    {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("percent");
        QTest::newRow("250 files, none read") << 0 << 250 << 0;
        QTest::newRow("250 files, half read") << 125 << 250 << 50;
        QTest::newRow("250 files, all read") << 250 << 250 << 100;
        // 39 of 40 is 97.5 percent and is rounded down.
        QTest::newRow("40 files, one left") << 39 << 40 << 97;
        QTest::newRow("40 files, all read") << 40 << 40 << 100;
        // No files count as finished; the total of 0 must not be divided by.
        QTest::newRow("no files") << 0 << 0 << 100;
    }
    void progressFollowsTheFiles()
    {
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(int, percent);
        QCOMPARE(ZVNReparseBankEntries::progressPercent(done, total), percent);
    }

    // The child re-reads 20 files (version B) over a saved store of version A; killed at four moments
    // spread over a run's length, the saved store reads back with all of A or all of B, the other
    // account's entry always there.
    void aKillDuringTheReReadLeavesTheStoreWhole()
    {
        struct Child
        {
            // The path of the saved store, as the child reports it.
            QString store;
            QString root;
            // When the child reported itself ready, on the parent's clock. The re-read begins
            // right after that, so the kill moments are counted from here.
            qint64 readyAt = 0;
        };
        QElapsedTimer clock;
        clock.start();
        // The stores lie in a folder of the parent, which outlives the children, so they can be
        // read after a kill.
        QTemporaryDir stores;
        QVERIFY(stores.isValid());
        int children = 0;
        const auto startChild = [&clock, &stores, &children](QProcess& process, Child& child) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // The number makes a new store file for each child; otherwise one child's result could
            // be taken for that of the next.
            environment.insert(QStringLiteral("ZV_REREAD_KILL_CHILD"),
                               stores.filePath(QStringLiteral("SharedBankEntries-%1").arg(++children)));
            process.setProcessEnvironment(environment);
            // Starts this same program again, with the name under which the child class is
            // registered at the end of the file.
            process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("StatementsReReadKillChild")});
            if (!process.waitForStarted(30000))
                return false;
            while (process.state() == QProcess::Running) {
                // Lines that have already arrived are taken first; waiting for new data while a
                // full line lies in the buffer could last until the timeout.
                if (!process.canReadLine() && !process.waitForReadyRead(60000))
                    return false;
                while (process.canReadLine()) {
                    const QString line = QString::fromUtf8(process.readLine()).trimmed();
                    // Other output, such as that of the test runner, is passed over. The child
                    // prints "root" before "ready", so both paths are known when this returns
                    // true.
                    if (line.startsWith(QLatin1String("root "))) {
                        child.root = line.mid(5);
                    } else if (line.startsWith(QLatin1String("ready "))) {
                        child.store = line.mid(6);
                        child.readyAt = clock.elapsed();
                        return true;
                    }
                }
            }
            // The child ended without getting ready.
            return false;
        };
        // What the saved store holds of the account: "A", "B", or what went wrong.
        const auto savedVersion = [](const Child& child) {
            QString error;
            const auto saved = ZVNSharedBankEntries::loadedBankEntries(child.store, &error);
            if (!saved)
                return QStringLiteral("unreadable: ") + error;
            int a = 0, b = 0, other = 0;
            for (const ZVNBankEntryPtr& entry : saved->allBankEntries()) {
                // The other account has to be sorted out first: its amount 7.00 would otherwise
                // count as an old entry.
                if (entry->account() == rereadOtherIban)
                    ++other;
                else if (rereadAmount(*entry).endsWith(QLatin1String(".50")))
                    ++b;
                else
                    ++a;
            }
            if (other != 1)
                return QStringLiteral("other account lost");
            // All 800 entries must be there. A store with 799 old ones and no new one is not "A"
            // but falls through to the last line, as does an empty account.
            if (a == rereadKillFiles * 40 && b == 0)
                return QStringLiteral("A");
            if (b == rereadKillFiles * 40 && a == 0)
                return QStringLiteral("B");
            return QStringLiteral("mixed: %1 old, %2 new").arg(a).arg(b);
        };
        const auto removeRoot = [](const Child& child) {
            // The path comes from the child's output and is deleted with all it contains, so it
            // must lie below the temp folder. An empty path would mean the current folder.
            if (!child.root.isEmpty() && child.root.startsWith(QDir::tempPath() + QLatin1Char('/')))
                QDir(child.root).removeRecursively();
        };

        // A whole run, for its length and its result.
        QProcess whole;
        Child first;
        QVERIFY(startChild(whole, first));
        QVERIFY(whole.waitForFinished(120000));
        QCOMPARE(whole.exitCode(), 0);
        // From the ready line to the end of the process. At least 50 ms, so that the four kill
        // moments stay at least 10 ms apart.
        const qint64 length = std::max<qint64>(clock.elapsed() - first.readyAt, 50);
        // Shows that an undisturbed run does end with version B; without this, a re-read that
        // never saved would pass the kills below with "A" each time.
        QCOMPARE(savedVersion(first), QStringLiteral("B"));
        removeRoot(first);

        QStringList seen;
        for (int k = 1; k <= 4; ++k) {
            QProcess process;
            Child child;
            QVERIFY(startChild(process, child));
            // The time since the ready line is taken off: for a run of 500 ms and k = 2 the kill
            // is due at 200 ms, so after 3 ms already gone it waits 197. If the moment has passed,
            // the kill follows at once.
            const qint64 wait = length * k / 5 - (clock.elapsed() - child.readyAt);
            if (wait > 0)
                QTest::qSleep(int(wait));
            ::kill(pid_t(process.processId()), SIGKILL);
            // SIGKILL cannot be caught, so the child does no cleaning up. Its end is awaited
            // before the store is read, and its root folder is removed here.
            QVERIFY(process.waitForFinished(30000));
            const QString version = savedVersion(child);
            removeRoot(child);
            // Which of the two it is depends on the timing and is only logged; a mixed, short or
            // unreadable store is the failure.
            QVERIFY2(version == u"A" || version == u"B", qPrintable(version));
            seen << version;
        }
        qInfo("killed after 1/5 to 4/5 of a %lld ms run: %s", length, qPrintable(seen.join(QLatin1Char(' '))));
    }
};

// The child of the kill test: not a test of its own (the test runner does not list it); without its
// variable it does nothing.
class StatementsReReadKillChild : public QObject
{
    Q_OBJECT
    ReReadRules rules;
    ReReadRegistry registry;

private slots:
    void reReadForTheParent()
    {
        if (qEnvironmentVariableIsEmpty("ZV_REREAD_KILL_CHILD"))
            QSKIP("run by StatementsReRead::aKillDuringTheReReadLeavesTheStoreWhole only");
        // The same setup as init() of StatementsReRead, done here because the child runs in a
        // process of its own.
        AccountRulesProvider::install(&rules);
        DatabaseServicesProvider::install(&registry);
        const std::shared_ptr<ZVNData> binder = rereadBinder();
        const ZVNData* data = binder.get();
        ZVNSharedBankEntries::setCurrentDataProvider([data] { return data; });
        QVERIFY(QDir().mkpath(currentDatabasePath()));
        // The number is padded to three digits, from 2023000-s.sta to 2023019-s.sta.
        for (int file = 0; file < rereadKillFiles; ++file)
            QVERIFY(rereadWrite(rereadFolder() + QStringLiteral("/2023%1-s.sta").arg(file, 3, 10, QLatin1Char('0')),
                                rereadKillFile(file, false)));
        QVERIFY(rereadWrite(rereadFolder(rereadOtherIban) + "/20240105-b.sta",
                            rereadMT940(rereadOtherIban, {{"240105", "7,00"}})));
        ZVNSharedBankEntries store;
        // Outside this run's root, which goes when the run ends normally.
        store.setPath(qEnvironmentVariable("ZV_REREAD_KILL_CHILD"));
        rereadFill(store, rereadIban);
        rereadFill(store, rereadOtherIban);
        // Version A must be on disk before the files turn into version B and before the ready
        // line, or an early kill would find no store at all.
        QVERIFY(store.save());
        for (int file = 0; file < rereadKillFiles; ++file)
            QVERIFY(rereadWrite(rereadFolder() + QStringLiteral("/2023%1-s.sta").arg(file, 3, 10, QLatin1Char('0')),
                                rereadKillFile(file, true)));
        // Written to a pipe, this output would stay in the buffer, so without the flush the parent
        // would wait for a line that comes only when the run is over.
        std::printf("root %s\nready %s\n", qgetenv("ZOLVAN_ROOT").constData(), qPrintable(store.path()));
        std::fflush(stdout);
        const ZVNReparseBankEntries::Outcome outcome = rereadRun(store, data);
        QVERIFY(outcome.changed);
        QVERIFY2(outcome.saved, qPrintable(outcome.error));
        // The provider holds a raw pointer into the local binder, so it is cleared before the
        // binder goes.
        ZVNSharedBankEntries::setCurrentDataProvider({});
        DatabaseServicesProvider::install(nullptr);
        AccountRulesProvider::install(nullptr);
    }
};

// The child class below is registered directly instead of by this macro, under the name the parent
// passes on the command line.
ZV_TEST_CLASS(StatementsReRead)
static zvtest::Registrar zvRegistrarStatementsReReadKillChild(
    "StatementsReReadKillChild", [] { return std::unique_ptr<QObject>(new StatementsReReadKillChild); });
#include "tst_StatementsReRead.moc"
