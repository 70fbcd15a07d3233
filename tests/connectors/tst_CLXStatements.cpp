// The statement downloads of a CLX bank against the local peer (tests/peers/clx_statements.py): the
// request list from the Downloads tree, the statements of an answer stored per account and read back with
// the bank's statement reader, the refusals and failures of a list, and the camt.053 and new-then-old
// variants a bank may ask for.
#include "ConnectorSheetRecorder.h"
#include "ConnectorsOwnAccounts.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "StatementTexts.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNBankConnectionLog.h"
#include "connection/ZVNConnectionClock.h"
#include "connectors/clx/ZVNConnectorCLXBanks.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "model/MyAccount.h"
#include "model/MyAccountBankTables.h"
#include "rules/AccountRules.h"
#include "statements/mt940/MT940SwiftFileParser.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>
#include <QUrlQuery>

namespace {

const QString data_host = QStringLiteral("ebanking.clx-statements.test");
const QString data_contract = QStringLiteral("7040");
// Own accounts of the contract at the bank; the third is another customer's.
const QString data_ibanA = QStringLiteral("CH9300762011623852957");
const QString data_ibanB = QStringLiteral("CH5604835012345678009");
const QString data_ibanCamt = QStringLiteral("CH0309000000250090342");
const QString data_foreignIban = QStringLiteral("CH4431999123000889012");
const QString data_mt940Path = QStringLiteral("/sgkbClientCustomer/ibf/root/datatransfer/mt940download");
const QString data_camtPath = QStringLiteral("/sgkbClientCustomer/ibf/root/datatransfer/camtdownload");
const QString data_logoutPath = QStringLiteral("/sgkbClientCustomer/ibf/root/extras/logout");

// One short statement of the account: 100.00, a credit of 25.50, 125.50.
QString data_smallStatement(const QString& iban)
{
    return QStringLiteral(":20:STARTUMS\r\n:25:%1\r\n:28C:1\r\n:60F:C260301CHF100,00\r\n"
                          ":61:2603050305C25,50NTRFNONREF\r\n:86:Gutschrift\r\n:62F:C260305CHF125,50\r\n-\r\n")
        .arg(iban);
}

class DataAccountRules : public AccountRulesProvider
{
public:
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
};

// A CLX bank at the peer's host name, with the variants a bank may ask for.
class DataTestBank : public ZVNConnectorCLXBank
{
public:
    bool camt = false;
    bool all = true;
    explicit DataTestBank(const ZVNCLXBank& row) : ZVNConnectorCLXBank(row) {}
    QString fqdnProduction() const override { return data_host; }
    bool wantsCamt053Downloads() const override { return camt; }
    bool supportsAllMT940() const override { return all; }
    double timeoutInterval() const override { return 10.0; }
};

QByteArray data_read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestCLXStatements : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    DataAccountRules rules_;
    zvtest::ConnectorSheetRecorder sheet_;
    zvtest::ConnectorsPeerRun run_;
    std::unique_ptr<DataTestBank> connector_;

    static const ZVNCLXBank& kbsg() { return *ZVNCLXBanks::bankForCode(QStringLiteral("KBSG")); }

    static std::shared_ptr<MyAccount> ownAccount(const QString& iban)
    {
        return zvtest::ownAccountAtBank(QStringLiteral("KBSG"), QStringLiteral("781"), iban, data_contract);
    }

    // A fresh binder whose own accounts at the bank are these, and an empty Downloads tree of the bank.
    void binderWithAccounts(const QStringList& ibans)
    {
        QList<std::shared_ptr<MyAccount>> accounts;
        for (const QString& iban : ibans)
            accounts.append(ownAccount(iban));
        QVERIFY(zvtest::freshBinderWithAccounts(QStringLiteral("Statements"), accounts));
    }

    DataTestBank& newConnector(bool balancesOnly = true)
    {
        connector_ = std::make_unique<DataTestBank>(kbsg());
        sheet_ = zvtest::ConnectorSheetRecorder();
        sheet_.balancesOnly = balancesOnly;
        connector_->setConnectorDelegatesManager(&sheet_);
        ZVNData& data = ZVNDocumentsManager::sharedDocumentsManager().currentDocument()->zvnData();
        connector_->setupWithMyAccount(data.allMyAccounts().isEmpty() ? ownAccount(data_ibanA)
                                                                      : data.allMyAccounts().first(),
                                       !balancesOnly);
        return *connector_;
    }

    QString accountFolder(const QString& iban) const
    {
        return downloadsFolderPath() + QStringLiteral("/KBSG/") + iban;
    }

    QStringList filesIn(const QString& iban) const
    {
        return QDir(accountFolder(iban)).entryList(QDir::Files, QDir::Name);
    }

    // Runs the downloads until the sheet has the balances (or the login pane), with the peer's answers.
    void runDownloads(DataTestBank& connector)
    {
        connector.setupAbstractsDownloads();
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return sheet_.called(QStringLiteral("displayAccountsBalances")) ||
                                sheet_.called(QStringLiteral("goPaneLoginAndPassword"));
                     },
                     20000),
                 qPrintable(sheet_.calls.join(QLatin1Char(' '))));
        QCoreApplication::processEvents();
    }

    QList<zvtest::RecordedRequest> downloadRequests()
    {
        QList<zvtest::RecordedRequest> found;
        for (const auto& request : peer_.requests())
            if (request.path.contains("/root/datatransfer/"))
                found << request;
        return found;
    }

    // The bank's statement routes (answers by account, see tests/peers/clx_statements.py) and its logout.
    QJsonArray bankRoutes(const QList<QPair<QString, QJsonValue>>& answers)
    {
        QJsonObject byAccount;
        for (const auto& [account, answer] : answers)
            byAccount.insert(account, answer);
        return {QJsonObject{{QStringLiteral("path"), data_mt940Path},
                            {QStringLiteral("handler"), QStringLiteral("clx_statements:mt940download")},
                            {QStringLiteral("answers"), byAccount}},
                QJsonObject{{QStringLiteral("path"), data_camtPath},
                            {QStringLiteral("handler"), QStringLiteral("clx_statements:camtdownload")},
                            {QStringLiteral("answers"), byAccount}},
                QJsonObject{{QStringLiteral("path"), data_logoutPath},
                            {QStringLiteral("body"), QStringLiteral("<LOGOUT><ErrorCode>0</ErrorCode></LOGOUT>")}}};
    }

    int logoffRequests()
    {
        int count = 0;
        for (const auto& request : peer_.requests())
            count += request.path.startsWith(data_logoutPath.toLatin1()) ? 1 : 0;
        return count;
    }

    static QUrlQuery queryOf(const zvtest::RecordedRequest& request)
    {
        return QUrlQuery(QString::fromLatin1(request.path.mid(request.path.indexOf('?') + 1)));
    }

private slots:
    void initTestCase()
    {
        AccountRulesProvider::install(&rules_);
        zvtest::ConnectorsPeerRun::startPeer(peer_, {data_host});
    }

    void cleanupTestCase()
    {
        zvtest::ConnectorsPeerRun::leaveNetwork();
        ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
        AccountRulesProvider::install(nullptr);
    }

    void init()
    {
        run_.startLog(QString::fromLatin1(QTest::currentTestFunction()));
        peer_.clearRequests();
    }

    // The list of requests the Downloads tree gives: one per own account of the bank and contract that
    // wants downloads, from the day after its newest statement, or from 96,000,000 seconds back.
    void requestList_data()
    {
        QTest::addColumn<QStringList>("files"); // of account A's folder; "-" for no folder at all
        QTest::addColumn<QString>("start");     // the request's start date for A; empty for no request
        const QString initial = QStringLiteral("initial");
        QTest::newRow("no folder") << QStringList{QStringLiteral("-")} << initial;
        QTest::newRow("empty folder") << QStringList{} << initial;
        QTest::newRow("newest ended three days ago")
            << QStringList{QStringLiteral("2026030120260101.STA"), QStringLiteral("2026030720260302.STA")}
            << QStringLiteral("08.03.2026");
        QTest::newRow("newest ended yesterday")
            << QStringList{QStringLiteral("2026030920260308.STA"), QStringLiteral("2026030120260101.STA")}
            << QString();
        QTest::newRow("newest ended today") << QStringList{QStringLiteral("2026031020260309.STA")} << QString();
        QTest::newRow("a name without a date") << QStringList{QStringLiteral("readme.txt")} << QString();
    }
    void requestList()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, start);
        const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
        ZVNConnectionClock::install([now] { return now; });
        binderWithAccounts({data_ibanA});
        if (files != QStringList{QStringLiteral("-")}) {
            QVERIFY(QDir().mkpath(accountFolder(data_ibanA)));
            for (const QString& name : files) {
                QFile file(accountFolder(data_ibanA) + QLatin1Char('/') + name);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        DataTestBank& connector = newConnector();
        const QVariantList list = connector.setupFromDatesForGetRequest();
        if (start.isEmpty()) {
            QCOMPARE(list.size(), 0);
            return;
        }
        QCOMPARE(list.size(), 1);
        const QVariantMap entry = list.first().toMap();
        QCOMPARE(entry.value(QStringLiteral("account")).toString(), data_ibanA);
        const QString expected = start == QLatin1String("initial")
                                     ? now.addSecs(-96000000).toString(QStringLiteral("dd.MM.yyyy"))
                                     : start;
        QCOMPARE(entry.value(QStringLiteral("date")).toString(), expected);
    }

    // Without an account that wants downloads nothing is asked: the sheet gets the (empty) downloads at
    // once, and a connection without upload logs off.
    void noAccountNoRequest()
    {
        binderWithAccounts({});
        QVERIFY(peer_.setRoutes(bankRoutes({})));
        DataTestBank& connector = newConnector();
        runDownloads(connector);
        QVERIFY(sheet_.called(QStringLiteral("displayAccountsBalances")));
        QVERIFY(sheet_.lastSuccess.isEmpty());
        QVERIFY(sheet_.lastFailure.isEmpty());
        QVERIFY(downloadRequests().isEmpty());
    }

    // The statements of an answer are stored per account under the request's name, two of one account
    // joined in one file, and read back with the bank's reader to the entries of the original text; a
    // statement of another customer's account is not stored but named as a failure.
    void statementsStoredPerAccount_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QStringList>("accounts"); // the ":25:" of each statement, in order
        QTest::addColumn<QStringList>("stored");   // "IBAN entries lastBalance" per stored file
        QTest::addColumn<bool>("foreignFailure");
        QTest::newRow("three statements of two accounts")
            << "data/samples/mt940/wolph/self-provided__raphaelm.sta" << "utf-8"
            << QStringList{data_ibanA, data_ibanA, data_ibanB}
            << QStringList{data_ibanA + QStringLiteral(" 8 145000.00"), data_ibanB + QStringLiteral(" 1 95000.00")}
            << false;
        QTest::newRow("Latin-1 statement")
            << "data/samples/mt940/wolph/self-provided__raiffeisen-cmi.sta" << "latin-1"
            << QStringList{data_ibanB} << QStringList{data_ibanB + QStringLiteral(" 7 24158423.60")} << false;
        QTest::newRow("another customer's account")
            << "data/samples/mt940/wolph/self-provided__raphaelm.sta" << "utf-8"
            << QStringList{data_ibanA, data_ibanA, data_foreignIban}
            << QStringList{data_ibanA + QStringLiteral(" 8 145000.00")} << true;
    }
    void statementsStoredPerAccount()
    {
        QFETCH(QString, sample);
        QFETCH(QString, encoding);
        QFETCH(QStringList, accounts);
        QFETCH(QStringList, stored);
        QFETCH(bool, foreignFailure);
        ZV_REQUIRE_SHARED(path, sample);
        const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
        ZVNConnectionClock::install([now] { return now; });
        binderWithAccounts({data_ibanA, data_ibanB});
        // Both accounts are up to date but A: only A's request goes out, and its answer holds them all.
        for (const QString& iban : {data_ibanA, data_ibanB}) {
            QVERIFY(QDir().mkpath(accountFolder(iban)));
            QFile file(accountFolder(iban) + QStringLiteral("/2026030920260101.STA"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::remove(accountFolder(data_ibanA) + QStringLiteral("/2026030920260101.STA")));
        QJsonObject answer{{QStringLiteral("exportFile"), path},
                           {QStringLiteral("encoding"), encoding},
                           {QStringLiteral("accounts"), QJsonArray::fromStringList(accounts)}};
        QVERIFY(peer_.setRoutes(bankRoutes({{data_ibanA, answer}})));
        DataTestBank& connector = newConnector();
        runDownloads(connector);
        QVERIFY2(!sheet_.called(QStringLiteral("goPaneLoginAndPassword")), qPrintable(sheet_.calls.join(' ')));
        QCOMPARE(downloadRequests().size(), 1);

        // What the bank sent, read whole with the same reader, gives the same entries in the same order.
        const QByteArray raw = data_read(path);
        const QString text = zvtest::withMT940Accounts(
            encoding == QLatin1String("latin-1") ? QString::fromLatin1(raw) : QString::fromUtf8(raw), accounts);
        QStringList entries;
        QStringList found;
        for (const QString& iban : {data_ibanA, data_ibanB}) {
            QStringList names = filesIn(iban);
            names.removeAll(QStringLiteral("2026030920260101.STA"));
            if (names.isEmpty())
                continue;
            QCOMPARE(names, QStringList{QStringLiteral("20260309") +
                                        now.addSecs(-96000000).toString(QStringLiteral("yyyyMMdd")) +
                                        QStringLiteral(".STA")});
            const QStringList read = zvtest::statementEntries(accountFolder(iban) + QLatin1Char('/') + names.first(),
                                                  QStringLiteral("KBSG"));
            entries += read;
            found << QStringLiteral("%1 %2 %3").arg(iban).arg(read.size()).arg(read.last().section(' ', 2));
            QVERIFY(sheet_.lastSuccess.contains(accountFolder(iban) + QLatin1Char('/') + names.first()));
        }
        QCOMPARE(found, stored);
        if (!foreignFailure)
            QCOMPARE(entries, zvtest::statementEntriesOfText(text, QStringLiteral("KBSG")));
        QCOMPARE(sheet_.lastFailure.size(), foreignFailure ? 1 : 0);
        if (foreignFailure)
            QVERIFY(sheet_.lastFailure.values().first().startsWith(data_foreignIban));
        QVERIFY(!QDir(accountFolder(data_foreignIban)).exists());
    }

    // One answer of a list of two accounts: a refusal, no data or an unreadable answer leaves the list
    // running (a refusal shown and named as a failure, without the login pane under the next request); a
    // lost or empty answer ends it with the login pane.
    void answersOfAList_data()
    {
        QTest::addColumn<QJsonObject>("first"); // the answer to the first account's request (B's)
        QTest::addColumn<bool>("runsOn"); // the next account's request goes out
        QTest::addColumn<bool>("loginPane");
        QTest::addColumn<bool>("failureB");
        QTest::addColumn<QString>("alert"); // part of the alert's text; empty for no alert
        QTest::newRow("refused with 1")
            << QJsonObject{{QStringLiteral("errorCode"), 1}, {QStringLiteral("errorDescription"), QStringLiteral("Konto gesperrt")}}
            << true << false << true << data_ibanB + QStringLiteral("\nKonto gesperrt");
        QTest::newRow("refused with -1 without text")
            << QJsonObject{{QStringLiteral("errorCode"), -1}} << true << false << true
            << QStringLiteral("Error: -1\n") + ZVNConnectorCLX::messageForUnknownError(-1);
        QTest::newRow("no data for the period")
            << QJsonObject{{QStringLiteral("errorCode"), 5000}} << true << false << false << QString();
        QTest::newRow("an error page")
            << QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("body"), QStringLiteral("<html><body>Fehler</body></html>")}}
            << true << false << true << QString();
        QTest::newRow("connection lost") << QJsonObject{{QStringLiteral("drop"), true}} << false << true << false
                                         << QStringLiteral(" ");
        QTest::newRow("empty answer")
            << QJsonObject{{QStringLiteral("status"), 200}, {QStringLiteral("body"), QString()}} << false << true
            << false << QStringLiteral(" ");
    }
    void answersOfAList()
    {
        QFETCH(QJsonObject, first);
        QFETCH(bool, runsOn);
        QFETCH(bool, loginPane);
        QFETCH(bool, failureB);
        QFETCH(QString, alert);
        binderWithAccounts({data_ibanA, data_ibanB});
        QJsonArray routes;
        if (first.value(QStringLiteral("drop")).toBool())
            routes << QJsonObject{{QStringLiteral("path"), data_mt940Path}, {QStringLiteral("drop"), true}};
        const QJsonObject statementA{{QStringLiteral("exportData"), data_smallStatement(data_ibanA)}};
        for (const QJsonValue& route : bankRoutes({{data_ibanB, first}, {data_ibanA, statementA}}))
            routes << route;
        QVERIFY(peer_.setRoutes(routes));
        DataTestBank& connector = newConnector();
        runDownloads(connector);
        QTRY_VERIFY_WITH_TIMEOUT(logoffRequests() == 1, 10000);
        const QList<zvtest::RecordedRequest> sent = downloadRequests();
        QVERIFY(!sent.isEmpty());
        QCOMPARE(queryOf(sent.first()).queryItemValue(QStringLiteral("MT940AccountNumber")), data_ibanB);
        QCOMPARE(queryOf(sent.last()).queryItemValue(QStringLiteral("MT940AccountNumber")) == data_ibanA, runsOn);
        QCOMPARE(sheet_.called(QStringLiteral("goPaneLoginAndPassword")), loginPane);
        QCOMPARE(sheet_.called(QStringLiteral("displayAccountsBalances")), !loginPane);
        QCOMPARE(sheet_.lastFailure.contains(data_ibanB), failureB);
        if (alert.isEmpty()) {
            QVERIFY(sheet_.alerts.isEmpty());
        } else {
            QCOMPARE(sheet_.alerts.size(), 1);
            QVERIFY2(sheet_.alerts.first().text.contains(alert.trimmed()), qPrintable(sheet_.alerts.first().text));
        }
        if (!loginPane) {
            // The next account's request went out all the same, and its statement was stored.
            QCOMPARE(filesIn(data_ibanA).size(), 1);
            QCOMPARE(sheet_.lastSuccess.size(), 1);
        }
    }

    // A bank that delivers camt.053: the statement files of the zip stored by their account; one that
    // is another customer's is not, and the archive is named as a failure.
    void camt053Variant_data()
    {
        QTest::addColumn<QStringList>("accounts"); // the IBAN of each file of the zip
        QTest::addColumn<bool>("failure");
        QTest::newRow("one statement") << QStringList{data_ibanCamt} << false;
        QTest::newRow("one of another customer") << QStringList{data_ibanCamt, data_foreignIban} << true;
    }
    void camt053Variant()
    {
        QFETCH(QStringList, accounts);
        QFETCH(bool, failure);
        ZV_REQUIRE_SHARED(path, "data/samples/camt053/sepa_file_parser/valid_example_v4.xml");
        const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
        ZVNConnectionClock::install([now] { return now; });
        binderWithAccounts({data_ibanCamt});
        QJsonObject files;
        for (qsizetype i = 0; i < accounts.size(); ++i)
            files.insert(QStringLiteral("statement-%1.xml").arg(i), path);
        const QJsonObject answer{{QStringLiteral("zipFiles"), files},
                                 {QStringLiteral("accounts"), QJsonArray::fromStringList(accounts)}};
        QVERIFY(peer_.setRoutes(bankRoutes({{data_ibanCamt, answer}})));
        DataTestBank& connector = newConnector();
        connector.camt = true;
        runDownloads(connector);
        const QList<zvtest::RecordedRequest> sent = downloadRequests();
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first().path.contains("/camtdownload?"));
        const QUrlQuery query = queryOf(sent.first());
        QCOMPARE(query.queryItemValue(QStringLiteral("CamtAccountNumber")), data_ibanCamt);
        QCOMPARE(query.queryItemValue(QStringLiteral("CamtDataType")), QStringLiteral("allCAMT053"));
        QCOMPARE(query.queryItemValue(QStringLiteral("DeliveryFormat")), QStringLiteral("zip"));
        const QString name = QStringLiteral("20260309") +
                             now.addSecs(-96000000).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".xml");
        QCOMPARE(filesIn(data_ibanCamt), QStringList{name});
        const QString stored = accountFolder(data_ibanCamt) + QLatin1Char('/') + name;
        QCOMPARE(sheet_.lastSuccess, QSet<QString>{stored});
        const QStringList entries = zvtest::statementEntries(stored, QStringLiteral("KBSG"));
        QVERIFY(entries.size() > 1);
        QCOMPARE(entries, zvtest::statementEntries(path, QStringLiteral("KBSG")));
        const QSet<QString> failures =
            failure ? QSet<QString>{data_foreignIban + QLatin1Char('/') + name, name} : QSet<QString>();
        QCOMPARE(sheet_.lastFailure, failures);
    }

    // The peer's own answer, for a run of the application against it: one statement per account asked,
    // which the bank's reader takes.
    void peerAnswersEveryAccount()
    {
        binderWithAccounts({data_ibanA});
        QJsonArray routes = bankRoutes({});
        QJsonObject mt940 = routes[0].toObject();
        mt940.remove(QStringLiteral("answers"));
        routes[0] = mt940;
        QVERIFY(peer_.setRoutes(routes));
        runDownloads(newConnector());
        QCOMPARE(filesIn(data_ibanA).size(), 1);
        const QStringList entries =
            zvtest::statementEntries(accountFolder(data_ibanA) + QLatin1Char('/') + filesIn(data_ibanA).first(), QStringLiteral("KBSG"));
        QCOMPARE(entries.size(), 2);
        QVERIFY2(entries.last().endsWith(QStringLiteral(" 1174.60")), qPrintable(entries.join(QLatin1Char(','))));
    }

    // A bank without "all statements": the new ones of an account, then the old ones of the same period.
    void newThenOld()
    {
        binderWithAccounts({data_ibanA});
        const QJsonArray answers{QJsonObject{{QStringLiteral("exportData"), data_smallStatement(data_ibanA)}},
                                 QJsonObject{{QStringLiteral("errorCode"), 5000}}};
        QVERIFY(peer_.setRoutes(bankRoutes({{data_ibanA, answers}})));
        DataTestBank& connector = newConnector();
        connector.all = false;
        runDownloads(connector);
        const QList<zvtest::RecordedRequest> sent = downloadRequests();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(queryOf(sent[0]).queryItemValue(QStringLiteral("MT940DataType")), QStringLiteral("newMT940"));
        QCOMPARE(queryOf(sent[1]).queryItemValue(QStringLiteral("MT940DataType")), QStringLiteral("oldMT940"));
        QCOMPARE(queryOf(sent[1]).queryItemValue(QStringLiteral("StartDate")),
                 queryOf(sent[0]).queryItemValue(QStringLiteral("StartDate")));
        QCOMPARE(filesIn(data_ibanA).size(), 1);
        QCOMPARE(sheet_.lastSuccess.size(), 1);
    }

    void cleanup()
    {
        connector_.reset();
        ZVNConnectionClock::install({});
        run_.endLog();
    }
};

ZV_TEST_CLASS(TestCLXStatements)
#include "tst_CLXStatements.moc"
