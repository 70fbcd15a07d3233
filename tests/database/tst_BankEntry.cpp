// Statement entries: the unique identifier, the wrapping of the detailed text, equality (which lines of
// two files are one booking, also across MT940 and camt.053, read by the real readers from small
// statements), the order, the archive and its upgrade of stored bank codes.
#include "TestMain.h"
#include "database/ZVNBankEntry.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "rules/AccountRules.h"
#include "statements/ZVNBankFilesToBankEntriesConverter.h"
#include "statements/iso20022/ZVNCamt053Parser.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <random>

namespace {

// Knows one own account by its bank's account number.
class BankEntryTestServices : public DatabaseServicesProvider
{
public:
    QString myIBANForAccountWithAnyRepresentation(const QString& account, const QString&) const override
    {
        // A null string comes back for every other account, IBANs included. Only the dotted number
        // leads to the IBAN, so an entry that carries the number can meet one that carries the
        // IBAN only while this object is installed.
        return account == QLatin1String("0011-6238.529.57") ? QStringLiteral("CH9300762011623852957")
                                                            : QString();
    }
};

class BankEntryTestRules : public AccountRulesProvider
{
public:
    // The leading :: picks the free function. Without it the name would find this member first,
    // and the call would recurse without end.
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
};

// The base record the tests vary. It leaves acctSvcrRef, iban and the message identifiers unset,
// so an entry made from it counts as a line of a format other than camt.053 until a test sets a
// reference.
BankEntryRecord bankEntryTestRecord()
{
    BankEntryRecord r;
    // The clock time matters only here: uniqueIdentifier() expects it as the first 14 digits of
    // the identifier, 20240305140709.
    r.creationDate = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    r.date = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    r.dateValue = QDateTime(QDate(2024, 3, 6), QTime(0, 0));
    r.amount = Decimal::fromString(QStringLiteral("-250.00"));
    r.balance = Decimal::fromString(QStringLiteral("1000.50"));
    r.currency = QStringLiteral("CHF");
    r.text = QStringLiteral("Zahlung Miete");
    r.detailedText = QStringLiteral("Miete März");
    r.account = QStringLiteral("CH9300762011623852957");
    r.bank = QStringLiteral("UBS");
    r.fileName = QStringLiteral("stmt.sta");
    return r;
}

// Builds one statement that opens with a credit balance of CHF 100,00 on 4 January 2021. The
// caller gives `closing` as date, currency and amount without the credit mark, and it has to fit
// the lines: +50, -20 and -20 lead to "210106CHF110,00".
QByteArray bankEntryTestMT940(const QByteArray& account, const QByteArray& lines, const QByteArray& closing)
{
    return ":20:STARTUMS\n:25:" + account + "\n:28C:1/1\n:60F:C210104CHF100,00\n" + lines + ":62F:C" +
           closing + "\n";
}

// Writes the text to a file and lets the converter choose the reader for it. A file that can't be
// written and a missing reader both give an empty list, which the callers notice because they
// check the number of entries first.
BankEntryRecords bankEntryTestReadMT940(const QString& folder, const QString& name, const QByteArray& text)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text);
    // Closing flushes what QFile still buffers. The parser opens the file by its path and could
    // otherwise find it short or empty.
    file.close();
    auto reader = ZVNBankFilesToBankEntriesConverter::parserForFileAtPath(path, QStringLiteral("BCGE"),
                                                                          QStringLiteral("german"));
    if (!reader)
        return {};
    reader->setReportsToErrorLog(false);
    reader->parse();
    return reader->takeBankEntries();
}

BankEntryRecords bankEntryTestReadCamt(const QByteArray& entries)
{
    const QByteArray xml =
        "<?xml version=\"1.0\"?>\n<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.04\">"
        "<BkToCstmrStmt><GrpHdr><MsgId>M1</MsgId><CreDtTm>2021-01-07T10:00:00</CreDtTm></GrpHdr>\n"
        "<Stmt><Id>S1</Id><ElctrncSeqNb>7</ElctrncSeqNb><CreDtTm>2021-01-07T10:00:00</CreDtTm>"
        "<Acct><Id><IBAN>CH9300762011623852957</IBAN></Id></Acct>\n"
        "<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"CHF\">100.00</Amt><CdtDbtInd>CRDT"
        "</CdtDbtInd><Dt><Dt>2021-01-04</Dt></Dt></Bal>\n"
        "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"CHF\">0.00</Amt><CdtDbtInd>CRDT"
        "</CdtDbtInd><Dt><Dt>2021-01-07</Dt></Dt></Bal>\n" +
        entries + "</Stmt></BkToCstmrStmt></Document>\n";
    ZVNCamt053Parser reader(ZVNISO20022Parser::Source::xmlData(xml, "camt.xml"));
    // The same bank code as the MT940 helper passes, so entries from the two formats don't differ
    // by bank.
    reader.setBank(QStringLiteral("BCGE"));
    reader.setReportsToErrorLog(false);
    reader.parse();
    return reader.takeBankEntries();
}

// One booked entry whose booking and value day are the same. The amount has no sign and a decimal
// point; the direction comes from `sign`, CRDT or DBIT. The reference is what tells two otherwise
// identical entries apart.
QByteArray bankEntryTestCamtEntry(const QByteArray& amount, const QByteArray& sign, const QByteArray& day,
                                  const QByteArray& reference)
{
    return "<Ntry><Amt Ccy=\"CHF\">" + amount + "</Amt><CdtDbtInd>" + sign +
           "</CdtDbtInd><Sts>BOOK</Sts>"
           "<BookgDt><Dt>" +
           day + "</Dt></BookgDt><ValDt><Dt>" + day + "</Dt></ValDt><AcctSvcrRef>" + reference +
           "</AcctSvcrRef></Ntry>\n";
}

// Entries whose fields come from a few values each, so that many are equal under one of the three rules
// and many differ in a single field. `formats`: 0 lines of other formats only, 1 camt.053 lines only, 2 both.
std::vector<ZVNBankEntryPtr> bankEntryTestPool(int count, int formats, unsigned seed)
{
    // The standard fixes the output of mt19937 for a given seed, and the picks use the plain
    // remainder instead of a library distribution, so a seed gives the same pool on every
    // platform. Adding, removing or reordering a draw below changes all entries after it.
    std::mt19937 random(seed);
    // Takes the array by reference so that it doesn't decay to a pointer and std::size still knows
    // its length.
    const auto pick = [&random](const auto& values) { return values[random() % std::size(values)]; };
    // The first two are one IBAN in different writing, the third is the bank's number that the
    // test services map to that IBAN, and the fourth is a different account.
    const QString accounts[] = {QStringLiteral("CH9300762011623852957"),
                                QStringLiteral("ch93 0076 2011 6238 5295 7"),
                                QStringLiteral("0011-6238.529.57"), QStringLiteral("CH5604835012345678009")};
    // Listed twice, the null value is drawn about two times in three, which leaves many entries
    // for a test to give an IBAN to later.
    const QString ibans[] = {QString(), QString(), QStringLiteral("CH9300762011623852957")};
    // The null pointer stands for an entry without a balance. 1000.50 and 1000.5 are one number in
    // two notations, as are -250.00 and -250 below, so a lookup that went by the written digits
    // would miss equal entries.
    const char* balances[] = {nullptr, "1000.50", "1000.5", "999"};
    const char* amounts[] = {"-250.00", "-250", "12.5"};
    // Null and empty strings are both drawn, because lookup and comparison have to agree on how
    // they treat the two.
    const QString texts[] = {QString(), QStringLiteral(""), QStringLiteral("Zahlung Miete")};
    const QString detailedTexts[] = {QString(), QStringLiteral(""), QStringLiteral("Miete")};
    const QString references[] = {QStringLiteral("REF-1"), QStringLiteral("REF-2"), QStringLiteral("")};
    const QString currencies[] = {QStringLiteral("CHF"), QStringLiteral("EUR")};
    const QString banks[] = {QStringLiteral("UBS"), QStringLiteral("ZKB")};
    std::vector<ZVNBankEntryPtr> entries;
    for (int i = 0; i < count; ++i) {
        BankEntryRecord r;
        const QDate day = QDate(2024, 3, 4).addDays(random() % 2);
        r.creationDate = day.startOfDay();
        // Midnight or nine o'clock of the same day, so entries can differ in the time alone.
        r.date = QDateTime(day, QTime(int(random() % 2) * 9, 0));
        r.dateValue = day.addDays(random() % 2).startOfDay();
        r.amount = Decimal::fromString(QString::fromLatin1(pick(amounts)));
        // A drawn null pointer skips the assignment and leaves the balance absent, which is not
        // the same as zero.
        if (const char* balance = pick(balances))
            r.balance = Decimal::fromString(QString::fromLatin1(balance));
        r.currency = pick(currencies);
        r.text = pick(texts);
        r.detailedText = pick(detailedTexts);
        r.account = pick(accounts);
        r.iban = pick(ibans);
        r.bank = pick(banks);
        if (random() % 4 == 0)
            r.duplicated = 1;
        // With both formats mixed, one more draw decides about half the entries each way. The
        // short circuit means that this draw happens only for `formats` 2, so one seed gives
        // unrelated pools for different formats.
        if (formats == 1 || (formats == 2 && random() % 2))
            r.acctSvcrRef = pick(references);
        // Keeps the detailed text as drawn instead of having it wrapped.
        r.preserveLineBreaks = true;
        entries.push_back(ZVNBankEntry::bankEntryWithRecord(std::move(r)));
    }
    return entries;
}
} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name, which then runs once for each row.
class BankEntryTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function and each data row, also when a failed check has left the
    // function early. The installed services are a local object of the test, so the provider must
    // not go on pointing at them once the test has returned.
    void cleanup() { DatabaseServicesProvider::install(nullptr); }

    // The identifier: 24-hour clock, a counter, and a part that tells runs apart.
    void uniqueIdentifier()
    {
        // An hour after noon shows the clock in use: a 12-hour format would give 02 where 14 is
        // expected.
        const QDateTime afternoon(QDate(2024, 3, 5), QTime(14, 7, 9));
        const QString first = ZVNBankEntry::uniqueIdentifierForDate(afternoon);
        const QString second = ZVNBankEntry::uniqueIdentifierForDate(afternoon);
        QVERIFY(first.startsWith(QStringLiteral("20240305140709")));
        QVERIFY(second.startsWith(QStringLiteral("20240305140709")));
        QVERIFY(first != second);
        // The date takes 14 digits and the run part exactly the last 12 characters; whatever lies
        // between is the counter, at least six digits long. The run part may start with digits
        // too, but the end anchor makes the split unambiguous.
        static const QRegularExpression shape(QStringLiteral("^\\d{14}(\\d{6,})([0-9a-f]{12})$"));
        const auto a = shape.match(first);
        const auto b = shape.match(second);
        QVERIFY2(a.hasMatch(), qPrintable(first));
        QVERIFY(b.hasMatch());
        // Exactly one higher, since no other identifier is made between the two calls.
        QCOMPARE(b.captured(1).toULongLong(), a.captured(1).toULongLong() + 1);
        // One run, one run part.
        QCOMPARE(a.captured(2), b.captured(2));
        const auto entry = ZVNBankEntry::bankEntryWithRecord(bankEntryTestRecord());
        QVERIFY(entry->uID().startsWith(QStringLiteral("20240305140709")));
        QCOMPARE(entry->version(), 2);
    }

    void wrapping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Carriage return and line feed are replaced one by one, so the pair leaves two blanks.
        QTest::newRow("line breaks become blanks") << "a\r\nb"
                                                   << "a  b";
        const QString forty = QString(u'x').repeated(40);
        QTest::newRow("40 characters stay one line") << forty << forty;
        // With 41 characters and no blank there is nowhere to cut. The text stays whole and over
        // the limit, and the expected result has a blank in front of it.
        QTest::newRow("no blank over 40") << forty + u'y' << u' ' + forty + u'y';
        // The first line ends at 38 characters, because " 8001" would bring it to 43. The rest has
        // 35 and fits on one line.
        QTest::newRow("cut at blanks, last word joins the last line")
            << "Zahlung an Muster AG Bahnhofstrasse 12 8001 Zuerich Rechnung 4711 vom 3.1."
            << "Zahlung an Muster AG Bahnhofstrasse 12\n8001 Zuerich Rechnung 4711 vom 3.1.";
        // The doubled blank inside the line counts towards its length: the first line has 39
        // characters here, one more than in the row above.
        QTest::newRow("leading blanks go, repeated blanks stay")
            << "  Zahlung  an Muster AG Bahnhofstrasse 12 8001 Zuerich Rechnung"
            << "Zahlung  an Muster AG Bahnhofstrasse 12\n8001 Zuerich Rechnung";
        QTest::newRow("a line break of a long text is a blank")
            << "Zahlung an Muster AG\nBahnhofstrasse 12 8001 Zuerich Rechnung 4711"
            << "Zahlung an Muster AG Bahnhofstrasse 12\n8001 Zuerich Rechnung 4711";
        // The first two lines have 39 characters each, one below the limit, and the next word
        // would take either over it. The two blanks left by the line break are kept.
        QTest::newRow("three lines, CR LF as two blanks")
            << "Gutschrift\r\nMuster AG Bahnhofstrasse 12 8001 Zuerich Rechnung 4711 vom 3.1.2024 Referenz 21 00000"
            << "Gutschrift  Muster AG Bahnhofstrasse 12\n8001 Zuerich Rechnung 4711 vom 3.1.2024\nReferenz 21 00000";
        // 17 characters and a word of 45 make 62, yet no cut is expected before the last word.
        // Only lines before the last are held to 40 characters.
        QTest::newRow("long last word still ends the last line")
            << "short words then " + QString(u'z').repeated(45)
            << "short words then " + QString(u'z').repeated(45);
    }
    void wrapping()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString wrapped = ZVNBankEntry::splittedDetailedText(text);
        QCOMPARE(wrapped, expected);
        const QStringList lines = wrapped.split(u'\n');
        // The last line is left out of the check because the final word joins it whatever its
        // length.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            QVERIFY(lines[i].size() <= 40);
        // Wrapping again gives the same lines.
        QCOMPARE(ZVNBankEntry::splittedDetailedText(wrapped), wrapped);
    }

    void preservedLineBreaksAreCounted()
    {
        BankEntryRecord r = bankEntryTestRecord();
        r.detailedText = QStringLiteral("one\ntwo\nthree");
        r.preserveLineBreaks = true;
        auto kept = ZVNBankEntry::bankEntryWithRecord(r);
        QCOMPARE(kept->detailedText(), r.detailedText);
        QCOMPARE(kept->numberOfTextLines(), 3);
        kept->setDetailedText(QStringLiteral("a\nb"));
        QCOMPARE(kept->numberOfTextLines(), 2); // counted again for a new text
        // Without the flag the two breaks become blanks, and the resulting 13 characters fit on
        // one line, so the count goes from three to one.
        r.preserveLineBreaks = false;
        auto wrapped = ZVNBankEntry::bankEntryWithRecord(r);
        QCOMPARE(wrapped->detailedText(), QStringLiteral("one two three"));
        QCOMPARE(wrapped->numberOfTextLines(), 1);
    }

    // Which two lines are one booking; the fields decide, not only the hashes.
    void equality_data()
    {
        // `change` names the fields in which the second record differs, and `iso` gives both
        // records a bank reference. The rows show two rules: without a reference the balance and
        // the bank decide, with one they don't, but the reference does.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("iso");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same MT940 line") << "" << false << true;
        QTest::newRow("MT940: other balance") << "balance" << false << false;
        QTest::newRow("MT940: other text") << "text" << false << false;
        QTest::newRow("MT940: other bank") << "bank" << false << false;
        QTest::newRow("MT940: repeated line of one file") << "duplicated" << false << false;
        QTest::newRow("MT940: other value day") << "dateValue" << false << false;
        QTest::newRow("MT940: other time, same days") << "time" << false << true;
        QTest::newRow("MT940: other file") << "fileName" << false << true;
        QTest::newRow("camt: same reference, other balance and bank") << "balance+bank" << true << true;
        QTest::newRow("camt: other reference") << "acctSvcrRef" << true << false;
        QTest::newRow("camt: other detailed text") << "detailedText" << true << false;
        QTest::newRow("camt: other account") << "account" << true << false;
    }
    void equality()
    {
        QFETCH(QString, change);
        QFETCH(bool, iso);
        QFETCH(bool, equal);
        BankEntryRecord r = bankEntryTestRecord();
        if (iso)
            r.acctSvcrRef = QStringLiteral("REF-1");
        // Copied after the reference is set, so that both records carry REF-1 and differ only in
        // what the row names.
        BankEntryRecord o = r;
        // Balance and bank are looked for inside the name, so that the row "balance+bank" changes
        // both. The other fields need an exact match.
        if (change.contains(QLatin1String("balance")))
            o.balance = Decimal::fromString(QStringLiteral("999"));
        if (change.contains(QLatin1String("bank")))
            o.bank = QStringLiteral("ZKB");
        if (change == QLatin1String("text"))
            o.text = QStringLiteral("Zahlung Mieten");
        if (change == QLatin1String("duplicated"))
            o.duplicated = 1;
        if (change == QLatin1String("dateValue"))
            o.dateValue = o.dateValue.addDays(1);
        // One hour past midnight is still the same day, and only the day counts in the comparison.
        if (change == QLatin1String("time"))
            o.date = o.date.addSecs(3600);
        if (change == QLatin1String("fileName"))
            o.fileName = QStringLiteral("other.sta");
        if (change == QLatin1String("acctSvcrRef"))
            o.acctSvcrRef = QStringLiteral("REF-2");
        if (change == QLatin1String("detailedText"))
            o.detailedText = QStringLiteral("Miete April");
        if (change == QLatin1String("account"))
            o.account = QStringLiteral("CH5604835012345678009");
        // The two entries get different identifiers even when their records are alike, so a row
        // that expects equality also shows that the identifier plays no part.
        const auto a = ZVNBankEntry::bankEntryWithRecord(r);
        const auto b = ZVNBankEntry::bankEntryWithRecord(o);
        QCOMPARE(a->isEqual(*b), equal);
        QCOMPARE(b->isEqual(*a), equal);
        // Equal entries must share the store key, or a lookup by key would miss them. The reverse
        // isn't checked: entries that differ may share one.
        if (equal)
            QCOMPARE(a->storeKey(), b->storeKey());
        QVERIFY(a->isEqual(*a));
    }

    // The store refuses exactly the entries equal to one it holds, whatever way it looks them up: each
    // entry offered is compared with every held one here. Halfway, the store's IBANs are filled in on
    // held entries (as re-indexing does), which lets lines of other formats meet camt.053 lines.
    void storeRefusesExactlyTheEqualEntries_data()
    {
        QTest::addColumn<int>("formats");
        QTest::addColumn<unsigned>("seed");
        QTest::newRow("lines of other formats") << 0 << 1u;
        QTest::newRow("camt.053 lines") << 1 << 2u;
        QTest::newRow("both formats") << 2 << 3u;
        QTest::newRow("both formats, other draw") << 2 << 4u;
    }
    void storeRefusesExactlyTheEqualEntries()
    {
        QFETCH(int, formats);
        QFETCH(unsigned, seed);
        // Declared before the store, so it is destroyed after it and outlives every lookup the
        // store makes.
        BankEntryTestServices services;
        DatabaseServicesProvider::install(&services);
        ZVNSharedBankEntries store;
        std::vector<ZVNBankEntryPtr> held;
        const auto pool = bankEntryTestPool(400, formats, seed);
        int refused = 0;
        for (size_t i = 0; i < pool.size(); ++i) {
            if (i == pool.size() / 2) {
                // `held` shares its entries with the store, so setting the IBAN changes them while
                // they are filed there. The store has to find them by their new values from then
                // on, without being told here.
                for (const ZVNBankEntryPtr& entry : held) {
                    if (entry->iban().isEmpty())
                        entry->setIban(QStringLiteral("CH9300762011623852957"));
                }
            }
            const ZVNBankEntryPtr& entry = pool[i];
            const bool added = store.addBankEntry(entry);
            // The plain search through all held entries is the yardstick for the store's quicker
            // lookup. `held` gets the new entry only after this step; otherwise an added entry
            // would be found equal to itself.
            const bool equalHeld = std::any_of(
                held.begin(), held.end(), [&entry](const ZVNBankEntryPtr& h) { return h->isEqual(*entry); });
            QCOMPARE(added, !equalHeld);
            // Holds for refused entries too, because an equal one is then in the store.
            QVERIFY(store.containsBankEntry(entry));
            if (added)
                held.push_back(entry);
            else
                ++refused;
        }
        QCOMPARE(store.count(), qsizetype(held.size()));
        // Both kinds of outcome were met.
        QVERIFY(refused > 20);
        // Without these limits a pool of entries that are all different, or all alike, would pass
        // while testing only one outcome.
        QVERIFY(held.size() > 20);
    }

    // The set finds for each entry one it holds that is equal to it, and forgets an entry it removed.
    void setFindsAndForgets()
    {
        ZVNBankEntrySet set;
        std::vector<ZVNBankEntryPtr> held;
        const auto pool = bankEntryTestPool(300, 2, 9);
        for (const ZVNBankEntryPtr& entry : pool) {
            if (set.insert(entry).second)
                held.push_back(entry);
        }
        for (const ZVNBankEntryPtr& entry : pool) {
            const auto found = set.find(entry);
            QVERIFY(found != set.end());
            QVERIFY((*found)->isEqual(*entry));
        }
        // Every other one held goes; what it alone matched is no longer found, what remains still is.
        std::vector<ZVNBankEntryPtr> kept;
        // Odd positions are erased and even ones kept. Erasing has to report exactly one removal,
        // though other held entries may be close matches.
        for (size_t i = 0; i < held.size(); ++i) {
            if (i % 2)
                QCOMPARE(set.erase(held[i]), size_t(1));
            else
                kept.push_back(held[i]);
        }
        QCOMPARE(set.size(), kept.size());
        for (const ZVNBankEntryPtr& entry : pool) {
            // Searches all kept entries again instead of remembering which one matched earlier.
            // With two formats, held entries that differ from each other can equal the same third
            // entry, so one may still be found after its first match has gone.
            const bool equalKept = std::any_of(
                kept.begin(), kept.end(), [&entry](const ZVNBankEntryPtr& k) { return k->isEqual(*entry); });
            QCOMPARE(set.find(entry) != set.end(), equalKept);
        }
        // Walking the set must meet as many entries as size() reports, so nothing erased may
        // linger in the iteration.
        QCOMPARE(size_t(std::distance(set.begin(), set.end())), kept.size());
    }

    // Through many removals and additions (entries added again after they went), the set finds for each
    // entry the newest held one equal to it under its own format's rule, else the newest equal across
    // formats, and nothing once no equal one is held.
    void setFindsTheNewestEqualThroughChanges()
    {
        const auto pool = bankEntryTestPool(240, 2, 11);
        std::mt19937 random(5);
        ZVNBankEntrySet set;
        std::vector<ZVNBankEntryPtr> held; // oldest first
        // Works out the answer the slow way: the first pass looks only at entries of the same
        // format, the second only at the other, each from the newest back. If an older camt.053
        // entry and a newer MT940 entry both equal a camt.053 entry, the older one is returned.
        const auto expectedFor = [&held](const ZVNBankEntryPtr& entry) -> const ZVNBankEntry* {
            for (const bool sameFormat : {true, false}) {
                for (auto it = held.rbegin(); it != held.rend(); ++it) {
                    if (((*it)->isISOEntry() == entry->isISOEntry()) == sameFormat && entry->isEqual(**it))
                        return it->get();
                }
            }
            return nullptr;
        };
        int removed = 0;
        // From the second round on, the same objects are offered again after their removal. One
        // that is taken back in counts as the newest, whatever place it had before.
        for (int round = 0; round < 6; ++round) {
            for (const ZVNBankEntryPtr& entry : pool) {
                // Must be worked out before the insertion, while `held` still shows what the set
                // contained. The raw pointer stays valid because `held` keeps the entry alive.
                const ZVNBankEntry* expected = expectedFor(entry);
                const auto [found, added] = set.insert(entry);
                QCOMPARE(added, expected == nullptr);
                // An insertion that succeeds points at the entry itself; a refused one has to
                // point at the very object that find() would give, not just at some equal one.
                QCOMPARE(found->get(), added ? entry.get() : expected);
                if (added)
                    held.push_back(entry);
            }
            // Asked again once all insertions are done, since entries added later in the round may
            // now be the newest match for earlier ones.
            for (const ZVNBankEntryPtr& entry : pool) {
                const auto found = set.find(entry);
                const ZVNBankEntry* expected = expectedFor(entry);
                QCOMPARE(found == set.end() ? nullptr : found->get(), expected);
            }
            // Two thirds of what is held go, in a random order; the others keep the order they were added in.
            std::vector<ZVNBankEntryPtr> going = held;
            std::shuffle(going.begin(), going.end(), random);
            // The division rounds down, so the remainder goes as well: of 100 held entries 67 are
            // erased and 33 stay.
            going.resize(going.size() - going.size() / 3);
            for (const ZVNBankEntryPtr& entry : going) {
                QCOMPARE(set.erase(entry), size_t(1));
                // std::find compares the pointers here, not the fields, so precisely the erased
                // object leaves the list. `entry` refers into `going`, which is a copy, and
                // therefore survives the change to `held`.
                held.erase(std::find(held.begin(), held.end(), entry));
                ++removed;
            }
            QCOMPARE(set.size(), held.size());
        }
        QVERIFY(removed > 100);
    }

    // A subclass of the entry is another class: not equal; the orderings see it as an entry.
    void otherClassIsNeverEqual()
    {
        struct OtherEntry : ZVNBankEntry
        {
        };
        const auto entry = ZVNBankEntry::bankEntryWithRecord(bankEntryTestRecord());
        OtherEntry other;
        other.setAmount(entry->amount());
        QVERIFY(!entry->isEqual(other));
    }

    // The same bookings read from two overlapping MT940 files and from a camt.053 file: the store keeps
    // each booking once, and the two equal lines of one file stay two.
    void duplicatesAcrossFiles_data()
    {
        // In the second row the MT940 files carry the bank's number while the camt.053 file
        // carries the IBAN. The bookings can meet only through the installed services.
        QTest::addColumn<QByteArray>("mt940Account");
        QTest::newRow("MT940 names the IBAN") << QByteArray("CH9300762011623852957");
        QTest::newRow("MT940 names the bank's number") << QByteArray("0011-6238.529.57");
    }
    void duplicatesAcrossFiles()
    {
        QFETCH(QByteArray, mt940Account);
        BankEntryTestServices services;
        DatabaseServicesProvider::install(&services);
        QTemporaryDir dir;
        // From the opening 100 the balance runs to 150, then 130, then 110. The two rents agree in
        // every line of text and are told apart by 130 and 110.
        const BankEntryRecords first = bankEntryTestReadMT940(
            dir.path(), QStringLiteral("a.sta"),
            bankEntryTestMT940(mt940Account,
                               ":61:2101050105C50,00NTRFNONREF\n:86:Gutschrift Muster AG\n"
                               ":61:2101060106D20,00NTRFNONREF\n:86:Miete\n"
                               ":61:2101060106D20,00NTRFNONREF\n:86:Miete\n",
                               "210106CHF110,00"));
        QCOMPARE(first.size(), 3);
        // The two rents of one day differ by the running balance after each.
        QVERIFY(!ZVNBankEntry::bankEntryWithRecord(first[1])->isEqual(
            *ZVNBankEntry::bankEntryWithRecord(first[2])));
        // The second file repeats the first day and adds one more booking.
        const BankEntryRecords second = bankEntryTestReadMT940(
            dir.path(), QStringLiteral("b.sta"),
            bankEntryTestMT940(mt940Account,
                               ":61:2101050105C50,00NTRFNONREF\n:86:Gutschrift Muster AG\n"
                               ":61:2101070107C5,00NTRFNONREF\n:86:Zins\n",
                               "210107CHF155,00"));
        QCOMPARE(second.size(), 2);
        // camt.053 of the first day and a booking of the same amount that is another booking.
        const BankEntryRecords camt =
            bankEntryTestReadCamt(bankEntryTestCamtEntry("50.00", "CRDT", "2021-01-05", "R-1") +
                                  bankEntryTestCamtEntry("50.00", "CRDT", "2021-01-05", "R-2"));
        QCOMPARE(camt.size(), 2);

        ZVNSharedBankEntries store;
        int added = 0;
        // The order matters for the count by file: both MT940 files are stored before the camt.053
        // entries arrive, so the match across formats is made against entries already held.
        for (const BankEntryRecords* file : {&first, &second, &camt}) {
            for (const BankEntryRecord& record : *file)
                added += store.addBankEntry(ZVNBankEntry::bankEntryWithRecord(record)) ? 1 : 0;
        }
        // a.sta: 3; b.sta: 1 new (interest); camt: R-1 is the credit of a.sta (balance 150), R-2 (balance
        // 200) another booking of the same amount.
        QCOMPARE(added, 5);
        QCOMPARE(store.count(), 5);
    }

    void order()
    {
        BankEntryRecord r = bankEntryTestRecord();
        const auto a = ZVNBankEntry::bankEntryWithRecord(r);
        // The changes add up: the second entry has a later value day, and the third keeps that and
        // gets a later booking day as well.
        r.dateValue = r.dateValue.addDays(1);
        const auto laterValue = ZVNBankEntry::bankEntryWithRecord(r);
        r.date = r.date.addDays(1);
        const auto laterBooking = ZVNBankEntry::bankEntryWithRecord(r);
        QVERIFY(a->compare(*laterValue) < 0);
        QVERIFY(laterValue->compare(*laterBooking) < 0);
        QVERIFY(laterBooking->compare(*a) > 0);
        // Same dates: the identifier decides (made later, greater).
        const auto twin = ZVNBankEntry::bankEntryWithRecord(bankEntryTestRecord());
        // Both have the same creation date, so the first 14 digits agree and the counter decides.
        QVERIFY(a->compare(*twin) < 0);
        // An absent date orders first.
        auto undated = ZVNBankEntry::bankEntryWithDate(QDateTime::currentDateTime());
        // This entry has only a creation date, and its identifier, made from the present time,
        // would place it after the 2024 entry. It still comes first because its booking date is
        // absent.
        QVERIFY(undated->compare(*a) < 0);
        QVERIFY(a->compare(*undated) > 0);
    }

    void derivedTexts_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("quarter");
        // The days sit at the edges of their quarters where possible: 31 March is the last day of
        // Q1 and 1 July the first of Q3. Months are expected without a leading zero.
        QTest::newRow("March") << QDate(2023, 3, 31) << "2023"
                               << "3"
                               << "Q1";
        QTest::newRow("November") << QDate(2024, 11, 1) << "2024"
                                  << "11"
                                  << "Q4";
        QTest::newRow("July") << QDate(2024, 7, 1) << "2024"
                              << "7"
                              << "Q3";
    }
    void derivedTexts()
    {
        QFETCH(QDate, day);
        auto entry = ZVNBankEntry::bankEntryWithDate(day.startOfDay());
        // bankEntryWithDate() leaves the booking date absent, as order() relies on, so it has to
        // be set before year, month and quarter can be asked for.
        entry->setDate(day.startOfDay());
        QTEST(entry->bankEntryYear(), "year");
        QTEST(entry->bankEntryMonth(), "month");
        QTEST(entry->bankEntryQuarter(), "quarter");
    }

    void plistRepresentationLeavesOutAbsentValues()
    {
        const auto entry = ZVNBankEntry::bankEntryWithRecord(bankEntryTestRecord());
        const QVariantMap plist = entry->plistRepresentation();
        // The record never sets these two, and their keys must be missing altogether, not present
        // with an empty value.
        QVERIFY(!plist.contains(QStringLiteral("endToEndId")));
        QVERIFY(!plist.contains(QStringLiteral("msgId")));
        QCOMPARE(plist.value(QStringLiteral("dateString")).toString(), QStringLiteral("20240305"));
        QCOMPARE(plist.value(QStringLiteral("uID")).toString(), entry->uID());
    }

    // Every archived field comes back; the statement date is not archived; retired bank codes are
    // brought up to date.
    void archiveRoundTrip()
    {
        BankEntryRecord r = bankEntryTestRecord();
        // Set on purpose, so that its absence after reading shows that it was left out of the
        // archive and not merely never filled in.
        r.dateOfExtract = QDateTime(QDate(2024, 3, 7), QTime(0, 0));
        r.dateOfUpdate = QDateTime(QDate(2024, 3, 8), QTime(9, 30));
        r.iban = QStringLiteral("CH9300762011623852957");
        r.msgId = QStringLiteral("M");
        r.pmtInfId = QStringLiteral("P");
        r.endToEndId = QStringLiteral("E");
        r.attachementName = QStringLiteral("img.pdf");
        r.ntryRef = QStringLiteral("N");
        r.acctSvcrRef = QStringLiteral("A");
        r.duplicated = 2;
        r.bank = QStringLiteral("GKB");
        auto entry = ZVNBankEntry::bankEntryWithRecord(r);
        // The bank code is already replaced when the entry is made, so the archive written below
        // holds the new code.
        QCOMPARE(entry->bank(), QStringLiteral("GRKB"));
        entry->setFlag(true);
        entry->setFile(QStringLiteral("/old/path/stmt.sta"));
        entry->setEDocumentName(QStringLiteral("doc"));
        QString error;
        const QByteArray data = KeyedArchiver::archivedDataWithRootObject(ArchiveValue(entry), &error);
        QVERIFY2(!data.isEmpty(), qPrintable(error));
        auto read = KeyedUnarchiver::unarchivedObjectOfClass<ZVNBankEntry>(
            ZVNBankEntry::secureCodingClasses(), data, &error);
        QVERIFY2(read, qPrintable(error));
        // Equality covers only part of an entry: with a bank reference set, as here, it ignores
        // the balance, and it never looks at the identifier. That is why the fields are compared
        // one by one below.
        QVERIFY(read->isEqual(*entry));
        // Reading must restore the stored identifier and not make a new one.
        QCOMPARE(read->uID(), entry->uID());
        QCOMPARE(read->flag(), true);
        QCOMPARE(read->file(), entry->file());
        QCOMPARE(read->eDocumentName(), QStringLiteral("doc"));
        QCOMPARE(read->duplicated(), std::optional<qint64>(2));
        QCOMPARE(read->dateOfUpdate(), r.dateOfUpdate);
        QVERIFY(!read->dateOfExtract().isValid());
        for (const char* key :
             {"msgId", "pmtInfId", "endToEndId", "attachementName", "ntryRef", "acctSvcrRef", "iban",
              "currency", "text", "detailedText", "account", "fileName"})
            QCOMPARE(read->valueForKey(QString::fromLatin1(key)),
                     entry->valueForKey(QString::fromLatin1(key)));
        QVERIFY(*read->balance() == *Decimal::fromString(QStringLiteral("1000.50")));
        QCOMPARE(read->version(), 2);
    }

    // A file name read from outside never leads out of the account's folder.
    void filePathStaysInsideTheAccountFolder_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("hasPath");
        QTest::newRow("plain") << "stmt.sta" << true;
        QTest::newRow("postal sub-folder") << "2024/stmt.xml" << true;
        QTest::newRow("parent") << "../../stmt.sta" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("empty component") << "a//b" << false;
    }
    void filePathStaysInsideTheAccountFolder()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, hasPath);
        QVERIFY(QDir().mkpath(currentDatabasePath()));
        BankEntryTestRules rules;
        // The rules let the account be recognised as an IBAN, which the folder of its statements
        // is named after.
        AccountRulesProvider::install(&rules);
        // Earlier tests asked for the folder without account rules, which marks the IBAN as missing.
        ZVNErrorsReporting::sharedErrorsReporting().clearAlreadyReportedErrors();
        BankEntryRecord r = bankEntryTestRecord();
        r.fileName = fileName;
        const auto entry = ZVNBankEntry::bankEntryWithRecord(r);
        const QString path = entry->filePath();
        // Removed before the checks, not after them: a failing check returns from the function at
        // once, and cleanup() resets only the database services, so the provider would keep
        // pointing at the local rules.
        AccountRulesProvider::install(nullptr);
        // A refused name gives a null path, not a shortened or corrected one. The empty component
        // is refused as well, though it wouldn't lead out of the folder.
        QCOMPARE(!path.isNull(), hasPath);
        if (hasPath)
            QVERIFY(path.endsWith(QStringLiteral("/UBS/CH9300762011623852957/") + fileName));
    }
};

ZV_TEST_CLASS(BankEntryTest)
#include "tst_BankEntry.moc"
