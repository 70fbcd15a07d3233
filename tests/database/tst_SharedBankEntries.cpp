// The shared statement store: the current balance of an own account, the statements of a period, the
// word index, the store file's round trip, an unreadable file set aside before anything is written over
// it, and entries handed over from a background reader on the main thread.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "model/MyAccount.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtConcurrent>
#include <unistd.h>

namespace {

const QString sharedEntriesTestIban = QStringLiteral("CH9300762011623852957");
const QString sharedEntriesTestOtherIban = QStringLiteral("CH5604835012345678009");

std::shared_ptr<ZVNData> sharedEntriesTestBinder()
{
    auto data = std::make_shared<ZVNData>();
    auto main = MyAccount::create();
    main->setMyAccountName(QStringLiteral("Main"));
    main->setMyClearing(QStringLiteral("762"));
    main->setMyAccount(QStringLiteral("0011-6238.529.57"));
    main->setMyIBAN(sharedEntriesTestIban);
    auto savings = MyAccount::create();
    savings->setMyAccountName(QStringLiteral("Savings"));
    savings->setMyClearing(QStringLiteral("4835"));
    savings->setMyAccount(QStringLiteral("12345678009"));
    savings->setMyIBAN(sharedEntriesTestOtherIban);
    data->allMyAccounts() = {main, savings};
    data->indexMyAccounts(data->allMyAccounts());
    return data;
}

// An entry of the account: booking day, value day, amount, balance after it.
ZVNBankEntryPtr sharedEntriesTestEntry(const QString& account, QDate booked, QDate valued, const char* amount,
                                       const char* balance, const QString& text = QStringLiteral("Zahlung"))
{
    BankEntryRecord r;
    r.creationDate = valued.startOfDay();
    r.date = booked.startOfDay();
    r.dateValue = valued.startOfDay();
    r.amount = Decimal::fromString(QString::fromLatin1(amount));
    r.balance = Decimal::fromString(QString::fromLatin1(balance));
    r.currency = QStringLiteral("CHF");
    r.text = text;
    r.account = account;
    r.bank = QStringLiteral("UBS");
    r.fileName = QStringLiteral("s-%1.sta").arg(booked.toString(Qt::ISODate));
    auto entry = ZVNBankEntry::bankEntryWithRecord(r);
    entry->setDateOfUpdate(QDateTime(booked, QTime(18, 0)));
    return entry;
}

QStringList sharedEntriesTestAmounts(const ZVNSharedBankEntries::EntryList& entries)
{
    QStringList amounts;
    for (const ZVNBankEntryPtr& entry : entries)
        amounts << entry->amount()->toString();
    return amounts;
}

// The entries of an answer by identifier, in the answer's order.
QStringList sharedEntriesTestIds(const ZVNSharedBankEntries::EntryList& entries)
{
    QStringList ids;
    for (const ZVNBankEntryPtr& entry : entries)
        ids << entry->uID();
    return ids;
}

// A query of the store by name, its answer as texts.
QStringList sharedEntriesTestAnswer(ZVNSharedBankEntries& store, const ZVNData* data, const QString& query)
{
    const QString a = sharedEntriesTestIban;
    if (query == u"balance Main" || query == u"balance Savings") {
        Decimal balance;
        QDateTime date;
        const bool found = store.getCurrentBalanceDateDateUpdatedForAccountZvnData(
            &balance, &date, nullptr, query.mid(8), data);
        return {found ? balance.toString() : QStringLiteral("none"), date.toString(Qt::ISODate)};
    }
    if (query == u"entries of Main")
        return sharedEntriesTestIds(store.bankEntriesForAccountWithAnyRepresentationZvnData("Main", data));
    if (query == u"month")
        return sharedEntriesTestIds(store.bankEntriesForYearMonthAccount("2024", "1", a));
    if (query == u"month of every year and account")
        return sharedEntriesTestIds(store.bankEntriesForYearMonthAccount("all", "1", "all"));
    if (query == u"quarter of an account")
        return sharedEntriesTestIds(store.bankEntriesForYearQuarterAccount("2024", "Q1", a));
    if (query == u"quarter")
        return sharedEntriesTestIds(store.bankEntriesForYearQuarter("2024", "Q1"));
    if (query == u"value days")
        return sharedEntriesTestIds(store.bankEntriesForAccountFromTo(a, QDate(2023, 12, 1), QDate(2024, 3, 1)));
    if (query == u"years")
        return store.allYearsInAbstracts();
    if (query == u"word")
        return sharedEntriesTestIds(store.bankEntriesForWord("Miete"));
    if (query == u"amount")
        return sharedEntriesTestIds(
            store.bankEntriesForAttributeValue("amount", QVariant::fromValue(*Decimal::fromString("2.0"))));
    if (query == u"booking day")
        return sharedEntriesTestIds(
            store.bankEntriesForAttributeValue("date", QDate(2024, 1, 5).startOfDay()));
    if (query.startsWith(u"values of ")) {
        QStringList values = store.indexedValuesForAttribute(query.mid(10));
        values.sort();
        return values;
    }
    return {QStringLiteral("unknown query")};
}

// Every index of the store asked for, so that from now on each entry indexed is filed at once.
void sharedEntriesTestFileAtOnce(ZVNSharedBankEntries& store)
{
    for (const QString& attribute : ZVNSharedBankEntries::attributes())
        store.indexedValuesForAttribute(attribute);
    store.indexedValuesForAttribute(QStringLiteral("text"));
}

} // namespace
// A keyed archive's graph from its root as text, each object by its contents (the members of sets and the
// entries of dictionaries sorted), whatever UIDs and order the writer chose. `written` keeps each object's
// text once made (a long one as its digest): the index refers to every entry from many sets, and each
// entry was written out again for each.
QString sharedEntriesTestGraph(const PlistValue& objects, const PlistValue& value, int depth,
                               QHash<uint64_t, QString>& written)
{
    if (depth > 16)
        return QStringLiteral("<too deep>");
    if (const auto uid = value.toUid()) {
        if (const auto known = written.constFind(uid->value); known != written.constEnd())
            return *known;
        QString text = sharedEntriesTestGraph(objects, objects.at(qsizetype(uid->value)), depth + 1, written);
        // A text cut short by the depth is not the object's whole text from elsewhere.
        if (text.contains(QStringLiteral("<too deep>")))
            return text;
        // A long text stands as its digest: the sets hold hundreds of entries, each written out in full.
        if (text.size() > 64)
            text = u'#' + QString::fromLatin1(
                              QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
        written.insert(uid->value, text);
        return text;
    }
    if (value.isArray()) {
        QStringList items;
        for (const PlistValue& item : value.items())
            items << sharedEntriesTestGraph(objects, item, depth + 1, written);
        return u'[' + items.join(u',') + u']';
    }
    if (!value.isDictionary())
        return PropertyList::write(PlistValue::array({value}), PropertyList::Format::Xml).simplified();
    const QString className = objects.at(qsizetype(value.value("$class").toUid().value_or(PlistUid{}).value))
                                  .value("$classname")
                                  .toString();
    QStringList fields;
    if (value.contains("NS.keys")) {
        const PlistValue& keys = value.value("NS.keys");
        const PlistValue& values = value.value("NS.objects");
        for (qsizetype i = 0; i < keys.size(); ++i)
            fields << sharedEntriesTestGraph(objects, keys.at(i), depth + 1, written) + u'=' +
                          sharedEntriesTestGraph(objects, values.at(i), depth + 1, written);
    } else if (value.contains("NS.objects")) {
        for (const PlistValue& member : value.value("NS.objects").items())
            fields << sharedEntriesTestGraph(objects, member, depth + 1, written);
    } else {
        for (const auto& [key, field] : value.entries()) {
            if (key != u"$class")
                fields << key + u'=' + sharedEntriesTestGraph(objects, field, depth + 1, written);
        }
    }
    fields.sort();
    return className + u'{' + fields.join(u',') + u'}';
}

QString sharedEntriesTestGraph(const PlistValue& objects, const PlistValue& root)
{
    QHash<uint64_t, QString> written;
    return sharedEntriesTestGraph(objects, root, 0, written);
}

// The UIDs of a set's members.
QList<uint64_t> sharedEntriesTestMembers(const PlistValue& objects, const PlistValue& set)
{
    QList<uint64_t> uids;
    const PlistValue& object = objects.at(qsizetype(set.toUid().value_or(PlistUid{}).value));
    for (const PlistValue& member : object.value("NS.objects").items())
        uids << member.toUid().value_or(PlistUid{}).value;
    return uids;
}

class SharedBankEntriesTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<ZVNData> binder_;

private slots:
    void init()
    {
        binder_ = sharedEntriesTestBinder();
        const ZVNData* data = binder_.get();
        ZVNSharedBankEntries::setCurrentDataProvider([data] { return data; });
    }
    void cleanup() { ZVNSharedBankEntries::setCurrentDataProvider({}); }

    // The balance of the newest entry: latest booking day, then latest value day; zero without entries.
    void currentBalance_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QDate>("date");
        QTest::newRow("by IBAN") << sharedEntriesTestIban << "900.00" << QDate(2024, 3, 10);
        QTest::newRow("by name") << "Main"
                                 << "900.00" << QDate(2024, 3, 10);
        QTest::newRow("by account number") << "0011-6238.529.57"
                                           << "900.00" << QDate(2024, 3, 10);
        QTest::newRow("other account") << sharedEntriesTestOtherIban << "70.00" << QDate(2024, 2, 1);
        QTest::newRow("unknown account") << "CH0200762000000000077"
                                         << "0" << QDate();
    }
    void currentBalance()
    {
        QFETCH(QString, account);
        QFETCH(QString, balance);
        QFETCH(QDate, date);
        ZVNSharedBankEntries store;
        const QString a = sharedEntriesTestIban;
        // Same booking day 10 March: the later value day wins; an older booking with a later value day
        // does not.
        for (const auto& entry :
             {sharedEntriesTestEntry(a, QDate(2024, 3, 1), QDate(2024, 3, 20), "10.00", "111.00"),
              sharedEntriesTestEntry(a, QDate(2024, 3, 10), QDate(2024, 3, 12), "-100.00", "900.00"),
              sharedEntriesTestEntry(a, QDate(2024, 3, 10), QDate(2024, 3, 10), "-50.00", "1000.00"),
              sharedEntriesTestEntry(sharedEntriesTestOtherIban, QDate(2024, 2, 1), QDate(2024, 2, 1),
                                     "70.00", "70.00")}) {
            QVERIFY(store.addBankEntry(entry));
            store.indexBankEntry(entry);
        }
        QCOMPARE(store.currentBalanceForAccount(account).toString(), balance);
        Decimal value;
        QDateTime day;
        QDateTime updated;
        const bool found = store.getCurrentBalanceDateDateUpdatedForAccount(&value, &day, &updated, account);
        QCOMPARE(found, date.isValid());
        QCOMPARE(day.isValid() ? day.date() : QDate(), date);
        if (found)
            QCOMPARE(updated, QDateTime(date, QTime(18, 0)));
    }

    // The statements of a period: by year and month, by year and quarter, by value days.
    void statementsOfAPeriod()
    {
        ZVNSharedBankEntries store;
        const QString a = sharedEntriesTestIban;
        const QString b = sharedEntriesTestOtherIban;
        const ZVNBankEntryPtr entries[] = {
            sharedEntriesTestEntry(a, QDate(2023, 12, 31), QDate(2024, 1, 2), "1.00", "1"),
            sharedEntriesTestEntry(a, QDate(2024, 1, 5), QDate(2024, 1, 5), "2.00", "3"),
            sharedEntriesTestEntry(a, QDate(2024, 1, 31), QDate(2024, 2, 1), "3.00", "6"),
            sharedEntriesTestEntry(a, QDate(2024, 2, 1), QDate(2024, 2, 1), "4.00", "10"),
            sharedEntriesTestEntry(a, QDate(2024, 4, 1), QDate(2024, 4, 1), "5.00", "15"),
            sharedEntriesTestEntry(b, QDate(2024, 1, 10), QDate(2024, 1, 10), "6.00", "6"),
        };
        for (const ZVNBankEntryPtr& entry : entries) {
            store.addBankEntry(entry);
            store.indexBankEntry(entry);
        }
        QCOMPARE(sharedEntriesTestAmounts(store.bankEntriesForYearMonthAccount("2024", "1", a)),
                 (QStringList{"2.00", "3.00"}));
        QCOMPARE(sharedEntriesTestAmounts(store.bankEntriesForYearMonthAccount("2024", "1", "all")),
                 (QStringList{"2.00", "6.00", "3.00"}));
        QCOMPARE(sharedEntriesTestAmounts(store.bankEntriesForYearMonthAccount("all", "12", a)),
                 QStringList{"1.00"});
        QVERIFY(store.bankEntriesForYearMonthAccount("2025", "1", a).isEmpty());
        QCOMPARE(sharedEntriesTestAmounts(store.bankEntriesForYearQuarterAccount("2024", "Q1", a)),
                 (QStringList{"2.00", "3.00", "4.00"}));
        // "all" accounts are the binder's accounts that connect to a bank: none here.
        QVERIFY(store.bankEntriesForYearQuarterAccount("2024", "all", "all").isEmpty());
        QCOMPARE(sharedEntriesTestAmounts(store.bankEntriesForYearQuarter("2024", "all")),
                 (QStringList{"2.00", "6.00", "3.00", "4.00", "5.00"}));
        // Value days from 2 January to 1 February, both ends included, in value-day order.
        QCOMPARE(sharedEntriesTestAmounts(
                     store.bankEntriesForAccountFromTo(a, QDate(2024, 1, 2), QDate(2024, 2, 1))),
                 (QStringList{"1.00", "2.00", "3.00", "4.00"}));
        QCOMPARE(store.allYearsInAbstracts(), (QStringList{"2023", "2024"}));
        QCOMPARE(store.latestYearInBankEntries(), QStringLiteral("2024"));
        QCOMPARE(store.highestUID(), entries[4]->uID());
        QCOMPARE(store.bankEntriesForAttributeValue("amount", QVariant::fromValue(*Decimal::fromString("3")))
                     .size(),
                 1);
        QCOMPARE(store.bankEntriesForAttributeValue("account", "all").size(), 6);
        // The pop-up item for every year stands for "all".
        QCOMPARE(store.bankEntriesForYearQuarter(localizedMiscString("everything"), "Q1").size(), 4);
    }

    // Words of three characters or more are filed; the same entry added twice is one entry.
    void wordIndexAndAdding()
    {
        ZVNSharedBankEntries store;
        const auto entry = sharedEntriesTestEntry(sharedEntriesTestIban, QDate(2024, 1, 5), QDate(2024, 1, 5),
                                                  "2.00", "3", QStringLiteral("Zahlung an X"));
        QVERIFY(store.addBankEntry(entry));
        QVERIFY(!store.addBankEntry(sharedEntriesTestEntry(sharedEntriesTestIban, QDate(2024, 1, 5),
                                                           QDate(2024, 1, 5), "2.00", "3",
                                                           QStringLiteral("Zahlung an X"))));
        QVERIFY(!store.addBankEntry(nullptr));
        store.indexBankEntry(entry);
        store.indexBankEntry(entry); // indexing twice files it once
        QCOMPARE(store.bankEntriesForWord("Zahlung").size(), 1);
        QVERIFY(store.bankEntriesForWord("an").isEmpty());
        QVERIFY(store.bankEntriesForWord("X").isEmpty());
        QCOMPARE(store.parsedFiles().value("UBS").value(sharedEntriesTestIban),
                 QSet<QString>{"s-2024-01-05.sta"});
        QVERIFY(ZVNSharedBankEntries::searchedBankEntry(
            entry, "amount", QVariant::fromValue(*Decimal::fromString("-2")), false));
        QVERIFY(ZVNSharedBankEntries::searchedBankEntry(entry, "text", "hlung", false));
        QVERIFY(!ZVNSharedBankEntries::searchedBankEntry(entry, "text", "HLUNG", false));
        QVERIFY(!ZVNSharedBankEntries::searchedBankEntry(entry, "text", "hlung", true));
    }

    // An amount is filed under its plain text without trailing zeros, whatever scale or notation it was
    // read in, and found again by any equal amount: across the 64-bit edge of the mantissa too.
    void amountsFiledUnderTheirPlainText_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("key");
        const auto row = [](const char* name, const char* amount, const char* key) {
            QTest::newRow(name) << QString::fromLatin1(amount) << QString::fromLatin1(key);
        };
        row("cents of zero", "2.00", "2");
        row("negative with a fraction", "-4.50", "-4.5");
        row("whole", "1000", "1000");
        row("exponent notation", "1e3", "1000");
        row("leading zeros of a fraction", "0.050", "0.05");
        row("negative zero", "-0.00", "0");
        row("tiny", "0.000000000000000000000000000001", "0.000000000000000000000000000001");
        row("largest 64-bit mantissa", "-18446744073709551615", "-18446744073709551615");
        row("past 64 bits, trailing zero", "184467440737095516150", "184467440737095516150");
        row("past 64 bits, fraction", "123456789012345678901234.5", "123456789012345678901234.5");
    }
    void amountsFiledUnderTheirPlainText()
    {
        QFETCH(QString, amount);
        QFETCH(QString, key);
        ZVNSharedBankEntries store;
        const auto entry = sharedEntriesTestEntry(sharedEntriesTestIban, QDate(2024, 1, 5), QDate(2024, 1, 5),
                                                  qPrintable(amount), "3");
        QVERIFY(entry->amount());
        QVERIFY(store.addBankEntry(entry));
        store.indexBankEntry(entry);
        QCOMPARE(store.indexedValuesForAttribute(QStringLiteral("amount")), QStringList{key});
        const auto equal = Decimal::fromString(key);
        QVERIFY(equal);
        QCOMPARE(store.bankEntriesForAttributeValue("amount", QVariant::fromValue(*equal)).size(), 1);
    }

    // Values whose key texts are equal or differ (a decimal's trailing zeros and sign of zero, an absent
    // value, moments at and after midnight and on the days the clock changes, null and empty texts, equal
    // texts in separate objects, a word repeated) are filed alike whether a store files all its entries
    // when first asked or each entry as it is indexed: the same values in the same order, the same answers.
    // `many` repeats the values over more entries than the filing samples before sizing its table.
    void equalAndDifferentValuesFiledAlike_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QStringList>("values"); // one entry each; "<none>" for an absent or null value
        QTest::addColumn<QVariant>("query");
        QTest::addColumn<QStringList>("keys"); // sorted; empty: only their number is checked
        QTest::addColumn<int>("keyCount");
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("many");
        const auto decimal = [](const char* text) { return QVariant::fromValue(*Decimal::fromString(text)); };
        QTest::newRow("amounts with and without trailing zeros")
            << "amount" << QStringList{"1.50", "1.5", "1.500", "15"} << decimal("1.5")
            << QStringList{"1.5", "15"} << 2 << 3 << 1;
        QTest::newRow("amounts of zero, negative and not")
            << "amount" << QStringList{"-0.00", "0", "0.0"} << decimal("0") << QStringList{"0"} << 1 << 3 << 1;
        QTest::newRow("an absent amount") << "amount" << QStringList{"<none>", "3", "<none>"} << decimal("3")
                                          << QStringList{"", "3"} << 2 << 1 << 1;
        QTest::newRow("balances over many entries")
            << "balance" << QStringList{"2.0", "2", "-2", "7.25", "<none>"} << decimal("2") << QStringList()
            << 4 << 4000 << 2000;
        QTest::newRow("booking moments at and after midnight")
            << "date" << QStringList{"2024-01-05T00:00:00", "2024-01-05T12:00:00", "2024-01-05T00:00:00"}
            << QVariant(QDate(2024, 1, 5)) << QStringList() << 2 << 2 << 1;
        QTest::newRow("value days on the days the clock changes")
            << "dateValue"
            << QStringList{"2024-03-31T00:00:00", "2024-03-31T04:00:00", "2024-10-27T00:00:00",
                           "2024-10-27T02:30:00", "<none>"}
            << QVariant(QDate(2024, 10, 27).startOfDay()) << QStringList() << 5 << 1 << 1;
        QTest::newRow("null and empty currencies") << "currency" << QStringList{"<none>", "", "CHF"}
                                                   << QVariant(QString("")) << QStringList{"", "CHF"} << 2 << 2
                                                   << 1;
        QTest::newRow("equal accounts in separate texts over many entries")
            << "account" << QStringList{sharedEntriesTestIban, sharedEntriesTestOtherIban, sharedEntriesTestIban}
            << QVariant(sharedEntriesTestIban) << QStringList{sharedEntriesTestOtherIban, sharedEntriesTestIban}
            << 2 << 4000 << 2000;
        QTest::newRow("identifiers null, empty and not") << "uID" << QStringList{"<none>", "", "A1", "A1"}
                                                         << QVariant(QString("A1")) << QStringList{"", "A1"} << 2
                                                         << 2 << 1;
        QTest::newRow("words repeated and shared")
            << "text" << QStringList{"Miete Miete Zins", "Miete Miete Zins", "ab Zinsen", "<none>"}
            << QVariant(QString("Miete")) << QStringList{"Miete", "Zins", "Zinsen"} << 3 << 2 << 1;
        QTest::newRow("words over many entries, some texts without any")
            << "text" << QStringList{"Miete Zins Miete", "<none>", "Zins ab", "ab"} << QVariant(QString("Zins"))
            << QStringList{"Miete", "Zins"} << 2 << 4000 << 2000;
        QTest::newRow("periods of the booking day")
            << "bankEntryMonth" << QStringList{"2024-01-31T23:00:00", "2023-01-01T00:00:00", "2024-02-01T00:00:00"}
            << QVariant(QString("1")) << QStringList{"1", "2"} << 2 << 2 << 1;
    }
    void equalAndDifferentValuesFiledAlike()
    {
        QFETCH(QString, attribute);
        QFETCH(QStringList, values);
        QFETCH(QVariant, query);
        QFETCH(QStringList, keys);
        QFETCH(int, keyCount);
        QFETCH(int, found);
        QFETCH(int, many);
        ZVNSharedBankEntries atOnce;
        ZVNSharedBankEntries atFirstUse;
        sharedEntriesTestFileAtOnce(atOnce);
        int number = 0;
        for (int round = 0; round < many; ++round) {
            for (const QString& value : values) {
                // Each value in a text of its own: equal texts never share their characters here.
                const QString text = value == u"<none>" ? QString() : QString::fromUtf8(value.toUtf8());
                const auto entry = sharedEntriesTestEntry(sharedEntriesTestIban, QDate(2024, 1, 5),
                                                          QDate(2024, 1, 5), "1", "1");
                BankEntryRecord r = entry->record();
                r.acctSvcrRef = QString::number(number++); // no two entries equal
                if (attribute == u"amount" || attribute == u"balance") {
                    (attribute == u"amount" ? r.amount : r.balance) =
                        text.isNull() ? std::nullopt : Decimal::fromString(text);
                } else if (attribute == u"date" || attribute == u"dateValue" || attribute == u"bankEntryMonth") {
                    (attribute == u"dateValue" ? r.dateValue : r.date) = QDateTime::fromString(text, Qt::ISODate);
                } else if (attribute == u"currency") {
                    r.currency = text;
                } else if (attribute == u"account") {
                    r.account = text;
                } else if (attribute == u"text") {
                    r.text = text;
                }
                auto filed = ZVNBankEntry::bankEntryWithRecord(r);
                filed->setUID(attribute == u"uID" ? text : QString::number(number));
                for (ZVNSharedBankEntries* store : {&atOnce, &atFirstUse}) {
                    QVERIFY(store->addBankEntry(filed));
                    store->indexBankEntry(filed);
                }
            }
        }
        const QStringList filed = atFirstUse.indexedValuesForAttribute(attribute);
        QStringList sorted = filed;
        sorted.sort();
        QCOMPARE(sorted.size(), qsizetype(keyCount));
        if (!keys.isEmpty())
            QCOMPARE(sorted, keys);
        if (many == 1)
            QCOMPARE(filed, atOnce.indexedValuesForAttribute(attribute)); // also in the same order
        else
            QCOMPARE(sorted, [&] {
                QStringList other = atOnce.indexedValuesForAttribute(attribute);
                other.sort();
                return other;
            }());
        const auto answer = attribute == u"text" ? atFirstUse.bankEntriesForWord(query.toString())
                                                 : atFirstUse.bankEntriesForAttributeValue(attribute, query);
        const auto expected = attribute == u"text" ? atOnce.bankEntriesForWord(query.toString())
                                                   : atOnce.bankEntriesForAttributeValue(attribute, query);
        QCOMPARE(sharedEntriesTestIds(answer), sharedEntriesTestIds(expected));
        QCOMPARE(answer.size(), found);
    }

    // Indexes filed at their first use answer as indexes filed at once. The same steps run on two stores: one
    // asks for every index before each step (its entries are filed as they are indexed), the other asks
    // for nothing until it is queried; every query must answer the same after each step: entries indexed,
    // more added (one of them a duplicate), an account's entries removed and the rest indexed again, and
    // the store read back from its file.
    void indexesFiledAtFirstUseAnswerAsAtOnce_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("entries indexed") << 0;
        QTest::newRow("more added, a duplicate among them") << 1;
        QTest::newRow("an account removed, the rest indexed again") << 2;
        QTest::newRow("read back from the file") << 3;
    }
    void indexesFiledAtFirstUseAnswerAsAtOnce()
    {
        QFETCH(int, step);
        const QString a = sharedEntriesTestIban;
        const QString b = sharedEntriesTestOtherIban;
        const std::vector<ZVNBankEntryPtr> first = {
            sharedEntriesTestEntry(a, QDate(2023, 12, 31), QDate(2024, 1, 2), "1.00", "1"),
            sharedEntriesTestEntry(a, QDate(2024, 1, 5), QDate(2024, 1, 5), "2.00", "3", "Miete Januar"),
            sharedEntriesTestEntry(b, QDate(2024, 1, 5), QDate(2024, 1, 6), "2.0", "8", "Miete Januar"),
            sharedEntriesTestEntry(a, QDate(2024, 2, 1), QDate(2024, 2, 1), "-4.00", "-1"),
        };
        const std::vector<ZVNBankEntryPtr> second = {
            sharedEntriesTestEntry(a, QDate(2024, 1, 20), QDate(2024, 1, 21), "5.00", "4", "Miete Zins Miete"),
            sharedEntriesTestEntry(b, QDate(2024, 3, 30), QDate(2024, 4, 2), "6.00", "14"),
            sharedEntriesTestEntry(a, QDate(2024, 1, 5), QDate(2024, 1, 5), "2.00", "3", "Miete Januar"),
        };
        const auto addAndIndex = [](ZVNSharedBankEntries& store, const std::vector<ZVNBankEntryPtr>& entries) {
            for (const ZVNBankEntryPtr& entry : entries) {
                if (store.addBankEntry(entry))
                    store.indexBankEntry(entry);
            }
        };
        const auto indexAll = [](ZVNSharedBankEntries& store) {
            for (const ZVNBankEntryPtr& entry : store.allBankEntries())
                store.indexBankEntry(entry);
        };
        // The steps up to `last` on a store; `atOnce` asks for every index before each step.
        const auto run = [&](ZVNSharedBankEntries& store, int last, bool atOnce) {
            if (atOnce)
                sharedEntriesTestFileAtOnce(store);
            addAndIndex(store, first);
            if (last >= 1)
                addAndIndex(store, second);
            if (last >= 2) {
                store.removeEntriesForAccountNoIndex(b);
                if (atOnce)
                    sharedEntriesTestFileAtOnce(store);
                indexAll(store);
            }
        };
        std::shared_ptr<ZVNSharedBankEntries> atOnce = std::make_shared<ZVNSharedBankEntries>();
        std::shared_ptr<ZVNSharedBankEntries> atFirstUse = std::make_shared<ZVNSharedBankEntries>();
        QTemporaryDir dir;
        if (step < 3) {
            run(*atOnce, step, true);
            run(*atFirstUse, step, false);
        } else {
            // The store read indexes what it read; one of two read stores then files it again at once.
            ZVNSharedBankEntries written;
            run(written, 1, false);
            written.setPath(dir.filePath("SharedBankEntries"));
            QString error;
            QVERIFY2(written.save(&error), qPrintable(error));
            atFirstUse = ZVNSharedBankEntries::loadedBankEntries(written.path(), &error);
            atOnce = ZVNSharedBankEntries::loadedBankEntries(written.path(), &error);
            QVERIFY2(atFirstUse && atOnce, qPrintable(error));
            QCOMPARE(atFirstUse->count(), written.count());
            atOnce->clearIndexedBankEntries();
            sharedEntriesTestFileAtOnce(*atOnce);
            indexAll(*atOnce);
        }
        for (const char* query :
             {"balance Main", "balance Savings", "entries of Main", "month", "month of every year and account",
              "quarter of an account", "quarter", "value days", "years", "word", "amount", "booking day",
              "values of amount", "values of balance", "values of date", "values of dateValue",
              "values of dateOfUpdate", "values of account", "values of iban", "values of uID",
              "values of bankEntryQuarter", "values of bankEntryYear", "values of bankEntryMonth",
              "values of fileName", "values of file", "values of text"}) {
            const QString name = QString::fromLatin1(query);
            const QStringList expected = sharedEntriesTestAnswer(*atOnce, binder_.get(), name);
            const QStringList answer = sharedEntriesTestAnswer(*atFirstUse, binder_.get(), name);
            QVERIFY2(answer == expected, qPrintable(QStringLiteral("%1: %2 instead of %3")
                                                        .arg(name, answer.join(u','), expected.join(u','))));
            QVERIFY2(!expected.isEmpty(), query);
        }
    }

    // A store large enough to be read on two threads gives entries equal in every field to those the
    // general path of the archive reader makes of the same entries: texts null or empty, keys absent,
    // texts shared by many entries, a retired bank code, dates on the days Zurich changes its clock (the
    // process's zone is not switched here: the tests after this one expect the zone they began in).
    void manyEntriesReadAsOneByOne()
    {
        QTemporaryDir dir;
        ZVNSharedBankEntries store;
        store.setPath(dir.filePath("SharedBankEntries"));
        const QDate days[] = {QDate(2024, 3, 31), QDate(2024, 10, 27), QDate(2024, 1, 15)};
        const QTime times[] = {QTime(0, 0), QTime(2, 30), QTime(3, 30), QTime(1, 59, 59)};
        const QString details[] = {
            QStringLiteral("Zahlung an Muster AG Bahnhofstrasse 12 8001 Zuerich Rechnung 4711"),
            QStringLiteral("Miete"), QString()};
        std::vector<ArchiveValue> written;
        constexpr int count = 4400; // above the size read on two threads
        for (int i = 0; i < count; ++i) {
            const QDate day = days[i % 3];
            auto entry = sharedEntriesTestEntry(
                i % 2 ? sharedEntriesTestIban : sharedEntriesTestOtherIban, day, day.addDays(i % 2),
                QByteArray::number(i + 1).constData(), QByteArray::number(i * 3).constData());
            entry->setDate(QDateTime(day, times[i % 4]));
            entry->setDateOfUpdate(i % 5 ? QDateTime(day, times[(i + 1) % 4]) : QDateTime());
            if (i % 4 == 0)
                entry->setAcctSvcrRef(QStringLiteral("REF-%1").arg(i));
            if (i % 5 == 0)
                entry->setAmount(std::nullopt);
            if (i % 6 < 2)
                entry->setText(i % 6 ? QString(u""_qs) : QString());
            if (i % 9 == 0)
                entry->setDuplicated(i / 9);
            if (i % 8 == 0)
                entry->setBank(QStringLiteral("GKB"));
            entry->setPreserveLineBreaks(i % 3 == 0);
            entry->setDetailedText(details[i % 3]);
            entry->setFlag(i % 2 == 0);
            entry->setMsgId(i % 7 ? QString() : QStringLiteral("MSG-%1").arg(i % 3));
            entry->setUID(QStringLiteral("entry-%1").arg(i));
            QVERIFY(store.addBankEntry(entry));
            written.emplace_back(entry);
        }
        QString error;
        QVERIFY2(store.save(&error), qPrintable(error));
        const auto read = ZVNSharedBankEntries::loadedBankEntries(store.path(), &error);
        QVERIFY2(read, qPrintable(error));
        // The same entries archived as a plain list, read back by the general path.
        const QByteArray list = KeyedArchiver::archivedDataWithRootObject(
            ArchiveValue(ArchiveArray::make(std::move(written))), &error);
        QVERIFY2(!list.isEmpty(), qPrintable(error));
        const ArchiveValue general = KeyedUnarchiver::unarchivedObjectOfClasses(
            ArchiveClassSet().unite(ZVNBankEntry::secureCodingClasses()).addFoundation({"NSArray"}), list,
            &error);
        QVERIFY2(!general.isNil(), qPrintable(error));
        const auto fields = [](const ZVNBankEntry& e) {
            const auto date = [](const QDateTime& d) {
                return d.isValid() ? d.toString(Qt::ISODateWithMs) + QString::number(d.offsetFromUtc())
                                   : QStringLiteral("none");
            };
            const auto text = [](const QString& t) {
                return t.isNull() ? QStringLiteral("null") : "'" + t + "'";
            };
            const auto number = [](const std::optional<Decimal>& d) {
                return d ? d->toString() : QStringLiteral("none");
            };
            const BankEntryRecord& r = e.record();
            return QStringList{e.uID(),
                               number(r.amount),
                               number(r.balance),
                               text(r.currency),
                               date(r.date),
                               date(r.dateValue),
                               date(r.dateOfUpdate),
                               text(r.text),
                               text(r.detailedText),
                               text(r.account),
                               text(r.iban),
                               text(e.file()),
                               text(r.fileName),
                               text(e.eDocumentName()),
                               QString::number(e.flag()),
                               QString::number(e.version()),
                               text(r.bank),
                               QString::number(r.preserveLineBreaks),
                               text(r.attachementName),
                               text(r.msgId),
                               text(r.pmtInfId),
                               text(r.endToEndId),
                               text(r.ntryRef),
                               text(r.acctSvcrRef),
                               r.duplicated ? QString::number(*r.duplicated) : QStringLiteral("none")}
                .join(u'|');
        };
        QMap<QString, QString> expected, got;
        for (const ArchiveValue& value : general.elements()) {
            const auto entry = value.toObjectOfClass<ZVNBankEntry>();
            QVERIFY(entry);
            expected.insert(entry->uID(), fields(*entry));
        }
        for (const ZVNBankEntryPtr& entry : read->allBankEntries())
            got.insert(entry->uID(), fields(*entry));
        QCOMPARE(got.size(), count);
        QCOMPARE(got, expected);
    }

    // Everything that is archived comes back; the index is rebuilt from the set.
    void storeFileRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("SharedBankEntries");
        auto store = ZVNSharedBankEntries::loadedOrNewBankEntries(path);
        QCOMPARE(store->count(), 0);
        const auto flagged =
            sharedEntriesTestEntry(sharedEntriesTestIban, QDate(2024, 1, 5), QDate(2024, 1, 5), "2.00", "3");
        flagged->setFlag(true);
        store->addBankEntry(flagged);
        store->addBankEntry(sharedEntriesTestEntry(sharedEntriesTestOtherIban, QDate(2023, 5, 5),
                                                   QDate(2023, 5, 6), "-7.10", "-1"));
        for (const ZVNBankEntryPtr& entry : store->allBankEntries())
            store->indexBankEntry(entry);
        store->setCurrentMyAccountForBankEntriesYearQuarter("Main", "2024", "Q1");
        store->setHighestEntryID("42");
        QString error;
        QVERIFY2(store->save(&error), qPrintable(error));

        bool missing = true;
        auto read = ZVNSharedBankEntries::loadedBankEntries(path, &error, &missing);
        QVERIFY2(read, qPrintable(error));
        QVERIFY(!missing);
        QCOMPARE(read->count(), 2);
        QVERIFY(read->containsBankEntry(flagged));
        QCOMPARE(read->bankEntriesForWord("Zahlung").size(), 2);
        const auto again = read->bankEntriesForYearMonthAccount("2024", "1", sharedEntriesTestIban);
        QCOMPARE(again.size(), 1);
        QVERIFY(again[0]->flag());
        QCOMPARE(again[0]->uID(), flagged->uID());
        QCOMPARE(read->currentMyAccountForBankEntries(), QStringLiteral("Main"));
        QCOMPARE(read->currentQuarterInBankEntries(), QStringLiteral("Q1"));
        QCOMPARE(read->highestEntryID(), QStringLiteral("42"));
        QCOMPARE(read->parsedFiles(), store->parsedFiles());
        QCOMPARE(read->currentBalanceForAccount("Savings").toString(), QStringLiteral("-1"));
        // Saved again, the file reads the same.
        QVERIFY(read->save(&error));
        QCOMPARE(ZVNSharedBankEntries::loadedBankEntries(path, &error)->count(), 2);
    }

    // A store read from its file holds each entry's detailed text and records each entry's statement file
    // as the store that wrote it: texts that many entries share (the file holds them once), some of those
    // entries keeping their line breaks, some written unwrapped by an earlier edition; files of several
    // accounts, also of an account named by its number beside its IBAN.
    void readStoreKeepsEveryTextAndFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("long text with a line break")
            << QStringLiteral("Gutschrift\nMuster AG Bahnhofstrasse 12 8001 Zuerich Rechnung 4711 vom 3.1.");
        QTest::newRow("wrapped already")
            << QStringLiteral("Zahlung an Muster AG Bahnhofstrasse 12\n8001 Zuerich Rechnung 4711 vom 3.1.");
        QTest::newRow("short") << QStringLiteral("Miete");
        QTest::newRow("empty") << QString(u""_qs);
        QTest::newRow("absent") << QString();
    }
    void readStoreKeepsEveryTextAndFile()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath("SharedBankEntries");
        auto store = ZVNSharedBankEntries::loadedOrNewBankEntries(path);
        const QString accounts[] = {sharedEntriesTestIban, sharedEntriesTestOtherIban,
                                    QStringLiteral("0011-6238.529.57")};
        QHash<QString, QString> expected; // by identifier
        int n = 0;
        for (const QString& account : accounts) {
            for (const char* file : {"a.sta", "b.sta"}) {
                for (int i = 0; i < 4; ++i, ++n) {
                    const QDate day = QDate(2024, 2, 1).addDays(n);
                    auto entry =
                        sharedEntriesTestEntry(account, day, day, QByteArray::number(n + 1).constData(),
                                               QByteArray::number(n * 3).constData());
                    entry->setFileName(QString::fromLatin1(file));
                    if (account.startsWith(QLatin1String("00")))
                        entry->setIban(sharedEntriesTestIban);
                    // Kept as given: by the entry (n % 3 == 0), else as an earlier edition wrote it.
                    entry->setPreserveLineBreaks(true);
                    entry->setDetailedText(text);
                    entry->setPreserveLineBreaks(n % 3 == 0);
                    entry->setUID(QStringLiteral("entry-%1").arg(n));
                    expected.insert(entry->uID(), n % 3 == 0 || text.isNull()
                                                      ? text
                                                      : ZVNBankEntry::splittedDetailedText(text));
                    QVERIFY(store->addBankEntry(entry));
                    store->indexBankEntry(entry);
                }
            }
        }
        // The files are recorded again from the entries as the store is read (a file saved without its
        // records, as when they were cleared to read the files again).
        const auto recorded = store->parsedFiles();
        store->clearParsedFilesIndex();
        QString error;
        QVERIFY2(store->save(&error), qPrintable(error));
        auto read = ZVNSharedBankEntries::loadedBankEntries(path, &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->count(), qsizetype(n));
        for (const ZVNBankEntryPtr& entry : read->allBankEntries()) {
            QVERIFY(expected.contains(entry->uID()));
            QCOMPARE(entry->detailedText(), expected.value(entry->uID()));
            QCOMPARE(entry->detailedText().isNull(), text.isNull());
        }
        QCOMPARE(read->parsedFiles(), recorded);
        QCOMPARE(recorded.value(QStringLiteral("UBS")).size(), 3); // both IBANs and the number
    }

    // Encoded in parts on several threads, the archive holds the same graph as encoded in one: the same
    // entries, each one object that the set and every value of the index refer to, and the same index.
    void archivedInPartsAsInOne_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("partSize");
        QTest::addColumn<bool>("indexed");
        QTest::newRow("empty") << 0 << 1 << true;
        QTest::newRow("one entry") << 1 << 1 << true;
        QTest::newRow("two entries, parts of one") << 2 << 1 << true;
        QTest::newRow("parts of two, one left over") << 7 << 2 << true;
        QTest::newRow("parts of three, shared texts and days") << 40 << 3 << true;
        QTest::newRow("one part") << 40 << 1000 << true;
        // Sets of the index past 255 members: their counts take two bytes in the parts being joined.
        QTest::newRow("parts of 100, sets of 300 members") << 600 << 100 << true;
        QTest::newRow("not indexed") << 9 << 2 << false;
    }
    void archivedInPartsAsInOne()
    {
        QFETCH(int, entries);
        QFETCH(int, partSize);
        QFETCH(bool, indexed);
        ZVNSharedBankEntries store;
        const QString texts[] = {QStringLiteral("Miete Wohnung"), QStringLiteral("Zins"),
                                 QStringLiteral("Gutschrift Muster AG")};
        for (int i = 0; i < entries; ++i) {
            const QDate day = QDate(2024, 1, 1).addDays(i / 3);
            auto entry = sharedEntriesTestEntry(
                i % 2 ? sharedEntriesTestIban : sharedEntriesTestOtherIban, day, day.addDays(i % 2),
                QByteArray::number(i % 5).constData(), QByteArray::number(i * 3).constData(), texts[i % 3]);
            entry->setFlag(i % 4 == 0);
            store.addBankEntry(entry);
        }
        if (indexed) {
            for (const ZVNBankEntryPtr& entry : store.allBankEntries())
                store.indexBankEntry(entry);
        }
        QString error;
        store.setArchivePartSize(-1);
        const QByteArray inOne = store.archivedData(&error);
        QVERIFY2(!inOne.isEmpty(), qPrintable(error));
        store.setArchivePartSize(partSize);
        const QByteArray inParts = store.archivedData(&error);
        QVERIFY2(!inParts.isEmpty(), qPrintable(error));
        // Saving writes the same bytes, though it writes each batch of parts while the next is encoded.
        QTemporaryDir folder;
        store.setPath(folder.filePath(QStringLiteral("SharedBankEntries")));
        QVERIFY2(store.save(&error), qPrintable(error));
        QFile saved(store.path());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), inParts);

        const auto one = PropertyList::read(inOne, &error);
        const auto parted = PropertyList::read(inParts, &error);
        QVERIFY2(one && parted, qPrintable(error));
        const PlistValue& objects = parted->value("$objects");
        QCOMPARE(sharedEntriesTestGraph(objects, parted->value("$top").value("root")),
                 sharedEntriesTestGraph(one->value("$objects"), one->value("$top").value("root")));

        // One object per entry, which every set of the index refers to.
        const PlistValue& root =
            objects.at(qsizetype(parted->value("$top").value("root").toUid().value_or(PlistUid{}).value));
        const QList<uint64_t> all = sharedEntriesTestMembers(objects, root.value("allBankEntries"));
        QCOMPARE(all.size(), entries);
        QCOMPARE(QSet<uint64_t>(all.begin(), all.end()).size(), entries);
        qsizetype entryObjects = 0;
        for (const PlistValue& object : objects.items()) {
            const auto cls = object.value("$class").toUid();
            if (cls && objects.at(qsizetype(cls->value)).value("$classname").toString() == u"ZVNBankEntry")
                ++entryObjects;
        }
        QCOMPARE(entryObjects, entries);
        const PlistValue& index =
            objects.at(qsizetype(root.value("indexedBankEntries").toUid().value_or(PlistUid{}).value));
        QCOMPARE(index.value("NS.keys").size(), indexed && entries > 0 ? 15 : 0);
        for (qsizetype a = 0; a < index.value("NS.keys").size(); ++a) {
            const PlistValue& values =
                objects.at(qsizetype(index.value("NS.objects").at(a).toUid().value_or(PlistUid{}).value));
            QSet<uint64_t> filed;
            for (const PlistValue& set : values.value("NS.objects").items()) {
                for (const uint64_t member : sharedEntriesTestMembers(objects, set)) {
                    QVERIFY(all.contains(member));
                    filed.insert(member);
                }
            }
            // Every entry under each attribute (the words leave out short ones).
            const QString name =
                objects.at(qsizetype(index.value("NS.keys").at(a).toUid().value_or(PlistUid{}).value))
                    .toString();
            if (name != u"text")
                QCOMPARE(filed.size(), entries);
        }

        // The store read back answers as the one written.
        const auto read = ZVNSharedBankEntries::bankEntriesWithArchivedData(inParts, &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->count(), store.count());
        for (const ZVNBankEntryPtr& entry : store.allBankEntries())
            QVERIFY(read->containsBankEntry(entry));
    }

    // The same entries added in the same order make the same file, wherever in memory they lie (here all
    // share one detailed text, none, and so lie side by side in the file).
    void sameEntriesMakeTheSameFile()
    {
        constexpr int count = 24;
        const auto make = [](int i) {
            const QDate day = QDate(2024, 1, 1).addDays(i % 4);
            auto entry = sharedEntriesTestEntry(i % 2 ? sharedEntriesTestIban : sharedEntriesTestOtherIban, day,
                                                day, QByteArray::number(i + 1).constData(),
                                                QByteArray::number(i * 7).constData());
            entry->setUID(QStringLiteral("entry-%1").arg(i));
            return entry;
        };
        std::vector<ZVNBankEntryPtr> forward, backward(count);
        for (int i = 0; i < count; ++i)
            forward.push_back(make(i));
        for (int i = count - 1; i >= 0; --i) // made last to first: their addresses lie the other way round
            backward[size_t(i)] = make(i);
        ZVNSharedBankEntries first, second;
        for (int i = 0; i < count; ++i) {
            first.addBankEntry(forward[size_t(i)]);
            second.addBankEntry(backward[size_t(i)]);
        }
        for (ZVNSharedBankEntries* store : {&first, &second}) {
            for (const ZVNBankEntryPtr& entry : store->allBankEntries())
                store->indexBankEntry(entry);
        }
        QString error;
        const QByteArray bytes = first.archivedData(&error);
        QVERIFY2(!bytes.isEmpty(), qPrintable(error));
        QVERIFY(second.archivedData(&error) == bytes);
    }

    // Two copies of a large store (more entries than one of the save's runs over the set takes) each change
    // flags and save: the file holds what each changed. A flag the copy saving last left as it was takes
    // the other's, wherever the entry lies in the set.
    void largeStoresKeepWhatEachChanged()
    {
        constexpr int count = 17000;
        const std::vector<int> unflaggedByTheOther = {5, 8000, 16001};
        const auto make = [&](int i) {
            const QDate day = QDate(2024, 1, 1).addDays(i % 300);
            auto entry = sharedEntriesTestEntry(sharedEntriesTestIban, day, day, QByteArray::number(i + 1).constData(),
                                                QByteArray::number(i * 7).constData());
            entry->setUID(QStringLiteral("entry-%1").arg(i));
            entry->setFlag(std::find(unflaggedByTheOther.begin(), unflaggedByTheOther.end(), i) !=
                           unflaggedByTheOther.end());
            return entry;
        };
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("SharedBankEntries"));
        ZVNSharedBankEntries mine;
        mine.setPath(path);
        for (int i = 0; i < count; ++i)
            QVERIFY(mine.addBankEntry(make(i)));
        QString error;
        QVERIFY2(mine.save(&error), qPrintable(error));

        const auto other = ZVNSharedBankEntries::loadedBankEntries(path, &error);
        QVERIFY2(other, qPrintable(error));
        QHash<QString, ZVNBankEntryPtr> theirs;
        for (const ZVNBankEntryPtr& entry : other->allBankEntries())
            theirs.insert(entry->uID(), entry);
        QCOMPARE(theirs.size(), count);
        QVERIFY(other->addBankEntry(make(count)));
        for (const int i : unflaggedByTheOther)
            theirs.value(QStringLiteral("entry-%1").arg(i))->setFlag(false);
        theirs.value(QStringLiteral("entry-16000"))->setFlag(true);
        QVERIFY2(other->save(&error), qPrintable(error));

        for (const ZVNBankEntryPtr& entry : mine.allBankEntries())
            if (entry->uID() == QLatin1String("entry-3"))
                entry->setFlag(true);
        QVERIFY2(mine.save(&error), qPrintable(error));

        const auto saved = ZVNSharedBankEntries::loadedBankEntries(path, &error);
        QVERIFY2(saved, qPrintable(error));
        QStringList flagged;
        for (const ZVNBankEntryPtr& entry : saved->allBankEntries())
            if (entry->flag())
                flagged << entry->uID();
        flagged.sort();
        QCOMPARE(int(saved->count()), count + 1);
        QCOMPARE(flagged, (QStringList{"entry-16000", "entry-3"}));
    }

    // An unreadable file is moved aside under a dated name before a new store writes its file; when it
    // cannot be moved, nothing is written over it.
    void unreadableFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not an archive") << QByteArray("garbage");
        QTest::newRow("another root class") << QByteArray(
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>$archiver</key><string>"
            "NSKeyedArchiver</string><key>$version</key><integer>100000</integer><key>$top</key>"
            "<dict><key>root</key><dict><key>CF$UID</key><integer>1</integer></dict></dict>"
            "<key>$objects</key><array><string>$null</string><string>x</string></array></dict>"
            "</plist>");
    }
    void unreadableFileIsSetAside()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("SharedBankEntries");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QString aside;
        auto store = ZVNSharedBankEntries::loadedOrNewBankEntries(path, &aside);
        QVERIFY(store);
        QCOMPARE(store->count(), 0);
        QVERIFY(aside.startsWith(path + QStringLiteral(".unreadable-")));
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        QVERIFY(!QFileInfo::exists(path));
        store->addBankEntry(
            sharedEntriesTestEntry(sharedEntriesTestIban, QDate(2024, 1, 5), QDate(2024, 1, 5), "2.00", "3"));
        QVERIFY(store->save());
        QCOMPARE(ZVNSharedBankEntries::loadedBankEntries(path)->count(), 1);
    }

    void unmovableUnreadableFileIsNeverOverwritten()
    {
        if (::geteuid() == 0)
            QSKIP("root may rename in a read-only folder");
        QTemporaryDir dir;
        const QString folder = dir.filePath("db");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/SharedBankEntries";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("garbage");
        }
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        auto store = ZVNSharedBankEntries::loadedOrNewBankEntries(path);
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(store->refusesSaving());
        store->addBankEntry(
            sharedEntriesTestEntry(sharedEntriesTestIban, QDate(2024, 1, 5), QDate(2024, 1, 5), "2.00", "3"));
        QString error;
        QVERIFY(!store->save(&error));
        QVERIFY(!error.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("garbage"));
    }

    // A background reader hands its entries over; they are added on the main thread, once.
    void backgroundReadersHandOverToTheMainThread()
    {
        QDir().mkpath(currentDatabasePath());
        ZVNSharedBankEntries& store = ZVNSharedBankEntries::sharedBankEntries();
        const qsizetype before = store.count();
        QThread* addedOn = nullptr;
        int added = -1;
        auto future = QtConcurrent::run([&] {
            ZVNSharedBankEntries::EntryList entries;
            for (int day = 1; day <= 3; ++day)
                entries << sharedEntriesTestEntry(sharedEntriesTestIban, QDate(2020, 6, day),
                                                  QDate(2020, 6, day), "1.00", "1");
            entries << entries.first(); // the same booking twice
            ZVNSharedBankEntries::handOverBankEntries(entries, [&](int count) {
                addedOn = QThread::currentThread();
                added = count;
            });
        });
        future.waitForFinished();
        QCOMPARE(store.count(), before); // nothing yet: the adding waits for the main thread
        QTRY_COMPARE(added, 3);
        QCOMPARE(addedOn, QCoreApplication::instance()->thread());
        QCOMPARE(store.count(), before + 3);
        QVERIFY(store.hasBankEntriesIndexed());
    }

    // A waiter off the main thread sleeps on a condition until the re-index ends; the main thread never
    // waits.
    void waitingForIndexing()
    {
        ZVNSharedBankEntries store;
        QVERIFY(store.waitWhileIndexing(0));
        std::atomic<bool> finished{false};
        auto waiter = QtConcurrent::run([&] { finished = store.waitWhileIndexing(10000); });
        store.indexBankEntriesOnMainThread();
        waiter.waitForFinished();
        QVERIFY(finished);
        QVERIFY(!store.isIndexing());
        QVERIFY(!store.hasBankEntriesIndexed()); // nothing in it
    }
};

ZV_TEST_CLASS(SharedBankEntriesTest)
#include "tst_SharedBankEntries.moc"
