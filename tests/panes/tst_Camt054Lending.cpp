// A batch booking that a camt.053 statement gives without details is tied to its order through the camt.054
// notification of the same account servicer's reference: whichever of the two files is read first (each
// through its own intake, as two bank connections would), the statement entry takes the notification's
// references, the saved store keeps them, and an entry read again takes them again; the matcher then gives
// the order and its payments. A notification of another account lends nothing, one read twice changes
// nothing more, a statement's own details stand, and a malformed notification is refused with its reason.
#include "StatementBookingFixture.h"
#include "TestMain.h"
#include "database/ZVNBankEntry.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNError.h"
#include "panes/ZVNStatementMatcher.h"
#include "rules/AccountRules.h"
#include "statements/iso20022/ISOIntakeServices.h"
#include "statements/iso20022/ZVNCamt054Parser.h"
#include "statements/iso20022/ZVNISOManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

namespace {

const QString lendingBank = QStringLiteral("ZKB");
const QString lendingReference = QStringLiteral("ZKB-2026-1116-0042");

class LendingRules : public AccountRulesProvider
{
public:
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
    QString bankShortForIBAN(const QString& iban) const override
    {
        return ::isSwissIBAN(iban) ? lendingBank : QString();
    }
};

class LendingRegistry : public DatabaseServicesProvider
{
public:
    static QString ibanOf(const QString& account)
    {
        const QString compact = QString(account).remove(QLatin1Char(' '));
        return compact == bookingtest::household || compact == bookingtest::business ? compact : QString();
    }
    QString myIBANForAccountInCurrentBinder(const QString& account) const override { return ibanOf(account); }
    QString myIBANForAccountWithAnyRepresentation(const QString& account, const QString&) const override
    {
        return ibanOf(account);
    }
    QStringList myAccountsForBankConnectionForAnyRepresentation(const QString& account) const override
    {
        const QString iban = ibanOf(account);
        return iban.isEmpty() ? QStringList() : QStringList{iban};
    }
};

// The store's side of the intake, as the application answers it, over a store of the test's own.
class LendingServices : public ISOIntakeServices
{
public:
    explicit LendingServices(ZVNSharedBankEntries& store) : store_(store) {}
    ImportedEntries addImportedBankEntries(BankEntryRecords records) const override
    {
        ZVNSharedBankEntries::EntryList entries;
        for (BankEntryRecord& record : records)
            entries.append(ZVNBankEntry::bankEntryWithRecord(std::move(record)));
        store_.addImportedBankEntries(entries);
        return {int(entries.size()), int(entries.size())};
    }
    int lendCamt054References(const Camt054ReferencesList& references) const override
    {
        return store_.lendCamt054References(references);
    }

private:
    ZVNSharedBankEntries& store_;
};

// The household order (three payments, order 7) as the bank books it: one debit for the block.
struct LendingOrder
{
    std::shared_ptr<ZVNData> data = bookingtest::binder();
    QList<std::shared_ptr<Payment>> payments;
    bookingtest::Block block;
    Decimal total;
};

LendingOrder lendingOrder()
{
    LendingOrder order;
    ZVNData& data = *order.data;
    const QDate day(2026, 11, 16);
    order.payments = {bookingtest::transfer(data, "Household", "Hausverwaltung", "1850.00", day, "4200", "Rent"),
                      bookingtest::transfer(data, "Household", "Garage", "980.10", day, "4200", "Car"),
                      bookingtest::transfer(data, "Household", "Bäckerei", "0.05", day, "4200", "Bread")};
    ZVNPain001 writer(order.payments, false);
    QString rejected, error;
    const QList<bookingtest::Block> blocks =
        bookingtest::blocksOfPain001(writer.xmlStringNamed(QStringLiteral("orders.xml"), &rejected, &error));
    bookingtest::stampOrder(data, order.payments, 7);
    if (blocks.size() == 1)
        order.block = blocks.first();
    for (const bookingtest::Transaction& t : order.block.transactions)
        order.total = order.total + Decimal::fromString(t.amount).value_or(Decimal::notANumber());
    return order;
}

// The statement: the block's one debit, with only the number of its transactions, or with the bank's own
// message identification and block.
QByteArray lendingStatement(const LendingOrder& order, bool ownDetails)
{
    const QString details = ownDetails ? QStringLiteral("<Btch><MsgId>BANK-OWN-MSG</MsgId><PmtInfId>%1</PmtInfId>"
                                                        "<NbOfTxs>3</NbOfTxs></Btch>")
                                             .arg(order.block.pmtInfId)
                                       : QStringLiteral("<Btch><NbOfTxs>3</NbOfTxs></Btch>");
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08\"><BkToCstmrStmt>"
               "<GrpHdr><MsgId>STMT-7</MsgId><CreDtTm>2026-11-17T18:00:00</CreDtTm></GrpHdr>"
               "<Stmt><Id>STMT-7-1</Id><CreDtTm>2026-11-17T18:00:00</CreDtTm>"
               "<Acct><Id><IBAN>%1</IBAN></Id><Ccy>CHF</Ccy></Acct>"
               "<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"CHF\">9000.00</Amt>"
               "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2026-11-15</Dt></Dt></Bal>"
               "<Ntry><Amt Ccy=\"CHF\">%2</Amt><CdtDbtInd>DBIT</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts>"
               "<BookgDt><Dt>2026-11-16</Dt></BookgDt><ValDt><Dt>2026-11-16</Dt></ValDt>"
               "<AcctSvcrRef>%3</AcctSvcrRef><BkTxCd><Domn><Cd>PMNT</Cd><Fmly><Cd>ICDT</Cd><SubFmlyCd>DMCT"
               "</SubFmlyCd></Fmly></Domn></BkTxCd><NtryDtls>%4</NtryDtls>"
               "<AddtlNtryInf>Collective order</AddtlNtryInf></Ntry></Stmt></BkToCstmrStmt></Document>\n")
        .arg(bookingtest::household, order.total.toString(2, Decimal::RoundingMode::Bankers), lendingReference,
             details)
        .toUtf8();
}

// The notification of that debit, naming the account given, with each transaction's references and
// amount (the first amount as given).
QByteArray lendingNotification(const LendingOrder& order, const QString& iban, const QString& firstAmount = {})
{
    QString transactions;
    for (const bookingtest::Transaction& t : order.block.transactions)
        transactions += QStringLiteral("<TxDtls><Refs><MsgId>%1</MsgId><PmtInfId>%2</PmtInfId><EndToEndId>%3"
                                       "</EndToEndId></Refs><Amt Ccy=\"CHF\">%4</Amt><CdtDbtInd>DBIT</CdtDbtInd>"
                                       "</TxDtls>")
                            .arg(order.block.msgId, order.block.pmtInfId, t.endToEndId,
                                 transactions.isEmpty() && !firstAmount.isEmpty() ? firstAmount : t.amount);
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.08\"><BkToCstmrDbtCdtNtfctn>"
               "<GrpHdr><MsgId>NTF-7</MsgId><CreDtTm>2026-11-16T20:00:00</CreDtTm></GrpHdr>"
               "<Ntfctn><Id>NTF-7-1</Id><CreDtTm>2026-11-16T20:00:00</CreDtTm>"
               "<Acct><Id><IBAN>%1</IBAN></Id></Acct>"
               "<Ntry><Amt Ccy=\"CHF\">%2</Amt><CdtDbtInd>DBIT</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts>"
               "<BookgDt><Dt>2026-11-16</Dt></BookgDt><ValDt><Dt>2026-11-16</Dt></ValDt>"
               "<AcctSvcrRef>%3</AcctSvcrRef><BkTxCd><Domn><Cd>PMNT</Cd><Fmly><Cd>ICDT</Cd><SubFmlyCd>DMCT"
               "</SubFmlyCd></Fmly></Domn></BkTxCd><NtryDtls><Btch><MsgId>%4</MsgId><PmtInfId>%5</PmtInfId>"
               "<NbOfTxs>3</NbOfTxs></Btch>%6</NtryDtls></Ntry></Ntfctn></BkToCstmrDbtCdtNtfctn></Document>\n")
        .arg(iban, order.total.toString(2, Decimal::RoundingMode::Bankers), lendingReference, order.block.msgId,
             order.block.pmtInfId, transactions)
        .toUtf8();
}

// The store's one entry of the household account, or null.
ZVNBankEntryPtr lendingEntry(const ZVNSharedBankEntries& store)
{
    const ZVNSharedBankEntries::EntryList entries =
        store.bankEntriesForAccountWithAnyRepresentation(bookingtest::household);
    return entries.size() == 1 ? entries.first() : nullptr;
}

QByteArray lendingSavedBytes(const ZVNSharedBankEntries& store)
{
    QFile file(store.path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class Camt054Lending : public QObject
{
    Q_OBJECT
    LendingRules rules;
    LendingRegistry registry;

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }
    void init()
    {
        QDir(currentDatabasePath()).removeRecursively();
        QVERIFY(QDir().mkpath(currentDatabasePath()));
        AccountRulesProvider::install(&rules);
        DatabaseServicesProvider::install(&registry);
    }
    void cleanup()
    {
        ISOIntakeServices::install(nullptr);
        ZVNSharedBankEntries::setCurrentDataProvider({});
        DatabaseServicesProvider::install(nullptr);
        AccountRulesProvider::install(nullptr);
        QDir(currentDatabasePath()).removeRecursively();
    }

    // Each file arrives through an intake of its own (a bank connection each). Steps: "053" the statement
    // without details, "053own" with its own message identification and block, "054" the notification,
    // "054other" the notification naming the business account, "054bad" one whose first transaction
    // amount is malformed, "054sum" one whose transactions do not add up to the debit.
    void lendsToTheStatementEntry_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("lent");         // the entry ends with the notification's block
        QTest::addColumn<QString>("msgId");     // "block": the order's message identification
        QTest::addColumn<QString>("refusal");   // part of the error of the last notification read
        QTest::newRow("053 then 054") << QStringList{"053", "054"} << true << "block" << "";
        QTest::newRow("054 then 053") << QStringList{"054", "053"} << true << "block" << "";
        QTest::newRow("054 then 053 read again") << QStringList{"054", "053", "053"} << true << "block" << "";
        QTest::newRow("other account") << QStringList{"053", "054other"} << false << "" << "";
        QTest::newRow("other account first") << QStringList{"054other", "053"} << false << "" << "";
        QTest::newRow("duplicate read") << QStringList{"053", "054", "054"} << true << "block" << "";
        QTest::newRow("053 with its own details") << QStringList{"053own", "054"} << true << "BANK-OWN-MSG" << "";
        QTest::newRow("malformed 054") << QStringList{"053", "054bad"} << false << "" << "malformed amount";
        QTest::newRow("054 that does not add up")
            << QStringList{"054sum", "053"} << false << "" << "add up to";
    }
    void lendsToTheStatementEntry()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, lent);
        QFETCH(QString, msgId);
        QFETCH(QString, refusal);
        LendingOrder order = lendingOrder();
        QCOMPARE(order.block.transactions.size(), 3);
        const ZVNData* data = order.data.get();
        ZVNSharedBankEntries::setCurrentDataProvider([data] { return data; });
        ZVNSharedBankEntries store;
        store.setPath(QDir(currentDatabasePath()).filePath(QStringLiteral("SharedBankEntries")));
        LendingServices services(store);
        ISOIntakeServices::install(&services);

        QString lastError;
        QByteArray savedBeforeRepeat;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString& step = steps.at(i);
            const bool statement = step.startsWith(QLatin1String("053"));
            const QByteArray file =
                statement ? lendingStatement(order, step == QLatin1String("053own"))
                : step == QLatin1String("054other") ? lendingNotification(order, bookingtest::business)
                : step == QLatin1String("054bad")   ? lendingNotification(order, bookingtest::household, "1'850.00")
                : step == QLatin1String("054sum")   ? lendingNotification(order, bookingtest::household, "1850.01")
                                                    : lendingNotification(order, bookingtest::household);
            if (steps.indexOf(step) < i)
                savedBeforeRepeat = lendingSavedBytes(store);
            ZVNISOManager intake;
            ZVNError error;
            const bool taken =
                intake.addIsoDataNamedGetError(file, statement ? QStringLiteral("statement.xml")
                                                               : QStringLiteral("notification.xml"),
                                               &error);
            if (statement) {
                QVERIFY2(taken, qPrintable(error.localizedDescription()));
                QVERIFY(intake.parseCAMT053GetDebitedAccountsGetError());
            } else {
                QCOMPARE(taken, !step.endsWith(QLatin1String("bad")) && !step.endsWith(QLatin1String("sum")));
                lastError = taken ? QString() : error.localizedDescription();
            }
            if (!savedBeforeRepeat.isNull() && steps.indexOf(step) < i && !statement) {
                // The same notification again keeps nothing new and leaves the saved store as it was.
                QCOMPARE(intake.lastCamt054Lending(), 0);
                QCOMPARE(lendingSavedBytes(store), savedBeforeRepeat);
            }
        }
        if (refusal.isEmpty())
            QVERIFY2(lastError.isEmpty(), qPrintable(lastError));
        else
            QVERIFY2(lastError.contains(refusal), qPrintable(lastError));

        const ZVNBankEntryPtr entry = lendingEntry(store);
        QVERIFY(entry);
        QCOMPARE(entry->pmtInfId(), lent ? order.block.pmtInfId : QString());
        QCOMPARE(entry->msgId(), msgId == QLatin1String("block") ? order.block.msgId : msgId);
        // A batch named by its block is not tied to one of its payments.
        QVERIFY(entry->endToEndId().isEmpty());

        const ZVNStatementMatcher::Match match = ZVNStatementMatcher(*order.data).matchForEntry(*entry);
        if (!lent) {
            QVERIFY(!match.matched());
            return;
        }
        QCOMPARE(match.how, ZVNStatementMatcher::How::batch);
        QCOMPARE(match.orderNumber, std::optional<qint64>(7));
        QCOMPARE(match.payments.size(), 3);
        QCOMPARE(match.accAccountNumber, QStringLiteral("4200"));

        // Saved with the references: the next start finds them, and so does the account read again.
        const auto saved = ZVNSharedBankEntries::loadedBankEntries(store.path());
        QVERIFY(saved);
        const ZVNBankEntryPtr savedEntry = lendingEntry(*saved);
        QVERIFY(savedEntry);
        QCOMPARE(savedEntry->pmtInfId(), order.block.pmtInfId);
        QCOMPARE(saved->lentCamt054References().size(), 1);
        saved->removeEntriesForAccount(bookingtest::household);
        QVERIFY(!lendingEntry(*saved));
        for (const QString& path : saved->abstractFilesPathsForBankAccount(lendingBank, bookingtest::household))
            saved->addAndIndexBankEntries(ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(path));
        const ZVNBankEntryPtr readAgain = lendingEntry(*saved);
        QVERIFY(readAgain);
        QCOMPARE(readAgain->pmtInfId(), order.block.pmtInfId);
        QCOMPARE(ZVNStatementMatcher(*order.data).matchForEntry(*readAgain).orderNumber, std::optional<qint64>(7));
    }

    // What the notification reader gives and refuses, without any store.
    void notificationReferences_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("bookings");
        QTest::addColumn<QString>("refusal");
        const LendingOrder order = lendingOrder();
        QTest::newRow("batch") << lendingNotification(order, bookingtest::household) << 1 << "";
        QTest::newRow("no notification")
            << QByteArray("<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.04\"><BkToCstmrDbtCdtNtfctn>"
                          "<GrpHdr><MsgId>M</MsgId></GrpHdr></BkToCstmrDbtCdtNtfctn></Document>")
            << 0 << "";
        QTest::newRow("no account")
            << QByteArray(lendingNotification(order, bookingtest::household)).replace("<Acct>", "<X>").replace("</Acct>", "</X>")
            << 0 << "names no account";
        QTest::newRow("booking amount malformed")
            << QByteArray(lendingNotification(order, bookingtest::household))
                   .replace(order.total.toString(2, Decimal::RoundingMode::Bankers).toUtf8() + "</Amt><CdtDbtInd>DBIT</CdtDbtInd><Sts>",
                            "-12</Amt><CdtDbtInd>DBIT</CdtDbtInd><Sts>")
            << 0 << "malformed amount \"-12\"";
    }
    void notificationReferences()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, bookings);
        QFETCH(QString, refusal);
        ZVNCamt054Parser reader(ZVNISO20022Parser::Source::xmlData(xml, QStringLiteral("n.xml")));
        QVERIFY(reader.parse());
        QString error;
        const Camt054ReferencesList references = reader.referencesGetError(&error);
        QCOMPARE(references.size(), bookings);
        if (refusal.isEmpty())
            QVERIFY2(error.isNull(), qPrintable(error));
        else
            QVERIFY2(error.contains(refusal), qPrintable(error));
        // A notification stays out of the list: the statement conversion takes no entry from it.
        QVERIFY(reader.bankEntries().isEmpty());
    }

    // The public notifications of ../shared: each gives references that can be lent (a reference, and
    // something to lend) or says why it gives none.
    void publicNotifications()
    {
        ZV_REQUIRE_SHARED(samples, QStringLiteral("data/samples/camt054"));
        int lendable = 0;
        QDirIterator it(samples, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            ZVNCamt054Parser reader(ZVNISO20022Parser::Source::xmlFilePath(it.next()));
            QVERIFY(reader.parse());
            QString error;
            const Camt054ReferencesList references = reader.referencesGetError(&error);
            QVERIFY2(error.isNull() || (references.isEmpty() && !error.isEmpty()), qPrintable(it.filePath()));
            for (const Camt054References& lent : references) {
                QVERIFY(!lent.acctSvcrRef.isEmpty() && !lent.account.isEmpty() && lent.lendsSomething());
                ++lendable;
            }
        }
        QVERIFY(lendable > 0);
    }
};

ZV_TEST_CLASS(Camt054Lending)
#include "tst_Camt054Lending.moc"
