/*
 * Runs the MT940 statement readers, the converter that picks one by bank code, and the record
 * helpers that mark repeats and release lists, and compares their results with fixed values or
 * with a second way of reading the same input. The input comes from stored fixtures, from text
 * built in place, or from files written into a temporary folder. Entries are mostly turned into
 * plain strings before they are compared, so that a failure shows the differing value. Functions
 * ending in _data lay out rows, and the test of the same name fetches the columns of one row per
 * run. The state set outside a test's own objects is the installed DatabaseServicesProvider, which
 * has to be in place before a reader parses and is set back to null afterwards.
 */
#include "StatementFixtures.h"
#include "TestMain.h"
#include "foundation/DatabaseServicesProvider.h"
#include "statements/ZVNBankFilesToBankEntriesConverter.h"
#include "statements/mt940/MT940PreParser.h"
#include "statements/mt940/MT940SwiftFileParser.h"
#include "statements/mt940/MT940SwiftFileParserCS.h"
#include "statements/mt940/MT940SwiftFileParserZKB.h"
#include "statements/mt940/MT940Tags.h"
#include "statements/mt940/MT940Utilities.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

using StatementFixtures::write;

// The folder macro is pasted to the literal beside it at compile time, so ZV_TEST_DATA_DIR has to
// expand to a string literal, not to a variable or a call.
QString fixture(const QString& name)
{
    return QStringLiteral(ZV_TEST_DATA_DIR "/mt940/") + name;
}

// Reads either the amounts or the running balances as text. An absent value becomes the text of
// notANumber() instead of being left out, so the list keeps one item per entry and a missing
// balance fails the comparison at its own position.
QStringList amounts(const BankEntryRecords& entries, bool balances = false)
{
    QStringList list;
    for (const auto& entry : entries)
        list << (balances ? entry.balance : entry.amount).value_or(Decimal::notANumber()).toString();
    return list;
}

// Date, value date and account are fixed, so two records made here differ in nothing but amount
// and text. Two calls with the same arguments therefore give records that count as repeats of each
// other.
BankEntryRecord record(const char* amount, const char* text)
{
    BankEntryRecord entry;
    entry.amount = Decimal::fromString(QString::fromLatin1(amount));
    entry.date = QDateTime(QDate(2021, 1, 5), QTime(12, 0));
    entry.dateValue = entry.date;
    entry.text = QString::fromLatin1(text);
    entry.account = QStringLiteral("CH9300762011623852957");
    return entry;
}

// The own accounts a binder knows, for the readers' IBAN look-up.
class OwnAccounts : public DatabaseServicesProvider
{
public:
    // Answers for exactly one spelling of one account and gives a null string for any other. A
    // reader that passed on the whole :25: text, such as "BIC/0835-123456-71", would get nothing
    // back, so the tests also prove that the part before the slash is cut off first.
    QString myIBANForAccountWithAnyRepresentation(const QString& account, const QString&) const override
    {
        return account == QLatin1String("0835-123456-71") ? QStringLiteral("CH5604835012345678009")
                                                          : QString();
    }
};

// Stands in for the program's receiving side and writes down what it is told. It knows the account
// "KNOWN" alone, so the account ACC used in the tests is reported as not matched.
class Receiver : public BankEntriesReceiver
{
public:
    void addBankEntry(BankEntryRecord entry) override { added.append(std::move(entry)); }
    bool couldFindBankConnectionAccount(const QString& account) const override
    {
        asked << account;
        return account == QLatin1String("KNOWN");
    }
    BankEntryRecords added;
    // Mutable because the question arrives through a const method. Questions are kept in order and
    // with repetitions, so a test can tell one look-up per account from one look-up per entry.
    mutable QStringList asked;
};

// Every value of an entry in one line, absent values told from empty ones. Dates by their day: their
// time of day is the moment of reading.
QString readersDescribedEntry(const BankEntryRecord& entry)
{
    // A null QString compares equal to an empty one, so comparing the fields directly would miss a
    // reader that leaves a field unset where another sets it empty. The written marker makes the
    // two differ.
    const auto text = [](const QString& value) { return value.isNull() ? QStringLiteral("<null>") : value; };
    const auto number = [](const std::optional<Decimal>& value) {
        return value ? value->toString() : QStringLiteral("<none>");
    };
    const auto date = [](const QDateTime& value) {
        return value.isValid() ? value.date().toString(Qt::ISODate) : QStringLiteral("<invalid>");
    };
    // A counter that is unset and a counter of 0 are also written differently, as "<unset>" and
    // "0". A field added to BankEntryRecord has to be added here too, or the tests comparing these
    // lines will not notice when two ways of reading disagree on it.
    return QStringList{date(entry.creationDate),
                       date(entry.date),
                       date(entry.dateValue),
                       date(entry.dateOfExtract),
                       date(entry.dateOfUpdate),
                       number(entry.amount),
                       number(entry.balance),
                       text(entry.currency),
                       text(entry.text),
                       text(entry.detailedText),
                       text(entry.account),
                       text(entry.iban),
                       text(entry.fileName),
                       text(entry.bank),
                       text(entry.attachementName),
                       text(entry.ntryRef),
                       text(entry.pmtInfId),
                       text(entry.msgId),
                       text(entry.endToEndId),
                       text(entry.acctSvcrRef),
                       entry.duplicated ? QString::number(*entry.duplicated) : QStringLiteral("<unset>"),
                       entry.preserveLineBreaks ? QStringLiteral("lines kept") : QStringLiteral("wrapped")}
        .join(QLatin1Char('|'));
}

// The bytes of a fixture written with LF line ends, delivered another way: every line end as CRLF, the
// messages (each closed by "-}") with different line ends as when two downloads are joined, or a stray
// control byte between two messages.
QByteArray readersDelivered(const QByteArray& clean, const QString& variant)
{
    // Cut after each closing "-}" (and its line end), keeping every byte.
    QByteArrayList parts;
    // Each part runs from the end of the last one through the three bytes of "-}\n". For
    // "A-}\nB-}\n" the first match is at 1, giving "A-}\n" and from = 4. The second is at 5,
    // giving "B-}\n" and from = 8, which is the size, so no remainder is added.
    qsizetype from = 0;
    for (qsizetype at = clean.indexOf("-}\n"); at >= 0; at = clean.indexOf("-}\n", from)) {
        parts << clean.mid(from, at + 3 - from);
        from = at + 3;
    }
    if (from < clean.size())
        parts << clean.mid(from);
    // The variants below treat the first message and the rest differently, so with a single
    // message there would be no border to disturb. Q_ASSERT checks this in debug builds.
    Q_ASSERT(parts.size() >= 2);
    // Takes its text by value, so the caller's bytes stay as they are. The text must hold bare LF
    // line ends, since an existing CRLF would become CR CR LF.
    const auto crlf = [](QByteArray text) { return text.replace("\n", "\r\n"); };
    if (variant == QLatin1String("CRLF"))
        return crlf(clean);
    if (variant == QLatin1String("LF, then CRLF"))
        return parts[0] + crlf(parts.mid(1).join());
    if (variant == QLatin1String("CRLF, then LF"))
        return crlf(parts[0]) + parts.mid(1).join();
    // The two hex digits start at position 5: "byte 1a" gives "1a", read in base 16 as 26. The
    // value is added as a single char, not as a C string, so that "byte 00" really puts a zero
    // byte between the messages.
    if (variant.startsWith(QLatin1String("byte ")))
        return parts[0] + char(variant.mid(5).toInt(nullptr, 16)) + parts.mid(1).join();
    // The prefix is 15 characters long, so the digits start at 15. This name also begins with
    // "CRLF", which is why the plain variant above is compared whole and not by its beginning.
    if (variant.startsWith(QLatin1String("CRLF with byte ")))
        return crlf(parts[0]) + char(variant.mid(15).toInt(nullptr, 16)) + crlf(parts.mid(1).join());
    // Each replacement fits the reference of one fixture's later message and leaves the other
    // fixtures alone. The first message is not searched, so it keeps its own reference while the
    // rest opens with STARTUMS and uses CRLF.
    if (variant == QLatin1String("LF, then CRLF opened by STARTUMS")) {
        QByteArray rest = parts.mid(1).join();
        return parts[0] + crlf(rest.replace(":20:LE0002", ":20:STARTUMS")
                                   .replace(":20:ZKB2", ":20:STARTUMS")
                                   .replace(":20:STMT002", ":20:STARTUMS"));
    }
    // Drops the LF that ends the first part, so that the closing "-}" is followed at once by the
    // first byte of the next message.
    if (variant == QLatin1String("no line end between messages"))
        return parts[0].chopped(1) + parts.mid(1).join();
    // Returns a stored file in place of changed bytes, and the clean text goes unused. If the file
    // cannot be opened the result is empty, and the test then fails because the expected entries
    // are absent.
    if (variant.startsWith(QLatin1String("file "))) {
        QFile file(QStringLiteral(ZV_TEST_DATA_DIR "/mt940/") + variant.mid(5));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Reached by the plain name and by a misspelt one. In a debug build the assertion stops on a
    // misspelling, which would otherwise compare the clean file with itself and pass.
    Q_ASSERT(variant == QLatin1String("LF"));
    return clean;
}

// The caller owns the reader. Any name other than ZKB and CS gives the generic reader under the
// class name for BCGE. The readers come back as their common base, so a test can call parse() and
// read entries, reports and balance counts alike for all three.
std::unique_ptr<StatementReader> readersMade(const QString& reader, const QString& path)
{
    if (reader == QLatin1String("ZKB"))
        return std::make_unique<MT940SwiftFileParserZKB>(path, QStringLiteral("german"));
    if (reader == QLatin1String("CS"))
        return std::make_unique<MT940SwiftFileParserCS>(path, QStringLiteral("german"));
    return std::make_unique<MT940SwiftFileParser>(path, QStringLiteral("german"),
                                                  QStringLiteral("MT940SwiftFileParserBCGE"));
}

} // namespace

// QtTest runs each private slot as a test and calls a matching _data slot first to get its rows. A
// column must be fetched under the name and type it was added with. A failing QVERIFY or QCOMPARE
// returns from the function it stands in, which is why lambdas that give a value collect strings
// and leave the checking to the test body.
class MT940ReadersTest : public QObject
{
    Q_OBJECT

private slots:
    // --- Letting go of records
    // ---------------------------------------------------------------------------------------------
    // Records let go of in bulk give each text's references back once per run of records that share it:
    // texts kept elsewhere (a copy of a field, of a record, of the whole list) stay as they were, and
    // nothing is let go of twice or kept (the sanitizer build checks both). Runs of shared texts, texts
    // of their own, empty and static texts, and batches that cut through runs.
    void recordsLetGoOfInBulkLeaveTheirCopies_data()
    {
        // The list lengths lie on both sides of the point where the release works in batches. 9001
        // is no multiple of three, so three threads cannot each get the same number of records.
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("listShared");
        QTest::addColumn<int>("count");
        QTest::newRow("one thread") << 1 << false << 9001;
        QTest::newRow("three threads") << 3 << false << 9001;
        QTest::newRow("a copy of the list kept") << 3 << true << 9001;
        QTest::newRow("too few for batches") << 3 << false << 100;
    }
    void recordsLetGoOfInBulkLeaveTheirCopies()
    {
        QFETCH(int, threads);
        QFETCH(bool, listShared);
        QFETCH(int, count);
        const QString file = QStringLiteral("statement.sta");
        const QString block = QString(64, QLatin1Char('x')) + QStringLiteral("Zahlung");
        BankEntryRecords entries;
        for (int i = 0; i < count; ++i) {
            BankEntryRecord entry = record(i % 3 ? "-20" : "5", "Miete");
            entry.fileName = file;                               // one text for all
            // Whole division by seven makes runs: records 0 to 6 have their own number as text, 7
            // to 13 share the one block, 14 to 20 have their own again. Record 7 is thus the first
            // that shares the block, and the text kept from it below must equal the block.
            entry.text = i / 7 % 2 ? block : QString::number(i); // runs and texts of their own
            // Every fifth record has a null text. The others copy 9 to 57 characters of the 71 in
            // the block into storage of their own, so neighbouring records never share this field
            // even where they share the one above.
            entry.detailedText = i % 5 ? QStringView(block).left(8 + i % 50).toString() : QString();
            entry.bank = i % 11 ? QStringLiteral("BANK") : QString(QLatin1String("")); // static and empty
            entries.append(entry);
        }
        // Joining the fields builds a new string with its own storage. The descriptions taken
        // before the release therefore stay right even if a field's shared text were wrongly
        // freed, and can serve as the measure afterwards.
        const auto described = [](const BankEntryRecord& entry) {
            return entry.fileName + QLatin1Char('|') + entry.text + QLatin1Char('|') + entry.detailedText +
                   QLatin1Char('|') + entry.bank + QLatin1Char('|') + entry.account;
        };
        QStringList expected;
        for (const BankEntryRecord& entry : std::as_const(entries))
            expected << described(entry);
        // When the row asks for it, this second list shares the records and is read again after
        // the release. Otherwise it is empty, and the records are held by the one list that is let
        // go of.
        const BankEntryRecords list = listShared ? entries : BankEntryRecords();
        const QString keptText = entries[7].text;
        // The middle record is kept whole. With 9001 records it is number 4500, whose text is its
        // own number because 4500 / 7 is 642, an even run. With 100 it is number 50, which lies in
        // run 7 and shares the block.
        const BankEntryRecord keptRecord = entries[count / 2];
        const QString keptRecordText = described(keptRecord);
        // Releases the records and leaves the list empty. The checks after it read the texts kept
        // elsewhere, which would show a text freed while a copy still needed it.
        releaseBankEntryRecords(entries, threads);
        QVERIFY(entries.isEmpty());
        QCOMPARE(keptText, block);
        QCOMPARE(described(keptRecord), keptRecordText);
        if (listShared) {
            QStringList got;
            for (const BankEntryRecord& entry : list)
                got << described(entry);
            QCOMPARE(got, expected);
        }
    }

    // --- Duplicates
    // ---------------------------------------------------------------------------------------------
    void repeatedEntriesAreCounted()
    {
        // The three equal rents start out as entries 0, 2 and 3 with another entry between them.
        // Marking moves them together, so the counters read unset, 1, 2 for the rents and unset
        // for the other entry, which is now last.
        BankEntryRecords entries{record("-20", "Miete"), record("5", "other"), record("-20", "Miete"),
                                 record("-20", "Miete")};
        markDuplicatedBankEntries(entries);
        QStringList counters;
        for (const auto& entry : entries)
            counters << (entry.duplicated ? QString::number(*entry.duplicated) : QStringLiteral("-"));
        QCOMPARE(counters, (QStringList{"-", "1", "2", "-"}));
        // The counter takes part in the comparison. Once marked, a repeat is no longer equal to
        // its first occurrence, and both can be kept as separate bookings.
        QVERIFY(!entries[0].isEqual(entries[1]));
        // Marking again (a reader marks after each statement) keeps the counters and goes on counting.
        entries.append(record("-20", "Miete"));
        // The list now holds the rents with unset, 1 and 2, then the other entry, then a new rent
        // without a counter. The new one has to join the group as 3, and none of the earlier
        // counters may change. The position of the other entry is not looked at here.
        markDuplicatedBankEntries(entries);
        QList<qint64> miete;
        for (const auto& entry : entries)
            if (entry.text == QLatin1String("Miete"))
                miete << entry.duplicated.value_or(0);
        QCOMPARE(miete, (QList<qint64>{0, 1, 2, 3}));
    }

    // Long lists of interleaved repetitions (seeded): the entries end up group after group in the order
    // the groups first appear, members in their order, each counted after the one before it.
    void markingOrdersGroupsAsTheyFirstAppear()
    {
        const char* const texts[] = {"Miete", "Strom", "Lohn", "Zins", "Gebühr", "Steuer", "Post"};
        const char* const amounts[] = {"-20", "5", "1234.50"};
        // The fixed seed makes the twenty rounds the same on each run, so a failure can be
        // repeated. Seven texts and three amounts give at most 21 groups for 1 to 300 entries, so
        // longer rounds are full of repeats while very short ones may have none.
        QRandomGenerator random(20211);
        for (int round = 0; round < 20; ++round) {
            BankEntryRecords entries;
            QList<QString> groupOrder;
            QHash<QString, QStringList> members;
            for (int i = 0, count = 1 + int(random.bounded(300)); i < count; ++i) {
                const char* text = texts[random.bounded(int(std::size(texts)))];
                const char* amount = amounts[random.bounded(int(std::size(amounts)))];
                BankEntryRecord entry = record(amount, text);
                entry.detailedText = QString::number(i); // tells the members apart; not hashed here
                const QString group = entry.text + QLatin1Char('/') + entry.amount->toString();
                // Has to be asked before the next statement, because operator[] adds the missing
                // key. QHash keeps no order of its own, so the order in which groups first appear
                // is held in the separate list.
                if (!members.contains(group))
                    groupOrder << group;
                members[group] << entry.detailedText;
                entries.append(entry);
            }
            QStringList expected;
            // Builds the expected order without the code under test. If entries 0, 1 and 2 are a
            // rent, a wage and the same rent again, the result is rent 0 with counter 0, rent 2
            // with counter 1, then wage 0 in second place with its own index 1 and counter 0.
            for (const QString& group : std::as_const(groupOrder)) {
                const QStringList& order = members[group];
                for (int n = 0; n < order.size(); ++n)
                    expected << group + QLatin1Char(' ') + order[n] + QLatin1Char(' ') + QString::number(n);
            }
            markDuplicatedBankEntries(entries);
            QStringList marked;
            // The first of a group carries no counter, so it is written as 0 to match the position
            // counted above. This test therefore does not tell unset from 0.
            // repeatedEntriesAreCounted does.
            for (const BankEntryRecord& entry : std::as_const(entries))
                marked << entry.text + QLatin1Char('/') + entry.amount->toString() + QLatin1Char(' ') +
                              entry.detailedText + QLatin1Char(' ') +
                              QString::number(entry.duplicated.value_or(0));
            QCOMPARE(marked, expected);
        }
    }

    void entriesThatDifferInTheirTextAreNotMarked()
    {
        BankEntryRecords entries{record("-20", "Miete"), record("-20", "Miete Februar")};
        markDuplicatedBankEntries(entries);
        // An entry without a repeat keeps its counter unset instead of getting 0, so has_value()
        // alone tells whether an entry is a repeat.
        QVERIFY(!entries[0].duplicated && !entries[1].duplicated);
    }

    // Entries whose booking and value dates are one day share their hash without counter across days
    // (the two dates cancel out in it); they are different bookings, and a real repetition in the same
    // list must not make them repeats of each other.
    void entriesOfDifferentDaysAreNotMarked()
    {
        BankEntryRecord later = record("-20", "Miete");
        later.date = later.dateValue = QDateTime(QDate(2021, 2, 5), QTime(12, 0));
        BankEntryRecords entries{record("-20", "Miete"), later, record("5", "other"), record("5", "other")};
        // Makes sure the two days really collide. If the hash changed so that they no longer did,
        // the rest would pass without testing anything, and this line fails first.
        QCOMPARE(entries[0].hashWithoutCounter(), entries[1].hashWithoutCounter());
        markDuplicatedBankEntries(entries);
        QStringList marks;
        for (const auto& entry : entries)
            marks << entry.text + (entry.duplicated ? QString::number(*entry.duplicated) : QString());
        // Both rents stay unmarked and in their places, while the second "other" becomes 1. The
        // equal hash may lead to a closer comparison but must not decide that two bookings are the
        // same.
        QCOMPARE(marks, (QStringList{"Miete", "Miete", "other", "other1"}));
    }

    // The generic reader hashes each entry from its values while reading (texts as they are cut,
    // accounts once per statement); marking the records it made, from their own hashes, must find the
    // same repeats in the same order.
    void readingMarksRepeatsAsTheRecordsDo_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Builds a balanced statement: each entry is a credit of 1,00 from an opening balance of
        // 0,00, so the closing balance is the number of texts. Three texts close at 3,00. Running
        // balances are 1.00, 2.00, 3.00, so equal texts inside one statement are still different
        // entries.
        const auto statement = [](const QByteArray& number, const QByteArray& account,
                                  const QList<QByteArray>& texts) {
            QByteArray text = ":20:" + number + "\n:25:" + account + "\n:28C:1\n:60F:C210104CHF0,00\n";
            for (const QByteArray& entry : texts)
                text += ":61:2101050105C1,00NTRFNONREF\n" +
                        (entry.isNull() ? QByteArray() : ":86:" + entry + "\n");
            return text + ":62F:C210105CHF" + QByteArray::number(texts.size()) + ",00\n";
        };
        // Entries repeat when a statement is delivered again (their running balances are hashed too).
        // Texts of every length around the hash's steps of four characters.
        QList<QByteArray> lengths;
        // Gives texts of 1 to 18 characters, each of a different letter: size 1 is "b", size 18 is
        // eighteen times "s". No text is the beginning of another, so a hash that dropped the last
        // characters of a step could not hide behind a shared start.
        for (int size = 1; size <= 18; ++size)
            lengths << QByteArray(size, char('a' + size));
        const QByteArray once = statement("1", "ACC", {"Miete", "Strom", "Miete"});
        // The two rents inside the statement have the balances 1.00 and 3.00 and are not repeats
        // of each other. Their repeats come from the second delivery, where the balances run
        // through the same values again.
        QTest::newRow("a statement twice") << once + once;
        QTest::newRow("the same entries on another account")
            << once + statement("2", "OTHER", {"Miete", "Strom", "Miete"}) + once;
        const QByteArray everyLength = statement("1", "ACC", lengths);
        QTest::newRow("texts of every length") << everyLength + everyLength;
        // The replacement also reaches the line ends inside the text, so its CRLF becomes CR CR
        // LF, next to a CR standing alone. The hash made while reading has to come out the same as
        // the one made from the finished text.
        const QByteArray crlf =
            QByteArray(once + statement("2", "ACC", {"Zahlung\r\nan Muster AG\rund\r\nSohn", "Strom"}))
                .replace("\n", "\r\n");
        QTest::newRow("CRLF lines and a lone carriage return") << crlf + crlf;
        const QByteArray untold = statement("1", "ACC", {QByteArray(), "Miete", QByteArray()});
        QTest::newRow("entries without text") << untold + untold;
        const QByteArray accented = statement("1", "ACC", {"Gebühr Zürich", "Gebuhr"});
        QTest::newRow("non-ASCII texts") << accented + accented + accented;
    }
    void readingMarksRepeatsAsTheRecordsDo()
    {
        QFETCH(QByteArray, file);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Downloads/BCGE/ACC/statement.sta"));
        write(path, file);
        MT940SwiftFileParser reader(path, QStringLiteral("german"),
                                    QStringLiteral("MT940SwiftFileParserBCGE"));
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parse());
        // The account, text and balance show the order, and -1 stands for an unset counter, so a
        // first entry wrongly marked with 0 would be noticed. The balance is read without a check
        // because each statement in the rows has an opening balance.
        const auto marks = [](const BankEntryRecords& entries) {
            QStringList list;
            for (const BankEntryRecord& entry : entries)
                list << entry.account + QLatin1Char('/') + entry.text + QLatin1Char('/') +
                            entry.balance->toString() + QLatin1Char('/') +
                            QString::number(entry.duplicated.value_or(-1));
            return list;
        };
        BankEntryRecords again = reader.bankEntries();
        const auto repeat = [](const BankEntryRecord& entry) { return entry.duplicated.has_value(); };
        // Without at least one repeat, two unmarked lists would compare equal and prove nothing
        // about marking, so this is checked before the counters are cleared.
        QVERIFY(std::any_of(again.begin(), again.end(), repeat));
        // Works on a copy, so the reader keeps its own counters. Marking the cleared records also
        // puts groups together, so if the reader had left a repeat away from its first occurrence,
        // the order would differ in the comparison.
        for (BankEntryRecord& entry : again)
            entry.duplicated.reset();
        markDuplicatedBankEntries(again);
        QCOMPARE(marks(reader.bankEntries()), marks(again));
    }

    // --- Factory
    // ------------------------------------------------------------------------------------------------
    void factoryPicksTheReaderByBankCode_data()
    {
        // The codes are matched exactly, with letter case. An empty reader name means that no
        // reader is made. The code for CLIENTIS is SSB, so code and class name do not always share
        // their letters.
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("reader");
        QTest::newRow("ZKB") << "ZKB"
                             << "MT940SwiftFileParserZKB";
        QTest::newRow("CS") << "CS"
                            << "MT940SwiftFileParserCS";
        QTest::newRow("RAIF") << "RAIF"
                              << "MT940SwiftFileParserRAIF";
        QTest::newRow("UBS") << "UBS"
                             << "MT940SwiftFileParserUBS";
        QTest::newRow("PF") << "PF"
                            << "MT940SwiftFileParserPF";
        QTest::newRow("BCGE") << "BCGE"
                              << "MT940SwiftFileParserBCGE";
        QTest::newRow("CLIENTIS bank") << "SSB"
                                       << "MT940SwiftFileParserCLIENTIS";
        QTest::newRow("letter case matters") << "raif"
                                             << "";
        QTest::newRow("unknown") << "XYZ"
                                 << "";
        QTest::newRow("none") << ""
                              << "";
    }
    void factoryPicksTheReaderByBankCode()
    {
        QFETCH(QString, bank);
        QFETCH(QString, reader);
        // The path is merely handed over and nothing is written there, since the choice rests on
        // the bank code. The made reader and the name look-up must agree, so a new bank has to be
        // known to both. A null name from a missing reader equals the empty name in the row.
        const auto made = ZVNBankFilesToBankEntriesConverter::parserForFileAtPath(
            QStringLiteral("/x/f.sta"), bank, QStringLiteral("german"));
        QCOMPARE(made ? made->readerClassName() : QString(), reader);
        QCOMPARE(ZVNBankFilesToBankEntriesConverter::readerClassNameForBank(bank), reader);
    }

    void converterAddsEveryEntryAndTestsEachAccountOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Downloads/BCGE/ACC/statement.sta"));
        // The first statement runs 0 + 1 + 2 = 3 and the second 3 + 1 = 4, so both balance. The
        // second has an empty :25:, yet its entry must still arrive as the third one.
        write(path, ":20:A\n:25:ACC\n:28C:1\n:60F:C210104CHF0,00\n"
                    ":61:2101050105C1,00NTRF\n:86:a\n:61:2101050105C2,00NTRF\n:86:b\n:62F:C210105CHF3,00\n"
                    ":20:B\n:25:\n:28C:2\n:60F:C210105CHF3,00\n:61:2101060106C1,00NTRF\n:86:c\n"
                    ":62F:C210106CHF4,00\n");
        Receiver receiver;
        ZVNBankFilesToBankEntriesConverter converter(&receiver, QStringLiteral("BCGE"));
        converter.convertFileAtPath(path);
        QCOMPARE(receiver.added.size(), 3);
        // Three entries from two statements lead to one question about ACC. The receiver does not
        // know that account, so the converter also lists it once as not matched, and the entries
        // are handed over all the same.
        QCOMPARE(receiver.asked, QStringList{"ACC"});
        QCOMPARE(converter.notMatchedAccounts(), QStringList{"ACC"});
        QCOMPARE(receiver.added.first().bank, QStringLiteral("BCGE"));
        // Neither a missing file nor a null path may add anything or undo what was added before,
        // so one converter can go through a list of files with gaps in it.
        converter.convertFileAtPath(dir.filePath(QStringLiteral("missing.sta")));
        converter.convertFileAtPath(QString());
        QCOMPARE(receiver.added.size(), 3);
    }

    // What one conversion tells its caller, so that a file giving nothing is never counted as read.
    void conversionTellsWhatItRead_data()
    {
        using C = ZVNBankFilesToBankEntriesConverter::Conversion;
        QTest::addColumn<QString>("name"); // under Downloads/<bank>/ACC; "" for a null path
        QTest::addColumn<QByteArray>("contents"); // null: the file is not written
        QTest::addColumn<QString>("bank");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("entries");
        const QByteArray statement = ":20:A\n:25:ACC\n:28C:1\n:60F:C210104CHF0,00\n"
                                     ":61:2101050105C1,00NTRF\n:86:a\n:61:2101050105C2,00NTRF\n:86:b\n"
                                     ":62F:C210105CHF3,00\n";
        QTest::newRow("statement") << "s.sta" << statement << "BCGE" << int(C::Read) << 2;
        QTest::newRow("no reader for the bank") << "s.sta" << statement << "XYZ" << int(C::NoReader) << 0;
        QTest::newRow("missing file") << "gone.sta" << QByteArray() << "BCGE" << int(C::Unreadable) << 0;
        QTest::newRow("null path") << "" << QByteArray() << "BCGE" << int(C::Unreadable) << 0;
    }
    void conversionTellsWhatItRead()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(QString, bank);
        QFETCH(int, status);
        QFETCH(int, entries);
        QTemporaryDir dir;
        // The bank code is part of the folder path as well as an argument of the converter, so
        // both say the same for every row. An empty name gives a null path, not the path of the
        // folder.
        const QString path =
            name.isEmpty() ? QString()
                           : dir.filePath(QStringLiteral("Downloads/") + bank + QStringLiteral("/ACC/") + name);
        if (!contents.isNull())
            write(path, contents);
        Receiver receiver;
        ZVNBankFilesToBankEntriesConverter converter(&receiver, bank);
        const auto conversion = converter.convertFileAtPath(path);
        QCOMPARE(int(conversion.status), status);
        // The count told to the caller is checked against the row and against what the receiver
        // really got, so that the two cannot drift apart. isRead() must be true for the status
        // Read and for no other status in the rows.
        QCOMPARE(int(conversion.entries), entries);
        QCOMPARE(int(receiver.added.size()), entries);
        QCOMPARE(conversion.isRead(), status == int(ZVNBankFilesToBankEntriesConverter::Conversion::Read));
    }

    // A page of a web site saved under a statement's name hands nothing on, whatever the reader says.
    void aFileThatIsNoStatementGivesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Downloads/BCGE/ACC/s.sta"));
        write(path, "<html><body>Your session has expired.</body></html>");
        Receiver receiver;
        ZVNBankFilesToBankEntriesConverter converter(&receiver, QStringLiteral("BCGE"));
        // Only the count is checked here, not the status. A caller must not take a readable file
        // as proof that it held a statement.
        QCOMPARE(converter.convertFileAtPath(path).entries, 0);
        QVERIFY(receiver.added.empty());
    }

    // --- Generic reader
    // -----------------------------------------------------------------------------------------
    void genericReaderRunsTheBalancePerStatement()
    {
        MT940SwiftFileParser reader(fixture(QStringLiteral("generic.sta")), QStringLiteral("german"));
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parse());
        const auto& entries = reader.bankEntries();
        QCOMPARE(entries.size(), 4);
        // The fall from 150.00 to 80.00 shows the balance carried from entry to entry. It is
        // worked out by the reader, since an :61: line holds an amount and no balance.
        QCOMPARE(amounts(entries, true), (QStringList{"150.00", "120.00", "100.00", "80.00"}));
        QCOMPARE(reader.wrongBalanceCount(), 0);
        for (const auto& entry : entries) {
            QCOMPARE(entry.dateOfExtract.date(), QDate(2021, 1, 4));
            QCOMPARE(entry.currency, QStringLiteral("CHF"));
            QCOMPARE(entry.fileName, QStringLiteral("generic.sta"));
            QVERIFY(entry.preserveLineBreaks);
        }
        QCOMPARE(entries[1].detailedText, QStringLiteral("Lastschrift\nEnergie AG\nZaehler 12"));
        // The two equal rents differ in their balance, so none is marked.
        QVERIFY(!entries[3].duplicated);
    }

    void equalEntriesOfDifferentStatementsAreMarked()
    {
        // Braces are needed here. With round brackets and two QString() arguments the line would
        // declare a function that returns a reader, and the calls below would not compile.
        MT940SwiftFileParser reader{QString(), QString()};
        reader.setReportsToErrorLog(false);
        // Each copy opens at 100,00 and ends at 80,00, so the balance is the same in all three and
        // does not set the entries apart. They count as 0, 1 and 2, the first being unset and
        // written as 0.
        const QString statement =
            QStringLiteral(":20:A\n:25:ACC\n:28C:1\n:60F:C210104CHF100,00\n"
                           ":61:2101050105D20,00NTRF\n:86:Miete\n:62F:C210105CHF80,00\n");
        QVERIFY(reader.parseText(statement + statement + statement));
        QList<qint64> counters;
        for (const auto& entry : reader.bankEntries())
            counters << entry.duplicated.value_or(0);
        QCOMPARE(counters, (QList<qint64>{0, 1, 2}));
    }

    void unbalancedStatementsAndRefusedEntriesAreReported()
    {
        MT940SwiftFileParser reader(fixture(QStringLiteral("wrong_balance.sta")), QString());
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parse());
        // One entry survives and the refused ones are left out of the list. Each refusal is
        // reported with its line in the file, and since the refused amounts are missing from the
        // sum, the closing balance is reported as well.
        QCOMPARE(amounts(reader.bankEntries()), QStringList{"50.00"});
        QCOMPARE(reader.wrongBalanceCount(), 1);
        const QString reports = reader.reports().join('\n');
        QVERIFY2(reports.contains(QStringLiteral("line 7")) && reports.contains(QStringLiteral("line 9")),
                 qPrintable(reports));
        QVERIFY2(reports.contains(QStringLiteral("Closing balance is wrong")), qPrintable(reports));
    }

    void ownAccountsGiveTheirIBAN()
    {
        OwnAccounts accounts;
        // Must come before parsing, because the reader asks for the IBAN while it makes the
        // entries. The part of :25: after the slash is what is looked up, and the answer replaces
        // the account in the entry.
        DatabaseServicesProvider::install(&accounts);
        MT940SwiftFileParser reader{QString(), QString()};
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parseText(":20:A\n:25:BIC/0835-123456-71\n:28C:1\n:60F:C210104CHF0,00\n"
                                 ":61:2101050105C1,00NTRF\n:86:a\n:62F:C210105CHF1,00\n"));
        DatabaseServicesProvider::install(nullptr);
        QCOMPARE(reader.bankEntries().first().account, QStringLiteral("CH5604835012345678009"));
    }

    void textWithoutStatementIsRefused()
    {
        MT940SwiftFileParser reader{QString(), QString()};
        reader.setReportsToErrorLog(false);
        // An :25: and an :61: line without an opening :20: make no statement, so nothing is
        // guessed from them: the result is false and the list stays empty.
        QVERIFY(!reader.parseText(QStringLiteral(":25:ACC\n:61:2101050105C1,00NTRF\n")));
        QVERIFY(reader.bankEntries().isEmpty());
        QVERIFY(!reader.parse()); // no file
    }

    // --- Credit Suisse
    // -------------------------------------------------------------------------------------------
    void creditSuisseStatementsAreReadOnceAndChecked()
    {
        MT940SwiftFileParserCS reader(fixture(QStringLiteral("cs.txt")), QStringLiteral("german"));
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parse());
        const auto& entries = reader.bankEntries();
        QCOMPARE(amounts(entries), (QStringList{"-200.00", "50.00", "-100.00"}));
        // Entry by entry, -200.00 leads to 800.00, +50.00 to 850.00 and -100.00 to 750.00. The
        // wrong closing balance is not used to correct the running one.
        QCOMPARE(amounts(entries, true), (QStringList{"800.00", "850.00", "750.00"}));
        // The second statement closes at 900.00 instead of 750.00: reported, entries kept.
        QCOMPARE(reader.wrongBalanceCount(), 1);
        QVERIFY(reader.reports().join('\n').contains(QStringLiteral("00002/1")) ||
                reader.reports().join('\n').contains(QStringLiteral("2/1")));
        QCOMPARE(entries[0].account, QStringLiteral("0835-123456-71"));
        QCOMPARE(entries[0].bank, QStringLiteral("CS"));
        QVERIFY(!entries[0].preserveLineBreaks);
        // Code 1017: a blank second line; the advice reference ?05 stays out of the lines. The codes are
        // not in the table: they stand as themselves.
        QCOMPARE(entries[0].detailedText, QStringLiteral("1017\n \nMuster AG"));
        QCOMPARE(entries[0].text, QStringLiteral("1017\nMuster AG"));
        QCOMPARE(entries[1].detailedText, QStringLiteral("2000\nCUSTREF\nEinzahlung\nHans Meier"));
        QCOMPARE(entries[1].text, QStringLiteral("2000\nCUSTREF"));
        QVERIFY(!entries[0].detailedText.contains(QStringLiteral("PDF12345")));
        // The account is what follows the slash in :25:, up to the line end. The CR must not stay
        // attached, or the account would match nothing.
        QCOMPARE(MT940SwiftFileParserCS::accountInMT940(
                     QStringLiteral(":25:CRESCHZZ80A/0835-123456-71\r\n:28C:1")),
                 QStringLiteral("0835-123456-71"));
    }

    void creditSuisseCodesNameTheLines()
    {
        MT940SwiftFileParserCS reader(QString(), QStringLiteral("german"));
        reader.setReportsToErrorLog(false);
        // The same table serves both the four-digit code at the start of :86: and the two-digit
        // codes after each question mark, so "2000" and "20" stand side by side as keys.
        reader.setCs86Codes({{"2000", "Gutschrift"}, {"20", "Auftraggeber"}});
        // The block is the text of an :61: without its tag, followed by its :86:. The first line
        // is the name of the code, the second the reference before "//", then the subfields
        // without their two digits. "?05PDF1" goes to pdfRef instead of the lines, and "?9", too
        // short to hold a code, is kept as "9".
        const auto lines = reader.textLinesInRawTextBloc(
            QStringLiteral("2101060106C50,00NTRFCUSTREF//B\r\n:86:2000?20Einzahlung?05PDF1?9"));
        QCOMPARE(lines.lines, (QStringList{"Gutschrift", "CUSTREF", "Einzahlung", "9"}));
        QCOMPARE(lines.pdfRef, QStringLiteral("PDF1"));
        // A line break inside a subfield is taken out without a space in its place: "Muster", the
        // break and " AG" give "Muster AG" because the space already stands before AG. A subfield
        // code without a name, here 99, is shown as the digits. The next check does the same with
        // a bare LF.
        QCOMPARE(reader.csParsed86(QStringLiteral("2000?20Muster\r\n AG?99x")),
                 QStringLiteral("Gutschrift\nAuftraggeber: Muster AG\n99: x"));
        QCOMPARE(reader.csParsed86(QStringLiteral("7777?20Muster\n AG")),
                 QStringLiteral("7777\nAuftraggeber: Muster AG"));
    }

    // A code the table does not know shows as itself, and a blank reference gives its place in the text to
    // the first subfield: no entry reads blank.
    void creditSuisseTextsOfUnknownCodes_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("detailedText");
        QTest::newRow("unknown code") << "2101070107D100,00NTRFCUSTREF3//B\r\n:86:7777?20Miete?21Januar"
                                      << "7777\nCUSTREF3"
                                      << "7777\nCUSTREF3\nMiete\nJanuar";
        // NONREF leaves a line holding one blank in the detailed text, and the short text passes
        // over it to the first line with content. The empty reference further down works alike,
        // but leaves an empty line.
        QTest::newRow("code 1017") << "2101050105D200,00NTRFNONREF//B\r\n:86:1017?20Muster AG?05PDF1"
                                   << "1017\nMuster AG"
                                   << "1017\n \nMuster AG";
        QTest::newRow("known code") << "2101060106C50,00NTRFCUSTREF//B\r\n:86:2000?20Einzahlung"
                                    << "Gutschrift\nCUSTREF"
                                    << "Gutschrift\nCUSTREF\nEinzahlung";
        QTest::newRow("empty reference") << "2101060106C50,00NTRF//B\r\n:86:2000?20Einzahlung?21Hans"
                                         << "Gutschrift\nEinzahlung"
                                         << "Gutschrift\n\nEinzahlung\nHans";
    }
    void creditSuisseTextsOfUnknownCodes()
    {
        QFETCH(QString, entry);
        QFETCH(QString, text);
        QFETCH(QString, detailedText);
        MT940SwiftFileParserCS reader(QString(), QStringLiteral("german"));
        reader.setCs86Codes({{"2000", "Gutschrift"}, {"20", "Auftraggeber"}});
        // Both texts come from the same lines: the detailed text joins all of them, while
        // textInLines() takes the code line and the next one that is not blank. For "Gutschrift",
        // "", "Einzahlung", "Hans" that gives "Gutschrift" and "Einzahlung".
        const QStringList lines = reader.textLinesInRawTextBloc(entry).lines;
        QCOMPARE(MT940SwiftFileParserCS::textInLines(lines), text);
        QCOMPARE(lines.join(QLatin1Char('\n')), detailedText);
    }

    void creditSuisseAmounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("amount");
        QTest::newRow("one decimal") << "C1234,5"
                                     << "1234.50";
        QTest::newRow("no decimals") << "D1234,"
                                     << "-1234.00";
        // R marks a reversal, so the sign turns round: taking back a debit adds money and taking
        // back a credit removes it. Both letters have to be read together, because reading the D
        // or C alone would give the opposite sign.
        QTest::newRow("RD is a credit") << "RD12,00"
                                        << "12.00";
        QTest::newRow("RC is a debit") << "RC12,00"
                                       << "-12.00";
        QTest::newRow("other mark") << "X12,00"
                                    << "";
        // Digits are required before the comma but not after it: "D1234," is -1234.00 while "C,50"
        // is refused. An empty amount in a row stands for no value, so a refused amount is never
        // read as zero.
        QTest::newRow("no digits") << "C,50"
                                   << "";
    }
    void creditSuisseAmounts()
    {
        QFETCH(QString, text);
        QFETCH(QString, amount);
        const auto read = MT940SwiftFileParserCS::amountInRawStringAtIndex(text, 0, 1);
        QCOMPARE(read ? read->toString() : QString(), amount);
    }

    // --- Message-wise reading and ZKB
    // ---------------------------------------------------------------------------
    void openingBalanceComesFromTheIntermediateOneFirst()
    {
        // The two opening balances tell which was used. Starting from the :60M: of 10,00, the
        // entry ends at 11.00 and agrees with the closing balance. Starting from the :60F: of
        // 99,00 it would end at 100.00 and count as a wrong balance.
        MT940ToBankEntries reader(QStringLiteral(":20:A\n:25:ACC\n:28C:1\n:60M:C210104CHF10,00\n"
                                                 ":60F:C210101CHF99,00\n:61:2101050105C1,00NTRF\n:86:x\n"
                                                 ":62F:C210105CHF11,00\n"),
                                  QStringLiteral("f.sta"), 0);
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parse());
        QCOMPARE(amounts(reader.bankEntries(), true), QStringList{"11.00"});
        QCOMPARE(reader.wrongBalanceCount(), 0);
    }

    void entryLinesByTheirMark_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QDate>("booking");
        QTest::newRow("RC debit") << "2101050105RC12,5NTRF"
                                  << "-12.50" << QDate(2021, 1, 5);
        QTest::newRow("no booking date") << "210105C7,NTRF"
                                         << "7.00" << QDate(2021, 1, 5);
        // The :61: line gives a year for the value date alone. Here that is 31 December 2020 and
        // the booking is 0101, so the booking must fall into the following year, 2021, and not a
        // year too early.
        QTest::newRow("booking across the year") << "2012310101D1,00NTRF"
                                                 << "-1.00" << QDate(2021, 1, 1);
        QTest::newRow("malformed amount") << "2101050105D1x,00NTRF"
                                          << "" << QDate();
        QTest::newRow("malformed date") << "2199050105D1,00NTRF"
                                        << "" << QDate();
    }
    void entryLinesByTheirMark()
    {
        QFETCH(QString, line);
        QFETCH(QString, amount);
        QFETCH(QDate, booking);
        QString problem;
        const auto read = MT940ToBankEntries::inTag61(line, &problem);
        QCOMPARE(read ? read->amount.toString() : QString(), amount);
        // A refused line has no dates to compare, so the empty amount in the row is the whole
        // check for it.
        if (read) {
            QCOMPARE(read->date.date(), booking);
            // The value date is worked out afresh from the first six digits: "201231" gives 20 +
            // 2000, month 12, day 31. This holds for all rows, also where the booking date is
            // missing or falls into another year.
            QCOMPARE(read->dateValue.date(),
                     QDate(line.left(2).toInt() + 2000, line.mid(2, 2).toInt(), line.mid(4, 2).toInt()));
        }
    }

    void entryTexts_data()
    {
        QTest::addColumn<QString>("tag61");
        QTest::addColumn<QString>("tag86");
        QTest::addColumn<QString>("text");
        QTest::newRow("NONREF without text") << "2101050105D1,00NTRFNONREF"
                                             << ""
                                             << "???";
        // For a type that begins with S the text comes from the :61: line, starting at the type
        // itself, and the :86: is left aside even when it holds a readable text.
        QTest::newRow("transaction type S103") << "2101050105D1,00S103REF//B"
                                               << "?ZKB:2205 X"
                                               << "S103REF//B";
        QTest::newRow("decoded 86") << "2101050105D1,00NTRFNONREF"
                                    << "?ZKB:2205 Firma AG"
                                    << "Lastschrift: Firma AG";
        QTest::newRow("second line of 61") << "2101050105D1,00NTRF\nMore text"
                                           << ""
                                           << "More text";
        // The blank line is passed over and does not count as one of the two lines kept. "Zeile 2"
        // therefore still appears and "Zeile 3" is cut off.
        QTest::newRow("three lines of 86") << "2101050105D1,00NTRFNONREF"
                                           << "?ZKB:2205 Firma AG\r\n\r\nZeile 2\nZeile 3"
                                           << "Lastschrift: Firma AG\nZeile 2";
        // Only the transaction type's place tells an "S": references and texts are no type.
        QTest::newRow("S in the reference") << "2101050105D1,00NTRFSALAERE//B"
                                            << "?ZKB:2205 Firma AG"
                                            << "Lastschrift: Firma AG";
        QTest::newRow("S in the bank reference") << "2101050105D1,00NMSCNONREF//ZKBS1"
                                                 << ""
                                                 << "???";
        QTest::newRow("S on the second line") << "2101050105D1,00NTRFNONREF\nSpesen Ausland"
                                              << ""
                                              << "???";
        // Here a letter F stands between the debit mark and the amount, which moves the type one
        // place further on. The type has to be found behind the amount and not at a fixed distance
        // from the start of the line.
        QTest::newRow("S type after a funds code") << "2101050105DF1,00S202SPESEN//B"
                                                   << "?ZKB:2205 X"
                                                   << "S202SPESEN//B";
        QTest::newRow("S type without booking date") << "210105RC12,5S103REF"
                                                     << ""
                                                     << "S103REF";
        // Line ends are evened out in the result: the CRLF between the lines becomes a single LF,
        // and the one at the end is dropped.
        QTest::newRow("S type and a second line in CRLF") << "2101050105D1,00S103REF//B\r\nAusland\r\n"
                                                          << ""
                                                          << "S103REF//B\nAusland";
    }
    void entryTexts()
    {
        QFETCH(QString, tag61);
        QFETCH(QString, tag86);
        QFETCH(QString, text);
        MT940SwiftFileParserZKB reader(QString(), QString(), 0);
        QCOMPARE(reader.textInTag61Tag86(tag61, tag86), text);
    }

    void zkbTexts_data()
    {
        QTest::addColumn<QString>("tag86");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("code and name") << "?ZKB:2205 Firma AG"
                                       << "Lastschrift: Firma AG";
        QTest::newRow("code alone") << "?ZKB:2205"
                                    << "Lastschrift: ";
        // An unknown code loses its name but the separator stays, which gives ": Text". With
        // neither name nor text the result is empty, whereas a known code alone keeps its name and
        // the separator.
        QTest::newRow("unknown code") << "?ZKB:9999 Text"
                                      << ": Text";
        QTest::newRow("unknown code alone") << "?ZKB:9999"
                                            << "";
        QTest::newRow("no code") << "Freier Text\nZweite Zeile"
                                 << "Freier Text\nZweite Zeile";
        // The details are added straight after the text and after one another, with no blank or
        // line break before the labels. The expected value goes through fromUtf8 because it holds
        // letters outside ASCII.
        QTest::newRow("ZI details") << "?ZKB:2200 Kunde\n?ZI:?0:EUR 100.00?1:1.0850"
                                    << QString::fromUtf8(
                                           "Vergütungen: KundeWÄHRUNG/ORIGINALBETRAG: EUR 100.00"
                                           "KURS AUFTRAGGEBERBANK: 1.0850");
        QTest::newRow("empty") << ""
                               << "";
    }
    void zkbTexts()
    {
        QFETCH(QString, tag86);
        QFETCH(QString, decoded);
        MT940SwiftFileParserZKB reader(QString(), QString(), 0);
        QCOMPARE(reader.textInTag86(tag86), decoded);
    }

    void zkbFileIsReadMessageByMessage()
    {
        MT940SwiftFileParserZKB reader(fixture(QStringLiteral("20210131202101010001.STA")),
                                       QStringLiteral("german"));
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parse());
        QCOMPARE(amounts(reader.bankEntries(), true), (QStringList{"900.00", "920.50", "920.00", "1000.00"}));
        QCOMPARE(reader.wrongBalanceCount(), 0);
        QCOMPARE(reader.bankEntries().first().text, QStringLiteral("Lastschrift: Firma AG"));
        QCOMPARE(reader.bankEntries().first().account, QStringLiteral("CH9300762011623852957"));
        // The text is cut at "{1:", and that mark is put back in front of each piece. A text
        // without the mark therefore comes back as one piece with the mark added.
        QCOMPARE(MT940SwiftFileParserZKB::filesInMT940(QStringLiteral("no envelope")),
                 QStringList{"{1:no envelope"});
    }

    // Refused entries are named by their line in the message, however many come before them.
    void zkbRefusalsNameTheirLines()
    {
        QString message = QStringLiteral("{1:F01ZKBKCHZZ80AXXX0000000000}{4:\r\n:20:ZKB1\r\n:25:ACC\r\n"
                                         ":28C:1/1\r\n:60F:C210101CHF0,00\r\n");
        for (int i = 0; i < 3; ++i)
            message += QStringLiteral(":61:2101040104D1x,00NTRFNONREF\r\n:86:?ZKB:2205 A\r\nB\r\n");
        message += QStringLiteral(":62F:C210105CHF0,00\r\n-}\r\n");
        MT940SwiftFileParserZKB reader(message, QStringLiteral("f.sta"), 0);
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parse());
        QVERIFY(reader.bankEntries().isEmpty());
        QStringList lines;
        for (const QString& report : reader.reports()) {
            const qsizetype at = report.indexOf(QLatin1String("at line "));
            // "at line " is eight characters long, and the number runs from there to the next
            // blank. Reports without these words are passed over, so other messages do not disturb
            // the comparison.
            if (at >= 0)
                lines << report.mid(at + 8).section(QLatin1Char(' '), 0, 0);
        }
        QCOMPARE(lines, (QStringList{"6", "9", "12"}));
    }

    void filesAreSplitIntoOneFilePerMessage()
    {
        const auto files =
            MT940ToBankEntries::mt940FilesInFileAtPath(fixture(QStringLiteral("20210131202101010001.STA")));
        QStringList names;
        for (const auto& file : files)
            names << QFileInfo(file.path).fileName();
        // One file per message, in the order of the messages, so the second in the list has to
        // hold the one with the reference ZKB2. The names must differ within a file, or one
        // message would overwrite another when saved.
        QCOMPARE(names,
                 (QStringList{"2021010620210101.STA", "2021011320210105.STA", "2021013120210112.STA"}));
        QVERIFY(files[1].mt940.contains(QStringLiteral(":20:ZKB2")));
    }

    void messagesOfAFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("messages");
        // The second "{1:" opens a block without an :28C: and does not count as a message. In the
        // next row the stray "x" before the first block is ignored, and in the last, :28C: lines
        // without any "{1:" give no message.
        QTest::newRow("one :28C: is one message") << "{1:a}{4:\n:28C:1\n-}{1:b}" << 1;
        QTest::newRow("blocks") << "x{1:a\n:28C:1\n{1:b\n:28C:2\n" << 2;
        QTest::newRow("neither") << ":28C:1\n:28C:2" << 0;
    }
    void messagesOfAFile()
    {
        QFETCH(QString, text);
        QFETCH(int, messages);
        QCOMPARE(MT940ToBankEntries::mt940MessagesInMT940String(text).size(), messages);
    }

    // --- Threads
    // ----------------------------------------------------------------------------------------------
    // A file of many statements read by several threads gives the very entries (values, order, repetition
    // counters) and reports (order, line numbers) of one thread, also where batches cut through repeated
    // statements and refusals.
    void parallelReadingEqualsSequentialReading_data()
    {
        QTest::addColumn<QStringList>("files"); // fixtures, or "shared:<folder>" for all its files
        QTest::addColumn<int>("repeats");
        QTest::addColumn<int>("threads");
        QTest::newRow("two statements") << QStringList{fixture(QStringLiteral("generic.sta"))} << 1 << 2;
        QTest::newRow("repeats, refusals and wrong balances across batches")
            << QStringList{fixture(QStringLiteral("generic.sta")),
                           fixture(QStringLiteral("wrong_balance.sta"))}
            << 7 << 4;
        QTest::newRow("more threads than statements")
            << QStringList{fixture(QStringLiteral("wrong_balance.sta"))} << 3 << 8;
        QTest::newRow("public samples")
            << QStringList{QStringLiteral("shared:data/samples/mt940/wolph")} << 1 << 5;
        QTest::newRow("public samples repeated")
            << QStringList{QStringLiteral("shared:data/samples/mt940/wolph")} << 3 << 8;
    }
    void parallelReadingEqualsSequentialReading()
    {
        QFETCH(QStringList, files);
        QFETCH(int, repeats);
        QFETCH(int, threads);
        QStringList paths;
        for (const QString& file : std::as_const(files)) {
            if (!file.startsWith(QLatin1String("shared:"))) {
                paths << file;
                continue;
            }
            // The prefix "shared:" is seven characters long, and the macro makes the variable
            // folder used below. The names are sorted, so the statements always stand in the same
            // order in the joined text.
            ZV_REQUIRE_SHARED(folder, file.mid(7));
            for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
                paths << QDir(folder).filePath(name);
        }
        QString text;
        // Joining the same files several times makes one long text with whole statements repeated.
        // Repeats then lie far enough apart to be read by different threads, and the line numbers
        // in reports run on through the joined text.
        for (int round = 0; round < repeats; ++round)
            for (const QString& path : std::as_const(paths))
                text += MT940Utilities::stringToParseAtPath(path) + QStringLiteral("\r\n");
        // Returns the reader and not just its entries, because reports and the count of wrong
        // balances are compared as well. The text is captured by reference, so all readers get the
        // same one.
        const auto read = [&text](int threadCount) {
            auto reader = std::make_unique<MT940SwiftFileParser>(QString(), QString());
            reader->setReportsToErrorLog(false);
            reader->setThreadCount(threadCount);
            reader->parseText(text);
            return reader;
        };
        const auto one = read(1);
        const auto several = read(threads);
        // With fewer than two entries there would be no order to get wrong, and the comparisons
        // below would mean little.
        QVERIFY(one->bankEntries().size() > 1);
        QStringList expected;
        for (const BankEntryRecord& entry : one->bankEntries())
            expected << readersDescribedEntry(entry);
        QStringList got;
        for (const BankEntryRecord& entry : several->bankEntries())
            got << readersDescribedEntry(entry);
        QCOMPARE(got, expected);
        QCOMPARE(several->reports(), one->reports());
        QCOMPARE(several->wrongBalanceCount(), one->wrongBalanceCount());
        // The entries of one read share the moment of reading, whichever thread made them.
        for (const auto* reader : {one.get(), several.get()}) {
            // The descriptions compared above leave out the time of day, so it is checked here on
            // its own. Dates that are not set are skipped, and all the others of one reader must
            // have a single time between them.
            QSet<QTime> times;
            for (const BankEntryRecord& entry : reader->bankEntries())
                for (const QDateTime& date : {entry.creationDate, entry.date, entry.dateValue})
                    if (date.isValid())
                        times.insert(date.time());
            QCOMPARE(times.size(), 1);
        }
    }

    // The generic reader groups statements by the hashes of their account texts that the pre-parser
    // made, and checks the texts while it hashes the entries: statements whose hashes are unset or all
    // equal (as texts of equal hashes would be) read as with the pre-parser's, each entry with its own
    // account, own accounts with their IBAN.
    void statementsReadWhateverTheirAccountHashes_data()
    {
        QTest::addColumn<QString>("hashes");
        QTest::newRow("unset") << QStringLiteral("unset");
        QTest::newRow("all equal") << QStringLiteral("equal");
        QTest::newRow("the first two swapped") << QStringLiteral("swapped");
    }
    void statementsReadWhateverTheirAccountHashes()
    {
        QFETCH(QString, hashes);
        // Opening 0,00 and one credit of 1,00 make every statement balance. In the four made from
        // it, ACC appears with CHF and again with EUR, so the account and the currency cannot be
        // taken over from an earlier statement as a pair.
        const auto statement = [](const QByteArray& account, const QByteArray& currency, const char* text) {
            return ":20:A\n:25:" + account + "\n:28C:1\n:60F:C210104" + currency + "0,00\n" +
                   ":61:2101050105C1,00NTRF\n:86:" + text + "\n:62F:C210105" + currency + "1,00\n";
        };
        const QByteArray once = statement("ACC", "CHF", "Miete") +
                                statement("BIC/0835-123456-71", "EUR", "Lohn") +
                                statement("OTHER", "CHF", "Miete") + statement("ACC", "EUR", "Strom");
        MT940PreParser preParser;
        preParser.parseString(QString::fromLatin1(once + once));
        const QList<MT940PreParser::Statement> made = preParser.files();
        QCOMPARE(made.size(), 8);
        QList<MT940PreParser::Statement> changed = made;
        // For "swapped" the index is XORed with 1 for the first two, so 0 takes the hash of 1 and
        // 1 that of 0, while the rest keep their own. The statement of the second account then has
        // the hash of ACC, which the fourth statement, really for ACC, has as well.
        for (qsizetype i = 0; i < changed.size(); ++i)
            changed[i].accountHash = hashes == QLatin1String("unset") ? 0
                                     : hashes == QLatin1String("equal")
                                         ? 42
                                         : made[i ^ (i < 2 ? 1 : 0)].accountHash;
        OwnAccounts accounts;
        DatabaseServicesProvider::install(&accounts);
        const auto read = [](const QList<MT940PreParser::Statement>& statements) {
            MT940SwiftFileParser reader{QString(), QString()};
            reader.setReportsToErrorLog(false);
            reader.setThreadCount(2);
            reader.parseRawTransactions(statements);
            QStringList described;
            for (const BankEntryRecord& entry : reader.bankEntries())
                described << readersDescribedEntry(entry);
            return described;
        };
        const QStringList expected = read(made);
        const QStringList got = read(changed);
        // Taken away before the comparisons, since a failing check leaves the function at once and
        // the provider is a local object that ends with it.
        DatabaseServicesProvider::install(nullptr);
        QCOMPARE(got, expected);
        // Equal lists could both be wrong in the same way, for instance with one account for all
        // entries. Finding the IBAN and both other accounts rules that out.
        const QString joined = expected.join(QLatin1Char('\n'));
        QVERIFY(joined.contains(QLatin1String("CH5604835012345678009")));
        QVERIFY(joined.contains(QLatin1String("OTHER")) && joined.contains(QLatin1String("ACC")));
    }

    // A reader given a second text keeps the entries of the first in front, as they were, and adds
    // those of the second after them (marked only when they repeat among themselves).
    void aSecondTextIsAddedAfterTheFirst_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::newRow("other entries") << QByteArray(":20:B\n:25:OTHER\n:28C:1\n:60F:C210104EUR5,00\n"
                                                     ":61:2101060106D2,50NTRF\n:86:Strom\n"
                                                     ":62F:C210106EUR2,50\n");
        QTest::newRow("the first text again") << QByteArray();
    }
    void aSecondTextIsAddedAfterTheFirst()
    {
        QFETCH(QByteArray, second);
        const QString first = QStringLiteral(":20:A\n:25:ACC\n:28C:1\n:60F:C210104CHF0,00\n"
                                             ":61:2101050105C1,00NTRF\n:86:Miete\n"
                                             ":61:2101050105C2,00NTRF\n:86:Lohn\n:62F:C210105CHF3,00\n");
        // A null row means that the first text is read once more. The expected list is then the
        // first reading twice, with no counters in the second half, so repeats are not looked for
        // across two calls.
        const QString then = second.isNull() ? first : QString::fromLatin1(second);
        const auto described = [](const BankEntryRecords& entries) {
            QStringList list;
            for (const BankEntryRecord& entry : entries)
                list << readersDescribedEntry(entry);
            return list;
        };
        const auto alone = [&described](const QString& text) {
            MT940SwiftFileParser reader{QString(), QString()};
            reader.setReportsToErrorLog(false);
            reader.parseText(text);
            return described(reader.bankEntries());
        };
        MT940SwiftFileParser reader{QString(), QString()};
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parseText(first));
        const BankEntryRecords before = reader.bankEntries(); // shared with the reader while it reads on
        QVERIFY(reader.parseText(then));
        // The copy shares its data with the reader until the reader changes its list. Reading on
        // must leave the copy as it was, so it is compared with a fresh reading of the first text.
        QCOMPARE(described(before), alone(first));
        QCOMPARE(described(reader.bankEntries()), alone(first) + alone(then));
    }

    // --- Files read from their bytes
    // -------------------------------------------------------------------------------
    // A file is cut into statements on its bytes and each statement is decoded on its own: entries,
    // statement date, reports and balances are those of the file's whole text, in each encoding the
    // readers try, whatever stands around and between the statements, on one thread or several.
    void fileBytesReadAsTheirText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("threads"); // 0: as many as the machine has
        // The balance runs 1000,00 - 10,00 + 2,50 = 992,50. The second text has a line break and
        // characters of two, three and four bytes in UTF-8, so cutting or counting in bytes
        // instead of characters would show.
        const QByteArray statement =
            "\r\n:20:STARTUMS\r\n:25:CH9300762011623852957\r\n:28C:1/1\r\n:60F:C210104CHF1000,00\r\n"
            ":61:2101050105D10,00NTRFNONREF\r\n:86:Zahlung f\xc3\xbcr Muster AG\r\n"
            ":61:2101060106C2,50NTRFNONREF\r\n:86:Gutschrift mit einem Text, der l\xc3\xa4nger ist als\r\n"
            "eine Zeile von dreiundf\xc3\xbcnfzig Zeichen \xe2\x82\xac \xf0\x9f\x98\x80\r\n"
            ":62F:C210106CHF992,50\r\n";
        // The first entry is dated 30 February and is refused with a report. The second brings
        // 1,00 down to 0,00, which agrees with the closing balance. The lines end in LF, unlike
        // those of the statement around it.
        const QByteArray refused =
            ":20:X\n:25:ACC\n:60F:C210104CHF1,00\n:61:2102300105D1,00NTRF\n:86:bad day\n"
            ":61:2101050105D1,00NTRF\n:86:Z\xc3\xbcrich\n:62F:C210105CHF0,00\n";
        const QByteArray utf8 = statement + refused + statement;
        // The same letters in the single-byte encodings that read them.
        const auto recoded = [&utf8](const char* ae, const char* ue) {
            // The emoji has no place in either single-byte encoding, so it is replaced together
            // with the euro sign by plain ASCII. Just the two umlauts change their byte: 0xe4 and
            // 0xfc in Windows-1252, 0x8a and 0x9f in Mac OS Roman.
            return QByteArray(utf8)
                .replace("\xc3\xa4", ae)
                .replace("\xc3\xbc", ue)
                .replace("\xe2\x82\xac \xf0\x9f\x98\x80", "EUR");
        };
        for (const int threads : {1, 3}) {
            const auto row = [threads](const char* name) -> QTestData& {
                return QTest::addRow("%s, %d threads", name, threads);
            };
            row("UTF-8") << utf8 << threads;
            row("byte-order mark") << "\xef\xbb\xbf" + utf8 << threads;
            row("byte-order marks between statements")
                << "\xef\xbb\xbf" + statement + "\xef\xbb\xbf" + refused + "\xef\xbb\xbf" + statement
                << threads;
            row("Windows-1252") << recoded("\xe4", "\xfc") << threads;
            row("Mac OS Roman") << recoded("\x8a", "\x9f") << threads;
            row("UTF-8 broken at the end: single bytes") << utf8 + "\xfc" << threads;
            row("LF, then CRLF, bytes between")
                << QByteArray(refused).replace("\r\n", "\n") + "\x1a\x00" + statement << threads;
            row("no statement") << QByteArray("  \n:25:ACC\n:61:2101050105C1,00NTRF\n") << threads;
            row("only the tag among blanks") << QByteArray(" \r\n:20:\t\n ") << threads;
            // Byte 0xa0 is a no-break space in Windows-1252 but not valid UTF-8 on its own.
            // Whether the tag stands among blanks can only be said after decoding, and cutting on
            // bytes must reach the same answer as the whole text.
            row("only the tag among blanks of Windows-1252") << QByteArray("\xa0\xa0:20:\xa0") << threads;
            row("only the tag among Mac OS Roman letters") << QByteArray("\x8a:20:\x8a") << threads;
            row("tags without statement") << QByteArray(":20:\n:62F:") << threads;
            row("empty") << QByteArray() << threads;
        }
        // Large enough for the tags to be found, and the encodings checked, in parts on several threads;
        // a byte that is no UTF-8 at its very end makes all of it single bytes.
        QByteArray large;
        // Whole copies are added until at least 3 MiB (3145728 bytes) are reached, so the text
        // ends with a complete statement and not in the middle of one.
        while (large.size() < (3 << 20))
            large += utf8;
        QTest::newRow("large UTF-8") << large << 0;
        QTest::newRow("large, broken at the end") << large + "\xfc" << 0;
        // The public samples, each file on its own.
        const QString folder = zvtest::sharedDataPath(QStringLiteral("data/samples/mt940/wolph"));
        // If the samples are not there, their rows are left out and the built rows still run. A
        // file that cannot be opened gives no row either.
        if (!folder.isNull()) {
            for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
                QFile file(QDir(folder).filePath(name));
                if (file.open(QIODevice::ReadOnly))
                    QTest::newRow(qPrintable(name)) << file.readAll() << 2;
            }
        }
    }
    void fileBytesReadAsTheirText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, threads);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Downloads/BCGE/ACC/2021013120210101.STA"));
        write(path, bytes);
        // Both ways use one path, so values taken from the file name are equal and a difference
        // can only come from the reading. One way cuts the bytes itself in parse(), the other is
        // given the whole decoded text.
        const auto read = [&path, threads](bool fromBytes, QStringList* described) {
            auto reader = std::make_unique<MT940SwiftFileParser>(path, QStringLiteral("german"),
                                                                 QStringLiteral("MT940SwiftFileParserBCGE"));
            reader->setReportsToErrorLog(false);
            reader->setThreadCount(threads);
            const bool read =
                fromBytes ? reader->parse() : reader->parseText(MT940Utilities::stringToParseAtPath(path));
            // The outcome goes in as the first line. Two readers that both give no entries would
            // otherwise look alike even if one of them had refused the file.
            described->prepend(read ? QStringLiteral("read") : QStringLiteral("refused"));
            for (const BankEntryRecord& entry : reader->bankEntries())
                *described << readersDescribedEntry(entry);
            return reader;
        };
        QStringList expected;
        const auto text = read(false, &expected);
        QStringList got;
        const auto bytesRead = read(true, &got);
        QCOMPARE(got, expected);
        QCOMPARE(bytesRead->reports(), text->reports());
        QCOMPARE(bytesRead->wrongBalanceCount(), text->wrongBalanceCount());
    }

    // --- Line ends and stray bytes
    // -------------------------------------------------------------------------------
    // The same messages, however their lines end and whatever control byte stands between them, give the
    // entries, balances and reports of the clean file, field by field.
    void lineEndsGiveEqualEntries_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("variant");
        const struct
        {
            const char* reader;
            const char* fixture;
            int entries;
        } readers[] = {
            {"generic", "line_ends.sta", 5}, {"ZKB", "zkb_line_ends.sta", 4}, {"CS", "cs_line_ends.txt", 3}};
        const char* const variants[] = {"CRLF",
                                        "LF, then CRLF",
                                        "CRLF, then LF",
                                        "byte 1a",
                                        "byte 00",
                                        "byte 0c",
                                        "byte 03",
                                        "CRLF with byte 1a",
                                        "CRLF with byte 04",
                                        "LF, then CRLF opened by STARTUMS",
                                        "no line end between messages"};
        // Crosses every reader with every variant, and a row's name holds both, so a failure tells
        // which reader stumbled over which kind of delivery.
        for (const auto& reader : readers)
            for (const char* variant : variants)
                QTest::addRow("%s, %s", reader.reader, variant)
                    << reader.reader << reader.fixture << reader.entries << variant;
        // The same joined deliveries as they are kept among the test files.
        QTest::newRow("generic, stored joined file") << "generic"
                                                     << "line_ends.sta" << 5 << "file line_ends_joined.sta";
        QTest::newRow("ZKB, stored joined file")
            << "ZKB"
            << "zkb_line_ends.sta" << 4 << "file zkb_line_ends_joined.sta";
        QTest::newRow("CS, stored joined file") << "CS"
                                                << "cs_line_ends.txt" << 3 << "file cs_line_ends_joined.txt";
    }
    void lineEndsGiveEqualEntries()
    {
        QFETCH(QString, reader);
        QFETCH(QString, fixture);
        QFETCH(int, entries);
        QFETCH(QString, variant);
        // The local variable of the same name hides the helper function here, and the leading
        // colons reach past it.
        QFile file(::fixture(fixture));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray clean = file.readAll();
        // The variants are made by turning LF into CRLF, so the stored fixture must not hold a CR.
        // This also catches a checkout that has changed the line ends of the test files.
        QVERIFY(!clean.contains('\r'));
        // The temporary folder is removed when this lambda ends, so the file is parsed and its
        // entries described before that. The returned reader is afterwards asked for its reports
        // and counts only.
        const auto read = [&reader](const QByteArray& bytes, QStringList* described) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("Downloads/BANK/ACC/2021013120210101.STA"));
            write(path, bytes);
            auto made = readersMade(reader, path);
            made->setReportsToErrorLog(false);
            // The result is not checked here. A failed reading gives too few entries, which the
            // size check shows for the clean file and the comparison for the changed one.
            made->parse();
            for (const BankEntryRecord& entry : made->bankEntries())
                *described << readersDescribedEntry(entry);
            return made;
        };
        QStringList expected;
        const auto one = read(clean, &expected);
        QCOMPARE(expected.size(), entries);
        QCOMPARE(one->wrongBalanceCount(), 0);
        // The clean file has no CR, so none may appear in its values. As the changed delivery has
        // to give equal values, this also proves that its CRs are taken out of the texts.
        for (const QString& entry : std::as_const(expected))
            QVERIFY2(!entry.contains(QLatin1Char('\r')), qPrintable(entry));
        QStringList got;
        const auto other = read(readersDelivered(clean, variant), &got);
        QCOMPARE(got, expected);
        QCOMPARE(other->wrongBalanceCount(), 0);
        QCOMPARE(other->reports(), one->reports());
    }

    void tagsCutAMessage()
    {
        MT940Tags tags(
            QStringLiteral(":20:REF\n:25:ACC\n:28C:5/1\n:60F:C210101CHF1,00\n:61:2101010101C1,00NTRF\n"
                           ":86:one\n:61:2101010101C2,00NTRF\n:62F:C210101CHF4,00\n:64:C210101CHF4,00\n"
                           ":86:statement text\n"));
        QVERIFY(tags.parse());
        QCOMPARE(tags.tag20, QStringLiteral("REF"));
        QCOMPARE(tags.tag28C, QStringLiteral("5/1"));
        QCOMPARE(tags.tags6186().size(), 2);
        QCOMPARE(tags.tags6186()[0].tag86, QStringLiteral("one\n"));
        // An entry without an :86: has a null text, not an empty one, and does not borrow the text
        // of its neighbour. The later :86: stands behind the closing balance, so it must not be
        // attached to this last entry.
        QVERIFY(tags.tags6186()[1].tag86.isNull());
        QVERIFY(tags.tag86.isNull()); // dropped after an available balance
        // A text with :20:, :25: and both balances but neither :28C: nor :61: is not accepted as a
        // complete message.
        QVERIFY(!MT940Tags(QStringLiteral(":20:X\n:25:A\n:60F:C\n:62F:C\n")).parse());
    }
};

// The moc output is included below because a class with Q_OBJECT in a .cpp file needs its
// generated code in the same unit. That include has to stay after the class, whose full definition
// it uses.
ZV_TEST_CLASS(MT940ReadersTest)
#include "tst_MT940Readers.moc"
